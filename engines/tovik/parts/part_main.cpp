// The part dispatcher and the services the engine core asks of the story
// parts. The story parts themselves are not part of this build yet: the
// dispatcher reports a part it cannot play and the game ends cleanly.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

bool TovikEngine::isPartAvailable(int) const {
	return false;
}

void TovikEngine::partMain() {
	partMainSetExecuteAction(0, &TovikEngine::partMainExecuteAction);
	if (!_loadPending) {
		memset(_objectStates, 0, sizeof(_objectStates));
		_objectStates[22 - 1] = 1;
		_objectStates[50 - 1] = 1;
		addObjectToInventory(1, 1 + 35);
		addObjectToInventory(2, 2 + 35);
		addObjectToInventory(4, 4 + 35);
		if (_currentPart != 900) {
			setInventoryPanelColors();
			setVerbPanelColors();
			drawVerbsPanel();
			drawInventory(_inventoryInfo.firstVisible(), 0);
		}
	}
	while (_currentPart != 255 && !_quitRequested) {
		if (!isPartAvailable(_currentPart)) {
			warning("partMain() part %d is not available in this build", _currentPart);
			_currentPart = 255;
			break;
		}
	}
}

void TovikEngine::partMainSetExecuteAction(int slot, ActionHandler handler) {
	if (slot == 0 || slot == 1)
		_executeActionHandler[slot] = handler;
}

void TovikEngine::partMainUpdateObjectState(int objectNumber) {
	// Object state 7 chooses the vase's picture, object state 8 the name and
	// picture of object 25.
	if (objectNumber == 7 || objectNumber == 255) {
		static const uint8 kVasePictures[3] = {21, 14, 7};
		const uint8 state = _objectStates[7 - 1];
		if (state < 3)
			_objectImages[34 - 1] = kVasePictures[state];
	}
	if (objectNumber == 8 || objectNumber == 255) {
		const bool changed = _objectStates[8 - 1] != 0;
		_objectImages[25 - 1] = changed ? 39 : 29;
		if (changed) {
			if (const char *name = getString(401))
				copyText(_globalObjectNames[25], sizeof(_globalObjectNames[25]), name);
		}
	}
}

void TovikEngine::partMainExecuteAction(int action) {
	warning("partMainExecuteAction() global action %d is not available in this build", action);
}

void TovikEngine::part9SecretarySearchesFile() {
	warning("part9SecretarySearchesFile() is not available in this build");
}

void TovikEngine::part79AnimateTovikHead(int frame) {
	drawTovikHeadFrame(frame);
}

void TovikEngine::part85AnimateTovikHead(int frame) {
	drawTovikHeadFrame(frame);
}

} // namespace Tovik
