/*
 * Helpers the chapter-3 rooms share: the two layer helpers do nothing when the layer is not
 * active, the pick-up runs as one blocking sequence, and the column search only reads the floor
 * mask.
 */
#include "chapter3/chapter3_rooms.h"

#include "rooms/blocking_sequence.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

namespace Chapter3Rooms {

namespace {

const int kLastRow = 479;
const int32 kPickupPatchStep = 10;
const uint32 kPickupFrameMillis = 75;

} // namespace

void showLayerSilently(PlayableScene &scene, uint32 layer, uint8 frame) {
	if (SceneLayerStack::LayerState *state = scene.layerStack().activeLayer(layer)) {
		state->sprite.frame = frame;
		// Copying the current image into previousImage is what makes the new frame count as
		// already drawn.
		state->sprite.previousImage = state->sprite.image();
		state->sprite.imageChanged = false;
	}
}

void setLayerShown(PlayableScene &scene, uint32 layer, bool shown) {
	if (SceneLayerStack::LayerState *state = scene.layerStack().activeLayer(layer))
		state->sprite.visible = shown && state->sprite.hasContent();
}

bool playPickupOverlay(PlayableScene &scene, uint32 chunk, uint32 images, uint32 patchChunk) {
	ActionOverlaySpec pickup(chunk, images, nullptr, 0, kPickupFrameMillis);
	pickup.repeatedFrame = 0;
	pickup.frameEvents.push_back(blockListFrameEvent(kPickupPatchStep, patchChunk));
	PlayableScene::BlockingSequence sequence(scene);
	sequence.actorReplacement(pickup);
	return sequence.canFinalize();
}

void searchWalkableColumn(const PlayableScene &scene, int x, int &y) {
	if (y <= kLastRow) {
		// The scan starts one row below y, so y itself is skipped; at y == 479 only row 479 is
		// tested, and a y above 479 goes straight to the fallback scan.
		for (int row = y < kLastRow ? y + 1 : y; row <= kLastRow; row++) {
			if (scene.walkableMaskAt(x, row) != 0) {
				y = row;
				return;
			}
		}
	}
	// Row 0 is never tested; it is the result only when rows 478 to 1 all fail.
	for (y = kLastRow - 1; y > 0; y--)
		if (scene.walkableMaskAt(x, y) != 0)
			return;
	y = 0;
}

} // namespace Chapter3Rooms

} // namespace Velmora
