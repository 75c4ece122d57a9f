// What the script machine asks of the engine: the game view, the cursor mode,
// unloading an object, the speech hooks and the music volume.

#include "common/config-manager.h"
#include "backend/system.h"
#include "common/debug.h"
#include "common/events.h"
#include "graphics/cursorman.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"

namespace Qorv2 {

// Deletes the old view; handing in the current one is ignored, so it is not deleted while still in
// use.
void Qorv2Engine::setGameView(View1 *view) {
	if (view == _gameView)
		return;
	delete _gameView;
	_gameView = view;
}

namespace {

const char *cursorModeName(uint32 mode) {
	static const char *const kNames[] = {"Talk", "Look", "Use", "Walk", "UseInventory", "PanelUse", "PanelCursor",
	                                     "Disabled"};
	// Assumes the eight modes from kMouseTalk to kMouseDisabled are consecutive, in the table's
	// order.
	return mode >= Script::kMouseTalk && mode <= Script::kMouseDisabled ? kNames[mode - Script::kMouseTalk]
	                                                                    : "Unknown";
}

bool sharesTheBarCursor(uint32 mode) {
	return mode >= Script::kMouseTalk && mode <= Script::kMouseWalk;
}

} // namespace

// mode is a 1-based index into the cursor images; out of range gives (0,0).
Common::Point Qorv2Engine::cursorHalfSize(uint32 mode) const {
	if (mode < 1 || mode > _cursorImages.size())
		return Common::Point();
	const AnimFrame &image = _cursorImages[mode - 1];
	return Common::Point((int16)(image.width / 2), (int16)(image.height / 2));
}

// Keeps the cursor image's centre on the same spot by warping the mouse to mouse + old half size -
// new half size, clipped to keep the image on screen. With halves (8,8) and (4,4), the mouse at
// (100,50) goes to (104,54). With a persistent action bar it moves only above the bar, and not
// between two action modes.
void Qorv2Engine::setCursorMode(Script::MouseMode mode) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	const uint32 old = x._cursorMode;
	const bool visible = CursorMan.isVisible();
	const bool persistent = _gameView && _gameView->hasPersistentActionBar();
	const int barTop = _gameView ? _gameView->actionBarTopY() : screenHeight();
	const Common::Point oldHalf = cursorHalfSize(old);
	Common::EventManager *events = g_system ? g_system->getEventManager() : nullptr;
	const Common::Point mouse = events ? events->getMousePos() : Common::Point();
	const bool move = !persistent || (mouse.y < barTop && !(sharesTheBarCursor(old) && sharesTheBarCursor(mode)));
	x._cursorMode = mode;
	if (move && g_system) {
		const Common::Point half = cursorHalfSize(mode);
		const int right = (_dataGeneration == 2 ? 639 : 319) - half.x;
		const int bottom = (persistent ? 263 : _dataGeneration == 2 ? 399 : 199) - half.y;
		const int x0 = CLIP<int>(mouse.x + oldHalf.x - half.x, half.x, MAX<int>(right, half.x));
		const int y0 = CLIP<int>(mouse.y + oldHalf.y - half.y, half.y, MAX<int>(bottom, half.y));
		g_system->warpMouse(x0, y0);
	}
	_cursorModeChanged = true;
	if (_gameView)
		_gameView->updateCursor(nullptr);
	if (visible)
		redraw();
	debugC(1, 0x10, "Cursor mode set to %i (%s)", (int)mode, cursorModeName(mode));
}

// With a panel, hiding saves the cursor mode only when leaving page 1, so a second hide keeps the
// first saved mode; showing restores it only from page 0.
void Qorv2Engine::setBottomHudVisible(bool visible) {
	if (hasPanel()) {
		Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
		if (!visible) {
			if (_panelPage == 1)
				_savedCursorMode = executor._cursorMode;
			_panelPage = 0;
		} else if (_panelPage == 0) {
			_panelPage = 1;
			setCursorMode((Script::MouseMode)_savedCursorMode);
		}
	}
	_bottomHudVisible = visible;
}

// Drops the object's animation data, saved walk and bounds; the rest of the object stays.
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
	// Acts only on objects 1 to 512 with a loaded record.
	if (index < 1 || index > 512 || !object || !object->recordOffset)
		return;
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	// If the object is the selected inventory item, the selection is cleared and every saved or
	// current UseInventory mode falls back to Use before the runtime data go.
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
	// Created on first use, so callers never see a null music object.
	if (!_music)
		_music = new Music();
	return *_music;
}

// Larger results are quieter: mute gives 63, and otherwise base + 63 - volume * 63 / 255 is capped
// at 63. So base 10 at volume 128 gives 42, and base 0 at full volume gives 0.
uint16 Qorv2Engine::scaledMusicVolume(uint16 base) const {
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute"))
		return 63;
	int volume = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : 255;
	volume = CLIP(volume, 0, 255);
	return (uint16)MIN(63, base + 63 - volume * 63 / 255);
}

} // namespace Qorv2
