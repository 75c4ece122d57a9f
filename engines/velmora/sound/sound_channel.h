#ifndef VELMORA_SOUND_SOUND_CHANNEL_H
#define VELMORA_SOUND_SOUND_CHANNEL_H

#include "audio/mixer.h"
#include "common/rect.h"
#include "common/types.h"

namespace Audio {
class AudioStream;
} // namespace Audio

namespace Velmora {

/**
 * Turns a level in hundredths of a decibel into a mixer volume 0..255:
 * -100 dB and below is silence, 0 dB and above is full volume.
 */
uint8 decibelsToMixerVolume(int hundredthsOfDb);

/**
 * One mixer handle with a base volume and, optionally, a screen position that
 * is heard from a listener x (the centre of the scrolled view). Both games
 * play every sound through channels of this class, held by value.
 *
 * A started stream belongs to the mixer; the channel never frees a stream it
 * handed over. A sound that ends by itself leaves the mixer pointer set, so
 * only stop() (or the destructor) returns the channel to idle.
 */
class SoundChannel {
public:
	enum PositionMode {
		/** Volume falls with the distance to the listener, and the sound is panned. */
		kPositionAttenuateAndPan = 0,
		/** Panned only; the volume stays the base volume. */
		kPositionPanOnly = 1
	};

	SoundChannel() {}
	~SoundChannel();
	SoundChannel(const SoundChannel &) = delete;
	SoundChannel &operator=(const SoundChannel &) = delete;

	/**
	 * Replaces whatever the channel played with `stream`, started at `volume`
	 * (0..255) and, with a `position`, panned (and attenuated, by mode) as heard
	 * from `listenerX`. A null mixer or stream or a negative rolloff is refused
	 * with a warning: nothing plays, the channel is left as it was, and a
	 * stream handed over is freed. Returns whether the stream was started.
	 */
	bool play(Audio::Mixer *mixer, Audio::Mixer::SoundType type, Audio::AudioStream *stream, uint8 volume,
	          const Common::Point *position, int listenerX, float rolloff, PositionMode mode);
	void stop();
	void pause(bool paused);
	bool isPlaying() const;
	void setVolume(uint8 volume);
	/** Only a positional channel listens; it re-applies its levels at once when the x changes. */
	void setListenerPosition(int listenerX);
	/** The mixer volume and balance the channel's settings call for. */
	void mixerLevels(uint8 &volume, int8 &balance) const;

	Audio::Mixer *mixer() const { return _mixer; }
	Audio::SoundHandle handle() const { return _handle; }
	uint8 baseVolume() const { return _baseVolume; }
	bool isPaused() const { return _paused; }
	bool hasPosition() const { return _hasPosition; }
	const Common::Point &position() const { return _position; }
	int32 listenerX() const { return _listenerX; }
	float rolloff() const { return _rolloff; }
	PositionMode positionMode() const { return _positionMode; }

private:
	void applyLevels();

	Audio::Mixer *_mixer = nullptr;
	Audio::SoundHandle _handle;
	uint8 _baseVolume = 0;
	bool _paused = false;
	bool _hasPosition = false;
	Common::Point _position;
	int32 _listenerX = 0;
	float _rolloff = 1.0f;
	PositionMode _positionMode = kPositionAttenuateAndPan;
};

} // namespace Velmora

#endif
