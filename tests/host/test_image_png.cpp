/*
 * Builds PNG files in memory with libpng and checks what Image::PNGDecoder makes of them. Each
 * test fills a PngImage, packs its rows with packSamples, serialises it with writePng and hands
 * the bytes to decode through a memory stream, while WarningCapture gathers what the decoder
 * reports. Paletted files must come back as CLUT8 surfaces with their indices intact and a palette
 * whose unused entries up to 256 read as zero. Grey and colour files of several depths must come
 * back as RGBA32, with samples scaled to 8 bits. Damaged files must fail with a warning and leave
 * the decoder's previous picture in place.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "graphics/surface.h"
#include "image/png.h"
#include "image_test_support.h"
#include "support/warning_capture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

// The files are written with libpng's full writing interface, so every colour
// type and bit depth can be chosen; the decoder reads them through libpng's
// simplified interface.

namespace {

using TestSupport::WarningCapture;

// Everything writePng needs to describe one file. Each entry of rows holds one scanline already
// packed by packSamples, so its length must agree with width, depth and channel count.
struct PngImage {
	uint32 width = 1;
	uint32 height = 1;
	int colorType = PNG_COLOR_TYPE_GRAY;
	int bitDepth = 8;
	bool interlaced = false;
	std::vector<png_color> palette;
	std::vector<byte> transparency; // alpha of the first palette entries
	std::vector<std::vector<byte>> rows;
};

// libpng write callback: appends each block of output to the vector that writePng registers as the
// io pointer.
void appendToVector(png_structp png, png_bytep data, size_t n) {
	auto *out = static_cast<std::vector<byte> *>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + n);
}

// Flush callback with nothing to do, because the output only goes to memory.
void noFlush(png_structp) {}

// Serialises img into a complete PNG file in memory. If libpng reports an error, it records a test
// failure and returns an empty vector.
std::vector<byte> writePng(const PngImage &img) {
	std::vector<byte> out;
	std::vector<png_bytep> rowPointers;
	for (const std::vector<byte> &row : img.rows)
		rowPointers.push_back(const_cast<png_bytep>(row.data()));
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	// libpng reports errors by longjmp back to this point. The structs are then destroyed here,
	// and the caller gets an empty file.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		ADD_FAILURE() << "libpng could not write the test picture";
		return {};
	}
	// Every write goes through appendToVector into out, so this callback has to be installed
	// before png_write_info.
	png_set_write_fn(png, &out, appendToVector, noFlush);
	png_set_IHDR(png, info, img.width, img.height, img.bitDepth, img.colorType,
	             img.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	             PNG_FILTER_TYPE_DEFAULT);
	// PLTE and tRNS chunks are written only when the image supplies them, so grey and colour
	// images carry neither.
	if (!img.palette.empty())
		png_set_PLTE(png, info, img.palette.data(), (int)img.palette.size());
	if (!img.transparency.empty())
		png_set_tRNS(png, info, img.transparency.data(), (int)img.transparency.size(), nullptr);
	png_write_info(png, info);
	// png_write_image takes the same full rows whether or not the image is interlaced, because it
	// runs the Adam7 passes itself.
	png_write_image(png, rowPointers.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

/** One row of samples packed as PNG stores them (high bits first; 16-bit big-endian). */
std::vector<byte> packSamples(const std::vector<uint32> &samples, int depth) {
	std::vector<byte> row;
	// At depth 16, each sample takes two bytes, high byte first.
	if (depth == 16) {
		for (uint32 s : samples) {
			row.push_back((byte)(s >> 8));
			row.push_back((byte)s);
		}
		return row;
	}
	// Below 8 bits, the row is rounded up to whole bytes and each sample is shifted into place
	// from the high end. For example, depth 2 with samples {3,1,2} gives 0xC0|0x10|0x08 = 0xD8 in
	// a single byte.
	row.assign((samples.size() * depth + 7) / 8, 0);
	for (size_t i = 0; i < samples.size(); i++) {
		const size_t bit = i * depth;
		row[bit / 8] |= (byte)(samples[i] << (8 - depth - bit % 8));
	}
	return row;
}

// Wraps the file in a memory stream and returns whatever loadStream returns.
bool decode(Image::PNGDecoder &decoder, const std::vector<byte> &file) {
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	return decoder.loadStream(stream);
}

// --- Paletted ---

struct PalettedCase {
	const char *name;
	int depth;
	uint32 colors;
	uint32 width;
	uint32 height;
	bool withTransparency;
	bool interlaced;
};

class PngPaletted : public testing::TestWithParam<PalettedCase> {};

