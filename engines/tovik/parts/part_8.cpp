// Part 8: the dean's office, with the intercom that calls the secretary away.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_08_ROOM_DATA_OFFSETS = {
    {80, 4, 12, 3, 149, 162, 167, 375, 3391, 271, 347, 84, 165, 30, 5188, 100, 90, 270, 15488, 15548, 100}};
const int32 kIntercomDialogue[9] = {-174, 2, 257, 0, 30, 0, 459, 459, 0};

// Screen offsets here are row * 320 + column, so kDeanSpot is row 86, column 67.
constexpr int kDeanSpot = 86 * 320 + 67;
constexpr int kDeanLineX = 78, kDeanLineY = 75;
// drawBankFrame is always passed bank - 1 and bank + table, for both the drinking and the
// secretary animations.
constexpr int kDrinkingBank = 30429, kDrinkingTable = 3480;
constexpr int kSecretaryBank = 39624, kSecretaryTable = 18298;

} // namespace

// Loads only action and room data. part8 and the return from the secretary call both set
// _roomDataOffsets, the click fix and the object state themselves afterwards.
void TovikEngine::part8LoadRoom() {
	loadActionData(352);
	loadRoomData(377, 376, 379, 378, 375);
}

// n selects what is redrawn: 1 for the door, 2 for the dean's desk, 255 for both. _objectStates is
// indexed from 1, hence each "- 1".
void TovikEngine::part8ApplyObjectState(int n) {
	if (n == 255 || n == 1) {
		const bool open = _objectStates[27 - 1] != 0;
		// Each door frame is 24 × 51 = 1224 bytes, so the open frame starts 1224 bytes after the
		// closed one. Action entry 150 follows the door: 7 when open, 6 when closed.
		copyArea(_roomLayer, 69 * 320 + 236, 320, _animFramesBuffer + (open ? 1224 : 0), 24, 24, 51, false);
		_roomActionTable[150] = open ? 7 : 6;
	}
	if (n == 255 || n == 2) {
		// State 112 at 1 wins over the rest: areas 7 and 8 both lose their object and nothing is
		// drawn.
		if (_objectStates[112 - 1] == 1) {
			_roomObjectAreas[7].object = _roomObjectAreas[8].object = 0;
		} else if (_objectStates[30 - 1] == 0) {
			_roomObjectAreas[8].object = 0;
			drawAnimRect(kDeanSpot, 8330, 34, 26, true, kAnimBlendCopy);
		} else {
			// With the dean asleep, area 8 carries object 3 only while state 32 (set when the
			// newspaper is taken) is clear. The desk strip frame matches that state.
			const bool taken = _objectStates[32 - 1] != 0;
			_roomObjectAreas[8].object = taken ? 0 : 3;
			drawAnimRect(102 * 320 + 72, taken ? 39004 : 39314, 31, 10, true, kAnimBlendCopy);
		}
		// Action entry 146 is set to 4 in every branch of this case.
		_roomActionTable[146] = 4;
	}
}

