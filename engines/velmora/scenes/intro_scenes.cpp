#include "scenes/intro_scenes.h"

#include "scenes/scene9000.h"
#include "scenes/scene9010.h"
#include "scenes/scene9030.h"
#include "scenes/scene9050.h"
#include "scenes/scene9100.h"
#include "scenes/scene9110.h"
#include "scenes/scene9120.h"

#include "common/textconsole.h"
#include "scene_table.h"
#include "velmora.h"

namespace Velmora {

bool playIntroScene(VelmoraEngine *vm, uint16 scene) {
	switch (scene) {
	case 9000:
		return playScene<Scene9000>(vm);
	case 9050:
		return playScene<Scene9050>(vm);
	case 9100:
		return playScene<Scene9100>(vm);
	case 9110:
		return playScene<Scene9110>(vm);
	case 9120:
		return playScene<Scene9120>(vm);
	}
	// The chain holds no other scene.
	return false;
}

bool playIntroScenes9010And9030(VelmoraEngine *vm) {
	// 9030 continues 9010's picture, and 9010's music plays on under it, so
	// 9010 lives until 9030 has ended.
	Scene9010 scene9010(vm);
	if (!scene9010.play())
		return false;
	if (scene9010.stopRequested() || vm->shouldQuit())
		return true;
	Scene9030 scene9030(vm, &scene9010.sceneBuffer(), &scene9010.palette());
	return scene9030.play();
}

} // namespace Velmora
