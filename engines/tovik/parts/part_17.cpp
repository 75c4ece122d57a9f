// Part 17: the path in front of the college, with Philip and Jimmy, and the
// scripted walks along the path that the monkey cage's path shares.

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

const RoomDataOffsets PART_17_ROOM_DATA_OFFSETS = {
    {320, 8, 56, 7, 835, 844, 847, 1019, 3895, 911, 987, 80, -174, 5, 257, 1, 30, 0, 0, 0, 0}};

constexpr int kPhilipX = 135, kPhilipY = 33, kPhilipR = 63, kPhilipG = 63, kPhilipB = 0;
constexpr int kJimmyX = 156, kJimmyY = 32, kJimmyR = 35, kJimmyG = 38, kJimmyB = 47;

// The two arrays pair up by index. part17LeaveThroughPath gives record kEntryRecords[i] the area
// kEntryAreas[i], for example record 13 gets area 2. part17ClearEntryAreas sets all eight back to
// 0. Both arrays must keep the same length and order.
const uint8 kEntryRecords[8] = {5, 10, 11, 13, 16, 17, 26, 28};
const uint8 kEntryAreas[8] = {1, 2, 2, 2, 3, 4, 4, 4};
// These are the ground records whose area part17DisableArea overwrites as a group: 0 while the
// room animation runs and 6 once object 57 is 1.
const uint8 kGroundRecords[3] = {18, 19, 20};
// These are the records whose zOrder part17ChangePathZIndex sets. They get 143 while the hero
// walks the lower leg of the path and 0 otherwise.
const uint8 kOcclusionRecords[4] = {23, 26, 27, 32};
// When the room animation is off, part17 clears the object of these records, so nothing there can
// be clicked.
const uint8 kClickRecords[3] = {14, 15, 19};

// This is an index into _roomActionTable. The byte there is zeroed whenever object 56 is 1.
constexpr int kSwapFlagByte = 2698;

} // namespace

// --- The room ---

void TovikEngine::part17ApplyObjectState(int which) {
	// which picks a single state to reapply, and 255 reapplies all three in order 1, 2, 3. Because
	// 3 runs last, object 57 set to 1 turns the animation off even when object 55 turned it on.
	if (which == 255 || which == 1) {
		_gameState.roomAnimFlag = objectState(55) != 0;
		if (_gameState.roomAnimFlag)
			part17DisableArea(0);
	}
	if ((which == 255 || which == 2) && objectState(56) == 1)
		_roomActionTable[kSwapFlagByte] = 0;
	if ((which == 255 || which == 3) && objectState(57) == 1) {
		_gameState.roomAnimFlag = false;
		part17DisableArea(6);
	}
}

