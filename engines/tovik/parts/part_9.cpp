// Part 9: the secretary's office, and her answer to the dean's intercom.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Assigned to _roomDataOffsets for the normal room entry; the part-91 path returns before it is
// set.
const RoomDataOffsets PART_09_ROOM_DATA_OFFSETS = {
    {80, 4, 12, 3, 149, 162, 167, 375, 3391, 271, 347, 84, 378, 29, 5237, 46, 120, 480, 10029, 10087, 46}};

// Screen offsets in y·320 + x form: the secretary at (57,96), the closet at (102,58) and the door
// at (194,56).
constexpr int kSecretarySpot = 96 * 320 + 57;
constexpr int kClosetSpot = 58 * 320 + 102;
constexpr int kDoorSpot = 56 * 320 + 194;

} // namespace

// n picks what to redraw: 1 the door, 2 the closet, 3 the secretary, 255 all three. Object numbers
// are 1-based, hence the "- 1" in each index. The door state also sets action byte 150 to 7 when
// open and 6 when closed.
void TovikEngine::part9ApplyObjectState(int n) {
	if (n == 255 || n == 1) {
		const bool open = _objectStates[28 - 1] != 0;
		copyArea(_roomLayer, kDoorSpot, 320, _animFramesBuffer + (open ? 24995 : 23819), 24, 24, 49, false);
		_roomActionTable[150] = open ? 7 : 6;
	}
	if (n == 255 || n == 2) {
		const bool open = _objectStates[35 - 1] != 0;
		copyArea(_roomLayer, kClosetSpot, 320, _animFramesBuffer + (open ? 27171 : 26171), 20, 20, 50, false);
		// Area 4 shows object 5 only while the closet is open and object 37 has not been taken;
		// otherwise it shows object 3.
		_roomObjectAreas[4].object = open && _objectStates[37 - 1] == 0 ? 5 : 3;
	}
	if (n == 255 || n == 3) {
		// While object 36 is 0, the secretary is drawn at her desk and areas 6, 15 and 16 are set
		// for her. Otherwise those objects are cleared and the action table is rewritten.
		if (_objectStates[36 - 1] == 0) {
			drawAnimRect(kSecretarySpot, 846, 18, 47, true, kAnimBlendCopy);
			_roomObjectAreas[6].object = 2;
			_roomObjectAreas[15].area = 0;
			_roomObjectAreas[15].object = 2;
			_roomObjectAreas[16].area = 0;
		} else {
			_roomObjectAreas[6].object = _roomObjectAreas[15].object = 0;
			// The secretary's desk becomes a place like any other.
			WRITE_LE_UINT16(_roomActionTable + 151, 45493);
			_roomActionTable[189] = 1;
			_roomActionTable[201] = 13;
			_roomActionTable[205] = 35;
			_roomActionTable[207] = 35;
		}
	}
}

void TovikEngine::part9() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(353);
	loadRoomData(356, 355, 358, 357, 354);
	// Code 91 returns before the room's animations are loaded, so part9SecretaryAnswers loads its
	// own when part 8 did not call it.
	if (_currentPart == 91) {
		part9SecretaryAnswers();
		return;
	}
	static const int kAnims[] = {923, 924, 925, 926, 927, 928, 929, 930, 931, 0};
	loadAnimData(kAnims, 0);
	partMainSetExecuteAction(1, &TovikEngine::part9ExecuteAction);
	_roomDataOffsets = PART_09_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	part9ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	setVerbPanelColors();
	setInventoryPanelColors();
	_updateRoomBackground = &TovikEngine::part9UpdateBackground;
	// When no saved room is restored, the hero enters at (206,109) with facing 3 and the palette
	// fades in.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		showHero(206, 109, 3, 0);
		fadeIn(768);
	}
	enterPartLoop();
	// A pending resume of dialogue 1 reopens the secretary dialogue before the room loop starts.
	if (takeResumeDialogue(1)) {
		part9SecretaryDialogue();
		finishResumedDialogue();
	}
	// The room loop runs while the part stays 90. The fade out is skipped when a load is pending.
	while (_currentPart == 90 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	_updateRoomBackground = nullptr;
	if (!_loadPending)
		fadeOut(624);
}

