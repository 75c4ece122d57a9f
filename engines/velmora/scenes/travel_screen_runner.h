#ifndef VELMORA_SCENES_TRAVEL_SCREEN_RUNNER_H
#define VELMORA_SCENES_TRAVEL_SCREEN_RUNNER_H

#include "common/types.h"

namespace Velmora {

class VelmoraEngine;

/**
 * Builds the travel screen, lets the player choose a destination for a trip
 * that started in chapter `fromChapter` and destroys the screen. `selected`
 * becomes the chosen gameplay state and stays 0xFFFF when nothing was
 * chosen. False when the screen failed.
 */
bool runTravelScreen(VelmoraEngine *engine, uint8 fromChapter, uint16 &selected);

} // namespace Velmora

#endif
