// What the script machine asks of the engine: the game view, the cursor mode,
// unloading an object, the speech hooks and the music volume.

#include "common/config-manager.h"
#include "common/debug.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"

namespace Qorv2 {

void Qorv2Engine::setGameView(View1 *view) {
	if (view == _gameView)
		return;
	delete _gameView;
	_gameView = view;
}

void Qorv2Engine::setCursorMode(Script::MouseMode mode) {
	Script::ScriptExecutor::instance()._cursorMode = mode;
	_cursorModeChanged = true;
	if (_gameView)
		_gameView->updateCursor(nullptr);
	debugC(1, kDebugScript, "Cursor mode set to %i", (int)mode);
}

void Qorv2Engine::setBottomHudVisible(bool visible) {
	if (_panelTop && _panelHeight) {
		Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
		if (!visible) {
			if (_panelVisible == 1)
				_savedCursorMode = executor._cursorMode;
			_panelVisible = 0;
		} else if (_panelVisible == 0) {
			_panelVisible = 1;
			setCursorMode((Script::MouseMode)_savedCursorMode);
		}
	}
	_bottomHudVisible = visible;
}

void Qorv2Engine::clearObjectRuntime(GameObject *object) {
	if (!object)
		return;
	object->animSlotBlobs.clear();
	object->animSlotIds.clear();
	object->animSlotSetupValues.clear();
	object->animSlotMirrored.clear();
	object->defaultBlob.clear();
	object->defaultBlobId = 0;
	object->defaultBlobMirrored = false;
	object->specialAnimFlag = false;
	object->savedWalk = SavedWalk();
	object->bounds = ObjectBounds();
}

void Qorv2Engine::sortObjectsByDepth(uint16 index) {
	GameObject *object = GameObjects::getObjectByIndex(index);
	if (index < 1 || index > 512 || !object || !object->recordOffset)
		return;
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	if (_gameView && _gameView->_inventorySelection == object) {
		_gameView->_inventorySelection = nullptr;
		if (_gameView->_savedCursorMode == Script::kMouseUseInventory)
			_gameView->_savedCursorMode = Script::kMouseUse;
		if (executor._savedCursorMode == Script::kMouseUseInventory)
			executor._savedCursorMode = Script::kMouseUse;
		if (executor._cursorMode == Script::kMouseUseInventory) {
			setCursorMode(Script::kMouseUse);
			_gameView->updateCursor(nullptr);
		}
	}
	clearObjectRuntime(object);
}

void Qorv2Engine::sayText(const Common::String &text, int action, uint16 voice) {
	debugC(2, kDebugScript, "sayText(action=%d, voice=%u): %s", action, voice, text.c_str());
}

void Qorv2Engine::stopTextToSpeech() {
}

Music &Qorv2Engine::music() {
	if (!_music)
		_music = new Music();
	return *_music;
}

uint16 Qorv2Engine::scaledMusicVolume(uint16 base) const {
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute"))
		return 63;
	int volume = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : 255;
	volume = CLIP(volume, 0, 255);
	return (uint16)MIN(63, base + 63 - volume * 63 / 255);
}

} // namespace Qorv2
