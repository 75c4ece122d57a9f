// Part 11: the left half of the garden, with the slug, the hole and the
// bottle.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the left half of the garden, counterpart to part 10. It loads part 10's room data first and
// copies it to the start of _animFramesBuffer, then loads the garden through
// part10And11LoadGarden. part11RefreshObjects keeps both the drawn layer and the object areas in
// step with objects 41, 42 and 43. Each action that changes one of those states calls it
// afterwards. The part loop runs only while _currentPart is 110, and part11ScrollRight ends it by
// switching to 102.
const RoomDataOffsets PART_11_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 35, 52, 59, 309, 3255, 203, 279, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

// Besides redrawing the layer, this maps states to object ids in areas. Object 41 in state 0 gives
// area 13 object 4, otherwise 3. Object 42 in state 1 gives areas 10 and 11 object 7, otherwise 0.
void TovikEngine::part11RefreshObjects(int n) {
	part10And11DrawObjectState(n);
	if (n == 255 || n == 1)
		_roomObjectAreas[13].object = _objectStates[41 - 1] == 0 ? 4 : 3;
	if (n == 255 || n == 2)
		_roomObjectAreas[10].object = _roomObjectAreas[11].object = _objectStates[42 - 1] == 1 ? 7 : 0;
	if (n == 255 || n == 3) {
		// Rows are indexed by object 43's state and columns are areas 7 and 8. A state above 2
		// leaves both areas as they were.
		static const uint8 kObjects[3][2] = {{0, 0}, {6, 6}, {6, 8}};
		const uint8 state = _objectStates[43 - 1];
		if (state <= 2) {
			_roomObjectAreas[7].object = kObjects[state][0];
			_roomObjectAreas[8].object = kObjects[state][1];
		}
	}
}

void TovikEngine::part11() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadActionData(912);
	loadRoomData(904, 905, 907, 906, 909);
	// The layer of room 904 is kept in the buffer before part10And11LoadGarden replaces
	// _roomLayer.
	memcpy(_animFramesBuffer, _roomLayer, kRoomSize);
	part10And11LoadGarden();
	partMainSetExecuteAction(1, &TovikEngine::part11ExecuteAction);
	_roomDataOffsets = PART_11_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	part11RefreshObjects(255);
	setVerbPanelColors();
	setInventoryPanelColors();
	// On a fresh entry only the walk indices are reset; the hero position comes from the code that
	// switched to 110, such as part10ScrollLeft.
	if (!restoreRoomAfterLoad(true, true))
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
	enterPartLoop();
	while (_currentPart == 110 && !_loadPending)
		runPartLoop();
	leavePartLoop();
}

// Shows frames[i] at (x, y) for ticks each and returns false at the first interrupted frame, so
// callers skip their state changes.
bool TovikEngine::part11PlayFrames(const int *frames, int count, int w, int h, int x, int y, int ticks) {
	for (int i = 0; i < count; i++)
		if (!showAndWait(y * 320 + x, frames[i], w, h, ticks))
			return false;
	return true;
}

void TovikEngine::part11ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part11ExecuteAction %d", action);
	switch (action) {
	case 101:
		ADD_DIALOGUE_TEXT(201, 2, 616);
		SET_DIALOGUE_TEXT(1, 1);
		startTovikDialogue();
		waitForEndOfTovikDialogue(true, true);
		break;
	case 102:
	case 114:
		sayAndWait({{29, 1, 29}});
		break;
	case 103:
		if (_objectStates[41 - 1] == 0)
			sayAndWait({{203, 1, 617}});
		else
			sayAndWait({{204, 1, 618}});
		break;
	case 104:
		sayAndWait({{205, 1, 619}, {206, 1, 620}});
		break;
	case 105: {
		// Frames at (295,77), 127 ticks each. When both play, item 18 is added and object 41
		// becomes 1, which the refresh turns into area 13 object 3.
		static const int kFrames[2] = {46080, 47109};
		if (!part11PlayFrames(kFrames, 2, 21, 49, 295, 77, 127))
			break;
		addObjectToInventory(18, 18 + 35);
		_objectStates[41 - 1] = 1;
		part11RefreshObjects(255);
		break;
	}
	case 106:
		sayAndWait({{73, 1, 50}});
		break;
	case 107: {
		// When all three frames play, item 7 is used up and object 43 becomes 1, so after the
		// refresh areas 7 and 8 both hold object 6.
		static const int kFrames[3] = {51374, 52214, 53054};
		if (!part11PlayFrames(kFrames, 3, 30, 28, 163, 57, 61))
			break;
		removeObjectFromInventory(7 + 35);
		_objectStates[43 - 1] = 1;
		part11RefreshObjects(255);
		break;
	}
	case 108:
		part11ScrollRight();
		break;
	case 109:
		sayAndWait({{207, 1, 621}});
		break;
	case 110:
		if (_objectStates[43 - 1] == 1)
			sayAndWait({{208, 1, 622}});
		else
			sayAndWait({{209, 1, 623}});
		break;
	case 111:
		sayAndWait({{210, 1, 624}});
		break;
	case 112: {
		// Uses the same spot and timing as action 107 with other frames. Item 23 is added, object
		// 43 becomes 1 and only group 3 is refreshed. Object 1 is then set to 1 and redrawn
		// through partMainUpdateObjectState.
		static const int kFrames[3] = {48138, 48978, 49818};
		if (!part11PlayFrames(kFrames, 3, 30, 28, 163, 57, 61))
			break;
		addObjectToInventory(23, 23 + 35);
		_objectStates[43 - 1] = 1;
		part11RefreshObjects(3);
		_objectStates[1 - 1] = 1;
		partMainUpdateObjectState(1);
		break;
	}
	case 113:
		sayAndWait({{211, 1, 625}});
		break;
	default:
		warning("part11ExecuteAction unhandled action %d", action);
		break;
	}
}

void TovikEngine::part11ScrollRight() {
	int x = 0, y = 0;
	if (!runScroll({911, 0, 310, true, 40, 8, kScreenWidth, 260, -10, 49, false}, x, y))
		return;
	// The hero goes 315 pixels left of the reported x (x 330 gives 15), then part 102 hands over
	// to part 10.
	placeHero(x - 315, y, 2, 0);
	_currentPart = 102;
}

} // namespace Tovik
