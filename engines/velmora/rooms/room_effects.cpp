/*
 * Shared room helpers: palette rotation, the black curtain that opens and closes the screen ring
 * by ring, and small builders for animation ranges, transitions and walk events. The curtain draws
 * straight into the scene framebuffer, presenting after each ring and polling events between
 * rings.
 */
#include "rooms/room_effects.h"

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const int kRingWidth = 20;
const int kFirstRevealInset = 220;

bool hasPixels(const Graphics::ManagedSurface &surface) {
	return surface.getPixels() && surface.w > 0 && surface.h > 0;
}

} // namespace

// Palette entries are RGB triples. With first 16 and count 4, entry 19's colour is saved, entries
// 16..18 slide to 17..19, and the saved colour lands in 16; memmove is used because source and
// target overlap.
bool rotatePaletteBand(Common::Array<byte> &palette, uint32 first, uint32 count) {
	if (count == 0 || (uint64)(first + count) * 3 > palette.size())
		return false;
	const uint32 last = (first + count - 1) * 3;
	const byte colour[3] = {palette[last], palette[last + 1], palette[last + 2]};
	memmove(&palette[(first + 1) * 3], &palette[first * 3], (count - 1) * 3);
	memcpy(&palette[first * 3], colour, 3);
	return true;
}

// Keeps a copy of the picture, blacks the composite and shows it before switching the palette.
// Twelve rings, at insets 220 down to 0, copy the picture back band by band. A poll that reports a
// stop returns at once with the composite partly drawn, while a leave-flow request breaks out and
// still restores the whole picture.
bool runCurtainRevealFromBlack(PlayableScene &scene, bool restoresLoadedPalette) {
	Graphics::ManagedSurface &composite = scene.surfaces().sceneFramebuffer;
	if (!hasPixels(composite))
		return false;
	Graphics::ManagedSurface picture(composite.w, composite.h);
	picture.blitFrom(composite);
	composite.fillRect(Common::Rect(composite.w, composite.h), 0);
	scene.presentFrame(nullptr, nullptr, true);
	if (restoresLoadedPalette) {
		scene.surfaces().workingPalette = scene.surfaces().loadedPalette;
		scene.invalidatePresentationPalette();
	}
	VelmoraEngine *engine = scene.engine();
	for (int inset = kFirstRevealInset; inset >= 0; inset -= kRingWidth) {
		if (engine->leaveCurrentFlowRequested())
			break;
		forEachRoomCurtainBand(scene.viewportX(), inset, [&](const Common::Rect &band) {
			composite.blitFrom(picture, band, Common::Point(band.left, band.top));
		});
		scene.presentFrame(nullptr, nullptr, true);
		if (scene.pollEvents(false))
			return true;
	}
	composite.blitFrom(picture);
	scene.presentFrame(nullptr, nullptr, true);
	return engine->shouldQuit() || engine->leaveCurrentFlowRequested();
}

// Blacks bands inward from inset 0 to 220 in twelve rings; an empty framebuffer counts as already
// closed.
bool runCurtainCloseToBlack(PlayableScene &scene) {
	Graphics::ManagedSurface &composite = scene.surfaces().sceneFramebuffer;
	if (!hasPixels(composite))
		return true;
	for (int inset = 0; inset <= kFirstRevealInset; inset += kRingWidth) {
		if (scene.engine()->leaveCurrentFlowRequested())
			return true;
		forEachRoomCurtainBand(scene.viewportX(), inset, [&](const Common::Rect &band) { composite.fillRect(band, 0); });
		scene.presentFrame(nullptr, nullptr, true);
		if (scene.pollEvents(false))
			return false;
	}
	return true;
}

void blackOutRoomPalette(PlayableScene &scene) {
	for (byte &b : scene.surfaces().workingPalette)
		b = 0;
	scene.invalidatePresentationPalette();
	scene.presentFrame(nullptr, nullptr, true);
}

bool playRoomLayerRange(PlayableScene &scene, uint32 layer, const AnimationFrameRange &range, bool present) {
	SceneLayerStack::LayerState *state = scene.layerStack().activeLayer(layer);
	return state && scene.animationPlayer().playInternal(state->sprite, range, present);
}

AnimationFrameRange unskippableFrameRange(uint32 first, uint32 last, uint32 frameMillis) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = frameMillis;
	range.allowSkip = false;
	range.waitsAfterLastFrame = true;
	return range;
}

AnimationTransition unskippableTransition(uint32 from, uint32 to, uint32 frameMillis) {
	AnimationTransition t;
	t.fromFrame = from;
	t.toFrame = to;
	// The final frame keeps only the low 8 bits of `to`, so 300 ends on 44.
	t.finalFrame = (uint8)to;
	t.frameMillis = frameMillis;
	t.allowSkip = false;
	return t;
}

AnimationFrameEvent concurrentWalkEvent(int32 frame, int x, int y, uint8 facing, uint8 cel, uint32 stepMillis) {
	AnimationFrameEvent event;
	event.frame = frame;
	event.kind = AnimationFrameEvent::kConcurrentPath;
	event.pathTargetX = x;
	event.pathTargetY = y;
	event.pathFinalFacing = facing;
	event.pathFinalCel = cel;
	event.pathFrameMillis = stepMillis;
	return event;
}

// Unlike adjustWalkTargetToFloorMask, x is not clamped. The upward scan resumes where the downward
// one stopped, at row 479, or starts at y when y is past 478.
bool searchWalkableRows(const PlayableScene &scene, int x, int &y) {
	if (y <= 478) {
		for (; y <= 478; y++)
			if (scene.walkableMaskAt(x, y))
				return true;
	}
	for (; y > 0; y--)
		if (scene.walkableMaskAt(x, y))
			return true;
	y = 0;
	return scene.walkableMaskAt(x, 0) != 0;
}

} // namespace Velmora
