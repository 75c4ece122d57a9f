#ifndef AUDIO_TIMESTAMP_H
#define AUDIO_TIMESTAMP_H

#include "common/types.h"

namespace Audio {

/**
 * A point in time counted in whole seconds plus frames of a given frame rate:
 * a sample position of an audio stream, a frame of a video.
 *
 * Positions given in milliseconds rarely fall on a whole frame (1 ms is 44.1
 * frames at 44100 Hz, 0.015 frames at 15 fps). So that adding and comparing
 * millisecond positions stays exact, frames are held internally at a finer
 * rate: the public rate times a rate factor, chosen so that one millisecond is
 * a whole number of internal frames. framerate() and numberOfFrames() report
 * public frames; arithmetic works on internal ones. A duration in public
 * frames of rate r is `secs() * r + numberOfFrames()` (what
 * totalNumberOfFrames() returns).
 *
 * Timestamps may be negative (a difference); then secs() is negative and the
 * frame part stays in [0, framerate()).
 */
class Timestamp {
public:
	/** `msecs` milliseconds from 0, counted in frames of `framerate` (> 0). */
	Timestamp(uint32 msecs = 0, uint framerate = 1);
	/** `secs` seconds plus `frames` frames of `framerate` (> 0); frames may exceed one second. */
	Timestamp(uint secs, uint frames, uint framerate);

	/** The same point counted at another rate; a position between two frames rounds to the nearest. */
	Timestamp convertToFramerate(uint newFramerate) const;

	bool operator==(const Timestamp &ts) const { return cmp(ts) == 0; }
	bool operator!=(const Timestamp &ts) const { return cmp(ts) != 0; }
	bool operator<(const Timestamp &ts) const { return cmp(ts) < 0; }
	bool operator<=(const Timestamp &ts) const { return cmp(ts) <= 0; }
	bool operator>(const Timestamp &ts) const { return cmp(ts) > 0; }
	bool operator>=(const Timestamp &ts) const { return cmp(ts) >= 0; }

	/** This timestamp moved by `frames` public frames (may be negative). */
	Timestamp addFrames(int frames) const;
	/** This timestamp moved by `ms` milliseconds (may be negative); exact. */
	Timestamp addMsecs(int ms) const;

	Timestamp operator-() const;
	/** Sum and difference; the result keeps this timestamp's frame rate. */
	Timestamp operator+(const Timestamp &ts) const;
	Timestamp operator-(const Timestamp &ts) const;
	Timestamp &operator+=(const Timestamp &ts) { return *this = *this + ts; }
	Timestamp &operator-=(const Timestamp &ts) { return *this = *this - ts; }

	/** (this − ts) in public frames of this timestamp's rate. */
	int frameDiff(const Timestamp &ts) const;
	/** (this − ts) in milliseconds, rounded toward minus infinity. */
	int msecsDiff(const Timestamp &ts) const;

	/** Milliseconds from 0, rounded toward minus infinity. */
	int32 msecs() const;
	int secs() const { return _secs; }
	/** Public frames past secs(), in [0, framerate()). */
	int numberOfFrames() const { return _numFrames / (int)_framerateFactor; }
	/** The whole position in public frames. */
	int totalNumberOfFrames() const;
	uint framerate() const { return _framerate / _framerateFactor; }
	/** Internal frames per public frame. */
	uint framerateFactor() const { return _framerateFactor; }

	/** Negative when this is earlier than `ts`, 0 when equal, positive when later. */
	int cmp(const Timestamp &ts) const;

private:
	void setRate(uint framerate);
	/** Brings _numFrames into [0, _framerate), carrying into _secs. */
	void normalize();

	int _secs = 0;
	/** Internal frames past _secs: [0, _framerate) once normalized. */
	int _numFrames = 0;
	/** Internal frames per second: public rate × _framerateFactor. */
	uint _framerate = 1;
	uint _framerateFactor = 1;
};

} // namespace Audio

#endif
