#ifndef GLIMMARK_FRAME_CLOCK_H
#define GLIMMARK_FRAME_CLOCK_H

#include "common/types.h"

namespace Glimmark {

/**
 * The 59.94 Hz frame clock. Frame lengths are kept in 1/16384 ms and the
 * fraction of a millisecond left over by each frame is carried into the next,
 * so the frames do not drift against the host's millisecond clock.
 */
class FrameClock {
public:
	/** 273340 / 16384 ms = 16.6833 ms. */
	static const uint32 kFrameLength = 0x42BBC;
	/** One second in 1/16384 ms. */
	static const uint32 kSecond = 0xFA0000;

	/** Starts a game cycle's clock: no fraction carried. */
	void reset() { _accumulator = 0; }
	/** Starts a frame at host time `now` and returns its end time. */
	uint32 beginFrame(uint32 now) {
		_accumulator += kFrameLength;
		_endTime = now + (_accumulator >> 14);
		_accumulator &= 0x3FFF;
		return _endTime;
	}
	uint32 endTime() const { return _endTime; }
	/** Whole frames lost when the frame ends at `now` (0 when it ends in time), kept to 16 bits. */
	uint16 lateFrames(uint32 now) const {
		if (now <= _endTime)
			return 0;
		return (uint16)(((uint64)(now - _endTime) * 16384) / kFrameLength);
	}
	/** Milliseconds to wait at `now` before the frame's end time. */
	uint32 delay(uint32 now) const { return now < _endTime ? _endTime - now : 0; }

private:
	uint32 _accumulator = 0;
	uint32 _endTime = 0;
};

} // namespace Glimmark

#endif
