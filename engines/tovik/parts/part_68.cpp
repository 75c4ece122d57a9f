// Part 68: Boris's room, the vase, the records and the talk with Boris.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_68_ROOM_DATA_OFFSETS = {
    {80, 4, 12, 3, 148, 159, 163, 355, 3231, 247, 323, 80, -75, 21, 3472, 100, 30, 60, 13772, 13814, 100}};

constexpr int kBorisSpot = 88 * kScreenWidth + 263;
constexpr int kBorisFrames = 2516;
// Each Boris frame is 33x43 = 1419 bytes, so frame n is drawn from kBorisFrames + 1419n.
constexpr int kBorisFrameSize = 33 * 43;
constexpr int kHeroTakeSpot = 83 * kScreenWidth + 170;
// The two hero frames (23x50) lie 1150 bytes apart.
constexpr int kHeroTakeA = 216, kHeroTakeB = 216 + 1150;
constexpr int kAmbientSpot = 31 * kScreenWidth + 39;
constexpr int kAmbientFrames = 15287;
constexpr int kRecordSpot = 86 * kScreenWidth + 244;
constexpr int kRecordFrames = 17471;
constexpr int kLeavingBank = 23711, kLeavingTable = 5134;
constexpr int kVaseSpot = 92 * kScreenWidth + 179;

constexpr int kBorisX = 282, kBorisY = 85;

/** Room action-table bytes that follow Boris: with him, without him. */
constexpr int kBorisActionBytes[3] = {156, 157, 246};
// part68ApplyObjectState writes these into the action table at kBorisActionBytes, kWithBoris while
// Boris is there and kWithoutBoris once he is gone.
constexpr uint8 kWithBoris[3] = {125, 168, 1};
constexpr uint8 kWithoutBoris[3] = {129, 144, 3};

// Each conversation record is 6 bytes; part68Conversation reads byte 1 as the next choice offset,
// byte 2 as the level move and byte 5 as the result code, and borisRefillList writes byte 3.
constexpr int kQuestionRecord = 6;
constexpr int kListRecords = 5; // records 5-9 of the conversation data

} // namespace

// Returns the byte offset of a question record, or -1 when any index is below 1 or the record
// would run past kDialogueDataSize. Example: level 2, group 1, question 3 gives 30 + 0 + 12 = 42.
int borisRecordAddress(int level, int group, int question) {
	const int address = (level - 1) * 30 + (group - 1) * 30 + (question - 1) * kQuestionRecord;
	if (level < 1 || group < 1 || question < 1 || address + kQuestionRecord > kDialogueDataSize)
		return -1;
	return address;
}

// Writes counter into byte 3 of records 5 to 9, or 5 to 8 when borisMayLeave, stepping it after
// each and wrapping 15 to 1; e.g. counter 14 with five records writes 14, 15, 1, 2, 3 and returns
// 4. When Boris may leave, record 9 gets move 0 and code 100, so choosing it ends the talk with
// his leaving.
int borisRefillList(uint8 *data, int counter, bool borisMayLeave) {
	const int n = borisMayLeave ? 4 : 5;
	for (int k = 0; k < n; k++) {
		data[(kListRecords + k) * kQuestionRecord + 3] = (uint8)counter;
		counter = counter >= 15 ? 1 : counter + 1;
	}
	if (borisMayLeave) {
		uint8 *last = data + (kListRecords + 4) * kQuestionRecord;
		last[2] = 0;
		last[3] = 20;
		last[4] = 55;
		last[5] = 100;
	}
	return counter;
}