// Room data, animations, the action handler and the offsets must be in place before
// part8ApplyObjectState draws into the room layer and that layer is copied to the screen.
void TovikEngine::part8() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	part8LoadRoom();
	static const int kAnims[] = {359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 0};
	loadAnimData(kAnims, 0);
	partMainSetExecuteAction(1, &TovikEngine::part8ExecuteAction);
	_roomDataOffsets = PART_08_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, 281, false, 143);
	part8ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	setVerbPanelColors();
	setInventoryPanelColors();
	// When restoreRoomAfterLoad returns false, the hero is placed at 241,121 and the screen is
	// faded in here.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		showHero(241, 121, 4, 0);
		fadeIn(768);
	}
	enterPartLoop();
	// When takeResumeDialogue(1) is true, the dean conversation is reopened before the normal loop
	// starts.
	if (takeResumeDialogue(1)) {
		part8DeanDialogue();
		finishResumedDialogue();
	}
	// Runs while _currentPart stays 80 (part8Leave sets it to 71) and no load is pending. The
	// fade-out below is skipped when a load is pending.
	while (_currentPart == 80 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

// The callback animates the dean only during handleDialogue; clearing it keeps later dialogues
// from drawing him. The room is redrawn unless a load replaced the scene.
void TovikEngine::part8DeanDialogue() {
	loadDialogueData(938);
	_updateDialogueCallback = &TovikEngine::part8UpdateDeanDialogue;
	handleDialogue(kDeanLineX, kDeanLineY, 26, 58, 0, true, 1);
	_updateDialogueCallback = nullptr;
	if (!_loadPending)
		part8ApplyObjectState(255);
}

// getRandomNumber(6) yields 0..6, so talking picks one of seven 25 × 22 frames 550 bytes apart.
// For example, 3 gives 20075 + 1650 = 21725. Modes 1 and 3 show the rest frame; any other mode
// draws nothing.
void TovikEngine::part8UpdateDeanDialogue(int mode) {
	int frame;
	if (mode == 2)
		frame = 20075 + 550 * (int)_rnd.getRandomNumber(6);
	else if (mode == 1 || mode == 3)
		frame = 20075;
	else
		return;
	drawAnimRect(86 * 320 + 70, frame, 25, 22, true, kAnimBlendCopy);
}

// asleep is read once from state 30 before the switch. Case 104 tests state 30 for exactly 1
// instead.
void TovikEngine::part8ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part8ExecuteAction %d", action);
	const bool asleep = _objectStates[30 - 1] != 0;
	switch (action) {
	case 101:
		// Leaving only works with the door open (state 27). Otherwise the action does nothing.
		if (_objectStates[27 - 1] != 0)
			part8Leave();
		break;
	case 102:
		sayAndWait({{202, 1, 153}});
		break;
	case 103:
		part8TalkToDean();
		break;
	case 104:
		if (_objectStates[30 - 1] == 1)
			sayAndWait({{222, 1, 168}});
		else
			sayAndWait({{203, 2, 154}});
		break;
	case 105:
		part8TakeNewspaper();
		break;
	case 107:
		sayAndWait({{205, 2, 155}});
		break;
	case 108:
		// Awake dean gets a refusal line. Once state 33 is set (at the end of
		// part8DeanCallsSecretary), a different line replaces a second call.
		if (!asleep)
			sayAndWait({{212, 1, 159}});
		else if (_objectStates[33 - 1] == 1)
			sayAndWait({{224, 2, 170}});
		else
			part8DeanCallsSecretary();
		break;
	case 109:
		// State 29 is set by part8TakeBook, so a taken book only gets a line.
		if (!asleep)
			sayAndWait({{213, 2, 160}});
		else if (_objectStates[29 - 1] == 1)
			sayAndWait({{215, 1, 161}});
		else
			part8TakeBook();
		break;
	case 110:
		sayAndWait({{207, 2, 156}});
		break;
	case 111:
		sayAndWait({{209, 1, 157}});
		break;
	case 112:
		part8DrawDoor(true);
		break;
	case 113:
		part8DrawDoor(false);
		break;
	case 114:
		part8GiveBottleToDean();
		break;
	default:
		warning("part8ExecuteAction unhandled action %d", action);
		break;
	}
}

