/*
 * Tests findDashwickCue, which reads a table of little-endian 32-bit words at the start of a sound
 * stream and returns one cue's byte offset and size, or a reason it cannot. Without sizes, the
 * table holds count offsets and a cue runs to the next offset. With sizes, it holds count offsets
 * followed by count sizes. The cases cover frame alignment, tables longer than the file, and
 * ranges that overlap the table, run past the end, are empty or would wrap.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"

#include "dashwick/sound/cue_table.h"

#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;

/** A sound file with a table of `count` words (and sizes), then `pcm` bytes of samples. */
Bytes soundFile(const std::vector<uint32> &table, uint32 pcm) {
	// Every byte starts as 0x80 and the table words overwrite the front, so the file is
	// table.size() * 4 + pcm bytes long.
	Bytes f(table.size() * 4 + pcm, 0x80);
	for (size_t i = 0; i < table.size(); ++i)
		WRITE_LE_UINT32(&f[i * 4], table[i]);
	return f;
}

TEST(DashwickCueTable, CueRanges) {
	// Offsets only: three offsets (two cues) over 16 bytes of PCM behind a 12-byte table.
	const Bytes offsets = soundFile({12, 20, 28}, 16);
	// Offsets then sizes: two cues.
	const Bytes sized = soundFile({16, 20, 4, 6}, 10);
	// The offsets file is 28 bytes: cue 0 runs from 12 to 20 and cue 1 from 20 to 28, and offset
	// 28 has no successor. The sized file is 26 bytes, so cue 1 (offset 20, size 6) ends exactly
	// at the end. Size 8 divides by frames 2 and 4 but not by 3.
	const struct {
		const char *what;
		const Bytes &file;
		uint32 cue, count;
		bool withSizes;
		uint32 frame;
		DashwickCueCheck result;
		uint32 offset, size;
	} cases[] = {
	    {"first cue", offsets, 0, 3, false, 2, DashwickCueCheck::kOk, 12, 8},
	    {"second cue", offsets, 1, 3, false, 4, DashwickCueCheck::kOk, 20, 8},
	    {"the last offset is no cue", offsets, 2, 3, false, 1, DashwickCueCheck::kUnreadable, 0, 0},
	    {"16-bit stereo frames", offsets, 0, 3, false, 4, DashwickCueCheck::kOk, 12, 8},
	    {"odd frame", offsets, 0, 3, false, 3, DashwickCueCheck::kInvalidRange, 0, 0},
	    {"table longer than the file", offsets, 0, 100, false, 1, DashwickCueCheck::kUnreadable, 0, 0},
	    {"sized cue", sized, 1, 2, true, 2, DashwickCueCheck::kOk, 20, 6},
	    {"sized cue past the end", sized, 0, 2, true, 1, DashwickCueCheck::kOk, 16, 4},
	    {"cue beyond the count", sized, 2, 2, true, 1, DashwickCueCheck::kUnreadable, 0, 0},
	    {"count 0", sized, 0, 0, true, 1, DashwickCueCheck::kUnreadable, 0, 0},
	};
	// Here kUnreadable marks a cue with no entry to read (index at or past the count, count 0, or
	// a 400-byte table in a 28-byte file). kInvalidRange marks a range that was read but fails a
	// check.
	for (const auto &c : cases) {
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		uint32 offset = 0, size = 0;
		EXPECT_EQ(findDashwickCue(in, c.cue, c.count, c.withSizes, c.frame, offset, size), c.result) << c.what;
		// Offset and size are compared only on success.
		if (c.result == DashwickCueCheck::kOk) {
			EXPECT_EQ(offset, c.offset) << c.what;
			EXPECT_EQ(size, c.size) << c.what;
		}
	}
}

TEST(DashwickCueTable, DamagedRangesNeverWrap) {
	const struct {
		const char *what;
		std::vector<uint32> table;
	} cases[] = {
	    {"offset inside the table", {4, 12, 4, 4}},
	    {"offset past the end", {100, 16, 4, 4}},
	    {"size running past the end", {16, 16, 9, 4}},
	    {"size that would wrap the sum", {16, 16, 0xFFFFFFF8u, 4}},
	    {"size 0", {16, 16, 0, 4}},
	};
	for (const auto &c : cases) {
		// Each file is a 16-byte table plus 8 PCM bytes, 24 in all, and cue 0 takes word 0 as its
		// offset and word 2 as its size. In the wrap case, 16 + 0xFFFFFFF8 overflows 32 bits to 8,
		// which would pass a check made on the sum.
		const Bytes f = soundFile(c.table, 8);
		Common::MemoryReadStream in(f.data(), (uint32)f.size());
		uint32 offset = 0, size = 0;
		EXPECT_EQ(findDashwickCue(in, 0, 2, true, 1, offset, size), DashwickCueCheck::kInvalidRange) << c.what;
	}
	// Offsets only: a next offset not above the cue's gives an empty cue.
	const Bytes f = soundFile({16, 12, 30, 0}, 8);
	// Cue 0 starts at 16 but the next offset is 12, so there is no positive size.
	Common::MemoryReadStream in(f.data(), (uint32)f.size());
	uint32 offset = 0, size = 0;
	EXPECT_EQ(findDashwickCue(in, 0, 4, false, 1, offset, size), DashwickCueCheck::kInvalidRange);
}

} // namespace
} // namespace Velmora
