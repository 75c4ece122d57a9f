// Part 34: the old lady's place. The old lady talks, takes the lizard and
// leaves; Laura comes; the view scrolls on to part 35. Parts 34 and 35 share
// the ambient sound, the old lady's frames and the hero's pick-up.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the old lady's room and the helpers it shares with part 35. The shared helpers are a random
// ambient sound, the decoding of an old lady frame, and the hero's pick-up animation. Object state
// 81 set means the lady has left, state 74 at 1 is required for her to be drawn, state 82 marks
// the first conversation as done, and state 83 changes the object of area 4. Each conversation
// writes nine dialogue layout values into room data offsets 12–20. A lambda zeroes them again on
// every exit path, interrupted or not. Giving the lizard leads into Laura's conversation, and
// Laura's frames overwrite the figure data, so the room's animations must be reloaded afterwards.
// Part code 340 keeps this room's loop running.
const RoomDataOffsets PART_34_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 211, 3087, 103, 179, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

const ActionRemark kRemarks[] = {{101, {201, 2, 562}}, {104, {205, 1, 564}}, {106, {206, 2, 565}}, {107, {208, 2, 566}}};

constexpr int kFigureBase = 23040;
constexpr int kLadyTable = kFigureBase + 30376;
constexpr int kLauraTable = kFigureBase + 40622;
constexpr int kLauraColors = 63776;
constexpr int kIdleSpot = 73 * kScreenWidth + 112;
constexpr int kIdleFrames = 57447;
// Maps idle phases 1–6 to frames 0, 1, 2, 3, 4, 2; each frame is 630 bytes. For example, phase 6
// draws frame 2, at kIdleFrames + 1260.
const uint8 kIdleFrameOfPhase[6] = {0, 1, 2, 3, 4, 2};

// The conversations' dialogue layouts, values 12-20 of the room data offsets.
const int32 kLadyDialogue[9] = {-162, 3, 433, 10, 30, 30, 1553, 1559, 10};
const int32 kLauraDialogue[9] = {-131, 7, 1120, 16, 30, 60, 2852, 2866, 16};
// Written back at the end of every conversation path so that room data offsets 12–20 return to
// zero.
const int32 kNoDialogue[9] = {};

// A talking figure: where its text is placed, the three colour values passed to the cutscene
// dialogue calls, and the frame callback used while it speaks.
struct Speaker {
	int x, y, r, g, b;
	TovikEngine::DialogueCallback callback;
};

const Speaker kLady = {121, 68, 63, 23, 0, &TovikEngine::part34UpdateLadyDialogue};
const Speaker kLaura = {185, 69, 63, 0, 38, &TovikEngine::part34UpdateLauraDialogue};

} // namespace

// --- What parts 34 and 35 share ---

void TovikEngine::part34And35PlayAmbientSound() {
	static const int kCdSounds[4] = {21, 22, 23, 18};
	static const int kFloppySounds[3] = {21, 75, 23};
	// getRandomNumber(n) yields 0..n. The floppy edition therefore picks one of three sounds and
	// other editions one of four.
	if (isFloppy())
		playSound(kFloppySounds[_rnd.getRandomNumber(2)], 1);
	else
		playSound(kCdSounds[_rnd.getRandomNumber(3)], 1);
}

void TovikEngine::part34And35UpdateAmbientSound() {
	// Only on tick 0, and then with a 1 in 15 chance (a result of 0 out of 0–14).
	if (_gameTicks == 0 && _rnd.getRandomNumber(14) == 0)
		part34And35PlayAmbientSound();
}

void TovikEngine::part34And35DrawOldLadyFrame(uint8 *dst, int frame) {
	// A null result means the frame lies outside the buffer. Decoding is bounded by the bytes
	// remaining after the frame data.
	const uint8 *data = lookupBankFrame(_animFramesBuffer, kAnimFramesBufferSize, kFigureBase - 1, kLadyTable, frame);
	if (data)
		decodeAnimFrameBounded(data, (int)(_animFramesBuffer + kAnimFramesBufferSize - data), dst, true);
	else
		warning("part34And35DrawOldLadyFrame() frame %d lies outside the animation data", frame);
}

