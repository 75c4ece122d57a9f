// Part 25: the corridor with the door to the grating room.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// Only the first four values differ between the editions here; the rest of the CD table equals the
// floppy one.
const RoomDataOffsets PART_25_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 31, 40, 43, 215, 3091, 107, 183, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_25_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 31, 40, 43, 215, 3091, 107, 183, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

void TovikEngine::part25() {
	static const int kAnims[] = {52, 53, 0};
	// This room has no background callback in either edition. Its entry codes are 250 and 252.
	static const CollegeRoom kRoom = {true, 2, 56, 55, 58, 57, 54, kAnims, 51, &PART_25_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part25ExecuteAction, nullptr,
	                                  &TovikEngine::part25ApplyObjectState, false, 250, 252, &TovikEngine::part25Enter};
	runCollegeRoom(kRoom);
}

// Code 250 enters at the left edge and 251 at the right edge. Any other code starts inside at
// 130,107.
void TovikEngine::part25Enter() {
	switch (_currentPart) {
	case 250:
		collegeEntryWalk({0, 130, 2, 15, 15, 60, 135, true, 0});
		break;
	case 251:
		collegeEntryWalk({319, 138, 4, 1, 15, 289, 142, true, 0});
		break;
	default:
		collegeEntryWalk({130, 107, 3, 1, 30, 135, 125, true, 1});
		break;
	}
}

void TovikEngine::part25ApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor25);
}

void TovikEngine::part25ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part25ExecuteAction %d", action);
	switch (action) {
	case 101:
		_currentPart = 260;
		break;
	case 102:
		// getRandomNumber(2) returns 0..2, so the switch sees 1, 2 or 3, each equally likely, and
		// 3 is taken by the default branch.
		switch (1 + _rnd.getRandomNumber(2)) {
		case 1:
			tovikSay(204, 2, 1273);
			break;
		case 2:
			// A reply of several lines is passed as one array, so the lines play in order as a
			// single speech.
			tovikSay(Common::Array<DialogueText>{{207, 1, 1274}, {208, 1, 1275}, {209, 1, 1276}});
			break;
		default:
			tovikSay(Common::Array<DialogueText>{{210, 1, 1277}, {211, 1, 1278}});
			break;
		}
		break;
	case 103:
		tovikSay(201, 1, 1271);
		break;
	// Action 104 is accepted but does nothing, which keeps it out of the error default.
	case 104:
		break;
	case 105:
		collegeWalkThroughDoor(kDoor25);
		break;
	case 106:
		tovikSay(203, 1, 1272);
		break;
	case 107:
		collegeOpenDoor(kDoor25);
		break;
	case 108:
		collegeCloseDoor(kDoor25);
		break;
	case 109:
		// Part 310 is reached from both editions through action 109.
		_currentPart = 310;
		break;
	default:
		error("part25ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part25Floppy() {
	static const int kAnims[] = {1250, 1251, 0};
	static const CollegeRoom kRoom = {false, 1, 56, 55, 58, 57, 54, kAnims, 51, &PART_25_FLOPPY_ROOM_DATA_OFFSETS,
	                                  0, 319, &TovikEngine::part25FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part25FloppyApplyObjectState, true, 250, 252,
	                                  &TovikEngine::part25FloppyEnter};
	runCollegeRoom(kRoom);
}

void TovikEngine::part25FloppyEnter() {
	switch (_currentPart) {
	case 250:
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, false, 0});
		break;
	case 251:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, false, 0});
		break;
	default:
		collegeEntryWalk({181, 114, 3, 1, 30, 181, 125, false, 2});
		break;
	}
}

void TovikEngine::part25FloppyApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor25Floppy);
}

void TovikEngine::part25FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part25FloppyExecuteAction %d", action);
	// The floppy edition handles its plain speech through sayListedLine. Its codes differ from the
	// CD's: here 102 is a fixed line rather than the random reply.
	if (sayListedLine({{102, {201, 2, 0}, {}}, {103, {203, 1, 0}, {}}, {104, {204, 1, 0}, {}}, {106, {205, 1, 0}, {}}},
	                  action))
		return;
	switch (action) {
	case 101:
		// 260 is the code part26Enter treats as an arrival from the right edge.
		_currentPart = 260;
		break;
	case 105:
		collegeWalkThroughDoor(kDoor25Floppy);
		break;
	case 107:
		collegeOpenDoor(kDoor25Floppy);
		break;
	case 108:
		collegeCloseDoor(kDoor25Floppy);
		break;
	case 109:
		_currentPart = 310;
		break;
	default:
		error("part25FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