// Areas 10, 11, 13 and 14 are given area 4 before the walk. An interrupted walk returns with
// _currentPart unchanged, so the hero stays in the room.
void TovikEngine::part8Leave() {
	for (int a : {10, 11, 13, 14})
		_roomObjectAreas[a].area = 4;
	if (!walkHeroOut(242, 121, 270, 108))
		return;
	// State 31 is set by part8GiveBottleToDean. If it is set, the dean drinks while the hero
	// leaves; value 2 also makes him pass out, which sets state 30 (asleep). State 31 is cleared
	// only when the whole sequence finishes.
	if (_objectStates[31 - 1] != 0) {
		if (!isFloppy())
			waitForTimer(251, true, 0);
		if (sceneInterrupted() || !part8DeanDrinksBottle())
			return;
		// State 43 at 1 advances to 2 silently. Otherwise state 42 is set and room sound 16 plays
		// after the wait.
		if (_objectStates[43 - 1] == 1) {
			_objectStates[43 - 1] = 2;
			if (!isFloppy())
				waitForTimer(101, true, 0);
		} else {
			_objectStates[42 - 1] = 1;
			waitForTimer(isFloppy() ? 100 : 101, true, 0);
			playRoomSound(16, 77);
		}
		if (sceneInterrupted())
			return;
		if (_objectStates[31 - 1] == 2) {
			if (!part8DeanPassesOut())
				return;
			_objectStates[30 - 1] = 1;
		}
		_objectStates[31 - 1] = 0;
	}
	// Reached only when nothing above was interrupted. Part 71 is where the hero goes.
	_currentPart = 71;
}

void TovikEngine::part8DrawDoor(bool open) {
	if ((_objectStates[27 - 1] != 0) == open) {
		sayAndWait({{open ? 19 : 23, 1, open ? 19 : 23}});
		return;
	}
	const int dst = 69 * 320 + 233;
	drawAnimRect(dst, 15782 + 1431, 27, 53, false, kAnimBlendCopy);
	if (!open)
		playSound(14, 1);
	waitForTimer(127, true, 0);
	// If interrupted after the half-way frame, state 27 keeps its old value.
	if (sceneInterrupted())
		return;
	drawAnimRect(dst, open ? 15782 + 2 * 1431 : 15782, 27, 53, false, kAnimBlendCopy);
	if (open)
		playSound(13, 1);
	_objectStates[27 - 1] = open ? 1 : 0;
	part8ApplyObjectState(1);
}

// Marking state 32 and redrawing removes object 3 from area 8 while the dean sleeps.
void TovikEngine::part8TakeNewspaper() {
	if (!showAndWait(82 * 320 + 99, 4702, 28, 49, 127))
		return;
	drawAnimRect(82 * 320 + 99, 6074, 28, 49, false, kAnimBlendCopy);
	addObjectToInventory(15, 15 + 35);
	_objectStates[32 - 1] = 1;
	part8ApplyObjectState(255);
}

void TovikEngine::part8TakeBook() {
	if (!showAndWait(63 * 320 + 183, 2448, 23, 49, 127, kAnimBlendLitHero))
		return;
	drawAnimRect(63 * 320 + 183, 3575, 23, 49, false, kAnimBlendLitHero);
	addObjectToInventory(13, 13 + 35);
	// Redrawing before state 29 is set makes no difference, because part8ApplyObjectState does not
	// read state 29.
	part8ApplyObjectState(255);
	_objectStates[29 - 1] = 1;
}

// Asleep dean: one line. Door open: the dean answers with two fixed lines instead of the
// conversation. Otherwise the full dialogue runs.
void TovikEngine::part8TalkToDean() {
	if (_objectStates[30 - 1] == 1) {
		sayAndWait({{223, 1, 169}});
	} else if (_objectStates[27 - 1] == 1) {
		drawAnimRect(kDeanSpot, 9214, 34, 26, true, kAnimBlendCopy);
		cutsceneSayWithCallback(kDeanLineX, kDeanLineY, 26, 58, 0, {{220, 1, 166}, {221, 1, 167}},
		                        &TovikEngine::part8UpdateDeanDialogue);
		if (!sceneInterrupted())
			part8ApplyObjectState(255);
	} else {
		part8DeanDialogue();
	}
}