// Writes a paletted file whose indices follow a fixed formula, then checks every decoded index and
// every palette entry. Palette entries beyond those in the file must be zero.
TEST_P(PngPaletted, KeepsIndicesAndPalette) {
	const PalettedCase &c = GetParam();
	PngImage img;
	img.colorType = PNG_COLOR_TYPE_PALETTE;
	img.bitDepth = c.depth;
	img.width = c.width;
	img.height = c.height;
	img.interlaced = c.interlaced;
	// Each entry differs in all three channels, so a swapped or shifted channel shows up. For
	// example, entry 2 is (7, 253, 0x58).
	for (uint32 i = 0; i < c.colors; i++)
		img.palette.push_back(png_color{(png_byte)(i * 3 + 1), (png_byte)(255 - i), (png_byte)(i ^ 0x5A)});
	// Only the first two entries get alpha (0 and 128). The checks below still expect raw indices
	// and the plain RGB palette, so tRNS must not change the CLUT8 output.
	if (c.withTransparency)
		img.transparency = {0, 128};
	// Taking the result modulo the colour count keeps every index inside the palette and within
	// the bit depth. For example, x 3, y 1 with 3 colours gives (123+7+3) % 3 = 1.
	auto index = [&](uint32 x, uint32 y) { return (x * 41 + y * 7 + x * y) % c.colors; };
	for (uint32 y = 0; y < c.height; y++) {
		std::vector<uint32> samples;
		for (uint32 x = 0; x < c.width; x++)
			samples.push_back(index(x, y));
		img.rows.push_back(packSamples(samples, c.depth));
	}

	Image::PNGDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, writePng(img))) << warnings.all();
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->format, Graphics::PixelFormat::createFormatCLUT8());
	ASSERT_EQ((uint32)s->w, c.width);
	ASSERT_EQ((uint32)s->h, c.height);
	for (uint32 y = 0; y < c.height; y++)
		for (uint32 x = 0; x < c.width; x++)
			ASSERT_EQ(*(const byte *)s->getBasePtr(x, y), index(x, y)) << "x " << x << " y " << y;
	ASSERT_EQ(decoder.getPaletteColorCount(), c.colors);
	const byte *pal = decoder.getPalette();
	for (uint32 i = 0; i < c.colors; i++) {
		EXPECT_EQ(pal[i * 3 + 0], img.palette[i].red) << i;
		EXPECT_EQ(pal[i * 3 + 1], img.palette[i].green) << i;
		EXPECT_EQ(pal[i * 3 + 2], img.palette[i].blue) << i;
	}
	// Reads up to the 256th entry, so the palette returned must cover 256 entries even when the
	// file has fewer.
	for (uint32 i = c.colors * 3; i < 256 * 3; i++)
		EXPECT_EQ(pal[i], 0) << i;
}

// The cases cover every palette depth, a partial 3-colour palette with tRNS, and a 1-bit Adam7
// file at an odd size.
INSTANTIATE_TEST_SUITE_P(Files, PngPaletted,
                         testing::Values(PalettedCase{"full_8bit", 8, 256, 9, 5, false, false},
                                         PalettedCase{"sixteen_4bit", 4, 16, 5, 3, false, false},
                                         PalettedCase{"three_2bit_transparent", 2, 3, 7, 2, true, false},
                                         PalettedCase{"two_1bit_interlaced", 1, 2, 11, 9, false, true}),
                         [](const testing::TestParamInfo<PalettedCase> &info) { return std::string(info.param.name); });

// --- Grey and colour ---

struct ColorCase {
	const char *name;
	int colorType;
	int depth;
	bool interlaced;
	uint32 width;
	uint32 height;
};

// Number of samples per pixel; any colour type not listed is counted as RGB with alpha.
int channelCount(int colorType) {
	switch (colorType) {
	case PNG_COLOR_TYPE_GRAY:
		return 1;
	case PNG_COLOR_TYPE_GRAY_ALPHA:
		return 2;
	case PNG_COLOR_TYPE_RGB:
		return 3;
	default:
		return 4;
	}
}

uint32 sample(const ColorCase &c, uint32 x, uint32 y, int channel) {
	if (c.depth == 16) // full and zero only: libpng reduces other 16-bit values with a gamma curve
		return ((x + y + channel) & 1) ? 0xFFFF : 0;
	// Below 16 bits, a mixed formula is masked to the bit depth. For example, depth 2, x 1, y 0,
	// channel 0 gives 31 & 3 = 3.
	return (x * 31 + y * 17 + channel * 59 + x * y) & ((1u << c.depth) - 1);
}

// Expected 8-bit value. 16-bit samples keep their high byte, and lower depths scale linearly to
// 0..255. For example, the 2-bit value 1 becomes 1*255/3 = 85.
uint8 to8(const ColorCase &c, uint32 s) {
	return c.depth == 16 ? (uint8)(s >> 8) : (uint8)(s * 255 / ((1u << c.depth) - 1));
}

