// Two chapter-1 rooms, headless, on synthetic data (no archive is read).
// Room 1070's gameplay tick: the back layer, Ruraduv's and Quasimodo's
// machines and their chatter advanced by 10 ms, the frame composed from the
// picture, the three character layers, the actor and the foreground block
// lists, and the 640-pixel window presented. Room 1090's full rebuild after
// its light switch: the switched picture, palette and mask taken in (or the
// room's own put back), region, depth and remap tables, actor light values,
// the brain patch and the hotspot table.

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include "chapter1/scene1070.h"
#include "chapter1/scene1090.h"
#include "velmora.h"

#include <functional>

namespace {

using namespace Velmora;

using VelmoraBench::addChunk;
using VelmoraBench::put16;
using VelmoraBench::put32;

/** A strip sprite of `frames` frames, each a `size`-pixel square at (x, y). */
Common::Array<byte> stripSprite(uint32 frames, int x, int y, int size) {
	return VelmoraBench::stripSprite(frames, x, y, size, [](uint32 f, int) { return (byte)(60 + f); });
}

/** A block list of `rows` rows of `width` pixels at (x, y). */
Common::Array<byte> blockList(int x, int y, int width, int rows) {
	Common::Array<byte> out;
	put16(out, rows);
	for (int row = 0; row < rows; row++) {
		put32(out, (uint32)x | ((uint32)(y + row) << 16));
		put16(out, width);
		for (int i = 0; i < width; i++)
			out.push_back((byte)(30 + i % 7));
	}
	return out;
}

/** A 1792-byte palette mask: floor regions, hotspot items, depth layers, remap. */
Common::Array<byte> paletteMask(uint8 itemShift) {
	Common::Array<byte> mask;
	mask.resize(1792);
	for (uint32 c = 0; c < 256; c++) {
		mask[c] = (byte)(c < 64 ? 1 + c % 6 : 0);
		mask[256 + c] = (byte)((c + itemShift) % 12);
		mask[512 + c] = (byte)(c % 4);
		mask[768 + c] = 0xFF;
		mask[1024 + c] = 0xFF;
		mask[1536 + c] = (byte)c;
	}
	return mask;
}

/** The room's picture, masks and metadata, as the room's loader would leave them. */
void fillRoom(PlayableScene &room) {
	SceneSurfaceState &surfaces = room.surfaces();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 1024; x++) {
			*(byte *)surfaces.originalFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
			*(byte *)surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
			*(byte *)surfaces.savedFramebuffer.getBasePtr(x, y) = (byte)((x / 16 + y) % 64);
		}
	surfaces.loadedPaletteMask = paletteMask(0);
	surfaces.workingPaletteMask = surfaces.loadedPaletteMask;
	for (uint32 i = 0; i < 768; i++)
		surfaces.loadedPalette[i] = surfaces.workingPalette[i] = (byte)(i % 64);
	room.resources().metadata.resize(35006);
	room.resources().arena.clear();
}

/** A headless engine for the length of one benchmark. */
void withEngine(uint16 roomState, const std::function<void(VelmoraEngine &)> &run) {
	VelmoraBenchHost host(roomState);
	run(*host.engine);
}

void BM_Room1070GameplayTick(benchmark::State &state) {
	withEngine(1070, [&state](VelmoraEngine &engine) {
		Scene1070 room(&engine);
		fillRoom(room);
		addChunk(room, 5, blockList(300, 280, 200, 40));
		addChunk(room, 6, blockList(700, 200, 120, 60));
		addChunk(room, 7, blockList(800, 100, 100, 80));
		addChunk(room, 8, blockList(100, 250, 160, 50));
		addChunk(room, 9, stripSprite(20, 500, 120, 64));
		addChunk(room, 10, stripSprite(18, 620, 150, 80));
		addChunk(room, 11, stripSprite(25, 380, 140, 90));
		room.initializePreviewState();
		room.prepareGameplayLoop();
		room.setActiveActorPose(380, 300, 2, 0);
		SceneHoverCaption caption(engine.gameStrings());
		GameplayPanelState panel;
		for (auto _ : state) {
			room.advanceGameplayLoop(GameplayLoop::kTickMillis);
			room.drawGameplayFrame();
			room.presentGameplayFrame(caption, panel);
		}
	});
}

void BM_Room1090RebuildAfterSwitch(benchmark::State &state) {
	withEngine(1090, [&state](VelmoraEngine &engine) {
		Scene1090 room(&engine);
		fillRoom(room);
		Common::Array<byte> picture, palette;
		picture.resize(1024 * 480);
		for (uint32 i = 0; i < picture.size(); i++)
			picture[i] = (byte)(i * 7);
		palette.resize(768);
		for (uint32 i = 0; i < palette.size(); i++)
			palette[i] = (byte)(63 - i % 64);
		addChunk(room, 5, picture);
		addChunk(room, 6, palette);
		addChunk(room, 7, paletteMask(3));
		for (uint32 chunk = 9; chunk <= 12; chunk++)
			addChunk(room, chunk, blockList(300, 200, 80, 60));
		uint8 &lights = engine.gameplayState().sceneFlags[127];
		for (auto _ : state) {
			lights ^= 1;
			room.applySceneStateToHotspotsAndPatches(0xFF);
		}
	});
}

BENCHMARK(BM_Room1070GameplayTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Room1090RebuildAfterSwitch)->Unit(benchmark::kMicrosecond);

} // namespace