// Refused when the dean is asleep or state 1 equals 1.
void TovikEngine::part8GiveBottleToDean() {
	if (_objectStates[30 - 1] == 1) {
		sayAndWait({{227, 1, 172}});
		return;
	}
	if (_objectStates[1 - 1] == 1) {
		sayAndWait({{226, 1, 171}});
		return;
	}
	drawAnimRect(kDeanSpot, 9214, 34, 26, true, kAnimBlendCopy);
	if (!sayAndWait({{210, 2, 158}}))
		return;
	const int hero = 80 * 320 + 99, dean = 87 * 320 + 70;
	drawAnimRect(hero, 23925, 32, 49, false, kAnimBlendCopy);
	waitForTimer(41, true, 0);
	// Hero frames are 32 × 49 = 1568 bytes and dean frames 24 × 25 = 600 bytes. The loop can stop
	// early on interruption; the check after it covers that case.
	for (int k = 0; k < 2 && !sceneInterrupted(); k++) {
		drawAnimRect(hero, 25493 + 1568 * k, 32, 49, false, kAnimBlendCopy);
		drawAnimRect(dean, 28629 + 600 * k, 24, 25, false, kAnimBlendCopy);
		waitForTimer(41, true, 0);
	}
	if (sceneInterrupted() || !showAndWait(dean, 29829, 24, 25, 41))
		return;
	if (_inventoryInfo.bytes[23 + 35] != 0) {
		removeInventoryEntry(23 + 35);
		drawInventory(_inventoryInfo.firstVisible(), 0);
	}
	cutsceneSayWithCallback(kDeanLineX, kDeanLineY, 26, 58, 0,
	                        {{216, 1, 162}, {217, 1, 163}, {218, 1, 164}, {219, 1, 165}},
	                        &TovikEngine::part8UpdateDeanDialogue);
	if (sceneInterrupted())
		return;
	// State 1 equal to 1 already returned above, so state 31 becomes 1 for smaller values and 2
	// for 2 or more. Value 2 makes part8Leave end with the dean passing out.
	_objectStates[31 - 1] = _objectStates[1 - 1] < 2 ? 1 : 2;
	drawInventory(_inventoryInfo.firstVisible(), 0);
	playSound(63, 1);
	part8ApplyObjectState(255);
}

// 28 frames of 31 ticks each; the table repeats frames 4 and 5 for the drinking loop. Returns
// false on interruption so part8Leave stops.
bool TovikEngine::part8DeanDrinksBottle() {
	drawAnimRect(kDeanSpot, 9214, 34, 26, true, kAnimBlendCopy);
	static const uint8 kFrames[28] = {3, 1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 8, 9};
	for (int i = 0; i < 28; i++) {
		drawBankFrame(kDrinkingBank - 1, kDrinkingBank + kDrinkingTable, kFrames[i]);
		waitForTimer(31, true, 0);
		if (sceneInterrupted())
			return false;
		if (!isFloppy())
			continue;
		if (i == 3)
			cutsceneSayStart(kDeanLineX, kDeanLineY, 26, 58, 0, 228, 1, 0);
		else if (i == 22)
			part8RemoveDeanLine();
	}
	return true;
}

// Ends a line started with cutsceneSayStart by restoring the rectangle under it and marking no
// text as running.
void TovikEngine::part8RemoveDeanLine() {
	restoreDialogueRect();
	_gameState.dialogueTextRunning = false;
}

