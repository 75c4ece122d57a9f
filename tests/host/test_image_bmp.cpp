/*
 * Builds BMP files in memory from a BmpFile description and checks what Image::BitmapDecoder makes
 * of them: indices and palettes, true-colour components, row order, RLE escapes, pixel offsets, a
 * byte limit and the refusal of damaged files. writeBmp turns a BmpFile into bytes, packRows
 * supplies its padded pixel rows from a pattern function, and surfaceRow maps each file row to its
 * surface row. The checks call the same pattern functions, so expected and stored values always
 * agree. Each damaged file is decoded after a good one, and the test requires that the failed load
 * leave the earlier surface and palette in place.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"
#include "graphics/surface.h"
#include "image/bmp.h"
#include "image_test_support.h"
#include "support/warning_capture.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Bitmaps are written here byte by byte, following the published file layout,
// and read back through the decoder; the expected pixels come from the same
// pattern functions, never from the decoder's own helpers.

namespace {

using ImageTest::Bytes;
using TestSupport::WarningCapture;

// Values of the info header's compression field. jpegCompression below writes 4, which has no name
// here.
enum : uint32 { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// Describes one bitmap for writeBmp. infoSize picks the header layout: 12 gives the core header
// with 16-bit sizes and three-byte palette entries. 40 carries masks after the header only for
// bitfield compression. 52 and up carry them inside the header.
struct BmpFile {
	uint16 bitsPerPixel = 8;
	int32 width = 1;
	int32 height = 1; // negative: rows stored top-down
	uint32 infoSize = 40;
	uint32 compression = kRGB;
	uint32 colorsUsed = 0;
	std::vector<uint32> palette; // 0xRRGGBB
	uint32 masks[4] = {};        // red, green, blue, alpha
	std::vector<byte> pixels;    // exactly as stored after the headers
	uint32 gapBeforePixels = 0;  // unused bytes between palette and pixels
};

// Lays out the info header first, then masks and palette, because the file header's pixel offset
// and file size depend on their lengths.
std::vector<byte> writeBmp(const BmpFile &f) {
	Bytes info;
	// The core header has 16-bit width and height fields, so only the low half of each value is
	// written.
	if (f.infoSize == 12) {
		info.u16le((uint32)f.width);
		info.u16le((uint32)f.height);
		info.u16le(1);
		info.u16le(f.bitsPerPixel);
	} else {
		info.u32le((uint32)f.width);
		info.u32le((uint32)f.height);
		info.u16le(1);
		info.u16le(f.bitsPerPixel);
		info.u32le(f.compression);
		// The image size field is the stored pixel byte count, which for RLE is the compressed
		// length.
		info.u32le((uint32)f.pixels.size());
		// These are the two resolution fields, and no test checks them.
		info.u32le(2835);
		info.u32le(2835);
		info.u32le(f.colorsUsed);
		// Important-colour count; zero in every file built here.
		info.u32le(0);
		// A 52-byte header holds the red, green and blue masks, and 56 and up add alpha after
		// them.
		if (f.infoSize >= 52)
			for (int i = 0; i < 3; i++)
				info.u32le(f.masks[i]);
		if (f.infoSize >= 56)
			info.u32le(f.masks[3]);
		// info excludes the four-byte size field written separately, hence the minus 4. For
		// infoSize 108 with masks, info holds 36 + 16 = 52 bytes, so 108 − 4 − 52 = 52 zero bytes
		// are added; for 40, nothing is added.
		info.zeros(f.infoSize - 4 - info.size()); // colour space fields of the longer headers
	}
	Bytes extras;
	// With a 40-byte header, masks follow the header as separate words: three for kBitfields, four
	// for kAlphaBitfields.
	if (f.infoSize == 40 && (f.compression == kBitfields || f.compression == kAlphaBitfields))
		for (int i = 0; i < (f.compression == kAlphaBitfields ? 4 : 3); i++)
			extras.u32le(f.masks[i]);
	// Entries are stored blue, green, red, plus a zero fourth byte except in the core header.
	for (uint32 rgb : f.palette) {
		extras.u8(rgb);
		extras.u8(rgb >> 8);
		extras.u8(rgb >> 16);
		if (f.infoSize != 12)
			extras.u8(0);
	}
	// These bytes lie between palette and pixels, so a decoder must follow the offset field rather
	// than read straight on.
	extras.zeros(f.gapBeforePixels);

	Bytes file;
	// Pixel offset: the 14-byte file header, the 4-byte info size field, the rest of the info
	// header, masks, palette and gap.
	const uint32 offset = 14 + 4 + (uint32)info.size() + (uint32)extras.size();
	file.u8('B');
	file.u8('M');
	// The file size field, followed by a reserved zero word.
	file.u32le(offset + (uint32)f.pixels.size());
	file.u32le(0);
	file.u32le(offset);
	file.u32le(f.infoSize);
	file.append(info.data);
	file.append(extras.data);
	file.append(f.pixels);
	return file.data;
}

/** Rows in file order, each padded to 4 bytes; `value(x, row)` gives the stored bits of a pixel. */
template<typename Value>
std::vector<byte> packRows(int bpp, int width, int rows, Value value) {
	Bytes out;
	// Rows round up to whole 32-bit words: width 13 at 1 bit gives (13 + 31) / 32 × 4 = 4 bytes,
	// and width 5 at 24 bits gives 151 / 32 × 4 = 16 bytes, one of them padding.
	const size_t rowBytes = ((size_t)width * bpp + 31) / 32 * 4;
	for (int r = 0; r < rows; r++) {
		std::vector<byte> row(rowBytes, 0);
		for (int x = 0; x < width; x++) {
			const uint32 v = value(x, r);
			if (bpp < 8) {
				const int bit = x * bpp;
				// Sub-byte pixels fill from the high bits: at 4 bits, x 0 shifts by 4 into the
				// high nibble and x 1 by 0 into the low one.
				row[bit / 8] |= (byte)(v << (8 - bpp - bit % 8));
			} else {
				// Wider pixels are stored little-endian, so a 24-bit value 0xRRGGBB lands as blue,
				// green, red.
				for (int i = 0; i < bpp / 8; i++)
					row[(size_t)x * (bpp / 8) + i] = (byte)(v >> (8 * i));
			}
		}
		out.append(row);
	}
	return out.data;
}