void TovikEngine::part17() {
	// With the Adlib flag set, no music starts here; part17WalkFromCollege starts track 2 instead.
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadRoomData(136, 135, 138, 137, 134);
	static const int kAnims[] = {129, 130, 131, 132, 133, 0};
	loadAnimData(kAnims, 0);
	loadActionData(127);
	_roomDataOffsets = PART_17_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 286, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part17ExecuteAction);
	_updateRoomBackground = &TovikEngine::part17UpdateBackground;
	setVerbPanelColors();
	setInventoryPanelColors();
	// Object states are applied to the room layer before it is copied to the screen, so the first
	// frame shown already matches them.
	part17ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	if (objectState(57) == 1) {
		_gameState.roomAnimFlag = false;
		part17DisableArea(6);
	}
	// When the animation is off, Philip and Jimmy lose their click objects. Otherwise the 44x49
	// block at column 122, row 36 is copied from the animation buffer (pitch 44) into the room
	// layer and drawn, and counter[4] starts the talk stages at 1.
	if (objectState(57) == 1 || !_gameState.roomAnimFlag) {
		for (uint8 r : kClickRecords)
			_roomObjectAreas[r].object = 0;
	} else {
		copyArea(_roomLayer, 36 * kScreenWidth + 122, kScreenWidth, _animFramesBuffer, 44, 44, 49, false);
		drawAnimRect(36 * kScreenWidth + 122, 0, 44, 49, false, kAnimBlendCopy);
		_gameState.counter[4] = 1;
	}
	// A pending load resets the path occlusion, so the hero is not left hidden behind the path
	// from an interrupted leave.
	if (_loadPending)
		part17ChangePathZIndex(0);
	// restoreRoomAfterLoad returns false on a fresh entry. Code 170 means arrival from the map, up
	// the path; any other code means arrival from the college.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		if (_currentPart == 170) {
			fadeIn(768);
			part17WalkFromMap(false);
		} else {
			part17WalkFromCollege();
		}
	}
	enterPartLoop();
	// A dialogue resumed from a save reopens with Philip turned to the hero, and then runs the
	// same dialogue and tail as a normal talk.
	if (takeResumeDialogue(1)) {
		_philipTalksToTovik = 1;
		part17PhilipToTovik(0);
		part17PhilipDialogue();
		if (!sceneInterrupted())
			part17PhilipDialogueAndTail();
		finishResumedDialogue();
	}
	while ((_currentPart == 170 || _currentPart == 171) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// Only on a normal exit: object 56 promotes object 57 to 1, and object 55 becomes 1, so the
	// next visit starts with the animation on unless 57 is now set.
	if (!_loadPending) {
		if (objectState(56) == 1)
			objectState(57) = 1;
		if (objectState(55) == 0)
			objectState(55) = 1;
		fadeOut(624);
	}
}

// The callback animates Philip's head while the choice dialogue runs. It is cleared afterwards so
// no later dialogue calls it.
void TovikEngine::part17PhilipDialogue() {
	loadDialogueData(128);
	_updateDialogueCallback = &TovikEngine::part17UpdatePhilipDialogue;
	handleDialogue(kPhilipX, kPhilipY, kPhilipR, kPhilipG, kPhilipB, true, 1);
	_updateDialogueCallback = nullptr;
}

void TovikEngine::part17ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part17ExecuteAction %d", action);
	switch (action) {
	case 101:
		part17WalkIn(false);
		break;
	case 102:
		tovikSay(225, 1, 648);
		break;
	case 103:
		part17TalkToPhilipAndJimmy();
		break;
	case 104:
		tovikSay(220, 3, 646);
		break;
	case 105:
		part17LeaveThroughPath(false);
		break;
	case 106:
		part17SwapFolders();
		break;
	default:
		error("part17ExecuteAction unhandled action %d", action);
	}
}

// Each stage is one Jimmy line followed by up to two Philip lines.
void TovikEngine::part17TalkToPhilipAndJimmy() {
	part17PhilipToJimmyAnimFrame(0);
	static const struct {
		DialogueText jimmy;
		DialogueText philip[2];
	} kStages[3] = {
	    {{201, 2, 633}, {{203, 1, 634}, {204, 2, 635}}},
	    {{206, 2, 636}, {{208, 2, 637}}},
	    {{210, 2, 638}, {{212, 2, 639}, {214, 1, 640}}},
	};
	const int stage = _gameState.counter[4];
	_philipTalksToTovik = 0;
	if (stage >= 1 && stage <= 3) {
		const auto &s = kStages[stage - 1];
		cutsceneSayWithCallback(kJimmyX, kJimmyY, kJimmyR, kJimmyG, kJimmyB, Common::Array<DialogueText>(1, s.jimmy),
		                        &TovikEngine::part17UpdateJimmyDialogue);
		if (sceneInterrupted())
			return;
		_philipTalksToTovik = 0;
		debugC(9, kDebugEngine, "part17TalkToPhilipAndJimmy: counter[4] == %d", stage);
		Common::Array<DialogueText> philip;
		for (const DialogueText &t : s.philip)
			if (t.num)
				philip.push_back(t);
		cutsceneSayWithCallback(kPhilipX, kPhilipY, kPhilipR, kPhilipG, kPhilipB, philip,
		                        &TovikEngine::part17UpdatePhilipDialogue);
		if (sceneInterrupted())
			return;
	}
	part17PhilipToTovik(0);
	if (!wait(255))
		return;
	_philipTalksToTovik = 1;
	// getRandomNumber(3) returns 0 to 3 inclusive, so Philip greets with text 215 to 218 and the
	// matching sound 641 to 644.
	const int r = (int)_rnd.getRandomNumber(3);
	cutsceneSayWithCallback(kPhilipX, kPhilipY, kPhilipR, kPhilipG, kPhilipB, 215 + r, 1, 641 + r,
	                        &TovikEngine::part17UpdatePhilipDialogue);
	if (sceneInterrupted())
		return;
	part17PhilipDialogue();
	if (!sceneInterrupted())
		part17PhilipDialogueAndTail();
}

