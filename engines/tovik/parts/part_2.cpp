// Part 2: the closet beside the hero's room, with the trunk, the wall and the
// dynamite.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_02_ROOM_DATA_OFFSETS = {
    {125, 5, 20, 4, 259, 280, 289, 565, 4193, 473, 549, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// These are offsets into _roomActionTable. Byte kVerbPresets+2 holds 4 with the trunk open and 6
// when it is shut. kObjectActions starts 20 bytes per room object, and object 8 entry 8 is byte
// 289+160+8 = 457.
constexpr int kVerbPresets = 250;
constexpr int kObjectActions = 289;
// This is column 214, row 71. The 12x12 spark drawn there matches the dirty rectangle
// (214,71)-(226,83).
constexpr int kSparkSpot = 71 * 320 + 214;

bool carried(const InventoryInfo &info, int object) {
	// Inventory flags sit at byte 35+object, the same +35 used by the add and remove calls.
	return info.bytes[35 + object] != 0;
}

} // namespace

void TovikEngine::part2ApplyObjectState(int n) {
	auto is = [&](int m) { return n == m || n == 255; };
	// The room object under the wall spot follows its furthest stage.
	const int opening = objectState(19) == 1 ? 6 : 0;
	// Each stage falls back to the one before it. For example, with only object 19 set, opening,
	// second and first are all 6. With 19 and 21 set, first is 8 and second is 6.
	const int second = objectState(20) == 1 ? 7 : opening;
	const int first = objectState(21) == 1 ? 8 : second;
	if (is(1)) {
		const bool open = objectState(17) != 0;
		// The trunk image is 39x18 pixels at column 74, row 93, taken from one of two buffer
		// offsets by object 17.
		copyArea(_roomLayer, 93 * 320 + 74, 320, _animFramesBuffer + (open ? 12540 : 11838), 39, 39, 18, false);
		_roomActionTable[kVerbPresets + 2] = open ? 4 : 6;
	}
	if (is(2) && objectState(18) == 1)
		_roomObjectAreas[17].object = _roomObjectAreas[19].object = 4;
	if (is(3)) {
		if (objectState(19) == 1)
			copyArea(_roomLayer, 64 * 320 + 214, 320, _animFramesBuffer, 14, 14, 50, false);
		_roomObjectAreas[9].object = objectState(19) != 0 ? 6 : 0;
	}
	if (is(4)) {
		if (objectState(20) != 0) {
			copyArea(_roomLayer, 66 * 320 + 215, 320, _animFramesBuffer + 700, 10, 10, 22, false);
			_roomObjectAreas[12].object = 7;
		} else {
			_roomObjectAreas[12].object = (uint8)opening;
		}
	}
	if (is(5)) {
		if (objectState(21) != 0) {
			copyArea(_roomLayer, 71 * 320 + 219, 320, _animFramesBuffer + 920, 4, 4, 10, false);
			_roomObjectAreas[13].object = 8;
		} else {
			_roomObjectAreas[13].object = (uint8)second;
		}
	}
	if (is(6) && objectState(22) == 0)
		_roomObjectAreas[14].object = (uint8)first;
	// Once object 24 is 1, room object 8 takes global name 11, area 13 points at it and action
	// byte 457 becomes 32.
	if (is(8) && objectState(24) == 1) {
		_roomObjectAreas[13].object = 8;
		copyText(_roomObjectNames[8], sizeof(_roomObjectNames[8]), _globalObjectNames[11]);
		_roomActionTable[kObjectActions + 20 * 8 + 2 * 4] = 32;
	}
}

