// Part 23: the corridor with Lucas and the door of the ladies' room.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// Runs the corridor room in CD and floppy forms. Each entry point hands a CollegeRoom table to
// runCollegeRoom, whose callbacks lead back to the enter, object-state, background and action
// handlers here. Codes 230 and 231 start walking from x 0 and x 319. Any other code enters by the
// door and, if that walk completes, closes it behind with a remark. Only on CD is Lucas's patch
// copied into the room layer on each object-state call, and his frame flickers at random on ticks
// 24 and 56.
const RoomDataOffsets PART_23_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 209, 3155, 103, 179, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_23_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 31, 40, 43, 215, 3091, 107, 183, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

// --- CD edition ---

void TovikEngine::part23() {
	static const int kAnims[] = {79, 80, 81, 82, 0};
	static const CollegeRoom kRoom = {true, 2, 85, 84, 87, 86, 83, kAnims, 78, &PART_23_ROOM_DATA_OFFSETS, 15, 319,
	                                  &TovikEngine::part23ExecuteAction, &TovikEngine::part23UpdateBackground,
	                                  &TovikEngine::part23ApplyObjectState, true, 230, 232, &TovikEngine::part23Enter};
	runCollegeRoom(kRoom);
}

void TovikEngine::part23Enter() {
	switch (_currentPart) {
	case 230:
		collegeEntryWalk({0, 134, 2, 15, 15, 100, 140, false, 0});
		break;
	case 231:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, false, 0});
		break;
	default:
		if (collegeEntryWalk({233, 120, 3, 1, 30, 233, 137, false, 1}))
			collegeCloseBehind(kDoor23, {206, 2, 1221});
		break;
	}
}

// The door is applied only for object 1 or 255, but the 25 x 49 patch at (163, 80) is copied into
// the room layer on every call.
void TovikEngine::part23ApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor23);
	copyArea(_roomLayer, 80 * kScreenWidth + 163, kScreenWidth, _animFramesBuffer + 2592, 25, 25, 49, false);
}

// getRandomNumber(10) gives 0 to 10. Rolls 0 to 4 show frame 1 and 5 to 9 frame 2. A roll of 10
// swaps between the pairs 1-2 and 3-4, so frames 3 and 4 appear only after a 10 and last until the
// next update.
void TovikEngine::part23UpdateBackground() {
	if (_gameTicks != 24 && _gameTicks != 56)
		return;
	const int r = (int)_rnd.getRandomNumber(10);
	uint8 &frame = _gameState.roomAnimState;
	if (r <= 4)
		frame = 1;
	else if (r <= 9)
		frame = 2;
	else if (frame <= 2)
		frame = (uint8)(3 + _rnd.getRandomNumber(1));
	else
		frame = (uint8)(1 + _rnd.getRandomNumber(1));
	part23DrawLucasFrame(frame);
}

void TovikEngine::part23DrawLucasFrame(int frame) {
	// Frames are 15 x 19, so 285 bytes apart, and values are clamped to 1..4; for example, frame 4
	// starts at 10012 + 1140.
	collegeDrawFigure(162, 80, 10012 + 285 * CLIP(frame, 1, 4), 15, 19, false);
}

void TovikEngine::part23ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part23ExecuteAction %d", action);
	// Actions in the table are answered with one or two lines; the switch handles the rest, where
	// 101 and 109 change part and 105 walks through the door.
	if (sayListedLine({{102, {201, 2, 1217}, {}},
	                   {106, {205, 1, 1220}, {}},
	                   {110, {203, 1, 1218}, {204, 1, 1219}},
	                   {111, {208, 2, 1222}, {}},
	                   {112, {210, 1, 1223}, {211, 1, 1224}},
	                   {113, {212, 1, 1225}, {}}},
	                  action))
		return;
	switch (action) {
	case 101:
		_currentPart = 280;
		break;
	case 105:
		collegeWalkThroughDoor(kDoor23);
		break;
	case 107:
		collegeOpenDoor(kDoor23);
		break;
	case 108:
		collegeCloseDoor(kDoor23);
		break;
	case 109:
		_currentPart = 300;
		break;
	default:
		error("part23ExecuteAction unhandled action %d", action);
	}
}

// --- Floppy edition ---

void TovikEngine::part23Floppy() {
	static const int kAnims[] = {1257, 1258, 0};
	// The slot that holds part23UpdateBackground on CD is empty here, and the offsets and
	// animations are the floppy ones.
	static const CollegeRoom kRoom = {false, 1, 85, 84, 87, 86, 83, kAnims, 78, &PART_23_FLOPPY_ROOM_DATA_OFFSETS,
	                                  0, 319, &TovikEngine::part23FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part23FloppyApplyObjectState, true, 230, 232,
	                                  &TovikEngine::part23FloppyEnter};
	runCollegeRoom(kRoom);
}

void TovikEngine::part23FloppyEnter() {
	switch (_currentPart) {
	case 230:
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, false, 0});
		break;
	case 231:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, false, 0});
		break;
	default:
		if (collegeEntryWalk({181, 114, 3, 1, 30, 181, 125, false, 2}))
			collegeCloseBehind(kDoor23Floppy, {206, 2, 0});
		break;
	}
}

// Only the door is applied; no patch is copied.
void TovikEngine::part23FloppyApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor23Floppy);
}

void TovikEngine::part23FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part23FloppyExecuteAction %d", action);
	// Floppy lines carry voice id 0, and actions 110 to 113 have no entry, so they reach the
	// switch and are fatal.
	if (sayListedLine({{102, {201, 2, 0}, {}}, {103, {203, 1, 0}, {}}, {104, {204, 1, 0}, {}}, {106, {205, 1, 0}, {}}},
	                  action))
		return;
	switch (action) {
	case 101:
		_currentPart = 280;
		break;
	case 105:
		collegeWalkThroughDoor(kDoor23Floppy);
		break;
	case 107:
		collegeOpenDoor(kDoor23Floppy);
		break;
	case 108:
		collegeCloseDoor(kDoor23Floppy);
		break;
	case 109:
		_currentPart = 300;
		break;
	default:
		error("part23FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
