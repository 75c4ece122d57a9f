/*
 * Assembles version 2 PICT pictures opcode by opcode and checks what Image::PICTDecoder makes of
 * them: indexed and direct pixel maps, skipped opcodes, bands placed within an offset frame,
 * scaling, PackBits clipping, a missing end opcode and refused pictures. PictBuilder accumulates
 * big-endian bytes in b. Its constructor writes the header, and tests then call opcode, pixMap,
 * colorTable, rectsAndMode and rows in the order the format stores them, ending with finish.
 * Expected pixels and palettes come from the same pattern functions used to write them.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "graphics/surface.h"
#include "image/pict.h"
#include "image_test_support.h"
#include "support/warning_capture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Pictures are assembled opcode by opcode following QuickDraw's published
// picture layout, with a PackBits encoder of the test's own.

namespace {

using ImageTest::Bytes;
using TestSupport::WarningCapture;

// Fields follow QuickDraw's stored order; bottom and right are exclusive, so width and height are
// plain differences.
struct Rect16 {
	int top, left, bottom, right;
	int width() const { return right - left; }
	int height() const { return bottom - top; }
};

/** PackBits with units of `unit` bytes: runs of two or more equal units repeat, the rest are literals. */
std::vector<byte> packBits(const std::vector<byte> &row, size_t unit) {
	const size_t n = row.size() / unit;
	auto same = [&](size_t a, size_t b) { return std::equal(row.begin() + a * unit, row.begin() + (a + 1) * unit, row.begin() + b * unit); };
	std::vector<byte> out;
	size_t i = 0;
	while (i < n) {
		size_t run = 1;
		// Runs stop at 128 units, so a run header never falls below 257 − 128 = 129.
		while (i + run < n && run < 128 && same(i, i + run))
			run++;
		if (run >= 2) {
			out.push_back((byte)(257 - run));
			out.insert(out.end(), row.begin() + i * unit, row.begin() + (i + 1) * unit);
			i += run;
			continue;
		}
		size_t len = 1;
		// A literal stops before two equal units, leaving them to start a run.
		while (i + len < n && len < 128 && !(i + len + 1 < n && same(i + len, i + len + 1)))
			len++;
		out.push_back((byte)(len - 1));
		out.insert(out.end(), row.begin() + i * unit, row.begin() + (i + len) * unit);
		i += len;
	}
	return out;
}

class PictBuilder {
public:
	explicit PictBuilder(Rect16 frame, bool applicationHeader = false) {
		// 512 zero bytes stand in front, as in files with an application header. start marks where
		// the picture itself begins, so alignment is counted from there.
		if (applicationHeader)
			b.zeros(512);
		start = b.size();
		b.u16be(0); // picture size, unused
		rect(frame);
		b.u16be(0x0011);
		b.u16be(0x02FF);
		b.u16be(0x0C00); // extended version 2 header
		b.u16be(0xFFFE);
		b.u16be(0);
		// Resolution fields in 16.16 fixed point, followed by the source frame and a reserved
		// long.
		b.u32be(0x00480000);
		b.u32be(0x00480000);
		rect(frame);
		b.u32be(0);
	}

	void rect(const Rect16 &r) {
		b.u16be((uint16)r.top);
		b.u16be((uint16)r.left);
		b.u16be((uint16)r.bottom);
		b.u16be((uint16)r.right);
	}
	// Version 2 opcodes sit at even offsets from the picture start. After a one-byte operand, such
	// as the text face below, a zero is added first.
	void align() {
		if ((b.size() - start) & 1)
			b.u8(0);
	}
	void opcode(uint16 op) {
		align();
		b.u16be(op);
	}

