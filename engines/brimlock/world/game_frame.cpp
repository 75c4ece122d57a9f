// One composed game frame (camera, background, sprites, zones) and what the
// player's clicks and keys do in the scene.

#include "brimlock.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/events.h"
#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// Builds each game frame and turns the player's pointer and keys into actions in the scene.
// updateScreen runs once per frame. It moves the camera toward the followed actor, redraws the
// background, and draws sprites clipped to the view band. It then draws texts and dialog, runs
// palette tasks and frame sounds, and updates the zones under the pointer for the current cursor.
// handleSceneClick and handleWalkKeys read _cursorNumber and the hovered zone to choose between a
// zone action and a walk of the main actor. setUserInput keeps a nested lock count that
// actorEntersScene raises while an entry script runs.
const int16 kViewTop = 82;
const int16 kViewBottom = 397;
const int16 kCursorDefault = 0;
const int16 kCursorLook = 1;
const int16 kCursorExit = 3;
const int16 kCursorItem = 12;

/** Moves `camera` by `delta` and keeps it within 0 .. `limit`. */
int16 moveCamera(int16 camera, int32 delta, int32 limit) {
	int32 moved = camera + delta;
	// The upper limit is applied only when moving forward, while the floor of 0 applies in both
	// directions: camera 300, delta 80, limit 320 gives 380, clamped to 320.
	if (delta > 0 && moved > limit)
		moved = limit;
	if (moved < 0)
		moved = 0;
	return (int16)moved;
}

} // namespace

void BrimlockEngine::setCameraFollowsActor(int16 actor) {
	_cameraFollowActorIndex = actor;
	// Centring is deferred: the next updateScreen sees the flag, centres on the actor and forces a
	// full background redraw.
	_cameraCenterPending = true;
}

void BrimlockEngine::updateCameraFollowing() {
	if (!isActorInUse(_cameraFollowActorIndex) || !_backgroundPicture || _cameraLocked || !_backgroundScrollable)
		return;
	const ActorSprite &s = _actorSprites[_cameraFollowActorIndex];
	const int32 vx = s.x + _cameraFollowOffsetX - _backgroundScreenX - _cameraX;
	const int32 vy = s.y + _cameraFollowOffsetY - _cameraY - _backgroundScreenY;
	const int32 w = _backgroundVisibleWidth, h = _backgroundVisibleHeight;
	const int32 maxX = MAX<int32>(_backgroundWidth - w, 0), maxY = MAX<int32>(_backgroundHeight - h, 0);
	// Outside scrolling mode the camera closes half the gap between the actor and the view centre
	// on each call, easing toward it: with w 640 and vx 420, delta is (420 - 320) / 2 = 50.
	if (!_scrolling) {
		_cameraX = moveCamera(_cameraX, (vx - w / 2) / 2, maxX);
		_cameraY = moveCamera(_cameraY, (vy - h / 2) / 2, maxY);
		return;
	}
	const int16 oldX = _cameraX, oldY = _cameraY;
	// In scrolling mode the camera jumps by half a view only when the actor is within a tenth of
	// an edge: with w 640 the margin is 64, so vx above 576 moves the camera 320 right, and the
	// background is redrawn only if a jump moved it.
	const int32 mx = w / 10, my = h / 10;
	if (vx > w - mx)
		_cameraX = moveCamera(_cameraX, w / 2, maxX);
	else if (vx < mx)
		_cameraX = moveCamera(_cameraX, -w / 2, maxX);
	if (vy > h - my)
		_cameraY = moveCamera(_cameraY, h / 2, maxY);
	else if (vy < my)
		_cameraY = moveCamera(_cameraY, -h / 2, maxY);
	if (_cameraX != oldX || _cameraY != oldY)
		updateBackground(true);
}

void BrimlockEngine::centerCameraOnFollowedActor() {
	// The flag is cleared first, so a request for an actor no longer in use is dropped, not
	// retried.
	_cameraCenterPending = false;
	if (isActorInUse(_cameraFollowActorIndex))
		updateCameraPosition(_actorSprites[_cameraFollowActorIndex].x, _actorSprites[_cameraFollowActorIndex].y);
}