void TovikEngine::part68() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 2;
	loadActionData(1109);
	loadRoomData(1114, 1113, 1116, 1115, 1112);
	setVerbPanelColors();
	static const int kAnims[] = {1111, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_68_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, -1, false, 143);
	partMainSetExecuteAction(1, &TovikEngine::part68ExecuteAction);
	_updateRoomBackground = &TovikEngine::part68UpdateBackground;
	setInventoryPanelColors();
	part68ApplyObjectState(255);
	copyLayerToScreen(_roomLayerSurface);
	darkenPalette(_targetPalette, 0xC0, 0xCF, 10);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// Action 101 sets state 91 to 1 and action 109 sets it to 0 on leaving for part 700; a
		// nonzero value brings the hero in from the left edge.
		const bool fromLighthouseSide = objectState(91) != 0;
		// Code 681 starts the hero at (193, 115) with a set size and walks him to (253, 138); the
		// other entries walk in from an edge.
		if (_currentPart == 681) {
			placeHeroSized(193, 115, 2, 0, 25, 42, 42);
			walkPlacedHero(253, 138, false, nullptr, 1, &TovikEngine::part68UpdateBackground);
		} else if (fromLighthouseSide) {
			placeHero(0, 143, 2, 0);
			_walkData[0].clipStart = 16;
			_walkData[0].clipWidth = 15;
			walkPlacedHero(60, 143, false, nullptr, 1, &TovikEngine::part68UpdateBackground);
		} else {
			placeHero(319, 143, 4, 0);
			_walkData[0].clipWidth = 15;
			walkPlacedHero(259, 143, false, nullptr, 1, &TovikEngine::part68UpdateBackground);
		}
	}
	enterPartLoop();
	// A restored talk continues where it was saved, and Boris may leave at its end just as after
	// action 104.
	if (takeResumeDialogue(1)) {
		part68Conversation();
		part68BorisLeaves();
		finishResumedDialogue();
	}
	while ((_currentPart == 680 || _currentPart == 681) && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

// Turns state 93 = 2, set when the conversation ends with code 100 and the leaving frames play
// out, into 1 and redraws the room without Boris.
void TovikEngine::part68BorisLeaves() {
	if (sceneInterrupted() || objectState(93) != 2)
		return;
	objectState(93) = 1;
	part68ApplyObjectState(255);
}

void TovikEngine::part68DrawBoris(int frame) {
	drawAnimRect(kBorisSpot, kBorisFrames + kBorisFrameSize * frame, 33, 43, true, kAnimBlendBehindHeroAndText);
}

// which 3 covers Boris, 2 the vase, 255 both.
void TovikEngine::part68ApplyObjectState(int which) {
	if (which == 3 || which == 255) {
		// While state 93 is 0 Boris is drawn, areas 3 and 4 become area 0 and the action bytes
		// take their with-Boris values; otherwise the action and room data are reloaded, the
		// action bytes swapped and object 3 dropped from every area.
		if (objectState(93) == 0) {
			part68DrawBoris(0);
			for (RoomObjectArea &a : _roomObjectAreas)
				if (a.area == 3 || a.area == 4)
					a.area = 0;
			for (int i = 0; i < 3; i++)
				_roomActionTable[kBorisActionBytes[i]] = kWithBoris[i];
			_borisPresent = true;
		} else {
			loadActionData(1109);
			loadRoomData(1114, 1113, 1116, 1115, 1112);
			setVerbPanelColors();
			for (int i = 0; i < 3; i++)
				_roomActionTable[kBorisActionBytes[i]] = kWithoutBoris[i];
			for (RoomObjectArea &a : _roomObjectAreas)
				if (a.object == 3)
					a.object = 0;
			_borisPresent = false;
		}
	}
	if (which == 2 || which == 255) {
		const bool taken = objectState(92) != 0;
		// Vase frames are 9x12, so offset 108 (9 × 12) selects the second frame, used once state
		// 92 says the vase is taken.
		copyArea(_roomLayer, kVaseSpot, kScreenWidth, _animFramesBuffer + (taken ? 108 : 0), 9, 9, 12, false);
		if (taken)
			for (RoomObjectArea &a : _roomObjectAreas)
				if (a.object == 2)
					a.object = 0;
	}
}

void TovikEngine::part68ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part68ExecuteAction %d", action);
	switch (action) {
	case 101:
	case 109:
		_currentPart = 700;
		// Action 101 sets state 91 to 1 and 109 to 0, which part68 reads on the next entry to
		// choose the walk-in edge.
		objectState(91) = action == 101 ? 1 : 0;
		break;
	case 102:
		part68TakeVase();
		break;
	case 103:
		tovikSay(201, 1, 1007);
		break;
	case 104:
		part68Conversation();
		part68BorisLeaves();
		break;
	case 105:
		tovikSay(212, 2, 1018);
		break;
	case 106:
		// Once Boris has gone (state 93 nonzero) this action leads to part 710; with him present
		// it opens the conversation after the hero's line.
		if (objectState(93) != 0) {
			_currentPart = 710;
			break;
		}
		if (!sayAndWait({{223, 2, 1028}}))
			break;
		part68Conversation();
		part68BorisLeaves();
		break;
	case 108:
		part68GiveRecordsToBoris();
		break;
	default:
		error("part68ExecuteAction unhandled action %d", action);
	}
}