/** The surface row that file row `r` lands on. */
int surfaceRow(const BmpFile &f, int r) {
	// Bottom-up files store the last surface row first: with height 3, file row 0 is surface row
	// 2.
	return f.height < 0 ? r : f.height - 1 - r;
}

// Returns loadStream's result; the stream only borrows the vector, which outlives it.
bool decode(Image::BitmapDecoder &decoder, const std::vector<byte> &file) {
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	return decoder.loadStream(stream);
}

// --- Paletted pictures ---

struct PalettedCase {
	const char *name;
	uint16 bpp;
	uint32 infoSize;
	int32 width;
	int32 height;
	uint32 colorsUsed;
	// The palette size written and the count the decoder must report; colorsUsed 0 leaves the
	// count implied by the bit depth.
	uint16 expectedColors;
};

class BmpPaletted : public testing::TestWithParam<PalettedCase> {};

TEST_P(BmpPaletted, DecodesIndicesAndPalette) {
	const PalettedCase &c = GetParam();
	BmpFile f;
	f.bitsPerPixel = c.bpp;
	f.infoSize = c.infoSize;
	f.width = c.width;
	f.height = c.height;
	f.colorsUsed = c.colorsUsed;
	// Green alone, 255 − i, already differs for every index below 256, so a misplaced entry cannot
	// match.
	for (uint32 i = 0; i < c.expectedColors; i++)
		f.palette.push_back(((i * 5 + 3) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 97) & 0xFF));
	const int rows = c.height < 0 ? -c.height : c.height;
	// Taken modulo the palette size so every stored index has an entry, including the 20-entry
	// case.
	auto index = [&](int x, int r) { return (uint32)(x * 7 + r * 3 + x * r) % c.expectedColors; };
	f.pixels = packRows(c.bpp, c.width, rows, index);

	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(f)));
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	// 1-, 4- and 8-bit files all decode to one byte per pixel.
	EXPECT_EQ(s->format, Graphics::PixelFormat::createFormatCLUT8());
	ASSERT_EQ(s->w, c.width);
	ASSERT_EQ(s->h, rows);
	for (int r = 0; r < rows; r++)
		for (int x = 0; x < c.width; x++)
			ASSERT_EQ(*(const byte *)s->getBasePtr(x, surfaceRow(f, r)), index(x, r)) << "x " << x << " row " << r;

	ASSERT_EQ(decoder.getPaletteColorCount(), c.expectedColors);
	const byte *pal = decoder.getPalette();
	ASSERT_NE(pal, nullptr);
	// All 256 entries are read; those past the reported count must be zero.
	for (uint32 i = 0; i < 256; i++) {
		const uint32 want = i < c.expectedColors ? f.palette[i] : 0;
		EXPECT_EQ(pal[i * 3 + 0], (byte)(want >> 16)) << i;
		EXPECT_EQ(pal[i * 3 + 1], (byte)(want >> 8)) << i;
		EXPECT_EQ(pal[i * 3 + 2], (byte)want) << i;
	}
}