void TovikEngine::part17PhilipDialogueAndTail() {
	if (sceneInterrupted())
		return;
	part17ApplyObjectState(255);
	part17PhilipToJimmyAnimFrame(0);
	retreatWalkDataLastIndex();
	buildWalkPath(104, 87, 143, 123);
	_walkDataCurrentIndex = 1;
	_walkData[_walkDataLastIndex].frame = 0;
	_gameState.walkInProgress = true;
	waitForTovikMove(&TovikEngine::part17UpdateBackground, false, false, -1);
	if (sceneInterrupted() || !sayAndWait({{219, 1, 645}}))
		return;
	// Stages cycle 1, 2, 3, 1: a 3 becomes 1, and any other value goes up by one, so a 0 also
	// becomes 1.
	_gameState.counter[4] = (int16)(_gameState.counter[4] == 3 ? 1 : _gameState.counter[4] + 1);
}

void TovikEngine::part17SwapFolders() {
	if (objectState(56) == 1) {
		tovikSay(226, 1, 649);
		return;
	}
	playSound(24, 1);
	// Nine frames of 40x28 pixels, 1120 bytes each, are played at column 95, row 39. n=8 reads
	// offset 7790+8960=16750. Any interrupted wait leaves the objects unchanged.
	for (int n = 0; n <= 8; n++) {
		drawAnimRect(39 * kScreenWidth + 95, 7790 + 1120 * n, 40, 28, false, kAnimBlendCopy);
		if (!wait(30))
			return;
	}
	// Frame 0 is redrawn and pushed to the backend at once, so the finished swap is on screen
	// before the hero starts walking.
	drawAnimRect(39 * kScreenWidth + 95, 7790, 40, 28, false, kAnimBlendCopy);
	flushScreenToBackend();
	g_system->updateScreen();
	objectState(56) = 1;
	objectState(4) = 1;
	// Reapplying with 255 zeroes kSwapFlagByte now that object 56 is 1.
	part17ApplyObjectState(255);
	partMainUpdateObjectState(4);
	if (_edition == 1)
		_stepCounter++;
	retreatWalkDataLastIndex();
	const WalkData &at = _walkData[_walkDataLastIndex];
	debugC(9, kDebugWalk, "PART_17_ACTION_106 walk: _walkDataLastIndex %d _walkData[%d] %d,%d", _walkDataLastIndex,
	       _walkDataLastIndex, at.x, at.y);
	buildWalkPath(104, 87, 143, 123);
	_walkDataCurrentIndex = 1;
	_walkData[_walkDataLastIndex].frame = 0;
	_gameState.walkInProgress = true;
	waitForTovikMove(&TovikEngine::part17UpdateBackground, false, false, -1);
	if (sceneInterrupted())
		return;
	ADD_DIALOGUE_TEXT(223, 2, 647);
	SET_DIALOGUE_TEXT(1, 1);
	startTovikDialogue();
}

