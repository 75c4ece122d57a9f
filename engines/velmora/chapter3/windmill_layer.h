#ifndef VELMORA_CHAPTER3_WINDMILL_LAYER_H
#define VELMORA_CHAPTER3_WINDMILL_LAYER_H

#include "common/types.h"

namespace Velmora {

class PlayableScene;

/**
 * The windmill seen from rooms 3010 and 3020: a 30-frame loop on one of the
 * room's layers, turning only while the machine has set it going.
 */
namespace WindmillLayer {

constexpr uint32 kNoTrack = 0xFFFFFFFFu;
constexpr uint8 kFrames = 30;

/** Appends the (disabled) loop track of `layer`; kNoTrack when the room has no such layer. */
uint32 appendTrack(PlayableScene &scene, uint32 layer, uint32 frameMillis);
/** The track back at `frame`, moving forward from time 0, the layer showing it, and enabled by the flag. */
void resetTrack(PlayableScene &scene, uint32 track, uint32 layer, uint8 frame);
/** Enables the track exactly while the windmill turns. */
void followFlag(PlayableScene &scene, uint32 track);
/** Whether the windmill turns. */
bool turns(PlayableScene &scene);

} // namespace WindmillLayer

} // namespace Velmora

#endif
