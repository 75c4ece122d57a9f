// Part 37: the small room off part 21.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Each entry pairs an action number with one line of speech; sayActionRemark answers a matching
// action from this table before the switch in part37ExecuteAction is reached.
const RoomDataOffsets PART_37_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 75, 84, 87, 259, 3135, 151, 227, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

const ActionRemark kRemarks[] = {{103, {203, 2, 664}}, {104, {205, 1, 665}}, {105, {207, 1, 667}}, {106, {206, 1, 666}}};

// Offset of row 51, column 103 in a kScreenWidth-wide buffer; both take frames are drawn there.
constexpr int kTakeSpot = 51 * kScreenWidth + 103;

} // namespace

void TovikEngine::part37() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadRoomData(13, 12, 15, 14, 11);
	static const int kAnims[] = {10, 0};
	loadAnimData(kAnims, 0);
	loadActionData(9);
	_roomDataOffsets = PART_37_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 228, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part37ExecuteAction);
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		walkInFromEdge(0, 143, 2, 16, 15, 60, 143);
		enterPartLoop();
	}
	// The room runs until an action moves the part code off 370 (case 101 sets 212) or a load is
	// requested.
	while (_currentPart == 370 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part37ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part37ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 101:
		_currentPart = 212;
		break;
	case 102:
		// Object state 90 records that the item was taken, so the take runs once; later tries only
		// get a line.
		if (objectState(90) == 1) {
			tovikSay(202, 1, 663);
			break;
		}
		// The speech and both frames must finish; an interrupted step leaves the item in the room
		// and state 90 unchanged.
		if (!sayAndWait({{201, 1, 662}}) || !showAndWait(kTakeSpot, 1550, 31, 50, 60) ||
		    !showAndWait(kTakeSpot, 0, 31, 50, 60))
			break;
		addObjectToInventory(32, 32 + 35);
		objectState(90) = 1;
		if (_edition == 1)
			_stepCounter++;
		break;
	default:
		error("part37ExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