// Swaps in the talk updater, which skips Boris's idle frames while he speaks, and restores the
// previous updater afterwards; returns false if the scene was interrupted.
bool TovikEngine::part68BorisSays(std::initializer_list<DialogueText> lines) {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = &TovikEngine::part68UpdateBackgroundTalk;
	cutsceneLines(kBorisX, kBorisY, 63, 50, 0, lines, &TovikEngine::part68SayBorisReplies);
	_updateRoomBackground = updater;
	return !sceneInterrupted();
}

bool TovikEngine::part68BorisPause() {
	part68DrawBoris(3);
	return wait(30);
}

void TovikEngine::part68TakeVase() {
	// State 94, set after the records are handed over, lets the hero take the vase; before that
	// Boris refuses and the hero is turned to facing 2.
	if (objectState(94) != 0) {
		if (!showAndWait(kHeroTakeSpot, kHeroTakeA, 23, 50, 120) ||
		    !showAndWait(kHeroTakeSpot, kHeroTakeB, 23, 50, 120))
			return;
		addObjectToInventory(34, 69);
		objectState(92) = 1;
		part68ApplyObjectState(255);
		return;
	}
	// Boris will not part with the vase before he has his records.
	drawAnimRect(kHeroTakeSpot, kHeroTakeA, 23, 50, false, kAnimBlendCopy);
	if (!part68BorisPause() ||
	    !part68BorisSays({{202, 1, 1008}, {203, 1, 1009}, {204, 1, 1010}, {205, 1, 1011}}) ||
	    !showAndWait(kHeroTakeSpot, kHeroTakeB, 23, 50, 30))
		return;
	// Turns the hero by pointing the current walk index at the last entry with facing 2 for one
	// move, then restores the index; skipped when the walk list is empty.
	if (_walkDataLastIndex > 0) {
		_walkData[_walkDataLastIndex - 1].facing = 2;
		_walkDataCurrentIndex = (uint8)(_walkDataLastIndex - 1);
		moveTovik(2, 0);
		_walkDataCurrentIndex = _walkDataLastIndex;
	}
	if (!sayAndWait({{206, 1, 1012}, {207, 1, 1013}}) ||
	    !part68BorisSays({{208, 1, 1014}, {209, 1, 1015}, {210, 1, 1016}, {211, 1, 1017}}))
		return;
	part68BorisPause();
}

void TovikEngine::part68GiveRecordsToBoris() {
	if (!part68BorisPause())
		return;
	drawAnimRect(kRecordSpot, kRecordFrames, 52, 30, false, kAnimBlendCopy);
	// Inventory entry 40 (5 + 35) is removed only if present, and the inventory redrawn from its
	// first visible entry.
	if (_inventoryInfo.bytes[5 + 35] != 0) {
		removeInventoryEntry(5 + 35);
		drawInventory(_inventoryInfo.firstVisible(), 0);
	}
	playSound(63, 1);
	if (!sayAndWait({{214, 1, 1019}}) ||
	    !part68BorisSays({{215, 1, 1020}, {216, 1, 1021}, {217, 1, 1022}, {218, 1, 1023}}))
		return;
	// Edition 3 holds each record frame 60 ticks, others 40; frames lie 1560 bytes (52 × 30)
	// apart.
	const int ticks = _edition == 3 ? 60 : 40;
	for (int m = 1; m <= 3; m++)
		if (!showAndWait(kRecordSpot, kRecordFrames + 1560 * m, 52, 30, ticks))
			return;
	if (!part68BorisSays({{219, 1, 1024}, {220, 1, 1025}, {221, 1, 1026}, {222, 1, 1027}}) || !part68BorisPause())
		return;
	objectState(94) = 1;
	part68ApplyObjectState(255);
}