	/** The pixel map header from rowBytes to the reserved field. */
	void pixMap(uint16 rowBytes, const Rect16 &bounds, uint16 packType, uint16 pixelSize, uint16 components,
	            uint16 componentSize) {
		// The top bit marks a pixel map; DecodesAOneBitBitmap leaves it clear to write an old
		// bitmap.
		b.u16be(rowBytes | 0x8000);
		rect(bounds);
		b.u16be(0);        // version
		b.u16be(packType);
		b.u32be(0);        // packed size
		b.u32be(0x00480000);
		b.u32be(0x00480000);
		// 16 marks direct pixels and 0 indexed ones.
		b.u16be(pixelSize > 8 ? 16 : 0); // pixel type
		b.u16be(pixelSize);
		b.u16be(components);
		b.u16be(componentSize);
		// Plane bytes, table handle and reserved field, all zero.
		b.u32be(0);
		b.u32be(0);
		b.u32be(0);
	}
	/** A colour table; entries are written in the order given, with their value fields. */
	void colorTable(const std::vector<std::pair<uint16, uint32>> &entries, bool device = false) {
		// Seed, then flags: 0x8000 marks a device table, whose entries count by position. The last
		// word holds the entry count minus one.
		b.u32be(0);
		b.u16be(device ? 0x8000 : 0);
		b.u16be((uint16)(entries.size() - 1));
		for (const auto &e : entries) {
			b.u16be(e.first);
			// Each 8-bit component is widened to 16 bits by repeating it: 0xAB becomes 0xABAB.
			b.u16be(((e.second >> 16) & 0xFF) * 0x101);
			b.u16be(((e.second >> 8) & 0xFF) * 0x101);
			b.u16be((e.second & 0xFF) * 0x101);
		}
	}
	void rectsAndMode(const Rect16 &src, const Rect16 &dst) {
		rect(src);
		rect(dst);
		// Transfer mode, always 0 here.
		b.u16be(0);
	}
	/** Rows either stored as they are or packed with byte counts. */
	void rows(const std::vector<std::vector<byte>> &rows, uint16 rowBytes, bool packed, size_t unit = 1) {
		for (const std::vector<byte> &row : rows) {
			if (!packed) {
				std::vector<byte> padded = row;
				padded.resize(rowBytes, 0);
				b.append(padded);
				continue;
			}
			const std::vector<byte> p = packBits(row, unit);
			// Byte counts are words when rowBytes exceeds 250, which the 252-wide and 140-pixel
			// 16-bit cases reach.
			if (rowBytes > 250)
				b.u16be((uint16)p.size());
			else
				b.u8((uint32)p.size());
			b.append(p);
		}
	}
	std::vector<byte> finish() {
		// Aligned like any opcode, so an odd-length picture gains a pad byte before it.
		opcode(0x00FF);
		return b.data;
	}

	Bytes b;
	size_t start = 0;
};

bool decode(Image::PICTDecoder &decoder, const std::vector<byte> &file) {
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	return decoder.loadStream(stream);
}

/** A 256-entry palette written in a shuffled order, each entry naming its index. */
std::vector<std::pair<uint16, uint32>> shuffledTable(uint32 count) {
	std::vector<std::pair<uint16, uint32>> table;
	for (uint32 k = 0; k < count; k++) {
		// Every count is a power of two, so k × 7 + 3 visits each index once. Each entry names its
		// index, so the decoder has to place it by value rather than by position.
		const uint32 i = (k * 7 + 3) % count; // 7 is coprime with the counts used
		table.push_back({(uint16)i, ((i * 3) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 11) & 0xFF)});
	}
	return table;
}

// The colour shuffledTable stores for index i, computed here independently of any table.
uint32 tableColor(uint32 i) {
	return ((i * 3) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 11) & 0xFF);
}

/** Indexed rows of `depth` bits, high bits first. */
std::vector<std::vector<byte>> indexedRows(int width, int height, int depth, const std::function<uint32(int, int)> &index) {
	std::vector<std::vector<byte>> rows;
	for (int y = 0; y < height; y++) {
		// Rows are only byte-aligned here; rows() pads them to rowBytes.
		std::vector<byte> row((width * depth + 7) / 8, 0);
		for (int x = 0; x < width; x++)
			row[x * depth / 8] |= (byte)(index(x, y) << (8 - depth - (x * depth) % 8));
		rows.push_back(row);
	}
	return rows;
}