void BrimlockEngine::updateScreen(bool force, int16 mouseX, int16 mouseY) {
	updateCameraFollowing();
	if (_cameraCenterPending) {
		centerCameraOnFollowedActor();
		force = true;
	}
	updateBackground(force);
	_screen->setClipRect(0, kViewTop, kScreenWidth - 1, kViewBottom);
	drawSprites(_cameraX, _cameraY);
	_screen->setClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
	updateScreenTexts();
	// A mouse coordinate of -1 means no pointer position: the dialog here and the zone updates
	// below are skipped, giving a plain redraw.
	if (mouseX != -1 && mouseY != -1)
		updateDialog(mouseX, mouseY);
	_screen->setClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
	updatePaletteTasks();
	updateActorFrameSounds();
	if (mouseX == -1 || mouseY == -1)
		return;
	switch (_cursorNumber) {
	case kCursorLook:
		if (isActorInUse(_mainActorIndex) && _mainActorFacesPointer) {
			_actors[_mainActorIndex].walkTargetX = mouseX;
			_actors[_mainActorIndex].walkTargetY = mouseY;
			setActorLookInDirection(_mainActorIndex);
		}
		updateZones(mouseX, mouseY);
		break;
	case 0:
	case 2:
	case 3:
	case 5:
	case 9:
	case 12:
		updateZones(mouseX, mouseY);
		break;
	default:
		break;
	}
}

void BrimlockEngine::walkMainActorTo(int16 x, int16 y) {
	_queuedZoneAction.state = 0;
	_keyWalkActive = false;
	if (isActorInUse(_mainActorIndex))
		actorWalkToPoint(_mainActorIndex, x, y);
}

void BrimlockEngine::handleSceneClick(int16 x, int16 y, int buttons) {
	const bool left = buttons & 1;
	const bool hasMain = isActorInUse(_mainActorIndex);
	const Zone *hovered = isValidZone(_hoveredZoneIndex) ? &_zones[_hoveredZoneIndex] : nullptr;
	switch (_cursorNumber) {
	case kCursorDefault:
		if (!hasMain) {
			checkZoneAction(left ? 1 : 6);
		} else if (hovered && hovered->actorIndex == _mainActorIndex) {
			walkMainActorTo(x, y);
		} else if (hovered && hovered->hasText) {
			// A zone with text walks the actor only when no action matched and no fallback action
			// is set; a miss while a fallback is set does nothing here.
			if (checkZoneAction(left ? 1 : 6) == -1 && _fallbackZoneActionIndex == -1)
				walkMainActorTo(x, y);
		} else if (checkZoneAction(2) == -1) {
			walkMainActorTo(x, y);
		}
		break;
	case kCursorExit:
		checkZoneAction(3);
		break;
	case kCursorItem:
		if (!left) {
			_heldInventoryItem = -1;
		} else if (hovered || !hasMain) {
			checkZoneAction(9);
		} else if (checkZoneAction(2) == -1) {
			walkMainActorTo(x, y);
		}
		break;
	default:
		return;
	}
	// Other cursors returned above, so only the handled cases wait for the button release.
	inpMouseSetWaitRelease(true);
}

bool BrimlockEngine::handleWalkKeys(int keyCode) {
	const bool arrow = keyCode == Common::KEYCODE_UP || keyCode == Common::KEYCODE_DOWN ||
	                   keyCode == Common::KEYCODE_LEFT || keyCode == Common::KEYCODE_RIGHT;
	const bool walkCursor = _cursorNumber == kCursorDefault || _cursorNumber == kCursorExit || _cursorNumber == kCursorItem;
	if (arrow) {
		if (_shiftHeld && walkCursor) {
			_queuedZoneAction.state = 0;
			// _keyWalkStarted is true only on the press that begins a key walk, and false while
			// one is already running.
			_keyWalkStarted = !_keyWalkActive;
			_keyWalkKey = keyCode;
			_keyWalkActive = true;
		} else {
			movePointerByKey(keyCode);
		}
		return true;
	}
	if (keyCode == Common::KEYCODE_KP5 && isActorInUse(_mainActorIndex) && _mainActorValid && walkCursor) {
		_queuedZoneAction.state = 0;
		inpKeybSetWaitRelease(true);
		setActorLookInDirection(_mainActorIndex);
		return true;
	}
	return false;
}

