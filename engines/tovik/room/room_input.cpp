// The part loop: one frame of a room, the room's input (verbs, objects, the
// action sentence), the action tables and walking to the object.

#include "backend/system.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Index 0 colours the sentence while it is built and index 1 while its action runs. Floppy uses
// the colours loaded from resource 0x4DE instead.
const uint8 kSentenceColorIndex[3] = {0xFD, 0xFB, 0xF1};

// Object kinds also select a 38-byte row in the action tables (38 * kind).
constexpr int kRoomObjectKind = 2;
constexpr int kInventoryKind = 1;

} // namespace

// An offset outside the table reads as 0, which callers take as no verb, no action or no walk.
uint8 TovikEngine::roomActionByte(int offset) const {
	return offset >= 0 && offset < kRoomActionTableSize ? _roomActionTable[offset] : 0;
}

// The mask byte under the pointer selects an area record, and that record names the object.
int TovikEngine::getRoomObjectAt(int x, int y) const {
	if (x < 0 || x >= kScreenWidth || y < 0 || y >= kRoomHeight)
		return 0;
	return _roomObjectAreas[_roomMaskLayer[y * kScreenWidth + x]].object;
}

int TovikEngine::getRoomObjectDefaultVerb(int object) const {
	const int32 *col = _roomDataOffsets.col;
	return roomActionByte(col[4] + col[5] - col[6] + object);
}

// Only verbs 5 and 8 can take a second object, each looking in its own table by kind and object.
bool TovikEngine::takesSecondObject(int kind, int object, int verb) const {
	const int32 *col = _roomDataOffsets.col;
	if (verb == 5)
		return roomActionByte(col[10] + 38 * kind + object) != 0;
	if (verb == 8)
		return roomActionByte(col[10] - col[7] + col[8] + 38 * kind + object) != 0;
	return false;
}

// The first object picks row r and the second object picks column c. Each cell is 2 bytes: the
// action code, then the walk mode. With r = 3, c = 4 and stride 20, the cell is base + 60 + 8.
int TovikEngine::twoObjectActionCell(int preposition) const {
	const int32 *col = _roomDataOffsets.col;
	const int c = roomActionByte(col[9] + 38 * _currentAction.object2Kind + _currentAction.object2);
	const int r = roomActionByte(col[10] + 38 * _currentAction.object1Kind + _currentAction.object1);
	const int stride = preposition == 2 && _actionStrideOverride ? _actionStrideOverride : col[11];
	return (preposition == 1 ? col[7] : col[8]) + r * stride + 2 * c;
}

// Restores the walk that was saved when the loop was left.
void TovikEngine::enterPartLoop() {
	if (!_gameState.dialogueTextRunning)
		showCursor();
	_gameState.walkInProgress = _savedWalkInProgress;
	_savedWalkInProgress = false;
	if (_edition == 1 && _stepCounter > 9) {
		ADD_DIALOGUE_TEXT(0x68, 2, 0);
		ADD_DIALOGUE_TEXT(0x6A, 2, 0);
		SET_DIALOGUE_TEXT(1, 2);
		startTovikDialogue();
	}
}

// Input comes first, and a pending load stops the frame before room updates run. Walking runs on
// every 16th tick and dialogue on ticks 16 mod 32, so both run on those ticks.
void TovikEngine::runPartLoop() {
	handleRoomInput();
	if (_loadPending)
		return;
	if (_gameTicks % 16 == 0)
		handleRoomTovikWalk();
	if (_gameTicks % 32 == 16)
		handleRoomDialogue();
	if (_gameTicks % 8 == 0 && _inventoryScrolling)
		scrollInventory();
	if (_gameTicks == 0)
		handleTovikIdleAnimation();
	if (_updateRoomBackground)
		(this->*_updateRoomBackground)();
	waitForTimer(-1, true, 0);
}