void TovikEngine::part34And35PickUpAnimation(int screenOffset, int animBase) {
	// Ten frames, each held 30 ticks: 27 at the start and end, with 1350 and 2673 alternating four
	// times in between. Each is drawn one row below screenOffset. An interruption stops the
	// animation, and callers check sceneInterrupted before adding the item.
	static const int kFrames[10] = {27, 1350, 2673, 1350, 2673, 1350, 2673, 1350, 2673, 27};
	for (int frame : kFrames)
		if (!showAndWait(screenOffset + kScreenWidth, animBase + frame, 27, 48, 30))
			return;
}

// --- The room ---

void TovikEngine::part34ApplyObjectState() {
	// The lady is drawn into the room layer only while she has not left (81 at 0) and state 74 is
	// 1. Otherwise area 5 loses its object.
	if (objectState(81) == 0 && objectState(74) == 1)
		part34And35DrawOldLadyFrame(_roomLayer, 1);
	else
		_roomObjectAreas[5].object = 0;
	_roomObjectAreas[4].object = objectState(83) ? 3 : 2;
}

void TovikEngine::part34ReloadRoom() {
	loadRoomData(343, 342, 345, 344, 341);
	static const int kAnims[] = {337, 338, 339, 340, 0};
	loadAnimData(kAnims, kFigureBase);
}

void TovikEngine::part34LoadLaura() {
	static const int kAnims[] = {987, 988, 989, 0};
	loadAnimData(kAnims, kFigureBase);
	// 48 bytes are 16 colours of three components each, copied into target palette entries
	// 176–191.
	memcpy(_targetPalette + 176 * 3, _animFramesBuffer + kLauraColors, 48);
}

void TovikEngine::part34() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(1, false);
	_gameState.enableLight = 1;
	loadActionData(336);
	// Part 35's left half is the strip that scrolls in.
	loadRoomData(935, 934, 937, 936, 933);
	copyArea(_animFramesBuffer, 0, 160, _roomLayer + 160, kScreenWidth, 160, kRoomHeight, false);
	part34ReloadRoom();
	setVerbPanelColors();
	setInventoryPanelColors();
	partMainSetExecuteAction(1, &TovikEngine::part34ExecuteAction);
	_updateRoomBackground = &TovikEngine::part34UpdateBackground;
	_oldLadyIdlePhase = 1;
	_roomDataOffsets = PART_34_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	part34ApplyObjectState();
	// A false result means the hero arrived by scrolling from part 35. The screen and hero already
	// match this view, so only the walk indices are reset and there is no fade. When Laura's
	// conversation (dialogue 2) was open in a saved game, her frames 1–19 are drawn first so that
	// she stands where the conversation left her.
	if (!restoreRoomAfterLoad(true, false)) {
		// The scroll from part 35 left the screen and the hero as they are.
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
	} else {
		if (_resumeDialogueId == 2) {
			part34LoadLaura();
			for (int n = 1; n <= 19; n++)
				drawBankFrame(kFigureBase - 1, kLauraTable, n);
		}
		fadeIn(768);
	}
	enterPartLoop();
	if (takeResumeDialogue(1)) {
		part34OldLadyConversation();
		if (!sceneInterrupted())
			part34ApplyObjectState();
		finishResumedDialogue();
	} else if (takeResumeDialogue(2)) {
		part34LauraConversation();
		// Laura's data replaced the room's figures, so the action data, room and animations are
		// reloaded before state is reapplied.
		if (!sceneInterrupted()) {
			loadActionData(336);
			part34ReloadRoom();
			setVerbPanelColors();
			part34ApplyObjectState();
		}
		finishResumedDialogue();
	}
	while (_currentPart == 340 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// Only the move to part 255 fades out here. The scroll to part 35 leaves the screen as it is.
	if (_currentPart == 255 && !_loadPending)
		fadeOut(768);
}