void BrimlockEngine::setUserInput(bool enable) {
	if (enable) {
		// Locks nest: each disable adds one and each enable removes one, and extra enables never
		// take the count below zero.
		if (_userInputLockCount > 0)
			_userInputLockCount--;
	} else {
		_userInputLockCount++;
	}
	_keyWalkActive = false;
}

void BrimlockEngine::death() {
	_menuActive = true;
	_gameStarted = false;
	_nextModule = -1;
	leaveScene();
	// The items were released with the module; their records go too, so nothing releases them twice.
	clearInventoryItems();
	_screen->clear();
}

void BrimlockEngine::actorEntersScene(int16 module, int16 scene, int16 node, const Common::String &pakName,
                                      int16 pakSlot, int16 frameList, int16 script) {
	// The arrival applies only when the previous module and scene match the given ones; any other
	// call does nothing.
	if (_prevModule != module || _prevScene != scene)
		return;
	const PathNode &n = _pathSystem->_nodes[node];
	if (isActorInUse(_mainActorIndex)) {
		Actor &main = _actors[_mainActorIndex];
		main.pathNodeIndex = node;
		main.sprite->x = n.x;
		main.sprite->y = n.y;
		main.sprite->scale = n.scale;
		setActorAnimation(_mainActorIndex, pakName, pakSlot, frameList, -1);
	}
	updateCameraPosition(n.x, n.y);
	setEnterSceneScript(0, script);
	if (script == -1)
		return;
	// Input stays locked by one count while the entry script runs; a matching setUserInput(true)
	// is needed to release it.
	setUserInput(false);
	startScript(0, script);
	if (isActorInUse(_mainActorIndex) && isScriptIndexValid(0, script)) {
		Script &s = _scriptPrograms[0].scripts[script];
		s.status = kScriptWaitActorIdle;
		s.waitActorIndex = _mainActorIndex;
	}
}

void BrimlockEngine::requestAutoSave(const Common::String &pakName, int16 pakSlot, const Common::String &textKey) {
	_autoSaveRequested = true;
	_autoSavePakName = pakName;
	_autoSavePakSlot = pakSlot;
	_autoSaveTextKey = textKey;
}

void BrimlockEngine::performAutoSave() {
	const int16 slot = loadTextResource(_autoSavePakName, _autoSavePakSlot);
	const TextItem &item = _resourceManager->get<TextResource>(slot)->getText(_autoSaveTextKey);
	// The description is the first line of the first page, or empty when the entry has none; it is
	// held in its own string before the text resource is unloaded.
	const Common::String description = item._pages.empty() || item._pages[0].empty() ? Common::String()
	                                                                                 : item._pages[0][0];
	_resourceManager->unload(slot);
	const Common::String message = getGlobalText("S_SCE");
	debug("AUTOSAVE: [%s] (%s)", description.c_str(), message.c_str());
	if (_defaultFontIndex >= 0) {
		const TextDisplayColor &colors = _textDisplayColors[1];
		setFontColors(_defaultFontIndex, colors.inkColor, colors.outlineColor);
		setActiveFont(_defaultFontIndex);
	}
	clearTextStrip();
	// The message goes into the text strip below the view, and the screen is updated before the
	// save so the message is visible while saving.
	drawTextEx(0, kScreenWidth - 1, 398, kScreenHeight - 1, message);
	_screen->update();
	saveGameState(getAutosaveSlot(), description, true);
}

} // namespace Brimlock
