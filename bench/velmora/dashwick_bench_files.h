#ifndef BENCH_VELMORA_DASHWICK_BENCH_FILES_H
#define BENCH_VELMORA_DASHWICK_BENCH_FILES_H

// What the second game's benchmarks share to build their files: little-endian
// words written in place and the rooms' 40-chunk archives.

#include "common/types.h"

#include <vector>

namespace DashwickBench {

using Bytes = std::vector<byte>;

inline void put16(Bytes &out, size_t at, uint32 v) {
	out[at] = (byte)v;
	out[at + 1] = (byte)(v >> 8);
}

inline void put32(Bytes &out, size_t at, uint32 v) {
	put16(out, at, v & 0xFFFF);
	put16(out, at + 2, v >> 16);
}

/** A 40-chunk archive: offsets, sizes, then the chunks. */
inline Bytes chunkArchive(const std::vector<Bytes> &chunks) {
	Bytes out(320, 0);
	for (size_t i = 0; i < chunks.size(); ++i) {
		put32(out, 4 * i, (uint32)out.size());
		put32(out, 160 + 4 * i, (uint32)chunks[i].size());
		out.insert(out.end(), chunks[i].begin(), chunks[i].end());
	}
	return out;
}

} // namespace DashwickBench

#endif
