// Part 7: the hallway with the stairs and the doors to the dean and the
// secretary.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the hallway, where the hero can open and close two doors and leave by the stairs or through
// a door. Door states live in object states 27 and 28. part7DrawDoorState draws each door's state
// picture into the room layer and sets its verb preset, and part7MoveDoor animates a change before
// redrawing. Entries differ by the current part (70 from outside, 71 and 72 at the doors), and the
// part loop runs while the part stays in 70 to 72.
const RoomDataOffsets PART_07_ROOM_DATA_OFFSETS = {
    {80, 4, 12, 3, 151, 168, 175, 419, 3575, 319, 395, 88, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

/** A door of the hallway: its animation, its state pictures and where they go. */
struct HallDoor {
	// One-based object state number, read as _objectStates[state - 1].
	int state;                  // object state: 1 open
	// Frame k of the door animation starts at frames + stride * k in the animation buffer: 0 is
	// closed, 1 is halfway and 2 is open.
	int frames, stride, w, h;   // animation frames 0 closed .. 2 open
	int frameX;                 // where the frames show
	// Animation-buffer offsets of the 12-pixel-wide state pictures drawn at row 62, column
	// pictureX.
	int closedPicture, openPicture, pictureH;
	int pictureX;
	// Index into the room action table; it gets 7 when the door is open and 6 when it is closed.
	int presetByte;             // verb preset of the door's object
};

const HallDoor kDoors[2] = {
    {27, 0, 1590, 30, 53, 56, 8565, 9201, 53, 56, 146},
    {28, 4770, 1265, 23, 55, 143, 9837, 10461, 52, 154, 147},
};

} // namespace

// n = 255 redraws both doors, while 1 or 2 redraws only that door. Action byte 297 is set to 109
// on every call.
void TovikEngine::part7DrawDoorState(int n) {
	_roomActionTable[297] = 109;
	for (int i = 0; i < 2; i++) {
		if (n != 255 && n != i + 1)
			continue;
		const HallDoor &d = kDoors[i];
		const bool open = _objectStates[d.state - 1] != 0;
		copyArea(_roomLayer, 62 * 320 + d.pictureX, 320, _animFramesBuffer + (open ? d.openPicture : d.closedPicture),
		         12, 12, d.pictureH, false);
		_roomActionTable[d.presetByte] = open ? 7 : 6;
	}
}

// Room areas 11 to 13 are given area 0 here; action 111 sets them to 3 just before walking out
// through door 1.
void TovikEngine::part7CloseHallFloor() {
	for (int a : {11, 12, 13})
		_roomObjectAreas[a].area = 0;
}

void TovikEngine::part7() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(916);
	loadRoomData(920, 919, 922, 921, 918);
	const int anims[2] = {917, 0};
	loadAnimData(anims, 0);
	partMainSetExecuteAction(1, &TovikEngine::part7ExecuteAction);
	_roomDataOffsets = PART_07_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	part7DrawDoorState(255);
	copyLayerToScreen(_roomLayerSurface);
	setVerbPanelColors();
	setInventoryPanelColors();
	part7CloseHallFloor();
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		// Part 71 starts the hero at the first door and part 72 at the second, each moved one step
		// in its facing. Part 70 starts from the stairs after the fade.
		if (_currentPart == 71) {
			placeHero(78, 114, 2, 0);
			_walkDataCurrentIndex = 0;
			moveTovik(2, 0);
		} else if (_currentPart == 72) {
			placeHero(153, 116, 3, 0);
			_walkDataCurrentIndex = 0;
			moveTovik(3, 0);
		}
		// All fresh entries end with both walk indices at 1.
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		fadeIn(768);
		if (_currentPart == 70)
			part7EnterFromOutside();
	}
	enterPartLoop();
	while (_currentPart >= 70 && _currentPart <= 72 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

// The hero climbs up the stairs at 109,143. Floppy editions stop there. Otherwise he walks to
// 129,138, or, on the long entry, to 180,129 facing 2 and speaks two lines.
void TovikEngine::part7EnterFromOutside() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(3, true);
	part7DrawDoorState(255);
	part7CloseHallFloor();
	if (!climbUp(109, 143))
		return;
	if (isFloppy()) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		return;
	}
	_walkDataLastIndex = 0;
	// The long entry happens only in edition 5 and only until _part7Flag is set.
	const bool longEntry = _edition == 5 && !_part7Flag;
	buildWalkPath(109, 143, longEntry ? 180 : 129, longEntry ? 129 : 138);
	_walkData[_walkDataLastIndex].frame = 0;
	if (longEntry)
		_walkData[_walkDataLastIndex].facing = 2;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	if (!longEntry || sceneInterrupted())
		return;
	static const DialogueText kLines[2] = {{206, 2, 144}, {208, 4, 145}};
	tovikSayAndWait(Common::Array<DialogueText>(kLines, 2));
	// The flag is set only if the lines finished, so an interrupted long entry plays again next
	// time.
	if (!sceneInterrupted())
		_part7Flag = true;
}

