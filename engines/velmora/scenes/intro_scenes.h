#ifndef VELMORA_SCENES_INTRO_SCENES_H
#define VELMORA_SCENES_INTRO_SCENES_H

#include "common/types.h"

namespace Velmora {

class VelmoraEngine;

// The presentation scenes that run() plays itself, outside the scene table.
// Each builds its scene on the stack, plays it and destroys it; false means
// the scene failed. A scene that the player skips or that sees the host's
// quit request returns true.

/** Intro scene 9000, 9050, 9100, 9110 or 9120. */
bool playIntroScene(VelmoraEngine *engine, uint16 scene);
/**
 * Intro scene 9010, then, unless the player skipped it, scene 9030 built
 * from 9010's last frame and palette while 9010 is still alive.
 */
bool playIntroScenes9010And9030(VelmoraEngine *engine);
/** The Spanish demo's closing: the montage and the end card, or the card alone. */
bool playSpanishDemoEnding(VelmoraEngine *engine, bool endCardOnly);

} // namespace Velmora

#endif
