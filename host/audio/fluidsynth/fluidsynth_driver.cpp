#include "audio/fluidsynth/fluidsynth_driver.h"

#include "audio/audiostream.h"
#include "audio/mididrv.h"
#include "audio/mixer.h"
#include "backend/system.h"
#include "common/textconsole.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace Audio {

namespace {

/** Timer ticks per second: the same 250 Hz as the host's other emulated drivers. */
constexpr uint32 kBaseTempoMicros = 4000;

/**
 * The synthesizer and its timer, shared by the driver and the mixer stream:
 * whichever lets go last frees it, so closing the driver never has to wait
 * for the mixer to drop its channel.
 */
struct SynthCore {
	fluid_settings_t *settings = nullptr;
	fluid_synth_t *synth = nullptr;
	int rate = 0;
	/** Cleared by close(): the stream then ends and no callback runs any more. */
	std::atomic<bool> open{false};

	std::mutex timerMutex;
	void *timerParam = nullptr;
	Common::TimerManager::TimerProc timerProc = nullptr;

	// Mixer thread only: frames per tick and frames since the last tick, 16.16.
	uint64 framesPerTick = 0;
	uint64 framesSinceTick = 0;

	~SynthCore() {
		if (synth)
			delete_fluid_synth(synth);
		if (settings)
			delete_fluid_settings(settings);
	}

	void fireTimer() {
		void *param;
		Common::TimerManager::TimerProc proc;
		{
			std::lock_guard<std::mutex> lock(timerMutex);
			param = timerParam;
			proc = timerProc;
		}
		// Called without our lock: the callback takes its owner's lock, and
		// the owner may call setTimerCallback() while holding it.
		if (proc && open.load())
			proc(param);
	}
};

/** Renders the synthesizer into the mixer, firing the timer between pieces. */
class SynthStream : public AudioStream {
public:
	explicit SynthStream(std::shared_ptr<SynthCore> core) : _core(std::move(core)) {}

	int readBuffer(int16 *buffer, const int numSamples) override {
		const int frames = numSamples / 2;
		int done = 0;
		while (done < frames) {
			// Closed: the stream ends here and the mixer drops it.
			if (!_core->open.load())
				return done * 2;
			const uint64 untilTick = _core->framesPerTick - _core->framesSinceTick;
			const int framesUntilTick = (int)((untilTick + 0xFFFF) >> 16);
			const int n = std::min(frames - done, std::max(framesUntilTick, 1));
			int16 *out = buffer + 2 * done;
			fluid_synth_write_s16(_core->synth, n, out, 0, 2, out, 1, 2);
			done += n;
			_core->framesSinceTick += (uint64)n << 16;
			if (_core->framesSinceTick >= _core->framesPerTick) {
				_core->framesSinceTick -= _core->framesPerTick;
				_core->fireTimer();
			}
		}
		return frames * 2;
	}
	bool isStereo() const override { return true; }
	int getRate() const override { return _core->rate; }
	bool endOfData() const override { return !_core->open.load(); }

private:
	std::shared_ptr<SynthCore> _core;
};

class FluidSynthDriver : public MidiDriver {
public:
	explicit FluidSynthDriver(Mixer *mixer) : _mixer(mixer), _channels(this) {}
	~FluidSynthDriver() override { close(); }

	int open() override;
	bool isOpen() const override { return _core != nullptr; }
	void close() override;

	void send(uint32 b) override;
	void sysEx(const byte *msg, uint16 length) override;

