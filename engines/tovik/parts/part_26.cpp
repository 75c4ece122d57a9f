// Part 26: the corridor with Miss Sullivan and the laboratory door.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// Both tables are passed by address in the room descriptors below, the CD one in part26 and the
// floppy one in part26Floppy.
const RoomDataOffsets PART_26_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 32, 43, 47, 237, 3183, 131, 207, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_26_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 3, 12, 15, 187, 3063, 79, 155, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

/** Miss Sullivan's frames as she turns, by her state. */
const uint8 kTurnFrames[12] = {6, 0, 2, 3, 4, 5, 6, 5, 4, 3, 2, 0};
// A state that reaches 11 has run past the last turn frame and sends Miss Sullivan back to her
// resting state 2.
constexpr int kLastTurnState = 11;

} // namespace

void TovikEngine::part26() {
	static const int kAnims[] = {43, 44, 45, 0};
	// Unlike the neighbouring corridors, this room has a left walk bound of 14 and adds a prepare
	// callback.
	static const CollegeRoom kRoom = {true, 1, 48, 47, 50, 49, 46, kAnims, 42, &PART_26_ROOM_DATA_OFFSETS, 14, 319,
	                                  &TovikEngine::part26ExecuteAction, &TovikEngine::part26UpdateBackground,
	                                  &TovikEngine::part26ApplyObjectState, false, 260, 261, &TovikEngine::part26Enter,
	                                  &TovikEngine::part26Prepare};
	runCollegeRoom(kRoom);
}

void TovikEngine::part26Prepare() {
	// Starting at 1 makes the first background update draw frame 2 and settle into the idle state
	// 2.
	_gameState.roomAnimState = 1;
}

void TovikEngine::part26Enter() {
	// Only code 260 arrives from the right edge; every other code is treated as a return from the
	// laboratory.
	if (_currentPart == 260)
		collegeEntryWalk({319, 125, 4, 1, 15, 269, 140, false, 0});
	else
		part26EnterFromLaboratory();
}

void TovikEngine::part26EnterFromLaboratory() {
	// The epilogue runs only when collegeEntryWalk returns true, that is when the entry walk was
	// not cut short.
	if (collegeEntryWalk({0, 115, 3, 2, 30, 70, 127, true, 1}))
		part26AfterLaboratory({{212, 1, 1281}, {213, 2, 1282}, {215, 1, 1283}}, true, kDoor26);
}

// Both editions share this epilogue. It fires only while objectState(66) is 3, and it sets the
// state to 4, so it plays at most once. Afterwards it redraws the verb panel with verb 1 selected
// and current, redraws the inventory, plays sound 51 when asked, and refreshes the door.
void TovikEngine::part26AfterLaboratory(std::initializer_list<DialogueText> lines, bool sound, int door) {
	if (objectState(66) != 3)
		return;
	tovikSay(Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	objectState(66) = 4;
	drawVerbsPanel();
	redrawVerb(1, true);
	_currentAction.verb = 1;
	drawInventory(_inventoryInfo.firstVisible(), 0);
	if (sound)
		playSound(51, 1);
	collegeApplyDoor(door);
}

void TovikEngine::part26ApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor26);
}

// Miss Sullivan's animation is a small state machine. States 0 and 2 idle and roll dice each
// working tick: a 1-in-25 chance (getRandomNumber(24) == 0) of flashing frame 1 through state 1,
// otherwise a 1-in-30 chance of starting a turn at state 3.
void TovikEngine::part26UpdateBackground() {
	if (_gameTicks != 24 && _gameTicks != 56)
		return;
	uint8 &s = _gameState.roomAnimState;
	if (s >= 3) {
		// A state past the turn's end (from elsewhere) ends the turn as its last one does.
		if (s >= kLastTurnState)
			s = 2;
		// The turn walks through kTurnFrames: states 3..10 draw frames 3,4,5,6,5,4,3,2. The update
		// that finds 11 resets the state to 2 and draws frame 2.
		part26DrawMissSullivanFrame(kTurnFrames[s]);
		// After that reset, s is 2 and is not advanced, so the turn is over and the idle dice take
		// over again.
		if (s > 2)
			s++;
	} else if (s == 1) {
		s = 2;
		part26DrawMissSullivanFrame(2);
	} else if (_rnd.getRandomNumber(24) == 0) {
		s = 1;
		part26DrawMissSullivanFrame(1);
	} else if (_rnd.getRandomNumber(29) == 0) {
		// Nothing is drawn on the tick the turn starts; frame 3 appears on the next working tick.
		s = 3;
	}
}

