// Part 10: the right half of the garden below the hallway.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the right half of the garden and holds helpers shared with part 11. part10 first loads the
// other half's room data, draws its object state and copies that layer to the start of
// _animFramesBuffer. It then loads this room's data over _roomLayer. Entry depends on
// _currentPart: 100 walks in from the right edge, 101 uses walkHeroIn, and 102 follows
// part11ScrollRight, which has already placed the hero.
const RoomDataOffsets PART_10_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 77, 90, 95, 303, 3319, 199, 275, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

// n picks what to redraw into _roomLayer: 2 for object 42, 3 for object 43, and 255 for both.
// _objectStates is indexed by object number minus one. Object 43 in state 1 or 2 takes a different
// source offset; any other state draws nothing.
void TovikEngine::part10And11DrawObjectState(int n) {
	if ((n == 255 || n == 2) && _objectStates[42 - 1] == 1)
		copyArea(_roomLayer, 100 * 320 + 161, 320, _animFramesBuffer + 51078, 37, 37, 8, false);
	if (n == 255 || n == 3) {
		const uint8 state = _objectStates[43 - 1];
		if (state == 1 || state == 2)
			copyArea(_roomLayer, 62 * 320 + 178, 320, _animFramesBuffer + (state == 1 ? 50658 : 50868), 14, 14, 15,
			         false);
	}
}

void TovikEngine::part10And11LoadGarden() {
	loadRoomData(900, 901, 903, 902, 908);
	// Each of anim ids 347 to 351 goes to its own offset; ids is a one-entry list ended by 0.
	static const int kOffsets[5] = {46080, 48138, 50658, 51078, 51374};
	for (int i = 0; i < 5; i++) {
		const int ids[2] = {347 + i, 0};
		loadAnimData(ids, kOffsets[i]);
	}
}

void TovikEngine::part10() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadActionData(346);
	part10And11LoadGarden();
	part10And11DrawObjectState(255);
	memcpy(_animFramesBuffer, _roomLayer, kRoomSize);
	loadRoomData(904, 905, 907, 906, 909);
	// Anim 932 goes over the data that the garden load placed at 46080.
	const int ids[2] = {932, 0};
	loadAnimData(ids, 46080);
	setVerbPanelColors();
	setInventoryPanelColors();
	partMainSetExecuteAction(1, &TovikEngine::part10ExecuteAction);
	_roomDataOffsets = PART_10_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	// Part 102 and a pending load skip showing the layer and the fade-in here.
	if (_currentPart != 102 && !_loadPending) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
	}
	if (!restoreRoomAfterLoad(true, true)) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		if (_currentPart == 100) {
			// The path is built from index 0 at the right edge (319,79) to (288,84). Its last
			// point gets frame 0, and the walk runs to its end before the loop starts.
			placeHero(319, 79, 4, 0);
			_walkData[0].clipWidth = 15;
			_walkDataLastIndex = 0;
			buildWalkPath(319, 79, 288, 84);
			_walkData[_walkDataLastIndex].frame = 0;
			_walkDataCurrentIndex = 1;
			_gameState.walkInProgress = true;
			waitForTovikMove(nullptr, false, false, -1);
		} else if (_currentPart == 101) {
			if (_gameFlags & kGameFlagAdlib)
				playMusic(2, true);
			walkHeroIn(136, 86, 2, 171, 97);
		}
	}
	// Resets to 0 the areas that action 102 sets to 3, so every entry starts with them cleared.
	part10CloseWayUp(0);
	enterPartLoop();
	while (_currentPart >= 100 && _currentPart <= 102 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// Leaving for part 110 skips the fade-out.
	if (_currentPart != 110 && !_loadPending)
		fadeOut(624);
}

void TovikEngine::part10CloseWayUp(uint8 value) {
	// Object areas 11 and 12 get value as their area and area 7 gets it as its shade: 0 on entry
	// and 3 before the walk out in action 102.
	_roomObjectAreas[11].area = _roomObjectAreas[12].area = value;
	_roomObjectAreas[7].shade = value;
}

void TovikEngine::part10ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part10ExecuteAction %d", action);
	switch (action) {
	case 101:
		sayAndWait({{201, 1, 626}});
		break;
	case 102:
		part10CloseWayUp(3);
		if (walkHero(170, 97, 100, 73))
			_currentPart = 70;
		break;
	case 103:
		sayAndWait({{202, 1, 627}});
		break;
	case 104:
		// When object 39 is already in state 1, only the remark plays.
		if (_objectStates[39 - 1] == 1) {
			sayAndWait({{205, 1, 629}});
			break;
		}
		if (!sayAndWait({{203, 2, 628}}))
			break;
		// Frames k = 1, 2, 1, 3 map to offsets 46080, 47746, 46080, 49412, each shown for 31
		// ticks. An interruption returns before the item is added and before the state changes.
		for (int k : {1, 2, 1, 3})
			if (!showAndWait(71 * 320 + 159, 46080 + 1666 * (k - 1), 34, 49, 31))
				return;
		addObjectToInventory(17, 17 + 35);
		_objectStates[39 - 1] = 1;
		break;
	case 105:
		sayAndWait({{206, 1, 630}});
		break;
	case 106:
		sayAndWait({{208, 1, 632}});
		break;
	case 107:
		sayAndWait({{207, 1, 631}});
		break;
	case 108:
		part10ScrollLeft();
		break;
	case 109:
		_currentPart = 40;
		break;
	default:
		warning("part10ExecuteAction unhandled action %d", action);
		break;
	}
}

void TovikEngine::part10ScrollLeft() {
	int x = 0, y = 0;
	// On success runScroll reports the hero position in x and y. The hero is placed 5 pixels to
	// its right and the part becomes 110.
	if (!runScroll({910, 0, 329, false, 40, 8, kScreenWidth, 260, -10, 50, false}, x, y))
		return;
	placeHero(x + 5, y, 4, 0);
	_currentPart = 110;
}

} // namespace Tovik
