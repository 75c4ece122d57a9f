/*
 * Checks the RGBA layer code: the optimised downscale against a plain two-pass reference built
 * from the same filter coefficients, the coefficient windows themselves, the fully transparent and
 * fully opaque cases, white edges staying white, and the over operator compositing a layer onto
 * screen surfaces. The reference premultiplies colour by alpha, filters rows then columns in fixed
 * point, and divides the alpha back out; the layers come from seeded random patterns shaped like
 * glyph blobs, opaque runs and repeated rows. Reduction and compositing tests are parameterised by
 * tables of named cases.
 */
#include "test_translation_fixtures.h"

#include "common/random.h"
#include "translation/rgba_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using OlmTranslationFixtures::kRgba;
using OlmTranslationFixtures::kScreen;
using OlmTranslationFixtures::rgbAt;
using Graphics::PixelFormat;
using Graphics::Surface;


// Layers are kRgba, so byte 0 is red and byte 3 is alpha.
byte *pixelAt(Surface &s, int x, int y) {
	return (byte *)s.getBasePtr(x, y);
}

/**
 * The plain reduction, tap by tap over every pixel, with none of the
 * shortcuts: the optimised one must give exactly these bytes.
 */
std::vector<byte> plainReduction(const Surface &src, int width, int height, bool lanczos) {
	// For each output pixel the bounds hold a pair (first source index, tap count), and the
	// weights hold xk entries from index xx * xk.
	Common::Array<int> xb, xw, yb, yw;
	const int xk = Olm::precomputePillowCoefficients(src.w, 0.0f, (float)src.w, width, lanczos, xb, xw);
	const int yk = Olm::precomputePillowCoefficients(src.h, 0.0f, (float)src.h, height, lanczos, yb, yw);
	// A layer whose every alpha is 255 is filtered without premultiplying, and its alpha is forced
	// back to 255.
	bool opaque = true;
	for (int y = 0; y < src.h; ++y)
		for (int x = 0; x < src.w; ++x)
			opaque &= ((const byte *)src.getBasePtr(x, y))[3] == 255;
	// Weights carry 22 fraction bits (a half is 1 << 21), so >> 22 drops them; the clamp catches
	// the filter's negative lobes undershooting 0 or overshooting 255.
	auto clip = [](int64 sum) { return (byte)std::clamp<int64>(sum >> 22, 0, 255); };
	std::vector<byte> temp((size_t)width * src.h * 4);
	for (int y = 0; y < src.h; ++y) {
		for (int xx = 0; xx < width; ++xx) {
			// Starting each sum at half a unit makes the shift round to nearest.
			int64 sum[4] = {1 << 21, 1 << 21, 1 << 21, 1 << 21};
			for (int j = 0; j < xb[2 * xx + 1]; ++j) {
				const byte *p = (const byte *)src.getBasePtr(xb[2 * xx] + j, y);
				for (int c = 0; c < 4; ++c) {
					int v = p[c];
					if (!opaque && c < 3) {
						// Premultiplies as a rounded a * c / 255: for a = 128 and c = 200, t =
						// 25728, t >> 8 = 100, (25728 + 100) >> 8 = 100, against 100.39 exactly.
						const int t = p[3] * p[c] + 128;
						v = (t + (t >> 8)) >> 8;
					}
					sum[c] += (int64)v * xw[xx * xk + j];
				}
			}
			// The horizontal pass is rounded to bytes here, so the vertical pass reads 8-bit
			// values.
			for (int c = 0; c < 4; ++c)
				temp[((size_t)y * width + xx) * 4 + c] = opaque && c == 3 ? 255 : clip(sum[c]);
		}
	}
	std::vector<byte> out((size_t)width * height * 4);
	for (int yy = 0; yy < height; ++yy) {
		for (int xx = 0; xx < width; ++xx) {
			int64 sum[4] = {1 << 21, 1 << 21, 1 << 21, 1 << 21};
			for (int j = 0; j < yb[2 * yy + 1]; ++j)
				for (int c = 0; c < 4; ++c)
					sum[c] += (int64)temp[((size_t)(yb[2 * yy] + j) * width + xx) * 4 + c] * yw[yy * yk + j];
			byte *o = &out[((size_t)yy * width + xx) * 4];
			for (int c = 0; c < 4; ++c)
				o[c] = clip(sum[c]);
			// Opaque layers were never premultiplied, so no division and full alpha.
			if (opaque) {
				o[3] = 255;
				continue;
			}
			// Only partial alpha is divided back out: a premultiplied 100 at alpha 128 becomes 100
			// * 255 / 128 = 199; alpha 0 keeps its colour as summed and 255 needs no change.
			if (o[3] >= 1 && o[3] <= 254)
				for (int c = 0; c < 3; ++c)
					o[c] = (byte)std::min(255, o[c] * 255 / o[3]);
		}
	}
	return out;
}

// Copies row by row so pitch padding never enters the comparison.
std::vector<byte> bytesOf(const Surface &s) {
	std::vector<byte> out;
	for (int y = 0; y < s.h; ++y) {
		const byte *row = (const byte *)s.getBasePtr(0, y);
		out.insert(out.end(), row, row + (size_t)s.w * 4);
	}
	return out;
}

