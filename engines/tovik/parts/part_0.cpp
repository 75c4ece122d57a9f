// Part 0: the hero's room.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// The room data offsets copied into _roomDataOffsets when part 0 loads.
const RoomDataOffsets PART_00_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 79, 96, 103, 347, 3503, 247, 323, 88, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

/** The verb preset of room object k lies at byte 72 + k of the action data. */
constexpr int kVerbPresets = 72;

} // namespace

// n picks what to redraw: 1 the box from state 9, 3 the closet door from state 11, 6 the window
// from state 14, and 255 all three. Each copies the matching picture from the animation buffer
// into the room layer and sets the object's verb preset. Each picture pair lies one picture apart:
// 19562 + 16 * 9 = 19706, 12856 + 31 * 56 = 14592 and 4608 + 26 * 22 = 5180.
void TovikEngine::part0ApplyObjectState(int n) {
	if (n == 1 || n == 255) {
		const bool open = _objectStates[9 - 1] != 0;
		copyArea(_roomLayer, 114 * 320 + 61, 320, _animFramesBuffer + (open ? 19706 : 19562), 16, 16, 9, false);
		_roomActionTable[kVerbPresets + 2] = open ? 7 : 6;
		// Room area 13 refers to object 3 only while the box is open and state 10 is still 0,
		// otherwise to object 2.
		_roomObjectAreas[13].object = open && _objectStates[10 - 1] == 0 ? 3 : 2;
	}
	if (n == 3 || n == 255) {
		const bool open = _objectStates[11 - 1] != 0;
		copyArea(_roomLayer, 68 * 320 + 114, 320, _animFramesBuffer + (open ? 14592 : 12856), 31, 31, 56, false);
		_roomActionTable[kVerbPresets + 4] = open ? 7 : 6;
		// Area 3's object follows state 12 alone, whether or not the door is open.
		_roomObjectAreas[3].object = _objectStates[12 - 1] ? 5 : 4;
	}
	if (n == 6 || n == 255) {
		const uint8 window = _objectStates[14 - 1];
		copyArea(_roomLayer, 87 * 320 + 247, 320, _animFramesBuffer + (window == 1 ? 5180 : 4608), 26, 26, 22, false);
		// Window state 1 gives preset 7, state 2 gives 6 and any other value 4.
		_roomActionTable[kVerbPresets + 7] = window == 1 ? 7 : window == 2 ? 6 : 4;
	}
}

void TovikEngine::part0() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(380);
	loadRoomData(383, 382, 385, 384, 381);
	static const int kAnims[] = {939, 940, 941, 942, 943, 944, 945, 946, 947, 948, 949, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_00_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(41, 0, 253, 143, 141, 138);
	partMainSetExecuteAction(1, &TovikEngine::part0ExecuteAction);
	part0ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	// On a fresh entry, arriving from part 1 runs the closet walk-in and any other part the climb
	// from below.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		_walkDataCurrentIndex = _walkDataLastIndex = 1;
		if (_currentPart == 1)
			part0WalkInFromCloset();
		else
			part0EnterFromBelow();
	}
	enterPartLoop();
	// The uint16 cast makes negative part codes end the loop as well as codes above 1.
	while ((uint16)_currentPart <= 1 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(_currentPart == 255 ? 768 : 624);
}

void TovikEngine::part0EnterFromBelow() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(3, true);
	part0ApplyObjectState(255);
	// An interrupted climb ends the entry; floppy play stops after the climb, while CD walks on to
	// (125, 138) and ends on frame 0.
	if (!climbUp(145, 143))
		return;
	if (isFloppy()) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		return;
	}
	_walkDataLastIndex = 0;
	buildWalkPath(145, 143, 125, 138);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
}

void TovikEngine::part0WalkInFromCloset() {
	waitForTimer(62, true, 0);
	if (sceneInterrupted())
		return;
	// The closet door is drawn open, recorded and sounded only when it was closed; each wait and
	// animation checks sceneInterrupted and ends the entry there.
	if (_objectStates[11 - 1] == 0) {
		drawAnimRect(68 * 320 + 114, 14592, 31, 56, false, kAnimBlendCopy);
		_objectStates[11 - 1] = 1;
		part0ApplyObjectState(3);
		playSound(3, 1);
		waitForTimer(30, true, 0);
		if (sceneInterrupted())
			return;
	}
	animateLitAnimFrames(26150, 0, 3, 1400, 25, 56, 76 * 320 + 110, 30, -1, 0);
	if (sceneInterrupted())
		return;
	placeHero(120, 131, 3, 0);
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
	// Without the Adlib flag the hero walks in to (120, 136) and an interrupted walk skips the
	// remark; with the flag he stays where placed.
	if (!(_gameFlags & kGameFlagAdlib) && !walkHeroIn(120, 131, 3, 120, 136))
		return;
	// The remark plays once, guarded by state 15.
	if (_objectStates[15 - 1] == 0) {
		tovikSay(215, 2, 103);
		_objectStates[15 - 1] = 1;
	}
}