// Widths leave partial bytes or words, such as 13 and 33 at 1 bit. Negative heights cover top-down
// storage, and info sizes 12, 40, 108 and 124 cover each header layout.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpPaletted,
    testing::Values(PalettedCase{"mono_bottom_up", 1, 40, 13, 3, 0, 2},
                    PalettedCase{"mono_v4_top_down", 1, 108, 33, -2, 0, 2},
                    PalettedCase{"nibbles_top_down", 4, 40, 7, -4, 0, 16},
                    PalettedCase{"nibbles_os2", 4, 12, 5, 3, 0, 16},
                    PalettedCase{"bytes_full_palette", 8, 40, 3, 5, 0, 256},
                    PalettedCase{"bytes_v5_top_down_short_palette", 8, 124, 6, -3, 20, 20},
                    PalettedCase{"bytes_os2", 8, 12, 2, 2, 0, 256}),
    [](const testing::TestParamInfo<PalettedCase> &info) { return std::string(info.param.name); });

// --- True-colour pictures ---

struct Bits {
	int shift;
	// A zero count also keeps the channel out of the mask and out of the stored pixel.
	int count; // 0: component absent
};

struct ColorCase {
	const char *name;
	uint16 bpp;
	uint32 infoSize;
	uint32 compression;
	Bits layout[4]; // red, green, blue, alpha as stored
	// Set bits the decoder must ignore: 0x8000 is the unused top bit of 5-5-5 pixels, and
	// 0x7F000000 the fourth byte of 32-bit pixels without bitfields.
	uint32 junk;    // bits set in every pixel outside the layout
	bool alphaSource; // the pattern gives alpha (else alpha is 0 in the file)
	// argb32_alpha_all_zero declares an alpha mask but stores only zero alpha, and expects
	// XRGB8888.
	bool expectAlpha; // ARGB8888 expected (else XRGB8888)
	int32 width;
	int32 height;
};

// The top bits of a component repeated down to 8 bits: the documented widening.
uint8 widen(uint32 v, int bits) {
	switch (bits) {
	case 8:
		return (uint8)v;
	case 6:
		return (uint8)((v << 2) | (v >> 4));
	case 5:
		return (uint8)((v << 3) | (v >> 2));
	case 4:
		return (uint8)(v * 17);
	default:
		ADD_FAILURE() << "no widening for " << bits << " bits";
		return 0;
	}
}

uint8 patternComponent(int ch, int x, int r) {
	switch (ch) {
	case 0:
		return (uint8)(x * 37 + r * 11 + 5);
	case 1:
		return (uint8)(r * 53 + x * 3 + 200);
	case 2:
		return (uint8)((x ^ (r * 7)) * 19);
	default:
		return (uint8)(x * 29 + r * 31 + 1);
	}
}

class BmpTrueColor : public testing::TestWithParam<ColorCase> {};

