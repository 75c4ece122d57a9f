/*
 * Builds Windows cursor DIBs with the executable builder at 1, 4, 8, 24 and 32 bits. It decodes
 * them with Graphics::loadWindowsCursorFromDIB and checks size, hotspot, palette and every pixel
 * against the picture each was built from. A picture holds packed RGB values plus the kClear and
 * kInvert markers; expectPicture expects clear pixels to use the cursor's key colour and inverting
 * pixels to be black. Damaged headers are made by patching one field or cutting the DIB short, and
 * each must give null with exactly one matching warning. A last test keeps the fuzz seed files on
 * disk equal to what the builder writes.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "common/textconsole.h"
#include "graphics/wincursor.h"
#include "support/tempdir.h"
#include "winexe_builder.h"
#include "support/warning_capture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Cursors from Windows DIBs, at every depth the decoder takes; the cursors
// inside executables are tested with the resource readers (test_winexe.cpp).

using namespace WinExeBuilder;

namespace {

/** A picture of w x h with `colors` distinct colours plus transparent and inverting pixels. */
std::vector<int64> colorPicture(int w, int h, int colors, bool withInvert) {
	// Pixels are stored row by row, top row first, at index y * w + x.
	std::vector<int64> p((size_t)w * h);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++) {
			const int i = y * w + x;
			// Clear pixels fall on a diagonal pattern; inverting pixels, when asked for, fall
			// where x * y % 11 is 5.
			if ((x + 2 * y) % 7 == 0)
				p[i] = kClear;
			else if (withInvert && (x * y) % 11 == 5)
				p[i] = kInvert;
			else
				p[i] = ((int64)((i % colors) * 37 % 256) << 16) | (((i % colors) * 101 % 256) << 8) | (i % colors);
		}
	return p;
}

struct DepthCase {
	int bpp;
	int w, h;
	int colors;
};

// Each case is depth, width, height and colour count; widths such as 13 and 17 give rows that need
// padding to the DIB's 4-byte row boundary.
const DepthCase kDepths[] = {
	{1, 32, 32, 1}, {1, 13, 5, 1}, {4, 13, 7, 14}, {4, 32, 32, 14}, {8, 17, 9, 200}, {8, 32, 32, 254},
	{24, 13, 7, 90}, {24, 32, 32, 254}, {32, 13, 7, 90}, {32, 32, 32, 200},
};

// Lets googletest print a case readably when a test fails.
void PrintTo(const DepthCase &d, std::ostream *os) {
	*os << d.bpp << " bits, " << d.w << " x " << d.h;
}

std::vector<int64> pictureFor(const DepthCase &d) {
	if (d.bpp == 1) {
		std::vector<int64> p = colorPicture(d.w, d.h, 1, true);
		// For 1 bit, each non-negative value becomes white, or black when its index is a multiple
		// of 3.
		for (int64 &c : p)
			if (c >= 0)
				c = (&c - p.data()) % 3 ? 0xFFFFFF : 0x000000;
		return p;
	}
	// White is used by inverting pixels in paletted cursors; leave room for it.
	return colorPicture(d.w, d.h, d.colors, true);
}

void expectPicture(const Graphics::Cursor &c, int w, int h, const std::vector<int64> &picture) {
	ASSERT_EQ(c.getWidth(), w);
	ASSERT_EQ(c.getHeight(), h);
	EXPECT_EQ(c.getPaletteStartIndex(), 0);
	// The key colour must lie outside the palette, so a clear pixel can never be taken for a real
	// colour.
	EXPECT_GE(c.getKeyColor(), c.getPaletteCount());
	std::vector<bool> used(c.getPaletteCount(), false);
	for (int i = 0; i < w * h; i++) {
		const byte p = c.getSurface()[i];
		// Inverting pixels are expected to decode as black.
		const int64 want = picture[i] == kInvert ? 0 : picture[i];
		if (want == kClear) {
			ASSERT_EQ(p, c.getKeyColor()) << "pixel " << i % w << "," << i / w;
			continue;
		}
		ASSERT_LT(p, c.getPaletteCount()) << "pixel " << i % w << "," << i / w;
		used[p] = true;
		const byte *rgb = c.getPalette() + 3 * p;
		ASSERT_EQ(((int64)rgb[0] << 16) | (rgb[1] << 8) | rgb[2], want) << "pixel " << i % w << "," << i / w;
	}
	// The palette holds only colours the cursor uses.
	for (size_t i = 0; i < used.size(); i++)
		EXPECT_TRUE(used[i]) << "palette entry " << i;
}

class DIBCursorTest : public testing::TestWithParam<DepthCase> {};

