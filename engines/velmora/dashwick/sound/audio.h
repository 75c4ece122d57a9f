#ifndef VELMORA_DASHWICK_SOUND_AUDIO_H
#define VELMORA_DASHWICK_SOUND_AUDIO_H

#include "audio/mixer.h"
#include "common/array.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/types.h"

#include "sound/sound_channel.h"

namespace Velmora {

/**
 * Every sound of the second game: cues of raw PCM inside the game's sound
 * files, each played on one channel of the shared sound layer. In museum
 * mode (the museum demo) music and effects come from the museum's own files
 * and speech, footsteps and the pointer stay silent.
 */
class DashwickAudio {
public:
	static const int kEffectChannels = 3;
	static const int kFootstepChannels = 14;
	static const uint16 kQuietMusic = 2800;
	static const uint16 kLoudMusic = 4000;

	/** The PCM layout of a cue. */
	enum Format { kPcm8Unsigned, kPcm16Mono, kPcm16Stereo };

	DashwickAudio(Audio::Mixer *mixer, bool museum);
	~DashwickAudio();
	DashwickAudio(const DashwickAudio &) = delete;
	DashwickAudio &operator=(const DashwickAudio &) = delete;

	bool museum() const { return _museum; }
	void setMuseum(bool museum) { _museum = museum; }
	uint8 chapter() const { return _chapter; }
	/** Chapter 1..6; a new chapter stops every sound. */
	void setChapter(uint8 chapter);

	/**
	 * Plays cue `cue` of `file` (a table of `count` offsets, then `count`
	 * sizes when `withSizes`) on `channel`; the cue's length in ms, 0 when
	 * nothing plays.
	 */
	uint32 play(const char *file, uint32 cue, uint32 count, bool withSizes, Format format,
	            Audio::Mixer::SoundType type, SoundChannel &channel, uint8 volume, bool loop, uint32 rate,
	            const Common::Point *position, float rolloff = 0.0005f);

	void playIntroMusic(uint16 cue);
	uint32 playMusic(uint16 cue, bool loop, bool loud);
	void updateBackgroundMusic(uint32 now, Common::RandomSource &random, uint16 firstCue, uint16 count,
	                           uint8 volume, int32 pause);
	void setMusicVolume(uint8 volume, int extraDb);
	void pauseMusic(bool paused) { _music.pause(paused); }
	void stopMusic();
	bool musicPlaying() const { return _music.isPlaying(); }
	bool musicLoops() const { return _musicLoop; }
	uint16 musicCue() const { return _musicCue; }
	/** The level of the music asked for last: kLoudMusic or kQuietMusic. */
	uint16 musicLevel() const { return _musicLevel; }

	void playMusicEffect(uint16 cue, uint8 volume, uint channel, bool loop);
	uint32 playSpeech(uint16 cue, bool shared);
	void playBackgroundSpeech(uint16 cue, uint channel);
	void setSpeechVolume(uint8 volume);
	void stopSpeech() { _speech.stop(); }
	bool speechPlaying() const { return _speech.isPlaying(); }

	void playEffect(uint16 cue, uint8 volume, uint channel, bool loop, const Common::Point *position);
	void playEffect(uint16 cue, uint8 volume, uint channel, bool loop) { playEffect(cue, volume, channel, loop, nullptr); }
	void playEffectAt(uint16 cue, Common::Point p, uint8 volume, uint channel, bool loop) {
		playEffect(cue, volume, channel, loop, &p);
	}
	/** Stops the pointer, the footsteps and the three effect channels. */
	void stopEffect();
	void stopEffect(uint channel);
	void pauseEffect(uint channel, bool paused);
	bool effectPlaying(uint channel) const;
	void setEffectVolume(uint channel, uint8 volume);
	uint16 effectLevel(uint channel) const;

	void playFootstep(uint8 surface, uint8 variant, uint8 volume, int x);
	void playPointer();
	void playInventoryIdle();
	void playMenuMusic();
	void playDemoSlideshowMusic();

	void setListenerPosition(int x);
	int listenerX() const { return _listenerX; }

	/** The mixer volume (0..255) of a percentage at `level`, as this mode scales it. */
	uint8 levelVolume(uint8 percent, uint16 level, int extraDb = 0) const;

private:
	void forgetMusic();
	void playMusicCue(const char *file, uint16 cue, bool loop, uint32 rate, int db);

	Audio::Mixer *_mixer;
	bool _museum;
	uint8 _chapter = 3;
	SoundChannel _music;
	SoundChannel _speech;
	SoundChannel _effects[kEffectChannels];
	SoundChannel _footsteps[kFootstepChannels];
	SoundChannel _pointer;
	uint16 _musicCue = 0;
	bool _musicLoop = false;
	uint16 _musicLevel = kQuietMusic;
	uint32 _rotationTime = 0;
	uint16 _effectLevels[kEffectChannels] = {3200, 3200, 3200};
	int _listenerX = 512;
	Common::Array<byte> _pointerSound;
};

} // namespace Velmora

#endif