// Copies each reply text into dialogue slot 250 + i, skipping reply numbers outside 1 to
// kMaxDialogueReplies, and speaks up to 50 of them as Boris with the talk updater in place.
void TovikEngine::part68SayBorisReplies(const int *replies, const int *speech, int count) {
	Common::Array<DialogueText> list;
	for (int i = 0; i < count && i < 50; i++) {
		const int reply = replies[i] - 1;
		if (reply >= 0 && reply < kMaxDialogueReplies)
			copyText(_globalDialogueTexts[250 + i], sizeof(_globalDialogueTexts[0]), _dialogueReplies[reply]);
		list.push_back(DialogueText{250 + i, 1, speech[i]});
	}
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = &TovikEngine::part68UpdateBackgroundTalk;
	cutsceneSayWithCallback(kBorisX, kBorisY, 63, 50, 0, list, &TovikEngine::part68SayBorisReplies);
	_updateRoomBackground = updater;
}

// Dialogue callback: mode 2 draws a random talking frame 4 to 8, modes 1 and 3 frame 4.
void TovikEngine::part68SayBorisReplies(int action) {
	if (action == 2)
		part68DrawBoris(4 + (int)_rnd.getRandomNumber(4));
	else if (action == 1 || action == 3)
		part68DrawBoris(4);
}

void TovikEngine::part68UpdateBackground() {
	part68Ambient(true);
}

void TovikEngine::part68UpdateBackgroundTalk() {
	part68Ambient(false);
}

// At tick 0 one chance in 50 plays an ambient sound (69 or 70 in edition 3, 41 otherwise); at tick
// 56 Boris gets an idle frame 0 to 2 when idleBoris is set and he is present.
void TovikEngine::part68Ambient(bool idleBoris) {
	if (_gameTicks == 0 && _rnd.getRandomNumber(49) == 0) {
		if (_edition == 3)
			playSound(_rnd.getRandomNumber(1) == 0 ? 69 : 70, 1);
		else
			playSound(41, 1);
	}
	if (_gameTicks != 56)
		return;
	if (idleBoris && _borisPresent)
		part68DrawBoris((int)_rnd.getRandomNumber(2));
	// After frame 3 the ambient animation always returns to frame 0; otherwise one chance in 10
	// picks frame 0 to 3. Frames lie 546 bytes (39 × 14) apart.
	int frame = -1;
	if (_roomAnimCounter == 3) {
		_roomAnimCounter = 0;
		frame = 0;
	} else if (_rnd.getRandomNumber(9) == 0) {
		_roomAnimCounter = (uint8)_rnd.getRandomNumber(3);
		frame = _roomAnimCounter;
	}
	if (frame >= 0)
		drawAnimRect(kAmbientSpot, kAmbientFrames + 546 * frame, 39, 14, false, kAnimBlendCopy);
}

