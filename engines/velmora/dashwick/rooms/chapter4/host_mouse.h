#ifndef VELMORA_DASHWICK_ROOMS_HOST_MOUSE_H
#define VELMORA_DASHWICK_ROOMS_HOST_MOUSE_H

#include "backend/system.h"
#include "common/events.h"

namespace Velmora {
namespace Dashwick {

/** The host's mouse position and whether its left button (bit 0) is down; up without a host. */
inline void readHostMouse(Common::Point &position, bool &leftDown) {
	leftDown = false;
	if (!g_system || !g_system->getEventManager())
		return;
	position = g_system->getEventManager()->getMousePos();
	leftDown = (g_system->getEventManager()->getButtonState() & 1) != 0;
}

} // namespace Dashwick
} // namespace Velmora

#endif