void TovikEngine::part26DrawMissSullivanFrame(int frame) {
	// 880 = 22×40 bytes per frame, so frame n of 1..6 starts at 2370 + 880n.
	collegeDrawFigure(169, 91, 2370 + 880 * CLIP(frame, 1, 6), 22, 40, false);
}

void TovikEngine::part26ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part26ExecuteAction %d", action);
	if (sayListedLine({{101, {202, 1, 1279}, {}},
	                   {102, {203, 1, 1280}, {}},
	                   {105, {224, 2, 1290}, {}},
	                   {108, {216, 2, 1284}, {218, 1, 1285}},
	                   {109, {219, 1, 1286}, {}},
	                   {110, {220, 2, 1287}, {222, 1, 1288}},
	                   {111, {223, 1, 1289}, {}}},
	                  action))
		return;
	switch (action) {
	case 103:
		collegeOpenDoor(kDoor26);
		break;
	case 104:
		collegeCloseDoor(kDoor26);
		break;
	case 106:
		// 250 is the code part25Enter uses for an arrival at its left edge.
		_currentPart = 250;
		break;
	case 107:
		collegeWalkThroughDoor(kDoor26);
		break;
	default:
		error("part26ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part26Floppy() {
	static const int kAnims[] = {1267, 1268, 0};
	// The floppy room uses a left walk bound of 24 and has no background animation for Miss
	// Sullivan.
	static const CollegeRoom kRoom = {false, 1, 48, 47, 50, 49, 46, kAnims, 42, &PART_26_FLOPPY_ROOM_DATA_OFFSETS,
	                                  24, 319, &TovikEngine::part26FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part26FloppyApplyObjectState, true, 260, 261,
	                                  &TovikEngine::part26FloppyEnter};
	runCollegeRoom(kRoom);
}

void TovikEngine::part26FloppyEnter() {
	if (_currentPart == 260)
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, false, 0});
	else
		part26FloppyEnterFromLaboratory();
}

void TovikEngine::part26FloppyEnterFromLaboratory() {
	if (collegeEntryWalk({0, 128, 3, 1, 30, 45, 132, false, 1}))
		part26AfterLaboratory({{212, 1, 0}, {213, 2, 0}, {215, 1, 0}}, false, kDoor26Floppy);
}

void TovikEngine::part26FloppyApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor26Floppy);
}

void TovikEngine::part26FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part26FloppyExecuteAction %d", action);
	if (sayListedLine({{101, {202, 1, 0}, {}}, {102, {203, 1, 0}, {}}}, action))
		return;
	switch (action) {
	case 103:
		collegeOpenDoor(kDoor26Floppy);
		break;
	case 104:
		collegeCloseDoor(kDoor26Floppy);
		break;
	case 105: {
		Common::Array<DialogueText> lines;
		switch (1 + _rnd.getRandomNumber(2)) {
		case 1:
			lines = {{204, 2, 0}};
			break;
		case 2:
			lines = {{207, 1, 0}, {208, 1, 0}, {209, 1, 0}};
			break;
		default:
			lines = {{210, 1, 0}, {211, 1, 0}};
			break;
		}
		lines.push_back({206, 1, 0});
		tovikSay(lines);
		break;
	}
	case 106:
		_currentPart = 250;
		break;
	case 107:
		collegeWalkThroughDoor(kDoor26Floppy);
		break;
	default:
		error("part26FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
