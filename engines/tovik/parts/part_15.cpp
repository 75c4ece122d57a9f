// Part 15: Tobias's room. The CD edition has Tobias at his desk and the
// cuckoo clock; the floppy edition has the staircase, the street door and a
// figure in the background.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs Tobias's room in two forms: part15 and its helpers for the CD edition, and the part15Floppy
// functions for the floppy edition, each with its own background callback and action handler. In
// the CD room the background callback steps Tobias's idle animation and, at random, a cuckoo clock
// run. They share _gameState fields: roomAnimState holds the idle phase, roomAnimCounter the clock
// frame, counter[3] whether a run is going and counter[4] its swing count, with object states 49
// and 50 tracking the clock. The floppy room uses roomAnimState for where the background figure
// stands. In both forms, giving the project and the money sets object states 47 and 48, and the
// second gift leads to part 780.
const RoomDataOffsets PART_15_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 3, 12, 15, 187, 3063, 79, 155, 80, 45, 22, 3756, 66, 60, 180, 10588, 10632, 66}};
const RoomDataOffsets PART_15_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 209, 3155, 103, 179, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

const int kPart15Anims[] = {165, 166, 167, 168, 0};

// Tobias's lines: position and colour.
constexpr int kTobiasX = 133, kTobiasY = 67, kTobiasR = 0, kTobiasG = 63, kTobiasB = 19;
constexpr int kDeskFrameTalk = 6;
constexpr int kCuckooFrames = 7;

// Animation frames are packed one after another, each w times h bytes. Idle frames step by 598 =
// 26 × 23, and desk frames by 2124 = 59 × 36, starting at 3302 for frame 1.
void drawTobiasFrame(TovikEngine &e, int x, int y, int offset, int w, int h) {
	e.drawAnimRect(y * kScreenWidth + x, offset, w, h, false, kAnimBlendCopy);
}

void drawIdleFrame(TovikEngine &e, int n) {
	drawTobiasFrame(e, 115, 71, 598 * n, 26, 23);
}

void drawDeskFrame(TovikEngine &e, int n) {
	drawTobiasFrame(e, 87, 65, 3302 + 2124 * (n - 1), 59, 36);
}

/** A place of the floppy room's background figure. */
struct FigurePlace {
	int first, stride, w, h, x, y;
};

// Each stride equals w times h (896 = 32 × 28), so frame n of a place starts at first + stride ×
// n.
const FigurePlace kFigurePlaces[3] = {
    {720, 896, 32, 28, 190, 76}, {4304, 513, 19, 27, 84, 72}, {6356, 918, 34, 27, 119, 74}};

constexpr int kFloppyTobiasX = 50, kFloppyTobiasY = 85, kFloppyTobiasR = 53, kFloppyTobiasG = 31,
              kFloppyTobiasB = 23;

} // namespace

// --- CD edition ---

