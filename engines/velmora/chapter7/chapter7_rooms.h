#ifndef VELMORA_CHAPTER7_CHAPTER7_ROOMS_H
#define VELMORA_CHAPTER7_CHAPTER7_ROOMS_H

#include "common/random.h"
#include "common/types.h"

#include "rooms/action_overlay.h"
#include "rooms/scene_layers.h"

namespace Graphics {
class ManagedSurface;
}

namespace Velmora {

class PlayableScene;

/** Two figures of a room of which one at a time fidgets around its resting frame. */
struct AlternatingFigurePair {
	uint8 frames[2] = {0, 0};
	uint8 restFrames[2] = {0, 0};
	bool firstActiveWhenToggleClear = false;
	bool toggle = false;
	uint8 stepsLeft = 0;

	/** The member that fidgets now: 0 the first figure, 1 the second. */
	uint8 fidgeting() const { return firstActiveWhenToggleClear != toggle ? 0 : 1; }
	/** Both figures at rest, with the given constants. */
	void setRest(uint8 first, uint8 second, bool firstActive);
	/** A fresh turn count of 10 to 34 steps. */
	void drawSteps(Common::RandomSource &random);
	/**
	 * One step: the fidgeting figure takes its resting frame plus 0..3, or,
	 * when its turn is over, the other one starts from rest for 10 to 34
	 * steps (the first keeps the frame it reached).
	 */
	void step(Common::RandomSource &random);
};

/**
 * An item's pickup whose animation empties its spot at `step`: story flag
 * `flag` := 0 and scene state `sceneState`. When Escape ended the animation
 * before that step the spot is emptied after it all the same; then the item
 * is given and the pickup sample plays. A quit or a loaded game during the
 * animation writes nothing.
 */
void runSpotPickup(PlayableScene &scene, ActionOverlaySpec spec, uint16 flag, int32 step, uint8 sceneState,
                   uint8 item);

/** One row of a room's layer table. */
struct RoomLayerRow {
	SceneAnimationStratum stratum;
	uint32 arenaChunk;
	uint16 spriteParameter;
	const uint8 *frameTable;
	uint32 frameTableLength;
	bool visible;
	uint8 initialFrame;
};

/** Replaces the room's layers with exactly those of `rows`, each on its initial frame. */
void buildRoomLayers(PlayableScene &scene, const RoomLayerRow *rows, uint32 count);

/** Shows or hides an active layer (a layer without images stays hidden). */
void showRoomLayer(PlayableScene &scene, uint32 layer, bool visible);

/**
 * Corrects a walk target's row: the first walkable row from y down to row
 * 478, else from there (or from y, when it lies lower) up to row 1; 0 when
 * the column has no floor.
 */
void searchWalkableColumn(const PlayableScene &scene, int x, int &y);

/** Draws image `image` of the strip sprite in an arena chunk into `target`; nothing when the chunk is absent. */
void drawArenaStripFrame(PlayableScene &scene, uint32 chunk, uint16 imageCount, uint16 image,
                         Graphics::ManagedSurface &target);

} // namespace Velmora

#endif
