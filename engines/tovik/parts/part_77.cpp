// Part 77: the path with the monkey cage, and the cage scene.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs a path room and its cage cutscene, looping while the part is 770 or 771 and no load is
// pending. Entry depends on the part: 770 fades in and walks in from the map, while any other
// value walks the hero in from (225, 100) to (205, 124). Action 106 starts the cutscene, a chain
// of a walk, cage-table frame runs and dialogue that stops at the first failed wait or
// interruption. Only a finished cutscene sets part 760. A normal exit sets object state 55 to 1.
const RoomDataOffsets PART_77_ROOM_DATA_OFFSETS = {
    {320, 8, 56, 7, 835, 844, 847, 1019, 3895, 911, 987, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kCageTable = 26578;

} // namespace

void TovikEngine::part77() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadActionData(1161);
	loadRoomData(1165, 1164, 1167, 1166, 1163);
	setVerbPanelColors();
	static const int kAnims[] = {1162, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_77_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, 286, true, 143);
	partMainSetExecuteAction(1, &TovikEngine::part77ExecuteAction);
	_roomObjectAreas[15].object = 2;
	copyLayerToScreen(_roomLayerSurface);
	part17DisableArea(0);
	// The path's z-index change here is made only when a load is pending; a fresh entry from the
	// college makes it at the end of part77EnterFromCollege.
	if (_loadPending)
		part17ChangePathZIndex(0);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		if (_currentPart == 770) {
			fadeIn(768);
			part17WalkFromMap(true);
		} else {
			part77EnterFromCollege();
		}
	}
	enterPartLoop();
	while ((_currentPart == 770 || _currentPart == 771) && !_loadPending)
		runPartLoop();
	if (!_loadPending) {
		objectState(55) = 1;
		if (_currentPart == 760) {
			// 141 bytes are palette entries 208..254 (47 * 3, starting at byte 624), blanked only
			// when leaving for part 760.
			memset(_targetPalette + 208 * 3, 0, 141);
			memset(_currentPalette + 208 * 3, 0, 141);
		}
	}
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

// The walk is built by hand. The hero is placed at (225, 100), a path to (205, 124) is built and
// its last step gets frame 0. Step 1 is then started with moveTovik before the fade-in, so the
// walk is already moving when the screen appears, and waitForTovikMove follows it.
void TovikEngine::part77EnterFromCollege() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(2, true);
	_roomObjectAreas[15].object = 2;
	placeHero(225, 100, 3, 1);
	_walkFrame = 1;
	_walkDataCurrentIndex = 0;
	_walkDataLastIndex = 0;
	buildWalkPath(225, 100, 205, 124);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	moveTovik(3, _walkData[1].frame);
	_walkDataCurrentIndex++;
	fadeIn(768);
	waitForTovikMove(nullptr, false, false, -1);
	part17ChangePathZIndex(0);
	part17ClearEntryAreas();
}

void TovikEngine::part77ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part77ExecuteAction %d", action);
	switch (action) {
	case 101:
		part17WalkIn(true);
		break;
	case 102:
		tovikSay(209, 1, 1125);
		break;
	case 103:
		tovikSay(203, 3, 1122);
		break;
	case 104:
		tovikSay(201, 2, 1121);
		break;
	case 105:
		part17LeaveThroughPath(true);
		break;
	case 106:
		part77MonkeyCageCutscene();
		break;
	default:
		error("part77ExecuteAction unhandled action %d", action);
	}
}

// Draws cage-table frames first..last inclusive with a wait after each; first > last draws nothing
// and returns true.
bool TovikEngine::part77Frames(int first, int last, int ticks) {
	for (int k = first; k <= last; k++) {
		drawBankFrame(-1, kCageTable, k);
		if (!wait(ticks))
			return false;
	}
	return true;
}

void TovikEngine::part77MonkeyCageCutscene() {
	fillScreenRows(144, 56, 0);
	retreatWalkDataLastIndex();
	// The area under the target point is set to 5 before the path is built and is not reset
	// afterwards.
	roomAreaAt(124, 88) = 5;
	const WalkData &from = _walkData[_walkDataLastIndex];
	buildWalkPath(from.x, from.y, 124, 88);
	_walkData[_walkDataLastIndex].facing = 2;
	if (!runBuiltWalk() || !part77Frames(1, 5, 31) || !sayAndWait({{206, 2, 1123}}) || !part77Frames(6, 16, 31))
		return;
	// Frames 17 and 18 alternate three times, then 19, 20 and 21 follow, each held for 46 ticks.
	for (int k : {17, 18, 17, 18, 17, 18, 19, 20, 21})
		if (!part77Frames(k, k, 46))
			return;
	// The hero's current step is moved to (155, 75) directly, without a walk.
	WalkData &hero = heroStep();
	hero.x = 155;
	hero.y = 75;
	tovikSay(208, 1, 1124);
	waitForEndOfTovikDialogue(false, true);
	if (sceneInterrupted() || !wait(255) || !part77Frames(22, 39, 31))
		return;
	cutsceneSayWithCallback(120, 40, 63, 57, 0,
	                        Common::Array<DialogueText>{{210, 2, 1126}, {212, 2, 1127}, {214, 1, 1128}, {215, 2, 1129},
	                                                    {217, 2, 1130}},
	                        &TovikEngine::part77UpdateDialogue);
	if (sceneInterrupted() || !wait(255))
		return;
	if ((_gameFlags & kGameFlagAdlib) && _edition != 3)
		playMusic(0, false);
	for (int i = 240; i <= 255; i++)
		setPaletteColor((uint8)i, 0, 0, 0);
	_currentPart = 760;
}

// Action 1 draws rest frame 40; action 2 draws 40 plus an offset from getRandomNumber(4); any
// other action draws nothing.
void TovikEngine::part77UpdateDialogue(int action) {
	if (action == 1)
		drawBankFrame(-1, kCageTable, 40);
	else if (action == 2)
		drawBankFrame(-1, kCageTable, 40 + (int)_rnd.getRandomNumber(4));
}

} // namespace Tovik
