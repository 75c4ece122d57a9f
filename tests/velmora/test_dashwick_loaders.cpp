/*
 * Tests the resource loaders. They cover reading a chunk from a global resource file through its
 * offset and size tables, and turning raw 16-bit pixels into a surface. They also cover decoding a
 * run-length room mask, searching a mask for the light zone near a point, and painting pixel-run
 * patches onto a surface. Each test builds its byte buffers by hand. The tests check that bad
 * offsets, sizes, counts and lengths make the loader return false instead of reading past the
 * data.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"
#include "graphics/managed_surface.h"

#include "dashwick/resources/loaders.h"

#include <array>
#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;

// memcpy runs only for a non-empty vector, because data() of an empty vector may be null.
Common::Array<byte> arr(const Bytes &b) {
	Common::Array<byte> a;
	a.resize((uint32)b.size());
	if (!b.empty())
		memcpy(a.data(), b.data(), b.size());
	return a;
}

/** A global resource file of `layout` 'A' or 'B' with chunk 0 = "abc" and chunk 499 = "z". */
Bytes globalFile(char layout, bool bothWords = false) {
	// Layout A puts a 500-entry table of uint32 offsets at 10 and layout B at 20. The sizes follow
	// 2000 bytes (500 × 4) later, and the data starts after both tables at base + 4000. Chunk 0 is
	// at the data start with size 3, and chunk 499 follows it with size 1.
	const uint32 base = layout == 'A' ? 10 : 20;
	const uint32 data = base + 4000;
	// The 4 extra bytes hold "abcz".
	Bytes f(data + 4, 0);
	WRITE_LE_UINT32(&f[base], data);
	WRITE_LE_UINT32(&f[base + 2000], 3);
	WRITE_LE_UINT32(&f[base + 4 * 499], data + 3);
	WRITE_LE_UINT32(&f[base + 2000 + 4 * 499], 1);
	memcpy(&f[data], "abcz", 4);
	// Also writes 4020 at offset 20, the value a layout B file keeps there. Chunk 0 must still
	// read as "abc".
	if (bothWords)
		WRITE_LE_UINT32(&f[20], 4020);
	return f;
}

// Reads chunk `index` and returns its bytes as a string, or "<fail>" when the reader returns
// false.
std::string chunk(const Bytes &file, uint index) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Common::Array<byte> out;
	if (!readDashwickGlobalChunk(in, index, out))
		return "<fail>";
	return std::string((const char *)out.data(), out.size());
}

TEST(DashwickLoaders, GlobalChunkLayouts) {
	EXPECT_EQ(chunk(globalFile('A'), 0), "abc");
	EXPECT_EQ(chunk(globalFile('A'), 499), "z");
	// 500 lies past the 500-entry table.
	EXPECT_EQ(chunk(globalFile('A'), 500), "<fail>");
	EXPECT_EQ(chunk(globalFile('A', true), 0), "abc");
	EXPECT_EQ(chunk(globalFile('B'), 0), "abc");
	EXPECT_EQ(chunk(globalFile('B'), 1), "<fail>"); // size 0

	Bytes wrongB = globalFile('B');
	// Offset 20 now holds 4010 and offset 10 holds 0, so the data start matches neither layout.
	WRITE_LE_UINT32(&wrongB[20], 4010); // neither deciding word
	EXPECT_EQ(chunk(wrongB, 0), "<fail>");
	Bytes insideTables = globalFile('A');
	// 4009 points inside the size table, which ends at 4010.
	WRITE_LE_UINT32(&insideTables[10], 4009);
	EXPECT_EQ(chunk(insideTables, 0), "<fail>");
	Bytes pastEnd = globalFile('A');
	// A size of 2 from offset 4013 would end at 4015, one byte past the 4014-byte file.
	WRITE_LE_UINT32(&pastEnd[2010 + 4 * 499], 2);
	EXPECT_EQ(chunk(pastEnd, 499), "<fail>");
	Bytes hugeOffset = globalFile('A');
	// With this offset, offset + size wraps around uint32.
	WRITE_LE_UINT32(&hugeOffset[10 + 4 * 499], 0xFFFFFFFF);
	EXPECT_EQ(chunk(hugeOffset, 499), "<fail>");
	// 4009 bytes are too few to hold layout A's tables, which end at 4010.
	EXPECT_EQ(chunk(Bytes(4009, 0), 0), "<fail>");
}

