// Part 24: the corridor with Sharon and Michael and the door to the pen room.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// The CD and floppy tables share this layout but differ in every nonzero value; part24 passes the
// first and part24Floppy the second, each by address inside its room descriptor.
const RoomDataOffsets PART_24_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 5, 18, 23, 235, 3111, 127, 203, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_24_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 31, 40, 43, 215, 3091, 107, 183, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

// --- CD edition ---

void TovikEngine::part24() {
	static const int kAnims[] = {60, 61, 62, 63, 0};
	// Built once, because it is static. It bundles everything runCollegeRoom needs for the CD
	// room: action, background, object-state and entry callbacks, plus the codes 240 and 242 that
	// sit beside the entry codes part24Enter tests.
	static const CollegeRoom kRoom = {true, 2, 66, 65, 68, 67, 64, kAnims, 59, &PART_24_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part24ExecuteAction, &TovikEngine::part24UpdateBackground,
	                                  &TovikEngine::part24ApplyObjectState, false, 240, 242, &TovikEngine::part24Enter};
	runCollegeRoom(kRoom);
}

// The entry walk is chosen by the part code Tovik arrives with. Code 240 starts at the left edge
// (x 0), 241 at the right edge (x 319), and any other code starts inside the room at 68,116.
void TovikEngine::part24Enter() {
	switch (_currentPart) {
	case 240:
		collegeEntryWalk({0, 138, 2, 15, 15, 30, 140, false, 0});
		break;
	case 241:
		collegeEntryWalk({319, 123, 4, 1, 15, 260, 123, false, 1});
		break;
	default:
		collegeEntryWalk({68, 116, 3, 1, 30, 78, 130, false, 1});
		break;
	}
}

// Object 1 is the door and 255 asks for everything, so both refresh the door; other object numbers
// change nothing in this room.
void TovikEngine::part24ApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor24);
}

// Sharon and Michael take turns talking. counter[4] holds the turn length, roomAnimState counts
// updates within the turn, and roomAnimFlag set means Michael is the speaker. Only ticks 24 and 56
// do any work.
void TovikEngine::part24UpdateBackground() {
	if (_gameTicks != 24 && _gameTicks != 56)
		return;
	// A turn length from elsewhere that the 8-bit count can never reach ends the turn.
	const int16 length = _gameState.counter[4];
	// A turn lasts length+1 updates. With length 40, roomAnimState climbs from 0 to 40 through the
	// else branch, and the update that finds it equal to 40 switches speakers.
	if (length < 0 || length > 255 || _gameState.roomAnimState == length) {
		// getRandomNumber(89) gives 0..89, so each new turn lasts 10..99.
		_gameState.counter[4] = (int16)(10 + _rnd.getRandomNumber(89));
		_gameState.roomAnimState = 0;
		// Before the flag flips, Michael's figure is set to frame 1 when his own turn ends, or to
		// frame 2 when Sharon's turn ends.
		part24DrawMichaelTalkingFrame(_gameState.roomAnimFlag ? 1 : 2);
		_gameState.roomAnimFlag = !_gameState.roomAnimFlag;
	} else {
		_gameState.roomAnimState++;
	}
	// A frame from 1 to 6 is drawn on every working tick for whoever is talking now.
	const int frame = 1 + (int)_rnd.getRandomNumber(5);
	if (_gameState.roomAnimFlag)
		part24DrawMichaelTalkingFrame(frame);
	else
		part24DrawSharonTalkingFrame(frame);
}

void TovikEngine::part24DrawSharonTalkingFrame(int frame) {
	// Each frame is 23×49 = 1127 bytes, and frame n starts at 15931 + 1127n. CLIP keeps n in 1..6,
	// so frame 1 is read at 17058 and a stray 0 or 7 never reaches outside the six frames.
	collegeDrawFigure(149, 76, 15931 + 1127 * CLIP(frame, 1, 6), 23, 49, true);
}