void expectIndexed(const Image::PICTDecoder &decoder, int width, int height, const std::function<uint32(int, int)> &index) {
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	ASSERT_EQ(s->format, Graphics::PixelFormat::createFormatCLUT8());
	ASSERT_EQ(s->w, width);
	ASSERT_EQ(s->h, height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			ASSERT_EQ(*(const byte *)s->getBasePtr(x, y), index(x, y)) << "x " << x << " y " << y;
}

void expectColors(const Image::PICTDecoder &decoder, int width, int height, const std::function<uint32(int, int)> &rgb) {
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	ASSERT_EQ(s->format, Graphics::PixelFormat::createFormatXRGB8888());
	ASSERT_EQ(s->w, width);
	ASSERT_EQ(s->h, height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++) {
			uint8 a, r, g, b;
			s->format.colorToARGB(s->getPixel(x, y), a, r, g, b);
			ASSERT_EQ((uint32)(r << 16 | g << 8 | b), rgb(x, y)) << "x " << x << " y " << y;
		}
}

// --- Indexed pixel maps ---

struct IndexedCase {
	const char *name;
	int width;
	int height;
	int depth;
	// Only PackBitsRect rows are packed, and only when rowBytes reaches 8.
	uint16 opcode; // 0x0090 BitsRect or 0x0098 PackBitsRect
	bool applicationHeader;
	bool deviceTable;
};

class PictIndexed : public testing::TestWithParam<IndexedCase> {};

TEST_P(PictIndexed, DecodesIndicesAndColourTable) {
	const IndexedCase &c = GetParam();
	// Palette size is 2^depth, and the index pattern stays below it.
	const uint32 colors = 1u << c.depth;
	auto index = [&](int x, int y) { return (uint32)(x * 5 + y * 3 + (x / 4) * y) % colors; };
	const Rect16 bounds{0, 0, c.height, c.width};
	// Rounded up to even: width 33 at 4 bits gives 17 bytes, then 18; width 5 at 8 bits gives 6.
	const uint16 rowBytes = (uint16)(((c.width * c.depth + 7) / 8 + 1) & ~1);

	PictBuilder p(bounds, c.applicationHeader);
	// Opcodes a picture editor writes around its pixels, to be skipped.
	p.opcode(0x001E);           // DefHilite
	p.opcode(0x0001);           // clip region: just its rectangle
	// The region size word counts itself and the rectangle, 2 + 8 = 10.
	p.b.u16be(10);
	p.rect(bounds);
	p.opcode(0x00A1);           // long comment with an odd length
	// Comment kind 100 with three data bytes, leaving the next opcode at an odd offset for align
	// to pad.
	p.b.u16be(100);
	p.b.u16be(3);
	p.b.append({1, 2, 3});
	p.opcode(0x0004);           // text face: one byte, padded
	p.b.u8(1);
	p.opcode(0x00A0);           // short comment
	p.b.u16be(42);

	p.opcode(c.opcode);
	p.pixMap(rowBytes, bounds, 0, (uint16)c.depth, 1, (uint16)c.depth);
	if (c.deviceTable) {
		std::vector<std::pair<uint16, uint32>> table;
		for (uint32 i = 0; i < colors; i++)
			table.push_back({0xBEEF, tableColor(i)}); // values mean nothing in a device table
		p.colorTable(table, true);
	} else {
		p.colorTable(shuffledTable(colors));
	}
	p.rectsAndMode(bounds, bounds);
	// narrow_rows_stored_plain has rowBytes 6, so its rows stay unpacked even under 0x0098.
	p.rows(indexedRows(c.width, c.height, c.depth, index), rowBytes, c.opcode == 0x0098 && rowBytes >= 8);

	Image::PICTDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, p.finish())) << warnings.all();
	// The skipped opcodes must pass without any warning.
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	expectIndexed(decoder, c.width, c.height, index);
	// The palette must come back in index order, whether the table was shuffled or a device table.
	ASSERT_EQ(decoder.getPaletteColorCount(), colors);
	const byte *pal = decoder.getPalette();
	for (uint32 i = 0; i < colors; i++) {
		const uint32 want = tableColor(i);
		ASSERT_EQ(pal[i * 3 + 0], (byte)(want >> 16)) << i;
		ASSERT_EQ(pal[i * 3 + 1], (byte)(want >> 8)) << i;
		ASSERT_EQ(pal[i * 3 + 2], (byte)want) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictIndexed,
    testing::Values(IndexedCase{"packed_8bit_with_header", 20, 6, 8, 0x0098, true, false},
                    IndexedCase{"packed_8bit_wide_rows", 252, 3, 8, 0x0098, false, false},
                    IndexedCase{"narrow_rows_stored_plain", 5, 4, 8, 0x0098, false, false},
                    IndexedCase{"packed_4bit_device_table", 33, 5, 4, 0x0098, false, true},
                    IndexedCase{"packed_2bit", 40, 2, 2, 0x0098, false, false},
                    IndexedCase{"plain_8bit_bitsrect", 12, 3, 8, 0x0090, false, false}),
    [](const testing::TestParamInfo<IndexedCase> &info) { return std::string(info.param.name); });

