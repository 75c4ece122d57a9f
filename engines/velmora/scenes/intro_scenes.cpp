#include "scenes/intro_scenes.h"

#include "scenes/scene9000.h"
#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"
#include "scene_table.h"
#include "velmora.h"

namespace Velmora {

// Scenes of the chain not in this build report themselves unavailable.

bool playIntroScene(VelmoraEngine *vm, uint16 scene) {
	switch (scene) {
	case 9000:
		return playScene<Scene9000>(vm);
	default:
		return reportUnbuiltScene(vm, scene);
	}
}

bool playIntroScenes9010And9030(VelmoraEngine *vm) {
	return reportUnbuiltScene(vm, 9010);
}

bool playSpanishDemoEnding(VelmoraEngine *vm, bool) {
	vm->reportUnavailable("The Spanish demo ending");
	return false;
}

} // namespace Velmora
