/*
 * Reports the scene number as unavailable through the engine, then always returns false.
 */
#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"
#include "velmora.h"

namespace Velmora {

bool reportUnbuiltScene(VelmoraEngine *vm, uint16 scene) {
	vm->reportUnavailable(Common::String::format("Scene %u", scene));
	return false;
}

} // namespace Velmora
