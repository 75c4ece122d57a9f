// Chapter-5 frames, headless, on synthetic data (no archive is read),
// against the 10-ms gameplay tick. Room 5010's composite with the switch
// panel open: the room with its lever indicator and foregrounds, the whole
// window dimmed through the remap table, the panel and its two levers. One
// frame of the drink mixing: the picture, its six layers with the cocktail
// shown, the drink strip's window, and the frame presented.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "chapter5/scene5010.h"
#include "chapter5/scene5130.h"
#include "velmora.h"

namespace {

using namespace Velmora;

using VelmoraBench::addChunk;
using VelmoraBench::put16;
using VelmoraBench::put32;

/** A block-list image: a rectangle of `width` x `height` pixels at (x, y), one run per row. */
Common::Array<byte> blockRectangle(int x, int y, int width, int height, byte colour) {
	Common::Array<byte> out;
	put16(out, height);
	for (int row = 0; row < height; row++) {
		put32(out, (uint32)x | ((uint32)(y + row) << 16));
		put16(out, width);
		for (int i = 0; i < width; i++)
			out.push_back((byte)(colour + i % 7));
	}
	return out;
}

void fillPicture(PlayableScene &room) {
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++)
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
	surfaces.presentationRemapTable.resize(256);
	for (uint32 c = 0; c < 256; c++)
		surfaces.presentationRemapTable[c] = (byte)(c * 3 / 4);
	room.resources().arena.clear();
}

void BM_Room5010SwitchPanelComposite(benchmark::State &state) {
	VelmoraBenchHost host(5010);
	Scene5010 room(host.engine.get());
	fillPicture(room);
	addChunk(room, 5, blockRectangle(500, 200, 120, 60, 100));
	addChunk(room, 6, VelmoraBench::stripSprite(9, 560, 120, 24, [](uint32 f, int i) { return (byte)(f * 8 + i); }));
	addChunk(room, 7, blockRectangle(480, 260, 160, 80, 110));
	addChunk(room, 13, blockRectangle(600, 340, 200, 100, 120));
	addChunk(room, 20, blockRectangle(200, 60, 400, 320, 130));
	for (uint32 chunk = 21; chunk <= 26; chunk++)
		addChunk(room, chunk, blockRectangle(260 + 20 * chunk, 120, 16, 120, (byte)(140 + chunk)));
	room.initializeSwitchLayer();
	room.setActiveActorPose(611, 370, 4, 0);
	for (auto _ : state) {
		room.drawPlayableComposite();
		room.drawSwitchPanelOverlay();
	}
}

BENCHMARK(BM_Room5010SwitchPanelComposite)->Unit(benchmark::kMicrosecond);

void BM_Scene5130Frame(benchmark::State &state) {
	VelmoraBenchHost host(5130);
	Scene5130 scene(host.engine.get());
	const uint16 images[Scene5130::kLayerCount] = {58, 16, 14, 14, 19, 26};
	for (uint32 layer = 0; layer < Scene5130::kLayerCount; layer++)
		addChunk(scene.resources(), 4 + layer,
		         VelmoraBench::stripSprite(images[layer], 100 + 80 * layer, 200, 64,
		                                   [](uint32 f, int i) { return (byte)(f + i); }));
	Common::Array<byte> strip(Scene5130::kDrinkStripRows * Scene5130::kDrinkStripWidth);
	for (uint32 i = 0; i < strip.size(); i++)
		strip[i] = (byte)(i / Scene5130::kDrinkStripWidth);
	addChunk(scene.resources(), 10, strip);
	scene.resetMixer();
	scene.layers().activeLayer(Scene5130::kCocktailLayer)->sprite.visible = true;
	scene.layers().setLayerFrame(Scene5130::kMixingLayer, 40);
	for (auto _ : state) {
		scene.composeFrame();
		scene.presentFrame();
	}
}

BENCHMARK(BM_Scene5130Frame)->Unit(benchmark::kMicrosecond);

} // namespace
