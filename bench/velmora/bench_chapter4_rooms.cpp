// Room 4040's stair clip at its last step, headless, on synthetic data (no
// archive is read), against the clip's 75-ms step: the room picture, both
// behind-actor layers and all 62 cumulative delta frames.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "chapter4/scene4040.h"
#include "velmora.h"

namespace {

using namespace Velmora;

using VelmoraBench::addChunk;
using VelmoraBench::put16;
using VelmoraBench::put32;

/** A clip of `frames` frames, each rewriting 150 rows of 180 pixels where a figure climbs the stairs. */
Common::Array<byte> stairClip(uint32 frames) {
	Common::Array<byte> out, body;
	for (uint32 f = 0; f < frames; f++) {
		put32(out, body.size());
		const uint32 top = 150 + f * 2;
		put16(body, top);
		put16(body, top + 149);
		for (uint32 row = 0; row < 150; row++) {
			body.push_back(1);
			put16(body, 300 + f * 3);
			body.push_back(180);
			for (uint32 i = 0; i < 180; i++)
				body.push_back((byte)(f + i));
		}
	}
	for (byte b : body)
		out.push_back(b);
	return out;
}

void BM_Room4040StairClipStep61(benchmark::State &state) {
	VelmoraBenchHost host(4040);
	Scene4040 room(host.engine.get());
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++)
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
	room.resources().arena.clear();
	auto colour = [](uint32 f, int i) { return (byte)(32 + (f + i) % 64); };
	addChunk(room, 13, VelmoraBench::stripSprite(26, 500, 80, 64, colour));
	addChunk(room, 8, VelmoraBench::stripSprite(26, 700, 120, 48, colour));
	addChunk(room, 10, stairClip(Scene4040::kStairClipFrames));
	room.layerStack().resetActiveLayersToDefaults();
	for (auto _ : state)
		benchmark::DoNotOptimize(room.drawStairClipStep(10, Scene4040::kStairClipFrames - 1, false));
}

BENCHMARK(BM_Room4040StairClipStep61)->Unit(benchmark::kMicrosecond);

} // namespace
