// Part 30: the staircase hall, with Laura's scene on the first visit.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the staircase hall for both editions through part30Run, which takes a floppy flag to choose
// data, walk builders and Laura's cutscene. On a fresh entry the previous part number chooses the
// arrival. While object 74 is still 0 Laura's cutscene plays; 302 climbs the stairs from below and
// 301 walks down from the landing; any other part walks in from a screen edge. Actions reach
// part30SharedAction through the two ExecuteAction wrappers and mostly end by setting
// _currentPart, which ends the loop once it leaves 300 to 303. part31Descend and part31Ascend also
// call part30Stairs.
const RoomDataOffsets PART_30_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 75, 84, 87, 259, 3135, 151, 227, 80, -90, 9, 1489, 11, 30, 90, 2711, 2729, 11}};
// The floppy table differs from the other only in its first eleven entries.
const RoomDataOffsets PART_30_FLOPPY_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 3, 12, 15, 187, 3063, 79, 155, 80, -90, 9, 1489, 11, 30, 90, 2711, 2729, 11}};

} // namespace

void TovikEngine::part30DrawLaura(int n, bool transparent) {
	drawBankFrame(-1, isFloppy() ? 40882 : 48790, n, transparent);
}

void TovikEngine::part30RebuildScene() {
	// The floppy frames of the opening cover the text colours as well.
	const bool floppy = isFloppy();
	// Draws the last Laura frame first, then layers every frame from 1 to that last one over it:
	// 41 frames on the CD edition, 32 on floppy. On CD the layers go on transparently.
	const int last = floppy ? 32 : 41;
	part30DrawLaura(last);
	for (int n = 1; n <= last; n++)
		part30DrawLaura(n, !floppy);
}

// Draws frames first to last in order, waiting ticks after each; ticks of 0 draws them back to
// back, as for frames 68 to 70. Returns false as soon as a wait fails, and otherwise reports
// whether the scene was interrupted after the last frame.
bool TovikEngine::part30LauraFrames(int first, int last, int ticks) {
	for (int n = first; n <= last; n++) {
		part30DrawLaura(n);
		if (ticks && !wait(ticks))
			return false;
	}
	return !sceneInterrupted();
}

void TovikEngine::part30() {
	part30Run(false);
}

void TovikEngine::part30Floppy() {
	part30Run(true);
}

