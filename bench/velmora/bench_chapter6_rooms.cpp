// Chapter-6 frames, headless, on synthetic data (no archive is read),
// against the 10-ms gameplay tick. One tick of room 6090 during an ambient
// exchange: its two layer tracks, the figures' clocks and machine, and its
// own composite of seven of its fifteen layers. One frame of room 6010's
// studio clip: a delta frame rewriting half the window, presented.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "chapter6/scene6010.h"
#include "chapter6/scene6090.h"
#include "velmora.h"

namespace {

using namespace Velmora;

using VelmoraBench::addChunk;
using VelmoraBench::put16;
using VelmoraBench::put32;

void fillPicture(PlayableScene &room) {
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++)
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
	room.resources().arena.clear();
}

void BM_Room6090Tick(benchmark::State &state) {
	VelmoraBenchHost host(6090);
	Scene6090 room(host.engine.get());
	fillPicture(room);
	// The room's strips, 96-pixel figures spread over the window.
	const struct {
		uint32 chunk, images;
	} kStrips[] = {{5, 26}, {6, 26}, {7, 42}, {8, 26}, {9, 49}, {10, 5}, {14, 15}, {15, 23}, {16, 5}, {18, 39}};
	for (const auto &strip : kStrips)
		addChunk(room, strip.chunk,
		         VelmoraBench::stripSprite(strip.images, (int)(strip.chunk * 50 % 540), 150 + (int)strip.chunk * 8, 96,
		                                   [](uint32 f, int i) { return (byte)(f * 3 + i % 64); }));
	room.setMechanismState(3);
	room.prepareGameplayLoop();
	for (auto _ : state) {
		room.advanceGameplayLoop(10);
		room.drawPlayableComposite();
	}
}

/** A delta clip of `frames` frames cycling through eight bodies, each rewriting rows 120-359 across the window. */
Common::Array<byte> studioClip(uint32 frames) {
	Common::Array<byte> table, body;
	uint32 bodyOffsets[8];
	for (uint32 b = 0; b < 8; b++) {
		bodyOffsets[b] = body.size();
		put16(body, 120);
		put16(body, 359);
		for (uint32 row = 0; row < 240; row++) {
			body.push_back(3);
			for (uint32 x = 0; x < 640; x += 255) {
				const uint32 width = MIN<uint32>(255, 640 - x);
				put16(body, 312 + x);
				body.push_back((byte)width);
				for (uint32 i = 0; i < width; i++)
					body.push_back((byte)(b * 16 + (row + i) % 64));
			}
		}
	}
	for (uint32 f = 0; f < frames; f++)
		put32(table, bodyOffsets[f % 8]);
	for (byte b : body)
		table.push_back(b);
	return table;
}

void BM_Room6010ClipFrame(benchmark::State &state) {
	VelmoraBenchHost host(6010);
	Scene6010 room(host.engine.get());
	fillPicture(room);
	room.copyBaseFramebufferToSceneFramebuffer();
	addChunk(room, 7, studioClip(218));
	if (!room.drawClipFrameDelta(7, 218, 0))
		state.SkipWithError("the clip frame was not drawn");
	uint8 frame = 0;
	for (auto _ : state) {
		room.drawClipFrameDelta(7, 218, frame);
		room.presentFrame(nullptr, nullptr, true);
		frame = (uint8)((frame + 1) % 218);
	}
}

BENCHMARK(BM_Room6090Tick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Room6010ClipFrame)->Unit(benchmark::kMicrosecond);

} // namespace