// The pixel bytes must equal w × h × 2 exactly: 1024 × 768 × 2 = 1572864 and 3 × 2 × 2 = 12. A
// zero width fails, and so do negative sizes even though (-3) × (-2) × 2 also gives 12.
TEST(DashwickLoaders, RawImageNeedsTheExactSize) {
	const struct {
		int w, h;
		uint32 bytes;
		bool ok;
	} cases[] = {{1024, 768, 1572864, true}, {1024, 768, 1572863, false}, {1024, 768, 1572865, false},
	             {0, 1, 0, false},           {3, 2, 12, true},            {-3, -2, 12, false}};
	for (const auto &c : cases) {
		Common::Array<byte> pixels;
		pixels.resize(c.bytes);
		// Puts 0xF81F in bytes 2..3, so the check below expects it at pixel (1, 0), read as
		// little-endian.
		if (c.bytes >= 4)
			WRITE_LE_UINT16(pixels.data() + 2, 0xF81F);
		Graphics::ManagedSurface s;
		EXPECT_EQ(loadDashwickSurface(pixels, c.w, c.h, s), c.ok) << c.w << "x" << c.h << " " << c.bytes;
		if (c.ok) {
			EXPECT_EQ(s.w, c.w);
			EXPECT_EQ(*(const uint16 *)s.getBasePtr(1, 0), 0xF81F);
		} else {
			// A refused image leaves the surface empty.
			EXPECT_EQ(s.w, 0);
		}
	}
}

// Each run is 3 bytes: a mask value followed by a little-endian 16-bit count.
Bytes runs(std::initializer_list<std::pair<byte, uint16>> list) {
	Bytes b;
	for (const auto &r : list) {
		b.push_back(r.first);
		b.push_back((byte)(r.second & 0xFF));
		b.push_back((byte)(r.second >> 8));
	}
	return b;
}

// A 4 × 3 mask has 12 pixels, so runs of 5 and 7 fill it exactly. Index 4 is the last pixel of the
// first run (value 1) and index 5 the first of the second (value 2). A zero count, empty data or a
// length that is not a multiple of 3 is refused.
TEST(DashwickLoaders, MaskRunsMustCoverTheRoomExactly) {
	const struct {
		const char *what;
		Bytes runs;
		bool ok;
	} cases[] = {
	    {"exact", runs({{1, 5}, {2, 7}}), true},
	    {"one short", runs({{1, 5}, {2, 6}}), false},
	    {"overshoots by one", runs({{1, 5}, {2, 8}}), false},
	    {"zero count", runs({{1, 0}, {2, 12}}), false},
	    {"empty", Bytes(), false},
	    {"not a multiple of 3", [] { Bytes b = runs({{1, 12}}); b.push_back(0); return b; }(), false},
	};
	for (const auto &c : cases) {
		Common::Array<byte> mask;
		EXPECT_EQ(decodeDashwickMask(arr(c.runs), 4, 3, mask), c.ok) << c.what;
		if (c.ok) {
			EXPECT_EQ(mask[4], 1);
			EXPECT_EQ(mask[5], 2);
		}
	}
}

