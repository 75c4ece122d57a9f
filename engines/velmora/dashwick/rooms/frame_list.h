#ifndef VELMORA_DASHWICK_ROOMS_FRAME_LIST_H
#define VELMORA_DASHWICK_ROOMS_FRAME_LIST_H

#include "common/array.h"
#include "common/types.h"

namespace Velmora {

/** Appends the frames `first`..`last` (counting down when last < first), each `times` times, to a play order. */
inline void appendFrameRange(Common::Array<uint8> &list, int first, int last, uint times = 1) {
	const int step = last < first ? -1 : 1;
	for (int f = first;; f += step) {
		for (uint t = 0; t < times; ++t)
			list.push_back((uint8)f);
		if (f == last)
			break;
	}
}

/** Positions `from`..`to` whose frames count by one from `fromFrame` to `toFrame`, or stay when both are equal. */
struct FrameRun {
	uint16 from, to;
	uint8 fromFrame, toFrame;
};

/** Writes the frame of every position the runs cover into `out`, indexed by position. */
template<uint N>
constexpr void expandFrameRuns(const FrameRun (&runs)[N], uint8 *out) {
	for (const FrameRun &r : runs) {
		for (uint p = r.from; p <= r.to; ++p) {
			const uint offset = p - r.from;
			out[p] = (uint8)(r.toFrame == r.fromFrame  ? r.fromFrame
			                 : r.toFrame > r.fromFrame ? r.fromFrame + offset
			                                           : r.fromFrame - offset);
		}
	}
}

} // namespace Velmora

#endif
