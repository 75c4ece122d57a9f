// Two chapter-2 composites, headless, on synthetic data (no archive is read),
// against the 10-ms gameplay tick. Room 2060's dark frame: the window
// darkened four times through the remap table, the light square restored
// and shaded through its mask around the actor, the guide's square and the
// guide drawn. Room 2070's frame at the seal memory's last step: the
// picture, the looping layer and all 90 cumulative delta frames.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "chapter2/scene2060.h"
#include "chapter2/scene2070.h"
#include "velmora.h"

namespace {

using namespace Velmora;

using VelmoraBench::addChunk;
using VelmoraBench::put16;
using VelmoraBench::put32;

/** A square mask of `size` bytes a side: rings 0 (inside) to 3, then 208 outside. */
Common::Array<byte> ringMask(int size, byte inner) {
	Common::Array<byte> mask;
	mask.resize(size * size);
	const int half = size / 2;
	for (int y = 0; y < size; y++)
		for (int x = 0; x < size; x++) {
			const int d2 = (x - half) * (x - half) + (y - half) * (y - half);
			const int r = half * half;
			mask[y * size + x] = d2 < r / 4 ? inner : d2 < r / 2 ? 1 : d2 < 3 * r / 4 ? 2 : d2 < r ? 3 : 208;
		}
	return mask;
}

/** A delta clip of `frames` frames (offsets from the end of the table), each rewriting 40 rows of 200 pixels. */
Common::Array<byte> deltaClip(uint32 frames) {
	Common::Array<byte> out;
	Common::Array<byte> body;
	for (uint32 f = 0; f < frames; f++) {
		put32(out, body.size());
		put16(body, 100);
		put16(body, 139);
		for (uint32 row = 0; row < 40; row++) {
			body.push_back(1);
			put16(body, 300 + f % 40);
			body.push_back(200);
			for (uint32 i = 0; i < 200; i++)
				body.push_back((byte)(f + i));
		}
	}
	for (byte b : body)
		out.push_back(b);
	return out;
}

void fillPicture(PlayableScene &room) {
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++) {
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
			*(byte *)surfaces.savedFramebuffer.getBasePtr(x, y) = (byte)((x / 16 + y) % 64);
		}
	surfaces.presentationRemapTable.resize(256);
	for (uint32 c = 0; c < 256; c++)
		surfaces.presentationRemapTable[c] = (byte)(c * 3 / 4);
	room.resources().arena.clear();
}

void BM_Room2060DarkComposite(benchmark::State &state) {
	VelmoraBenchHost host(2062);
	Scene2060 room(host.engine.get());
	fillPicture(room);
	addChunk(room, 17, ringMask(149, 0));
	addChunk(room, 22, ringMask(69, 90));
	room.setActiveActorPose(400, 260, 2, 0);
	room.setGuide(true, 3, 10);
	for (auto _ : state)
		room.drawCustomComposite(true, 2, 0, 400, 260, false, 0, 0, 0, 0, 1);
}

void BM_Room2070SealMemoryFrame89(benchmark::State &state) {
	VelmoraBenchHost host(2070);
	Scene2070 room(host.engine.get());
	fillPicture(room);
	addChunk(room, 8, deltaClip(90));
	room.setActiveActorPose(239, 300, 2, 0);
	room.setSealMemory(true, 89);
	for (auto _ : state)
		room.drawPlayableComposite();
}

BENCHMARK(BM_Room2060DarkComposite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Room2070SealMemoryFrame89)->Unit(benchmark::kMicrosecond);

} // namespace
