// Part 12: before the church, with the priest, the resin and the exorcism.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

namespace Tovik {

namespace {

// Runs the square before the church: the door, the priest's visits, the resin scene and the
// exorcism cutscene entered as part 122. Most drawing goes through part12DrawFrame, which picks
// one of five RLE banks by index. Object 46 holds the door's state. part12PatchDoor rewrites the
// room action table and the room layer from it on entry, after the priest scene and after the
// resin scene. Walks are built by hand with buildWalkPath, often after lending the area number of
// the step at (126,108) to a target spot.
const RoomDataOffsets PART_12_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 75, 84, 87, 259, 3135, 151, 227, 80, -85, 15, 2478, 25, 30, 60, 5230, 5260, 25}};

/** An RLE bank: frame k starts at `data` plus entry k of the table at `table`. */
struct Bank {
	int data, table;
};

const Bank kDoorBank = {14682, 42048};
const Bank kPathBank = {1888, 4361};
const Bank kEntryBank = {-1, 1869};
const Bank kResinBanks[2] = {{4376, 9524}, {42105, 48911}};

constexpr int kPriestX = 95, kPriestY = 55;

} // namespace

void TovikEngine::part12DrawFrame(int bank, int k) {
	// This order fixes the bank numbers used throughout: 0 door, 1 path, 2 entry, 3 and 4 resin.
	static const Bank *const kBanks[5] = {&kDoorBank, &kPathBank, &kEntryBank, &kResinBanks[0], &kResinBanks[1]};
	drawBankFrame(kBanks[bank]->data, kBanks[bank]->table, k);
}

void TovikEngine::part12PatchDoor() {
	// For each verb, the two bytes at col[6] + 80 + 2 * verb become an action and a second byte:
	// kOpen[i] and 1 when open, 104 and 3 when closed. With col[6] = 87, verb 4 lands at offset
	// 175. Action 104 runs part12TryEnterChurch, and verb 1's open action 108 runs
	// part12EnterChurch.
	static const uint8 kVerbs[7] = {1, 4, 5, 6, 7, 9, 10};
	static const uint8 kOpen[7] = {108, 106, 2, 11, 107, 35, 35};
	const bool open = _objectStates[46 - 1] != 0;
	for (int i = 0; i < 7; i++) {
		uint8 *entry = _roomActionTable + _roomDataOffsets.col[6] + 20 * 4 + 2 * kVerbs[i];
		entry[0] = open ? kOpen[i] : 104;
		entry[1] = open ? 1 : 3;
	}
	// Door frame 2 is decoded into the room layer so the open door stays after redraws; a missing
	// frame is skipped.
	if (open) {
		const uint8 *frame = lookupBankFrame(_animFramesBuffer, kAnimFramesBufferSize, kDoorBank.data, kDoorBank.table, 2);
		if (frame)
			decodeAnimFrame(frame, _roomLayer, true);
	}
}

