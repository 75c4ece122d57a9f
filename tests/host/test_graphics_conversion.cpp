/*
 * Tests Graphics::crossBlit and PixelConverter against hand-worked pixel values, palette
 * conversion, refused format pairs, row pitch handling and a full RGB565 round trip. convertOne
 * writes one value into a 4-byte buffer, blits it as a 1x1 image and reads it back, so each
 * PixelCase is checked through both the block path and the single-pixel path. crossBlit takes the
 * destination arguments first, then the source, and its two formats in that same to, from order.
 */
#include <gtest/gtest.h>

#include "graphics/conversion.h"

#include <vector>

namespace {

using Graphics::crossBlit;
using Graphics::PixelFormat;

const PixelFormat kCLUT8 = PixelFormat::createFormatCLUT8();
const PixelFormat kRGB565 = PixelFormat::createFormatRGB565();
const PixelFormat kRGB555 = PixelFormat::createFormatRGB555();
const PixelFormat kXRGB8888 = PixelFormat::createFormatXRGB8888();
const PixelFormat kARGB8888 = PixelFormat::createFormatARGB8888();
const PixelFormat kRGBA32 = PixelFormat::createFormatRGBA32();
const PixelFormat kRGBA8888 = PixelFormat::createFormatRGBA8888();
// bytesPerPixel 3, then bit counts 8, 8, 8, 0 for red, green, blue and alpha, and shifts 16, 8, 0,
// 0, so 0xFF0000 is full red.
const PixelFormat kRGB24(3, 8, 8, 8, 0, 16, 8, 0, 0);

/** One pixel converted through crossBlit. */
uint32 convertOne(uint32 value, const PixelFormat &from, const PixelFormat &to, const byte *palette = nullptr) {
	// Zeroed buffers keep the bytes beyond bytesPerPixel defined. Pitches of 4 are enough for a
	// 1x1 blit of pixels up to 4 bytes wide.
	byte src[4] = {}, dst[4] = {};
	Graphics::writePixelValue(src, from.bytesPerPixel, value);
	EXPECT_TRUE(crossBlit(dst, src, 4, 4, 1, 1, to, from, palette));
	return Graphics::readPixelValue(dst, to.bytesPerPixel);
}

struct PixelCase {
	const char *name;
	PixelFormat from, to;
	uint32 in, out;
};

class PixelConversion : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelConversion, BlockAndSinglePixelConvertersAgree) {
	const PixelCase &c = GetParam();
	EXPECT_EQ(convertOne(c.in, c.from, c.to), c.out);
	// The constructor takes the target format first, the same order crossBlit uses.
	Graphics::PixelConverter converter(c.to, c.from);
	ASSERT_TRUE(converter.isValid());
	EXPECT_EQ(converter.convert(c.in), c.out);
}

// Worked values. In Rgb565Halves, red 0x10 gives 0x80|0x04 = 0x84 and green 0x20 gives 0x80|0x02 =
// 0x82, so the result is 0x848284. In Rgb555ToRgb565, green 0x0F becomes 0x1E. In
// XrgbToRgb555Truncates, 0x87>>3 = 0x10, 0xC3>>3 = 0x18 and 0xE1>>3 = 0x1C.
const PixelCase kPixelCases[] = {
	// Widening repeats the top bits: 5-bit v -> (v << 3) | (v >> 2), 6-bit v -> (v << 2) | (v >> 4).
	{"Rgb565WhiteStaysWhite", kRGB565, kXRGB8888, 0xFFFF, 0xFFFFFF},
	{"Rgb565Halves", kRGB565, kXRGB8888, (0x10 << 11) | (0x20 << 5) | 0x10, 0x848284},
	{"Rgb565OneStep", kRGB565, kXRGB8888, (1 << 11) | (1 << 5) | 1, 0x080408},
	{"Rgb555ToRgb565", kRGB555, kRGB565, (0x1F << 10) | (0x0F << 5) | 0x01, (0x1F << 11) | (0x1E << 5) | 0x01},
	// Narrowing truncates.
	{"XrgbToRgb565Truncates", kXRGB8888, kRGB565, 0x0F07FF, (0x01 << 11) | (0x01 << 5) | 0x1F},
	{"XrgbToRgb555Truncates", kXRGB8888, kRGB555, 0x87C3E1, (0x10 << 10) | (0x18 << 5) | 0x1C},
	// A format without alpha reads as opaque.
	{"NoAlphaReadsOpaque", kXRGB8888, kARGB8888, 0x00123456, 0xFF123456},
	{"Rgb565ToRgba8888Opaque", kRGB565, kRGBA8888, 0xF800, 0xFF0000FF},
	{"AlphaKept", kARGB8888, kRGBA32, 0x80112233, 0x80332211},
	{"AlphaDroppedIntoXrgb", kARGB8888, kXRGB8888, 0x40ABCDEF, 0x00ABCDEF},
	{"ThreeBytePixels", kRGB24, kRGB565, 0xFF0000, 0xF800},
	{"IntoThreeBytes", kRGB565, kRGB24, 0x001F, 0x0000FF},
};

