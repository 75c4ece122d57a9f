// The game view's answer to the player: clicks, releases, mouse moves and
// keys in every state of the view, and the hit test that turns a point into
// an object, a hotspot or a walk destination.

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"

#include "character.h"
#include "debug_channels.h"
#include "names.h"
#include "qorv2.h"
#include "view/view1.h"
#include "view/action_bar.h"
#include "world.h"

namespace Qorv2 {

namespace {

Script::ScriptExecutor &executor() {
	return Script::ScriptExecutor::instance();
}

/** Runs the scripts for the player's action. */
void runExecutor() {
	executor().run(false);
}

} // namespace

bool View1::msgMouseDown(const MouseDownMessage &msg) {
	return handleInput(msg);
}

bool View1::msgMouseUp(const MouseUpMessage &msg) {
	return handlePanelRelease(msg);
}

// Each action is turned into an ordinary input at the current mouse position: 1 and 2 are left and
// right clicks, 3 is Escape, 4 and 5 are the 'i' and 'n' keys, 6 steps the speed, 7 opens the menu
// dialog and 8 the map.
bool View1::msgAction(const ActionMessage &msg) {
	const Common::Point pos = g_system ? g_system->getEventManager()->getMousePos() : Common::Point();
	switch (msg._action) {
	case 1:
		return handleInput(MouseDownMessage(0, pos));
	case 2:
		return handleInput(MouseDownMessage(1, pos));
	case 3: {
		KeypressMessage escape;
		escape.keycode = Common::KEYCODE_ESCAPE;
		escape.ascii = 27;
		return msgKeypress(escape);
	}
	case 4:
	case 5: {
		KeypressMessage key;
		key.ascii = msg._action == 4 ? 'i' : 'n';
		key.keycode = (Common::KeyCode)key.ascii;
		return msgKeypress(key);
	}
	case 6:
		_engine->setGameSpeedMode((uint16)(_engine->gameSpeedMode() + 1));
		debug("Game speed mode: %u", _engine->gameSpeedMode());
		return true;
	case 7: {
		Script::ScriptExecutor &x = executor();
		// With the mouse disabled, the menu opens only while a script is running, and the disabled
		// mode is saved so that it can be restored.
		if (x._cursorMode == Script::kMouseDisabled) {
			if (!x.state())
				return true;
			_savedCursorMode = Script::kMouseDisabled;
			_engine->setCursorMode(Script::kMousePanelCursor);
		}
		_engine->openMainMenuDialog();
		updateCursor(nullptr);
		return true;
	}
	case 8:
		// The map opens only when idle, outside view mode 1, and with the mouse enabled.
		if (_viewMode != 1 && !executor().state() && executor()._cursorMode != Script::kMouseDisabled)
			enterMapMode();
		return true;
	default:
		return false;
	}
}

// A left click goes through a chain of handlers in priority order: help view, action bar,
// save/load panel, idle box, other panels, running script, walk mode, and finally interaction with
// a hit object or hotspot.
bool View1::handleInput(const MouseDownMessage &msg) {
	Script::ScriptExecutor &x = executor();
	const Common::Point &pos = msg._pos;
	if (msg._button == 0) {
		if (_viewMode == 1)
			return handleHelpClick(pos);
		if (_actionBar && shouldShowActionBar() && _actionBar->isPointInUI(pos)) {
			if (x._cursorMode == Script::kMouseDisabled)
				return true;
			_actionBar->handleClick(pos, x.state() != 0);
			presentFrame();
			return true;
		}
		if (_panelState == kUiPanelSaveLoad) {
			handleOriginalSaveLoadClick(pos);
			return true;
		}
		// An idle box is closed, and the same click then goes on down the chain.
		if ((_stringBoxVisible || _speechBoxVisible) && !x.state())
			handleTextBoxInput();
		if (_panelState == kUiPanelContainer || (!x.state() && _panelState != kUiPanelNone)) {
			// The panels answer their own clicks.
			return handlePanelClick(pos);
		}
		// While a script runs, the click answers the choice or closes the boxes; its position then
		// goes to the script in _inputWords and the script resumes. A click that misses the
		// choices does nothing else.
		if (x.scriptIsExecuting() && x._cursorMode != Script::kMouseDisabled) {
			if (_dialogueChoiceActive) {
				handleDialogueChoiceClick(pos.y, pos.x);
				if (_dialogueChoiceActive)
					return true;
				handleTextBoxInput();
				dismissDialoguePanel();
			} else {
				if (_stringBoxVisible)
					handleTextBoxInput();
				if (_speechBoxVisible)
					dismissDialoguePanel();
			}
			x._inputWords.word = 0;
			x._inputWords.x = pos.x;
			x._inputWords.y = pos.y;
			x._inputWords.a = 1;
			x._inputWords.b = 0;
			runExecutor();
			return true;
		}
		// When idle, clicks at or below the top of the shown action bar are ignored here.
		if (x.state() || (shouldShowActionBar() && pos.y >= actionBarTopY()))
			return true;
		const Script::MouseMode mode = x._cursorMode;
		if (mode == Script::kMouseWalk) {
			walkToScreenPosition(pos);
			return true;
		}
		// Objects take precedence over hotspots. In the talk through use-inventory modes, a click
		// on nothing walks there instead.
		uint16 target = getHitObjectID(pos);
		if (!target)
			target = _engine->getHotspotAtPoint(pos);
		if (!target) {
			if (mode >= Script::kMouseTalk && mode <= Script::kMouseUseInventory)
				walkToScreenPosition(pos);
			return true;
		}
		debugC(1, kDebugScript, "*** New interaction started");
		const uint16 actor = (uint16)Scenes::instance().mainActor;
		if (Character *c = getCharacterByIndex(actor))
			resetCharacterWalkPath(c);
		// Only in use-inventory mode are the selected item and the second target kept for the
		// script.
		if (mode != Script::kMouseUseInventory) {
			x._interactionTarget2 = 0;
			_inventorySelection = nullptr;
		}
		x._interactionTarget1 = target;
		runExecutor();
		// Cleared after the run, so that later runs do not see a stale target.
		x._interactionTarget1 = 0;
		return true;
	}
	if (msg._button != 1)
		return false;
	if (_viewMode == 1)
		return true;
	// When idle, a right click toggles the main menu if there is no persistent bar; otherwise it
	// cycles the cursor, but only if the bar is shown or a panel exists.
	if (!x.state()) {
		if (x._cursorMode == Script::kMouseDisabled)
			return true;
		if (!hasPersistentActionBar()) {
			if (_panelState == kUiPanelMainMenu)
				closeMainMenu();
			else
				openMainMenu(pos);
			updateCursor(nullptr);
			return true;
		}
		if (shouldShowActionBar() || _engine->hasPanel())
			cycleCursorMode();
		return true;
	}
	// While a script runs, a right click is ignored during any box or wait. Otherwise it opens the
	// menu dialog or the original save/load panel, as the "original_menus" setting chooses.
	if (_speechBoxVisible || _dialogueChoiceActive || _stringBoxVisible || x._overlayTextActive || x._soundWait ||
	    x._musicWait || x._adlibWait || x._objectAnimWait || x._specialAnimWait || x._deltaWait ||
	    x._deltaSpeedWait || x._initPass || x._frameWaitActive)
		return true;
	_savedCursorMode = x._cursorMode;
	if (!ConfMan.getBool("original_menus")) {
		_engine->setCursorMode(Script::kMousePanelCursor);
		_engine->openMainMenuDialog();
		updateCursor(nullptr);
	} else {
		openOriginalSaveLoadPanel();
	}
	return true;
}

// A release matters only after a press on a panel button, and the pressed index is cleared either
// way. While a script runs, only the save/load panel reacts.
bool View1::handlePanelRelease(const MouseUpMessage &msg) {
	(void)msg;
	Script::ScriptExecutor &x = executor();
	uint16 &p = _pressedPanelButton;
	if (_panelState == kUiPanelNone || !p)
		return false;
	if (x.state() && _panelState != kUiPanelSaveLoad)
		return true;
	// Every main-menu button closes it. In the inventory or container only button 6 does, the last
	// of six, and in save/load only button 7.
	const bool closes = _panelState == kUiPanelMainMenu ||
	                    ((_panelState == kUiPanelInventory || _panelState == kUiPanelContainer) && p == 6) ||
	                    (_panelState == kUiPanelSaveLoad && p == 7);
	p = 0;
	if (!closes) {
		redraw();
		return true;
	}
	switch (_panelState) {
	case kUiPanelInventory:
		_panelState = kUiPanelNone;
		_inventoryScroll = 0;
		_engine->setCursorMode(_savedCursorMode);
		updateCursor(nullptr);
		finishPanelCloseAfterRelease(kUiPanelInventory);
		break;
	case kUiPanelContainer: {
		_panelState = kUiPanelNone;
		_inventoryScroll = 0;
		_inventorySelection = nullptr;
		x._itemTaken = x._itemGiven = false;
		GameObject *actor = GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
		// Closing the container keeps the main actor as the inventory source; any other source
		// goes back to object 1.
		if (!_inventorySource || _inventorySource != actor)
			setInventorySource(GameObjects::getObjectByIndex(1));
		_engine->setCursorMode(x._inventoryReturnMode);
		updateCursor(nullptr);
		x._inventoryOpenedByScript = false;
		x._inventoryHolder = 0;
		x.restoreOpenInventoryScriptContext();
		finishPanelCloseAfterRelease(kUiPanelContainer);
		break;
	}
	case kUiPanelMainMenu: {
		const bool map = _mapRequested;
		_panelState = kUiPanelNone;
		_mapRequested = false;
		finishPanelCloseAfterRelease(kUiPanelMainMenu);
		// The requested map mode is entered only after the menu's close has finished.
		if (map)
			enterMapMode();
		break;
	}
	default:
		closeOriginalSaveLoadPanel();
		_releaseGuard = false;
		x._itemTaken = x._itemGiven = false;
		redraw();
		break;
	}
	return true;
}

void View1::finishPanelCloseAfterRelease(uint16 closed) {
	Script::ScriptExecutor &x = executor();
	// While another panel request is pending, the cursor is left for that panel to set.
	if (!_pendingPanelRequest) {
		_engine->setCursorMode(_savedCursorMode);
		updateCursor(nullptr);
	}
	_releaseGuard = false;
	redraw();
	// The script resumes only after the inventory or container closes.
	if (closed != kUiPanelSaveLoad && closed != kUiPanelMainMenu)
		runExecutor();
	x._itemTaken = x._itemGiven = false;
}

bool View1::msgMouseMove(const MouseMoveMessage &msg) {
	const Common::Point &p = msg._pos;
	// Hover area and hotspot are recorded on every move, even when no bar is shown.
	_hoverArea = p.x >= 0 && p.y >= 0 ? executor().getAreaAtPoint((uint16)p.x, (uint16)p.y) : 0;
	_hoverHotspot = _engine->getHotspotAtPoint(p);
	if (!_actionBar || !shouldShowActionBar())
		return true;
	// The sentence line shows the item name over the panels and the target name over the game
	// area; nothing shows below the bar's top.
	if (_actionBar->isPointInUI(p)) {
		_actionBar->handleMouseMove(p);
	} else if (_panelState == kUiPanelInventory || _panelState == kUiPanelContainer) {
		_actionBar->clearSentenceObject();
		const GameObject *item = getClickedInventoryItem(p);
		const Common::String name = item ? lookupObjectHotspotName(item->index) : Common::String();
		if (!name.empty())
			_actionBar->updateSentenceLine(name);
	} else if (p.y < actionBarTopY()) {
		_actionBar->clearSentenceObject();
		uint16 target = getHitObjectID(p);
		if (!target)
			target = _engine->getHotspotAtPoint(p);
		const Common::String name = lookupInteractionDisplayName(target);
		if (!name.empty())
			_actionBar->updateSentenceLine(name);
	}
	return true;
}

void View1::cycleCursorMode() {
	_engine->nextCursorMode();
	// A new verb starts a fresh sentence, so the selected item and the second target are dropped.
	_inventorySelection = nullptr;
	executor()._interactionTarget2 = 0;
	if (_actionBar && shouldShowActionBar())
		_actionBar->syncActiveVerbFromCursorMode();
	updateCursor(nullptr);
	presentFrame();
}

bool View1::msgKeypress(const KeypressMessage &msg) {
	Script::ScriptExecutor &x = executor();
	// Escape skips a skippable section while a script runs, and the script resumes only if the
	// skip succeeded.
	if (msg.keycode == Common::KEYCODE_ESCAPE && x._skippable && x.state()) {
		if (x.skipToEndOfSkippableSection())
			runExecutor();
		return true;
	}
	// Any key closes a box that has no choices and resumes the script.
	if ((_stringBoxVisible || _speechBoxVisible) && !_dialogueChoiceActive) {
		handleTextBoxInput();
		dismissDialoguePanel();
		runExecutor();
		return true;
	}
	if (!x.state() && x._cursorMode != Script::kMouseDisabled) {
		if (msg.ascii == 'i') {
			if (!hasPersistentActionBar()) {
				if (_panelState == kUiPanelInventory)
					closeInventory();
				else
					openInventory(GameObjects::getObjectByIndex(1));
			} else if (_panelState == kUiPanelContainer) {
				closeInventory();
			}
		} else if (msg.ascii == 'n') {
			if (!hasPersistentActionBar()) {
				openMainMenu(g_system ? g_system->getEventManager()->getMousePos() : Common::Point());
			} else if (shouldShowActionBar()) {
				cycleCursorMode();
			}
		}
	}
	// A digit n from 1 to 9 picks choice n when n is at most the choice count; with 3 choices, '4'
	// is ignored.
	if (msg.ascii >= '1' && msg.ascii <= '9' && (uint)(msg.ascii - '0') <= _dialogueChoiceCount &&
	    _dialogueChoiceActive) {
		handleTextBoxInput();
		dismissDialoguePanel();
		_dialogueChoiceActive = false;
		triggerDialogueChoice((uint)(msg.ascii - '0'));
		x._inputWords.a = 1;
		x._inputWords.word = 0;
		x._inputWords.b = 0;
		runExecutor();
	}
	return true;
}

// The sorted list is walked from the back, so the nearest object is tested first. Only live
// characters count. The pixel under the point must be nonzero, and the depth map there must be
// below the low byte of the object's y. A hit returns 0x400 plus the object index; no hit returns
// 0.
uint16 View1::getHitObjectID(const Common::Point &p) {
	collectSceneObjects();
	const Qorv2Engine &e = *_engine;
	for (int i = _sortedObjectCount; i >= 1; i--) {
		const GameObject *o = GameObjects::getObjectByIndex(_sortedObjects[i]);
		Character *c = o ? getCharacterByIndex(o->index) : nullptr;
		if (!c || c->_removed || c->_object != o)
			continue;
		AnimFrame frame;
		if (!c->fillCurrentAnimationFrame(0, frame) || frame.pixels.size() < (uint32)frame.width * frame.height)
			continue;
		// The frame is placed by its bottom-middle offset at 100 percent, with no perspective
		// scaling.
		const Common::Point anchor = frame.getBottomMiddleOffset(100);
		const int16 lx = (int16)(p.x - (o->position.x - anchor.x));
		const int16 ly = (int16)(p.y - (o->position.y - anchor.y));
		if (lx < 0 || lx >= frame.width || ly < 0 || ly >= frame.height || !frame.pixels[ly * frame.width + lx])
			continue;
		const Graphics::ManagedSurface &depth = e._depthMap;
		if (p.x >= 0 && p.y >= 0 && p.x < e.screenWidth() && p.y < e.screenHeight() && p.x < depth.w &&
		    p.y < depth.h && *(const byte *)depth.getBasePtr(p.x, p.y) >= (o->position.y & 0xFF))
			continue;
		return (uint16)(0x400 + o->index);
	}
	return 0;
}

void View1::walkToScreenPosition(const Common::Point &p) {
	const uint16 actor = (uint16)Scenes::instance().mainActor;
	// Only the scene's main actor walks, and only when its index is in 1..512 and its character is
	// bound to that object. The target is saved into the executor's walk state.
	Character *c = actor >= 1 && actor <= 512 ? getCharacterByIndex(actor) : nullptr;
	if (!c || !c->_object || c->_object->index != actor) {
		debugC(1, kDebugScript, "Ignoring walk click without active actor character in the scene");
		return;
	}
	c->setWalkTarget(p, true);
	executor().saveWalkRuntime(c, c->_object);
}

} // namespace Qorv2
