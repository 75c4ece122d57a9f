// Part 28: Caroline's room with the folder, and the check of the grades
// after the professor's scene.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_28_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 78, 93, 99, 325, 3411, 223, 299, 86, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
const RoomDataOffsets PART_28_FLOPPY_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 33, 46, 51, 259, 3275, 155, 231, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Inventory byte index for object 22, offset by 35 as in part 27.
constexpr int kFolderKey = 22 + 35;

/** Where Caroline is drawn and talks, per edition. */
struct Caroline {
	// Position and size of Caroline's figure. Each frameSize equals w×h: 30×44 = 1320 and 16×42 =
	// 672.
	int x, y, w, h, frameSize;
	// Where her lines are printed and their colour, passed straight to cutsceneLines.
	int textX, textY, r, g, b;
	// lineEnd is the frame drawn when the dialogue callback gets action 1; firstTalking is the
	// first of the five frames picked at random for action 2.
	int lineEnd, firstTalking;
};

// Entry 0 is the CD edition and entry 1 the floppy, indexed by the floppy flag.
const Caroline kCaroline[2] = {{174, 85, 30, 44, 1320, 182, 81, 63, 17, 17, 6, 6},
                               {251, 78, 16, 42, 672, 259, 76, 55, 39, 51, 5, 5}};

} // namespace

void TovikEngine::part28DrawCaroline(int block, bool floppy) {
	const Caroline &c = kCaroline[floppy];
	collegeDrawFigure(c.x, c.y, block, c.w, c.h, !floppy);
}

void TovikEngine::part28ApplyObjectState() {
	// Caroline's walk-to point: x 213, y 131.
	_roomActionTable[86] = 149;
	_roomActionTable[87] = 164;
	// objectState(88) nonzero means the folder is gone. One of two 15×9 blocks 135 bytes apart is
	// copied to row 104, column 107, and area 7 loses its object.
	const bool taken = objectState(88) != 0;
	copyArea(_roomLayer, 104 * kScreenWidth + 107, kScreenWidth, _animFramesBuffer + (taken ? 25080 : 25215), 15, 15,
	         9, false);
	if (taken)
		_roomObjectAreas[7].object = 0;
}

void TovikEngine::part28FloppyApplyObjectState() {
	// The 28×58 block at row 59, column 150 is always drawn. The folder's 13×12 block appears only
	// while objectState(88) is 0; otherwise area 6 loses its object.
	copyArea(_roomLayer, 59 * kScreenWidth + 150, kScreenWidth, _animFramesBuffer + 15587, 28, 28, 58, false);
	_roomActionTable[30] = 6;
	if (objectState(88) == 0)
		copyArea(_roomLayer, 97 * kScreenWidth + 220, kScreenWidth, _animFramesBuffer + 15431, 13, 13, 12, false);
	else
		_roomObjectAreas[6].object = 0;
}

void TovikEngine::part28() {
	part28Run(false);
}

void TovikEngine::part28Floppy() {
	part28Run(true);
}