// The animation advances only on every 32nd tick, with no dialogue text running and the room
// animation on.
void TovikEngine::part17UpdateBackground() {
	if (_gameState.dialogueTextRunning || _gameTicks % 32 != 0 || !_gameState.roomAnimFlag)
		return;
	// roomAnimState runs from 0 to 31. States 0 to 15 move Jimmy's head while Philip rests, and 16
	// to 31 move Philip's while Jimmy rests. After 31 it wraps to 0, so each half lasts 16 steps
	// of 32 ticks.
	const int p = _gameState.roomAnimState;
	if (p <= 15) {
		part17PhilipToJimmyAnimFrame(0);
		part17DrawJimmyHead((int)_rnd.getRandomNumber(6));
	} else if (p <= 31) {
		part17PhilipToJimmyAnimFrame((int)_rnd.getRandomNumber(6));
		part17DrawJimmyHead(0);
	}
	_gameState.roomAnimState = (uint8)(p == 31 ? 0 : p + 1);
}

void TovikEngine::part17DrawJimmyHead(int frame) {
	// Jimmy's frames are 23x27 pixels, 621 bytes each, drawn at column 143, row 36. The frame
	// number is clipped to 0 to 6.
	drawAnimRect(36 * kScreenWidth + 143, 2156 + 621 * CLIP(frame, 0, 6), 23, 27, true, kAnimBlendBehindHeroAndText);
}

// Philip's head is 11x9 pixels (99 bytes) at column 130, row 36. Offsets outside the animation
// buffer draw nothing.
void TovikEngine::part17DrawPhilipHead(int srcOffset, uint8 keepA, uint8 keepB) {
	constexpr int kX = 130, kY = 36, kW = 11, kH = 9;
	if (srcOffset < 0 || srcOffset + kW * kH > kAnimFramesBufferSize)
		return;
	const uint8 *src = _animFramesBuffer + srcOffset;
	// Pixels currently on screen in either keep colour are left as they are, and all others take
	// the frame pixel. The result is built in the blend buffer with a pitch of 100.
	for (int r = 0; r < kH; r++)
		for (int c = 0; c < kW; c++) {
			const uint8 shown = _screenLayer[(kY + r) * kScreenWidth + kX + c];
			_blendBuffer[r * 100 + c] = shown == keepA || shown == keepB ? shown : src[r * kW + c];
		}
	copyArea(_screenLayer, kY * kScreenWidth + kX, kScreenWidth, _blendBuffer, 100, kW, kH, false);
	// The plain frame also goes into the room layer, so later background restores show the same
	// head.
	copyArea(_roomLayer, kY * kScreenWidth + kX, kScreenWidth, src, kW, kW, kH, false);
}

void TovikEngine::part17PhilipToJimmyAnimFrame(int frame) {
	// There are seven frames from offset 6503. 0xF0 and 0xF1 pixels on screen are kept.
	part17DrawPhilipHead(6503 + 99 * CLIP(frame, 0, 6), 0xF0, 0xF1);
}

void TovikEngine::part17PhilipToTovik(int frame) {
	// There are six frames from offset 7196, the last one ending before 7196+594. Screen pixels of
	// colour 0xF0 or 0 are kept.
	part17DrawPhilipHead(7196 + 99 * CLIP(frame, 0, 5), 0xF0, 0);
}

// Mode 1 puts Philip's resting frame back, and mode 2 picks a random talking frame.
// _philipTalksToTovik chooses which of the two frame sets is used.
void TovikEngine::part17UpdatePhilipDialogue(int action) {
	if (action == 1) {
		if (_philipTalksToTovik)
			part17PhilipToTovik(0);
		else
			part17PhilipToJimmyAnimFrame(0);
	} else if (action == 2) {
		if (_philipTalksToTovik) {
			debugC(9, kDebugEngine, "part17PhilipToTovik");
			part17PhilipToTovik((int)_rnd.getRandomNumber(5));
		} else {
			debugC(9, kDebugEngine, "part17PhilipToJimmyAnimFrame");
			part17PhilipToJimmyAnimFrame((int)_rnd.getRandomNumber(6));
		}
	}
}

void TovikEngine::part17UpdateJimmyDialogue(int action) {
	debugC(9, kDebugEngine, "part17UpdateJimmyDialogue action: %d", action);
	if (action == 1)
		part17DrawJimmyHead(0);
	else if (action == 2)
		part17DrawJimmyHead((int)_rnd.getRandomNumber(6));
}

// --- The walks along the path ---