TEST(DashwickLoaders, LightSearchOrder) {
	// 3 x 5 mask; region r has light zone r.
	Common::Array<byte> table;
	table.resize(kDashwickMaskTableSize);
	// The light zone of region r is kept at offset 768 + r of the region table. Here zone r equals
	// region r.
	for (uint r = 0; r < 256; ++r)
		table[768 + r] = (byte)r;
	auto maskOf = [](const Bytes &b) { return arr(b); };
	// Column 1: zone 2 above, zone 4 below the point (1, 2).
	const Common::Array<byte> column = maskOf({0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0});
	// Region 2 sits at (1, 0) and region 4 at (1, 4). From (1, 2) the result is 4, so the search
	// looks down before up. A point lying on a region returns that region's zone directly.
	EXPECT_EQ(findDashwickLight(Common::Point(1, 2), 3, column, table), 4u);
	EXPECT_EQ(findDashwickLight(Common::Point(1, 4), 3, column, table), 4u);
	EXPECT_EQ(findDashwickLight(Common::Point(1, 0), 3, column, table), 2u);
	// Row 2: zone 3 to the left, zone 5 to the right.
	const Common::Array<byte> row = maskOf({0, 0, 0, 0, 0, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0});
	// Zone 3 sits at (0, 2) and zone 5 at (2, 2). From (1, 2) the result is 5, so the right side
	// wins over the left.
	EXPECT_EQ(findDashwickLight(Common::Point(1, 2), 3, row, table), 5u);
	// An x outside the 3-pixel width, on either side, gives 0.
	EXPECT_EQ(findDashwickLight(Common::Point(3, 2), 3, row, table), 0u);
	EXPECT_EQ(findDashwickLight(Common::Point(-1, 2), 3, row, table), 0u);
	Common::Array<byte> shortTable = table;
	shortTable.resize(1535);
	// Region 3 lies under (0, 2) itself, yet a 1535-byte table gives 0. The lookup therefore needs
	// at least 1536 bytes.
	EXPECT_EQ(findDashwickLight(Common::Point(0, 2), 3, row, shortTable), 0u);
	EXPECT_EQ(findDashwickLight(Common::Point(0, 2), 4, row, table), 0u); // 15 is no multiple of 4
}

// A patch is a uint16 run count, then for each run three uint16 headers (x, y, length) followed by
// `length` pixels of value `pixel`.
Bytes patchOf(uint16 count, std::initializer_list<std::array<uint16, 3>> headers, uint16 pixel) {
	Bytes b(2);
	WRITE_LE_UINT16(b.data(), count);
	for (const auto &h : headers) {
		for (uint16 v : h) {
			b.push_back((byte)v);
			b.push_back((byte)(v >> 8));
		}
		for (uint i = 0; i < h[2]; ++i) {
			b.push_back((byte)pixel);
			b.push_back((byte)(pixel >> 8));
		}
	}
	return b;
}

TEST(DashwickLoaders, PatchRuns) {
	const struct {
		const char *what;
		Bytes patch;
		int offsetX;
		bool ok;
		int paintedX; // -1: nothing painted at row 1
	} cases[] = {
	    {"one run, 14 bytes", patchOf(1, {{{2, 1, 3}}}, 0x1234), 0, true, 2},
	    {"one byte left over", [] { Bytes b = patchOf(1, {{{2, 1, 3}}}, 0x1234); b.push_back(0); return b; }(), 0,
	     false, 2},
	    {"x + length past 32767", patchOf(1, {{{32760, 1, 8}}}, 0x1234), 0, false, -1},
	    {"negative column clipped", patchOf(1, {{{0, 1, 3}}}, 0x1234), -2, true, 0},
	    {"zero length", patchOf(1, {{{2, 1, 0}}}, 0x1234), 0, false, -1},
	    {"count 0, 2 bytes", patchOf(0, {}, 0), 0, true, -1},
	    {"count 2, one run", patchOf(2, {{{2, 1, 3}}}, 0x1234), 0, false, 2},
	    {"short pixels", [] { Bytes b = patchOf(1, {{{2, 1, 3}}}, 0x1234); b.pop_back(); return b; }(), 0, false,
	     -1},
	};
	// Each case draws onto an 8 × 4 RGB565 surface, with c.offsetX added to the run's x. In
	// "negative column clipped", x 0 with offset -2 covers columns -2..0, so only column 0 is
	// painted.
	for (const auto &c : cases) {
		Graphics::ManagedSurface s;
		s.create(8, 4, Graphics::PixelFormat::createFormatRGB565());
		EXPECT_EQ(applyDashwickPatch(arr(c.patch), s, 0, c.offsetX), c.ok) << c.what;
		const uint16 *row = (const uint16 *)s.getBasePtr(0, 1);
		// A false return can still leave the first run painted, as "one byte left over" and "count
		// 2, one run" show. A run whose pixels are cut short paints nothing.
		if (c.paintedX >= 0) {
			EXPECT_EQ(row[c.paintedX], 0x1234) << c.what;
		} else {
			EXPECT_EQ(row[2], 0) << c.what;
		}
	}
}

} // namespace
} // namespace Velmora
