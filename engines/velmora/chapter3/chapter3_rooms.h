#ifndef VELMORA_CHAPTER3_CHAPTER3_ROOMS_H
#define VELMORA_CHAPTER3_CHAPTER3_ROOMS_H

#include "common/types.h"

namespace Velmora {

class PlayableScene;

/** Small steps the rooms of chapter 3 share. */
namespace Chapter3Rooms {

/** Sets a layer's frame without asking for a redraw (the image it shows counts as drawn). */
void showLayerSilently(PlayableScene &scene, uint32 layer, uint8 frame);
/** Shows or hides a layer; a layer without images stays hidden. */
void setLayerShown(PlayableScene &scene, uint32 layer, bool shown);
/**
 * Plays the player's pick-up strip in place of the actor (image 0 shown for
 * two steps), drawing the block list `patchChunk` into the picture at step
 * 10; whether the sequence may commit (a skip still does, a quit or a loaded
 * game does not).
 */
bool playPickupOverlay(PlayableScene &scene, uint32 chunk, uint32 images, uint32 patchChunk);
/**
 * A floor click's target in column x: the first walkable row below y (y itself
 * at the bottom row 479), else the lowest walkable row from 478 up, else 0.
 */
void searchWalkableColumn(const PlayableScene &scene, int x, int &y);

} // namespace Chapter3Rooms

} // namespace Velmora

#endif