	uint32 property(int prop, uint32 param) override {
		if (prop == kPropChannelMask)
			return _channels.setMask(param);
		return 0;
	}
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {
		_timerParam = timerParam;
		_timerProc = timerProc;
		if (_core) {
			std::lock_guard<std::mutex> lock(_core->timerMutex);
			_core->timerParam = timerParam;
			_core->timerProc = timerProc;
		}
	}
	uint32 getBaseTempo() override { return kBaseTempoMicros; }
	MidiChannel *allocateChannel() override { return _channels.allocate(); }
	MidiChannel *getPercussionChannel() override { return _channels.percussion(); }

private:
	Mixer *_mixer;
	std::shared_ptr<SynthCore> _core;
	SoundHandle _handle;
	MidiChannelSet _channels;
	void *_timerParam = nullptr;
	Common::TimerManager::TimerProc _timerProc = nullptr;
};

void silenceLogs() {
	static std::once_flag once;
	std::call_once(once, [] {
		fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
		fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
		fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
	});
}

int FluidSynthDriver::open() {
	if (_core)
		return MERR_ALREADY_OPEN;
	Mixer *mixer = _mixer ? _mixer : (g_system ? g_system->getMixer() : nullptr);
	if (!mixer)
		return MERR_DEVICE_NOT_AVAILABLE;
	const Common::String soundFont = MidiDriver::findSoundFont();
	if (soundFont.empty()) {
		warning("FluidSynth: no soundfont (set \"soundfont\" or install one in /usr/share/sounds/sf2)");
		return MERR_DEVICE_NOT_AVAILABLE;
	}
	silenceLogs();

	auto core = std::make_shared<SynthCore>();
	core->rate = (int)mixer->getOutputRate();
	core->settings = new_fluid_settings();
	if (!core->settings)
		return MERR_CANNOT_CONNECT;
	// The rate must be set before the synthesizer exists: it is fixed at creation.
	fluid_settings_setnum(core->settings, "synth.sample-rate", (double)core->rate);
	core->synth = new_fluid_synth(core->settings);
	if (!core->synth)
		return MERR_CANNOT_CONNECT;
	if (fluid_synth_sfload(core->synth, soundFont.c_str(), 1) == FLUID_FAILED) {
		warning("FluidSynth: cannot load soundfont '%s'", soundFont.c_str());
		return MERR_DEVICE_NOT_AVAILABLE;
	}
	core->framesPerTick = ((uint64)core->rate * kBaseTempoMicros << 16) / 1000000;
	core->timerParam = _timerParam;
	core->timerProc = _timerProc;
	core->open = true;
	_core = core;
	mixer->playStream(Mixer::kMusicSoundType, &_handle, new SynthStream(core), -1, Mixer::kMaxChannelVolume, 0,
	                  Common::DisposeAfterUse::YES, false);
	return 0;
}

void FluidSynthDriver::close() {
	if (!_core)
		return;
	// The mixer drops the stream once it sees it ended; it keeps the core alive until then.
	{
		std::lock_guard<std::mutex> lock(_core->timerMutex);
		_core->timerProc = nullptr;
		_core->timerParam = nullptr;
	}
	_core->open = false;
	_core.reset();
}

void FluidSynthDriver::send(uint32 b) {
	if (!_core)
		return;
	fluid_synth_t *synth = _core->synth;
	const int channel = b & 0x0F;
	const int p1 = (b >> 8) & 0x7F;
	const int p2 = (b >> 16) & 0x7F;
	switch (b & 0xF0) {
	case 0x80:
		fluid_synth_noteoff(synth, channel, p1);
		break;
	case 0x90:
		if (p2 == 0)
			fluid_synth_noteoff(synth, channel, p1);
		else
			fluid_synth_noteon(synth, channel, p1, p2);
		break;
	case 0xA0:
		fluid_synth_key_pressure(synth, channel, p1, p2);
		break;
	case 0xB0:
		fluid_synth_cc(synth, channel, p1, p2);
		break;
	case 0xC0:
		fluid_synth_program_change(synth, channel, p1);
		break;
	case 0xD0:
		fluid_synth_channel_pressure(synth, channel, p1);
		break;
	case 0xE0:
		fluid_synth_pitch_bend(synth, channel, (p2 << 7) | p1);
		break;
	default:
		break;
	}
}

void FluidSynthDriver::sysEx(const byte *msg, uint16 length) {
	if (!_core || !msg || length == 0)
		return;
	fluid_synth_sysex(_core->synth, (const char *)msg, length, nullptr, nullptr, nullptr, 0);
}

} // namespace

MidiDriver *createFluidSynthDriver() {
	return new FluidSynthDriver(nullptr);
}

MidiDriver *createFluidSynthDriver(Mixer *mixer) {
	return new FluidSynthDriver(mixer);
}

} // namespace Audio
