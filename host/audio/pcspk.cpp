/*
 * Generates the PC speaker's tone and feeds it to the mixer. A Generator keeps the waveform, phase
 * step and remaining frames behind a mutex. The speaker and the Stream handed to the mixer share
 * that Generator through shared_ptr, so it lives until both release it. play and stop change its
 * state under the lock while the mixer's reads advance it. The destructor clears the atomic live
 * flag, which makes the stream report end of data, so the speaker never waits for a mixing pass.
 */
#include "audio/pcspk.h"

#include "audio/audiostream.h"
#include "backend/system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

namespace Audio {

namespace {
const int kAmplitudePerVolume = 64;
} // namespace

/** The tone itself: a 32-bit phase accumulator, one full turn per period. */
class PCSpeaker::Generator {
public:
	explicit Generator(int rate) : _rate(rate) {}

	void play(WaveForm wave, float freq, int32 lengthMicros) {
		std::lock_guard<std::mutex> lock(_mutex);
		_phase = 0;
		// Tones at or above half the output rate cannot be represented, so they are treated like a
		// zero length; the phase is reset first, so every new tone starts at the beginning of its
		// period.
		if (freq <= 0 || lengthMicros == 0 || freq >= _rate / 2) {
			_remaining = 0;
			return;
		}
		_wave = wave;
		// The step is the fraction of a 2^32 turn advanced per frame: 441 Hz at 44100 Hz gives
		// about 42949673, so the phase wraps every 100 frames.
		_step = (uint32)std::llround((double)freq * 4294967296.0 / _rate);
		// Microseconds become output frames: 10000 µs at 44100 Hz gives 441 frames.
		_remaining = lengthMicros < 0 ? -1 : (int64)lengthMicros * _rate / 1000000;
	}

	void stop() {
		std::lock_guard<std::mutex> lock(_mutex);
		_remaining = 0;
	}

	bool isPlaying() {
		std::lock_guard<std::mutex> lock(_mutex);
		return _remaining != 0;
	}

	void setVolume(byte volume) { _volume = volume; }
	byte getVolume() const { return _volume; }
	int getRate() const { return _rate; }

	int read(int16 *buffer, int numSamples) {
		std::lock_guard<std::mutex> lock(_mutex);
		// At volume 255 the amplitude is 16320, and a full-scale shape divided by 32768 keeps
		// samples within ±16320.
		const int amplitude = _volume * kAmplitudePerVolume;
		int i = 0;
		for (; i < numSamples && _remaining != 0; i++) {
			buffer[i] = (int16)(amplitude * shape(_phase) / 32768);
			_phase += _step;
			if (_remaining > 0)
				_remaining--;
		}
		// After the tone ends the rest is zero-filled and the full count returned, so a live
		// stream never runs short.
		std::fill(buffer + i, buffer + numSamples, 0);
		return numSamples;
	}

	std::atomic<bool> live{true};

private:
	/** One period's value at `phase`, −32768..32767. */
	int32 shape(uint32 phase) const {
		switch (_wave) {
		case kWaveFormSine:
			return (int32)std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * phase / 4294967296.0));
		case kWaveFormSaw:
			return (int32)(phase >> 16) - 32768;
		case kWaveFormTriangle: {
			const int32 up = (int32)(phase >> 16); // 0..65535 over the period
			return up < 32768 ? up * 2 - 32768 : 32767 - (up - 32768) * 2;
		}
		default:
			// Square wave: high for the first half of the turn, low for the second.
			return phase < 0x80000000u ? 32767 : -32768;
		}
	}

	const int _rate;
	std::mutex _mutex;
	WaveForm _wave = kWaveFormSquare;
	uint32 _phase = 0;
	uint32 _step = 0;
	/** Frames left; −1 = until stopped. */
	int64 _remaining = 0;
	std::atomic<byte> _volume{kDefaultVolume};
};

class PCSpeaker::Stream : public AudioStream {
public:
	explicit Stream(std::shared_ptr<Generator> generator) : _generator(std::move(generator)) {}
	int readBuffer(int16 *buffer, const int numSamples) override {
		// Once the speaker is gone, reads return 0 and endOfData turns true, so the mixer drops
		// the stream.
		return _generator->live.load() ? _generator->read(buffer, numSamples) : 0;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return _generator->getRate(); }
	bool endOfData() const override { return !_generator->live.load(); }

private:
	std::shared_ptr<Generator> _generator;
};

PCSpeaker::PCSpeaker() {
	Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
	_generator = std::make_shared<Generator>(mixer ? (int)mixer->getOutputRate() : Mixer::kDefaultOutputRate);
}

PCSpeaker::~PCSpeaker() {
	_generator->live = false;
}

bool PCSpeaker::init() {
	Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
	if (!mixer || !mixer->isReady())
		return false;
	// Calling init again does not start a second stream while the first is still active.
	if (!mixer->isSoundHandleActive(_handle))
		mixer->playStream(Mixer::kSFXSoundType, &_handle, new Stream(_generator));
	return true;
}

void PCSpeaker::play(WaveForm wave, float freq, int32 lengthMicros) {
	_generator->play(wave, freq, lengthMicros);
}

float PCSpeaker::frequencyForDivisor(uint32 divisor) {
	// Divisor 1193 gives about 1000.15 Hz; divisor 0 gives about 18.2 Hz.
	return (float)((double)kPitClockHz / (divisor == 0 ? 65536 : divisor));
}

void PCSpeaker::stop() {
	_generator->stop();
}

bool PCSpeaker::isPlaying() const {
	return _generator->isPlaying();
}

void PCSpeaker::setVolume(byte volume) {
	_generator->setVolume(volume);
}

byte PCSpeaker::getVolume() const {
	return _generator->getVolume();
}

int PCSpeaker::readBuffer(int16 *buffer, int numSamples) {
	return _generator->read(buffer, numSamples);
}

int PCSpeaker::getRate() const {
	return _generator->getRate();
}

} // namespace Audio