TEST_P(BmpTrueColor, DecodesToFourByteSurface) {
	const ColorCase &c = GetParam();
	BmpFile f;
	f.bitsPerPixel = c.bpp;
	f.infoSize = c.infoSize;
	f.compression = c.compression;
	f.width = c.width;
	f.height = c.height;
	for (int ch = 0; ch < 4; ch++)
		if (c.layout[ch].count)
			f.masks[ch] = ((1u << c.layout[ch].count) - 1) << c.layout[ch].shift;
	if (c.compression == kRGB)
		memset(f.masks, 0, sizeof(f.masks)); // not consulted without bitfields

	// Keeps the top count bits of the 8-bit pattern: 200 at 5 bits is stored as 25.
	auto stored = [&](int ch, int x, int r) -> uint32 {
		if (ch == 3 && !c.alphaSource)
			return 0;
		return (uint32)patternComponent(ch, x, r) >> (8 - c.layout[ch].count);
	};
	const int rows = c.height < 0 ? -c.height : c.height;
	f.pixels = packRows(c.bpp, c.width, rows, [&](int x, int r) {
		// Starting from junk makes every pixel carry the bits the decoder must ignore.
		uint32 v = c.junk;
		for (int ch = 0; ch < 4; ch++)
			if (c.layout[ch].count)
				v |= stored(ch, x, r) << c.layout[ch].shift;
		return v;
	});

	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(f)));
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(decoder.getPalette(), nullptr);
	EXPECT_EQ(decoder.getPaletteColorCount(), 0);
	// ARGB8888 is expected only where alpha values are actually stored; otherwise the fourth byte
	// is unchecked.
	EXPECT_EQ(s->format, c.expectAlpha ? Graphics::PixelFormat::createFormatARGB8888()
	                                   : Graphics::PixelFormat::createFormatXRGB8888());
	ASSERT_EQ(s->w, c.width);
	ASSERT_EQ(s->h, rows);
	for (int r = 0; r < rows; r++) {
		for (int x = 0; x < c.width; x++) {
			uint8 a, red, green, blue;
			s->format.colorToARGB(s->getPixel(x, surfaceRow(f, r)), a, red, green, blue);
			ASSERT_EQ(red, widen(stored(0, x, r), c.layout[0].count)) << "x " << x << " row " << r;
			ASSERT_EQ(green, widen(stored(1, x, r), c.layout[1].count)) << "x " << x << " row " << r;
			ASSERT_EQ(blue, widen(stored(2, x, r), c.layout[2].count)) << "x " << x << " row " << r;
			if (c.expectAlpha) {
				ASSERT_EQ(a, widen(stored(3, x, r), c.layout[3].count)) << "x " << x << " row " << r;
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BmpTrueColor,
    testing::Values(
        ColorCase{"bgr24_bottom_up", 24, 40, kRGB, {{16, 8}, {8, 8}, {0, 8}, {0, 0}}, 0, false, false, 5, 3},
        ColorCase{"bgr24_top_down", 24, 40, kRGB, {{16, 8}, {8, 8}, {0, 8}, {0, 0}}, 0, false, false, 3, -4},
        ColorCase{"rgb555_default", 16, 40, kRGB, {{10, 5}, {5, 5}, {0, 5}, {0, 0}}, 0x8000, false, false, 3, 2},
        ColorCase{"rgb565_bitfields", 16, 40, kBitfields, {{11, 5}, {5, 6}, {0, 5}, {0, 0}}, 0, false, false, 5, 3},
        ColorCase{"argb4444_v3", 16, 56, kBitfields, {{8, 4}, {4, 4}, {0, 4}, {12, 4}}, 0, true, true, 4, 2},
        ColorCase{"xrgb32_pad_ignored", 32, 40, kRGB, {{16, 8}, {8, 8}, {0, 8}, {0, 0}}, 0x7F000000, false, false, 3, 3},
        ColorCase{"argb32_v5", 32, 124, kBitfields, {{16, 8}, {8, 8}, {0, 8}, {24, 8}}, 0, true, true, 4, -3},
        ColorCase{"abgr32_alphabitfields", 32, 40, kAlphaBitfields, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}, 0, true, true, 2, 2},
        ColorCase{"argb32_alpha_all_zero", 32, 124, kBitfields, {{16, 8}, {8, 8}, {0, 8}, {24, 8}}, 0, false, false, 3, 2}),
    [](const testing::TestParamInfo<ColorCase> &info) { return std::string(info.param.name); });

// Rows of 1024 × 3 = 3072 bytes need no padding, and the pitch check requires unpadded four-byte
// surface rows. Every 7th row and 13th column is sampled, and the mask drops whatever the fourth
// byte holds.
TEST(BmpDecoder, DecodesAFullScreenTrueColorPicture) {
	// The size of the promotional screenshots a plug-in accepts only in true colour.
	BmpFile f;
	f.bitsPerPixel = 24;
	f.width = 1024;
	f.height = 600;
	auto rgb = [](int x, int r) { return (uint32)((x & 0xFF) << 16 | (r & 0xFF) << 8 | ((x + r) & 0xFF)); };
	f.pixels = packRows(24, f.width, f.height, rgb);
	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(f)));
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->format.bytesPerPixel, 4);
	EXPECT_EQ(s->pitch, 1024 * 4);
	for (int r = 0; r < f.height; r += 7)
		for (int x = 0; x < f.width; x += 13)
			ASSERT_EQ(s->getPixel(x, f.height - 1 - r) & 0xFFFFFF, rgb(x, r));
}