void TovikEngine::part68Conversation() {
	// The saved updater is restored on every exit through leave(); a negative choice or an
	// interruption leaves without redrawing the panels.
	const RoomCallback updater = _updateRoomBackground;
	_updateDialogueCallback = &TovikEngine::part68SayBorisReplies;
	_updateRoomBackground = &TovikEngine::part68UpdateBackgroundTalk;
	loadDialogueData(1110);
	const bool resumed = _dialogueResumed;
	// The list counter restarts at 1 on each conversation, and _dialogueResumed is consumed here
	// so the opening is skipped only for the resumed talk.
	_borisListCounter = 1;
	_dialogueResumed = false;
	part68DrawBoris(4);
	fillScreenRows(144, 56, 0);
	_gameState.currentDialogue = 1;
	auto leave = [&] {
		_updateDialogueCallback = nullptr;
		_updateRoomBackground = updater;
	};
	if (!resumed) {
		_gameState.dialogueLevel = 1;
		_gameState.dialogueChoiceOffset = 1;
		static const int kFirst[4] = {1, 2, 3, 4}, kFirstSpeech[4] = {1051, 1052, 1053, 1054};
		static const int kLater[4] = {5, 6, 7, 8}, kLaterSpeech[4] = {1055, 1056, 1057, 1058};
		// State 95 marks that the opening has been heard; the first talk uses replies 1 to 4,
		// later ones 5 to 8.
		const bool first = objectState(95) == 0;
		if (!sayAndWait({first ? DialogueText{225, 1, 1029} : DialogueText{226, 1, 1030}}))
			return leave();
		part68SayBorisReplies(first ? kFirst : kLater, first ? kFirstSpeech : kLaterSpeech, 4);
		if (sceneInterrupted())
			return leave();
		if (first)
			objectState(95) = 1;
	}
	int code = _borisLastCode;
	for (;;) {
		drawDialogueChoices();
		part68DrawBoris(4);
		const int choice = selectDialogue();
		// Choice 0 ends the talk with the last stored code, so a stored code 100 still makes Boris
		// leave.
		if (choice == 0) {
			code = _borisLastCode;
			break;
		}
		if (choice < 0)
			return leave();
		_dialogueChoiceState.selected = choice;
		dialogueAskQuestion();
		dialogueReplyToQuestion(kBorisX, kBorisY, 63, 50, 0, 0);
		if (sceneInterrupted())
			return leave();
		// Choices beyond the shown count, or records outside the data, end the talk with a
		// warning.
		const int address = choice <= _dialogueChoiceState.count
		                        ? borisRecordAddress(_gameState.dialogueLevel, _gameState.dialogueChoiceOffset,
		                                             _dialogueChoiceState.slots[choice])
		                        : -1;
		if (address < 0) {
			warning("part68Conversation() choice %d lies outside the conversation data", choice);
			code = _borisLastCode;
			break;
		}
		uint8 *data = _gameState.dialogueData;
		const uint8 *rec = data + address;
		code = rec[5];
		_borisLastCode = (uint8)code;
		// Code 10 refills the list records, allowing the leaving record when state 105 is 1; codes
		// 20 and 30 zero the first byte of records 1 and 2.
		if (code == 10)
			_borisListCounter = (uint8)borisRefillList(data, _borisListCounter, objectState(105) == 1);
		else if (code == 20)
			data[1 * kQuestionRecord] = 0;
		else if (code == 30)
			data[2 * kQuestionRecord] = 0;
		int level = _gameState.dialogueLevel;
		// Byte 2 moves the level: 0 ends the talk, 1 raises it by one, 2 lowers it by one, 4 by
		// two, other values keep it; after a move byte 1 becomes the choice offset. Example: level
		// 2 with move 4 gives 0, which ends the talk with a warning.
		const int move = rec[2];
		if (move == 0)
			break;
		if (move == 1 || move == 2 || move == 4) {
			level += move == 1 ? 1 : move == 2 ? -1 : -2;
			if (level < 1) {
				warning("part68Conversation() follow-up leaves the conversation levels");
				break;
			}
			_gameState.dialogueLevel = (uint8)level;
			_gameState.dialogueChoiceOffset = rec[1];
		}
	}
	// Code 100 plays Boris's leaving lines and six bank frames 30 ticks apart, then sets state 93
	// to 2 for part68BorisLeaves.
	if (code == 100) {
		static const int kLeaving[4] = {29, 30, 31, 32}, kLeavingSpeech[4] = {1079, 1080, 1081, 1082};
		part68SayBorisReplies(kLeaving, kLeavingSpeech, 4);
		for (int n = 1; n <= 6 && !sceneInterrupted(); n++) {
			drawBankFrame(kLeavingBank - 1, kLeavingBank + kLeavingTable, n);
			waitForTimer(30, true, 0);
		}
		if (sceneInterrupted())
			return leave();
		objectState(93) = 2;
	}
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_currentAction.verb = 1;
	_gameState.currentDialogue = 0;
	leave();
}

} // namespace Tovik