// The idle animation starts with one chance in ten, since getRandomNumber(9) returns 0 to 9. It
// ends on the next call, or as soon as a dialogue or walk is running.
void TovikEngine::handleTovikIdleAnimation() {
	if (_gameState.dialogueTextRunning || _gameState.walkInProgress) {
		_gameState.idleAnimationRunning = false;
	} else if (_gameState.idleAnimationRunning) {
		updateTovikIdleAnimation(0);
		_gameState.idleAnimationRunning = false;
	} else if (_rnd.getRandomNumber(9) == 0) {
		updateTovikIdleAnimation(1);
		_gameState.idleAnimationRunning = true;
	}
}

void TovikEngine::handleRoomInventoryScroll() {
	if (_inventoryScrolling)
		scrollInventory();
}

// Clears the per-room overrides so the next room starts without them.
void TovikEngine::leavePartLoop() {
	_roomClickFix.enabled = false;
	_actionStrideOverride = 0;
	_resumeDialogueId = 0;
	hideCursor();
	partMainSetExecuteAction(1, nullptr);
	_updateRoomBackground = nullptr;
}

// Codes 0 to 100 go to handler 0 and codes 101 to 199 to handler 1. For example, action 150 uses
// handler 1.
bool TovikEngine::executeAction(int action) {
	debugC(kDebugEngine, "executeAction %d", action);
	if (action < 0 || action >= 200) {
		warning("executeAction() invalid action %d", action);
		return false;
	}
	ActionHandler handler = _executeActionHandler[action > 100 ? 1 : 0];
	if (!handler) {
		warning("executeAction() no handler for action %d", action);
		return false;
	}
	(this->*handler)(action);
	return true;
}

// Verb 1 is the state after a reset.
void TovikEngine::clearAction(bool redraw) {
	if (redraw) {
		if (isFloppy() && _hoverVerb != -1) {
			redrawVerb((uint8)_hoverVerb, false);
			_hoverVerb = -1;
		}
		redrawVerb(_currentAction.verb, false);
	}
	memset(&_currentAction, 0, sizeof(_currentAction));
	_currentAction.verb = 1;
}

// Clears the 11 sentence rows from y = 144 and centres the text, starting at x = 0 when it is too
// wide.
void TovikEngine::drawActionSentence(const char *text, uint8 color) {
	fillScreenRows(144, 11, 0);
	const int width = _sentenceFont->getStringWidth(text);
	_sentenceFont->drawStringIn(_screenLayer, 205, text, MAX(0, (kScreenWidth - width) / 2), 144, color, -1, -1);
}

// With verb 1 and the pointer below the room, the object is dropped, so only the verb is shown.
// Object numbers past the name tables show as empty names.
void TovikEngine::formatActionSentence(uint8 colorIndex) {
	if (_currentAction.verb == 1 && _input.mouseY >= 144)
		_currentAction.object1 = 0;
	Common::String text(_verbsName[MIN<int>(_currentAction.verb, 8)]);
	auto objectName = [&](uint8 object, uint8 kind) -> const char * {
		if (kind == kInventoryKind)
			return object < 37 ? _globalObjectNames[object] : "";
		return object < 20 ? _roomObjectNames[object] : "";
	};
	if (_currentAction.object1) {
		text += " ";
		text += objectName(_currentAction.object1, _currentAction.object1Kind);
		if (_currentAction.preposition >= 1 && _currentAction.preposition <= 3) {
			text += " ";
			text += _verbPrepositions[_currentAction.preposition - 1];
			if (_currentAction.object2) {
				text += " ";
				text += objectName(_currentAction.object2, _currentAction.object2Kind);
			}
		}
	}
	// Cuts the sentence to 511 characters.
	if (text.size() > 511)
		text = Common::String(text.c_str(), 511);
	drawActionSentence(text.c_str(), sentenceColor(colorIndex));
}

uint8 TovikEngine::sentenceColor(int index) const {
	index = CLIP(index, 0, 2);
	return isFloppy() ? _floppySentenceColors[index] : kSentenceColorIndex[index];
}

