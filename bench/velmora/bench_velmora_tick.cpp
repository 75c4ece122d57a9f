// One gameplay tick of a playable room, headless: a 1024 x 480 room with
// eight animated sprite layers and the player actor walking back and forth
// across it. A tick advances the room by 10 ms (walk, layer tracks, viewport
// follow), composes the frame from the base picture, the layers and the
// actor in depth order, and presents the 640-pixel window with its caption.
// The second benchmark runs the same tick while the player actor speaks a
// subtitled line, an action overlay plays over the room with its background
// restored under it, and the palette fades (every entry changes each tick).

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include "rooms/playable_scene.h"
#include "speech_overlay.h"
#include "velmora.h"

#include <cstring>
#include <memory>

namespace {

using namespace Velmora;

const int kLayerCount = 8;
const int kLayerFrames = 6;
const int kLayerSize = 48;
const int kActorWidth = 40;
const int kActorHeight = 100;

using VelmoraBench::put16;
using VelmoraBench::put32;

/** A strip sprite of square frames at (x, y), each frame a different colour. */
void appendStripSprite(Common::Array<byte> &arena, int x, int y) {
	const Common::Array<byte> sprite = VelmoraBench::stripSprite(
	    kLayerFrames, x, y, kLayerSize, [](uint32 f, int i) { return (byte)(100 + f * 3 + (i & 1)); });
	for (byte b : sprite)
		arena.push_back(b);
}

/** The player actor's body frames: a 40 x 100 figure with a 20-run shadow. */
void buildActorBank(SceneActorBanks &banks) {
	for (uint32 facing = 0; facing < 6; facing++) {
		uint32 at = 0;
		byte *block = banks.body.pixels.data() + facing * SceneActorBanks::kBodyBlockSize;
		for (uint32 cel = 0; cel < 13; cel++) {
			ActiveActorSpriteDescriptor &d = banks.body.descriptors[facing * 13 + cel];
			d.streamOffset = at;
			d.colourRunCount = kActorHeight;
			d.shadowRunCount = 20;
			d.hotX = kActorWidth / 2;
			d.hotY = kActorHeight;
			for (int row = 0; row < kActorHeight; row++) {
				block[at++] = 0;
				block[at++] = (byte)row;
				block[at++] = kActorWidth;
				memset(block + at, 208 + (row + cel) % 24, kActorWidth);
				at += kActorWidth;
			}
			for (int row = 0; row < 20; row++) {
				block[at++] = (byte)(kActorWidth + row / 4);
				block[at++] = (byte)(kActorHeight - 20 + row);
				block[at++] = 12;
			}
		}
	}
}

class BenchRoom : public PlayableScene {
public:
	explicit BenchRoom(VelmoraEngine *engine) : PlayableScene(engine, makeConfig()) {
		for (int y = 0; y < 480; y++)
			for (int x = 0; x < 1024; x++) {
				*(byte *)_surfaces.baseFramebuffer.getBasePtr(x, y) = (byte)((x / 8 + y / 8) % 96);
				*(byte *)_surfaces.savedFramebuffer.getBasePtr(x, y) = y >= 200 ? 10 : (byte)(x / 64 % 8);
			}
		_surfaces.regionTable[10] = 1;
		rebuildWalkablePaletteMask();
		for (uint32 i = 0; i < 768; i++)
			_surfaces.workingPalette[i] = (byte)(i % 64);

		Common::Array<byte> &arena = _resources.arena;
		for (int l = 0; l < kLayerCount; l++) {
			_resources.slotOffsets[5 + l] = arena.size();
			appendStripSprite(arena, 40 + l * 120, l % 2 ? 120 : 300);
			_resources.slotSizes[5 + l] = arena.size() - _resources.slotOffsets[5 + l];
			const uint32 layer = appendSceneLayer(l % 2 ? kSceneStratumBehindActor : kSceneStratumInFrontOfActor,
			                                      5 + l, kLayerFrames, nullptr, 0, true, 0);
			RealtimeAnimationTracks::Track track;
			track.mode = (uint32)(l % 3);
			track.layerIndex = layer;
			track.firstFrame = 0;
			track.lastFrame = kLayerFrames - 1;
			track.frameMillis = 20 + 10 * l;
			_animationTracks.appendTrack(track);
		}
		buildActorBank(_actorBanks);
		resetViewportFromScene();
		setActiveActorPose(60, 400, 2, 0);
	}

	/** Keeps the actor walking from one side of the room to the other. */
	void keepWalking() {
		if (concurrentPathActive())
			return;
		_towardRight = !_towardRight;
		startConcurrentActorPath(_towardRight ? 960 : 60, _towardRight ? 420 : 380, kKeepFacing, 0, 60, true);
	}

private:
	static PlayableSceneConfig makeConfig() {
		SceneViewport viewport;
		viewport.maxX = 384;
		SceneActorPose pose;
		pose.x = 60;
		pose.y = 400;
		return PlayableSceneConfig(1010, SceneResourceLayout(), viewport, pose);
	}

	bool _towardRight = false;
};

/** What runs on top of the plain tick in the second benchmark. */
class TickMedia {
public:
	explicit TickMedia(BenchRoom &room) : _room(room) {
		SpeechOverlay &overlay = room.speech().secondaryOverlay;
		overlay.visible = true;
		overlay.colour = 253;
		overlay.lines.push_back("A line long enough to wrap");
		overlay.lines.push_back("over two subtitle rows");
		layoutSpeechOverlay(overlay, room.engine()->font(), 320, 200, room.viewportX());
		room.overlayPlayer().begin(5, kLayerFrames, nullptr, 0, kSceneStratumTop, false, true);
	}

	void advance() {
		_room.overlayPlayer().setFrame(_step++ % kLayerFrames);
		Common::Array<byte> &palette = _room.surfaces().workingPalette;
		for (byte &b : palette)
			b = (byte)((b + 3) & 63);
	}

private:
	BenchRoom &_room;
	uint32 _step = 0;
};

/** One gameplay tick per iteration in a headless engine, after the extra step `setup` returns for the room. */
template<typename Setup>
void runTicks(benchmark::State &state, Setup setup) {
	{
		VelmoraBenchHost host(1010);
		VelmoraEngine &engine = *host.engine;
		BenchRoom room(&engine);
		SceneHoverCaption caption(engine.gameStrings());
		GameplayPanelState panel;
		auto extra = setup(room);
		for (auto _ : state) {
			extra();
			room.keepWalking();
			room.advanceGameplayLoop(GameplayLoop::kTickMillis);
			room.drawGameplayFrame();
			room.presentGameplayFrame(caption, panel);
		}
	}
}

void BM_GameplayTick(benchmark::State &state) {
	runTicks(state, [](BenchRoom &) { return [] {}; });
}

void BM_GameplayTickWithSpeechOverlayAndFade(benchmark::State &state) {
	runTicks(state, [](BenchRoom &room) {
		auto media = std::make_shared<TickMedia>(room);
		return [media] { media->advance(); };
	});
}

BENCHMARK(BM_GameplayTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameplayTickWithSpeechOverlayAndFade)->Unit(benchmark::kMicrosecond);

} // namespace