bool TovikEngine::part0Animate(int base, int first, int last, int frameSize, int w, int h, int x, int y, int delay,
                               int soundFrame, int sound) {
	// Returns true only when the animation was not interrupted, so callers change object state
	// only after it completes.
	animateLitAnimFrames(base, first, last, frameSize, w, h, y * 320 + x, delay, soundFrame, sound);
	return !sceneInterrupted();
}

void TovikEngine::part0ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part0ExecuteAction %d", action);
	// The states are read once before the switch; cases that change them write _objectStates
	// directly.
	const uint8 window = _objectStates[14 - 1];
	const bool boxOpen = _objectStates[9 - 1] != 0;
	const bool doorOpen = _objectStates[11 - 1] != 0;
	const int boxSound = isFloppy() ? 5 : 6;
	switch (action) {
	case 101:
		// Opening plays frames 1 to 3 and closing 2 to 0 of the same strip, with the sound at
		// frame 2: sound 1 when opening, 2 when closing.
		if (window != 1 && part0Animate(0, 1, 3, 1152, 36, 32, 236, 85, 62, 2, 1)) {
			_objectStates[14 - 1] = 1;
			part0ApplyObjectState(6);
		}
		break;
	case 102:
		if (window == 1 && part0Animate(0, 2, 0, 1152, 36, 32, 236, 85, 62, 2, 2)) {
			_objectStates[14 - 1] = 2;
			part0ApplyObjectState(6);
		}
		break;
	case 103:
		tovikSay(201, 3, 95);
		break;
	case 104:
		// Works only with the window open and only once, guarded by state 16; after the animation
		// the window state becomes 2 and the game moves to part 10.
		if (window != 1)
			break;
		if (_objectStates[16 - 1] != 0) {
			tovikSay(212, 1, 101);
		} else if (part0Animate(19850, 0, 1, 1500, 30, 50, 236, 85, 62, -1, 0)) {
			_objectStates[14 - 1] = 2;
			_objectStates[16 - 1] = 1;
			_currentPart = 10;
		}
		break;
	case 105:
		tovikSay(204, 1, 96);
		break;
	case 106:
		if (!boxOpen && part0Animate(16328, 0, 2, 1078, 22, 49, 60, 84, 126, 2, boxSound)) {
			_objectStates[9 - 1] = 1;
			part0ApplyObjectState(1);
		}
		break;
	case 107:
		if (boxOpen && part0Animate(16328, 2, 0, 1078, 22, 49, 60, 84, 126, 1, boxSound)) {
			_objectStates[9 - 1] = 0;
			part0ApplyObjectState(1);
		}
		break;
	case 108:
		if (!boxOpen)
			tovikSay(205, 1, 97);
		else if (_objectStates[10 - 1] == 0)
			tovikSay(217, 1, 104);
		else
			tovikSay(218, 1, 105);
		break;
	case 109:
		if (_objectStates[10 - 1] == 0 && part0Animate(33808, 0, 1, 1029, 21, 49, 61, 84, 126, -1, 0)) {
			// The second argument is the object number plus 35, as in action 116.
			addObjectToInventory(6, 6 + 35);
			_objectStates[10 - 1] = 1;
			part0ApplyObjectState(1);
		}
		break;
	case 110:
		if (!doorOpen)
			part0OpenClosetDoor();
		break;
	case 111:
		if (doorOpen && part0Animate(5752, 2, 0, 2368, 37, 64, 108, 68, 126, 1, isFloppy() ? 14 : 4)) {
			_objectStates[11 - 1] = 0;
			part0ApplyObjectState(3);
		}
		break;
	case 112:
		tovikSay(206, 1, 98);
		break;
	case 113:
		tovikSay(207, 2, 99);
		break;
	case 114:
		// A closed closet door is opened first and a failed opening cancels the action; a
		// completed animation then moves to part 24.
		if (!doorOpen && !part0OpenClosetDoor())
			break;
		if (part0Animate(22850, 0, 2, 1100, 22, 50, 110, 82, 30, -1, 0))
			_currentPart = 24;
		break;
	case 115:
		tovikSay(209, 3, 100);
		break;
	case 116:
		if (_objectStates[13 - 1] != 0) {
			tovikSay(213, 2, 102);
		} else if (part0Animate(31750, 0, 1, 1029, 21, 49, 198, 90, 126, -1, 0)) {
			addObjectToInventory(5, 5 + 35);
			_objectStates[13 - 1] = 1;
			part0ApplyObjectState(255);
		}
		break;
	case 117:
		// Moves to part 40 only when climbDown returns true.
		if (climbDown(145, 143))
			_currentPart = 40;
		break;
	case 118:
		tovikSay(Common::Array<DialogueText>{{219, 1, 106}, {220, 1, 107}});
		break;
	default:
		// Any action number not listed is fatal.
		error("part0ExecuteAction unhandled action %d", action);
	}
}

bool TovikEngine::part0OpenClosetDoor() {
	// Plays door frames 0 to 2 with sound 3 at frame 2, and records the door open only if the
	// animation finished.
	if (!part0Animate(5752, 0, 2, 2368, 37, 64, 108, 68, 126, 2, 3))
		return false;
	_objectStates[11 - 1] = 1;
	part0ApplyObjectState(3);
	return true;
}

} // namespace Tovik
