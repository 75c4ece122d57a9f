#include "audio/chip.h"

#include "audio/audiostream.h"
#include "backend/system.h"
#include "common/textconsole.h"

#include <algorithm>

namespace Audio {

/** What the mixer holds while the chip plays; the chip outlives it (stop() waits for the mixer). */
class EmulatedChip::Stream : public AudioStream {
public:
	explicit Stream(EmulatedChip &chip) : _chip(chip) {}
	int readBuffer(int16 *buffer, const int numSamples) override { return _chip.readBuffer(buffer, numSamples); }
	bool isStereo() const override { return _chip.isStereo(); }
	int getRate() const override { return _chip.getRate(); }
	bool endOfData() const override { return false; }

private:
	EmulatedChip &_chip;
};

EmulatedChip::EmulatedChip(int rate) : _rate(std::max(rate, 1)), _untilTick(_rate) {}

EmulatedChip::~EmulatedChip() {
	stop();
}

void EmulatedChip::setCallbackFrequency(int hz) {
	std::lock_guard<std::mutex> lock(_paceMutex);
	_frequency = std::max(hz, 1);
	_untilTick = _rate;
}

void EmulatedChip::start(TimerCallback *callback, int timerFrequency) {
	stop();
	setCallbackFrequency(timerFrequency);
	_callback.reset(callback);
	_callbackEnabled = _callback != nullptr;
	_mixer = g_system ? g_system->getMixer() : nullptr;
	if (!_mixer) {
		warning("EmulatedChip: no mixer to play the chip in; only direct reads render it");
		return;
	}
	_started = true;
	_mixer->playStream(Mixer::kPlainSoundType, &_handle, new Stream(*this), -1, Mixer::kMaxChannelVolume, 0,
	                   Common::DisposeAfterUse::YES, true);
}

void EmulatedChip::stop() {
	_callbackEnabled = false;
	if (_started) {
		_started = false;
		// Waits for the running pass unless we are inside it; either way the
		// flag above keeps any later tick of that pass from calling out.
		_mixer->stopHandle(_handle);
		_handle = SoundHandle();
	}
	if (_callbackThread.load() == std::this_thread::get_id())
		_retiredCallback = std::move(_callback);
	else
		_callback.reset();
}

int EmulatedChip::readBuffer(int16 *buffer, int numSamples) {
	const int channels = isStereo() ? 2 : 1;
	int frames = numSamples / channels;
	int16 *out = buffer;
	while (frames > 0) {
		int step;
		{
			std::lock_guard<std::mutex> lock(_paceMutex);
			// Frames to render before the tick: ceil(_untilTick / _frequency).
			const int64 toTick = (_untilTick + _frequency - 1) / _frequency;
			step = (int)std::min<int64>(frames, toTick);
		}
		if (step > 0) {
			generateSamples(out, step);
			out += step * channels;
			frames -= step;
		}
		bool tick = false;
		{
			std::lock_guard<std::mutex> lock(_paceMutex);
			_untilTick -= (int64)step * _frequency;
			if (_untilTick <= 0) {
				_untilTick += _rate;
				tick = true;
			}
		}
		if (tick && _callbackEnabled.load()) {
			_callbackThread = std::this_thread::get_id();
			(*_callback)();
			_callbackThread = std::thread::id();
			_retiredCallback.reset();
		}
	}
	return (int)(out - buffer);
}

} // namespace Audio
