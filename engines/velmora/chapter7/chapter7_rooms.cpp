/*
 * Provides shared helpers for the chapter's rooms. A pair animator alternates which of two figures
 * fidgets, with the turn length drawn at random. A spot pickup runs an actor-replacement overlay
 * and then settles a room flag, the inventory and a sound. Thin wrappers rebuild a scene's layer
 * stack from a row table, toggle one layer's visibility, search one column of the walkable mask
 * and draw one strip-sprite frame from an arena chunk. None of these functions keeps state of its
 * own; each works only through the PlayableScene it is given.
 */
#include "chapter7/chapter7_rooms.h"

#include "chunk_image.h"
#include "rooms/blocking_sequence.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

void AlternatingFigurePair::setRest(uint8 first, uint8 second, bool firstActive) {
	// Both the current and the rest frames are set, so the pair starts at rest and later fidgets
	// always offset from these values.
	restFrames[0] = frames[0] = first;
	restFrames[1] = frames[1] = second;
	firstActiveWhenToggleClear = firstActive;
}

void AlternatingFigurePair::drawSteps(Common::RandomSource &random) {
	// RandomSource::getRandomNumber(max) returns 0..max inclusive, so 24 gives 0..24 and the count
	// is 10..34.
	stepsLeft = (uint8)(10 + random.getRandomNumber(24));
}

void AlternatingFigurePair::step(Common::RandomSource &random) {
	if (stepsLeft > 0) {
		stepsLeft--;
		const uint8 i = fidgeting();
		// Only the fidgeting figure changes; for example, a rest frame of 8 yields 8, 9, 10 or 11.
		// The other figure keeps whatever frame it last reached.
		frames[i] = (uint8)(restFrames[i] + random.getRandomNumber(3));
		return;
	}
	// The turn-ending step spends no fidget. Flipping toggle flips fidgeting(): with
	// firstActiveWhenToggleClear false, a clear toggle gives figure 1 and a set toggle gives
	// figure 0. The new figure then starts from rest.
	toggle = !toggle;
	const uint8 i = fidgeting();
	frames[i] = restFrames[i];
	drawSteps(random);
}

void runSpotPickup(PlayableScene &scene, ActionOverlaySpec spec, uint16 flag, int32 step, uint8 sceneState,
                   uint8 item) {
	uint8 &inRoom = roomFlag(scene, flag);
	// The event writes 0 through a pointer into the flag itself, so reading inRoom afterwards
	// tells whether the animation reached `step`.
	spec.frameEvents.push_back(commitByteFrameEvent(step, &inRoom, 0));
	spec.frameEvents.push_back(sceneStateFrameEvent(step, sceneState));
	PlayableScene::BlockingSequence sequence(scene);
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	// The flag is still set only when the animation stopped before `step`. Its state is then
	// applied here, so the spot empties either way.
	if (inRoom != 0) {
		inRoom = 0;
		scene.applySceneStateToHotspotsAndPatches(sceneState);
	}
	scene.addInventoryItem(item);
	sequence.sound(1, 100);
}

void buildRoomLayers(PlayableScene &scene, const RoomLayerRow *rows, uint32 count) {
	SceneLayerStack &layers = scene.layerStack();
	// The stack is cleared first so the rows replace the room's layers rather than adding to them.
	layers.layers().clear();
	for (uint32 i = 0; i < count; i++)
		layers.appendLayer(rows[i].stratum, rows[i].arenaChunk, rows[i].spriteParameter, rows[i].frameTable,
		                   rows[i].frameTableLength, rows[i].visible, rows[i].initialFrame);
}

void showRoomLayer(PlayableScene &scene, uint32 layer, bool visible) {
	// A missing layer is ignored, and a layer without content stays hidden even when shown.
	if (SceneLayerStack::LayerState *state = scene.layerStack().activeLayer(layer))
		state->sprite.visible = visible && state->sprite.hasContent();
}

// For y=300 the scan covers rows 300..478, then 479 down to 1. For y=500 the downward scan is
// skipped and rows 500..1 are tried. Row 0 is never tested; it is only the result when no row
// matched.
void searchWalkableColumn(const PlayableScene &scene, int x, int &y) {
	int row = y;
	if (y <= 478) {
		for (; row <= 478; row++) {
			if (scene.walkableMaskAt(x, row) != 0) {
				y = row;
				return;
			}
		}
	}
	for (; row > 0; row--) {
		if (scene.walkableMaskAt(x, row) != 0) {
			y = row;
			return;
		}
	}
	y = 0;
}

void drawArenaStripFrame(PlayableScene &scene, uint32 chunk, uint16 imageCount, uint16 image,
                         Graphics::ManagedSurface &target) {
	const SceneResources &resources = scene.resources();
	// A zero-size slot counts as an absent chunk, and nothing is drawn.
	if (resources.slotSize(chunk) == 0)
		return;
	drawStripSpriteFrame(resources.arena, resources.slotOffset(chunk), 0, imageCount, image, target, 0);
}

} // namespace Velmora
