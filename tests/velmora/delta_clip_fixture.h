#ifndef TESTS_VELMORA_DELTA_CLIP_FIXTURE_H
#define TESTS_VELMORA_DELTA_CLIP_FIXTURE_H

// Builds delta clips: frame records of row blocks, and the clip with its
// table of frame offsets counted from the end of the table.

#include "common/array.h"
#include "common/types.h"

#include <vector>

namespace DeltaClipFixtures {

using Bytes = std::vector<uint8>;

struct Run {
	uint16 x;
	Bytes pixels;      ///< a copy run; empty for a fill
	uint8 fillColour;
	uint8 fillCount;

	static Run copy(uint16 x, Bytes pixels) { return Run{x, std::move(pixels), 0, 0}; }
	static Run fill(uint16 x, uint8 colour, uint8 count) { return Run{x, Bytes(), colour, count}; }
};

inline void put16(Bytes &out, uint32 v) {
	out.push_back((uint8)v);
	out.push_back((uint8)(v >> 8));
}

inline void put32(Bytes &out, uint32 v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}

/** A frame record from row `first` on, one block of runs per row. */
inline Bytes frame(uint16 first, uint16 last, const std::vector<std::vector<Run>> &rows) {
	Bytes out;
	put16(out, first);
	put16(out, last);
	for (const std::vector<Run> &runs : rows) {
		out.push_back((uint8)runs.size());
		for (const Run &run : runs) {
			put16(out, run.x);
			out.push_back((uint8)run.pixels.size());
			if (run.pixels.empty()) {
				out.push_back(run.fillColour);
				out.push_back(run.fillCount);
			} else {
				out.insert(out.end(), run.pixels.begin(), run.pixels.end());
			}
		}
	}
	return out;
}

/** The clip: the offset table (each offset from the table's end), then the frames in order. */
inline Bytes clip(const std::vector<Bytes> &frames) {
	Bytes out, body;
	for (const Bytes &f : frames) {
		put32(out, (uint32)body.size());
		body.insert(body.end(), f.begin(), f.end());
	}
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

inline Common::Array<uint8> toArray(const Bytes &bytes) {
	Common::Array<uint8> out;
	for (uint8 b : bytes)
		out.push_back(b);
	return out;
}

} // namespace DeltaClipFixtures

#endif
