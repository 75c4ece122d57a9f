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

} // namespace Velmora

#endif