// When part 8 made the call, only the animation and state changes run and _currentPart is left
// alone. Otherwise this function loads its own frames and finally sets object 33 and moves to part
// 80. The saving flag is restored before the interrupted check, so an interruption leaves the
// object states untouched.
void TovikEngine::part9SecretaryAnswers() {
	// The intercom call runs this scene itself. A code 91 that reaches the
	// dispatcher (the console) plays it whole and goes on in the dean's
	// office, as the call would.
	const bool called = _part8CallsSecretary;
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	if (!called) {
		static const int kAnims[] = {359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 0};
		loadAnimData(kAnims, 0);
	}
	copyLayerToScreen(_roomLayerSurface);
	part8DrawSecretaryTalkingFrame(1);
	// The first talking frame is copied into _roomLayer, so the room layer matches the screen.
	memcpy(_roomLayer, _screenLayer, kRoomSize);
	fadeIn(624);
	cutsceneSayWithCallback(65, 70, 0, 59, 63, 226, 1, 254, &TovikEngine::part8UpdateSecretaryDialogue);
	// Frames 5–18 each hold 31 ticks. Frame 19 plays room sound 14 and holds 255 ticks.
	for (int n = 5; n <= 19 && !sceneInterrupted(); n++) {
		part8DrawSecretaryTalkingFrame(n);
		if (n == 19) {
			playRoomSound(14, 0);
			waitForTimer(255, true, 0);
		} else {
			waitForTimer(31, true, 0);
		}
	}
	_canSaveGame = canSave;
	if (sceneInterrupted())
		return;
	fadeOut(624);
	// The door ends closed (object 28 = 0) and the secretary gone (object 36 = 1).
	_objectStates[28 - 1] = 0;
	_objectStates[36 - 1] = 1;
	if (!called) {
		_objectStates[33 - 1] = 1;
		_currentPart = 80;
	}
}

void TovikEngine::part9UpdateBackground() {
	// Only while she is present, on tick 56, with a 1-in-2 chance (getRandomNumber(1) is 0 or 1).
	// It then draws one of three frames at byte 0, 846 or 1692.
	if (_objectStates[36 - 1] == 0 && _gameTicks == 56 && _rnd.getRandomNumber(1) == 0)
		drawAnimRect(kSecretarySpot, 846 * (int)_rnd.getRandomNumber(2), 18, 47, false, kAnimBlendCopy);
}

// Mode 1 draws frame byte 3384. Mode 2 draws one of 3384, 3553 or 3722. Any other mode draws
// nothing.
void TovikEngine::part9UpdateSecretaryDialogue(int mode) {
	int frame;
	if (mode == 1)
		frame = 3384;
	else if (mode == 2)
		frame = 3384 + 169 * (int)_rnd.getRandomNumber(2);
	else
		return;
	drawAnimRect(96 * 320 + 58, frame, 13, 13, true, kAnimBlendCopy);
}

void TovikEngine::part9SecretaryDialogue() {
	// The background updater is suspended during the dialogue and put back afterwards.
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	loadDialogueData(984);
	_updateDialogueCallback = &TovikEngine::part9UpdateSecretaryDialogue;
	handleDialogue(63, 59, 0, 90, 65, true, 1);
	_updateDialogueCallback = nullptr;
	_updateRoomBackground = updater;
	// The room is redrawn from the object states after the dialogue, except when a load is
	// pending.
	if (!_loadPending)
		part9ApplyObjectState(255);
}

// Frame k sits at byte 1400 + 2491·k. The sequence plays frames 1–4, then 32 random frames from
// 4–7, then 3, 2, 1 and 8. Any failed showAndWait stops it.
void TovikEngine::part9SecretarySearchesFile() {
	const int dst = 96 * 320 + 21;
	for (int frame : {1, 2, 3, 4})
		if (!showAndWait(dst, 1400 + 2491 * frame, 53, 47, 31))
			return;
	for (int i = 0; i < 32; i++)
		if (!showAndWait(dst, 1400 + 2491 * (4 + (int)_rnd.getRandomNumber(3)), 53, 47, 16))
			return;
	for (int frame : {3, 2, 1, 8})
		if (!showAndWait(dst, 1400 + 2491 * frame, 53, 47, 31))
			return;
}

