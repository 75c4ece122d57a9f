#ifndef AUDIO_MIXER_H
#define AUDIO_MIXER_H

#include "audio/decibels.h"
#include "common/mutex.h"
#include "common/types.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Audio {

class AudioStream;

/**
 * Names one sound started with Mixer::playStream. A default handle names no
 * sound (all bits set); a handle whose sound has ended or was stopped is
 * simply no longer active. Handles are not saved with games.
 */
class SoundHandle {
public:
	SoundHandle() {}
	bool operator==(const SoundHandle &other) const { return _val == other._val; }
	bool operator!=(const SoundHandle &other) const { return _val != other._val; }

private:
	friend class Mixer;
	uint32 _val = 0xFFFFFFFF;
};

/**
 * The software mixer: pulls every playing stream, converts it to the output
 * rate (linear interpolation) and to stereo, applies channel and sound-type
 * volumes and balance, sums and clips into interleaved stereo 16-bit frames
 * for the backend's mixCallback().
 *
 * Threads. mixCallback() runs on the audio thread while the main thread
 * starts, stops and adjusts sounds. Two locks keep them apart:
 *  - the mixing lock is held for a whole mixing pass, i.e. while streams (and
 *    the driver and chip callbacks inside them) are pulled. stopHandle(),
 *    stopID() and stopAll() take it, so they wait for the current pass: once
 *    they return, the stream is no longer read and may be freed.
 *  - a short state lock guards the channel table, volumes and pause counts.
 *    Every other call (playStream, queries, volumes, pause) takes only this
 *    lock, and the pass never holds it while pulling a stream. So a caller
 *    holding a lock that a stream callback also takes may play, query and
 *    adjust sounds, but must not stop them.
 * A stream callback on the audio thread may itself stop sounds (its own
 * included): the channel is then removed at the end of its turn in the pass.
 *
 * Ends without clicks. When a channel stops contributing while its last
 * output value is not zero (its stream ended, it was stopped or paused, or a
 * queue ran dry), that last value is ramped linearly to zero over the next
 * kFadeFrames output frames (about 1.5 ms at 44100 Hz), independently of the
 * stream, which is no longer read. The sound itself is never altered; only
 * the step down to silence is spread out.
 */
class Mixer {
public:
	enum SoundType {
		kPlainSoundType = 0,
		kMusicSoundType = 1,
		kSFXSoundType = 2,
		kSpeechSoundType = 3
	};

	enum {
		kMaxChannelVolume = 255,
		kMaxMixerVolume = 256
	};

	/** Sounds that can play at once. */
	static constexpr int kMaxChannels = 64;
	static constexpr int kDefaultOutputRate = 44100;
	/** Length of the ramp to silence when a sound stops contributing. */
	static constexpr int kFadeFrames = 64;

	explicit Mixer(uint outputRate = kDefaultOutputRate);
	/** Frees owned streams. The backend must have stopped calling mixCallback(). */
	~Mixer();
	Mixer(const Mixer &) = delete;
	Mixer &operator=(const Mixer &) = delete;

	/**
	 * Starts `stream` on a new channel and stores its handle in `handle` (when
	 * not null). A null stream is ignored (the handle is set to the invalid
	 * one). With `id` other than −1, a sound with that id already playing
	 * keeps playing and the new one is dropped. When every channel is busy the
	 * sound is dropped with a warning. Dropped streams are freed when
	 * `autofree` is YES, like streams that end or are stopped.
	 *
	 * `volume` 0-255, `balance` −127 (left) .. 127 (right). A `permanent`
	 * channel stays when its stream runs out of data; only stopHandle(),
	 * stopID() and stopAll() remove it. `reverseStereo` swaps left and right.
	 */
	void playStream(SoundType type, SoundHandle *handle, AudioStream *stream, int id = -1,
	                byte volume = kMaxChannelVolume, int8 balance = 0,
	                Common::DisposeAfterUse::Flag autofree = Common::DisposeAfterUse::YES, bool permanent = false,
	                bool reverseStereo = false);

	/** Stops the sound; waits for a running pass (see above). */
	void stopHandle(SoundHandle handle);
	/** Stops every sound started with `id`. */
	void stopID(int id);
	/** Stops every sound, permanent ones included. */
	void stopAll();