// 64 × 64 × 4 = 16384 decoded bytes, one over the 16383 limit set below. The limit is set by a
// free function rather than on a decoder, so the test resets it; asking for ~0 must give
// kMaxImageBytes, not anything higher.
TEST(BmpDecoder, ALoweredByteLimitRefusesLargerPicturesAndNeverRises) {
	BmpFile f;
	f.bitsPerPixel = 24;
	f.width = 64;
	f.height = 64; // 16 KB once decoded to four bytes a pixel
	f.pixels = packRows(24, f.width, f.height, [](int, int) { return 0u; });
	const std::vector<byte> file = writeBmp(f);
	Image::setImageByteLimit(64 * 64 * 4 - 1);
	Image::BitmapDecoder refused;
	WarningCapture warnings;
	EXPECT_FALSE(decode(refused, file));
	EXPECT_TRUE(warnings.saw("over the 16383-byte limit"));
	Image::setImageByteLimit(~0ull);
	EXPECT_EQ(Image::imageByteLimit(), Image::kMaxImageBytes);
	Image::BitmapDecoder accepted;
	EXPECT_TRUE(decode(accepted, file));
}

// --- RLE ---

TEST(BmpDecoder, DecodesRle8WithEscapes) {
	// Traced: row 0 gets three 7s, then the literal 1 2 3 loses its 3 at width 5. Row 1 gets two
	// 9s, the move takes x from 2 to 3 and the row to 2, and two 5s fill x 3 and 4.
	BmpFile f;
	f.compression = kRLE8;
	f.width = 5;
	f.height = 3;
	for (uint32 i = 0; i < 10; i++)
		f.palette.push_back(i * 0x111111);
	f.colorsUsed = 10;
	f.pixels = {
	    3, 7,                // row 0: three 7s
	    0, 3, 1, 2, 3, 0,    // literal 1 2 3, padded to an even length; 3 is clipped
	    0, 0,                // end of line
	    2, 9,                // row 1: two 9s
	    0, 2, 1, 1,          // move right 1 and down 1: to (3, row 2)
	    2, 5,                // two 5s
	    0, 1,                // end of bitmap
	};
	WarningCapture warnings;
	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(f))) << warnings.all();
	EXPECT_TRUE(warnings.saw("clipped")) << warnings.all();
	// Pixels no run reaches, such as row 1 from x 2 and row 2 up to x 2, stay index 0. File row r
	// is surface row 2 − r because the height is positive.
	const byte expected[3][5] = {{7, 7, 7, 1, 2}, {9, 9, 0, 0, 0}, {0, 0, 0, 5, 5}};
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	for (int r = 0; r < 3; r++)
		for (int x = 0; x < 5; x++)
			EXPECT_EQ(*(const byte *)s->getBasePtr(x, 2 - r), expected[r][x]) << "x " << x << " row " << r;
	EXPECT_EQ(decoder.getPaletteColorCount(), 10);
}