void TovikEngine::part15() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 2;
	loadRoomData(171, 170, 173, 172, 169);
	loadAnimData(kPart15Anims, 0);
	loadActionData(163);
	_roomDataOffsets = PART_15_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(28, 0, 96, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part15ExecuteAction);
	_updateRoomBackground = &TovikEngine::part15UpdateBackground;
	setVerbPanelColors();
	setInventoryPanelColors();
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		_gameState.roomAnimCounter = 2;
		_gameState.roomAnimState = 1;
		_gameState.counter[3] = 0;
		_gameState.counter[4] = 0;
		placeHeroSized(0, 108, 2, 0, 15, 25, 25);
		_walkDataLastIndex = 0;
		_walkDataCurrentIndex = 1;
		buildPathOver(0, 108, 0, 108, 34, 108);
		runBuiltWalk();
		enterPartLoop();
	}
	// A dialogue in progress in a loaded save is reopened here, before the loop.
	if (takeResumeDialogue(1)) {
		loadDialogueData(164);
		_updateDialogueCallback = &TovikEngine::part15UpdateTobiasDialogue;
		handleDialogue(kTobiasX, kTobiasY, kTobiasR, kTobiasG, kTobiasB, true, 1);
		_updateDialogueCallback = nullptr;
		finishResumedDialogue();
	}
	while (_currentPart == 150 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// State 1, set when a clock run ends, becomes 2 on leaving the room.
	if (objectState(49) == 1)
		objectState(49) = 2;
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part15UpdateBackground() {
	part15AnimateTobiasIdle();
	// On ticks 32 and 56 a run starts with a chance of 1 in 200, since getRandomNumber(199) gives
	// 0 to 199. No run starts once object 49 is 1, which the end of a run sets.
	if ((_gameTicks == 32 || _gameTicks == 56) && objectState(49) != 1 && _rnd.getRandomNumber(199) == 0 &&
	    _gameState.counter[3] == 0)
		_gameState.counter[3] = 1;
	part15StepCuckooClock();
}

void TovikEngine::part15StepCuckooClock() {
	// Advances only on ticks 32 and 56 while a run is on. With object 50 at 1 the frame climbs by
	// one per step, and drawing frame 7 switches it to 2. At 2 the frame swings between 7 and 6,
	// with the sound on the first swing, until counter[4] passes 15; then it switches to 3 and
	// counts down from 6. Reaching 0 ends the run: object 49 becomes 1, counter[3] is cleared,
	// object 50 goes back to 1 and the stored frame becomes 1.
	if ((_gameTicks != 32 && _gameTicks != 56) || objectState(49) == 1 || _gameState.counter[3] != 1)
		return;
	// A saved frame past the last one goes on from the last.
	int f = MIN<int>(_gameState.roomAnimCounter, kCuckooFrames);
	if (f == 0) {
		objectState(49) = 1;
		_gameState.counter[3] = 0;
		objectState(50) = 1;
	} else {
		part15DrawCuckooFrame(f);
		if (f == kCuckooFrames)
			objectState(50) = 2;
	}
	switch (objectState(50)) {
	case 1:
		f++;
		break;
	case 3:
		f--;
		break;
	case 2:
		if (_gameState.counter[4] == 0)
			playSound(54, 1);
		_gameState.counter[4]++;
		f = f == 7 ? 6 : 7;
		if (_gameState.counter[4] > 15) {
			objectState(50) = 3;
			f = 6;
		}
		break;
	default:
		break;
	}
	_gameState.roomAnimCounter = (uint8)CLIP(f, 0, kCuckooFrames);
}

void TovikEngine::part15DrawCuckooFrame(int frame) {
	if (frame < 1 || frame > kCuckooFrames)
		return;
	// Seven 53 by 18 frames, packed 954 bytes apart, drawn at (18, 23).
	drawFrameUnderText(18, 23, 20294 + 954 * (frame - 1), 53, 18);
}

void TovikEngine::part15WaitForCuckooClock() {
	// A loaded game may hold a run that never ends here: the wait stops with
	// the interruption.
	while (_gameState.counter[3] == 1) {
		part15StepCuckooClock();
		if (!wait(-1))
			return;
	}
}

void TovikEngine::part15AnimateTobiasIdle() {
	// Acts on ticks 0, 24 and 56. Phases 3 to 7 draw idle frames 3, 3, 0, 0, 1, one per active
	// tick, and then return to 1. Phases 1 and 2 draw only on tick 0: 1 turns to 2 with a chance
	// of 1 in 10, 2 always turns back to 1, and either then turns to 3 with a chance of 1 in 30. A
	// phase of 0 or above 7 restarts at 1.
	if (_gameTicks != 0 && _gameTicks != 24 && _gameTicks != 56)
		return;
	static const uint8 kLaterFrames[5] = {3, 3, 0, 0, 1};
	int p = _gameState.roomAnimState;
	if (p >= 3 && p <= 7) {
		drawIdleFrame(*this, kLaterFrames[p - 3]);
		p = p + 1 == 8 ? 1 : p + 1;
	} else if (p > 7 || p == 0) {
		p = 1;
	}
	if (_gameTicks == 0 && (p == 1 || p == 2)) {
		drawIdleFrame(*this, p);
		p = p == 1 && _rnd.getRandomNumber(9) == 0 ? 2 : 1;
		if (_rnd.getRandomNumber(29) == 0)
			p = 3;
	}
	_gameState.roomAnimState = (uint8)p;
}

void TovikEngine::part15UpdateTobiasDialogue(int action) {
	int frame;
	// Action 1 or 3 shows head frame 0, and action 2 a random one of frames 0 to 4. Other actions
	// draw nothing.
	if (action == 1 || action == 3)
		frame = 0;
	else if (action == 2)
		frame = (int)_rnd.getRandomNumber(4);
	else
		return;
	drawTobiasFrame(*this, 127, 71, 2392 + 182 * frame, 14, 13);
}

void TovikEngine::part15ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part15ExecuteAction %d", action);
	static const struct {
		int action;
		DialogueText lines[2];
	} kLines[] = {
	    {102, {{204, 1, 324}}},
	    {103, {{205, 2, 325}}},
	    {104, {{207, 1, 326}}},
	    {105, {{205, 2, 325}}},
	    {106, {{205, 2, 325}}},
	    {108, {{208, 1, 327}}},
	    {109, {{201, 1, 322}, {202, 2, 323}}},
	    {110, {{234, 1, 345}}},
	    {111, {{235, 1, 346}, {236, 1, 347}}},
	    {112, {{237, 2, 348}}},
	    {113, {{239, 1, 349}}},
	    {114, {{240, 1, 350}}},
	};
	// Plain line actions come from kLines. Entries with one line leave the second slot zeroed, and
	// the num test drops it.
	for (const auto &l : kLines) {
		if (l.action == action) {
			Common::Array<DialogueText> list;
			for (const DialogueText &t : l.lines)
				if (t.num)
					list.push_back(t);
			tovikSay(list);
			return;
		}
	}
	switch (action) {
	case 101:
		retreatWalkDataLastIndex();
		buildPathOver(0, 108, 34, 108, 0, 108);
		if (runBuiltWalk())
			_currentPart = 271;
		break;
	case 107:
		// Talking waits until a running clock has finished its countdown, then shows Tobias at the
		// desk.
		if (_gameState.counter[3] == 1) {
			part15WaitForCuckooClock();
			if (sceneInterrupted())
				return;
		}
		drawDeskFrame(*this, kDeskFrameTalk);
		loadDialogueData(164);
		_updateDialogueCallback = &TovikEngine::part15UpdateTobiasDialogue;
		handleDialogue(kTobiasX, kTobiasY, kTobiasR, kTobiasG, kTobiasB, true, 1);
		_updateDialogueCallback = nullptr;
		break;
	case 115:
		part15GiveProjectToTobias();
		break;
	case 116:
		part15GiveMoneyToTobias();
		break;
	default:
		error("part15ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part15GiveProjectToTobias() {
	part15HandOver(true);
}

void TovikEngine::part15GiveMoneyToTobias() {
	part15HandOver(false);
}

void TovikEngine::part15HandOver(bool project) {
	const DialogueCallback head = &TovikEngine::part15UpdateTobiasDialogue;
	auto tobias = [&](std::initializer_list<DialogueText> lines) {
		cutsceneLines(kTobiasX, kTobiasY, kTobiasR, kTobiasG, kTobiasB, lines, head);
		return !sceneInterrupted();
	};
	if (_gameState.counter[3] == 1) {
		part15WaitForCuckooClock();
		if (sceneInterrupted())
			return;
	}
	drawDeskFrame(*this, kDeskFrameTalk);
	const DialogueText item = project ? DialogueText{210, 1, 329} : DialogueText{211, 1, 330};
	if (!sayAndWait({{209, 1, 328}, item}) || !tobias({{212, 1, 331}}) || !sayAndWait({{213, 1, 332}}) ||
	    !tobias({{214, 1, 333}}))
		return;
	for (int n : {0, 1, 1, 1, 2, 1, 1, 1, 2, 1, 3}) {
		drawIdleFrame(*this, n);
		if (!wait(60))
			return;
	}
	drawDeskFrame(*this, kDeskFrameTalk);
	// Object 38 decides whether Tobias accepts. If he refuses, the item stays; if he accepts,
	// seven desk frames play, inventory item 70 (project) or 60 (money) is removed, and object 47
	// or 48 is set.
	const bool accepts = objectState(38) != 0;
	bool going;
	if (!accepts)
		going = tobias({{215, 2, 334}, {217, 1, 335}});
	else if (project)
		going = tobias({{218, 2, 336}, {220, 1, 337}});
	else
		going = tobias({{218, 2, 336}, {223, 1, 339}});
	if (!going || !accepts)
		return;
	static const uint8 kProjectFrames[7] = {1, 2, 3, 4, 3, 5, 6};
	static const uint8 kMoneyFrames[7] = {7, 8, 3, 4, 3, 5, 6};
	for (uint8 n : project ? kProjectFrames : kMoneyFrames) {
		drawDeskFrame(*this, n);
		if (!wait(40))
			return;
	}
	removeObjectFromInventory(project ? 70 : 60);
	objectState(project ? 47 : 48) = 1;
	if (objectState(project ? 48 : 47) == 0) {
		tobias({project ? DialogueText{221, 2, 338} : DialogueText{224, 2, 340}});
		return;
	}
	if (tobias({{226, 2, 341}}) && sayAndWait({{228, 1, 342}}) && tobias({{229, 1, 343}}) &&
	    sayAndWait({{230, 1, 344}}))
		_currentPart = 780;
}

// --- Floppy edition ---

void TovikEngine::part15FloppyDrawFigure(int frame) {
	const int place = _gameState.roomAnimState;
	if (place < 1 || place > 3)
		return;
	const FigurePlace &p = kFigurePlaces[place - 1];
	// The cursor is switched off while drawing, and its previous visibility is put back
	// afterwards.
	const bool cursor = _cursorVisible;
	_cursorVisible = false;
	drawAnimRect(p.y * kScreenWidth + p.x, p.first + p.stride * frame, p.w, p.h, true, kAnimBlendBehindHeroAndText);
	_cursorVisible = cursor;
}

bool TovikEngine::part15FloppyStairs(int x, int y, int facing, int firstFrame, const uint8 *heights, int count) {
	for (int i = 0; i < count; i++) {
		int frame;
		if (i == 0) {
			frame = firstFrame;
			_walkFrame = (uint8)(firstFrame + 1);
		} else {
			frame = _walkFrame;
			// After the given first frame, the walk frame cycles from 1 to 6, one per 15-tick
			// step. The function returns false on interruption.
			_walkFrame = _walkFrame >= 6 ? 1 : _walkFrame + 1;
		}
		placeHeroSized(x, y, facing, frame, 15, heights[i], 25, 3);
		_walkDataCurrentIndex = 0;
		moveTovik(facing, frame);
		if (!wait(15))
			return false;
	}
	return true;
}

void TovikEngine::part15Floppy() {
	_gameState.enableLight = 1;
	loadRoomData(171, 170, 173, 172, 169);
	loadAnimData(kPart15Anims, 0);
	loadActionData(163);
	_roomDataOffsets = PART_15_FLOPPY_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part15FloppyExecuteAction);
	_updateRoomBackground = &TovikEngine::part15FloppyUpdateBackground;
	copyLayerToScreen(_roomLayerSurface);
	// getRandomNumber(9) gives 0 to 9, so (n + 2) / 3 is 0 for 0, 1 for 1 to 3, 2 for 4 to 6 and 3
	// for 7 to 9. One visit in ten therefore shows no figure.
	_gameState.roomAnimState = (uint8)(((int)_rnd.getRandomNumber(9) + 2) / 3);
	part15FloppyDrawFigure(0);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// Part 150 comes in through the street door. Any other entry climbs the stairs in nine
		// steps with heights 7 to 23, and then stands at full height 25.
		if (_currentPart == 150) {
			playMusic(3, true);
			placeHeroSized(309, 97, 3, 0, 15, 25, 25);
			_walkDataLastIndex = 0;
			_walkDataCurrentIndex = 1;
			buildPathOver(309, 97, 309, 97, 309, 105);
			runBuiltWalk();
		} else {
			static const uint8 kUp[10] = {7, 9, 11, 13, 15, 17, 19, 21, 23, 25};
			_walkDataCurrentIndex = 0;
			if (part15FloppyStairs(230, 143, 1, 1, kUp, 9)) {
				placeHeroSized(230, 143, 1, 0, 15, 25, 25, 3);
				moveTovik(1, 0);
				_walkFrame = 1;
				wait(15);
				_walkDataLastIndex = _walkDataCurrentIndex = 1;
			}
		}
	}
	enterPartLoop();
	while ((_currentPart == 150 || _currentPart == 151) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part15FloppyUpdateBackground() {
	// On tick 56 the figure, if placed, redraws with a random frame from 0 to 3.
	if (_gameTicks == 56 && _gameState.roomAnimState >= 1 && _gameState.roomAnimState <= 3)
		part15FloppyDrawFigure((int)_rnd.getRandomNumber(3));
}

void TovikEngine::part15FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part15FloppyExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSay(207, 1, 0);
		break;
	case 102:
		tovikSay(Common::Array<DialogueText>{{201, 1, 0}, {202, 2, 0}});
		break;
	case 103:
		tovikSay(204, 2, 0);
		break;
	case 104:
		tovikSay(206, 1, 0);
		break;
	case 105:
		part15FloppyLeaveToStreet();
		break;
	case 106:
		tovikSay(208, 1, 0);
		break;
	case 107: {
		static const uint8 kDown[10] = {25, 23, 21, 19, 17, 15, 13, 11, 9, 7};
		_walkDataCurrentIndex = 0;
		if (part15FloppyStairs(230, 143, 3, 0, kDown, 10))
			_currentPart = 302;
		break;
	}
	case 108:
		part15FloppyGiveProjectToTobias();
		break;
	case 109:
		part15FloppyGiveMoneyToTobias();
		break;
	default:
		error("part15FloppyExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part15FloppyLeaveToStreet() {
	static const uint8 kOut[10] = {25, 24, 23, 22, 21, 20, 19, 18, 17, 16};
	retreatWalkDataLastIndex();
	buildPathOver(309, 97, 309, 105, 309, 97, true);
	if (!runBuiltWalk())
		return;
	_walkDataCurrentIndex = 0;
	// Leaving walks back to (309, 97) and then takes ten steps shrinking from height 25 to 16.
	// Object 112 chooses part 771 over 171.
	if (part15FloppyStairs(309, 97, 1, 0, kOut, 10))
		_currentPart = objectState(112) != 0 ? 771 : 171;
}

void TovikEngine::part15FloppyGiveProjectToTobias() {
	part15FloppyHandOver(true);
}

void TovikEngine::part15FloppyGiveMoneyToTobias() {
	part15FloppyHandOver(false);
}

void TovikEngine::part15FloppyHandOver(bool project) {
	auto tobias = [&](std::initializer_list<DialogueText> lines) {
		cutsceneLines(kFloppyTobiasX, kFloppyTobiasY, kFloppyTobiasR, kFloppyTobiasG, kFloppyTobiasB, lines);
		return !sceneInterrupted();
	};
	const DialogueText item = project ? DialogueText{210, 1, 0} : DialogueText{211, 1, 0};
	if (!sayAndWait({{209, 1, 0}, item}) || !tobias({{212, 1, 0}}) || !sayAndWait({{213, 1, 0}}))
		return;
	// Without object 38 Tobias refuses. With it, his acceptance lines play and a two-frame 15 by
	// 24 animation at (48, 93) shows the handover.
	if (objectState(38) == 0) {
		tobias({{214, 1, 0}, {215, 2, 0}, {217, 1, 0}});
		return;
	}
	const DialogueText accept = project ? DialogueText{220, 1, 0} : DialogueText{223, 1, 0};
	if (!tobias({{214, 1, 0}, {218, 2, 0}, accept}))
		return;
	for (int n : {1, 0}) {
		drawAnimRect(93 * kScreenWidth + 48, 360 * n, 15, 24, false, kAnimBlendCopy);
		if (!wait(127))
			return;
	}
	// The inventory panel is redrawn at once after the entry is removed.
	removeInventoryEntry(project ? 70 : 60);
	drawInventory(_inventoryInfo.firstVisible(), 0);
	objectState(project ? 47 : 48) = 1;
	if (objectState(project ? 48 : 47) == 0) {
		tobias({project ? DialogueText{221, 2, 0} : DialogueText{224, 2, 0}});
		return;
	}
	if (tobias({{226, 2, 0}}) && sayAndWait({{228, 1, 0}}) && tobias({{229, 1, 0}}) && sayAndWait({{230, 1, 0}}))
		_currentPart = 780;
}

} // namespace Tovik
