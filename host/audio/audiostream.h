#ifndef AUDIO_AUDIOSTREAM_H
#define AUDIO_AUDIOSTREAM_H

#include "audio/timestamp.h"
#include "common/types.h"

namespace Common {
class Path;
} // namespace Common

namespace Audio {

/**
 * A source of 16-bit signed samples. The mixer pulls it from its own thread,
 * so a stream is read by one thread at a time but not always by the thread
 * that made it.
 *
 * The virtual functions keep the slot order the plug-ins are built against:
 * destructors, readBuffer, isStereo, getRate, endOfData, endOfStream (then
 * rewind, seek, getLength in the subclasses below). New virtual functions go
 * at the end of the most derived class only.
 */
class AudioStream {
public:
	virtual ~AudioStream() {}

	/**
	 * Fills `buffer` with up to `numSamples` samples and returns how many were
	 * written. A stereo stream interleaves left and right, and both count:
	 * callers ask for an even number. Fewer than asked means the data ran
	 * out for now (see endOfData) or for good (see endOfStream).
	 */
	virtual int readBuffer(int16 *buffer, const int numSamples) = 0;
	virtual bool isStereo() const = 0;
	/** Sample frames per second. */
	virtual int getRate() const = 0;
	/** True when no more data is available right now. */
	virtual bool endOfData() const = 0;
	/**
	 * True when no more data will ever come. Most streams end when their data
	 * does; a queue that is still being fed is out of data without having
	 * ended. The mixer ends a channel on this, never on endOfData().
	 */
	virtual bool endOfStream() const { return endOfData(); }
};

/** A stream that can start over. */
class RewindableAudioStream : public AudioStream {
public:
	/** Back to the first sample; false when that failed. */
	virtual bool rewind() = 0;
};

/** A stream with a known length that can jump to any position. */
class SeekableAudioStream : public RewindableAudioStream {
public:
	/** Seeking to 0. */
	bool rewind() override { return seek(Timestamp(0, getRate())); }
	/**
	 * Moves to `where` (any frame rate; converted to this stream's). A position
	 * past the end fails and leaves the stream at its end; false on failure.
	 */
	virtual bool seek(const Timestamp &where) = 0;
	/** The whole length, in frames of the stream's rate. */
	virtual Timestamp getLength() const = 0;

	/** Seeking to a position in milliseconds. */
	bool seek(uint32 where) { return seek(Timestamp(where, getRate())); }

	/**
	 * Opens the first of "<basePath>.wav", ".flac", ".ogg", ".mp3", ".m4a"
	 * the search manager finds and decodes it (WAV by the host's own decoder,
	 * the others through FFmpeg as they play); null when none exists or the
	 * one found cannot be decoded.
	 */
	static SeekableAudioStream *openStreamFile(const Common::Path &basePath);
};

/**
 * Plays a rewindable stream `loops` times, rewinding it after each pass;
 * 0 loops = endlessly. Owns the stream (when `dispose` says so).
 * A stream that yields nothing right after a rewind ends the loop (an empty
 * stream would otherwise spin forever).
 */
class LoopingAudioStream : public AudioStream {
public:
	LoopingAudioStream(RewindableAudioStream *stream, uint loops,
	                   Common::DisposeAfterUse::Flag dispose = Common::DisposeAfterUse::YES);
	~LoopingAudioStream() override;
	LoopingAudioStream(const LoopingAudioStream &) = delete;
	LoopingAudioStream &operator=(const LoopingAudioStream &) = delete;

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override;
	int getRate() const override;
	bool endOfData() const override;
	bool endOfStream() const override;

	/** Passes played to their end so far. */
	uint getCompleteIterations() const { return _completeIterations; }

private:
	RewindableAudioStream *_parent;
	Common::DisposeAfterUse::Flag _dispose;
	uint _loops;
	uint _completeIterations = 0;
	/** Whether the current pass has produced anything since its rewind. */
	bool _samplesThisPass = false;
	bool _done = false;
};

/**
 * Null for a null stream. With `loops` 1 the stream itself is returned (it
 * plays once anyway); otherwise a LoopingAudioStream that owns it.
 */
AudioStream *makeLoopingAudioStream(RewindableAudioStream *stream, uint loops);

/**
 * Loops the part [start, end) of `stream`; an `end` of 0 means the stream's
 * end. The whole stream when the part is all of it. Owns the stream. Null for
 * a null stream or an empty part (the stream is then deleted).
 */
AudioStream *makeLoopingAudioStream(SeekableAudioStream *stream, Timestamp start, Timestamp end, uint loops);

/**
 * The part [start, end) of a seekable stream, itself seekable: position 0 is
 * `start` of the parent. Both ends are clamped to the parent's length.
 */
class SubSeekableAudioStream : public SeekableAudioStream {
public:
	SubSeekableAudioStream(SeekableAudioStream *parent, const Timestamp &start, const Timestamp &end,
	                       Common::DisposeAfterUse::Flag dispose = Common::DisposeAfterUse::YES);
	~SubSeekableAudioStream() override;
	SubSeekableAudioStream(const SubSeekableAudioStream &) = delete;
	SubSeekableAudioStream &operator=(const SubSeekableAudioStream &) = delete;

	int readBuffer(int16 *buffer, const int numSamples) override;
	bool isStereo() const override;
	int getRate() const override;
	bool endOfData() const override;
	bool seek(const Timestamp &where) override;
	Timestamp getLength() const override;

private:
	SeekableAudioStream *_parent;
	Common::DisposeAfterUse::Flag _dispose;
	int _channels;
	/** Bounds and position in samples of the parent (frames × channels). */
	int64 _startSample;
	int64 _lengthSamples;
	int64 _posSample = 0;
};

/**
 * A stream fed piece by piece while it plays (movie sound, streamed music).
 * The main thread queues while the mixer thread reads: every function is
 * thread-safe. Until finish() is called the stream never ends: with nothing
 * queued it yields no samples but stays alive, and so does its mixer
 * channel. After finish() it ends once the queue is drained.
 */
class QueuingAudioStream : public AudioStream {
public:
	/**
	 * Appends a stream of the queue's rate and channel count (others are
	 * refused with a warning and freed when `dispose` says so).
	 */
	virtual void queueAudioStream(AudioStream *audStream, Common::DisposeAfterUse::Flag dispose = Common::DisposeAfterUse::YES) = 0;
	/**
	 * Appends `size` bytes of raw samples in the layout `flags` describes
	 * (raw.h flags; FLAG_STEREO is implied by a stereo queue). With YES the
	 * buffer is released with free() once played, so it must come from malloc().
	 */
	virtual void queueBuffer(byte *data, uint32 size, Common::DisposeAfterUse::Flag dispose, byte flags) = 0;
	/** No more data will be queued: the stream ends when what is queued has played. */
	virtual void finish() = 0;
	/** Streams queued and not yet played to their end. */
	virtual uint32 numQueuedStreams() const = 0;
};

/** An empty queue of the given rate (> 0) and channel count; null for a rate ≤ 0. */
QueuingAudioStream *makeQueuingAudioStream(int rate, bool stereo);

/** `frames` frames of silence at `rate`; seekable. */
SeekableAudioStream *makeSilentAudioStream(int rate, bool stereo, uint32 frames);

} // namespace Audio

#endif