// On floppy, the verb panel shows the default verb of the room object under the pointer, or verb 4
// over the inventory. It is redrawn only when that verb changes.
void TovikEngine::updateHoverVerbHighlight() {
	int v = -1;
	const int x = _input.mouseX, y = _input.mouseY;
	if (!_verbPickActive && !_gameState.dialogueTextRunning && !_input.leftClick) {
		if (y >= 0 && y <= 143 && x >= 0 && x < kScreenWidth)
			v = getRoomObjectDefaultVerb(getRoomObjectAt(x, y));
		else if (y >= 170 && y <= 197)
			v = 4;
	}
	if (v == _hoverVerb)
		return;
	redrawVerb((uint8)(_hoverVerb == -1 ? _currentAction.verb : _hoverVerb), false);
	redrawVerb((uint8)(v == -1 ? _currentAction.verb : v), true);
	_hoverVerb = v;
}

// Puts the pointer back where the pick began and clears the pick flags and clicks.
void TovikEngine::endVerbPick() {
	_input.rightRelease = 0;
	_verbPickActive = false;
	_input.pickLeft = _input.pickRight = _input.leftClick = 0;
	_input.mouseX = (int16)_verbPickX;
	_input.mouseY = (int16)_verbPickY;
	g_system->warpMouse(_verbPickX, _verbPickY);
}

// The first verb is chosen in this order: the room object's default when it is 2 or more, verb 4
// over the inventory, verb 5 when the current verb is 1, otherwise the default. A result of 0
// leaves the verb as it is.
void TovikEngine::beginRightButtonVerbPick() {
	_verbPickActive = true;
	_verbPickX = _input.mouseX;
	_verbPickY = _input.mouseY;
	_input.pickLeft = _input.pickRight = 0;
	const int x = _verbPickX, y = _verbPickY;
	const bool inRoom = y >= 0 && y <= 143;
	const bool inInventory = y >= 170 && y <= 199 && x >= 20 && x <= 298;
	const int roomObject = inRoom ? getRoomObjectAt(x, y) : 0;
	const int defaultVerb = inRoom ? getRoomObjectDefaultVerb(roomObject) : 0;
	int v;
	if (inRoom && defaultVerb >= 2)
		v = defaultVerb;
	else if (inInventory)
		v = 4;
	else if (_currentAction.verb == 1)
		v = 5;
	else
		v = defaultVerb;
	if (v != _currentAction.verb && v != 0) {
		redrawVerb(_currentAction.verb, false);
		redrawVerb((uint8)v, true);
		_currentAction.verb = (uint8)v;
	}
	_currentAction.preposition = 0;
	_currentAction.object2 = 0;
	if (inInventory) {
		_currentAction.object1 = (uint8)getObjectFromInventory(x);
		_currentAction.object1Kind = kInventoryKind;
	} else if (inRoom) {
		_currentAction.object1 = (uint8)roomObject;
		_currentAction.object1Kind = kRoomObjectKind;
	}
	updateRightButtonVerbPick();
}

// Each pick step moves one verb, between 2 (1 on floppy) and 8. When the object has no action for
// the verb, the sentence is drawn without the object, and the object is then kept for the next
// step.
void TovikEngine::updateRightButtonVerbPick() {
	const int before = _currentAction.verb;
	if (_input.pickLeft) {
		_input.pickLeft = 0;
		_currentAction.verb = (uint8)MAX(before - 1, isFloppy() ? 1 : 2);
	}
	if (_input.pickRight) {
		_input.pickRight = 0;
		_currentAction.verb = (uint8)MIN(_currentAction.verb + 1, 8);
	}
	if (_currentAction.verb != before) {
		redrawVerb((uint8)before, false);
		redrawVerb(_currentAction.verb, true);
	}
	const int object = _currentAction.object1;
	int code = 0;
	if (object && _currentAction.object1Kind == kInventoryKind && object < 37)
		code = inventoryActionCode(object, _currentAction.verb);
	else if (object)
		code = roomActionByte(_roomDataOffsets.col[6] + 20 * object + 2 * _currentAction.verb);
	if (code) {
		formatActionSentence(0);
	} else {
		_currentAction.object1 = 0;
		formatActionSentence(0);
		_currentAction.object1 = (uint8)object;
	}
}

