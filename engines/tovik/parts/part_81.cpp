// Part 81: the lighthouse, its keeper, and the lamp's message to the ship.

#include "audio/mixer.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_81_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 32, 43, 47, 237, 3183, 131, 207, 82, -125, 10, 1618, 50, 30, 30, 6818, 6838, 50}};

// Keeper frames are 21 × 53 = 1113 bytes, so frame n starts at 6885 + 1113 * n.
constexpr int kKeeperSpot = 28 * kScreenWidth + 140;
constexpr int kKeeperFrames = 6885, kKeeperSize = 21 * 53;
constexpr int kHeroSpot = 32 * kScreenWidth + 116;
constexpr int kHandBack0 = 47733, kHandBack1 = 50399;
constexpr int kStrip = 24693;
// Sizes of the tower image, read from _animFramesBuffer after resource 1125 is loaded, and of the
// foot image, read from _roomMaskLayer after resource 1126.
constexpr int kTowerWidth = 130, kTowerRows = 368;
constexpr int kFootWidth = 285, kFootRows = 72;
constexpr int kFlashBase = 47840, kFlashTable = 2088;

} // namespace

// When restoreRoomAfterLoad returns false, the room scrolls in and the hero walks in from x 0 to
// 30 with the given clipping. The loop ends when _currentPart leaves 810, for example through
// action 101, which sets 700.
void TovikEngine::part81() {
	part81SetUpRoom();
	darkenPalette(_targetPalette, 192, 207, 20);
	copyLayerToScreen(_roomLayerSurface);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		part81ScrollIn();
		placeHero(0, 138, 2, 0);
		_walkData[0].clipStart = 15;
		_walkData[0].clipWidth = 15;
		walkPlacedHero(30, 138, false);
	}
	enterPartLoop();
	if (takeResumeDialogue(1)) {
		part81HandleDialogue();
		if (!sceneInterrupted())
			part81ApplyObjectState(255);
		finishResumedDialogue();
	}
	while (_currentPart == 810 && !_loadPending)
		runPartLoop();
	// With both states 105 and 106 at 1 on leaving, state 106 is reset to 0. This is skipped when
	// a load is pending.
	if (!_loadPending && objectState(105) == 1 && objectState(106) == 1)
		objectState(106) = 0;
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part81SetUpRoom() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 2;
	part81LoadRoom();
	_roomDataOffsets = PART_81_ROOM_DATA_OFFSETS;
	partMainSetExecuteAction(1, &TovikEngine::part81ExecuteAction);
	_updateRoomBackground = &TovikEngine::part81UpdateBackground;
	part81ApplyObjectState(255);
}