class PngColor : public testing::TestWithParam<ColorCase> {};

TEST_P(PngColor, DecodesToRGBA32) {
	const ColorCase &c = GetParam();
	PngImage img;
	img.colorType = c.colorType;
	img.bitDepth = c.depth;
	img.width = c.width;
	img.height = c.height;
	img.interlaced = c.interlaced;
	const int channels = channelCount(c.colorType);
	for (uint32 y = 0; y < c.height; y++) {
		std::vector<uint32> samples;
		for (uint32 x = 0; x < c.width; x++)
			for (int ch = 0; ch < channels; ch++)
				samples.push_back(sample(c, x, y, ch));
		img.rows.push_back(packSamples(samples, c.depth));
	}

	Image::PNGDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, writePng(img))) << warnings.all();
	const Graphics::Surface *s = decoder.getSurface();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->format, Graphics::PixelFormat::createFormatRGBA32());
	EXPECT_EQ(decoder.getPalette(), nullptr);
	ASSERT_EQ((uint32)s->w, c.width);
	ASSERT_EQ((uint32)s->h, c.height);
	// Grey types must expand to equal R, G and B, and types without alpha must come out fully
	// opaque.
	const bool grey = channels <= 2;
	const bool alpha = channels == 2 || channels == 4;
	for (uint32 y = 0; y < c.height; y++) {
		for (uint32 x = 0; x < c.width; x++) {
			// The raw bytes are expected in the order R, G, B, A in memory.
			const byte *p = (const byte *)s->getBasePtr(x, y);
			const uint8 r = to8(c, sample(c, x, y, 0));
			const uint8 g = grey ? r : to8(c, sample(c, x, y, 1));
			const uint8 b = grey ? r : to8(c, sample(c, x, y, 2));
			const uint8 a = alpha ? to8(c, sample(c, x, y, channels - 1)) : 255;
			ASSERT_EQ(p[0], r) << "x " << x << " y " << y;
			ASSERT_EQ(p[1], g) << "x " << x << " y " << y;
			ASSERT_EQ(p[2], b) << "x " << x << " y " << y;
			ASSERT_EQ(p[3], a) << "x " << x << " y " << y;
			// The same through the pixel format, as converters will read it.
			uint8 fa, fr, fg, fb;
			// Reading the pixel back through colorToARGB checks that the format's description
			// agrees with that byte order.
			s->format.colorToARGB(s->getPixel(x, y), fa, fr, fg, fb);
			ASSERT_EQ(fr, r);
			ASSERT_EQ(fa, a);
		}
	}
}