TEST_P(DIBCursorTest, DecodesEveryPixel) {
	const DepthCase &d = GetParam();
	const std::vector<int64> picture = pictureFor(d);
	const Bytes dib = cursorDIB(d.w, d.h, d.bpp, picture);
	Common::MemoryReadStream in(dib.data(), (uint32)dib.size());
	std::unique_ptr<Graphics::Cursor> c(Graphics::loadWindowsCursorFromDIB(in, 3, 4));
	ASSERT_TRUE(c);
	EXPECT_EQ(c->getHotspotX(), 3);
	EXPECT_EQ(c->getHotspotY(), 4);
	expectPicture(*c, d.w, d.h, picture);
}

INSTANTIATE_TEST_SUITE_P(Depths, DIBCursorTest, testing::ValuesIn(kDepths),
                         [](const testing::TestParamInfo<DepthCase> &info) {
	                         return "Bpp" + std::to_string(info.param.bpp) + "_" + std::to_string(info.param.w) +
	                                "x" + std::to_string(info.param.h);
                         });

TEST(DIBCursor, VelmoraSizedMonochromeIs304Bytes) {
	const Bytes dib = cursorDIB(32, 32, 1, monochromePicture());
	EXPECT_EQ(dib.size(), 304u);
	// A 32 × 32 1-bit DIB is a 40-byte header, two 4-byte palette entries, and 128 bytes (32 rows
	// of 4) for each of the colour and mask planes: 40 + 8 + 128 + 128 = 304. The image-size field
	// at offset 20 gives one plane's 128 bytes.
	EXPECT_EQ(READ_LE_UINT32(dib.data() + 20), 128u); // image size
}

TEST(DIBCursor, HotspotIsClampedIntoTheImage) {
	const Bytes dib = cursorDIB(13, 5, 1, pictureFor({1, 13, 5, 1}));
	Common::MemoryReadStream in(dib.data(), (uint32)dib.size());
	// Hotspots past the image are clamped to its last column and row: 40 becomes 12 and 65535
	// becomes 4 for a 13 × 5 cursor.
	std::unique_ptr<Graphics::Cursor> c(Graphics::loadWindowsCursorFromDIB(in, 40, 65535));
	ASSERT_TRUE(c);
	EXPECT_EQ(c->getHotspotX(), 12);
	EXPECT_EQ(c->getHotspotY(), 4);
}

TEST(DIBCursor, AlphaChannelDecidesOverTheMask) {
	const int w = 4, h = 2;
	const std::vector<int64> picture = {0x112233, 0x445566, kClear, 0x778899, 0xAABBCC, kClear, 0xDDEEFF, 0x010203};
	Bytes dib = cursorDIB(w, h, 32, picture);
	// Alphas, top row first: opaque, clear, opaque (though masked), 127.
	const byte alphas[8] = {255, 0, 200, 127, 128, 0, 0, 255};
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			dib[40 + (size_t)(h - 1 - y) * w * 4 + x * 4 + 3] = alphas[y * w + x];
	Common::MemoryReadStream in(dib.data(), (uint32)dib.size());
	std::unique_ptr<Graphics::Cursor> c(Graphics::loadWindowsCursorFromDIB(in, 0, 0));
	ASSERT_TRUE(c);
	// The alpha decides, not the mask: 127 counts as clear and 128 as opaque, and the masked pixel
	// with alpha 200 shows as opaque black.
	expectPicture(*c, w, h, {0x112233, kClear, 0x000000, kClear, 0xAABBCC, kClear, kClear, 0x010203});
}

TEST(DIBCursor, ManyColoursShareAColourCube) {
	const int w = 32, h = 32;
	std::vector<int64> picture((size_t)w * h);
	for (int i = 0; i < w * h; i++)
		picture[i] = ((int64)(i * 7 % 256) << 16) | ((i * 13 % 256) << 8) | (i * 3 % 256);
	const Bytes dib = cursorDIB(w, h, 24, picture);
	Common::MemoryReadStream in(dib.data(), (uint32)dib.size());
	std::unique_ptr<Graphics::Cursor> c(Graphics::loadWindowsCursorFromDIB(in, 0, 0));
	ASSERT_TRUE(c);
	// More colours than fit in a palette are mapped onto a colour cube of 6 × 7 × 6 = 252 entries.
	EXPECT_EQ(c->getPaletteCount(), 6 * 7 * 6);
	EXPECT_GE(c->getKeyColor(), c->getPaletteCount());
	for (int i = 0; i < w * h; i++) {
		const byte p = c->getSurface()[i];
		ASSERT_LT(p, c->getPaletteCount());
		for (int k = 0; k < 3; k++) {
			const int want = (int)(picture[i] >> (16 - 8 * k)) & 0xFF;
			// 51 is one step between the levels of a six-level channel (255 / 5).
			EXPECT_NEAR(c->getPalette()[3 * p + k], want, 51) << "pixel " << i << " component " << k;
		}
	}
}