	/**
	 * Pauses are counted: each pause(true) needs its pause(false). A paused
	 * channel is not read and its elapsed time does not advance.
	 */
	void pauseHandle(SoundHandle handle, bool paused);
	void pauseID(int id, bool paused);
	/** Pauses or resumes every channel playing now (sounds started later are not paused). */
	void pauseAll(bool paused);

	/** True while the sound plays or is paused; false once it ended by itself or was stopped. */
	bool isSoundHandleActive(SoundHandle handle) const;
	bool isSoundIDActive(int id) const;
	/** Whether a sound of `type` is playing (or paused). */
	bool hasActiveChannelOfType(SoundType type) const;

	void setChannelVolume(SoundHandle handle, byte volume);
	/** Clamped to −127..127. */
	void setChannelBalance(SoundHandle handle, int8 balance);
	/** 0 for a handle that is not active. */
	byte getChannelVolume(SoundHandle handle) const;
	int8 getChannelBalance(SoundHandle handle) const;

	/**
	 * Milliseconds of this sound mixed so far (output frames it filled, at the
	 * output rate); does not advance while paused. 0 for a handle not active.
	 */
	uint32 getSoundElapsedTime(SoundHandle handle) const;

	/** Volume 0-256 (clamped) for all sounds of `type`; 256 at start. */
	void setVolumeForSoundType(SoundType type, int volume);
	int getVolumeForSoundType(SoundType type) const;
	/** A muted type is silent but its sounds keep playing (and advancing). */
	void muteSoundType(SoundType type, bool mute);
	bool isSoundTypeMuted(SoundType type) const;

	uint getOutputRate() const { return _outputRate; }
	/** Output is always interleaved stereo. */
	bool getOutputStereo() const { return true; }
	/** False only when there is no audio output at all (the backend decides). */
	bool isReady() const { return _ready.load(); }
	void setReady(bool ready) { _ready.store(ready); }

	/**
	 * Called by the backend: mixes `numFrames` frames of interleaved stereo
	 * into `samples` (2 × numFrames values). Returns the frames mixed; 0 (and
	 * silence written) while the mixer is not ready.
	 */
	int mixCallback(int16 *samples, uint numFrames);

private:
	struct Channel;
	struct Fade {
		int32 left;
		int32 right;
		/** Frames of the ramp already played. */
		int done;
		/** First frame of the current chunk where the ramp runs. */
		uint start;
	};

	static constexpr int kNumSoundTypes = 4;
	static constexpr uint kChunkFrames = 512;

	static bool validType(int type);
	/** The live channel `handle` names, or null. State lock held. */
	Channel *findChannel(SoundHandle handle) const;
	/**
	 * Empties slot `index` and frees its stream; a channel still sounding gets
	 * its ramp from the start of the next chunk mixed. Mixing lock held, state lock not.
	 */
	void removeChannel(int index);
	/** Marks a channel stopped: removed now, or at its turn when inside a pass. Mixing lock held. */
	void stopChannelLocked(int index);
	void mixChunk(int16 *out, uint frames);
	void addFade(int32 left, int32 right, uint start);
	void mixFades(int32 *accum, uint frames);

	const uint _outputRate;
	std::atomic<bool> _ready{true};

	/** Held for a whole pass and by the stop functions. Recursive: callbacks inside a pass may stop sounds. */
	Common::Mutex _mixMutex;
	/** Passes running on the thread holding _mixMutex (0 or 1). Guarded by _mixMutex. */
	int _passDepth = 0;

	/** Guards the slots, the channels' control fields and the type settings. */
	mutable std::mutex _stateMutex;
	std::unique_ptr<Channel> _channels[kMaxChannels];
	uint32 _handleSeed = 0;
	int _typeVolume[kNumSoundTypes];
	bool _typeMuted[kNumSoundTypes];

	// Owned by the pass (and the stop functions), under _mixMutex.
	Fade _fades[kMaxChannels * 2];
	int _numFades = 0;
	int32 _accum[kChunkFrames * 2];
};

} // namespace Audio

#endif
