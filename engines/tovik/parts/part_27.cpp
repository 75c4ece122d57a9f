// Part 27: the corridor of the lockers, with Philip's locker, the bottle and
// the flask.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

const RoomDataOffsets PART_27_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 6, 21, 27, 253, 3339, 151, 227, 86, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_27_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 3, 12, 15, 187, 3063, 79, 155, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Inventory byte index for object 23. It is offset by 35, as the folder's key in part 28 is.
constexpr int kBottleKey = 23 + 35;
constexpr int kFlaskKey = 20 + 35;
// Screen-buffer offset of row 78, column 52, where the CD locker animation is shown.
constexpr int kSceneAt = 78 * kScreenWidth + 52;
// Screen-buffer offset of row 61, column 195, where the floppy locker animation is shown.
constexpr int kFloppyLockerAt = 61 * kScreenWidth + 195;

} // namespace

// Object 1 refreshes the door and sets area first to 4 or 3 by objectState(85). Object 2 sets the
// lockers by objectState(86). With 255, both run in that order, so when objectState(86) is 0 the
// value 2 overwrites the 3 or 4 just set in area first.
void TovikEngine::part27RefreshLockers(int object, int door, int first, int second) {
	if (object == 1 || object == 255) {
		collegeApplyDoor(door);
		_roomObjectAreas[first].object = objectState(85) ? 4 : 3;
	}
	if (object == 2 || object == 255) {
		if (objectState(86) == 0)
			_roomObjectAreas[first].object = _roomObjectAreas[second].object = 2;
		else
			_roomObjectAreas[second].object = 3;
	}
}

// Holds the actions both editions share and returns false for any other. The floppy flag picks the
// speech multiplier (0 or 1) and the area pair (4/3 on floppy, 6/5 on CD).
bool TovikEngine::part27SharedAction(int action, int door, bool floppy) {
	const int speech = floppy ? 0 : 1;
	switch (action) {
	case 101:
		_currentPart = 211;
		return true;
	case 102:
		if (objectState(86)) {
			tovikSay(201, 1, speech * 1162);
		} else {
			tovikSay(216, 2, speech * 1173);
			objectState(86) = 1;
			if (floppy)
				part27FloppyApplyObjectState(255);
			else
				part27ApplyObjectState(255);
		}
		return true;
	case 103:
	case 104:
	case 105:
		tovikSay(action + 100, 1, speech * (action + 1060));
		return true;
	case 106:
		if (objectState(85) == 1) {
			partMainExecuteAction(11);
		} else if (objectState(6) == 0) {
			tovikSay(206, 1, speech * 1166);
		} else {
			if (floppy || objectState(6) == 1) {
				// An interrupted line ends the action before the door is touched.
				if (!sayAndWait({{209, 3, speech * 1169}}))
					return true;
				if (!floppy)
					objectState(6) = 2;
			}
			// The lockers are refreshed only when collegeOpenDoor reports success; the same holds
			// for closing below.
			if (collegeOpenDoor(door))
				part27RefreshLockers(1, door, floppy ? 4 : 6, floppy ? 3 : 5);
		}
		return true;
	case 107:
		if (collegeCloseDoor(door))
			part27RefreshLockers(1, door, floppy ? 4 : 6, floppy ? 3 : 5);
		return true;
	case 109:
		tovikSay(215, 1, speech * 1172);
		return true;
	default:
		return false;
	}
}

// --- CD edition ---

void TovikEngine::part27() {
	static const int kAnims[] = {100, 101, 102, 0};
	static const CollegeRoom kRoom = {true, 1, 105, 104, 107, 106, 103, kAnims, 99, &PART_27_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part27ExecuteAction, nullptr,
	                                  &TovikEngine::part27ApplyObjectState, false, 270, 271, &TovikEngine::part27Enter};
	runCollegeRoom(kRoom);
}

// Code 270 arrives from the left edge; any other code starts inside the room at x 270.
void TovikEngine::part27Enter() {
	if (_currentPart == 270)
		collegeEntryWalk({0, 132, 2, 1, 15, 30, 132, false, 0});
	else
		collegeEntryWalk({270, 134, 4, 1, 30, 140, 134, false, 0});
}

void TovikEngine::part27ApplyObjectState(int object) {
	part27RefreshLockers(object, kLocker27, 6, 5);
}

void TovikEngine::part27OpenPhilipLocker() {
	// Runs the same path as action 106, door checks and all.
	part27SharedAction(106, kLocker27, false);
}