enum LayerKind { kSparseText, kOpaqueRuns, kRepeatedRows };

/** A layer shaped like what the reduction meets: glyph-like blobs, opaque art with runs, repeated rows. */
void buildLayer(Surface &s, int w, int h, LayerKind kind, uint32 seed) {
	// A fixed name and an explicit seed make each seed rebuild the same layer.
	Common::RandomSource random("olm-layer");
	random.setSeed(seed);
	s.create((uint16)w, (uint16)h, kRgba);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			byte *p = pixelAt(s, x, y);
			switch (kind) {
			case kSparseText:
				// About one pixel in four, inside a box from w/4 to w/2 and h/3 to h/2, gets
				// random red, blue and alpha with green at 255; the rest keeps what create gave
				// it.
				if (x > w / 4 && x < w / 2 && y > h / 3 && y < h / 2 && random.getRandomNumber(3) == 0) {
					p[0] = (byte)random.getRandomNumber(255);
					p[1] = 255;
					p[2] = (byte)random.getRandomNumber(255);
					p[3] = (byte)random.getRandomNumber(255);
				}
				break;
			case kOpaqueRuns:
				// Red steps every 7 columns, giving runs of equal values; green follows the row
				// but about one pixel in ten is random; all opaque.
				p[0] = (byte)((x / 7) * 37);
				p[1] = (byte)(random.getRandomNumber(9) == 0 ? random.getRandomNumber(255) : y);
				p[2] = 90;
				p[3] = 255;
				break;
			case kRepeatedRows:
				p[0] = p[1] = p[2] = 255;
				// White everywhere; alpha is on only in every other band of 5 rows and away from
				// the side columns, as (x * 13) & 255 there.
				p[3] = (byte)(((y / 5) % 2) && x > 3 && x < w - 3 ? (x * 13) & 255 : 0);
				break;
			}
		}
	}
}

struct ReductionCase {
	const char *name;
	LayerKind kind;
	int srcW, srcH, dstW, dstH;
	bool lanczos;
};

// Quarter and odd reductions under both filters, a width-only reduction with equal height, and an
// enlargement from 20x16 to 45x37.
const ReductionCase kReductionCases[] = {
    {"SparseTextQuarterBicubic", kSparseText, 96, 64, 24, 16, false},
    {"SparseTextQuarterLanczos", kSparseText, 96, 64, 24, 16, true},
    {"SparseTextOddSizes", kSparseText, 77, 53, 19, 21, false},
    {"OpaqueRunsBicubic", kOpaqueRuns, 80, 40, 20, 10, false},
    {"OpaqueRunsLanczos", kOpaqueRuns, 80, 40, 23, 13, true},
    {"RepeatedRowsHalfWidth", kRepeatedRows, 64, 60, 32, 60, false},
    {"EnlargesToo", kSparseText, 20, 16, 45, 37, true},
};

class LayerReduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(LayerReduction, ShortcutsGiveThePlainComputationsBytes) {
	const ReductionCase &c = GetParam();
	// Three seeds per case vary the random content while staying reproducible.
	for (uint32 seed = 1; seed <= 3; ++seed) {
		Surface src;
		buildLayer(src, c.srcW, c.srcH, c.kind, seed);
		const Olm::SurfacePtr result(Olm::downscaleRgbaLayerInternal(src, c.dstW, c.dstH, c.lanczos));
		ASSERT_TRUE(result);
		EXPECT_EQ(result->w, c.dstW);
		EXPECT_EQ(result->h, c.dstH);
		EXPECT_TRUE(result->format == kRgba);
		// The bytes must match exactly, not merely closely.
		EXPECT_EQ(bytesOf(*result), plainReduction(src, c.dstW, c.dstH, c.lanczos)) << "seed " << seed;
		src.free();
	}
}

// Test names come from the case names, which must stay valid identifiers for GoogleTest.
INSTANTIATE_TEST_SUITE_P(Olm, LayerReduction, ::testing::ValuesIn(kReductionCases),
                         [](const ::testing::TestParamInfo<ReductionCase> &info) { return std::string(info.param.name); });

TEST(OlmLayer, FilterWindowsMatchThePillowSupport) {
	Common::Array<int> bounds, weights;
	// At a reduction of 2, the bicubic window spans 2 * 2 * 2 + 1 = 9 taps and Lanczos 2 * 3 * 2 +
	// 1 = 13.
	EXPECT_EQ(Olm::precomputePillowCoefficients(1280, 0.0f, 1280.0f, 640, false, bounds, weights), 9);
	EXPECT_EQ(Olm::precomputePillowCoefficients(1280, 0.0f, 1280.0f, 640, true, bounds, weights), 13);
	// Two pixels to one: two taps, each exactly half (2^21), the rest 0.
	const int ksize = Olm::precomputePillowCoefficients(2, 0.0f, 2.0f, 1, false, bounds, weights);
	ASSERT_EQ(ksize, 9);
	// The window starts at source pixel 0 and covers 2 of them.
	EXPECT_EQ(bounds[0], 0);
	EXPECT_EQ(bounds[1], 2);
	EXPECT_EQ(weights[0], 1 << 21);
	EXPECT_EQ(weights[1], 1 << 21);
	for (int j = 2; j < ksize; ++j)
		EXPECT_EQ(weights[j], 0);
}