// An old bitmap carries no pixel map fields or colour table, and 10 one-bit pixels fit in 2 bytes
// a row. The palette must be white for 0, then black.
TEST(PictDecoder, DecodesAOneBitBitmap) {
	const Rect16 bounds{0, 0, 3, 10};
	PictBuilder p(bounds);
	p.opcode(0x0090);
	p.b.u16be(2); // rowBytes without the pixel map flag: a plain bitmap
	p.rect(bounds);
	p.rectsAndMode(bounds, bounds);
	auto bit = [](int x, int y) { return (uint32)((x + y) % 3 == 0); };
	p.rows(indexedRows(10, 3, 1, bit), 2, false);
	Image::PICTDecoder decoder;
	ASSERT_TRUE(decode(decoder, p.finish()));
	expectIndexed(decoder, 10, 3, bit);
	ASSERT_EQ(decoder.getPaletteColorCount(), 2);
	const byte whiteBlack[6] = {255, 255, 255, 0, 0, 0};
	EXPECT_EQ(memcmp(decoder.getPalette(), whiteBlack, 6), 0);
}

// --- Direct pixel maps ---

struct DirectCase {
	const char *name;
	uint16 pixelSize;
	uint16 packType;
	uint16 components;
	int width;
	int height;
};

class PictDirect : public testing::TestWithParam<DirectCase> {};

uint32 patternColor(int x, int y) {
	return (uint32)((x * 37 + y * 5) & 0xFF) << 16 | (uint32)((y * 61 + x) & 0xFF) << 8 | (uint32)((x * y * 13 + 7) & 0xFF);
}

TEST_P(PictDirect, DecodesToXRGB8888) {
	const DirectCase &c = GetParam();
	const Rect16 bounds{0, 0, c.height, c.width};
	// 16-bit width 20 gives 40 bytes and 32-bit width 24 gives 96, before any packing.
	const uint16 rowBytes = (uint16)(c.width * c.pixelSize / 8);
	// Keeps the top five bits of each component.
	const uint32 red5Mask = 0xF8F8F8;
	auto expected = [&](int x, int y) {
		const uint32 rgb = patternColor(x, y);
		if (c.pixelSize == 32)
			return rgb;
		// Five bits per component, widened back by repeating the top bits.
		const uint32 v = rgb & red5Mask;
		// The mask keeps bits shifted from each byte's top three: 0xCD keeps 0xC8, 0xC8 >> 5 is 6,
		// so 0xCE is expected.
		return v | ((v >> 5) & 0x070707);
	};

	std::vector<std::vector<byte>> rows;
	for (int y = 0; y < c.height; y++) {
		std::vector<byte> row;
		for (int x = 0; x < c.width; x++) {
			const uint32 rgb = patternColor(x, y);
			const byte r = (byte)(rgb >> 16), g = (byte)(rgb >> 8), b = (byte)rgb;
			if (c.pixelSize == 16) {
				// Five bits a component with the top bit clear, stored high byte first.
				const uint16 v = (uint16)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
				row.push_back((byte)(v >> 8));
				row.push_back((byte)v);
			} else if (c.packType == 1) {
				// Four bytes a pixel; the first is padding the decoder must ignore.
				row.insert(row.end(), {0x5A, r, g, b});
			} else if (c.packType == 2) {
				row.insert(row.end(), {r, g, b});
			}
		}
		// Here each row is stored as whole planes, one component after another, before byte-wise
		// packing. Alpha is discarded because the output is XRGB8888.
		if (c.pixelSize == 32 && (c.packType == 0 || c.packType == 4)) {
			// Component planes: alpha (when present), red, green, blue.
			for (int plane = c.components == 4 ? -1 : 0; plane < 3; plane++)
				for (int x = 0; x < c.width; x++)
					row.push_back(plane < 0 ? (byte)(x * 77) : (byte)(patternColor(x, y) >> (16 - 8 * plane)));
		}
		rows.push_back(row);
	}

	PictBuilder p(bounds);
	p.opcode(0x009A);
	// The direct opcode carries this long before its pixel map.
	p.b.u32be(0x000000FF); // base address
	p.pixMap(rowBytes, bounds, c.packType, c.pixelSize, c.components, c.pixelSize == 16 ? 5 : 8);
	p.rectsAndMode(bounds, bounds);
	// Type 3 packs 16-bit words. Types 1 and 2 are written raw, with no byte counts.
	const bool packed = c.packType == 0 || c.packType == 3 || c.packType == 4;
	if (packed) {
		p.rows(rows, rowBytes, true, c.pixelSize == 16 ? 2 : 1);
	} else {
		for (const auto &row : rows)
			p.b.append(row);
	}

	Image::PICTDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, p.finish())) << warnings.all();
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	expectColors(decoder, c.width, c.height, expected);
	EXPECT_EQ(decoder.getPalette(), nullptr);
}

