#include "scenes/intro_scenes.h"

#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"

namespace Velmora {

// The presentation-scene framework is not part of this build: every intro
// scene and the demo closing report themselves unavailable.

bool playIntroScene(VelmoraEngine *, uint16 scene) {
	return reportUnbuiltScene(scene);
}

bool playIntroScenes9010And9030(VelmoraEngine *) {
	return reportUnbuiltScene(9010);
}

bool playSpanishDemoEnding(VelmoraEngine *, bool) {
	warning("The Spanish demo ending is not available in this build");
	return false;
}

} // namespace Velmora