TEST(OlmLayer, TransparentLayerGivesZeroesAndOpaqueLayerFullAlpha) {
	Surface clear;
	clear.create(40, 30, kRgba);
	const Olm::SurfacePtr none(Olm::downscaleRgbaLayerBicubic(clear, 13, 7));
	ASSERT_TRUE(none);
	// Every byte of an all-transparent layer comes out 0, colour included.
	EXPECT_EQ(bytesOf(*none), std::vector<byte>(13 * 7 * 4, 0));

	Surface opaque;
	// ARGB (255, 200, 100, 7) everywhere; equal neighbours make every weighted sum return the same
	// colour, so Lanczos reproduces it exactly.
	OlmTranslationFixtures::fillSurface(opaque, 40, 30, kRgba, kRgba.ARGBToColor(255, 200, 100, 7));
	const Olm::SurfacePtr full(Olm::downscaleRgbaLayerLanczos(opaque, 13, 7));
	for (int y = 0; y < 7; ++y)
		for (int x = 0; x < 13; ++x)
			EXPECT_EQ(full->getPixel(x, y), kRgba.ARGBToColor(255, 200, 100, 7));
	clear.free();
	opaque.free();
}

TEST(OlmLayer, WhiteGlyphsKeepWhiteEdges) {
	Surface src;
	buildLayer(src, 64, 60, kRepeatedRows, 1);
	// Premultiplying and then dividing the alpha back out keeps white colour wherever alpha is
	// partial; undivided edge pixels would read darker than 255.
	const Olm::SurfacePtr result(Olm::downscaleRgbaLayerBicubic(src, 17, 19));
	for (int y = 0; y < result->h; ++y) {
		for (int x = 0; x < result->w; ++x) {
			const byte *p = pixelAt(*result, x, y);
			if (p[3] > 0) {
				EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
			}
		}
	}
	src.free();
}

struct CompositeCase {
	const char *name;
	uint32 target;       // ARGB of the target pixel
	uint32 source;       // ARGB of the layer pixel
	uint32 expected;     // ARGB after compositing
	bool targetHasAlpha;
};

// Half means alpha 0x80 (128): over opaque black each channel scales by 128 / 255, so 0xC8 = 200
// gives 0x64, 0x64 gives 0x32 and 0x32 gives 0x19, with alpha 0xFF; over a transparent target the
// source comes through unchanged.
const CompositeCase kCompositeCases[] = {
    {"TransparentSourceLeavesTarget", 0xFF102030, 0x00FFFFFF, 0xFF102030, true},
    {"OpaqueSourceReplaces", 0x80102030, 0xFFC0B0A0, 0xFFC0B0A0, true},
    {"HalfOverOpaqueBlack", 0xFF000000, 0x80C86432, 0xFF643219, true},
    {"HalfOverTransparent", 0x00000000, 0x80C86432, 0x80C86432, true},
    {"HalfOverFormatWithoutAlpha", 0xFF000000, 0x80C86432, 0xFF643219, false},
};

class LayerComposite : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(LayerComposite, OverOperator) {
	const CompositeCase &c = GetParam();
	const PixelFormat targetFormat = c.targetHasAlpha ? PixelFormat::createFormatARGB8888() : PixelFormat::createFormatXRGB8888();
	auto argb = [](const PixelFormat &f, uint32 v) {
		return f.ARGBToColor((byte)(v >> 24), (byte)(v >> 16), (byte)(v >> 8), (byte)v);
	};
	Surface target, layer;
	// Target 3x2 and layer 2x3 overlap in 2x2; (1, 1) is inside it and (2, 0) is not.
	OlmTranslationFixtures::fillSurface(target, 3, 2, targetFormat, argb(targetFormat, c.target));
	OlmTranslationFixtures::fillSurface(layer, 2, 3, kRgba, argb(kRgba, c.source));
	Olm::alphaCompositeRgbaLayer(target, layer);
	byte a, r, g, b;
	targetFormat.colorToARGB(target.getPixel(1, 1), a, r, g, b);
	const uint32 got = (uint32)a << 24 | (uint32)r << 16 | (uint32)g << 8 | b;
	// An XRGB target reads back with alpha 0xFF, so only the colour of the expected value is
	// compared.
	const uint32 expected = c.targetHasAlpha ? c.expected : (c.expected | 0xFF000000);
	EXPECT_EQ(got, expected) << std::hex << got;
	// Only the overlap (2 x 2) is touched.
	EXPECT_EQ(target.getPixel(2, 0), argb(targetFormat, c.target));
	target.free();
	layer.free();
}

INSTANTIATE_TEST_SUITE_P(Olm, LayerComposite, ::testing::ValuesIn(kCompositeCases),
                         [](const ::testing::TestParamInfo<CompositeCase> &info) { return std::string(info.param.name); });

} // namespace
