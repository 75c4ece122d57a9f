#include "scenes/intro_scenes.h"

#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"
#include "velmora.h"

namespace Velmora {

// The presentation-scene framework is not part of this build: every intro
// scene and the demo closing report themselves unavailable.

bool playIntroScene(VelmoraEngine *vm, uint16 scene) {
	return reportUnbuiltScene(vm, scene);
}

bool playIntroScenes9010And9030(VelmoraEngine *vm) {
	return reportUnbuiltScene(vm, 9010);
}

bool playSpanishDemoEnding(VelmoraEngine *vm, bool) {
	vm->reportUnavailable("The Spanish demo ending");
	return false;
}

} // namespace Velmora