void TovikEngine::part17ClearEntryAreas() {
	for (uint8 r : kEntryRecords)
		_roomObjectAreas[r].area = 0;
}

void TovikEngine::part17DisableArea(int value) {
	for (uint8 r : kGroundRecords)
		_roomObjectAreas[r].area = (uint8)value;
}

void TovikEngine::part17ChangePathZIndex(int value) {
	for (uint8 r : kOcclusionRecords)
		_roomObjectAreas[r].zOrder = (uint8)value;
}

// Row entries 17 to 135 of the first walk row table are rewritten. Near scale is 50 for every row.
// Far scale rises with the row up to 85 and then holds at 23: row 17 gives (17-13)/4+5 = 6, and
// row 85 gives 72/4+5 = 23. These match the sizes 6 and 23 that placeHeroSized uses at (21,17) and
// (65,115).
void TovikEngine::part17SetPathScale(bool far) {
	uint8 *column = _roomWalkRowTables[0];
	for (int row = 17; row <= 135; row++)
		column[row] = (uint8)(!far ? 50 : row <= 85 ? (row - 13) / 4 + 5 : 23);
}

// The area under (ax,ay) is set only while the path is built, so the walk can cross it. Afterwards
// it is left at 0, not at its earlier value.
void TovikEngine::part17BuildLegOver(int ax, int ay, uint8 area, int x1, int y1, int x2, int y2) {
	uint8 &record = roomAreaAt(ax, ay);
	record = area;
	buildWalkPath(x1, y1, x2, y2);
	record = 0;
}

void TovikEngine::part17WalkIn(bool noCallback) {
	const RoomCallback callback = noCallback ? nullptr : &TovikEngine::part17UpdateBackground;
	// Both waypoints are marked with area 8 so each leg can reach them. Finishing both legs sets
	// part 150 on floppy and 302 otherwise.
	roomAreaAt(274, 68) = 8;
	roomAreaAt(243, 74) = 8;
	retreatWalkDataLastIndex();
	buildWalkPath(243, 77, 243, 74);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(callback, false, false, -1);
	if (sceneInterrupted())
		return;
	retreatWalkDataLastIndex();
	buildWalkPath(243, 74, 274, 68);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(callback, false, false, -1);
	if (!sceneInterrupted())
		_currentPart = isFloppy() ? 150 : 302;
}

void TovikEngine::part17LeaveThroughPath(bool noCallback) {
	const RoomCallback callback = noCallback ? nullptr : &TovikEngine::part17UpdateBackground;
	// The entry areas are restored for the walk out, and part17WalkFromMap and
	// part17WalkFromCollege clear them again at the end.
	for (int i = 0; i < 8; i++)
		_roomObjectAreas[kEntryRecords[i]].area = kEntryAreas[i];
	retreatWalkDataLastIndex();
	buildWalkPath(45, 95, 41, 86);
	_walkDataCurrentIndex = 1;
	_walkData[_walkDataLastIndex].frame = noCallback ? 0 : 1;
	_gameState.walkInProgress = true;
	// Each leg returns a flag that is passed to the next wait, OR-ed over all earlier legs.
	const bool s1 = waitForTovikMove(callback, true, false, -1);
	if (sceneInterrupted())
		return;
	// While the hero goes down to (36,143), the path records sit at z 143 so the hero is drawn
	// behind them.
	part17ChangePathZIndex(143);
	retreatWalkDataLastIndex();
	part17BuildLegOver(36, 140, 4, 41, 86, 36, 143);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	int facing = 1;
	// With the background callback active, every step of this leg faces 1 and the wait is given
	// -1. Without the callback, the wait receives facing 1 directly.
	if (!noCallback) {
		for (int i = 1; i <= _walkDataLastIndex; i++)
			_walkData[i].facing = 1;
		facing = -1;
	}
	const bool s2 = waitForTovikMove(callback, true, s1, facing);
	if (sceneInterrupted())
		return;
	// The last leg uses the far scale and starts from (65,115) at size 23. It walks up to (21,17)
	// and then sets part 40.
	part17SetPathScale(true);
	placeHeroSized(65, 115, 1, 0, 14, 23, 23);
	_walkDataLastIndex = 0;
	part17BuildLegOver(65, 115, 4, 65, 115, 21, 17);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(callback, true, s1 || s2, -1);
	if (!sceneInterrupted())
		_currentPart = 40;
}

