// Part 4: the destination screen below the hero's room.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

const RoomDataOffsets PART_04_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 5, 18, 23, 231, 3247, 127, 203, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

void TovikEngine::part4() {
	const bool adlib = (_gameFlags & kGameFlagAdlib) != 0;
	// Two pending scenes send the game straight on.
	if (_objectStates[107 - 1] == 1 || _objectStates[108 - 1] == 1) {
		// State 107 wins when both are set; only the 108 route clears its state on the way out.
		if (_objectStates[107 - 1] == 1) {
			_currentPart = 730;
		} else {
			_currentPart = 750;
			_objectStates[108 - 1] = 0;
		}
		if (adlib && !isFloppy())
			playMusic(11, true);
		return;
	}
	_gameState.enableLight = 1;
	loadRoomData(160, 159, 162, 161, 158);
	if (adlib) {
		setInventoryPanelColors();
		setVerbPanelColors();
	}
	loadActionData(157);
	_roomDataOffsets = PART_04_ROOM_DATA_OFFSETS;
	partMainSetExecuteAction(1, &TovikEngine::part4ExecuteAction);
	_objectStates[85 - 1] = 0;
	copyLayerToScreen(_roomLayerSurface);
	if (!adlib)
		playMusic(1, false);
	// On a fresh entry (not a restored save) the hero is not walked in; only his walk entry is
	// filled in by hand.
	if (!restoreRoomAfterLoad(false, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		if (adlib)
			playMusic(2, false);
		// The hero is not drawn: his entry only anchors his lines.
		WalkData &anchor = _walkData[0];
		anchor.x = 160;
		anchor.y = 133;
		anchor.scaledHeight = 49;
		anchor.scale = 49;
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
	}
	enterPartLoop();
	// This loop cycles palette ranges 200-207 and 184-199 on every pass and has no hero-walk step;
	// it ends when an action sets another part code or a load is pending.
	while (_currentPart == 40 && !_loadPending) {
		handleRoomInput();
		// Dialogue runs when (_gameTicks + 16) is a multiple of 32, e.g. ticks 16 and 48;
		// inventory scrolling runs every 8 ticks and the idle animation at tick 0.
		if ((_gameTicks + 16) % 32 == 0)
			handleRoomDialogue();
		if (_gameTicks % 8 == 0)
			handleRoomInventoryScroll();
		scrollPalette(200, 207);
		setPaletteRange(200, 207);
		if (_gameTicks == 0)
			handleTovikIdleAnimation();
		scrollPalette(184, 199);
		setPaletteRange(184, 199);
		waitForTimer(-1, true, 0);
	}
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part4ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part4ExecuteAction %d", action);
	// In a restricted game, actions 102 to 104 are answered by a dialogue line and leave the part
	// code unchanged.
	if ((_gameFlags & kGameFlagRestricted) && action >= 102 && action <= 104) {
		ADD_DIALOGUE_TEXT(102, 2, 0);
		SET_DIALOGUE_TEXT(1, 1);
		startTovikDialogue();
		return;
	}
	switch (action) {
	case 101:
		_currentPart = 120;
		break;
	case 102:
		_currentPart = 0;
		break;
	case 103:
		_currentPart = 350;
		break;
	case 104:
		_currentPart = 100;
		break;
	case 105:
		// Action 105 leads to 770 once object state 112 is nonzero, otherwise to 170.
		_currentPart = _objectStates[112 - 1] ? 770 : 170;
		break;
	case 106:
		_currentPart = 50;
		break;
	default:
		error("part4ExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