void TovikEngine::part9ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part9ExecuteAction %d", action);
	// Both flags are read once on entry, so they describe the state before the action runs.
	const bool closetOpen = _objectStates[35 - 1] != 0;
	const bool doorOpen = _objectStates[28 - 1] != 0;
	switch (action) {
	case 101:
		part9OpenFileCabinet();
		break;
	case 102:
		sayAndWait({{201, 2, 234}});
		break;
	case 103:
		part9SecretaryDialogue();
		break;
	case 104:
		sayAndWait({{203, 2, 235}});
		break;
	case 105:
		// A closed closet gets one line. An open one gets another line, which depends on whether
		// object 37 is still inside.
		if (!closetOpen)
			sayAndWait({{205, 2, 236}});
		else if (_objectStates[37 - 1] == 0)
			sayAndWait({{218, 1, 246}});
		else
			sayAndWait({{219, 1, 247}});
		break;
	case 106:
		part9OpenCloset(false);
		break;
	case 107:
		// A closed closet hands the action over to action 13.
		if (!closetOpen)
			executeAction(13);
		else
			sayAndWait({{217, 1, 245}});
		break;
	case 108:
		sayAndWait({{207, 1, 237}, {208, 1, 238}});
		break;
	case 109:
		if (_objectStates[36 - 1] == 0)
			sayAndWait({{216, 1, 244}});
		else
			sayAndWait({{224, 1, 252}});
		break;
	case 110:
		if (!showAndWait(kClosetSpot, 40923, 27, 40, 127, kAnimBlendLitHero) ||
		    !showAndWait(kClosetSpot, 39843, 27, 40, 127, kAnimBlendLitHero))
			return;
		// After taking object 14, object 37 is set, so the full redraw shows area 4 as object 3.
		addObjectToInventory(14, 14 + 35);
		_objectStates[37 - 1] = 1;
		part9ApplyObjectState(255);
		break;
	case 112:
		sayAndWait({{211, 1, 240}});
		break;
	case 113:
		// An already-open door hands over to action 11. An interruption after the animation
		// returns before the state is changed.
		if (doorOpen) {
			executeAction(11);
			break;
		}
		if (!showAndWait(kDoorSpot, 38518, 25, 53, 127))
			return;
		drawAnimRect(kDoorSpot, 34543, 25, 53, false, kAnimBlendCopy);
		playSound(13, 1);
		waitForTimer(127, true, 0);
		if (sceneInterrupted())
			return;
		_objectStates[28 - 1] = 1;
		part9ApplyObjectState(1);
		break;
	case 114:
		// The mirror of opening: a closed door hands over to action 14.
		if (!doorOpen) {
			executeAction(14);
			break;
		}
		if (!showAndWait(kDoorSpot, 35868, 25, 53, 127))
			return;
		drawAnimRect(kDoorSpot, 37193, 25, 53, false, kAnimBlendCopy);
		playSound(14, 1);
		waitForTimer(127, true, 0);
		if (sceneInterrupted())
			return;
		_objectStates[28 - 1] = 0;
		part9ApplyObjectState(1);
		break;
	case 115:
		part9OpenCloset(true);
		break;
	// The exit works only while the door is open. The hero is placed and moved, then the part
	// becomes 72.
	case 116:
		if (!doorOpen)
			break;
		placeHero(207, 106, 1, 1);
		_walkData[0].dxPos = 1;
		_walkData[0].marginOnTop = 0;
		_walkData[0].dyPos = 2;
		_walkDataCurrentIndex = 0;
		moveTovik(1, 1);
		_currentPart = 72;
		break;
	default:
		warning("part9ExecuteAction unhandled action %d", action);
		break;
	}
}

// While the secretary is present, the closet is refused. An open closet hands over to action 10.
// With open false, the closet rattles four times and is redrawn closed at frame byte 28171. With
// open true, it ends on frame 3 and is then marked open. Frame k is at 28171 + 1593·k.
void TovikEngine::part9OpenCloset(bool open) {
	if (_objectStates[36 - 1] == 0) {
		sayAndWait({{214, 2, 243}});
		return;
	}
	if (_objectStates[35 - 1] == 1) {
		executeAction(10);
		return;
	}
	if (!open) {
		playSound(49, 1);
		for (int frame : {1, 2, 1, 2, 1, 2, 1, 2})
			if (!showAndWait(kClosetSpot, 28171 + 1593 * frame, 27, 59, 31))
				return;
		drawAnimRect(kClosetSpot, 28171, 27, 59, false, kAnimBlendCopy);
		sayAndWait({{213, 1, 242}});
		return;
	}
	for (int frame : {1, 2, 1, 2, 1, 2, 3})
		if (!showAndWait(kClosetSpot, 28171 + 1593 * frame, 27, 59, 61))
			return;
	_objectStates[35 - 1] = 1;
	part9ApplyObjectState(2);
	sayAndWait({{212, 1, 241}});
}

// Refused while the secretary is present; a second search gets a different line. Object 38 is set
// only after every step finishes, so an interrupted search can be repeated.
void TovikEngine::part9OpenFileCabinet() {
	if (_objectStates[36 - 1] == 0) {
		sayAndWait({{220, 1, 248}});
		return;
	}
	if (_objectStates[38 - 1] == 1) {
		sayAndWait({{225, 1, 253}});
		return;
	}
	// Frames are at 39896 + 2107·k. The first three and last three steps hold 61 ticks; the
	// alternating 4/5 middle steps hold 31.
	static const uint8 kFrames[18] = {1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 2, 1, 6};
	const int dst = 94 * 320 + 21;
	for (int i = 0; i < 18; i++)
		if (!showAndWait(dst, 39896 + 2107 * kFrames[i], 43, 49, i < 3 || i >= 15 ? 61 : 31))
			return;
	heroStep().facing = 3;
	if (!sayAndWait({{221, 1, 249}, {222, 1, 250}, {223, 1, 251}}))
		return;
	if (!showAndWait(dst, 39896 + 2107 * 7, 43, 49, 255))
		return;
	drawAnimRect(dst, 39896 + 2107 * 6, 43, 49, false, kAnimBlendCopy);
	_objectStates[38 - 1] = 1;
}

} // namespace Tovik