// rgb555_packtype3 is 140 wide, giving 280-byte rows and so word byte counts.
INSTANTIATE_TEST_SUITE_P(Pictures, PictDirect,
                         testing::Values(DirectCase{"rgb555_packed_words", 16, 0, 3, 20, 4},
                                         DirectCase{"rgb555_packtype3", 16, 3, 3, 140, 2},
                                         DirectCase{"rgb555_plain", 16, 1, 3, 6, 3},
                                         DirectCase{"planes_three_components", 32, 4, 3, 24, 5},
                                         DirectCase{"planes_with_alpha", 32, 0, 4, 70, 3},
                                         DirectCase{"xrgb_plain", 32, 1, 3, 5, 3},
                                         DirectCase{"rgb_without_pad", 32, 2, 3, 7, 2}),
                         [](const testing::TestParamInfo<DirectCase> &info) { return std::string(info.param.name); });

// --- Placement ---

TEST(PictDecoder, PlacesBandsByTheirDestinationInAnOffsetFrame) {
	// The frame's top-left is not at the origin, so the surface must be frame-sized, 10 × 8, with
	// the frame corner as (0, 0).
	const Rect16 frame{100, 50, 108, 60};
	// At most 9 × 16 + 7 = 151, within one palette.
	auto index = [](int x, int y) { return (uint32)(x * 16 + y); };
	PictBuilder p(frame);
	for (int band = 0; band < 2; band++) {
		// Source bounds are in the pixel map's own coordinates; the destination places each
		// four-row band within the frame.
		const Rect16 bounds{band * 4, 0, band * 4 + 4, 10};
		const Rect16 dst{frame.top + band * 4, frame.left, frame.top + band * 4 + 4, frame.right};
		p.opcode(0x0098);
		// rowBytes 10 reaches 8, so these rows are packed, and each band carries its own table.
		p.pixMap(10, bounds, 0, 8, 1, 8);
		p.colorTable(shuffledTable(256));
		p.rectsAndMode(bounds, dst);
		std::vector<std::vector<byte>> rows;
		for (int y = bounds.top; y < bounds.bottom; y++) {
			std::vector<byte> row;
			for (int x = 0; x < 10; x++)
				row.push_back((byte)index(x, y));
			rows.push_back(row);
		}
		p.rows(rows, 10, true);
	}
	Image::PICTDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, p.finish())) << warnings.all();
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	expectIndexed(decoder, 10, 8, index);
}