bool TovikEngine::part8DeanPassesOut() {
	const uint8 talkMode = _gameState.talkMode;
	_gameState.talkMode = 2;
	waitForTimer(255, true, 0);
	bool done = !sceneInterrupted();
	if (done) {
		cutsceneSayStart(kDeanLineX, kDeanLineY, 26, 58, 0, 229, 1, 0);
		playSound(61, 1);
	}
	for (int n = 2; n <= 21 && done; n++) {
		drawAnimRect(83 * 320 + 70, 33929 + 725 * (int)_rnd.getRandomNumber(5), 25, 29, false, kAnimBlendCopy);
		waitForTimer(61, true, 0);
		done = !sceneInterrupted();
		if (done && n == 11) {
			part8RemoveDeanLine();
			cutsceneSayStart(kDeanLineX, kDeanLineY, 26, 58, 0, 230, 1, 0);
		}
	}
	if (done) {
		part8RemoveDeanLine();
		playSound(15, 1);
		drawAnimRect(83 * 320 + 70, 38279, 25, 29, false, kAnimBlendCopy);
		waitForTimer(255, true, 0);
		done = !sceneInterrupted();
	}
	// A game loaded meanwhile brought its own setting.
	if (!_loadPending)
		_gameState.talkMode = talkMode;
	return done;
}

// _currentPart is saved and restored around part9. _canSaveGame is restored on every exit path.
void TovikEngine::part8DeanCallsSecretary() {
	const int16 part = _currentPart;
	// No saving from the call to the end of the secretary's answer: a game
	// saved in between could not replay it.
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	playSound(60, 1);
	const bool taken = _objectStates[32 - 1] != 0;
	// The handset frames differ by state 32, the newspaper, which lies on the desk.
	if (!showAndWait(87 * 320 + 94, taken ? 12940 : 10098, 29, 49, 127)) {
		_canSaveGame = canSave;
		return;
	}
	drawAnimRect(87 * 320 + 94, taken ? 14361 : 11519, 29, 49, false, kAnimBlendCopy);

	// The intercom dialogue needs kIntercomDialogue in place of col entries from index 12 while
	// handleDialogue runs. The room's own offsets are put back right after.
	const RoomDataOffsets kept = _roomDataOffsets;
	memcpy(_roomDataOffsets.col + 12, kIntercomDialogue, sizeof(kIntercomDialogue));
	loadDialogueData(1224);
	_updateDialogueCallback = nullptr;
	handleDialogue(0, 0, 0, 0, 0, false, 2);
	_roomDataOffsets = kept;
	if (sceneInterrupted()) {
		_canSaveGame = canSave;
		return;
	}

	// part9 replaces room data, so the room is reloaded below. The visible room rows are kept in a
	// heap copy and written back, so the screen looks as it did before the call.
	_currentPart = 91;
	fadeOut(768);
	uint8 *rows = static_cast<uint8 *>(malloc(kRoomSize));
	if (!rows)
		error("Unable to allocate %d bytes", kRoomSize);
	memcpy(rows, _screenLayer, kRoomSize);
	// The flag is true only for the duration of the part9 call.
	_part8CallsSecretary = true;
	part9();
	_part8CallsSecretary = false;
	_canSaveGame = canSave;
	// When interrupted, the room is not reloaded and state 33 stays clear.
	if (sceneInterrupted()) {
		free(rows);
		return;
	}

	part8LoadRoom();
	_roomDataOffsets = PART_08_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, 281, false, 143);
	part8ApplyObjectState(255);
	memcpy(_screenLayer, rows, kRoomSize);
	free(rows);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kRoomHeight));
	setVerbPanelColors();
	setInventoryPanelColors();
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	fadeIn(768);
	_currentPart = part;
	// Set last, so action 108 afterwards gives a line instead of a second call.
	_objectStates[33 - 1] = 1;
}

void TovikEngine::part8DrawSecretaryTalkingFrame(int n) {
	drawBankFrame(kSecretaryBank - 1, kSecretaryBank + kSecretaryTable, n);
}

// getRandomNumber(2) yields 0..2, so talking shows frames 2 to 4; modes 1 and 3 show frame 1.
void TovikEngine::part8UpdateSecretaryDialogue(int mode) {
	if (mode == 2)
		part8DrawSecretaryTalkingFrame(2 + (int)_rnd.getRandomNumber(2));
	else if (mode == 1 || mode == 3)
		part8DrawSecretaryTalkingFrame(1);
}

} // namespace Tovik