// The 16-bit case uses RGB only, with samples limited to 0 and 0xFFFF as sample requires.
INSTANTIATE_TEST_SUITE_P(Files, PngColor,
                         testing::Values(ColorCase{"grey_8bit", PNG_COLOR_TYPE_GRAY, 8, false, 6, 4},
                                         ColorCase{"grey_1bit", PNG_COLOR_TYPE_GRAY, 1, false, 10, 3},
                                         ColorCase{"grey_2bit", PNG_COLOR_TYPE_GRAY, 2, false, 5, 3},
                                         ColorCase{"grey_alpha_8bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 4, 4},
                                         ColorCase{"rgb_8bit", PNG_COLOR_TYPE_RGB, 8, false, 7, 5},
                                         ColorCase{"rgb_8bit_interlaced", PNG_COLOR_TYPE_RGB, 8, true, 13, 11},
                                         ColorCase{"rgb_16bit", PNG_COLOR_TYPE_RGB, 16, false, 4, 3},
                                         ColorCase{"rgba_8bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 5, 6}),
                         [](const testing::TestParamInfo<ColorCase> &info) { return std::string(info.param.name); });

// --- Damaged files ---

std::vector<byte> smallRgbPng(uint32 width = 16, uint32 height = 16) {
	// An 8-bit RGB picture with a byte pattern. At its default 16x16 it is the base that the
	// damage cases change.
	PngImage img;
	img.colorType = PNG_COLOR_TYPE_RGB;
	img.width = width;
	img.height = height;
	for (uint32 y = 0; y < height; y++) {
		std::vector<byte> row;
		for (uint32 x = 0; x < width * 3; x++)
			row.push_back((byte)(x * 13 + y * 101));
		img.rows.push_back(row);
	}
	return writePng(img);
}

// Returns the offset of the first match of the four type bytes, which is the chunk's type field.
// Its length field starts 4 bytes earlier and its data 4 bytes later. Returns 0 if there is no
// match.
size_t findChunk(const std::vector<byte> &file, const char *type) {
	const auto at = std::search(file.begin(), file.end(), type, type + 4);
	return at == file.end() ? 0 : (size_t)(at - file.begin());
}

struct DamageCase {
	const char *name;
	std::vector<byte> (*make)();
	const char *warningPart;
};

std::vector<byte> notAPng() {
	return {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0};
}
std::vector<byte> truncatedInData() {
	std::vector<byte> file = smallRgbPng();
	// Keeps only 16 bytes of IDAT's data, which cuts off the rest of that chunk and everything
	// after it.
	file.resize(findChunk(file, "IDAT") + 20);
	return file;
}
std::vector<byte> corruptData() {
	std::vector<byte> file = smallRgbPng();
	// Offset 8 from the type is the fifth byte of IDAT's data.
	file[findChunk(file, "IDAT") + 8] ^= 0x55; // the stored checksum no longer matches
	return file;
}
/** Puts a chunk of the given type, declared length and data before the picture's IDAT. */
std::vector<byte> withChunkBeforeData(const char *type, uint32 declaredLength, const std::vector<byte> &data) {
	std::vector<byte> file = smallRgbPng();
	// PNG stores the length big-endian. The declared length is written as given even when data is
	// shorter.
	std::vector<byte> chunk = {(byte)(declaredLength >> 24), (byte)(declaredLength >> 16), (byte)(declaredLength >> 8),
	                           (byte)declaredLength};
	chunk.insert(chunk.end(), type, type + 4);
	chunk.insert(chunk.end(), data.begin(), data.end());
	// The CRC covers the type and then the data, chained through zlib's crc32. That makes the
	// checksum valid, so only the declared length can be wrong.
	const uint32 crc = (uint32)crc32(crc32(0, (const Bytef *)type, 4), data.data(), (uInt)data.size());
	for (int shift = 24; shift >= 0; shift -= 8)
		chunk.push_back((byte)(crc >> shift));
	// Steps back 4 bytes from IDAT's type to its length field, so the new chunk goes just before
	// IDAT.
	const size_t idat = findChunk(file, "IDAT") - 4;
	file.insert(file.begin() + (ptrdiff_t)idat, chunk.begin(), chunk.end());
	return file;
}
std::vector<byte> chunkPastTheEnd() {
	// An ancillary chunk whose damaged length is far beyond the file: refused before anything is
	// allocated for it (it would be almost 2 GB).
	return withChunkBeforeData("ssss", 0x73737373, std::vector<byte>(48, 's'));
}
// 20000 pixels wide but a single row, which keeps the file small while the width alone reaches the
// decoder's size limit.
std::vector<byte> tooWide() {
	return smallRgbPng(20000, 1);
}

class PngDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(PngDamaged, IsRefusedWithAWarningAndKeepsThePreviousPicture) {
	Image::PNGDecoder decoder;
	// The decoder first holds a good 3x2 picture, which every failed load must leave untouched.
	ASSERT_TRUE(decode(decoder, smallRgbPng(3, 2)));
	// The pixel pointer is compared after the failed load: the old surface must be neither
	// replaced nor reallocated.
	const void *before = decoder.getSurface()->getPixels();
	WarningCapture warnings;
	EXPECT_FALSE(decode(decoder, GetParam().make()));
	EXPECT_TRUE(warnings.saw(GetParam().warningPart)) << warnings.all();
	ASSERT_NE(decoder.getSurface(), nullptr);
	EXPECT_EQ(decoder.getSurface()->getPixels(), before);
	EXPECT_EQ(decoder.getSurface()->w, 3);
}

// Each case pairs a way of damaging the file with text that must appear among the warnings,
// including an empty file.
INSTANTIATE_TEST_SUITE_P(Files, PngDamaged,
                         testing::Values(DamageCase{"not_a_png", notAPng, "not a readable PNG"},
                                         DamageCase{"truncated", truncatedInData, "damaged PNG"},
                                         DamageCase{"corrupt_data", corruptData, "damaged PNG"},
                                         DamageCase{"chunk_past_end", chunkPastTheEnd, "runs past the end"},
                                         DamageCase{"too_wide", tooWide, "limit"},
                                         DamageCase{"empty", [] { return std::vector<byte>(); }, "no data"}),
                         [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A 1 MiB ancillary chunk with a correct length and CRC must be read past, and the 16x16 picture
// decoded. Together with chunk_past_end, this shows that large chunks are refused only when they
// do not fit in the file.
TEST(PngChunks, ALargeAncillaryChunkThatFitsIsRead) {
	const std::vector<byte> file = withChunkBeforeData("prVt", 1 << 20, std::vector<byte>(1 << 20, 0xA5));
	Image::PNGDecoder decoder;
	WarningCapture warnings;
	ASSERT_TRUE(decode(decoder, file)) << warnings.all();
	EXPECT_EQ(decoder.getSurface()->w, 16);
}

} // namespace