void TovikEngine::part12() {
	// Part 122 keeps the music already playing.
	if (_currentPart != 122 && !(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadRoomData(227, 226, 229, 228, 225);
	static const int kAnims[] = {215, 216, 217, 218, 219, 220, 221, 213, 214, 222, 223, 224, 0};
	loadAnimData(kAnims, 0);
	loadActionData(211);
	_roomDataOffsets = PART_12_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(89, 0, 275, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part12ExecuteAction);
	_updateRoomBackground = &TovikEngine::part12UpdateBackground;
	setVerbPanelColors();
	setInventoryPanelColors();
	part12PatchDoor();
	copyLayerToScreen(_roomLayerSurface);
	// Drawn from the start of _animFramesBuffer onto the screen layer only while object 45 is 0.
	if (_objectStates[45 - 1] == 0)
		decodeAnimFrame(_animFramesBuffer, _screenLayer, true);
	// The exorcism runs at once and returns without the part loop or a fade-out; it sets
	// _currentPart itself when it completes.
	if (_currentPart == 122 && !_loadPending) {
		part12ExorcismCutscene();
		leavePartLoop();
		return;
	}
	bool loop = true;
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		if (_currentPart == 120) {
			part12EnterFromPath();
		} else if (_currentPart == 121) {
			part12EnterFromChurch();
			// With object 107 in state 1, the return from the church becomes a two-line exchange
			// and a walk to the path (part 40). Once this branch runs, the part loop is skipped
			// even if the scene was interrupted.
			if (_objectStates[107 - 1] == 1 && !sceneInterrupted()) {
				ADD_DIALOGUE_TEXT(216, 2, 799);
				ADD_DIALOGUE_TEXT(218, 1, 800);
				SET_DIALOGUE_TEXT(1, 2);
				startTovikDialogue();
				waitForEndOfTovikDialogue(true, true);
				if (!sceneInterrupted() && walkHero(126, 108, 196, 64))
					_currentPart = 40;
				loop = false;
			}
		}
	}
	if (loop) {
		// Areas 9 and 10 start at 0; part12GoToPath and the resin scene raise them to 3 for the
		// walk to the path.
		_roomObjectAreas[9].area = _roomObjectAreas[10].area = 0;
		enterPartLoop();
		// When takeResumeDialogue(1) reports a pending dialogue, the church attempt replays with
		// resumed set, which skips its pauses.
		if (takeResumeDialogue(1)) {
			part12TryEnterChurch(true);
			finishResumedDialogue();
		}
		while (_currentPart >= 120 && _currentPart <= 122 && !_loadPending)
			runPartLoop();
	}
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part12UpdateBackground() {
	// This acts only on ticks where _gameTicks is 0, and then only when _rnd returns 0. Floppy
	// editions pick from their own sound list.
	if (_gameTicks != 0 || _rnd.getRandomNumber(14) != 0)
		return;
	static const int kCdSounds[4] = {21, 22, 23, 18};
	static const int kFloppySounds[3] = {21, 75, 23};
	if (isFloppy())
		playSound(kFloppySounds[_rnd.getRandomNumber(2)], 1);
	else
		playSound(kCdSounds[_rnd.getRandomNumber(3)], 1);
}

void TovikEngine::part12UpdatePriestDialogue(int n) {
	// Phase 2 shows door frame 6 plus a random amount; phases 1 and 3 show frame 11.
	if (n == 2)
		part12DrawFrame(0, 6 + (int)_rnd.getRandomNumber(5));
	else if (n == 1 || n == 3)
		part12DrawFrame(0, 11);
}

// Steps the scripted walk every tick. On ticks divisible by 32, starting at 0, it advances figure
// frame c from 1 up to limit - 1, so limit 8 plays frames 1 to 7. The loop lasts until both the
// walk and the frames are done. c still advances when object 45 is not 0, even though nothing is
// drawn.
bool TovikEngine::part12WalkWithFigure(int bank, int limit) {
	_gameState.walkInProgress = true;
	int c = 1;
	_gameTicks = 0;
	while (_gameState.walkInProgress || c < limit) {
		stepScriptedWalk();
		if (_gameTicks % 32 == 0 && c < limit) {
			if (_objectStates[45 - 1] == 0)
				part12DrawFrame(bank, c);
			c++;
		}
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

void TovikEngine::part12BuildLeg(int x1, int y1, int x2, int y2) {
	// Appends a leg after retreatWalkDataLastIndex, ends it on frame 0 and restarts walking at
	// index 1.
	retreatWalkDataLastIndex();
	buildWalkPath(x1, y1, x2, y2);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
}

void TovikEngine::part12GoToPath() {
	_roomObjectAreas[9].area = _roomObjectAreas[10].area = 3;
	part12BuildLeg(272, 94, 196, 64);
	if (part12WalkWithFigure(1, 8))
		_currentPart = 40;
}

// Returns a reference, so callers can overwrite the area of the object area under a mask pixel in
// place.
uint8 &TovikEngine::part12AreaAt(int x, int y) {
	return _roomObjectAreas[_roomMaskLayer[y * kScreenWidth + x]].area;
}

void TovikEngine::part12EnterChurch() {
	_walkFrame = 2;
	retreatWalkDataLastIndex();
	// The door spot takes the step's area number so buildWalkPath can route into it; it is not
	// reset here.
	part12AreaAt(75, 89) = part12AreaAt(126, 108);
	buildWalkPath(126, 108, 75, 89);
	_walkDataCurrentIndex = 1;
	if (part12WalkWithFigure(1, 8))
		_currentPart = 130;
}

void TovikEngine::part12EnterFromPath() {
	placeHero(196, 64, 2, 0);
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	buildWalkPath(196, 64, 238, 104);
	_walkData[_walkDataLastIndex].frame = 0;
	waitForTimer(15, true, 0);
	if (!sceneInterrupted())
		part12WalkWithFigure(2, 11);
}

void TovikEngine::part12EnterFromChurch() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(2, true);
	part12PatchDoor();
	placeHero(75, 89, 2, 0);
	_walkDataLastIndex = 0;
	_walkDataCurrentIndex = 1;
	// door keeps referring to the area under (75,89). It borrows the step's area while the path is
	// built, then drops to 0 once the path exists.
	uint8 &door = part12AreaAt(75, 89);
	door = part12AreaAt(126, 108);
	buildWalkPath(75, 89, 126, 108);
	door = 0;
	_walkData[_walkDataLastIndex].frame = 0;
	waitForTimer(15, true, 0);
	if (!sceneInterrupted())
		part12WalkWithFigure(2, 11);
}

void TovikEngine::part12DoorFrame(int k, bool intoRoom) {
	// Draws door frame k on screen and, when intoRoom, into the room layer too, so it stays after
	// redraws.
	const uint8 *frame = lookupBankFrame(_animFramesBuffer, kAnimFramesBufferSize, kDoorBank.data, kDoorBank.table, k);
	if (!frame)
		return;
	decodeAnimFrame(frame, _screenLayer, false);
	if (intoRoom)
		decodeAnimFrame(frame, _roomLayer, false);
}

void TovikEngine::part12TryEnterChurch(bool resumed) {
	// When resumed, the waits are skipped but interruption is still checked.
	auto pause = [&]() {
		if (!resumed)
			waitForTimer(35, true, 0);
		return !sceneInterrupted();
	};
	_walkFrame = 2;
	retreatWalkDataLastIndex();
	// Same borrowing as part12EnterFromChurch, here for the step at (110,104).
	uint8 &step = part12AreaAt(110, 104);
	step = part12AreaAt(126, 108);
	buildWalkPath(126, 108, 110, 104);
	step = 0;
	_walkDataCurrentIndex = 1;
	// The hero is shown at walk index 1, then at the last index after the sound and door frame 3,
	// then one before it with margins set. Each of these is followed by a pause.
	moveTovik(_walkData[1].facing, _walkData[1].frame);
	if (!pause())
		return;
	playRoomSound(13, 0);
	_walkDataCurrentIndex = _walkDataLastIndex;
	part12DoorFrame(3, true);
	moveTovik(_walkData[_walkDataCurrentIndex].facing, _walkData[_walkDataCurrentIndex].frame);
	if (!pause())
		return;
	_walkDataCurrentIndex = _walkDataLastIndex > 0 ? _walkDataLastIndex - 1 : 0;
	part12DoorFrame(4, true);
	WalkData &w = _walkData[_walkDataCurrentIndex];
	w.marginOnLeft = w.marginOnTop = 1;
	moveTovik(w.facing, w.frame);
	if (!pause())
		return;
	// The hero stands at (127,108) facing 4 with dx 10 and dy 3 while the priest talks.
	// part12UpdatePriestDialogue animates the door during the talk and is cleared afterwards.
	placeHero(127, 108, 4, 0);
	_walkData[0].dxPos = 10;
	_walkData[0].dyPos = 3;
	_walkDataCurrentIndex = 0;
	_walkDataLastIndex = 1;
	part12DoorFrame(5, true);
	moveTovik(4, 0);
	loadDialogueData(212);
	_updateDialogueCallback = &TovikEngine::part12UpdatePriestDialogue;
	handleDialogue(kPriestX, kPriestY, 51, 28, 63, true, 1);
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted())
		return;
	// The door closes on screen only through frames 4, 3 and 2. Frame 1 then goes to both layers
	// with a sound, and the table is rewritten from object 46.
	for (int k : {4, 3, 2}) {
		part12DoorFrame(k, false);
		waitForTimer(35, true, 0);
		if (sceneInterrupted())
			return;
	}
	part12DoorFrame(1, false);
	playRoomSound(14, 0);
	part12DoorFrame(1, true);
	part12PatchDoor();
}

void TovikEngine::part12UseResinWithStone() {
	// Object 45 at 1 means the scene already ran; editions 2 and 3 use a line with sound 0.
	if (_objectStates[45 - 1] == 1) {
		if (_edition == 2 || _edition == 3)
			tovikSay(216, 2, 0);
		else
			tovikSay(219, 1, 801);
		return;
	}
	fillScreenRows(144, 56, 0);
	removeInventoryEntry(27 + 35);
	const int base = _objectStates[46 - 1] == 0 ? 9538 : 48925;
	// b = 1, 2 alternates four times and then 3, mapping to base, base + 1715 and base + 3430;
	// base depends on object 46.
	for (int b : {1, 2, 1, 2, 1, 2, 1, 2, 3})
		if (!showAndWait(94 * 320 + 69, base + 1715 * (b - 1), 35, 49, 30))
			return;
	if (!sayAndWait({{209, 2, 794}}))
		return;
	_roomObjectAreas[9].area = _roomObjectAreas[10].area = 3;
	if (!walkHero(95, 142, 196, 64))
		return;
	// Path-bank frames 1 to 7 play, one every 32 ticks, while the hero stands at the path end.
	_gameTicks = 0;
	for (int c = 1; c < 8;) {
		if (_gameTicks % 32 == 0)
			part12DrawFrame(1, c++);
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
	part12BuildLeg(196, 64, 95, 142);
	_roomObjectAreas[9].area = _roomObjectAreas[10].area = 0;
	_gameState.walkInProgress = true;
	_gameTicks = 0;
	// On the way back the path bank shows frame 7 or 8 at random every 32 ticks until the walk
	// ends.
	while (_gameState.walkInProgress) {
		stepScriptedWalk();
		if (_gameTicks % 32 == 0)
			part12DrawFrame(1, 7 + (int)_rnd.getRandomNumber(1));
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return;
	}
	part12DrawFrame(1, 8);
	// Resin bank 3 is used while object 46 is 0 and bank 4 after it is set; each frame is held 45
	// ticks.
	const int resin = _objectStates[46 - 1] == 0 ? 3 : 4;
	for (int k : {1, 2, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 5, 6, 7}) {
		part12DrawFrame(resin, k);
		waitForTimer(45, true, 0);
		if (sceneInterrupted())
			return;
	}
	// Verb 1 is selected again before item 24 is added, object 45 is set to 1 and the door table
	// is rewritten.
	drawVerbsPanel();
	redrawVerb(1, true);
	_currentAction.verb = 1;
	addObjectToInventory(24, 24 + 35);
	_objectStates[45 - 1] = 1;
	part12PatchDoor();
	tovikSay(211, 1, 795);
}

void TovikEngine::part12ExorcismCutscene() {
	// A game saved in the middle would never see the exorcism again: no
	// saving until it is over.
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	setVerbPanelColors();
	setInventoryPanelColors();
	fadeIn(768);
	playRoomSound(13, 0);
	// While object 45 is 0, entry-bank frames 1 to 5 accompany the door frames, and frames 6 to 10
	// play alone after them.
	const bool figure = _objectStates[45 - 1] == 0;
	auto frameAndWait = [&](int bank, int k) {
		part12DrawFrame(bank, k);
		waitForTimer(30, true, 0);
		return !sceneInterrupted();
	};
	bool going = true;
	for (int k = 1; k <= 5 && going; k++) {
		part12DrawFrame(0, k);
		if (figure)
			part12DrawFrame(2, k);
		waitForTimer(30, true, 0);
		going = !sceneInterrupted();
	}
	for (int k = 6; k <= 10 && going && figure; k++)
		going = frameAndWait(2, k);
	if (going) {
		// The priest's three lines animate the door through part12UpdatePriestDialogue. Door
		// frames 12 to 29 follow, then path frames 1 to 8 when the figure is present.
		cutsceneSayWithCallback(kPriestX, kPriestY, 51, 28, 63, {{212, 2, 796}, {214, 1, 797}, {215, 1, 798}},
		                        &TovikEngine::part12UpdatePriestDialogue);
		going = !sceneInterrupted();
	}
	for (int k = 12; k <= 29 && going; k++)
		going = frameAndWait(0, k);
	for (int k = 1; k <= 8 && going && figure; k++)
		going = frameAndWait(1, k);
	if (going) {
		waitForTimer(255, true, 0);
		going = !sceneInterrupted();
	}
	// The save flag is restored on every way out, interrupted or not.
	_canSaveGame = canSave;
	if (!going)
		return;
	fadeOut(768);
	// Completion sets object 46, which flips the door table the next time part12PatchDoor runs,
	// and moves to part 40.
	_objectStates[46 - 1] = 1;
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_currentPart = 40;
}

void TovikEngine::part12ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part12ExecuteAction %d", action);
	switch (action) {
	case 101:
		part12GoToPath();
		break;
	case 102:
		tovikSay(201, 1, 789);
		break;
	case 103:
		if (_objectStates[45 - 1] == 0)
			ADD_DIALOGUE_TEXT(203, 2, 790);
		else
			ADD_DIALOGUE_TEXT(205, 1, 791);
		SET_DIALOGUE_TEXT(1, 1);
		startTovikDialogue();
		break;
	case 104:
		part12TryEnterChurch(false);
		break;
	case 105:
		part12UseResinWithStone();
		break;
	case 106:
		tovikSay(207, 2, 793);
		break;
	case 107:
		tovikSay(206, 1, 792);
		break;
	case 108:
		part12EnterChurch();
		break;
	default:
		// Unknown actions are fatal here through error, not a warning.
		error("part12ExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