TEST(BmpDecoder, DecodesRle4WithOddLiteralRuns) {
	BmpFile f;
	// A run byte alternates its two nibbles, so 3, 0x12 gives 1 2 1. Row 0 fills all six pixels
	// and row 1 leaves x 5 at 0, so nothing is clipped and no warning is allowed.
	f.bitsPerPixel = 4;
	f.compression = kRLE4;
	f.width = 6;
	f.height = -2; // top-down, which some writers produce for RLE too
	for (uint32 i = 0; i < 16; i++)
		f.palette.push_back(i * 0x0F0F0F);
	f.pixels = {
	    3, 0x12,                   // 1 2 1
	    0, 3, 0xAB, 0xC0,          // literal A B C (two bytes, already even)
	    0, 0,                      // end of line
	    0, 5, 0x34, 0x56, 0x70, 0, // literal 3 4 5 6 7 (three bytes, padded to four)
	    0, 1,
	};
	WarningCapture warnings;
	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(f))) << warnings.all();
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	const byte expected[2][6] = {{1, 2, 1, 10, 11, 12}, {3, 4, 5, 6, 7, 0}};
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	for (int r = 0; r < 2; r++)
		for (int x = 0; x < 6; x++)
			EXPECT_EQ(*(const byte *)s->getBasePtr(x, r), expected[r][x]) << "x " << x << " row " << r;
}

// --- Offsets ---

TEST(BmpDecoder, TakesPixelsFromTheHeaderOffsetAndTheStreamPosition) {
	// A bitmap inside a larger stream, with unused bytes before its pixels, as
	// when a file header is put in front of a bitmap resource.
	BmpFile f;
	// Two 8-bit rows of two pixels, each padded to four bytes.
	f.width = 2;
	f.height = 2;
	f.palette = {0x000000, 0xFFFFFF, 0xFF0000};
	f.colorsUsed = 3;
	f.gapBeforePixels = 6;
	f.pixels = {1, 2, 0, 0, 2, 1, 0, 0};
	// The bitmap begins four bytes into the stream, so the header's offset only works if counted
	// from where loading starts.
	std::vector<byte> stream = {'j', 'u', 'n', 'k'};
	const std::vector<byte> bmp = writeBmp(f);
	stream.insert(stream.end(), bmp.begin(), bmp.end());

	Common::MemoryReadStream in(stream.data(), (uint32)stream.size());
	in.seek(4);
	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decoder.loadStream(in));
	const Graphics::Surface *s = decoder.getSurface();
	// The file is bottom-up, so file row 0, {1, 2}, is surface row 1.
	EXPECT_EQ(*(const byte *)s->getBasePtr(0, 1), 1);
	EXPECT_EQ(*(const byte *)s->getBasePtr(1, 1), 2);
	EXPECT_EQ(*(const byte *)s->getBasePtr(0, 0), 2);
	EXPECT_EQ(*(const byte *)s->getBasePtr(1, 0), 1);
}

TEST(BmpDecoder, ShrinksAPaletteThatOverlapsThePixels) {
	BmpFile f;
	f.width = 4;
	f.height = 1;
	// 256 entries would need 1024 bytes, but the offset field puts pixels after the four written
	// entries.
	f.colorsUsed = 256; // but only four entries are stored before the pixels
	f.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
	f.pixels = {3, 2, 1, 0};
	WarningCapture warnings;
	Image::BitmapDecoder decoder;
	std::vector<byte> file = writeBmp(f);
	// Without these bytes the palette would run past the file's end, which palettePastEnd shows is
	// refused rather than shrunk.
	file.resize(file.size() + 2000, 0); // room for a full palette, so only the overlap is wrong
	ASSERT_TRUE(decode(decoder, file));
	EXPECT_TRUE(warnings.saw("overlaps")) << warnings.all();
	EXPECT_EQ(decoder.getPaletteColorCount(), 4);
	EXPECT_EQ(decoder.getPalette()[3 * 3], 0xA0);
}

