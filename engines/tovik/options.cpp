// The game's own options menus and save screens.

#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

void TovikEngine::loadOptionsMenuTexts() {}

void TovikEngine::handleOptionsMenu() {
	warning("handleOptionsMenu() the game's options menu is not available in this build");
}

void TovikEngine::handleFloppyOptionsMenu() {}

bool TovikEngine::originalSaveLoadPage(bool) {
	return false;
}

} // namespace Tovik
