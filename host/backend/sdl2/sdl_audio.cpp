#include "backend/sdl2/sdl_audio.h"

#include "audio/mixer.h"
#include "common/textconsole.h"

#include <SDL.h>

#include <cstring>

namespace {

const int kOutputRate_hz = 44100;
const int kOutputChannels = 2;
const int kBufferFrames = 1024;
/** Interleaved stereo 16-bit: bytes per output frame. */
const int kFrameBytes = kOutputChannels * 2;

} // namespace

SdlAudio::SdlAudio() {}

SdlAudio::~SdlAudio() {
	close();
	_mixer.reset();
}

bool SdlAudio::open() {
	close();
	Common::String problem;

	if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
		_subsystemUp = true;
		if (openDevice(problem))
			return true;
		// The driver came up but its device did not; a driver list in
		// SDL_AUDIODRIVER would not have helped either, SDL only falls back
		// between drivers that fail to initialise.
		SDL_AudioQuit();
	} else {
		problem = SDL_GetError();
	}

	warning("audio: cannot open a sound device (%s); sound plays to no output", problem.c_str());
	if (SDL_AudioInit("dummy") == 0) {
		// With the subsystem up, SDL_QuitSubSystem() takes this driver down too.
		_directInit = !_subsystemUp;
		if (openDevice(problem))
			return true;
		warning("audio: the silent output failed too (%s); running without sound", problem.c_str());
	} else {
		warning("audio: the silent output failed too (%s); running without sound", SDL_GetError());
	}

	// Engines still get a mixer; it tells them there is no output.
	_mixer.reset(new Audio::Mixer(kOutputRate_hz));
	_mixer->setReady(false);
	_driver.clear();
	return false;
}

bool SdlAudio::openDevice(Common::String &problem) {
	SDL_AudioSpec want, have;
	memset(&want, 0, sizeof(want));
	memset(&have, 0, sizeof(have));
	want.freq = kOutputRate_hz;
	want.format = AUDIO_S16SYS;
	want.channels = kOutputChannels;
	want.samples = kBufferFrames;
	want.callback = callback;
	want.userdata = this;
	// No changes allowed: SDL converts to whatever the device really runs at,
	// so the mixer always sees the format above.
	SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (!device) {
		problem = SDL_GetError();
		return false;
	}
	_device = device;
	_rate = have.freq;
	_bufferFrames = have.samples;
	const char *driver = SDL_GetCurrentAudioDriver();
	_driver = driver ? driver : "";

	// The device starts paused; it runs once the mixer exists.
	_mixer.reset(new Audio::Mixer((uint)have.freq));
	SDL_PauseAudioDevice(_device, 0);
	return true;
}

void SdlAudio::close() {
	if (_device) {
		// Returns once the callback has finished its last buffer.
		SDL_CloseAudioDevice(_device);
		_device = 0;
	}
	if (_subsystemUp)
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	else if (_directInit)
		SDL_AudioQuit();
	_subsystemUp = false;
	_directInit = false;
}

void SdlAudio::callback(void *userdata, byte *stream, int len) {
	SdlAudio *self = (SdlAudio *)userdata;
	if (!self->_mixer) {
		memset(stream, 0, (size_t)len);
		return;
	}
	self->_mixer->mixCallback((int16 *)stream, (uint)(len / kFrameBytes));
}
