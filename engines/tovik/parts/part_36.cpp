// Part 36: the pen room, off part 24.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the pen room and also defines two walking helpers used by other parts. walkInFromEdge
// places the hero with a clip width and walks him in. walkPlacedHero builds a path from the hero's
// current step and waits for the move to finish, temporarily setting a walk-mask area when one is
// given. Object state 89 records that the pen was taken.
const RoomDataOffsets PART_36_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 77, 90, 95, 303, 3319, 199, 275, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

const ActionRemark kRemarks[] = {{101, {201, 1, 655}}, {103, {202, 1, 656}}, {104, {203, 1, 657}},
                                 {105, {204, 2, 658}}, {106, {209, 1, 661}}, {107, {206, 2, 659}},
                                 {108, {208, 1, 660}}};

constexpr int kPenSpot = 98 * kScreenWidth + 70;
constexpr int kTakeSpot = 74 * kScreenWidth + 70;

} // namespace

void TovikEngine::walkInFromEdge(int x, int y, int facing, int clipStart, int clipWidth, int toX, int toY) {
	placeHero(x, y, facing, 0);
	_walkData[0].clipStart = (uint8)clipStart;
	_walkData[0].clipWidth = (uint16)clipWidth;
	_walkFrame = 1;
	walkPlacedHero(toX, toY, false);
}

// The area byte is set to areaValue only while the path is built, then reset to 0. The path's last
// step stops on frame 0. A negative lastFacing keeps the facing the path gave it.
void TovikEngine::walkPlacedHero(int toX, int toY, bool straight, uint8 *area, uint8 areaValue,
                                 RoomCallback callback, int lastFacing) {
	const int x = _walkData[0].x, y = _walkData[0].y;
	_walkDataLastIndex = 0;
	if (area)
		*area = areaValue;
	if (straight)
		buildWalkPathSimple(x, y, toX, toY);
	else
		buildWalkPath(x, y, toX, toY);
	if (area)
		*area = 0;
	WalkData &last = _walkData[_walkDataLastIndex];
	last.frame = 0;
	if (lastFacing >= 0)
		last.facing = (uint8)lastFacing;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(callback, false, false, -1);
}

void TovikEngine::part36ApplyObjectState() {
	const bool taken = objectState(89) != 0;
	// The 7-pixel patch is taken from buffer offset 0 once the pen is taken and from offset 7
	// before, so the room layer always shows the current state.
	copyArea(_roomLayer, kPenSpot, kScreenWidth, _animFramesBuffer + (taken ? 0 : 7), 7, 7, 1, false);
	if (taken)
		_roomObjectAreas[6].object = _roomObjectAreas[7].object = 1;
}

void TovikEngine::part36() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadRoomData(21, 20, 23, 22, 19);
	static const int kAnims[] = {17, 18, 0};
	loadAnimData(kAnims, 0);
	loadActionData(16);
	_roomDataOffsets = PART_36_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(90, 0, 319, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part36ExecuteAction);
	part36ApplyObjectState();
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		// The hero enters at the right edge (319,143) clipped to 15 pixels, then walks to
		// (259,143).
		walkInFromEdge(319, 143, 4, 1, 15, 259, 143);
		enterPartLoop();
	}
	while (_currentPart == 360 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part36ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part36ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 102:
		part36TakePen();
		break;
	case 109:
		_currentPart = 242;
		break;
	default:
		error("part36ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part36TakePen() {
	// Both reach frames must play uninterrupted before the pen is added and state 89 is set.
	if (!showAndWait(kTakeSpot, 1680, 34, 49, 45, kAnimBlendLitHero) ||
	    !showAndWait(kTakeSpot, 14, 34, 49, 45, kAnimBlendLitHero))
		return;
	addObjectToInventory(30, 30 + 35);
	objectState(89) = 1;
	part36ApplyObjectState();
	// The step counter is advanced only in edition 1.
	if (_edition == 1)
		_stepCounter++;
}

} // namespace Tovik