void TovikEngine::part30Run(bool floppy) {
	// Without Adlib the CD edition starts music 2 at once; with Adlib, track 3 waits for the
	// cutscene or the climb from outside.
	if (!floppy && !(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = floppy ? 1 : 2;
	loadRoomData(39, 38, 41, 40, 37);
	static const int kAnims[] = {35, 36, 0};
	loadAnimData(kAnims, 0);
	loadActionData(33);
	_roomDataOffsets = floppy ? PART_30_FLOPPY_ROOM_DATA_OFFSETS : PART_30_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	partMainSetExecuteAction(1, floppy ? &TovikEngine::part30FloppyExecuteAction : &TovikEngine::part30ExecuteAction);
	copyLayerToScreen(_roomLayerSurface);
	setVerbPanelColors();
	setInventoryPanelColors();
	// A restored save skips every arrival walk; when _resumeDialogueId is 1, Laura's finished
	// picture is rebuilt before the fade, and her dialogue resumes after enterPartLoop.
	if (restoreRoomAfterLoad(true, false)) {
		if (_resumeDialogueId == 1)
			part30RebuildScene();
		fadeIn(768);
	} else {
		_currentAction.verb = 1;
		const int y = floppy ? 134 : 138;
		// Object 74 stays 0 until a cutscene runs to its end and sets it to 1, so an interrupted
		// cutscene plays again on the next visit.
		if (objectState(74) == 0) {
			if (floppy)
				part30FloppyLauraCutscene();
			else
				part30LauraCutscene();
		} else if (_currentPart == 302) {
			if (!floppy && (_gameFlags & kGameFlagAdlib))
				playMusic(3, true);
			fadeIn(768);
			if (floppy)
				part30FloppyWalkInFromOutside();
			else
				part30WalkInFromOutside();
		} else if (_currentPart == 301) {
			fadeIn(768);
			if (floppy)
				part30FloppyWalkInFromUpstairs();
			else
				part30WalkInFromUpstairs();
		} else {
			fadeIn(768);
			// Part 300 enters from x 0 facing 2 and walks to x 30; any other part enters from x
			// 319 facing 4 and walks to 289, on row 138 (134 on floppy).
			const bool left = _currentPart == 300;
			placeHero(left ? 0 : 319, y, left ? 2 : 4, 0);
			_walkData[0].clipWidth = 15;
			_walkDataLastIndex = 0;
			_walkDataCurrentIndex = 1;
			if (floppy)
				buildWalkPathSimple(left ? 0 : 319, y, left ? 30 : 289, y);
			else
				buildWalkPath(left ? 0 : 319, y, left ? 30 : 289, y);
			runBuiltWalk();
		}
	}
	enterPartLoop();
	// Runs only when takeResumeDialogue reports dialogue 1; the cutscene then sees
	// _dialogueResumed and goes straight to the dialogue.
	if (takeResumeDialogue(1)) {
		if (floppy)
			part30FloppyLauraCutscene();
		else
			part30LauraCutscene();
		finishResumedDialogue();
	}
	// Stays in the room while the part number is 300 to 303; a pending load ends the loop and also
	// skips the fade below.
	while (_currentPart >= 300 && _currentPart <= 303 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part30ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part30ExecuteAction %d", action);
	if (action < 101 || action > 106)
		error("part30ExecuteAction unhandled action %d", action);
	part30SharedAction(action, false);
}

void TovikEngine::part30FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part30FloppyExecuteAction %d", action);
	if (action < 101 || action > 106)
		error("part30FloppyExecuteAction unhandled action %d", action);
	part30SharedAction(action, true);
}

void TovikEngine::part30SharedAction(int action, bool floppy) {
	// sp is 0 on floppy, so every sound number multiplied by it becomes 0 there.
	const int sp = floppy ? 0 : 1;
	switch (action) {
	case 101:
		_currentPart = 231;
		break;
	case 102:
		if (floppy) {
			part30FloppyGoUpstairs();
			break;
		}
		// Each stop is marked 2 before its leg so the path builder can end on it; the second leg
		// leads to part 312, which part31Enter handles by climbing from downstairs.
		roomAreaAt(108, 75) = 2;
		if (!walkHero(99, 119, 108, 75))
			return;
		roomAreaAt(170, 75) = 2;
		if (walkHero(108, 75, 170, 75))
			_currentPart = 312;
		break;
	case 103:
		tovikSay(201, 1, sp * 450);
		break;
	case 104:
		if (floppy)
			part30FloppyGoDownstairs();
		else
			part30GoDownstairs();
		break;
	case 105:
		tovikSay(202, 1, sp * 451);
		break;
	// Action 106, the last one the wrappers let through, leaves for part 210.
	default:
		_currentPart = 210;
		break;
	}
}

void TovikEngine::part30FloppyGoUpstairs() {
	retreatWalkDataLastIndex();
	// Two legs over the landing; if the first leg fails, the hero stays where he stopped and the
	// part is unchanged.
	buildPathOver(141, 67, 124, 120, 141, 67, true);
	if (!runBuiltWalk())
		return;
	retreatWalkDataLastIndex();
	buildPathOver(187, 67, 141, 67, 187, 67, true);
	if (runBuiltWalk())
		_currentPart = 312;
}

// Ten steps of 15 ticks, each placing the hero at the same foot point with a new height. Going
// down the height shrinks 50, 47 … 23; going up it grows 23, 26 … 47 and ends at 50. Each step
// uses the walk frame from before its own advance. The first step, and the last one when climbing,
// use fixed frames 0 or 1 instead. Returns false as soon as a wait fails.
bool TovikEngine::part30Stairs(int x, int y, int facing, int dyRows, bool down) {
	for (int i = 0; i < 10; i++) {
		int height, frame;
		if (down) {
			height = 50 - 3 * i;
			frame = i == 0 ? 0 : _walkFrame;
		} else {
			height = i == 9 ? 50 : 23 + 3 * i;
			frame = i == 0 ? 1 : i == 9 ? 0 : _walkFrame;
		}
		if ((down && i > 0) || (!down && i > 0 && i < 9))
			_walkFrame = _walkFrame >= 6 ? 1 : _walkFrame + 1;
		placeHeroSized(x, y, facing, frame, 30, height, 50, dyRows);
		_walkDataCurrentIndex = 0;
		moveTovik(facing, frame);
		if (!wait(15))
			return false;
	}
	return true;
}

void TovikEngine::part30GoDownstairs() {
	retreatWalkDataLastIndex();
	// The hero first walks six rows up to the stair top at (158, 113), then descends; object 112
	// chooses part 771 or 171 as the destination.
	roomAreaAt(158, 113) = 2;
	buildWalkPath(158, 119, 158, 113);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	if (sceneInterrupted())
		return;
	_walkFrame = 1;
	if (part30Stairs(158, 113, 1, 3, true))
		_currentPart = objectState(112) != 0 ? 771 : 171;
}

void TovikEngine::part30FloppyGoDownstairs() {
	retreatWalkDataLastIndex();
	buildPathOver(189, 107, 189, 120, 189, 107, true);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	if (sceneInterrupted())
		return;
	_walkFrame = 1;
	if (part30Stairs(189, 107, 1, 3, true))
		_currentPart = 151;
}

void TovikEngine::part30WalkInFromOutside() {
	_walkFrame = 2;
	if (!part30Stairs(158, 113, 3, 0, false))
		return;
	_walkDataLastIndex = 0;
	// A reference lets the same area cell be opened for the path builder and set back to 0
	// straight after.
	uint8 &area = roomAreaAt(158, 113);
	area = 2;
	buildWalkPath(158, 113, 128, 123);
	area = 0;
	runBuiltWalk();
}

void TovikEngine::part30FloppyWalkInFromOutside() {
	_walkFrame = 2;
	if (!part30Stairs(189, 107, 3, 3, false))
		return;
	_walkDataLastIndex = 0;
	buildPathOver(189, 107, 189, 107, 189, 125);
	runBuiltWalk();
}

void TovikEngine::part30WalkInFromUpstairs() {
	// The landing (170, 75) and the stair turn (108, 75) are opened with 2 for the builder, and
	// each is closed once the leg starting there has been built; the last stretch to (128, 123)
	// uses walkHero.
	roomAreaAt(170, 75) = 2;
	placeHero(170, 75, 4, 0);
	_walkDataLastIndex = 0;
	roomAreaAt(108, 75) = 2;
	buildWalkPath(170, 75, 108, 75);
	roomAreaAt(170, 75) = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	if (sceneInterrupted())
		return;
	retreatWalkDataLastIndex();
	buildWalkPath(108, 75, 99, 119);
	roomAreaAt(108, 75) = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	if (!sceneInterrupted())
		walkHero(99, 119, 128, 123);
}

void TovikEngine::part30FloppyWalkInFromUpstairs() {
	// The floppy edition marks the cells with 1 instead of 2 and builds with buildWalkPathSimple.
	roomAreaAt(187, 67) = 1;
	placeHero(187, 67, 4, 0);
	_walkDataLastIndex = 0;
	roomAreaAt(141, 67) = 1;
	buildWalkPathSimple(187, 67, 141, 67);
	roomAreaAt(187, 67) = 0;
	if (!runBuiltWalk())
		return;
	retreatWalkDataLastIndex();
	buildWalkPathSimple(141, 67, 124, 125);
	roomAreaAt(141, 67) = 0;
	runBuiltWalk();
}

void TovikEngine::part30UpdateLauraDialogue(int action) {
	// Called by the dialogue code with 1, 2 or 3; 2 picks a talking frame from 42 to 50, as
	// getRandomNumber(8) returns 0 to 8 inclusive; other values draw nothing.
	if (action == 1)
		part30DrawLaura(42);
	else if (action == 2)
		part30DrawLaura(42 + (int)_rnd.getRandomNumber(8));
	else if (action == 3)
		part30DrawLaura(33);
}

void TovikEngine::part30FloppyUpdateLauraDialogue(int action) {
	// Floppy picks among frames 33 to 38, and both 1 and 3 rest on frame 33.
	if (action == 1 || action == 3)
		part30DrawLaura(33);
	else if (action == 2)
		part30DrawLaura(33 + (int)_rnd.getRandomNumber(5));
}

void TovikEngine::part30LauraCutscene() {
	// Read once at the start: a resumed dialogue skips Laura's opening animation and the lines
	// before the dialogue, but still places the hero.
	const bool resumed = _dialogueResumed;
	const DialogueCallback head = &TovikEngine::part30UpdateLauraDialogue;
	if (_gameFlags & kGameFlagAdlib)
		playMusic(3, true);
	fillScreenRows(144, 56, 0);
	if (!resumed) {
		fadeIn(768);
		// 33 frames at 25 ticks, then 7 faster frames at 15 ticks.
		if (!part30LauraFrames(1, 33, 25) || !part30LauraFrames(34, 40, 15))
			return;
	}
	placeHero(172, 134, 2, 0);
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
	_updateDialogueCallback = head;
	if (!resumed) {
		if (!sayAndWait({{203, 1, 452}, {204, 1, 453}, {205, 1, 454}}))
			return;
		cutsceneSay(201, 85, 63, 0, 38, 206, 1, 455);
		if (sceneInterrupted())
			return;
		// Redraws Laura's finished picture after the spoken lines, as after a load.
		part30RebuildScene();
	}
	loadDialogueData(34);
	_updateDialogueCallback = head;
	handleDialogue(201, 85, 63, 0, 38, false, 1);
	// Cleared after each spoken block so the speech that follows does not run Laura's callback.
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted() || !sayAndWait({{207, 1, 456}}))
		return;
	cutsceneLines(201, 85, 63, 0, 38, {{208, 1, 457}, {209, 1, 458}}, head);
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted() || !part30LauraFrames(51, 67, 25) || !part30LauraFrames(68, 70, 0))
		return;
	placeHero(164, 135, 3, 0);
	_walkDataLastIndex = 1;
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	tovikSay(210, 1, 459);
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_currentAction.verb = 1;
	// Set only when the whole scene has run, which lets part30Run skip the cutscene on later
	// visits.
	objectState(74) = 1;
}