void TovikEngine::part27OpenLocker() {
	// Tovik refuses when the bottle is already carried (its inventory byte is nonzero) or when
	// objectState(43) is 2.
	if (_inventoryInfo.bytes[kBottleKey] != 0 || objectState(43) == 2) {
		tovikSay(208, 1, 1168);
		return;
	}
	// The animation at block 7200 must finish. Its closing frame is then drawn from 7830, which is
	// 630 = 21×30 bytes later, one frame on.
	if (!sayAndWait({{207, 1, 1167}}) || !showAndWait(kSceneAt, 7200, 21, 30, 100))
		return;
	drawAnimRect(kSceneAt, 7830, 21, 30, false, kAnimBlendCopy);
	addObjectToInventory(23, kBottleKey);
	part27ApplyObjectState(1);
	if (_edition == 1)
		_stepCounter++;
}

void TovikEngine::part27UseFlaskOnLocker() {
	if (!sayAndWait({{212, 1, 1170}, {213, 2, 1171}}) || !showAndWait(kSceneAt, 7200, 21, 30, 100))
		return;
	drawAnimRect(kSceneAt, 7830, 21, 30, false, kAnimBlendCopy);
	// The flask is used up, both the door and the lockers are refreshed, and objectState(108)
	// records that the flask was used.
	removeObjectFromInventory(kFlaskKey);
	part27ApplyObjectState(255);
	objectState(108) = 1;
	if (_edition == 1)
		_stepCounter++;
}

void TovikEngine::part27ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part27ExecuteAction %d", action);
	if (part27SharedAction(action, kLocker27, false))
		return;
	switch (action) {
	case 108:
		part27OpenLocker();
		break;
	case 110:
		part27UseFlaskOnLocker();
		break;
	case 111:
		tovikSay(218, 2, 1174);
		break;
	case 112:
		tovikSay(221, 1, 1176);
		break;
	case 113:
		_currentPart = 150;
		break;
	default:
		error("part27ExecuteAction unhandled action %d", action);
	}
}

// --- Floppy edition ---

void TovikEngine::part27Floppy() {
	// Code 271 is no entry of this edition: it plays as 270.
	_currentPart = 270;
	static const int kAnims[] = {1271, 1272, 0};
	static const CollegeRoom kRoom = {false, 1, 105, 104, 107, 106, 103, kAnims, 99, &PART_27_FLOPPY_ROOM_DATA_OFFSETS,
	                                  0, 296, &TovikEngine::part27FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part27FloppyApplyObjectState, true, 270, 270,
	                                  &TovikEngine::part27FloppyEnter};
	// The right walk bound is 296 here, and both entry codes in the descriptor are 270.
	runCollegeRoom(kRoom);
}

void TovikEngine::part27FloppyEnter() {
	collegeEntryWalk({0, 134, 2, 1, 15, 30, 134, false, 0});
}

void TovikEngine::part27FloppyApplyObjectState(int object) {
	part27RefreshLockers(object, kLocker27Floppy, 4, 3);
}

void TovikEngine::part27FloppyOpenPhilipLocker() {
	part27SharedAction(106, kLocker27Floppy, true);
}

void TovikEngine::part27FloppyTakeBottle() {
	if (_inventoryInfo.bytes[kBottleKey] != 0 || objectState(43) == 2) {
		tovikSay(208, 1, 0);
		return;
	}
	if (!sayAndWait({{207, 1, 0}}) || !showAndWait(kFloppyLockerAt, 6426, 34, 63, 91))
		return;
	// Frames are 34×63 = 2142 bytes, so the show started at 6426 (frame 3) and this loop draws
	// frames 2, 1 and 0, playing the locker back in reverse.
	for (int block : {4284, 2142, 0})
		drawAnimRect(kFloppyLockerAt, block, 34, 63, false, kAnimBlendCopy);
	addObjectToInventory(23, kBottleKey);
	// Refreshing with 255 updates the door and both locker areas together.
	part27FloppyApplyObjectState(255);
}

void TovikEngine::part27FloppyUseFlaskOnLocker() {
	if (!sayAndWait({{212, 1, 0}, {213, 2, 0}}) || !showAndWait(kFloppyLockerAt, 6426, 34, 63, 91))
		return;
	for (int block : {4284, 2142, 0})
		drawAnimRect(kFloppyLockerAt, block, 34, 63, false, kAnimBlendCopy);
	removeObjectFromInventory(kFlaskKey);
	part27FloppyApplyObjectState(255);
	objectState(108) = 1;
}

void TovikEngine::part27FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part27FloppyExecuteAction %d", action);
	if (part27SharedAction(action, kLocker27Floppy, true))
		return;
	switch (action) {
	case 108:
		part27FloppyTakeBottle();
		break;
	case 110:
		part27FloppyUseFlaskOnLocker();
		break;
	default:
		error("part27FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
