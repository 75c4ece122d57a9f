// The presentation scenes' per-frame work, headless: presenting one frame of
// a 1024 x 480 scene buffer (the 640 x 480 window copy and the upload of a
// palette whose every entry changed, as during a fade), and applying one
// full-window delta-clip frame (every row of the window rewritten by copy and
// fill runs) to a scene buffer.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include "delta_clip.h"
#include "scenes/presentation_scene.h"
#include "velmora.h"

namespace {

using namespace Velmora;

using Host = VelmoraBenchHost;

using VelmoraBench::put16;

/** One frame rewriting rows 0 to 479 over columns 0 to 639: copy runs of 200 and fills of 120. */
Common::Array<byte> fullWindowClip() {
	Common::Array<byte> clip;
	for (int i = 0; i < 4; i++)
		clip.push_back(0);  // one table entry: the frame starts right after the table
	put16(clip, 0);
	put16(clip, 479);
	for (uint32 row = 0; row < 480; row++) {
		clip.push_back(4);
		for (uint32 x = 0; x < 640; x += 320) {
			put16(clip, x);
			clip.push_back(200);
			for (int i = 0; i < 200; i++)
				clip.push_back((byte)(row + i));
			put16(clip, x + 200);
			clip.push_back(0);
			clip.push_back((byte)row);
			clip.push_back(120);
		}
	}
	return clip;
}

void BM_PresentFrame(benchmark::State &state) {
	Host host;
	PresentationScene scene(host.engine.get(), "bench scene", kPresentationBufferBytes, 0);
	for (uint32 i = 0; i < kPresentationBufferBytes; i++)
		scene.sceneBuffer().data()[i] = (byte)(i * 7);
	uint8 level = 0;
	for (auto _ : state) {
		level = (uint8)((level + 1) & 63);
		for (uint32 i = 0; i < kPresentationPaletteBytes; i++)
			scene.palette()[i] = (byte)((i + level) & 63);
		scene.presentFrame(0, 192);
	}
}

void BM_FullWindowDeltaClipFrame(benchmark::State &state) {
	const Common::Array<byte> clip = fullWindowClip();
	Common::Array<byte> buffer(kPresentationBufferBytes, 0);
	for (auto _ : state) {
		const bool drawn =
		    drawResourceDeltaClipFrame(clip, 0, clip.size(), 1, 0, buffer.data(), kPresentationBufferBytes);
		benchmark::DoNotOptimize(drawn);
		benchmark::ClobberMemory();
	}
}

} // namespace

BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullWindowDeltaClipFrame)->Unit(benchmark::kMicrosecond);