// This reverses part17LeaveThroughPath. It starts at (21,17) with size 6 and the far scale, comes
// down to (65,115), then switches to the near scale at (36,140) and climbs to (41,86) facing 3.
void TovikEngine::part17WalkFromMap(bool noCallback) {
	const RoomCallback callback = noCallback ? nullptr : &TovikEngine::part17UpdateBackground;
	part17SetPathScale(true);
	placeHeroSized(21, 17, 3, 0, 4, 6, 6);
	_walkDataLastIndex = 0;
	part17BuildLegOver(65, 115, 4, 21, 17, 65, 115);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	const bool s1 = waitForTovikMove(callback, true, false, -1);
	if (sceneInterrupted())
		return;
	part17SetPathScale(false);
	placeHeroSized(36, 140, 3, 0, 30, 50, 50);
	_walkDataLastIndex = 0;
	part17BuildLegOver(36, 140, 4, 36, 143, 41, 86);
	int facing = 3;
	if (!noCallback) {
		_walkData[_walkDataLastIndex].frame = 0;
		for (int i = 1; i <= _walkDataLastIndex; i++)
			_walkData[i].facing = 3;
		facing = -1;
	}
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	const bool s2 = waitForTovikMove(callback, true, s1, facing);
	if (sceneInterrupted())
		return;
	// Occlusion is cleared before the last leg to (45,95). The entry areas are cleared even when
	// that last wait is interrupted.
	part17ChangePathZIndex(0);
	retreatWalkDataLastIndex();
	buildWalkPath(41, 86, 45, 95);
	_walkDataCurrentIndex = 2;
	_walkData[_walkDataLastIndex].frame = 0;
	_gameState.walkInProgress = true;
	waitForTovikMove(callback, true, s1 || s2, -1);
	part17ClearEntryAreas();
}

void TovikEngine::part17WalkFromCollege() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(2, true);
	part17ApplyObjectState(255);
	// On floppy there is a single leg to (205,124). Its first step is taken with moveTovik before
	// the fade-in, so the hero is already in motion as the screen appears.
	if (isFloppy()) {
		placeHeroSized(225, 100, 3, 1, 30, 50, 50);
		_walkFrame = 1;
		_walkDataCurrentIndex = 0;
		_walkDataLastIndex = 0;
		buildWalkPath(225, 100, 205, 124);
		_walkData[_walkDataLastIndex].frame = 0;
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		moveTovik(3, _walkData[1].frame);
		_walkDataCurrentIndex++;
		fadeIn(768);
		waitForTovikMove(&TovikEngine::part17UpdateBackground, false, false, -1);
	} else {
		fadeIn(768);
		placeHeroSized(274, 68, 4, 1, 30, 50, 50);
		_walkFrame = 1;
		_walkDataCurrentIndex = 0;
		_walkDataLastIndex = 0;
		roomAreaAt(274, 68) = 8;
		roomAreaAt(243, 74) = 8;
		buildWalkPath(274, 68, 243, 74);
		roomAreaAt(274, 68) = 0;
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		waitForTovikMove(&TovikEngine::part17UpdateBackground, false, false, -1);
		if (sceneInterrupted())
			return;
		retreatWalkDataLastIndex();
		buildWalkPath(243, 74, 205, 124);
		roomAreaAt(243, 74) = 0;
		_walkData[_walkDataLastIndex].frame = 0;
		_walkDataCurrentIndex = 1;
		_gameState.walkInProgress = true;
		waitForTovikMove(&TovikEngine::part17UpdateBackground, false, false, -1);
	}
	// Both branches end with the path unoccluded and the entry areas cleared.
	part17ChangePathZIndex(0);
	part17ClearEntryAreas();
}

} // namespace Tovik
