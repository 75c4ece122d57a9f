#ifndef BACKEND_SDL2_SDL_AUDIO_H
#define BACKEND_SDL2_SDL_AUDIO_H

#include "common/str.h"
#include "common/types.h"

#include <memory>

namespace Audio {
class Mixer;
}

/**
 * The audio device and the mixer that feeds it. The mixer runs on SDL's
 * audio thread, called back for every 1024-frame buffer of 44100 Hz
 * interleaved stereo 16-bit samples.
 *
 * A machine without a working sound device still plays: when the device
 * cannot be opened (SDL's default ALSA output on a machine without one, or
 * an SDL_AUDIODRIVER that does not exist) the audio subsystem is brought up
 * again on SDL's "dummy" driver, which consumes buffers in real time and
 * plays them nowhere, so sounds start, run and end on time. Only when even
 * that fails does the mixer report that it is not ready.
 */
class SdlAudio {
public:
	SdlAudio();
	/** Closes the device before the mixer goes, so the callback never sees a dead mixer. */
	~SdlAudio();
	SdlAudio(const SdlAudio &) = delete;
	SdlAudio &operator=(const SdlAudio &) = delete;

	/** Brings up the audio subsystem and the device; returns false only when there is no output at all. */
	bool open();
	/** Stops the callback and takes the subsystem down again; safe when not open. */
	void close();

	/** Never null once constructed; not ready while there is no output. */
	Audio::Mixer *getMixer() const { return _mixer.get(); }

	/** The SDL driver in use ("dummy" after a fallback), or empty without output. */
	const Common::String &driverName() const { return _driver; }
	/** The device's rate and buffer length as granted. */
	int outputRate() const { return _rate; }
	int bufferFrames() const { return _bufferFrames; }

private:
	bool openDevice(Common::String &problem);
	static void callback(void *userdata, byte *stream, int len);

	std::unique_ptr<Audio::Mixer> _mixer;
	uint32 _device = 0;
	/** SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded and must be balanced. */
	bool _subsystemUp = false;
	/** The driver was started with SDL_AudioInit() directly and must be stopped with SDL_AudioQuit(). */
	bool _directInit = false;
	Common::String _driver;
	int _rate = 0;
	int _bufferFrames = 0;
};

#endif
