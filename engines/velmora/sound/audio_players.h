#ifndef VELMORA_SOUND_AUDIO_PLAYERS_H
#define VELMORA_SOUND_AUDIO_PLAYERS_H

#include "common/language.h"
#include "common/path.h"
#include "common/rect.h"
#include "common/types.h"
#include "sound/sound_channel.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Velmora {

/** What an offset-table archive holds: music cues lose an odd last byte, samples keep it. */
enum class SoundTableKind { kMusicCues, kSamples };

/**
 * The span of entry `id` of an open archive that starts with `entries`
 * uint32 offsets (100 for music, 1000 for a bank, 4000 for speech): entry id
 * ends where entry id + 1 starts, so only ids up to entries − 2 exist.
 * Warns naming `archive` and returns false when the span is not inside the file.
 */
bool readSoundTableSpan(Common::SeekableReadStream &file, const Common::Path &archive, SoundTableKind kind,
                        uint32 entries, uint32 id, uint32 &start, uint32 &size);

/**
 * The span of RESOURCE.000 chunk `chunk` (0..99) that holds resident effect
 * `effect` (named in warnings), read from the two header words of that chunk
 * only; cut to whole 16-bit samples. False when the chunk is empty or not
 * inside the file.
 */
bool readResidentEffectSpan(Common::SeekableReadStream &file, uint8 effect, uint8 chunk, uint32 &start,
                            uint32 &size);

// The players read raw PCM straight out of the game's sound archives. Every
// play opens the archive anew and hands the mixer a sub-stream that owns its
// own file handle, so nothing is cached and the mixer thread never shares a
// file with the main thread. Failures warn (naming the archive) and return
// false with the player's channel silent.

/** Music cues of a RESOURCE.Mxx archive (signed 16-bit mono, 11025 Hz); remembers the last cue. */
class MusicPlayer {
public:
	MusicPlayer();
	~MusicPlayer();
	MusicPlayer(const MusicPlayer &) = delete;
	MusicPlayer &operator=(const MusicPlayer &) = delete;

	/** Another name stops the music and forgets the last cue; the same name changes nothing. */
	void setArchive(const Common::Path &name);
	const Common::Path &archive() const { return _archive; }

	/** Cue 0..98 of the current archive at volume setting 0..100. */
	bool playMusicCue(uint16 cue, uint8 volume, bool loop);
	/** Plays the last cue again; false when none was played since construction or the last archive change. */
	bool resumeLastCue();
	void playIntroMusic();
	/** Remembers the setting and applies it, plus `dbOffset` hundredths of a decibel, at once. */
	void setVolume(uint8 volume, int dbOffset);
	void stop();
	bool isPlaying() const;

	/** Where cue `cue` lies in `archive`; an odd length is cut to whole samples. */
	bool readCueSpan(const Common::Path &archive, uint16 cue, uint32 &start, uint32 &size) const;

	bool hasLastCue() const { return _hasLastCue; }
	uint16 lastCue() const { return _lastCue; }
	uint8 lastVolume() const { return _lastVolume; }
	bool lastLoop() const { return _lastLoop; }
	const SoundChannel &channel() const { return _channel; }

private:
	SoundChannel _channel;
	Common::Path _archive;
	uint16 _lastCue = 0;
	uint8 _lastVolume = 100;
	bool _lastLoop = false;
	bool _hasLastCue = false;
};

/**
 * Voice samples of RESOURCE.004: signed 16-bit mono at 11025 Hz in the
 * Italian game, unsigned 8-bit mono at 22050 Hz in every other language.
 */
class SpeechPlayer {
public:
	SpeechPlayer(Common::Language language, bool speechAvailable, bool positional);
	~SpeechPlayer();
	SpeechPlayer(const SpeechPlayer &) = delete;
	SpeechPlayer &operator=(const SpeechPlayer &) = delete;