void TovikEngine::part2() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(964);
	loadRoomData(967, 966, 969, 968, 965);
	static const int kAnims[] = {970, 971, 972, 973, 974, 975, 976, 977, 978, 979, 980, 981, 982, 983, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_02_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(41, 0, 253, 143, 141, 138);
	partMainSetExecuteAction(1, &TovikEngine::part2ExecuteAction);
	part2ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	if (!restoreRoomAfterLoad(true, true))
		part2Enter();
	enterPartLoop();
	// Codes 20 to 24 stay in this room. Leaving for 10 to 19 skips the fade-out, and code 255
	// fades with 768 instead of 624.
	while (_currentPart >= 20 && _currentPart <= 24 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	debug("Exiting part loop, currentPart=%d", _currentPart);
	if (!_loadPending && !(_currentPart >= 10 && _currentPart <= 19))
		fadeOut(_currentPart == 255 ? 768 : 624);
}

void TovikEngine::part2Enter() {
	_currentAction.verb = 1;
	int x = 0, y = 0, facing = 2;
	switch (_currentPart) {
	case 20:
		fadeIn(768);
		// Entry 20 plays an arrival animation first, and an interrupt skips placing the hero.
		if (!part0Animate(27072, 0, 2, 1881, 33, 57, 38, 60, 31, -1, 0))
			return;
		waitForTimer(31, true, 0);
		x = 57, y = 117, facing = 2;
		break;
	case 21:
		fadeIn(768);
		x = 300, y = 136, facing = 4;
		break;
	case 22:
		// Entry 22 sets the palette at once with no fade. After the hero is placed it runs action
		// 118.
		memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
		updatePalette(768);
		x = 49, y = 118, facing = 1;
		break;
	case 23:
		if (!part2AfterTheBlast())
			return;
		x = 215, y = 134, facing = 2;
		break;
	default:
		x = 211, y = 120, facing = 3;
		fadeIn(768);
		break;
	}
	if (sceneInterrupted())
		return;
	showHero(x, y, facing, 0);
	if (_currentPart == 22)
		part2ExecuteAction(118);
}

bool TovikEngine::part2AfterTheBlast() {
	fillScreenRows(144, 56, 0);
	memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
	const int spot = 86 * 320 + 187;
	drawAnimRect(spot, 33291, 47, 55, false, kAnimBlendLitHero);
	updatePalette(768);
	// Frame 0 shows for 510 ticks, frames 1 and 2 for 31, and frames 3 and 4 for 127. Each frame
	// is 47x55 pixels, 2585 bytes, from offset 33291.
	static const uint8 kFrames[20] = {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 3, 4};
	for (uint8 f : kFrames)
		if (!showAndWait(spot, 33291 + 2585 * f, 47, 55, f == 0 ? 510 : f <= 2 ? 31 : 127, kAnimBlendLitHero))
			return false;
	tovikSay(224, 1, 127);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	return true;
}

void TovikEngine::part2DrawSpark() {
	// Four spark frames of 144 bytes (12x12) are available, and getRandomNumber(3) picks one of 0
	// to 3.
	const uint8 *frame = _animFramesBuffer + 32715 + 144 * (int)_rnd.getRandomNumber(3);
	for (int r = 0; r < 12; r++) {
		for (int c = 0; c < 12; c++) {
			const int at = kSparkSpot + r * 320 + c;
			uint8 &d = _screenLayer[at];
			// Screen colours 160 to 175 are flattened to 160. Elsewhere a zero frame pixel lets
			// the room pixel show through.
			if (d >= 160 && d <= 175)
				d = 160;
			else
				d = frame[r * 12 + c] ? frame[r * 12 + c] : _roomLayer[at];
		}
	}
	_screenLayerSurface.addDirtyRect(Common::Rect(214, 71, 226, 83));
}

void TovikEngine::part2UpdateFuse() {
	part2DrawSpark();
}

bool TovikEngine::part2WalkWhileFuseBurns(int x1, int y1, int x2, int y2) {
	retreatWalkDataLastIndex();
	buildWalkPath(x1, y1, x2, y2);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	// The walk is stepped by hand one tick at a time, so the spark keeps flickering. An interrupt
	// returns false.
	_gameTicks = 0;
	for (bool walking = true; walking;) {
		stepScriptedWalk();
		walking = _gameState.walkInProgress;
		part2DrawSpark();
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

void TovikEngine::part2LightUpDynamite() {
	// The panels go: rows 144-199, the rest of the screen below the room.
	fillScreenRows(144, 56, 0);
	playRoomSound(68, 0);
	if (!part0Animate(23772, 0, 2, 1100, 22, 50, 201, 71, 127, -1, 0))
		return;
	waitForTimer(127, true, 0);
	if (sceneInterrupted())
		return;
	tovikSay(221, 1, 125);
	// In talk mode 2 the fuse sound starts with the line. Otherwise it starts only after the
	// spoken line ends.
	const bool textOnly = _gameState.talkMode == 2;
	if (textOnly)
		playRoomSound(11, 80);
	_updateRoomBackground = &TovikEngine::part2UpdateFuse;
	waitForEndOfTovikDialogue(true, true);
	_updateRoomBackground = nullptr;
	if (sceneInterrupted())
		return;
	if (!textOnly)
		playRoomSound(11, 80);
	if (!part2WalkWhileFuseBurns(211, 120, 0, 143))
		return;
	// The spark burns for 32 more ticks. Then the spot is restored from the room layer and the
	// sound stops before the long wait.
	for (int i = 0; i < 32; i++) {
		part2DrawSpark();
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
	copyArea(_screenLayer, kSparkSpot, 320, _roomLayer + kSparkSpot, 320, 12, 12, false);
	stopSound();
	waitForTimer(1275, true, 0);
	if (sceneInterrupted())
		return;
	tovikSay(222, 2, 126);
	waitForEndOfTovikDialogue(true, true);
	if (sceneInterrupted())
		return;
	waitForTimer(510, true, 0);
	stopDialogueSpeech();
	if (sceneInterrupted())
		return;
	_gameState.dialogueTextRunning = false;
	if (!walkHero(0, 143, 211, 120))
		return;
	// The blast opens the wall (object 19), resets stages 20 and 24 and sets object 12.
	objectState(19) = 1;
	objectState(20) = 0;
	objectState(24) = 0;
	objectState(12) = 1;
	part2ApplyObjectState(3);
	part2ApplyObjectState(4);
	part2ApplyObjectState(5);
	// Palette entries 240 to 255 (16 entries of 3 bytes) are blacked out before leaving for part
	// 12.
	memset(_currentPalette + 240 * 3, 0, 16 * 3);
	setPaletteRange(240, 255);
	_currentPart = 12;
}

void TovikEngine::part2SearchTrunk() {
	for (int frame : {1, 2}) {
		if (!part0Animate(960, frame, frame, 1813, 37, 49, 76, 77, 0, -1, 0))
			return;
		waitForTimer(127, true, 0);
		if (sceneInterrupted())
			return;
	}
}

void TovikEngine::part2NothingFound() {
	// Editions 2 and 3 use a single two-line text with no sound. Other editions speak two lines
	// with sounds 109 and 110.
	if (_edition == 2 || _edition == 3)
		tovikSay(202, 2, 0);
	else
		tovikSay(Common::Array<DialogueText>{{202, 1, 109}, {203, 1, 110}});
}

void TovikEngine::part2SearchTrunkFor() {
	const bool has9 = carried(_inventoryInfo, 9), has10 = carried(_inventoryInfo, 10);
	// The trunk must be open. It gives object 9 after action 105 set object 23. It swaps 9 for 10
	// once wall stage 21 is done, and gives 11 once stage 20 is done, unless 11 is carried or
	// object 24 is set.
	if (objectState(17) == 0) {
		tovikSay(201, 1, 108);
	} else if (!has9 && !has10) {
		if (objectState(23) == 0)
			return part2NothingFound();
		part2SearchTrunk();
		if (sceneInterrupted())
			return;
		tovikSay(204, 1, 111);
		addObjectToInventory(9, 9 + 35);
		part2ApplyObjectState(255);
	} else if (has9) {
		if (has10)
			return tovikSay(207, 2, 114);
		if (objectState(21) == 0)
			return part2NothingFound();
		part2SearchTrunk();
		if (sceneInterrupted())
			return;
		tovikSay(205, 1, 112);
		removeObjectFromInventory(9 + 35);
		addObjectToInventory(10, 10 + 35);
		part2ApplyObjectState(255);
	} else {
		if (carried(_inventoryInfo, 11) || objectState(24) != 0)
			return tovikSay(207, 2, 114);
		if (objectState(20) == 0)
			return part2NothingFound();
		part2SearchTrunk();
		if (sceneInterrupted())
			return;
		tovikSay(206, 1, 113);
		addObjectToInventory(11, 11 + 35);
	}
}

bool TovikEngine::part2WorkOnWall(int bank, int frameSize, int w, int h, int y, int sound) {
	// There are twenty strokes alternating frames 0 and 1, with the sound on the 10 odd strokes,
	// followed by frame 2. Each frame waits 63 ticks, and an interrupt returns false.
	for (int s = 1; s <= 20; s++) {
		const bool odd = s & 1;
		if (!part0Animate(bank, odd ? 0 : 1, odd ? 0 : 1, frameSize, w, h, 201, y, 0, -1, 0))
			return false;
		if (odd)
			playSound(sound, 1);
		waitForTimer(63, true, 0);
		if (sceneInterrupted())
			return false;
	}
	if (!part0Animate(bank, 2, 2, frameSize, w, h, 201, y, 0, -1, 0))
		return false;
	waitForTimer(63, true, 0);
	return !sceneInterrupted();
}

void TovikEngine::part2ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part2ExecuteAction %d", action);
	switch (action) {
	case 101:
		if (objectState(17) == 1) {
			tovikSay(201, 1, 108);
		} else if (part0Animate(6399, 1, 2, 1813, 37, 49, 76, 77, 127, 1, 7)) {
			objectState(17) = 1;
			part2ApplyObjectState(1);
		}
		break;
	case 102:
		if (objectState(17) == 0) {
			tovikSay(201, 1, 108);
			break;
		}
		playSound(8, 1);
		if (part0Animate(6399, 1, 0, 1813, 37, 49, 76, 77, 127, -1, 0)) {
			objectState(17) = 0;
			part2ApplyObjectState(1);
		}
		break;
	case 103:
		if (!part2WorkOnWall(13242, 1200, 24, 50, 71, 9))
			break;
		// The first wall stage sets object 21 and clears object 22, then refreshes records 13 and
		// 14.
		objectState(21) = 1;
		objectState(22) = 0;
		part2ApplyObjectState(5);
		part2ApplyObjectState(6);
		tovikSay(217, 1, 121);
		break;
	case 104:
		// Once the dynamite is placed, the wall can no longer be worked and the generic action 2
		// runs instead.
		if (objectState(24) == 1) {
			partMainExecuteAction(2);
			break;
		}
		if (!part2WorkOnWall(16842, 1624, 29, 56, 66, 10))
			break;
		objectState(20) = 1;
		objectState(21) = 0;
		part2ApplyObjectState(4);
		part2ApplyObjectState(5);
		part2ApplyObjectState(6);
		tovikSay(218, 1, 122);
		break;
	case 105:
		tovikSay(209, 1, 115);
		objectState(23) = 1;
		break;
	case 106:
		part2SearchTrunkFor();
		break;
	case 107:
		if (!part0Animate(21714, 0, 1, 1029, 21, 49, 109, 72, 127, -1, 0))
			break;
		waitForTimer(127, true, 0);
		if (sceneInterrupted())
			break;
		addObjectToInventory(7, 7 + 35);
		objectState(18) = 1;
		part2ApplyObjectState(2);
		break;
	case 108:
		tovikSay(210, 1, 116);
		break;
	case 109:
		tovikSay(Common::Array<DialogueText>{{225, 4, 128}, {229, 1, 129}});
		break;
	case 110:
		tovikSay(213, 1, 118);
		break;
	case 111:
		tovikSay(214, 2, 119);
		break;
	case 112:
		tovikSay(216, 1, 120);
		break;
	case 113:
		if (!part0Animate(23772, 0, 2, 1100, 22, 50, 201, 71, 127, -1, 0))
			break;
		waitForTimer(127, true, 0);
		if (sceneInterrupted())
			break;
		objectState(24) = 1;
		part2ApplyObjectState(8);
		removeObjectFromInventory(11 + 35);
		part2ApplyObjectState(255);
		break;
	case 114:
		tovikSay(219, 1, 123);
		break;
	case 115:
		tovikSay(217, 1, 121);
		break;
	case 116:
		tovikSay(218, 1, 122);
		break;
	case 117:
		// Without the dynamite placed, the generic action 2 runs instead of the fuse scene.
		if (objectState(24) == 0)
			partMainExecuteAction(2);
		else
			part2LightUpDynamite();
		break;
	case 118:
		if (objectState(25) == 1) {
			tovikSay(220, 1, 124);
		} else {
			_currentPart = 11;
			objectState(25) = 1;
		}
		break;
	case 119:
		if (!part0Animate(46216, 0, 1, 1200, 24, 50, 200, 71, 64, -1, 0))
			break;
		waitForTimer(64, true, 0);
		if (!sceneInterrupted())
			_currentPart = 1;
		break;
	case 121:
		if (objectState(26) == 1) {
			tovikSay(230, 1, 130);
		} else {
			tovikSay(211, 2, 117);
			addObjectToInventory(8, 8 + 35);
			objectState(26) = 1;
		}
		break;
	default:
		// Action 120 would lead to code 30, which no part plays.
		warning("part2ExecuteAction unhandled action %d", action);
		break;
	}
}

} // namespace Tovik