// Pause, options and line skipping are handled even while input to the room is blocked. Skipping a
// line ends it by setting elapsed to its duration.
void TovikEngine::handleRoomInput() {
	InputState &in = _input;
	if (in.escape && !_quitRequested)
		in.escape = 0;
	if (in.pause) {
		in.pause = 0;
		handlePause();
	}
	if (in.options) {
		in.options = 0;
		handleOptionsMenu();
	}
	if (in.skipLine) {
		if (_gameState.dialogueTextRunning) {
			_dialogueState.elapsed = _dialogueState.duration;
			stopDialogueSpeech();
		}
		in.skipLine = 0;
		in.leftClick = 0;
	}
	if (_verbPickActive && in.rightRelease)
		endVerbPick();
	if (!_cursorVisible || _gameState.dialogueTextRunning || _inventoryScrolling)
		return;
	const int x = in.mouseX, y = in.mouseY;
	const bool floppy = isFloppy();
	if (floppy) {
		updateHoverVerbHighlight();
		// The bottom floppy rows page the inventory: a left click goes back and a right click goes
		// forward.
		if (!_verbPickActive && y >= 198) {
			if (in.leftClick)
				pageFloppyInventory(false);
			else if (in.rightClick)
				pageFloppyInventory(true);
			in.leftClick = in.rightClick = in.rightRelease = 0;
			return;
		}
		if (in.rightClick) {
			in.rightClick = 0;
			int v = 0;
			if (y >= 0 && y <= 143)
				v = getRoomObjectDefaultVerb(getRoomObjectAt(x, y));
			else if (y >= 170 && y <= 197 && getObjectFromInventory(x))
				v = 4;
			if (v >= 1 && v <= 8) {
				redrawVerb((uint8)(_hoverVerb == -1 ? _currentAction.verb : _hoverVerb), false);
				_currentAction.object1 = _currentAction.object2 = _currentAction.preposition = 0;
				_hoverVerb = v;
				_currentAction.verb = (uint8)v;
				redrawVerb((uint8)v, true);
				// A floppy right click selects the default verb and then counts as a left click at
				// the same spot, so the action follows at once.
				in.leftClick = 1;
			}
		}
	} else if (in.rightClick) {
		in.rightClick = 0;
		if (!_verbPickActive)
			beginRightButtonVerbPick();
	}
	if (_verbPickActive) {
		if (in.rightRelease)
			endVerbPick();
		else
			updateRightButtonVerbPick();
		return;
	}
	in.rightRelease = 0;

	// The verbs panel.
	if (y >= 156 && y <= (floppy ? 166 : 167)) {
		if (!in.leftClick)
			return;
		// On floppy, verbs are 40 pixels wide from verb 1. On CD, they are 46 pixels wide from
		// verb 2, with the last 2 pixels a gap giving 0. For example, CD x = 100 gives 100 % 46 =
		// 8, so verb 100 / 46 + 2 = 4.
		const int verb = floppy ? x / 40 + 1 : (x % 46 < 44 ? x / 46 + 2 : 0);
		if (verb != _currentAction.verb) {
			redrawVerb(_currentAction.verb, false);
			redrawVerb((uint8)verb, true);
		}
		_currentAction.verb = (uint8)MIN(verb, 8);
		_currentAction.object1 = _currentAction.object1Kind = 0;
		_currentAction.object2 = _currentAction.object2Kind = 0;
		_currentAction.preposition = 0;
		formatActionSentence(0);
		in.leftClick = 0;
		return;
	}
	// The CD inventory arrows.
	if (!floppy && (x < 15 || x > 304) && y >= 172 && y <= 197) {
		if (y <= 183) {
			if (in.leftClick && _inventoryInfo.firstVisible() > 1) {
				_inventoryInfo.firstVisible() = (uint8)MAX(1, _inventoryInfo.firstVisible() - 7);
				drawInventory(_inventoryInfo.firstVisible(), 2);
			}
			in.leftClick = 0;
			return;
		}
		if (y >= 186) {
			if (in.leftClick && _inventoryInfo.firstVisible() + 6 < _inventoryInfo.count()) {
				_inventoryInfo.firstVisible() = (uint8)(_inventoryInfo.firstVisible() + 7);
				drawInventory(_inventoryInfo.firstVisible(), 1);
			}
			in.leftClick = 0;
			return;
		}
	}

	// Without a click, only the hovered sentence is updated, and not while an action code is
	// waiting.
	bool clickMode = false;
	if (!in.leftClick) {
		if (_currentAction.actionCode)
			return;
	} else if (_gameState.walkInProgress) {
		// A click during a walk is taken only when the walk points on both sides of the current
		// one lie in a walk area.
		const int cur = _walkDataCurrentIndex;
		const WalkData &before = _walkData[CLIP(cur - 1, 0, kMaxWalkIndex)];
		const WalkData &after = _walkData[CLIP(cur + 1, 0, kMaxWalkIndex)];
		_walkFromX = before.x;
		_walkFromY = before.y;
		if (!getWalkArea(before.x, before.y) || !getWalkArea(after.x, after.y))
			return;
		in.leftClick = 0;
		clickMode = true;
	} else {
		in.leftClick = 0;
		clickMode = true;
	}

	const int32 *col = _roomDataOffsets.col;
	ActionState &a = _currentAction;
	int cell = -1;
	// Rows 144 to 169, the sentence and the verbs, are not objects.
	if (y >= 144 && y <= 169)
		return;
	if (y < 144) {
		const int o = getRoomObjectAt(x, y);
		if (!a.preposition) {
			a.object1 = (uint8)o;
			a.object1Kind = kRoomObjectKind;
			// For verbs 5 and 8, a first object that takes a second one sets preposition 1 or 2 on
			// a click. The next object clicked then fills object2.
			if ((a.verb == 5 || a.verb == 8) && takesSecondObject(kRoomObjectKind, o, a.verb)) {
				formatActionSentence(0);
				if (clickMode)
					a.preposition = a.verb == 5 ? 1 : 2;
				return;
			}
			a.actionCode = roomActionByte(col[6] + 20 * o + 2 * a.verb);
			if (!a.actionCode)
				a.object1 = 0;
		} else {
			a.object2 = (uint8)o;
			a.object2Kind = kRoomObjectKind;
			if (o == a.object1 && a.object1Kind == kRoomObjectKind)
				a.object2 = 0;
			cell = twoObjectActionCell(a.preposition);
			a.actionCode = roomActionByte(cell);
		}
	} else {
		if (y > (floppy ? 197 : 199))
			return;
		const int o = getObjectFromInventory(x);
		if (!a.preposition) {
			a.object1 = (uint8)o;
			a.object1Kind = kInventoryKind;
			if ((a.verb == 5 || a.verb == 8) && takesSecondObject(kInventoryKind, o, a.verb)) {
				formatActionSentence(0);
				if (clickMode)
					a.preposition = a.verb == 5 ? 1 : 2;
				return;
			}
			a.actionCode = inventoryActionCode(o, a.verb);
		} else {
			a.object2 = (uint8)o;
			a.object2Kind = kInventoryKind;
			if (o == a.object1 && a.object1Kind == kInventoryKind)
				a.object2 = 0;
			cell = twoObjectActionCell(a.preposition);
			a.actionCode = roomActionByte(cell);
		}
	}

	// Hovering draws the sentence but leaves no second object or pending action code.
	if (!clickMode) {
		formatActionSentence(0);
		a.object2 = 0;
		a.actionCode = 0;
		return;
	}
	debugC(kDebugEngine, "handleRoomInput() actionCode %d", a.actionCode);
	// An empty action resets the action. On floppy, a failed inventory click also selects verb 4.
	if (!a.actionCode) {
		debugC(kDebugEngine, "handleRoomInput() actionCode is 0, clearing action");
		const int kind = a.preposition ? a.object2Kind : a.object1Kind;
		if (floppy && _hoverVerb != -1) {
			redrawVerb((uint8)_hoverVerb, false);
			_hoverVerb = -1;
		}
		redrawVerb(a.verb, false);
		memset(&a, 0, sizeof(a));
		a.verb = 1;
		if (floppy && kind == kInventoryKind) {
			a.verb = 4;
			redrawVerb(4, true);
		}
		return;
	}
	formatActionSentence(1);
	// A two-object cell's walk mode from 2 to 8 walks to the object held in the action state's
	// byte at walkMode - 1.
	if (cell >= 0) {
		a.walkMode = roomActionByte(cell + 1);
		if (a.walkMode >= 2 && a.walkMode <= 8) {
			startActionWalk(true, a.byteAt(a.walkMode - 1), true);
			return;
		}
		a.walkMode = 0;
	} else if (a.object1Kind == kRoomObjectKind) {
		a.walkMode = roomActionByte(col[6] + 20 * a.object1 + 2 * a.verb + 1);
	} else {
		a.walkMode = 0;
	}
	if (a.walkMode == 0) {
		hideCursor();
		debugC(kDebugEngine, "handleRoomInput() executing action with actionCode %d", a.actionCode);
		const int16 part = _currentPart;
		executeAction(a.actionCode);
		if (!_gameState.dialogueTextRunning)
			showCursor();
		// Verbs are redrawn only when the action did not change the part.
		clearAction(_currentPart == part);
		return;
	}
	startActionWalk(a.object1 != 0, a.object1, false);
}