// --- Damaged files ---

BmpFile smallIndexedFile() {
	// 4 × 4 at 8 bits makes 4-byte rows with no padding: a 70-byte header area and 86 bytes in
	// all.
	BmpFile f;
	f.width = 4;
	f.height = 4;
	f.palette = {0x000000, 0x112233, 0x445566, 0x778899};
	f.colorsUsed = 4;
	f.pixels = packRows(8, 4, 4, [](int x, int r) { return (uint32)(x + r) % 4; });
	return f;
}

struct DamageCase {
	const char *name;
	// Builds the damaged file; warningPart is a substring that some warning must contain.
	std::vector<byte> (*make)();
	const char *warningPart;
};

std::vector<byte> truncatedInHeader() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	// Cuts the file in the 36 bytes of info header that follow byte 18.
	file.resize(30);
	return file;
}
std::vector<byte> truncatedInPixels() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	// Removes 5 of the 16 pixel bytes.
	file.resize(file.size() - 5);
	return file;
}
std::vector<byte> heightBeyondData() {
	BmpFile f = smallIndexedFile();
	// 4000 rows need 16000 pixel bytes, and the file holds 16.
	f.height = 4000;
	return writeBmp(f);
}
std::vector<byte> absurdWidth() {
	BmpFile f = smallIndexedFile();
	f.width = 100000;
	return writeBmp(f);
}
std::vector<byte> mostNegativeHeight() {
	BmpFile f = smallIndexedFile();
	// Its magnitude does not fit in a positive int32.
	f.height = INT32_MIN;
	return writeBmp(f);
}
std::vector<byte> tooManyBytes() {
	BmpFile f;
	f.bitsPerPixel = 32;
	// 16384 × 16384 × 4 is 2^30 decoded bytes, with no pixel bytes in the file at all; the
	// expected warning still names the limit.
	f.width = 16384;
	f.height = 16384;
	return writeBmp(f);
}
std::vector<byte> palettePastEnd() {
	BmpFile f = smallIndexedFile();
	// 200 entries need 800 bytes, far past the 86-byte file.
	f.colorsUsed = 200;
	return writeBmp(f);
}
std::vector<byte> offsetPastEnd() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	// Byte 10 is the pixel offset field; this points one byte past the end.
	WRITE_LE_UINT32(file.data() + 10, (uint32)file.size() + 1);
	return file;
}
std::vector<byte> offsetIntoHeader() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	// Offset 20 falls inside the info header, which starts at byte 14.
	WRITE_LE_UINT32(file.data() + 10, 20);
	return file;
}
std::vector<byte> badSignature() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	file[1] = 'A';
	return file;
}
std::vector<byte> unknownInfoHeader() {
	std::vector<byte> file = writeBmp(smallIndexedFile());
	// Byte 14 is the info size field. 64 is written there, while the rest of the file keeps the
	// 40-byte layout.
	WRITE_LE_UINT32(file.data() + 14, 64);
	return file;
}
std::vector<byte> jpegCompression() {
	BmpFile f = smallIndexedFile();
	f.bitsPerPixel = 24;
	f.compression = 4;
	return writeBmp(f);
}
std::vector<byte> scatteredMask() {
	BmpFile f;
	f.bitsPerPixel = 16;
	f.compression = kBitfields;
	// 0x0F0F has a gap between its two groups of set bits.
	f.masks[0] = 0x0F0F;
	f.masks[1] = 0x00F0;
	f.masks[2] = 0x000F;
	f.pixels = {0, 0, 0, 0};
	return writeBmp(f);
}
std::vector<byte> rlePixelsBelowLastRow() {
	BmpFile f = smallIndexedFile();
	f.compression = kRLE8;
	f.height = 2;
	// Each 4, n run fills a row and 0, 0 ends it, so the third run lands on a third row of a 2-row
	// picture.
	f.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1};
	return writeBmp(f);
}
std::vector<byte> rleMoveBelowThenPixels() {
	BmpFile f = smallIndexedFile();
	f.compression = kRLE8;
	// A move of 0 right and 200 down, then one pixel written far below row 3.
	f.pixels = {0, 2, 0, 200, 1, 1, 0, 1};
	return writeBmp(f);
}
std::vector<byte> rleWithoutEnd() {
	BmpFile f = smallIndexedFile();
	f.compression = kRLE8;
	// Two rows, but no 0, 1 end-of-bitmap escape.
	f.pixels = {4, 1, 0, 0, 4, 2};
	return writeBmp(f);
}
std::vector<byte> rleLiteralCutOff() {
	BmpFile f = smallIndexedFile();
	f.compression = kRLE8;
	// The literal announces 40 bytes but only 3 follow.
	f.pixels = {0, 40, 1, 2, 3};
	return writeBmp(f);
}