void TovikEngine::part34ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part34ExecuteAction %d", action);
	const RoomCallback updater = _updateRoomBackground;
	// While an action runs, only the ambient sound is kept. The lady's idle frames therefore do
	// not overwrite figure frames drawn by the action.
	_updateRoomBackground = &TovikEngine::part34And35UpdateAmbientSound;
	if (!sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action)) {
		switch (action) {
		case 102:
			tovikSay(203, 2, 563);
			objectState(83) = 1;
			_roomObjectAreas[4].object = 3;
			break;
		case 103:
			part34TakeResin();
			break;
		case 105:
			part34OldLadyConversation();
			if (!sceneInterrupted()) {
				part34ApplyObjectState();
				// Phase 4 matches the frame drawn next to it (kIdleFrameOfPhase[3] is 3), so the
				// next idle tick continues from phase 5.
				_oldLadyIdlePhase = 4;
				drawAnimRect(kIdleSpot, kIdleFrames + 630 * 3, 18, 35, true, kAnimBlendBehindHeroAndText);
			}
			break;
		case 108:
			part34GiveLizardToOldLady();
			break;
		case 109:
			part34ScrollRight();
			break;
		default:
			warning("part34ExecuteAction unhandled action %d", action);
			break;
		}
	}
	_updateRoomBackground = updater;
}

void TovikEngine::part34UpdateBackground() {
	if (_gameTicks == 0 && _rnd.getRandomNumber(14) == 0)
		part34And35PlayAmbientSound();
	if (_gameTicks == 56 && objectState(81) == 0 && objectState(74) == 1 && _rnd.getRandomNumber(4) == 0) {
		// The phase is clamped to 1–6 and advances 1→2→…→6→1. A step happens at tick 56 with a 1
		// in 5 chance.
		const int phase = CLIP<int>(_oldLadyIdlePhase, 1, 6);
		drawAnimRect(kIdleSpot, kIdleFrames + 630 * kIdleFrameOfPhase[phase - 1], 18, 35, true,
		             kAnimBlendBehindHeroAndText);
		_oldLadyIdlePhase = (uint8)(phase == 6 ? 1 : phase + 1);
	}
}

void TovikEngine::part34TakeResin() {
	// The resin is refused if inventory byte 27+35 is already set.
	if (_inventoryInfo.bytes[27 + 35]) {
		tovikSay(210, 1, 567);
		return;
	}
	part34And35PickUpAnimation(51 * kScreenWidth + 179, 53478);
	if (sceneInterrupted())
		return;
	addObjectToInventory(27, 27 + 35);
	part34ApplyObjectState();
}

void TovikEngine::part34ScrollRight() {
	const ScrollSpec spec = {0, 0, 240, true, 20, 14, 160, 0, -15, -75};
	int x = 0, y = 0;
	const bool finished = runScroll(spec, x, y);
	_walkFrame = 0;
	if (!finished)
		return;
	// runScroll reports the hero's final position. He is placed 160 to the left of it, and part
	// 351 is entered; part 35 treats that code as an arrival by scroll and does not fade in.
	placeHero(x - 160, 124, 2, 0);
	_currentPart = 351;
}

// --- The conversations ---

void TovikEngine::part34SetDialogueValues(const int32 *values) {
	memcpy(_roomDataOffsets.col + 12, values, 9 * sizeof(int32));
}

void TovikEngine::part34ReplyText(int reply, int slot) {
	// Reply indices outside the dialogue replies are ignored. Slot 0 or 1 fills global text 250 or
	// 251, which the lines numbered 250 and 251 below then show.
	if (reply >= 0 && reply < kMaxDialogueReplies)
		copyText(_globalDialogueTexts[250 + slot], sizeof(_globalDialogueTexts[0]), _dialogueReplies[reply]);
}

