// Built alone under ThreadSanitizer by run_sega_lock.sh: the main thread
// drives the console sound chips under the interface's lock while another
// thread mixes, as the game's sound code and the audio thread do, then tears
// the driver's interface down while mixing goes on. Any data race or
// lock-order inversion makes ThreadSanitizer fail the run.

#include "audio/mixer.h"
#include "audio/sega_audio.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/** Like the game's FM driver: state reached only under the interface's lock, and a mailbox with its own mutex. */
class Driver : public SegaAudioPluginDriver {
public:
	void timerCallbackA() override {
		ticks++;
		if (!commands.empty()) {
			level = commands.front();
			commands.pop_front();
		}
		// Lock order: the interface's lock (held here), then the mailbox.
		std::lock_guard<std::mutex> guard(mailboxLock);
		mailbox.push_back(level);
	}

	int ticks = 0;
	int level = 0;
	std::deque<int> commands;
	std::mutex mailboxLock;
	std::vector<int> mailbox;
};

void mixFor(Audio::Mixer &mixer, std::atomic<bool> &stop) {
	std::vector<int16> buffer(2 * 512);
	while (!stop.load())
		mixer.mixCallback(buffer.data(), 512);
}

} // namespace

int main() {
	Audio::Mixer mixer;
	Driver driver;
	auto fm = std::make_unique<SegaAudioInterface>(&mixer, &driver);
	SegaAudioInterface device(&mixer, nullptr);
	if (!fm->init() || !device.init())
		return 1;
	fm->writeReg(0, 0x27, 0x3F);
	const uint8 wave[4] = {0xF0, 0x70, 0x80, 0xFF};
	device.loadPCMData(0x8000, wave, 4);

	std::atomic<bool> stop{false};
	std::thread audio(mixFor, std::ref(mixer), std::ref(stop));
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
	int written = 0;
	while (std::chrono::steady_clock::now() < end) {
		{
			Common::MutexLock lock = fm->stackLockMutex();
			driver.commands.push_back(written);
			fm->writeReg(0, (uint8)(0x40 + written % 16), (uint8)written);
			fm->writeReg(0, 0x28, (uint8)(written & 1 ? 0xF0 : 0x00));
		}
		device.playPCMChannel((uint8)(written % 8), 0x80, 0x8002, 0x0800, 0xFF, 200);
		device.setMusicVolume(written % 257);
		device.setSoundEffectChanMask(written & 1 ? 0x1E00 : 0x1E30);
		(void)device.isPCMChannelPlaying((uint8)(written % 8));
		{
			// The main thread may take the mailbox alone.
			std::lock_guard<std::mutex> guard(driver.mailboxLock);
			driver.mailbox.clear();
		}
		written++;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	int ticks;
	{
		Common::MutexLock lock = fm->stackLockMutex();
		ticks = driver.ticks;
	}
	// Teardown while the mixer runs: no callback may touch the driver afterwards.
	fm.reset();
	driver.ticks = -1;
	driver.commands.clear();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	stop = true;
	audio.join();
	printf("sega lock: %d writes, %d timer calls\n", written, ticks);
	return ticks > 0 && written > 0 ? 0 : 1;
}