void TovikEngine::part24DrawMichaelTalkingFrame(int frame) {
	// Same scheme for Michael: 22×43 = 946 bytes per frame, starting at 10436 + 946n for n in
	// 1..6.
	collegeDrawFigure(173, 80, 10436 + 946 * CLIP(frame, 1, 6), 22, 43, true);
}

void TovikEngine::part24ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part24ExecuteAction %d", action);
	// Actions that only make Tovik speak one or two lines are handled by sayListedLine, and a true
	// result means it consumed the action. These codes therefore never reach the switch, whose
	// default treats any unknown code as an error.
	if (sayListedLine({{103, {201, 1, 1257}, {}},
	                   {106, {202, 1, 1258}, {}},
	                   {108, {203, 1, 1259}, {}},
	                   {109, {204, 1, 1260}, {205, 1, 1261}},
	                   {110, {206, 2, 1262}, {}},
	                   {111, {208, 2, 1263}, {210, 2, 1264}},
	                   {112, {212, 2, 1265}, {}}},
	                  action))
		return;
	switch (action) {
	case 101:
		// Setting _currentPart to a code this room does not use is how an action leaves the room.
		_currentPart = 313;
		break;
	case 102:
		collegeWalkThroughDoor(kDoor24);
		break;
	case 104:
		collegeOpenDoor(kDoor24);
		break;
	case 105:
		collegeCloseDoor(kDoor24);
		break;
	case 107:
		// Tovik walks out past the right edge by building a fresh path from the current end of the
		// walk data, restarting at index 1 and marking the walk as running.
		retreatWalkDataLastIndex();
		buildPathOver(319, 120, 266, 123, 319, 120, true);
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		waitForTovikMove(nullptr, false, false, -1);
		// The part changes only if the walk finished; an interrupted walk keeps Tovik in this
		// corridor.
		if (!sceneInterrupted())
			_currentPart = 330;
		break;
	default:
		error("part24ExecuteAction unhandled action %d", action);
	}
}

// --- Floppy edition ---

void TovikEngine::part24Floppy() {
	static const int kAnims[] = {1269, 1270, 0};
	// The floppy room has no background callback, so Sharon and Michael are not animated here, and
	// it loads its own animation list.
	static const CollegeRoom kRoom = {false, 1, 66, 65, 68, 67, 64, kAnims, 59, &PART_24_FLOPPY_ROOM_DATA_OFFSETS,
	                                  0, 319, &TovikEngine::part24FloppyExecuteAction, nullptr,
	                                  &TovikEngine::part24FloppyApplyObjectState, true, 240, 242,
	                                  &TovikEngine::part24FloppyEnter};
	runCollegeRoom(kRoom);
}

// Both edge entries use y 134 in this edition, while the inside entry starts at 181,114.
void TovikEngine::part24FloppyEnter() {
	switch (_currentPart) {
	case 240:
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, false, 0});
		break;
	case 241:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, false, 0});
		break;
	default:
		collegeEntryWalk({181, 114, 3, 1, 30, 181, 125, false, 2});
		break;
	}
}

void TovikEngine::part24FloppyApplyObjectState(int object) {
	if (object == 1 || object == 255)
		collegeApplyDoor(kDoor24Floppy);
}

void TovikEngine::part24FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part24FloppyExecuteAction %d", action);
	switch (action) {
	case 101:
		// The same action 101 leads to part 201 here but to 313 on CD.
		_currentPart = 201;
		break;
	case 102:
		collegeWalkThroughDoor(kDoor24Floppy);
		break;
	case 103:
		// Every line in the floppy edition passes 0 as its third value, where the CD passes a
		// four-digit number.
		tovikSay(201, 1, 0);
		break;
	case 104:
		collegeOpenDoor(kDoor24Floppy);
		break;
	case 105:
		collegeCloseDoor(kDoor24Floppy);
		break;
	case 106:
		tovikSay(202, 1, 0);
		break;
	case 107:
		_currentPart = 330;
		break;
	default:
		error("part24FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