TEST(PictDecoder, ScalesASourceRectangleToItsDestination) {
	// A 4 × 2 map stretched onto an 8 × 4 frame, so each source pixel covers 2 × 2 and the
	// expected colour uses x / 2 and y / 2.
	const Rect16 frame{0, 0, 4, 8};
	const Rect16 bounds{0, 0, 2, 4};
	PictBuilder p(frame);
	p.opcode(0x009A);
	p.b.u32be(0xFF);
	p.pixMap(16, bounds, 1, 32, 3, 8);
	p.rectsAndMode(bounds, frame);
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 4; x++)
			p.b.append({0, (byte)(x * 60), (byte)(y * 100), 9});
	Image::PICTDecoder decoder;
	ASSERT_TRUE(decode(decoder, p.finish()));
	expectColors(decoder, 8, 4, [](int x, int y) { return (uint32)((x / 2) * 60) << 16 | (uint32)((y / 2) * 100) << 8 | 9; });
}

// --- Damaged and unsupported pictures ---

std::vector<byte> smallPackedPicture(int height = 6) {
	// Left half takes index y and right half 200 + x, so each packed row holds one run and one
	// literal.
	const Rect16 bounds{0, 0, height, 16};
	PictBuilder p(bounds);
	p.opcode(0x0098);
	p.pixMap(16, bounds, 0, 8, 1, 8);
	p.colorTable(shuffledTable(256));
	p.rectsAndMode(bounds, bounds);
	std::vector<std::vector<byte>> rows(height, std::vector<byte>(16, 0));
	for (int y = 0; y < height; y++)
		for (int x = 0; x < 16; x++)
			rows[y][x] = (byte)(x < 8 ? y : 200 + x);
	p.rows(rows, 16, true);
	return p.finish();
}

TEST(PictDecoder, ClipsARunThatOverflowsItsRow) {
	const Rect16 bounds{0, 0, 2, 8};
	PictBuilder p(bounds);
	p.opcode(0x0098);
	p.pixMap(8, bounds, 0, 8, 1, 8);
	p.colorTable(shuffledTable(256));
	p.rectsAndMode(bounds, bounds);
	// Row count 2; header 157 is −99 as a signed byte, announcing 100 copies for an 8-pixel row.
	p.b.append({2, (byte)(257 - 100), 7}); // row 0: one hundred 7s into eight pixels
	p.b.append({2, (byte)(257 - 8), 3});   // row 1: eight 3s
	Image::PICTDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, p.finish()));
	EXPECT_TRUE(warnings.saw("clipped")) << warnings.all();
	expectIndexed(decoder, 8, 2, [](int, int y) { return y == 0 ? 7u : 3u; });
}

TEST(PictDecoder, AcceptsAPictureWithoutItsEndOpcode) {
	std::vector<byte> file = smallPackedPicture();
	// Drops the two bytes of the end opcode.
	file.resize(file.size() - 2);
	Image::PICTDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, file));
	EXPECT_TRUE(warnings.saw("end-of-picture")) << warnings.all();
	// Pixel (3, 5) lies in the left half of row 5, which holds index 5.
	EXPECT_EQ(*(const byte *)decoder.getSurface()->getBasePtr(3, 5), 5);
}

struct DamageCase {
	const char *name;
	std::function<std::vector<byte>()> make;
	const char *warningPart;
};

// Aligns from the file start, which equals the picture start because this picture has no
// application header.
std::vector<byte> withOpcodeBeforeEnd(uint16 op, const std::vector<byte> &payload) {
	std::vector<byte> file = smallPackedPicture();
	file.resize(file.size() - 2);
	Bytes b{file};
	if (b.size() & 1)
		b.u8(0);
	b.u16be(op);
	b.append(payload);
	b.u16be(0x00FF);
	return b.data;
}

class PictDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(PictDamaged, IsRefusedWithAWarningAndKeepsThePreviousPicture) {
	Image::PICTDecoder decoder;
	// A 2-row picture, so the height check can tell it from the 6-row ones the damaged files are
	// built from.
	ASSERT_TRUE(decode(decoder, smallPackedPicture(2)));
	const void *before = decoder.getSurface()->getPixels();
	WarningCapture warnings;
	EXPECT_FALSE(decode(decoder, GetParam().make()));
	EXPECT_TRUE(warnings.saw(GetParam().warningPart)) << warnings.all();
	ASSERT_NE(decoder.getSurface(), nullptr);
	EXPECT_EQ(decoder.getSurface()->getPixels(), before);
	EXPECT_EQ(decoder.getSurface()->h, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictDamaged,
    testing::Values(
        DamageCase{"rows_past_the_data",
                   [] {
	                   std::vector<byte> file = smallPackedPicture();
	                   // Removes the end opcode and part of the last rows.
	                   file.resize(file.size() - 12);
	                   return file;
                   },
                   "runs past the end"},
        DamageCase{"row_count_past_the_data",
                   [] {
	                   // The bounds claim 5000 rows, but only 20 packed rows follow.
	                   const Rect16 bounds{0, 0, 5000, 16};
	                   PictBuilder p(bounds);
	                   p.opcode(0x0098);
	                   p.pixMap(16, bounds, 0, 8, 1, 8);
	                   p.colorTable(shuffledTable(256));
	                   p.rectsAndMode(bounds, bounds);
	                   p.rows(std::vector<std::vector<byte>>(20, std::vector<byte>(16, 1)), 16, true);
	                   return p.finish();
                   },
                   "5000 rows"},
        DamageCase{"jpeg_inside", [] { return withOpcodeBeforeEnd(0x8200, {0, 0, 0, 4, 1, 2, 3, 4}); }, "QuickTime"},
        DamageCase{"pattern_opcode", [] { return withOpcodeBeforeEnd(0x0012, {0, 1}); }, "not supported"},
        DamageCase{"comment_past_the_end", [] { return withOpcodeBeforeEnd(0x00A1, {0, 1, 0x7F, 0xFF}); }, "past the end"},
        DamageCase{"region_too_short", [] { return withOpcodeBeforeEnd(0x0001, {0, 1}); }, "impossible length"},
        DamageCase{"version_1",
                   [] {
	                   std::vector<byte> file(40, 0);
	                   // After the size word and frame, bytes 10 and 11 hold a version 1 version
	                   // opcode.
	                   file[10] = 0x11;
	                   file[11] = 0x01;
	                   return file;
                   },
                   "version 1"},
        DamageCase{"not_a_picture", [] { return std::vector<byte>(600, 0x20); }, "no version 2 picture"},
        DamageCase{"no_pixel_map",
                   [] {
	                   // Header and end opcode only.
	                   PictBuilder p(Rect16{0, 0, 4, 4});
	                   return p.finish();
                   },
                   "without any pixel map"},
        DamageCase{"too_wide",
                   [] {
	                   // 20000 pixels across; the picture ends right after the pixel map header.
	                   const Rect16 bounds{0, 0, 1, 20000};
	                   PictBuilder p(bounds);
	                   p.opcode(0x0098);
	                   p.pixMap(0x3FFF, bounds, 0, 8, 1, 8);
	                   return p.finish();
                   },
                   "limit"},
        DamageCase{"colour_table_past_the_end",
                   [] {
	                   const Rect16 bounds{0, 0, 2, 16};
	                   PictBuilder p(bounds);
	                   p.opcode(0x0098);
	                   p.pixMap(16, bounds, 0, 8, 1, 8);
	                   p.b.u32be(0);
	                   p.b.u16be(0);
	                   // The table claims 256 entries of 8 bytes each, but only 40 bytes follow.
	                   p.b.u16be(255);
	                   p.b.zeros(40);
	                   return p.b.data;
                   },
                   "colour table"},
        DamageCase{"direct_after_indexed",
                   [] {
	                   const Rect16 bounds{0, 0, 2, 16};
	                   // An indexed picture with its end opcode removed, followed by a direct
	                   // pixel map. Replacing b keeps start at 0, so alignment still counts from
	                   // the file start.
	                   std::vector<byte> file = smallPackedPicture(2);
	                   file.resize(file.size() - 2);
	                   PictBuilder p(bounds);
	                   p.b.data = file;
	                   p.opcode(0x009A);
	                   p.b.u32be(0xFF);
	                   p.pixMap(64, bounds, 1, 32, 3, 8);
	                   p.rectsAndMode(bounds, bounds);
	                   p.b.zeros(128);
	                   return p.finish();
                   },
                   "mixed pictures"}),
    [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

} // namespace