class BmpDamaged : public testing::TestWithParam<DamageCase> {};

// Decodes a good picture first so the checks can require the same pixel buffer, width and palette
// count after the refusal.
TEST_P(BmpDamaged, IsRefusedWithAWarningAndKeepsThePreviousPicture) {
	Image::BitmapDecoder decoder;
	ASSERT_TRUE(decode(decoder, writeBmp(smallIndexedFile())));
	const Graphics::Surface *before = decoder.getSurface();
	const void *pixelsBefore = before->getPixels();

	WarningCapture warnings;
	EXPECT_FALSE(decode(decoder, GetParam().make()));
	EXPECT_TRUE(warnings.saw(GetParam().warningPart)) << warnings.all();
	ASSERT_NE(decoder.getSurface(), nullptr);
	EXPECT_EQ(decoder.getSurface()->getPixels(), pixelsBefore);
	EXPECT_EQ(decoder.getSurface()->w, 4);
	EXPECT_EQ(decoder.getPaletteColorCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpDamaged,
    testing::Values(DamageCase{"truncated_header", truncatedInHeader, "info header"},
                    DamageCase{"truncated_pixels", truncatedInPixels, "the file has"},
                    DamageCase{"height_beyond_data", heightBeyondData, "the file has"},
                    DamageCase{"absurd_width", absurdWidth, "limit"},
                    DamageCase{"most_negative_height", mostNegativeHeight, "out of range"},
                    DamageCase{"too_many_bytes", tooManyBytes, "limit"},
                    DamageCase{"palette_past_end", palettePastEnd, "past the end"},
                    DamageCase{"offset_past_end", offsetPastEnd, "past the end"},
                    DamageCase{"offset_into_header", offsetIntoHeader, "into the headers"},
                    DamageCase{"bad_signature", badSignature, "BM"},
                    DamageCase{"unknown_info_header", unknownInfoHeader, "not a supported kind"},
                    DamageCase{"jpeg_compression", jpegCompression, "not supported"},
                    DamageCase{"scattered_mask", scatteredMask, "range of bits"},
                    DamageCase{"rle_pixels_below_last_row", rlePixelsBelowLastRow, "below the last"},
                    DamageCase{"rle_move_below_then_pixels", rleMoveBelowThenPixels, "below the last"},
                    DamageCase{"rle_without_end", rleWithoutEnd, "without an end-of-bitmap"},
                    DamageCase{"rle_literal_cut_off", rleLiteralCutOff, "cut off"}),
    [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A fresh decoder has no surface. An empty stream must fail with at least one warning, and destroy
// must clear the surface, palette and count.
TEST(BmpDecoder, EmptyStreamAndDestroy) {
	Image::BitmapDecoder decoder;
	EXPECT_EQ(decoder.getSurface(), nullptr);
	WarningCapture warnings;
	EXPECT_FALSE(decode(decoder, {}));
	EXPECT_FALSE(warnings.lines().empty());
	ASSERT_TRUE(decode(decoder, writeBmp(smallIndexedFile())));
	decoder.destroy();
	EXPECT_EQ(decoder.getSurface(), nullptr);
	EXPECT_EQ(decoder.getPalette(), nullptr);
	EXPECT_EQ(decoder.getPaletteColorCount(), 0);
}

} // namespace
