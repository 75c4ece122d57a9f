// The computer screens' entry points.

#include "olm.h"

namespace Olm {

bool OlmEngine::dispatchComputerMainControls() {
	return false;
}

bool OlmEngine::dispatchComputerDetailControls() {
	return false;
}

bool OlmEngine::handleComputerKey(Common::KeyCode) {
	return false;
}

bool OlmEngine::handleComputerClick(const Common::Point &) {
	return false;
}

} // namespace Olm
