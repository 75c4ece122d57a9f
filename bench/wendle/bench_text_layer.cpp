// Translated text is drawn at four times the picture's size and brought back
// down: reducing a 2560 x 1920 text layer to 640 x 480 and compositing it over
// the picture, to set against the 480 ms the line reveal of a full screen
// takes (240 steps of 2 ms). The share is the reported time divided by 480 ms.
//
//   TextLayer: six lines of anti-aliased glyph strokes on a transparent layer
//              (a title menu or a still heading), bicubic filter;
//   CardLayer: an opaque layer (a computer card redrawn whole), Lanczos filter.

#include <benchmark/benchmark.h>

#include "graphics/surface.h"
#include "translation/rgba_layer.h"

#include <algorithm>
#include <chrono>

namespace {

const Graphics::PixelFormat kRgba = Graphics::PixelFormat::createFormatRGBA32();
const Graphics::PixelFormat kScreen = Graphics::PixelFormat::createFormatXRGB8888();
const int kLayerWidth = 2560;
const int kLayerHeight = 1920;
const int kPictureWidth = 640;
const int kPictureHeight = 480;
/** 240 reveal steps of two rows, one step per 2 ms. */
const double kLineRevealMs = 480.0;

/** Glyph-like coverage: vertical and diagonal strokes with soft edges, in bands of text lines. */
void drawTextLines(Graphics::Surface &layer) {
	for (int line = 0; line < 6; ++line) {
		const int top = 200 + line * 280;
		for (int y = top; y < top + 150; ++y) {
			byte *row = (byte *)layer.getBasePtr(0, y);
			for (int x = 300; x < 2200; ++x) {
				const int phase = (x + (y - top) / 3) % 64;
				const int edge = phase < 12 ? phase * 21 : phase < 24 ? 255 : phase < 36 ? (36 - phase) * 21 : 0;
				if (edge == 0)
					continue;
				byte *p = row + 4 * x;
				p[0] = 53;
				p[1] = 55;
				p[2] = 106;
				p[3] = (byte)std::min(255, edge);
			}
		}
	}
}

void drawCard(Graphics::Surface &layer) {
	for (int y = 0; y < layer.h; ++y) {
		byte *row = (byte *)layer.getBasePtr(0, y);
		for (int x = 0; x < layer.w; ++x) {
			byte *p = row + 4 * x;
			// 4 x 4 blocks of the card's own pixels with text strokes over them.
			const int cell = (x / 4) * 7 + (y / 4) * 3;
			p[0] = (byte)(cell & 0x3F);
			p[1] = (byte)(((x / 40) % 2) ? 218 : 40);
			p[2] = (byte)(cell >> 2);
			p[3] = 255;
		}
	}
}

void reduceAndComposite(benchmark::State &state, void (*draw)(Graphics::Surface &), bool lanczos) {
	Graphics::Surface layer;
	layer.create(kLayerWidth, kLayerHeight, kRgba);
	draw(layer);
	Graphics::Surface picture;
	picture.create(kPictureWidth, kPictureHeight, kScreen);
	picture.fillRect(Common::Rect(0, 0, kPictureWidth, kPictureHeight), kScreen.RGBToColor(142, 146, 232));
	double sharePercent = 0.0;
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		const Olm::SurfacePtr reduced(Olm::downscaleRgbaLayerInternal(layer, kPictureWidth, kPictureHeight, lanczos));
		Olm::alphaCompositeRgbaLayer(picture, *reduced);
		benchmark::DoNotOptimize(picture.getPixels());
		const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
		sharePercent += elapsed.count() / kLineRevealMs * 100.0;
	}
	state.counters["share_of_reveal_percent"] = benchmark::Counter(sharePercent, benchmark::Counter::kAvgIterations);
	layer.free();
	picture.free();
}

void BM_TextLayer(benchmark::State &state) {
	reduceAndComposite(state, drawTextLines, false);
}

void BM_CardLayer(benchmark::State &state) {
	reduceAndComposite(state, drawCard, true);
}

BENCHMARK(BM_TextLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardLayer)->Unit(benchmark::kMillisecond);

} // namespace