void TovikEngine::part30FloppyLauraCutscene() {
	const bool resumed = _dialogueResumed;
	const DialogueCallback head = &TovikEngine::part30FloppyUpdateLauraDialogue;
	fillScreenRows(144, 56, 0);
	if (!resumed) {
		fadeIn(768);
		if (!part30LauraFrames(1, 17, 26))
			return;
		// Interleaves two runs of frames, 18 to 24 with 25 to 31, at 14 ticks each.
		for (int n : {18, 25, 19, 26, 20, 27, 21, 28, 22, 29, 23, 30, 24, 31}) {
			part30DrawLaura(n);
			if (!wait(14))
				return;
		}
	}
	placeHero(190, 119, 2, 0);
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
	if (!resumed) {
		if (!sayAndWait({{203, 1, 0}, {204, 1, 0}, {205, 1, 0}}))
			return;
		cutsceneLines(219, 69, 63, 40, 31, {{206, 1, 0}}, head);
		_updateDialogueCallback = nullptr;
		if (sceneInterrupted())
			return;
		part30RebuildScene();
	}
	loadDialogueData(34);
	_updateDialogueCallback = head;
	handleDialogue(219, 69, 63, 40, 31, false, 1);
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted() || !sayAndWait({{207, 1, 0}}))
		return;
	cutsceneLines(219, 69, 63, 40, 31, {{208, 1, 0}, {209, 1, 0}}, head);
	_updateDialogueCallback = nullptr;
	// The closing animation runs in three stretches: frames 39 to 42 at 26 ticks, 43 to 50 at 41,
	// and 51 to 52 at 26.
	if (sceneInterrupted() || !part30LauraFrames(39, 42, 26) || !part30LauraFrames(43, 50, 41) ||
	    !part30LauraFrames(51, 52, 26))
		return;
	placeHero(179, 120, 3, 0);
	_walkDataLastIndex = 1;
	tovikSay(210, 1, 0);
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_currentAction.verb = 1;
	objectState(74) = 1;
}

} // namespace Tovik
