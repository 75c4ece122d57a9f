// brimlock's drawing and movie decoding against their time budgets: one
// 640 x 480 movie frame against a 66.7 ms frame period, and a game frame's
// sprites (20 cels of 100 x 150 at 60 %) with a full-screen translucent
// rectangle against the 10 ms engine tick.

#include <benchmark/benchmark.h>

#include "../../tests/brimlock/mux_encoder.h"

#include "gfx/screen.h"
#include "movie/mux_decoder.h"
#include "resources/animation_resource.h"

#include <cstring>

using BrimlockTest::Bytes;

namespace {

const int kWidth = 640;
const int kHeight = 480;

/** A picture with flat areas, gradients and noise, like a rendered movie frame. */
Bytes moviePicture(int seed) {
	// Inside 40 × 30 blocks whose column plus row is a multiple of three, pixels are noise from 64
	// to 95; elsewhere they follow the gradient (x / 16 + y / 12 + seed) % 32, so pixel (40, 0)
	// gets 2 while pixel (0, 0) gets noise.
	Bytes frame(kWidth * kHeight);
	uint32_t noise = 12345 + seed;
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++) {
			// A 32-bit linear congruential step that wraps on overflow; bits 16 to 20 of the
			// result become the noise.
			noise = noise * 1103515245 + 12345;
			uint8_t v = (uint8_t)((x / 16 + y / 12 + seed) % 32);
			if ((x / 40 + y / 30) % 3 == 0)
				v = (uint8_t)(64 + ((noise >> 16) & 31));
			frame[y * kWidth + x] = v;
		}
	return frame;
}

// Holds the bytes to decode plus the sizes of the control and pixel parts before any compression,
// which the decoder needs to split them.
struct EncodedFrame {
	Bytes data;
	uint32_t ctrlSize;
	uint32_t pixelSize;
	bool compressed;
	// True only for a frame encoded without a previous picture.
	bool full;
};

EncodedFrame encode(const Bytes &frame, const Bytes *previous, bool compressed) {
	// The pair's first element is the control stream and its second the pixel stream; they are
	// joined in that order and compressed as one block when asked.
	const auto code = BrimlockTest::encodeMuxFrame(frame, previous);
	Bytes decoded = code.first;
	decoded.insert(decoded.end(), code.second.begin(), code.second.end());
	return {compressed ? BrimlockTest::compressMux(decoded) : decoded, (uint32_t)code.first.size(),
	        (uint32_t)code.second.size(), compressed, previous == nullptr};
}

void decodeMovieFrame(benchmark::State &state, bool compressed, bool delta) {
	const Bytes first = moviePicture(0);
	// The second picture differs only in a 170 × 120 rectangle (x 250 to 419, y 200 to 319), which
	// is all a delta has to carry.
	Bytes second = first;
	for (int y = 200; y < 320; y++)
		for (int x = 250; x < 420; x++)
			second[y * kWidth + x] = (uint8_t)(x ^ y);
	const EncodedFrame encoded = encode(delta ? second : first, delta ? &first : nullptr, compressed);
	// The output starts as the first picture, the one a delta is applied over; later iterations
	// decode onto the result of the one before.
	Bytes frame = first;
	// Sized for the joined control and pixel streams that decompression restores.
	Bytes decoded(encoded.ctrlSize + encoded.pixelSize);
	for (auto _ : state) {
		const byte *data = encoded.data.data();
		if (compressed) {
			// Decompression runs inside the timed loop, so the compressed variants pay for it
			// every frame; the others decode straight from the encoded bytes.
			Brimlock::decompressMux(data, (uint32)encoded.data.size(), decoded.data(), (uint32)decoded.size());
			data = decoded.data();
		}
		Brimlock::decodeMuxFrame(data, encoded.ctrlSize, data + encoded.ctrlSize, encoded.pixelSize, frame.data(),
		                         (uint32)frame.size(), encoded.full);
		benchmark::DoNotOptimize(frame.data());
	}
	// Per cent of the frame period: (seconds per iteration) x 100 / 0.0667.
	state.counters["pct_of_66.7ms"] = benchmark::Counter((double)state.iterations() * 0.0667 / 100.0,
	                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MuxFrameLzFull(benchmark::State &state) { decodeMovieFrame(state, true, false); }
void BM_MuxFrameLzDelta(benchmark::State &state) { decodeMovieFrame(state, true, true); }
void BM_MuxFrameRleFull(benchmark::State &state) { decodeMovieFrame(state, false, false); }
void BM_MuxFrameRleDelta(benchmark::State &state) { decodeMovieFrame(state, false, true); }

/** An opaque w x h cel with a pattern: one run per row. */
Brimlock::AnimationCel makeCel(int w, int h) {
	// Each row is the bytes 1 and 0, the width split as w / 4 and w % 4 (25 and 0 for 100), w
	// pixel values from 1 to 200, and a closing 0; no pixel is 0.
	Bytes data;
	for (int y = 0; y < h; y++) {
		data.push_back(1);
		data.push_back(0);
		data.push_back((uint8_t)(w / 4));
		data.push_back((uint8_t)(w % 4));
		for (int x = 0; x < w; x++)
			data.push_back((uint8_t)(1 + (x + y) % 200));
		data.push_back(0);
	}
	Brimlock::AnimationCel cel;
	cel._width = (int16)w;
	cel._height = (int16)h;
	cel._data = Common::Array<byte>(data.data(), data.size());
	cel._scale = 60;
	return cel;
}

void BM_SpritesAndTranslucentRect(benchmark::State &state) {
	Brimlock::Screen screen(nullptr);
	byte palette[768];
	for (int i = 0; i < 768; i++)
		palette[i] = (byte)(i * 7);
	// The table is initialised and then built from the palette, in that order, before the
	// translucent rectangle is drawn.
	screen.initPaletteTransTable(65);
	screen.buildPaletteTransTable(palette, 0);
	const Brimlock::AnimationCel cel = makeCel(100, 150);
	for (auto _ : state) {
		// Sprites are clipped to rows 82 to 397 and placed at x 0 to 570, y 150 to 350.
		screen.setClipRect(0, 82, 639, 397);
		for (int i = 0; i < 20; i++)
			screen.drawAnimationCelSprite(cel, (int16)(i * 30), (int16)(150 + (i % 5) * 50), 0);
		// The clip is reset to the full screen first; left at the sprite band, it would cut the
		// rectangle to that band.
		screen.setClipRect(0, 0, 639, 479);
		screen.drawTransparentRect(0, 0, 639, 479);
		benchmark::DoNotOptimize(screen.getSurface()->getPixels());
	}
	// Per cent of the engine tick: (seconds per iteration) x 100 / 0.010.
	state.counters["pct_of_10ms"] = benchmark::Counter((double)state.iterations() * 0.010 / 100.0,
	                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Registered outside the anonymous namespace; the functions inside it are still visible from here
// in this file.
BENCHMARK(BM_MuxFrameLzFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuxFrameLzDelta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuxFrameRleFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuxFrameRleDelta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesAndTranslucentRect)->Unit(benchmark::kMicrosecond);