struct DIBDamage {
	const char *name;
	size_t offset;  // where to write
	int size;       // 2 or 4 bytes, or 0 to cut the DIB to `value` bytes
	uint32 value;
	const char *warning;
};

// Offsets are fields of the DIB's 40-byte header: 0 header size, 4 width, 8 height, 12 planes, 14
// bits per pixel, 16 compression, 32 colours used. The height covers the colour and mask rows
// together, so an odd height cannot be split in two.
const DIBDamage kDIBDamages[] = {
	{"HeaderLongerThanData", 0, 4, 0x1000, "header claims 4096"},
	{"HeaderTooShort", 0, 4, 12, "header claims 12"},
	{"HugeHeader", 0, 4, 0xFFFFFFFF, "header claims"},
	{"CutInHeader", 0, 0, 30, "header claims"},
	{"CutInMask", 0, 0, 300, "needs more than"},
	{"CutInPalette", 0, 0, 44, "needs more than"},
	{"ZeroWidth", 4, 4, 0, "not an image"},
	{"NegativeHeight", 8, 4, (uint32)-64, "not an image"},
	{"OddHeight", 8, 4, 63, "not an image"},
	{"GiantWidth", 4, 4, 0x7FFFFFFF, "not an image"},
	{"TwoPlanes", 12, 2, 2, "unsupported"},
	{"SixteenBits", 14, 2, 16, "unsupported"},
	{"Compressed", 16, 4, 1, "unsupported"},
	{"TooManyColours", 32, 4, 3, "palette entries"},
	{"PaletteCountWraps", 32, 4, 0x40000001, "palette entries"},
};

void PrintTo(const DIBDamage &d, std::ostream *os) {
	*os << d.name;
}

class DIBDamageTest : public testing::TestWithParam<DIBDamage> {};

TEST_P(DIBDamageTest, RefusedWithAWarning) {
	const DIBDamage &d = GetParam();
	Bytes dib = cursorDIB(32, 32, 1, monochromePicture());
	if (d.size == 0)
		dib.resize(d.value);
	else if (d.size == 2)
		set16(dib, d.offset, (uint16)d.value);
	else
		set32(dib, d.offset, d.value);
	// Exact-size heap copy, so that ASan sees any read past the end.
	std::unique_ptr<Common::SeekableReadStream> in(streamOf(dib));
	TestSupport::WarningCapture log;
	EXPECT_EQ(Graphics::loadWindowsCursorFromDIB(*in, 16, 16), nullptr);
	// Exactly one warning must contain the expected text; on failure, every captured warning is
	// printed.
	EXPECT_EQ(log.count(d.warning), 1u) << log.all();
}

INSTANTIATE_TEST_SUITE_P(Damages, DIBDamageTest, testing::ValuesIn(kDIBDamages),
                         [](const testing::TestParamInfo<DIBDamage> &info) { return info.param.name; });

std::vector<std::pair<std::string, Bytes>> cursorSeeds() {
	Bytes alpha = cursorDIB(4, 2, 32, {0x112233, 0x445566, kClear, 0x778899, 0xAABBCC, kClear, 0xDDEEFF, 0x010203});
	// Sets the alpha of the first stored pixel to 255, so this seed has a non-zero alpha byte.
	alpha[40 + 3] = 255;
	return {{"mono32.dib", cursorDIB(32, 32, 1, monochromePicture())},
	        {"color4.dib", cursorDIB(13, 7, 4, pictureFor(kDepths[2]))},
	        {"color8.dib", cursorDIB(17, 9, 8, pictureFor(kDepths[4]))},
	        {"color24.dib", cursorDIB(13, 7, 24, pictureFor(kDepths[6]))},
	        {"alpha32.dib", alpha}};
}

// Regenerate with QUARNEL_WRITE_FUZZ_SEEDS=1 host_tests --gtest_filter='DIBCursorSeeds.*'
TEST(DIBCursorSeeds, MatchTheBuilder) {
	const std::filesystem::path corpus = std::filesystem::path(QUARNEL_TEST_SOURCE_DIR) / "fuzz/corpus/dib_cursor";
	for (const auto &seed : cursorSeeds()) {
		// When the write variable is set, the builder's output first replaces the seed file, and
		// the comparison below then checks what was written.
		if (getenv("QUARNEL_WRITE_FUZZ_SEEDS")) {
			ASSERT_TRUE(writeFile(corpus / seed.first, seed.second));
		}
		const std::string data = TestSupport::readFile(corpus / seed.first);
		// A seed on disk that differs from the builder's output fails, naming the file.
		EXPECT_EQ(Bytes(data.begin(), data.end()), seed.second) << seed.first;
	}
}

} // namespace
