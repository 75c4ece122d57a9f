#ifndef VELMORA_SCENES_UNBUILT_SCENES_H
#define VELMORA_SCENES_UNBUILT_SCENES_H

#include "common/types.h"

namespace Velmora {

class VelmoraEngine;

/**
 * The stand-in for a scene whose class is not part of this build: warns,
 * naming the scene, and fails, so the main flow ends with the error of a
 * failed scene instead of playing something else.
 */
bool reportUnbuiltScene(VelmoraEngine *vm, uint16 scene);

/** A scene-table runner for the unbuilt scene `Scene`. */
template<uint16 Scene>
bool playUnbuiltScene(VelmoraEngine *vm) {
	return reportUnbuiltScene(vm, Scene);
}

} // namespace Velmora

#endif
