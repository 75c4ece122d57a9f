// One frame of the demo montage's lantern-lit maze, headless: the darkened
// picture copied into the composite, the 149 x 149 lit square around the
// actor, the depth switch of region 1, the actor and the graded light over
// the square (up to four remap passes a pixel).

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "scenes/demo_montage_scene.h"
#include "velmora.h"

namespace {

using namespace Velmora;

void BM_MazeComposite2060(benchmark::State &state) {
	VelmoraBenchHost host;
	DemoMontageScene room(host.engine.get(), 2060);
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++) {
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 200);
			*(byte *)surfaces.savedFramebuffer.getBasePtr(x, y) = (byte)((x / 32 + y / 24) % 16);
		}
	for (uint32 i = 0; i < 768; i++)
		surfaces.workingPalette[i] = (byte)(i % 64);
	surfaces.rebuildPresentationPaletteRemapTable();
	for (uint32 c = 0; c < surfaces.depthLayerTable.size(); c++)
		surfaces.depthLayerTable[c] = (byte)(c % 4);
	for (uint32 i = 0; i < surfaces.baseDepthThresholds.size(); i++)
		surfaces.baseDepthThresholds[i] = (uint16)(i * 100);

	// The light mask as chunk 17 of the arena: rings of 3, 2, 1 and 0 with corners of 208.
	SceneResources &resources = room.resources();
	resources.arena.resize(149 * 149);
	for (int r = 0; r < 149; r++)
		for (int c = 0; c < 149; c++) {
			const int d = MAX(ABS(r - 74), ABS(c - 74));
			resources.arena[r * 149 + c] = (byte)(d > 70 ? 208 : 3 - MIN(d / 18, 3));
		}
	resources.slotOffsets[17] = 0;
	resources.slotSizes[17] = 149 * 149;

	room.setupMaze();
	room.setActiveActorPose(500, 300, 2, 0);
	for (auto _ : state) {
		room.drawPlayableComposite();
		benchmark::ClobberMemory();
	}
}

} // namespace

BENCHMARK(BM_MazeComposite2060)->Unit(benchmark::kMicrosecond);