	/** Sample 0..3998 at volume setting 0..100; with a `position`, panned as heard from `listenerX`. */
	bool playSample(uint16 sample, uint8 volume, bool loop, const Common::Point *position, int listenerX);
	/** Once, at room point (x, 320) heard from the view centre when the player is positional. */
	bool playSampleAt(uint16 sample, int x, int viewportX, uint8 volume);
	void setViewportPosition(int viewportX);
	void setVolume(uint8 volume, int dbOffset);
	void stop();
	bool isPlaying() const;

	bool readSampleSpan(uint16 sample, uint32 &start, uint32 &size) const;

	/** Length of the last started sample in milliseconds; 0 from the start of a play until it succeeds. */
	uint32 lastSampleDurationMillis() const { return _lastDurationMs; }
	uint32 sampleRate() const { return _sampleRate; }
	uint8 bytesPerSample() const { return _bytesPerSample; }
	bool isSpeechAvailable() const { return _speechAvailable; }
	bool isPositional() const { return _positional; }
	const SoundChannel &channel() const { return _channel; }

private:
	SoundChannel _channel;
	uint32 _sampleRate;
	uint8 _rawFlags;
	uint8 _bytesPerSample;
	uint32 _lastDurationMs = 0;
	bool _speechAvailable;
	bool _positional;
};

/** Effect samples of a RESOURCE.Sxx bank (unsigned 8-bit mono, 11025 Hz). */
class SoundBank0Player {
public:
	SoundBank0Player();
	~SoundBank0Player();
	SoundBank0Player(const SoundBank0Player &) = delete;
	SoundBank0Player &operator=(const SoundBank0Player &) = delete;

	/** Another name stops the playing sample; the same name changes nothing. */
	void setArchive(const Common::Path &name);
	const Common::Path &archive() const { return _archive; }

	/** Sample 0..998 at volume setting 0..200 (above 100 is the game's quieter upper scale). */
	bool playSample(uint16 sample, uint8 volume, bool loop);
	bool playSampleLooping(uint16 sample, uint8 volume);
	void setVolume(uint8 volume);
	void stop();
	bool isPlaying() const;

	bool readSampleSpan(uint16 sample, uint32 &start, uint32 &size) const;

	const SoundChannel &channel() const { return _channel; }

private:
	SoundChannel _channel;
	Common::Path _archive;
};

/**
 * The sixteen effects kept as chunks of RESOURCE.000 (signed 16-bit mono,
 * 11025 Hz), each on a channel of its own so that they overlap freely.
 */
class ResidentSoundEffectPlayer {
public:
	static const uint kEffectCount = 16;

	/** `demo` selects the demo's effect-to-chunk map. */
	ResidentSoundEffectPlayer(bool demo, bool positional);
	~ResidentSoundEffectPlayer();
	ResidentSoundEffectPlayer(const ResidentSoundEffectPlayer &) = delete;
	ResidentSoundEffectPlayer &operator=(const ResidentSoundEffectPlayer &) = delete;

	/** Effect 1..16 on its own channel; other effects play nothing. */
	bool playSample(uint8 effect, uint8 volume, const Common::Point *position = nullptr, int listenerX = 0);
	bool playSampleAt(uint8 effect, int x, int viewportX, uint8 volume);
	/** Stops effect 1..16; other numbers do nothing. */
	void stopSample(uint8 effect);
	void stop();
	void setViewportPosition(int viewportX);
	bool isPlaying(uint8 effect) const;

	bool readSampleSpan(uint8 effect, uint32 &start, uint32 &size) const;

	/** RESOURCE.000 chunk of effect 1..16 in the map in use; 0 for other effects. */
	uint8 chunkOf(uint8 effect) const;
	bool isPositional() const { return _positional; }
	/** The channel of effect 1..16. */
	const SoundChannel &channel(uint8 effect) const;

private:
	const uint8 *_chunkMap;
	bool _positional;
	SoundChannel _channels[kEffectCount];
};

} // namespace Velmora

#endif
