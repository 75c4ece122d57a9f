#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"
#include "velmora.h"

namespace Velmora {

bool reportUnbuiltScene(uint16 scene) {
	warning("Scene %u is not available in this build", scene);
	return false;
}

} // namespace Velmora
