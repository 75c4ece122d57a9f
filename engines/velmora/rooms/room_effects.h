#ifndef VELMORA_ROOMS_ROOM_EFFECTS_H
#define VELMORA_ROOMS_ROOM_EFFECTS_H

#include "common/array.h"
#include "common/types.h"

#include "rooms/scene_layers.h"

namespace Velmora {

class PlayableScene;

/**
 * Rotates `count` palette entries from `first` one entry up (the last one's
 * colour goes to the first); false, with nothing changed, when the palette
 * does not hold them.
 */
bool rotatePaletteBand(Common::Array<byte> &palette, uint32 first, uint32 count);

/**
 * The black curtain of the rooms' ceremonies: rings 20 pixels wide, one per
 * presented frame, drawn straight into the room's composite around the
 * visible window.
 */

/**
 * Opens the screen from black: the composite's picture comes back ring by
 * ring from the middle outward, first with the room's loaded palette
 * unless `restoresLoadedPalette` is false (the room set its colours
 * itself). True when interrupted (a stop between rings, a quit or a loaded
 * game).
 */
bool runCurtainRevealFromBlack(PlayableScene &scene, bool restoresLoadedPalette = true);
/**
 * Closes the screen ring by ring from the edges inward. False when a stop
 * between rings cut it short; a loaded game ends it early but counts as closed.
 */
bool runCurtainCloseToBlack(PlayableScene &scene);
/** Every palette entry black, uploaded and shown. */
void blackOutRoomPalette(PlayableScene &scene);

/** Plays `range` on a layer through the room's animation player; false when the layer is missing or it was cut short. */
bool playRoomLayerRange(PlayableScene &scene, uint32 layer, const AnimationFrameRange &range, bool present);

/** Frames first..last of a layer, `frameMillis` each, not skippable, with a wait after the last. */
AnimationFrameRange unskippableFrameRange(uint32 first, uint32 last, uint32 frameMillis);
/** A layer's transition from `from` to `to`, ending on `to`, not skippable. */
AnimationTransition unskippableTransition(uint32 from, uint32 to, uint32 frameMillis);

/** At `frame`, the player starts walking to (x, y) alongside the animation, a step every `stepMillis`. */
AnimationFrameEvent concurrentWalkEvent(int32 frame, int x, int y, uint8 facing, uint8 cel, uint32 stepMillis);

/**
 * The floor-click search of the mummy's and the treasure rooms: down from y
 * to row 478 for a walkable point, else up from there to row 0. True when
 * the point it ends on is walkable (y is 0 when none was found).
 */
bool searchWalkableRows(const PlayableScene &scene, int x, int &y);

} // namespace Velmora

#endif