// Draws the halfway frame and waits 127 ticks before the final frame. The closing sound plays at
// the start and the opening sound at the end. An interruption during the wait leaves the halfway
// frame and the old state.
void TovikEngine::part7MoveDoor(int door, bool open) {
	const HallDoor &d = kDoors[door - 1];
	const int dst = 62 * 320 + d.frameX;
	drawAnimRect(dst, d.frames + d.stride, d.w, d.h, false, kAnimBlendCopy);
	if (!open)
		playSound(14, 1);
	waitForTimer(127, true, 0);
	if (sceneInterrupted())
		return;
	drawAnimRect(dst, d.frames + d.stride * (open ? 2 : 0), d.w, d.h, false, kAnimBlendCopy);
	if (open)
		playSound(13, 1);
	_objectStates[d.state - 1] = open ? 1 : 0;
	part7DrawDoorState(door);
}

void TovikEngine::part7ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part7ExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSayAndWait(201, 1, 140);
		break;
	case 102:
		tovikSayAndWait(202, 2, 141);
		break;
	case 103:
	case 105:
	case 104:
	case 106: {
		// 103 and 104 act on door 1, 105 and 106 on door 2. 103 and 105 open, while 104 and 106
		// close.
		const int door = action <= 104 ? 1 : 2;
		const bool open = action == 103 || action == 105;
		const bool isOpen = _objectStates[kDoors[door - 1].state - 1] != 0;
		// Asking for the state the door is already in gives remark 19 for open or 23 for close,
		// without animating.
		if (open == isOpen)
			tovikSayAndWait(open ? 19 : 23, 1, open ? 19 : 23);
		else
			part7MoveDoor(door, open);
		break;
	}
	case 107:
		tovikSayAndWait(204, 1, 142);
		break;
	case 108: {
		static const DialogueText kFirst[3] = {{205, 1, 143}, {206, 2, 144}, {208, 4, 145}};
		static const DialogueText kSecond[1] = {{213, 2, 147}};
		static const DialogueText kThird[5] = {{215, 1, 148}, {216, 1, 149}, {217, 1, 150}, {218, 1, 151},
		                                       {219, 1, 152}};
		// The random number is 0 to 2 inclusive, choosing one of three dialogues.
		switch (_rnd.getRandomNumber(2)) {
		case 0:
			tovikSayAndWait(Common::Array<DialogueText>(kFirst, 3));
			break;
		case 1:
			tovikSayAndWait(Common::Array<DialogueText>(kSecond, 1));
			break;
		default:
			tovikSayAndWait(Common::Array<DialogueText>(kThird, 5));
			break;
		}
		break;
	}
	case 109:
		tovikSayAndWait(212, 1, 146);
		break;
	case 110:
		if (climbDown(109, 143))
			_currentPart = 101;
		break;
	case 111:
		// Action 111 does nothing while door 1 is closed.
		if (_objectStates[27 - 1] == 0)
			break;
		for (int a : {11, 12, 13})
			_roomObjectAreas[a].area = 3;
		if (walkHeroOut(77, 114, 46, 111))
			_currentPart = 80;
		break;
	case 112:
		// Action 112 does nothing while door 2 is closed; when it is open, the hero steps through
		// and the game goes to part 90.
		if (_objectStates[28 - 1] == 0)
			break;
		placeHero(156, 113, 1, 1);
		_walkData[0].dxPos = 4;
		_walkData[0].marginOnTop = 0;
		_walkData[0].dyPos = 3;
		_walkDataCurrentIndex = 0;
		moveTovik(1, 1);
		_currentPart = 90;
		break;
	default:
		warning("part7ExecuteAction unhandled action %d", action);
		break;
	}
}

} // namespace Tovik
