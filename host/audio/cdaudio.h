#ifndef AUDIO_CDAUDIO_H
#define AUDIO_CDAUDIO_H

#include "audio/mixer.h"
#include "common/types.h"

/**
 * Audio CD playback without a drive: track n is an audio file on the search
 * path named "track%02d" or, failing that, "track%d", with any extension
 * SeekableAudioStream::openStreamFile() accepts (.wav, .flac, .ogg, .mp3,
 * .m4a). Positions and lengths are in CD frames of 1/75 s.
 *
 * Called from the main thread; the track plays as one mixer sound.
 */
class AudioCDManager {
public:
	/** What play() was last asked, and whether it still sounds. */
	struct Status {
		bool playing = false;
		int track = 0;
		int start = 0;
		int duration = 0;
		int numLoops = 0;
		int volume = Audio::Mixer::kMaxChannelVolume;
		int balance = 0;
	};

	static constexpr int kFramesPerSecond = 75;

	/** Plays into `mixer` (not owned). */
	explicit AudioCDManager(Audio::Mixer *mixer);
	virtual ~AudioCDManager();
	AudioCDManager(const AudioCDManager &) = delete;
	AudioCDManager &operator=(const AudioCDManager &) = delete;

	/** Ready to play from track files; false only without a mixer. */
	virtual bool open();
	/** Stops playing. */
	virtual void close();

	/**
	 * Plays `track` from `startFrame` for `duration` frames (0 = to the end of
	 * the track), `numLoops` times (−1 = endlessly; 0 is taken as once),
	 * replacing what played. A missing track, or a start past its end, warns
	 * and returns false with nothing playing. `onlyEmulate` is accepted for
	 * callers that distinguish a drive: every track here is emulated.
	 */
	virtual bool play(int track, int numLoops, int startFrame, int duration, bool onlyEmulate = false,
	                  Audio::Mixer::SoundType soundType = Audio::Mixer::kMusicSoundType);
	virtual void stop();
	/** False once the track played to its end, or after stop(). */
	virtual bool isPlaying() const;
	/** 0-255, also applied to the track playing now. */
	virtual void setVolume(byte volume);
	/** −127 (left) .. 127 (right), also applied to the track playing now. */
	virtual void setBalance(int8 balance);
	/** Called now and then by the backend; the mixer does the work, so it only updates the status. */
	virtual void update();
	virtual Status getStatus() const;

private:
	Audio::Mixer *_mixer;
	Audio::SoundHandle _handle;
	Status _status;
};

#endif
