// Part 6: the photographer's street, the first room of a new game.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_06_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 75, 84, 87, 259, 3135, 151, 227, 80, 135, 30, 5158, 100, 60, 240, 15458, 15518, 35}};

constexpr int kPhotographerBank = 42851, kPhotographerTable = 13364;
// Row 73, column 161 of the 320-wide room layer; the photographer's frames drawn here are 23x49.
constexpr int kPhotographerSpot = 73 * 320 + 161;

} // namespace

// n selects what to refresh: 2 the photographer, 3 the camera, 255 both.
void TovikEngine::part6ApplyObjectState(int n) {
	if (n == 255 || n == 2) {
		static const int kFloorAreas[4] = {13, 15, 17, 18};
		// With state 62 at 1 the photographer is drawn and the floor areas cleared; otherwise his
		// saved background from 56999 is restored, the floor areas become area 3, areas 2, 15 and
		// 18 lose their objects and area 3 is given object 4.
		if (_objectStates[62 - 1] == 1) {
			part5And6DrawPhotographer();
			for (int a : kFloorAreas)
				_roomObjectAreas[a].area = 0;
			_roomObjectAreas[3].object = 0;
		} else {
			copyArea(_roomLayer, kPhotographerSpot, 320, _animFramesBuffer + 56999, 23, 23, 49, false);
			for (int a : kFloorAreas)
				_roomObjectAreas[a].area = 3;
			_roomObjectAreas[2].object = _roomObjectAreas[15].object = _roomObjectAreas[18].object = 0;
			_roomObjectAreas[3].object = 4;
		}
	}
	// Runs after the photographer step, so a missing camera clears area 3's object even when that
	// step has just set it to 4.
	if (n == 255 || n == 3) {
		if (_objectStates[63 - 1] == 1) {
			part5And6DrawCamera(0);
		} else {
			part5And6DrawCamera(1);
			_roomObjectAreas[3].object = 0;
		}
	}
}

void TovikEngine::part6() {
	// No part sets code 62 and the room serves 60 and 61 only: it plays as 60.
	if (_currentPart == 62)
		_currentPart = 60;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(10, false);
	debugC(9, kDebugEngine, "Entering part6");
	_gameState.enableLight = 1;

	// Part 5's room is loaded first only to build the scroll strip: its paper is drawn if still
	// there and its left kScrollStripWidth columns are copied into the anim buffer.
	loadRoomData(247, 246, 249, 248, 245);
	loadAnimPair(243, 244, 32256);
	if (_objectStates[61 - 1] == 0)
		part5And6DrawPaperFrame(0);
	copyArea(_animFramesBuffer, 0, kScrollStripWidth, _roomLayer, 320, kScrollStripWidth, kRoomHeight, false);

	loadRoomData(272, 271, 274, 273, 270);
	setVerbPanelColors();
	setInventoryPanelColors();
	loadAnimPair(237, 238, 32256);
	loadAnimPair(239, 240, 33198);
	loadAnimPair(241, 242, 42851);
	// Saves the background under the photographer before part6ApplyObjectState draws him, so the
	// saved copy holds the empty spot.
	part5And6SavePhotographerBackground();
	partMainSetExecuteAction(1, &TovikEngine::part6ExecuteAction);
	_updateRoomBackground = &TovikEngine::part6UpdateBackground;
	part6ApplyObjectState(255);
	if (_objectStates[64 - 1] == 1)
		part5And6DrawTripod(true);

	// Code 61 arrives from part 5's scroll: the panels are redrawn and the fade-in uses the
	// current palette as its target.
	if (_currentPart == 61 && !_loadPending) {
		setInventoryPanelColors();
		drawVerbsPanel();
		drawInventory(1, 0);
		_currentAction.verb = 1;
		memcpy(_targetPalette, _currentPalette, 624);
		fadeIn(768);
	}
	loadActionData(230);
	_roomDataOffsets = PART_06_ROOM_DATA_OFFSETS;
	if (!restoreRoomAfterLoad(true, true)) {
		// roomAnimFlag allows the photographer's idle frames in the loop only while he is in the
		// room.
		_gameState.roomAnimFlag = _objectStates[62 - 1] == 1;
		_walkDataCurrentIndex = _walkDataLastIndex = 1;
		enterPartLoop();
	}
	// A dialogue restored from a save resumes the photographer talk before the loop starts.
	if (takeResumeDialogue(1)) {
		part6PhotographerDialogue();
		finishResumedDialogue();
	}
	while ((_currentPart == 60 || _currentPart == 61) && !_loadPending) {
		// The right walk bound is 142 while state 62 says the photographer stands there, 234
		// otherwise; it is recomputed each pass because giving him the rocket changes state 62
		// inside the loop.
		setRoomWalkBounds(0, 0, _objectStates[62 - 1] ? 142 : 234, 143, -1, -1);
		handleRoomInput();
		if (_loadPending)
			break;
		if (_gameTicks % 16 == 0)
			handleRoomTovikWalk();
		if ((_gameTicks + 16) % 32 == 0)
			handleRoomDialogue();
		if (_gameTicks % 8 == 0)
			handleRoomInventoryScroll();
		if (_gameTicks == 0)
			handleTovikIdleAnimation();
		part6UpdateBackground();
		// At tick 56 with one chance in 10, one of four photographer frames is drawn; frames are
		// 1127 bytes (23 × 49) apart.
		if (_gameTicks == 56 && _gameState.roomAnimFlag && _rnd.getRandomNumber(9) == 0)
			drawAnimRect(kPhotographerSpot, 38343 + 1127 * (int)_rnd.getRandomNumber(3), 23, 49, false,
			             kAnimBlendCopy);
		waitForTimer(-1, true, 0);
	}
	leavePartLoop();
	// Only code 255 fades out here; other exits leave the palette to the next part.
	if (_currentPart == 255 && !_loadPending)
		fadeOut(768);
}