// Both editions run this one routine. It loads the room, installs the edition's callbacks, draws
// Caroline's resting frame and the folder state, and then either restores the room or plays the
// entry. It loops until the part code leaves 280/281 or a load is pending.
void TovikEngine::part28Run(bool floppy) {
	if (!floppy && !(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = floppy ? 1 : 2;
	loadRoomData(75, 74, 77, 76, 73);
	if (floppy) {
		// Palette entries are three bytes each, so Tovik's colours land from colour 192 onward.
		memcpy(_targetPalette + 192 * 3, _tovikColors, sizeof(_tovikColors));
		static const int kAnims[] = {1252, 1253, 1254, 1255, 1256, 0};
		loadAnimData(kAnims, 0);
	} else {
		static const int kAnims[] = {70, 72, 71, 0};
		loadAnimData(kAnims, 0);
	}
	loadActionData(69);
	_roomDataOffsets = floppy ? PART_28_FLOPPY_ROOM_DATA_OFFSETS : PART_28_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(floppy ? 23 : 15, 0, 319, 143, -1, -1);
	partMainSetExecuteAction(1, floppy ? &TovikEngine::part28FloppyExecuteAction : &TovikEngine::part28ExecuteAction);
	_updateRoomBackground = floppy ? &TovikEngine::part28FloppyUpdateBackground : &TovikEngine::part28UpdateBackground;
	const Caroline &c = kCaroline[floppy];
	// The floppy rest frame is at block 3360 = 5×672, which is frame index 5; the CD one is block
	// 0.
	copyArea(_roomLayer, c.y * kScreenWidth + c.x, kScreenWidth, _animFramesBuffer + (floppy ? 3360 : 0), c.w, c.w, c.h,
	         false);
	if (floppy)
		part28FloppyApplyObjectState();
	else
		part28ApplyObjectState();
	copyLayerToScreen(_roomLayerSurface);
	if (!restoreRoomAfterLoad(true, true)) {
		// Each start value is the one that edition's background updater resets to.
		_gameState.roomAnimState = floppy ? 4 : 1;
		_currentAction.verb = 1;
		// Code 280 walks in from the right edge; any other code plays the grades check.
		if (_currentPart == 280) {
			fadeIn(768);
			const int y = floppy ? 134 : 142;
			placeHero(319, y, 4, 0);
			_walkData[0].clipWidth = 15;
			_walkDataLastIndex = 0;
			_walkDataCurrentIndex = 1;
			if (floppy)
				buildWalkPath(319, y, 289, y);
			else
				buildWalkPathSimple(319, y, 289, y);
			runBuiltWalk();
		} else if (floppy) {
			part28FloppyEnterAndCheckGrades();
		} else {
			part28EnterAndCheckGrades();
		}
	}
	enterPartLoop();
	while ((_currentPart == 280 || _currentPart == 281) && !_loadPending)
		runPartLoop();
	// A folder taken in this visit (state 1) is promoted to 2 once Tovik leaves normally, which
	// changes Caroline's lines on later visits.
	if (!_loadPending && objectState(88) == 1)
		objectState(88) = 2;
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part28UpdateBackground() {
	if (_gameTicks != 56)
		return;
	// A phase from elsewhere outside Caroline's frames starts her idle again.
	uint8 &p = _gameState.roomAnimState;
	// Idle phases 1 and 2 alternate (3 − p). Each idle tick has a 1-in-8 chance
	// (getRandomNumber(7) == 0) to run 3, 4, 5, 6 and back to 1. Phase p draws block 1320×(p − 1),
	// so phase 3 reads 2640.
	if (p < 1 || p > 6)
		p = 1;
	part28DrawCaroline(1320 * (p - 1), false);
	if (p <= 2)
		p = _rnd.getRandomNumber(7) == 0 ? 3 : 3 - p;
	else
		p = p == 6 ? 1 : p + 1;
}

void TovikEngine::part28FloppyUpdateBackground() {
	if (_gameTicks != 56)
		return;
	uint8 &p = _gameState.roomAnimState;
	// Floppy idle phases are 4 and 5 (9 − p swaps them); the 1-in-8 branch plays 1, 2, 3 and lands
	// back on 4.
	if (p < 1 || p > 5)
		p = 4;
	part28DrawCaroline(672 * (p - 1), true);
	if (p >= 4)
		p = _rnd.getRandomNumber(7) == 0 ? 1 : 9 - p;
	else
		p++;
}

void TovikEngine::part28UpdateCarolineDialogue(int action) {
	const Caroline &c = kCaroline[0];
	// For the CD, action 1 draws block 1320×6 = 7920 and action 2 draws one of frames 6..10, since
	// getRandomNumber(4) gives 0..4.
	if (action == 1)
		part28DrawCaroline(c.frameSize * c.lineEnd, false);
	else if (action == 2)
		part28DrawCaroline(c.frameSize * (c.firstTalking + (int)_rnd.getRandomNumber(4)), false);
}

void TovikEngine::part28FloppyUpdateCarolineDialogue(int action) {
	const Caroline &c = kCaroline[1];
	if (action == 1)
		part28DrawCaroline(c.frameSize * c.lineEnd, true);
	else if (action == 2)
		part28DrawCaroline(c.frameSize * (c.firstTalking + (int)_rnd.getRandomNumber(4)), true);
}

void TovikEngine::part28TalkToCaroline() {
	part28Conversation(false);
}

void TovikEngine::part28FloppyTalkToCaroline() {
	part28Conversation(true);
}

void TovikEngine::part28Conversation(bool floppy) {
	const Caroline &c = kCaroline[floppy];
	const DialogueCallback head =
	    floppy ? &TovikEngine::part28FloppyUpdateCarolineDialogue : &TovikEngine::part28UpdateCarolineDialogue;
	const int sp = floppy ? 0 : 1;
	// The room updater is saved so it can be put back after Caroline talks; while it is cleared,
	// her idle frames cannot overwrite the talking ones.
	const RoomCallback updater = _updateRoomBackground;
	// Each call returns false once the scene is interrupted, and the && below then skips the
	// second batch.
	auto caroline = [&](std::initializer_list<DialogueText> lines) {
		cutsceneLines(c.textX, c.textY, c.r, c.g, c.b, lines, head);
		return !sceneInterrupted();
	};
	if (objectState(112) == 1) {
		if (!sayAndWait({{218, 1, sp * 1241}}))
			return;
		_updateRoomBackground = nullptr;
		bool going = caroline({{211, 1, sp * 1235},
		                       {212, 1, sp * 1236},
		                       {213, 2, sp * 1237},
		                       {215, 1, sp * 1238},
		                       {216, 1, sp * 1239}}) &&
		             caroline({{217, 1, sp * 1240}});
		_updateDialogueCallback = nullptr;
		// The updater comes back even when the talk was cut short, before the early return.
		_updateRoomBackground = updater;
		if (!going)
			return;
		retreatWalkDataLastIndex();
		if (floppy)
			buildWalkPath(288, 122, 160, 140);
		else
			buildWalkPath(213, 131, 160, 140);
		_walkData[_walkDataLastIndex].facing = 3;
		if (runBuiltWalk())
			tovikSay(222, 2, sp * 1244);
		return;
	}
	// Before the folder counts as taken (state below 2) one pair of lines plays; afterwards
	// another does.
	const bool before = objectState(88) < 2;
	if (!sayAndWait({before ? DialogueText{207, 1, sp * 1232} : DialogueText{218, 1, sp * 1241}}))
		return;
	_updateRoomBackground = nullptr;
	if (before)
		caroline({{208, 1, sp * 1233}});
	else
		caroline({{219, 2, sp * 1242}, {221, 1, sp * 1243}});
	_updateRoomBackground = updater;
}

void TovikEngine::part28TakeFolder() {
	// Seven frames of 31×35 = 1085 bytes are drawn with a 45-tick wait between them but none after
	// the last. An interrupted wait returns before the folder is added.
	for (int k = 0; k <= 6; k++) {
		drawAnimRect(78 * kScreenWidth + 107, 25350 + 1085 * k, 31, 35, false, kAnimBlendCopy);
		if (k < 6 && !wait(45))
			return;
	}
	addObjectToInventory(22, kFolderKey);
	objectState(88) = 1;
	// Refreshing after state 88 becomes 1 swaps in the empty block and removes area 7's object.
	part28ApplyObjectState();
	tovikSay(230, 1, 1250);
	if (_edition == 1)
		_stepCounter++;
}

void TovikEngine::part28EnterAndCheckGrades() {
	setupDefaultPalette();
	setVerbPanelColors();
	setInventoryPanelColors();
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	part28ApplyObjectState();
	fadeIn(768);
	placeHero(319, 142, 4, 0);
	_walkData[0].clipWidth = 15;
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	buildWalkPath(319, 142, 214, 130);
	_walkData[_walkDataLastIndex].facing = 1;
	if (!runBuiltWalk() || !sayAndWait({{209, 2, 1234}}) || !wait(255) || !sayAndWait({{231, 1, 1251}}))
		return;
	retreatWalkDataLastIndex();
	// A second short walk down to 214,140 precedes the closing pair of lines.
	buildWalkPath(214, 130, 214, 140);
	if (runBuiltWalk())
		sayAndWait({{224, 2, 1245}, {232, 2, 1252}});
}

void TovikEngine::part28FloppyEnterAndCheckGrades() {
	setupDefaultPalette();
	setVerbPanelColors();
	setInventoryPanelColors();
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	part28FloppyApplyObjectState();
	fadeIn(768);
	placeHero(319, 134, 4, 0);
	_walkData[0].clipWidth = 15;
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	buildWalkPath(319, 134, 288, 122);
	_walkData[_walkDataLastIndex].facing = 1;
	// The floppy check has no second walk; its closing lines play as one batch after the pause.
	if (runBuiltWalk() && sayAndWait({{209, 2, 0}}) && wait(255))
		sayAndWait({{231, 1, 0}, {224, 2, 0}, {232, 2, 0}});
}

void TovikEngine::part28ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part28ExecuteAction %d", action);
	const bool later = objectState(112) != 0;
	// Action 106 has two lines before objectState(112) is set and one afterwards, through an empty
	// second entry like the single-line entries use. Action 111's line depends on objectState(4).
	if (sayListedLine({{102, {201, 1, 1226}, {}},
	                   {103, {202, 1, 1227}, {}},
	                   {104, {203, 1, 1228}, {}},
	                   {105, {204, 1, 1229}, {}},
	                   {106, later ? DialogueText{234, 1, 1253} : DialogueText{205, 1, 1230},
	                    later ? DialogueText{} : DialogueText{206, 1, 1231}},
	                   {107, {237, 1, 1256}, {}},
	                   {110, {228, 1, 1248}, {229, 1, 1249}},
	                   {111, objectState(4) ? DialogueText{227, 1, 1247} : DialogueText{226, 1, 1246}, {}},
	                   {112, {235, 1, 1254}, {}},
	                   {113, {236, 1, 1255}, {}}},
	                  action))
		return;
	switch (action) {
	case 101:
		_currentPart = 230;
		break;
	case 108:
		part28TalkToCaroline();
		break;
	case 109:
		part28TakeFolder();
		break;
	default:
		error("part28ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part28FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part28FloppyExecuteAction %d", action);
	const bool later = objectState(112) != 0;
	if (sayListedLine({{101, {201, 1, 0}, {}},
	                   {102, {202, 1, 0}, {}},
	                   {103, {228, 1, 0}, {229, 1, 0}},
	                   {106, {203, 1, 0}, {}},
	                   {108, {204, 1, 0}, {}},
	                   {109, later ? DialogueText{234, 1, 0} : DialogueText{205, 1, 0},
	                    later ? DialogueText{} : DialogueText{206, 1, 0}},
	                   {111, objectState(4) ? DialogueText{227, 1, 0} : DialogueText{226, 1, 0}, {}}},
	                  action))
		return;
	switch (action) {
	case 104:
		partMainExecuteAction(14);
		break;
	case 105:
		tovikSay(230, 1, 0);
		// The folder is added only if the animation at block 6720 finishes. Its last frame is
		// drawn from 8239, which is 1519 = 31×49 bytes on.
		if (!showAndWait(75 * kScreenWidth + 202, 6720, 31, 49, 91))
			return;
		drawAnimRect(75 * kScreenWidth + 202, 8239, 31, 49, false, kAnimBlendCopy);
		// The folder joins the panel without the pick-up sound.
		addObjectToInventory(22, kFolderKey, false);
		// The inventory panel is redrawn here so the folder shows in it at once.
		drawInventory(_inventoryInfo.firstVisible(), 0);
		objectState(88) = 1;
		part28FloppyApplyObjectState();
		break;
	case 107:
		part28FloppyTalkToCaroline();
		break;
	case 110:
		_currentPart = 230;
		break;
	default:
		error("part28FloppyExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
