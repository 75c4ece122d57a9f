// Built alone under ThreadSanitizer by run_fm_mailbox.sh: the game's sound
// device on a real mixer, with the FM driver's timer callback running on a
// mixing thread while the main thread plays a frame loop against it (FM
// commands, fader levels, status reads, volumes and the drum mailbox that
// the rhythm channels fill and the sample player empties). Any data race or
// lock-order inversion makes ThreadSanitizer fail the run.

#include "audio/mixer.h"
#include "common/memstream.h"

#include "resources/resource.h"
#include "sound/fmdriver_scd.h"
#include "sound/sound_device_scd.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

void putBE32(Bytes &data, size_t at, uint32 value) {
	for (int i = 0; i < 4; i++)
		data.at(at + i) = (uint8)(value >> (24 - 8 * i));
}

/** FMWR_1.BIN with one piece of music: a note on channel 0 and a few drums on each rhythm channel. */
Bytes fmData() {
	const uint32 bankA = Glimmark::ZorvathMCDAudioDriver::kInstrumentDataSize;
	const uint32 bankB = bankA + Glimmark::ZorvathMCDAudioDriver::kTrackBankASize;
	Bytes d(bankB + 0x1000, 0);
	putBE32(d, 0, 0x100);
	d[0x100] = 0x30; // feedback 6, algorithm 0
	std::vector<Bytes> channels(8, Bytes{0xFF});
	// A long note with vibrato: the channel writes the chip on every tick.
	channels[0] = {0xEA, 0x80, 0xE2, 0x00, 0xE4, 0x00, 0x01, 0x20, 0x30, 0xF0, 0x40, 0x7F, 0xFF};
	channels[6] = {0x60 + 3, 2, 0, 0x7F, 0x60 + 1, 2, 0, 0x7F, 0x60 + 3, 2, 0, 0x7F, 0xFF};
	channels[7] = {0x60 + 2, 3, 0, 0x4A, 0x60 + 4, 3, 0, 0x4A, 0xFF};
	// Music 63: the first entry of bank B.
	uint32 next = bankB + 60 * 4;
	const uint32 track = next;
	putBE32(d, bankB, track - bankB);
	next += 4 * (uint32)channels.size();
	for (size_t k = 0; k < channels.size(); k++) {
		putBE32(d, track + 4 * k, next - track);
		for (uint8 b : channels[k])
			d.at(next++) = b;
	}
	return d;
}

/** PCMLT_01.BIN: every resident instrument plays the samples at console address 0x55000. */
Bytes pcmTables() {
	Bytes t(0x44A0, 0);
	for (size_t i = 0; i < 74; i++) {
		const size_t r = 0x4000 + 16 * i;
		t[r] = 0x10;
		t[r + 2] = 0xC0;
		t[r + 3] = 0x3C;
		t[r + 4] = 0x08;
		putBE32(t, r + 6, 0x55000);
	}
	return t;
}

/** PCMDRMDT.BIN: a header and a short sample before the end marker. */
Bytes pcmResident() {
	Bytes d(16, 0);
	for (int i = 0; i < 64; i++)
		d.push_back(i & 1 ? 0x90 : 0x10);
	d.push_back(0xFF);
	return d;
}

void mixFor(Audio::Mixer &mixer, std::atomic<bool> &stop) {
	std::vector<int16> buffer(2 * 512);
	while (!stop.load())
		mixer.mixCallback(buffer.data(), 512);
}

} // namespace

int main() {
	std::map<int, Bytes> files = {{Glimmark::kFileFMDriver, fmData()},
	                              {Glimmark::kFilePCMResident, pcmResident()},
	                              {Glimmark::kFilePCMStreamed, Bytes(0x1000, 0x90)},
	                              {Glimmark::kFilePCMTables, pcmTables()}};
	Audio::Mixer mixer;
	auto device = std::make_unique<Glimmark::SegaSoundDevice>(
	    nullptr, nullptr, [&files](int no) -> Common::SeekableReadStream * {
		    auto it = files.find(no);
		    return it == files.end() ? nullptr
		                             : new Common::MemoryReadStream(it->second.data(), (uint32)it->second.size());
	    });
	// Without a host there is no audio CD (2); the FM driver and the sample player are up all the same.
	const int init = device->init(&mixer);
	if (init != 0 && init != 2) {
		printf("fm mailbox: init failed with %d\n", init);
		return 1;
	}

	std::atomic<bool> stop{false};
	std::thread audio(mixFor, std::ref(mixer), std::ref(stop));
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
	int frames = 0, drums = 0;
	uint8 statusSeen = 0, lastCounter = 0;
	while (std::chrono::steady_clock::now() < end) {
		// What the sound engine does in a frame of play.
		if (frames % 20 == 0)
			device->fmSendCommand(63, 1);
		if (frames % 7 == 0)
			device->fmSendCommand(frames % 14 ? 0xF3 : 0xF4, 0);
		if (frames % 50 == 25)
			device->fmSendCommand(0xFF, 0);
		if (frames % 30 == 0)
			device->reduceVolume2(frames % 60 != 0);
		if (frames % 40 == 0)
			device->duck();
		if (frames % 40 == 20)
			device->unduck();
		device->setMusicVolume(frames % 257);
		device->setSoundEffectVolume(256 - frames % 257);
		device->update();
		statusSeen |= device->fmGetStatus();
		{
			// The sample player has taken the message; only the counter is left to compare.
			Common::StackLock lock(device->driverMessage().mutex);
			drums += device->driverMessage().counter != lastCounter;
			lastCounter = device->driverMessage().counter;
		}
		frames++;
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	// Teardown while the mixer runs, after callbacks that nothing on this thread
	// has waited for: no callback may touch the driver or the mailbox afterwards,
	// nor race with the teardown itself.
	device->fmSendCommand(63, 1);
	device->update();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	device.reset();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	stop = true;
	audio.join();
	printf("fm mailbox: %d frames, frames with drum messages %d, status bits 0x%02X\n", frames, drums, statusSeen);
	return frames > 0 && drums > 0 ? 0 : 1;
}
