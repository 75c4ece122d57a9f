// Part 50: the room between the maze and the map.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_50_ROOM_DATA_OFFSETS = {
    {245, 7, 42, 6, 589, 594, 595, 731, 3467, 619, 695, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Row 89, column 264: the point where the hero is placed on entry as 500; the mask value there
// indexes the door's object area.
constexpr int kDoorSpot = 89 * kScreenWidth + 264;

} // namespace

void TovikEngine::part50() {
	const int code = _currentPart;
	const bool adlib = (_gameFlags & kGameFlagAdlib) != 0;
	if (!adlib)
		playMusic(4, false);
	_gameState.enableLight = 2;
	loadRoomData(1092, 1091, 1094, 1093, 1090);
	// Copies _tovikColors into the target palette from entry 0xC0 onward (byte offset 576, three
	// bytes per entry).
	memcpy(_targetPalette + 0xC0 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	loadActionData(1089);
	_roomDataOffsets = PART_50_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(49, 22, 224, 119, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part50ExecuteAction);
	_updateRoomBackground = &TovikEngine::part50UpdateBackground;
	copyLayerToScreen(_roomLayerSurface);
	darkenPalette(_targetPalette, 1, 207, 5);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// Code 500 enters through the door at (264, 89) and walks to (222, 102); any other code
		// starts at (45, 22) with a small scaled size and walks to (84, 111).
		if (code == 500) {
			if (adlib)
				playMusic(7, true);
			placeHero(264, 89, 4, 0);
			walkPlacedHero(222, 102, false, &_roomObjectAreas[_roomMaskLayer[kDoorSpot]].area, 7);
		} else {
			placeHero(45, 22, 3, 0);
			WalkData &start = _walkData[0];
			start.clipWidth = 5;
			start.scaledHeight = 9;
			start.scale = 9;
			walkPlacedHero(84, 111, false, nullptr, 1, nullptr, 2);
		}
		if (code == 500 && isFloppy())
			playSound(68, 1);
	}
	enterPartLoop();
	while ((_currentPart == 500 || _currentPart == 501) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part50ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part50ExecuteAction %d", action);
	switch (action) {
	case 101: {
		// Reverses the door entry: sets the door area to 7, trims the walk list, builds a path
		// from (222, 102) back to (264, 89) and waits for the walk; an interrupted walk leaves
		// state 72 and the part code unchanged.
		_roomObjectAreas[_roomMaskLayer[kDoorSpot]].area = 7;
		retreatWalkDataLastIndex();
		buildWalkPath(222, 102, 264, 89);
		_walkData[_walkDataLastIndex].frame = 0;
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		waitForTovikMove(nullptr, false, false, -1);
		if (sceneInterrupted())
			break;
		objectState(72) = 1;
		_currentPart = 663;
		break;
	}
	case 102:
		tovikSay(201, 1, 1083);
		break;
	case 103:
		_currentPart = 700;
		// Leaving for part 700 this way clears object state 91.
		objectState(91) = 0;
		break;
	default:
		error("part50ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part50UpdateBackground() {
	// At tick 56, one chance in 50 (getRandomNumber(49) returns 0 to 49) plays room sound 44.
	if (_gameTicks == 56 && _rnd.getRandomNumber(49) == 0)
		playRoomSound(44, 68);
}

} // namespace Tovik