void TovikEngine::part6UpdateBackground() {
	cycleRoomColors();
	if (_gameTicks != 0)
		return;
	// On floppy, tick 0 plays sound 76 with one chance in 20; otherwise the outdoor sound plays at
	// every tick 0.
	if (isFloppy()) {
		if (_rnd.getRandomNumber(19) == 0)
			playSound(76, 1);
	} else {
		playOutdoorSound();
	}
}

void TovikEngine::part6UpdatePhotographerDialogue(int mode) {
	// Mode 2 draws a random talking frame 1 to 6; modes 1 and 3 draw frame 1; other modes draw
	// nothing.
	if (mode == 2)
		drawBankFrame(kPhotographerBank - 1, kPhotographerBank + kPhotographerTable, 1 + (int)_rnd.getRandomNumber(5));
	else if (mode == 1 || mode == 3)
		drawBankFrame(kPhotographerBank - 1, kPhotographerBank + kPhotographerTable, 1);
}

void TovikEngine::part6PhotographerDialogue() {
	loadDialogueData(233);
	_updateDialogueCallback = &TovikEngine::part6UpdatePhotographerDialogue;
	handleDialogue(170, 69, 55, 37, 63, true, 1);
	// The callback is cleared before the load check so it never outlives the talk; the
	// photographer and camera are then redrawn from their states.
	_updateDialogueCallback = nullptr;
	if (_loadPending)
		return;
	part6ApplyObjectState(2);
	part6ApplyObjectState(3);
}

void TovikEngine::part6ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part6ExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSay(201, 2, 480);
		break;
	case 102:
		part6ScrollLeft();
		break;
	case 103:
		part6TalkToPhotographer();
		break;
	case 104:
		tovikSay(203, 1, 481);
		break;
	case 105:
		part6TakeCamera();
		break;
	case 106:
		tovikSay(204, 1, 482);
		break;
	case 107:
		drawAnimRect(kPhotographerSpot, 38343, 23, 49, false, kAnimBlendCopy);
		tovikSayAndWait(205, 1, 483);
		if (!sceneInterrupted())
			cutsceneSay(170, 69, 55, 37, 63, 206, 2, 484);
		break;
	case 108:
		part6GiveRocketToPhotographer();
		break;
	default:
		error("part6ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part6TalkToPhotographer() {
	tovikSayAndWait(215, 1, 489);
	if (sceneInterrupted())
		return;
	drawAnimRect(kPhotographerSpot, 38343, 23, 49, false, kAnimBlendCopy);
	cutsceneSay(170, 69, 55, 37, 63, 216, 1, 490);
	if (sceneInterrupted())
		return;
	part6PhotographerDialogue();
}

void TovikEngine::part6TakeCamera() {
	// The take frames must finish; otherwise state 63 and the inventory stay unchanged.
	if (!playRectFrames(33198, 1715, 35, 49, 70 * 320 + 168, 3))
		return;
	addObjectToInventory(36, 36 + 35);
	_objectStates[63 - 1] = 0;
	part6ApplyObjectState(2);
	part6ApplyObjectState(3);
}

void TovikEngine::part6GiveRocketToPhotographer() {
	drawAnimRect(kPhotographerSpot, 38343, 23, 49, false, kAnimBlendCopy);
	static const DialogueText kLines[2] = {{208, 2, 485}, {210, 2, 486}};
	tovikSayAndWait(Common::Array<DialogueText>(kLines, 2));
	if (sceneInterrupted())
		return;
	cutsceneSay(170, 69, 55, 37, 63, 212, 1, 487);
	// Every line and the bank animation must complete before the rocket (inventory entry 61, 26 +
	// 35) is removed and state 62 cleared.
	if (sceneInterrupted() || !playBankFrames(kPhotographerBank, kPhotographerTable, 7, 27, 31, 7, 19))
		return;
	removeObjectFromInventory(26 + 35);
	_objectStates[62 - 1] = 0;
	part6ApplyObjectState(255);
	// Clearing roomAnimFlag stops the idle photographer frames now that he is gone.
	_gameState.roomAnimFlag = false;
	tovikSay(213, 2, 488);
}

void TovikEngine::part6ScrollLeft() {
	int x = 0, y = 0;
	if (!runScroll({231, 232, 323, false, 28, 14, kScrollStripWidth, 205, -239, 49}, x, y))
		return;
	placeHero(x, y, 4, 0);
	// Code 51 makes part 5 skip its walk-in, since the hero was just placed at the scroll's end
	// point.
	_currentPart = 51;
}

} // namespace Tovik