void TovikEngine::part81LoadRoom() {
	loadActionData(1117);
	loadRoomData(1122, 1121, 1124, 1123, 1120);
	// Puts _tovikColors into the target palette from entry 192 on, three bytes per entry.
	memcpy(_targetPalette + 192 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	static const int kAnims[] = {1119, 0};
	loadAnimData(kAnims, 0);
}

// Only 255 and 1 do anything. State 106 at 1 means the keeper is present.
void TovikEngine::part81ApplyObjectState(int object) {
	if (object != 255 && object != 1)
		return;
	const bool keeper = objectState(106) == 1;
	// The name of room object 2: the first or the second string of its resource.
	int size = 0;
	uint8 *names = loadData(1231, nullptr, &size);
	int at = 0;
	if (!keeper && size > 0)
		at = 1 + names[0];
	if (at < size) {
		// The length is clipped to the bytes left in the resource and to the name buffer minus one
		// for the terminator; a negative result copies nothing.
		const int length = MIN<int>(names[at], size - at - 1);
		const int n = MIN(length, (int)sizeof(_roomObjectNames[2]) - 1);
		memcpy(_roomObjectNames[2], names + at + 1, (size_t)MAX(n, 0));
		_roomObjectNames[2][MAX(n, 0)] = 0;
	}
	free(names);
	if (keeper) {
		// kKeeperFrames + kKeeperSize is keeper frame 1.
		copyArea(_roomLayer, kKeeperSpot, kScreenWidth, _animFramesBuffer + kKeeperFrames + kKeeperSize, 21, 21, 53,
		         false);
		_roomActionTable[30] = 2;
		memset(_roomActionTable + 99, 0, 4);
	} else {
		_roomActionTable[30] = 4;
		_roomActionTable[91] = _roomActionTable[92] = 0;
		static const uint8 kOutside[4] = {104, 1, 14, 1};
		memcpy(_roomActionTable + 99, kOutside, 4);
		// Clears two bytes in each of 35 records 82 bytes apart, starting at entry 3341.
		for (int r = 0; r < 35; r++)
			_roomActionTable[3341 + 82 * r] = _roomActionTable[3341 + 82 * r + 1] = 0;
		_roomObjectAreas[7].light = 236;
	}
}

// Draws behind the hero and text. While a line is showing, the region saved at offset 23040 of
// _dialogueSaveLayer is copied back into the room layer at _dialogueDirtyRectY. The size is
// clipped and the destination is bounds-checked first.
void TovikEngine::part81DrawKeeper(int n) {
	drawAnimRect(kKeeperSpot, kKeeperFrames + kKeeperSize * n, 21, 53, true, kAnimBlendBehindHeroAndText);
	if (_gameState.dialogueTextRunning) {
		const int size = CLIP(_dialogueDirtyRectSize, 0, kRoomSize - 23040);
		if (_dialogueDirtyRectY >= 0 && _dialogueDirtyRectY + size <= kRoomSize)
			memcpy(_roomLayer + _dialogueDirtyRectY, _dialogueSaveLayer + 23040, size);
	}
}

// getRandomNumber(4) yields 0..4, so talking uses frames 5 to 9; actions 1 and 3 show frame 4.
void TovikEngine::part81UpdateLighthouseKeeperDialogue(int action) {
	if (action == 2)
		part81DrawKeeper(5 + (int)_rnd.getRandomNumber(4));
	else if (action == 1 || action == 3)
		part81DrawKeeper(4);
}

// Idle animation: only at tick 56, about half the time (getRandomNumber(1) is 0 or 1), and only
// with the keeper present; draws frame 1, 2 or 3.
void TovikEngine::part81UpdateBackground() {
	if (_gameTicks == 56 && _rnd.getRandomNumber(1) == 0 && objectState(106) == 1)
		part81DrawKeeper(1 + (int)_rnd.getRandomNumber(2));
}

// The background idle is switched off while lines play so it cannot redraw the keeper over the
// talk frames. Returns false when interrupted.
bool TovikEngine::part81KeeperSays(std::initializer_list<DialogueText> lines) {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	cutsceneLines(148, 31, 63, 32, 0, lines, &TovikEngine::part81UpdateLighthouseKeeperDialogue);
	_updateRoomBackground = updater;
	return !sceneInterrupted();
}

bool TovikEngine::part81HeroSays(std::initializer_list<DialogueText> lines) {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	const bool ok = sayAndWait(lines);
	_updateRoomBackground = updater;
	return ok;
}

// Unlike part 8, an unknown action here is a fatal error.
void TovikEngine::part81ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part81ExecuteAction %d", action);
	switch (action) {
	case 101:
		_currentPart = 700;
		objectState(91) = 1;
		break;
	case 102:
		part81Talk();
		break;
	case 103:
		if (objectState(106) == 1)
			tovikSay(202, 1, 946);
		else
			tovikSay(201, 1, 945);
		break;
	case 104:
		tovikSay(233, 1, 973);
		break;
	case 106:
		tovikSay(203, 1, 947);
		break;
	case 107:
		tovikSay(204, 1, 948);
		break;
	case 108:
		if (objectState(105) == 0)
			tovikSay(Common::Array<DialogueText>{{206, 1, 950}, {207, 1, 951}});
		else
			tovikSay(205, 1, 949);
		break;
	case 109:
		part81GiveLampToLighthouseKeeper();
		break;
	case 110:
		part81RejectItem();
		break;
	default:
		error("part81ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part81Talk() {
	if (objectState(105) == 1 && objectState(106) == 1) {
		tovikSay(234, 1, 974);
		return;
	}
	if (!part81HeroSays({{231, 1, 971}}) || !part81KeeperSays({{232, 1, 972}}))
		return;
	part81HandleDialogue();
	if (!sceneInterrupted())
		part81ApplyObjectState(255);
}

// A resumed dialogue keeps its saved level and choice offset; a fresh one starts at level 1,
// offset 1. A negative choice or an interruption leaves without redrawing the panels.
void TovikEngine::part81HandleDialogue() {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	_updateDialogueCallback = &TovikEngine::part81UpdateLighthouseKeeperDialogue;
	loadDialogueData(1118);
	const bool resumed = _dialogueResumed;
	_dialogueResumed = false;
	_gameState.currentDialogue = 1;
	if (!resumed) {
		_gameState.dialogueLevel = 1;
		_gameState.dialogueChoiceOffset = 1;
	}
	for (;;) {
		drawDialogueChoices();
		part81DrawKeeper(4);
		const int choice = selectDialogue();
		if (choice < 0) {
			_updateDialogueCallback = nullptr;
			_updateRoomBackground = updater;
			return;
		}
		if (choice == 0)
			break;
		_dialogueChoiceState.selected = choice;
		dialogueAskQuestion();
		dialogueReplyToQuestion(148, 31, 63, 32, 0, 0);
		if (sceneInterrupted()) {
			_updateDialogueCallback = nullptr;
			_updateRoomBackground = updater;
			return;
		}
		// Choices above the number shown give -1 and end the dialogue with a warning.
		const int address = choice <= _dialogueChoiceState.count
		                        ? borisRecordAddress(_gameState.dialogueLevel, _gameState.dialogueChoiceOffset,
		                                             _dialogueChoiceState.slots[choice])
		                        : -1;
		if (address < 0) {
			warning("part81HandleDialogue() choice %d lies outside the conversation data", choice);
			break;
		}
		uint8 *data = _gameState.dialogueData;
		const uint8 *rec = data + address;
		// rec[5] of 10, 20 or 30 clears data[6], data[12] or data[18]; for example, 20 clears
		// data[12].
		if (rec[5] == 10 || rec[5] == 20 || rec[5] == 30)
			data[6 * (rec[5] / 10)] = 0;
		// rec[2] picks the next level: 0 ends, 1 goes one level deeper, 2 goes back one and 4 goes
		// back two. Other values keep the level. rec[1] becomes the new choice offset.
		const int move = rec[2];
		if (move == 0)
			break;
		if (move == 1 || move == 2 || move == 4) {
			const int level = _gameState.dialogueLevel + (move == 1 ? 1 : move == 2 ? -1 : -2);
			if (level < 1) {
				warning("part81HandleDialogue() follow-up leaves the conversation levels");
				break;
			}
			_gameState.dialogueLevel = (uint8)level;
			_gameState.dialogueChoiceOffset = rec[1];
		}
	}
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_updateRoomBackground = updater;
	_currentAction.verb = 1;
	_gameState.currentDialogue = 0;
	_updateDialogueCallback = nullptr;
}

bool TovikEngine::part81KeeperTakes() {
	for (int n : {3, 4}) {
		part81DrawKeeper(n);
		if (!wait(31))
			return false;
	}
	return part81HeroSays({{208, 1, 952}});
}

void TovikEngine::part81RejectItem() {
	if (!part81KeeperTakes())
		return;
	// The frame at kHandBack1 is shown over the hero spot during the keeper's answer, then the
	// frame at kHandBack0.
	copyArea(_screenLayer, kHeroSpot, kScreenWidth, _animFramesBuffer + kHandBack1, 43, 43, 62, false);
	if (!part81KeeperSays({{209, 1, 953}}))
		return;
	copyArea(_screenLayer, kHeroSpot, kScreenWidth, _animFramesBuffer + kHandBack0, 43, 43, 62, false);
}

// Copies straight into the screen layer, holding each frame for ticks. Offsets are relative to
// _animFramesBuffer.
bool TovikEngine::part81ScreenFrames(int spot, int w, int h, std::initializer_list<int> offsets, int ticks) {
	for (int offset : offsets) {
		copyArea(_screenLayer, spot, kScreenWidth, _animFramesBuffer + offset, w, w, h, false);
		if (!wait(ticks))
			return false;
	}
	return true;
}

void TovikEngine::part81GiveLampToLighthouseKeeper() {
	// Only state 7 at 2 or more gets the lamp accepted; below that the item is rejected like any
	// other.
	if (objectState(7) < 2) {
		part81RejectItem();
		return;
	}
	fillScreenRows(144, 56, 0);
	// Hero frames are 43 × 62 = 2666 bytes, so the list shows frames 0, 1, 2 and then 0 again.
	if (!part81KeeperTakes() || !part81ScreenFrames(kHeroSpot, 43, 62, {0, 2666, 5332, 0}, 61))
		return;
	if (_inventoryInfo.bytes[34 + 35] != 0)
		removeInventoryEntry(34 + 35);
	if (!part81KeeperSays({{210, 1, 954}, {211, 1, 955}}) || !part81HeroSays({{212, 1, 956}}) ||
	    !part81KeeperSays({{213, 1, 957}, {214, 1, 958}}) || !part81HeroSays({{215, 1, 959}}) ||
	    !part81KeeperSays({{216, 1, 960}, {217, 1, 961}}) || !part81HeroSays({{218, 1, 962}}) ||
	    !part81KeeperSays({{219, 2, 963}, {221, 2, 964}, {223, 1, 965}}))
		return;
	playSound(14, 1);
	const int k = kKeeperFrames;
	if (!part81ScreenFrames(kKeeperSpot, 21, 53, {k + kKeeperSize * 10, k + kKeeperSize * 11, k + kKeeperSize * 12}, 31))
		return;
	// Loading the tower animation and the foot image replaces the room's animation and mask data;
	// part81LoadRoom reloads them before keeper frames 13 to 15. _roomLayer takes the current
	// screen, so the scroll-down's last phase returns to it.
	static const int kTower[] = {1125, 0};
	loadAnimData(kTower, 0);
	loadDataInto(1126, _roomMaskLayer, kRoomSize);
	memcpy(_roomLayer, _screenLayer, kRoomSize);
	if (!part81LighthouseSendMessage())
		return;
	part81LoadRoom();
	part81ApplyObjectState(255);
	if (!part81ScreenFrames(kKeeperSpot, 21, 53, {k + kKeeperSize * 13, k + kKeeperSize * 14}, 31))
		return;
	copyArea(_screenLayer, kKeeperSpot, kScreenWidth, _animFramesBuffer + k + kKeeperSize * 15, 21, 21, 53, false);
	playSound(13, 1);
	if (!wait(31))
		return;
	// Polls one tick at a time until sound 13 has finished or the scene is interrupted.
	while (_mixer && _mixer->isSoundHandleActive(_sfxHandle) && !sceneInterrupted())
		waitForTimer(1, true, 0);
	if (sceneInterrupted() || !part81KeeperSays({{224, 1, 966}, {225, 1, 967}, {226, 3, 968}}) ||
	    !part81HeroSays({{229, 1, 969}}) || !part81KeeperSays({{230, 1, 970}}))
		return;
	// State 105 is set only when the whole exchange completes.
	objectState(105) = 1;
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	part81ApplyObjectState(255);
}

// _dialogueSaveLayer serves as the compose buffer for the scroll effects; this shows it.
void TovikEngine::part81ShowView(int ticks) {
	memcpy(_screenLayer, _dialogueSaveLayer, kRoomSize);
	if (ticks)
		waitForTimer(ticks, true, 0);
}

// Tower rows go to columns 106 to 235. Source or destination rows out of range are skipped; for
// example, firstRow 360 with 16 rows copies only rows 360 to 367.
void TovikEngine::part81TowerRows(int firstRow, int dstRow, int rows) {
	for (int y = 0; y < rows; y++) {
		const int src = firstRow + y, dst = dstRow + y;
		if (src < 0 || src >= kTowerRows || dst < 0 || dst >= kRoomHeight)
			continue;
		memcpy(_dialogueSaveLayer + dst * kScreenWidth + 106, _animFramesBuffer + src * kTowerWidth, kTowerWidth);
	}
}

void TovikEngine::part81FootRows(int firstRow, int dstRow, int rows) {
	for (int y = 0; y < rows; y++) {
		const int src = firstRow + y, dst = dstRow + y;
		if (src < 0 || src >= kFootRows || dst < 0 || dst >= kRoomHeight)
			continue;
		memcpy(_dialogueSaveLayer + dst * kScreenWidth, _roomMaskLayer + src * kFootWidth, kFootWidth);
	}
}

// Step k shows the room shifted left by 8k columns, with the strip (160 bytes per row) filling the
// right 8k. At k = 20 that is 160 columns of each. The first step fades in instead of waiting.
void TovikEngine::part81ScrollIn() {
	for (int k = 20; k >= 0; k--) {
		for (int y = 0; y < kRoomHeight; y++) {
			uint8 *row = _dialogueSaveLayer + y * kScreenWidth;
			memcpy(row, _roomLayer + y * kScreenWidth + 8 * k, kScreenWidth - 8 * k);
			memcpy(row + kScreenWidth - 8 * k, _animFramesBuffer + kStrip + 160 * y, 8 * k);
		}
		part81ShowView(0);
		if (k == 20)
			fadeIn(768);
		else if (!wait(k ? 16 : 1))
			return;
	}
}

// Three phases. Nine steps push the screen down 8 rows at a time while foot rows appear above; for
// example, i = 0 shows foot rows 64 to 71. Then 18 steps bring tower rows in from row 360 upward.
// Finally 28 steps scroll the tower from row 216 back to 0.
bool TovikEngine::part81TransitionScrollUp() {
	memset(_dialogueSaveLayer, 0, kRoomSize);
	for (int i = 0; i <= 8; i++) {
		memcpy(_dialogueSaveLayer, _screenLayer, kRoomSize);
		memmove(_dialogueSaveLayer + (8 * i + 8) * kScreenWidth, _screenLayer + 8 * i * kScreenWidth,
		        (size_t)(136 - 8 * i) * kScreenWidth);
		memset(_dialogueSaveLayer, 0, (size_t)(8 * i + 8) * kScreenWidth);
		part81FootRows(64 - 8 * i, 0, 8 * i + 8);
		part81ShowView(0);
		if (!wait(i < 8 ? 16 : 1))
			return false;
	}
	for (int i = 0; i <= 17; i++) {
		memcpy(_dialogueSaveLayer, _screenLayer, kRoomSize);
		memmove(_dialogueSaveLayer + 8 * kScreenWidth, _screenLayer, (size_t)136 * kScreenWidth);
		memset(_dialogueSaveLayer, 0, (size_t)MIN(8 * i + 8, kRoomHeight) * kScreenWidth);
		part81TowerRows(360 - 8 * i, 0, 8 * i + 8);
		part81ShowView(0);
		if (!wait(i < 17 ? 16 : 1))
			return false;
	}
	for (int r = 216; r >= 0; r -= 8) {
		part81TowerRows(r, 0, kRoomHeight);
		part81ShowView(0);
		if (!wait(r ? 16 : 1))
			return false;
	}
	return true;
}

// The reverse of the scroll-up. Tower rows scroll from 0 to 224. Then the foot rises from the
// bottom: v = 7 puts tower rows from 232 on rows 0 to 135 and foot rows 0 to 7 on rows 136 to 143.
// Last, _roomLayer rows enter from the bottom, 8 per step.
bool TovikEngine::part81TransitionScrollDown() {
	memcpy(_dialogueSaveLayer, _screenLayer, kRoomSize);
	for (int r = 0; r <= 224; r += 8) {
		part81TowerRows(r, 0, kRoomHeight);
		part81ShowView(0);
		if (!wait(r < 224 ? 16 : 1))
			return false;
	}
	for (int v = 7; v <= 71; v += 8) {
		part81TowerRows(v + 225, 0, 143 - v);
		for (int y = 143 - v; y < kRoomHeight; y++)
			memset(_dialogueSaveLayer + y * kScreenWidth, 0, kScreenWidth);
		part81FootRows(0, 143 - v, v + 1);
		part81ShowView(0);
		if (!wait(v < 71 ? 16 : 1))
			return false;
	}
	for (int j = 1; j <= 18; j++) {
		memmove(_dialogueSaveLayer, _screenLayer + 8 * kScreenWidth, (size_t)(kRoomHeight - 8 * j) * kScreenWidth);
		memcpy(_dialogueSaveLayer + (kRoomHeight - 8 * j) * kScreenWidth, _roomLayer, (size_t)8 * j * kScreenWidth);
		part81ShowView(0);
		if (!wait(j < 18 ? 16 : 1))
			return false;
	}
	return true;
}

bool TovikEngine::part81LighthouseSendMessage() {
	// Editions other than 3 add three 251-tick pauses before the flashes and one after.
	const bool cd = _edition != 3;
	if (!part81TransitionScrollUp() || (cd && !(wait(251) && wait(251) && wait(251))))
		return false;
	static const uint8 kFlashTicks[10] = {45, 35, 25, 40, 45, 30, 45, 35, 20, 30};
	for (int i = 0; i < 10; i++) {
		// The lamp alternates bank frames 1 and 2 ten times, each held for its entry in
		// kFlashTicks.
		drawBankFrame(kFlashBase - 1, kFlashBase + kFlashTable, 1 + (i & 1), false);
		if (!wait(kFlashTicks[i]))
			return false;
	}
	if (cd && !wait(251))
		return false;
	part74ShipCutscene();
	if (sceneInterrupted())
		return false;
	// After the ship scene, ten rounds each run bank frames 3 to 8 at 10 ticks per frame, then
	// wait for the round's pause.
	static const uint8 kPauses[10] = {25, 30, 20, 40, 25, 35, 40, 42, 20, 25};
	for (int pause : kPauses) {
		for (int n = 3; n <= 8; n++) {
			drawBankFrame(kFlashBase - 1, kFlashBase + kFlashTable, n, false);
			if (!wait(10))
				return false;
		}
		if (!wait(pause))
			return false;
	}
	return part81TransitionScrollDown();
}

} // namespace Tovik