INSTANTIATE_TEST_SUITE_P(Cases, PixelConversion, ::testing::ValuesIn(kPixelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The three channels vary differently with the index, so a swapped channel or a wrong index shows
// up. Entry 0x80 is (0x80, 0x7F, 0x80), because 0x80*7 = 0x380 keeps only its low byte.
std::vector<byte> rampPalette() {
	std::vector<byte> palette(256 * 3);
	for (int i = 0; i < 256; i++) {
		palette[3 * i] = (byte)i;
		palette[3 * i + 1] = (byte)(255 - i);
		palette[3 * i + 2] = (byte)(i * 7);
	}
	return palette;
}

TEST(GraphicsConversion, Clut8GoesThroughThePaletteIntoEveryWidth) {
	const std::vector<byte> palette = rampPalette();
	const PixelFormat targets[] = {kRGB565, kRGB24, kXRGB8888, kARGB8888, kRGBA32};
	for (const PixelFormat &to : targets) {
		// A 256 x 2 block, rows apart by more than their width on both sides.
		const uint w = 256, h = 2, srcPitch = w + 5, dstPitch = w * to.bytesPerPixel + 7;
		std::vector<byte> src(srcPitch * h), dst(dstPitch * h, 0xEE);
		for (uint y = 0; y < h; y++)
			for (uint x = 0; x < w; x++)
				src[y * srcPitch + x] = (byte)(x + y * 3);
		ASSERT_TRUE(crossBlit(dst.data(), src.data(), dstPitch, srcPitch, w, h, to, kCLUT8, palette.data()));
		for (uint y = 0; y < h; y++) {
			for (uint x = 0; x < w; x++) {
				const byte i = (byte)(x + y * 3);
				const uint32 expected = to.RGBToColor(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
				ASSERT_EQ(Graphics::readPixelValue(&dst[y * dstPitch + x * to.bytesPerPixel], to.bytesPerPixel),
				          expected)
				    << "format of " << (int)to.bytesPerPixel << " bytes, pixel " << x << "," << y;
			}
			// The padding after each row stays untouched.
			for (uint p = w * to.bytesPerPixel; p < dstPitch; p++)
				ASSERT_EQ(dst[y * dstPitch + p], 0xEE);
		}
	}
}

TEST(GraphicsConversion, PaletteLutHoldsOpaqueColours) {
	const std::vector<byte> palette = rampPalette();
	uint32 lut[256];
	// The LUT holds opaque colours: lut[0] has alpha 0xFF, red 0, green 0xFF and blue 0. With a
	// null palette, entry 200 reads 0.
	Graphics::buildPaletteLUT(lut, palette.data(), kARGB8888);
	EXPECT_EQ(lut[0], 0xFF00FF00u);
	EXPECT_EQ(lut[0x80], 0xFF807F80u);
	Graphics::buildPaletteLUT(lut, nullptr, kRGB565);
	EXPECT_EQ(lut[200], 0u);
}

// Each refused pair returns false and leaves the destination at 0xEE. A CLUT8 target also gives an
// invalid PixelConverter, and the five-byte format is refused for its pixel size.
TEST(GraphicsConversion, RefusedConversionsWriteNothing) {
	const std::vector<byte> palette = rampPalette();
	const struct {
		const char *name;
		PixelFormat from, to;
		const byte *palette;
	} cases[] = {
		{"colour to CLUT8", kXRGB8888, kCLUT8, palette.data()},
		{"16-bit to CLUT8", kRGB565, kCLUT8, nullptr},
		{"CLUT8 without a palette", kCLUT8, kXRGB8888, nullptr},
		{"five-byte pixels", PixelFormat(5, 8, 8, 8, 0, 0, 8, 16, 0), kXRGB8888, nullptr},
	};
	for (const auto &c : cases) {
		std::vector<byte> src(64, 0x11), dst(64, 0xEE);
		EXPECT_FALSE(crossBlit(dst.data(), src.data(), 16, 16, 2, 2, c.to, c.from, c.palette)) << c.name;
		EXPECT_EQ(dst, std::vector<byte>(64, 0xEE)) << c.name;
		if (c.to.isCLUT8()) {
			EXPECT_FALSE(Graphics::PixelConverter(c.to, c.from).isValid()) << c.name;
		}
	}
}

// The copy moves w*2 = 6 bytes per row and skips the pitch gap: row 1 comes from source offset 8,
// and destination bytes 6 to 9 of each row stay 0xEE.
TEST(GraphicsConversion, SameFormatCopiesRowsAndKeepsPadding) {
	const uint w = 3, h = 2, srcPitch = 8, dstPitch = 10;
	std::vector<byte> src(srcPitch * h), dst(dstPitch * h, 0xEE);
	for (size_t i = 0; i < src.size(); i++)
		src[i] = (byte)i;
	ASSERT_TRUE(crossBlit(dst.data(), src.data(), dstPitch, srcPitch, w, h, kRGB565, kRGB565));
	const std::vector<byte> expected = {0, 1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 0xEE,
	                                    8, 9, 10, 11, 12, 13, 0xEE, 0xEE, 0xEE, 0xEE};
	EXPECT_EQ(dst, expected);
	EXPECT_TRUE(Graphics::PixelConverter(kRGB565, kRGB565).isIdentity());
}

// Widening repeats the top bits and narrowing truncates, so 565 to 8888 and back returns every
// value exactly. The 65536 values are laid out as a 256x256 image whose pitch is 256 pixels times
// the bytes per pixel.
TEST(GraphicsConversion, EveryRgb565ValueSurvivesARoundTripThrough32Bits) {
	std::vector<uint16> all(65536), back(65536);
	std::vector<uint32> wide(65536);
	for (uint i = 0; i < 65536; i++)
		all[i] = (uint16)i;
	ASSERT_TRUE(crossBlit((byte *)wide.data(), (const byte *)all.data(), 4 * 256, 2 * 256, 256, 256, kXRGB8888,
	                      kRGB565));
	ASSERT_TRUE(crossBlit((byte *)back.data(), (const byte *)wide.data(), 2 * 256, 4 * 256, 256, 256, kRGB565,
	                      kXRGB8888));
	EXPECT_EQ(back, all);
}

} // namespace