void TovikEngine::startActionWalk(bool toObject, int object, bool twoObjectWalk) {
	const int32 *col = _roomDataOffsets.col;
	if (toObject) {
		const int pos = col[4] + 2 * object;
		// The target is stored as a little-endian pixel offset y * kScreenWidth + x. For example,
		// 50 * kScreenWidth + 30 gives y 50 and x 30.
		const int p = pos >= 0 && pos + 1 < kRoomActionTableSize ? READ_LE_UINT16(_roomActionTable + pos) : 0;
		debugC(kDebugEngine, "handleRoomInput() walkToObject offset %d (0x%X)", p, col[4]);
		_walkToY = MIN(p / kScreenWidth, kRoomHeight - 1);
		_walkToX = p % kScreenWidth;
	} else {
		_walkToX = _input.mouseX;
		_walkToY = _input.mouseY;
		if (!getWalkArea(_walkToX, _walkToY))
			fixWalkPosition(&_walkToX, &_walkToY);
	}
	int fromX, fromY;
	// When idle, the path starts one point back with frame 1. During a walk, it restarts from the
	// point before the current one, advancing its frame through a cycle of 6 for facings 1 and 3,
	// or 8 otherwise.
	if (!_gameState.walkInProgress) {
		if (_walkDataLastIndex > 0)
			_walkDataLastIndex--;
		WalkData &start = _walkData[_walkDataLastIndex];
		start.frame = 1;
		fromX = start.x;
		fromY = start.y;
	} else {
		_walkDataLastIndex = (uint8)CLIP(_walkDataCurrentIndex - 1, 0, kMaxWalkIndex);
		WalkData &start = _walkData[_walkDataLastIndex];
		const int cycle = start.facing == 1 || start.facing == 3 ? 6 : 8;
		start.frame = (uint8)(start.frame >= cycle ? 1 : start.frame + 1);
		fromX = start.x;
		fromY = start.y;
	}
	// A walk to the spot the hero already stands on does nothing.
	if (fromX == _walkToX && fromY == _walkToY)
		return;
	if (col[1])
		buildWalkPath(fromX, fromY, _walkToX, _walkToY);
	else
		buildWalkPathSimple(fromX, fromY, _walkToX, _walkToY);
	WalkData &last = _walkData[_walkDataLastIndex];
	// The facing is set for two-object walks, and for walk mode 1 towards an object. Walk mode 3
	// keeps the current frame.
	const uint8 facing = roomActionByte(col[5] + object);
	if (twoObjectWalk) {
		_walkFrame = 0;
		last.frame = 0;
		_walkFacing = facing;
		last.facing = facing;
	} else if (_currentAction.walkMode != 3) {
		_walkFrame = 0;
		last.frame = 0;
		if (_currentAction.walkMode == 1 && toObject) {
			_walkFacing = facing;
			last.facing = facing;
		}
	}
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
}

} // namespace Tovik