// Each frame is drawn, then held for ticks when ticks is non-zero. Returns false at the first
// interruption so callers can stop.
bool TovikEngine::part34Frames(bool laura, std::initializer_list<int> frames, int ticks) {
	for (int n : frames) {
		drawBankFrame(kFigureBase - 1, laura ? kLauraTable : kLadyTable, n);
		if (ticks)
			waitForTimer(ticks, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

bool TovikEngine::part34FrameRange(bool laura, int first, int last, int ticks) {
	for (int n = first; n <= last; n++)
		if (!part34Frames(laura, {n}, ticks))
			return false;
	return true;
}

// firstY positions only the start of the text; the wait uses the speaker's fixed y. The lizard
// scene passes 58 instead of the lady's 68.
bool TovikEngine::part34Speaker(bool laura, int firstY, std::initializer_list<DialogueText> lines) {
	const Speaker &who = laura ? kLaura : kLady;
	const RoomCallback updater = _updateRoomBackground;
	for (const DialogueText &line : lines)
		ADD_DIALOGUE_TEXT(line.num, line.count, line.sound);
	SET_DIALOGUE_TEXT(1, (int)lines.size());
	_updateDialogueCallback = who.callback;
	_updateRoomBackground = &TovikEngine::part34And35UpdateAmbientSound;
	startCutsceneDialogue(who.x, firstY, who.r, who.g, who.b);
	waitForEndOfCutsceneDialogue(who.x, who.y, who.r, who.g, who.b);
	_updateDialogueCallback = nullptr;
	_updateRoomBackground = updater;
	return !sceneInterrupted();
}

bool TovikEngine::part34Hero(int x, int y, std::initializer_list<DialogueText> lines) {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	for (const DialogueText &line : lines)
		ADD_DIALOGUE_TEXT(line.num, line.count, line.sound);
	SET_DIALOGUE_TEXT(1, (int)lines.size());
	// A negative x lets the hero speak from where he stands. Otherwise the text is placed at (x,
	// y) with all three colour values at 63.
	if (x < 0)
		startTovikDialogue();
	else
		startCutsceneDialogue(x, y, 63, 63, 63);
	waitForEndOfTovikDialogue(true, true);
	_updateRoomBackground = updater;
	return !sceneInterrupted();
}

// On the first talk (state 82 at 0) the text rows are cleared and the flow runs hero line, two
// lady lines, branching dialogue, then a closing line. After that the panels are redrawn and state
// 82 is set. Later talks skip the two lady lines and the branching dialogue. A resumed
// conversation skips the opening lines it has already passed.
void TovikEngine::part34OldLadyConversation() {
	part34SetDialogueValues(kLadyDialogue);
	loadDialogueData(985);
	const bool resumed = _dialogueResumed;
	const bool first = objectState(82) == 0;
	auto end = [this] { part34SetDialogueValues(kNoDialogue); };
	if (first)
		fillScreenRows(144, 56, 0);
	if (!resumed) {
		part34ReplyText(0, 0);
		if (!part34Hero(160, 58, {{250, 1, 584}}))
			return end();
	}
	if (first) {
		if (!resumed) {
			part34ReplyText(1, 0);
			part34ReplyText(2, 1);
			if (!part34Speaker(false, kLady.y, {{250, 1, 585}, {251, 1, 586}}))
				return end();
		}
		_updateDialogueCallback = &TovikEngine::part34UpdateLadyDialogue;
		handleDialogue(kLady.x, kLady.y, kLady.r, kLady.g, kLady.b, false, 1);
		_updateDialogueCallback = nullptr;
		if (sceneInterrupted())
			return end();
	}
	part34ReplyText(3, 0);
	part34ReplyText(4, 1);
	if (!part34Speaker(false, kLady.y, {{250, 2, 587}}))
		return end();
	if (first) {
		fillScreenRows(144, 56, 0);
		drawVerbsPanel();
		drawInventory(_inventoryInfo.firstVisible(), 0);
		_currentAction.verb = 1;
		objectState(82) = 1;
	}
	end();
}

void TovikEngine::part34GiveLizardToOldLady() {
	part34Frames(false, {1}, 0);
	if (!part34Hero(-1, 0, {{211, 2, 568}}) || !part34Frames(false, {12, 13}, 45))
		return;
	// With state 2 at 0 she refuses: she plays frames 14, 13, 12 and then rests on 17, and the
	// lizard stays in the inventory.
	if (objectState(2) == 0) {
		if (part34Speaker(false, 58, {{213, 1, 569}, {216, 1, 570}}) && part34Frames(false, {14, 13, 12}, 45)) {
			part34Frames(false, {17}, 0);
			_oldLadyIdlePhase = 1;
		}
		return;
	}
	if (!part34Speaker(false, 58, {{217, 1, 571}, {218, 1, 572}}))
		return;
	_oldLadyIdlePhase = 1;
	if (!part34Frames(false, {6, 15, 7, 17, 9, 10, 9, 10, 9, 10, 1}, 45))
		return;
	removeObjectFromInventory(24 + 35);
	if (!part34Speaker(false, 58, {{219, 2, 573}, {221, 2, 574}, {223, 1, 575}, {224, 2, 576}}) ||
	    !part34Frames(false, {11, 15, 16, 6, 17, 1}, 30))
		return;
	// The item is given only after the lady's speech has finished playing, unless a quit is
	// requested.
	while (isDialogueSpeechPlaying() && !_quitRequested)
		waitForTimer(-1, true, 0);
	if (sceneInterrupted())
		return;
	addObjectToInventory(26, 26 + 35);
	if (!part34Hero(-1, 0, {{226, 1, 577}}) || !part34Speaker(false, 58, {{227, 2, 578}, {229, 1, 579}}) ||
	    !part34Hero(-1, 0, {{230, 1, 580}}) || !part34FrameRange(false, 18, 31, 30))
		return;
	// State 81 set means she has left. From here she is no longer drawn, and her idle animation
	// stops.
	objectState(81) = 1;
	part34LauraConversation();
	if (sceneInterrupted())
		return;
	loadActionData(336);
	loadRoomData(343, 342, 345, 344, 341);
	setVerbPanelColors();
	static const int kAnims[] = {337, 338, 339, 340, 0};
	loadAnimData(kAnims, kFigureBase);
	part34ApplyObjectState();
}

void TovikEngine::part34LauraConversation() {
	const bool resumed = _dialogueResumed;
	if (!resumed) {
		part34LoadLaura();
		// Laura's colours are put into the current palette and applied at once, because no fade
		// follows.
		memcpy(_currentPalette + 176 * 3, _targetPalette + 176 * 3, 48);
		setPaletteRange(176, 191);
	}
	part34SetDialogueValues(kLauraDialogue);
	loadDialogueData(986);
	fillScreenRows(144, 56, 0);
	auto end = [this] { part34SetDialogueValues(kNoDialogue); };
	if (!resumed) {
		if (!part34FrameRange(true, 1, 19, 30))
			return end();
		part34ReplyText(0, 0);
		if (!part34Speaker(true, kLaura.y, {{250, 1, 600}}) || !part34FrameRange(true, 26, 29, 5))
			return end();
		// The hero's talking head is drawn where he stands facing Laura.
		WalkData &hero = heroStep();
		hero.x = 162;
		hero.y = 117;
		hero.facing = 2;
		part34ReplyText(1, 0);
		if (!part34Hero(162, 64, {{250, 1, 601}}))
			return end();
		part34ReplyText(2, 0);
		if (!part34Speaker(true, kLaura.y, {{250, 1, 602}}))
			return end();
	}
	_updateDialogueCallback = &TovikEngine::part34UpdateLauraDialogue;
	handleDialogue(kLaura.x, kLaura.y, kLaura.r, kLaura.g, kLaura.b, false, 2);
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted())
		return end();
	part34Frames(true, {29}, 0);
	part34ReplyText(3, 0);
	if (!part34Hero(162, 64, {{250, 1, 603}}) || !part34FrameRange(true, 31, 57, 30))
		return end();
	part34ReplyText(4, 0);
	if (!part34Hero(162, 64, {{250, 1, 604}}))
		return end();
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	end();
	_currentAction.verb = 1;
}

void TovikEngine::part34UpdateLadyDialogue(int action) {
	// Actions 1 and 3 show resting frame 1. Action 2 shows a random frame from 1 to 5. Laura's
	// callback below works the same way with frames 20 and 20–25.
	if (action == 1 || action == 3)
		part34Frames(false, {1}, 0);
	else if (action == 2)
		part34Frames(false, {1 + (int)_rnd.getRandomNumber(4)}, 0);
}

void TovikEngine::part34UpdateLauraDialogue(int action) {
	if (action == 1 || action == 3)
		part34Frames(true, {20}, 0);
	else if (action == 2)
		part34Frames(true, {20 + (int)_rnd.getRandomNumber(5)}, 0);
}

} // namespace Tovik
