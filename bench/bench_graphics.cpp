// Frame-sized pixel work: what a backend does every frame to show a 640 x 480
// paletted game, against a plain copy of the same frame in 32 bits.

#include <benchmark/benchmark.h>

#include "graphics/conversion.h"
#include "graphics/managed_surface.h"

#include <cstring>
#include <vector>

namespace {

const int kWidth = 640;
const int kHeight = 480;

// Each of the 768 bytes is its index times 37, wrapped to a byte, so neighbouring channels differ:
// entry 1 is 111, 148, 185.
std::vector<byte> testPalette() {
	std::vector<byte> palette(256 * 3);
	for (size_t i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i * 37);
	return palette;
}

/** Index bytes that vary across the frame, so every palette entry is looked up. */
void fillPattern(byte *pixels, size_t bytes) {
	// The product wraps to a byte, and the i >> 9 term adds one more every 512 bytes, so the
	// sequence shifts instead of repeating: byte 0 is 0, byte 1 is 131, byte 512 is 1.
	for (size_t i = 0; i < bytes; i++)
		pixels[i] = (byte)(i * 131 + (i >> 9));
}

void BM_Clut8ToXrgb8888(benchmark::State &state) {
	const std::vector<byte> palette = testPalette();
	std::vector<byte> src((size_t)kWidth * kHeight);
	std::vector<uint32> dst((size_t)kWidth * kHeight);
	fillPattern(src.data(), src.size());
	const Graphics::PixelFormat xrgb = Graphics::PixelFormat::createFormatXRGB8888();
	const Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();
	for (auto _ : state) {
		// The destination pitch is 640 × 4 bytes for the 32-bit rows, the source pitch 640 bytes
		// for one index per pixel; the palette gives the colour of each index.
		Graphics::crossBlit((byte *)dst.data(), src.data(), kWidth * 4, kWidth, kWidth, kHeight, xrgb, clut8,
		                    palette.data());
		benchmark::DoNotOptimize(dst.data());
		// ClobberMemory keeps the compiler from dropping the conversion as a write that nothing
		// reads.
		benchmark::ClobberMemory();
	}
	// Bytes are counted on the 32-bit output side, 1,228,800 per frame, the same as the memcpy
	// benchmark, so the two rates compare directly.
	state.SetBytesProcessed(state.iterations() * (int64_t)dst.size() * 4);
}
BENCHMARK(BM_Clut8ToXrgb8888);

void BM_Memcpy32BitFrame(benchmark::State &state) {
	std::vector<uint32> src((size_t)kWidth * kHeight), dst((size_t)kWidth * kHeight);
	fillPattern((byte *)src.data(), src.size() * 4);
	for (auto _ : state) {
		memcpy(dst.data(), src.data(), dst.size() * 4);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)dst.size() * 4);
}
BENCHMARK(BM_Memcpy32BitFrame);

void blitFullScreen(benchmark::State &state, const Graphics::PixelFormat &srcFormat,
                    const Graphics::PixelFormat &dstFormat) {
	Graphics::ManagedSurface src(kWidth, kHeight, srcFormat), dst(kWidth, kHeight, dstFormat);
	// Filling pitch × h bytes covers any row padding; in RGB565 the same bytes read as arbitrary
	// 16-bit colours.
	fillPattern((byte *)src.getPixels(), (size_t)src.pitch * src.h);
	// Only a paletted source gets a palette, which the CLUT8 to RGB565 case needs to look up each
	// colour.
	if (srcFormat.isCLUT8()) {
		const std::vector<byte> palette = testPalette();
		src.setPalette(palette.data(), 0, 256);
	}
	for (auto _ : state) {
		dst.blitFrom(src);
		benchmark::DoNotOptimize(dst.getPixels());
		benchmark::ClobberMemory();
	}
	// The count follows the destination's pitch, so a CLUT8 target reports 1 byte a pixel and an
	// RGB565 target 2, and their byte rates differ for the same number of pixels.
	state.SetBytesProcessed(state.iterations() * (int64_t)dst.pitch * dst.h);
}

void BM_BlitFromClut8(benchmark::State &state) {
	blitFullScreen(state, Graphics::PixelFormat::createFormatCLUT8(), Graphics::PixelFormat::createFormatCLUT8());
}
BENCHMARK(BM_BlitFromClut8);

void BM_BlitFromRgb565(benchmark::State &state) {
	blitFullScreen(state, Graphics::PixelFormat::createFormatRGB565(), Graphics::PixelFormat::createFormatRGB565());
}
BENCHMARK(BM_BlitFromRgb565);

void BM_BlitFromClut8ToRgb565(benchmark::State &state) {
	blitFullScreen(state, Graphics::PixelFormat::createFormatCLUT8(), Graphics::PixelFormat::createFormatRGB565());
}
BENCHMARK(BM_BlitFromClut8ToRgb565);

void BM_BlitScaledClut8(benchmark::State &state) {
	// A 320 x 240 picture doubled to the full frame.
	const Graphics::PixelFormat clut8 = Graphics::PixelFormat::createFormatCLUT8();
	Graphics::ManagedSurface src(kWidth / 2, kHeight / 2, clut8), dst(kWidth, kHeight, clut8);
	fillPattern((byte *)src.getPixels(), (size_t)src.pitch * src.h);
	for (auto _ : state) {
		// Passing the whole 320 × 240 source rectangle and the whole 640 × 480 destination
		// rectangle makes the blit scale; bytes are counted on the larger destination.
		dst.blitFrom(src, src.getBounds(), dst.getBounds());
		benchmark::DoNotOptimize(dst.getPixels());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)dst.pitch * dst.h);
}
BENCHMARK(BM_BlitScaledClut8);

} // namespace
