#include "scenes/unbuilt_scenes.h"

#include "common/textconsole.h"
#include "velmora.h"

namespace Velmora {

bool reportUnbuiltScene(uint16 scene) {
	warning("Scene %u is not available in this build", scene);
	return false;
}

// No playable room is part of this build, so no gameplay loop can hand one
// to the hotspot overlay; the room runtime replaces this with its table walk.
void appendGameplayLoopHotspots(const GameplayLoopDelegate &, Common::Array<Graphics::HotspotInfo> &) {}

} // namespace Velmora
