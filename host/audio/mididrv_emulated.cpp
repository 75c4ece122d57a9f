/*
 * Runs a software synthesizer's timer from its own rendering. open() turns the sample rate and
 * base frequency into a 16.16 fixed-point count of frames per tick. readBuffer() renders up to
 * each tick boundary, then runs onTimer() and the registered callback before adding another tick.
 * The callback pair is copied under a mutex and called outside it, so setTimerCallback() and
 * close() wait only for that copy. For shared use, a proxy stream holds a second reference to the
 * driver and a shared live flag, which the player wrapper clears on close so the mixer ends and
 * frees the stream.
 */
#include "audio/mididrv_emulated.h"

#include "backend/system.h"

#include <algorithm>
#include <atomic>

MidiDriver_Emulated::MidiDriver_Emulated(Audio::Mixer *mixer) : _mixer(mixer) {}

int MidiDriver_Emulated::open() {
	_isOpen = true;
	const int rate = getRate();
	// Clamping to at least 1 keeps a zero or negative _baseFreq from dividing by zero.
	const int f = std::max(_baseFreq, 1);
	// Example at 44100 Hz and f = 250: 176 << 16 = 11534336, plus (100 << 16) / 250 = 26214, about
	// 176.4 frames per tick.
	_samplesPerTick = (rate / f) << 16;
	_samplesPerTick += ((rate % f) << 16) / f;
	// The first tick falls one full tick after open().
	_nextTick = _samplesPerTick;
	return 0;
}

void MidiDriver_Emulated::close() {
	_isOpen = false;
	setTimerCallback(nullptr, nullptr);
}

void MidiDriver_Emulated::setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) {
	std::lock_guard<std::mutex> lock(_timerMutex);
	_timerProc = timerProc;
	_timerParam = timerParam;
}

int MidiDriver_Emulated::readBuffer(int16 *data, const int numSamples) {
	const int stereoFactor = isStereo() ? 2 : 1;
	int len = numSamples / stereoFactor;
	if (_samplesPerTick <= 0) {
		// Not opened: samples without ticks.
		if (len > 0)
			generateSamples(data, len);
		return numSamples;
	}
	while (len > 0) {
		int step = len;
		// Only whole frames are rendered before the tick; the fraction stays in _nextTick.
		if (step > (_nextTick >> 16))
			step = (_nextTick >> 16);
		if (step > 0) {
			generateSamples(data, step);
			_nextTick -= step << 16;
		}
		// A zero integer part means the boundary is reached. The leftover fraction is carried into
		// the next tick, so after 176 frames 26214 remains, and some later ticks render 177 frames
		// instead of drifting.
		if (!(_nextTick >> 16)) {
			onTimer();
			Common::TimerManager::TimerProc proc;
			void *param;
			{
				std::lock_guard<std::mutex> lock(_timerMutex);
				proc = _timerProc;
				param = _timerParam;
			}
			if (proc)
				proc(param);
			_nextTick += _samplesPerTick;
		}
		// The pointer moves in int16 values, so stereo advances two per frame.
		data += step * stereoFactor;
		len -= step;
	}
	return numSamples;
}

namespace {

/** The mixer's reference to a shared driver; ends once its session is closed. */
class SharedDriverStream : public Audio::AudioStream {
public:
	SharedDriverStream(std::shared_ptr<MidiDriver_Emulated> driver, std::shared_ptr<std::atomic<bool>> live)
	    : _driver(std::move(driver)), _live(std::move(live)), _stereo(_driver->isStereo()), _rate(_driver->getRate()) {}

	int readBuffer(int16 *buffer, const int numSamples) override {
		// Once the flag is cleared, no more samples come and endOfData() turns true, so the mixer
		// ends this stream.
		if (!_live->load())
			return 0;
		return _driver->readBuffer(buffer, numSamples);
	}
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return !_live->load(); }

private:
	std::shared_ptr<MidiDriver_Emulated> _driver;
	std::shared_ptr<std::atomic<bool>> _live;
	const bool _stereo;
	const int _rate;
};

class EmulatedDriverPlayer : public MidiDriver {
public:
	explicit EmulatedDriverPlayer(std::shared_ptr<MidiDriver_Emulated> driver) : _driver(std::move(driver)) {}
	~EmulatedDriverPlayer() override { close(); }

	int open() override {
		if (_live)
			return MERR_ALREADY_OPEN;
		const int result = _driver->open();
		if (result != 0)
			return result;
		// Each session gets a fresh flag, so a stream left from an earlier session stays ended
		// after a reopen.
		_live = std::make_shared<std::atomic<bool>>(true);
		// Without a mixer the driver is still marked open, but nothing reads the stream, so its
		// timer never runs.
		Audio::Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
		if (mixer)
			mixer->playStream(Audio::Mixer::kMusicSoundType, &_handle, new SharedDriverStream(_driver, _live));
		return 0;
	}
	bool isOpen() const override { return _live != nullptr; }
	void close() override {
		if (!_live)
			return;
		// The stream sees the flag at its next read and ends; the mixer
		// then frees it, and with it its reference to the driver.
		_live->store(false);
		_live.reset();
		_driver->close();
	}

	void send(uint32 b) override { _driver->send(b); }
	void send(int8 source, uint32 b) override { _driver->send(source, b); }
	void sysEx(const byte *msg, uint16 length) override { _driver->sysEx(msg, length); }
	void metaEvent(byte type, const byte *data, uint16 length) override { _driver->metaEvent(type, data, length); }
	void stopAllNotes(bool stopSustainedNotes) override { _driver->stopAllNotes(stopSustainedNotes); }
	uint32 property(int prop, uint32 param) override { return _driver->property(prop, param); }
	void setPitchBendRange(byte channel, uint range) override { _driver->setPitchBendRange(channel, range); }
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {
		_driver->setTimerCallback(timerParam, timerProc);
	}
	uint32 getBaseTempo() override { return _driver->getBaseTempo(); }
	MidiChannel *allocateChannel() override { return _driver->allocateChannel(); }
	MidiChannel *getPercussionChannel() override { return _driver->getPercussionChannel(); }

private:
	std::shared_ptr<MidiDriver_Emulated> _driver;
	std::shared_ptr<std::atomic<bool>> _live;
	Audio::SoundHandle _handle;
};

} // namespace

MidiDriver *makeEmulatedDriverPlayer(std::shared_ptr<MidiDriver_Emulated> driver) {
	return new EmulatedDriverPlayer(std::move(driver));
}
