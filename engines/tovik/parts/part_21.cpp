// Part 21: Margaret with her sandwiches, the door of the physics room, and
// the note she finds in her lunch.

#include "common/debug.h"
#include "common/textconsole.h"

#include "college_doors.h"
#include "tovik.h"

namespace Tovik {

namespace {

// Runs Margaret's room in both editions through one set of helpers, chosen by a floppy flag that
// picks a row of kRooms for coordinates, frame offsets and colours. Each edition's entry point
// hands a CollegeRoom table to runCollegeRoom. That table's callbacks lead to the edition
// wrappers, which forward to the shared part21* helpers. Object state 66 tracks the note: while it
// is at most 1 her picture is copied into the room layer; it becomes 1 once the note is in the
// sandwiches and 2 after the note scene. _gameState.roomAnimState and counter[4] carry the idle
// animation's phase from one tick to the next.
const RoomDataOffsets PART_21_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 5, 18, 23, 231, 3247, 127, 203, 84, -85, 10, 1658, 50, 30, 90, 0, 0, 0}};
const RoomDataOffsets PART_21_FLOPPY_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 33, 46, 51, 259, 3275, 155, 231, 84, -85, 10, 1658, 50, 30, 90, 0, 0, 0}};

// Inventory key of the note; it leaves the inventory once the note has gone into the sandwiches.
constexpr int kNoteKey = 21 + 35;

/** What differs between the two editions' rooms. */
struct Room21 {
	// Passed to collegeApplyDoor, collegeOpenDoor and collegeCloseDoor, and looked up for the part
	// code used when walking through.
	CollegeDoorId door;
	// Margaret's picture in the room image, and her two mask-area records.
	int pictureBlock, pictureX, pictureY, pictureW, pictureH;
	// Indices into _roomObjectAreas whose object is set to 0 when state 66 is 2 or 4.
	int maskA, maskB;
	// The sandwich strip: frame n is `stripBase` + n `stripW` x `stripH`.
	int stripBase, stripW, stripH, stripX, stripY;
	// Idle frame n is `idleBase` + n `idleStride`, `idleW` x `idleH` drawn at (idleX, idleY).
	int idleBase, idleStride, idleW, idleH, idleX, idleY;
	// Where her lines go: the opening line and the note scene, the conversation.
	int noteX, noteY, talkX, talkY;
	// Text colour of Margaret's lines, passed to handleDialogue and to the cutscene dialogue
	// calls.
	uint8 r, g, b;
	// Row of the 20 x 51 patch cleared at the left exit before the note scene; the right exit
	// always uses row 84.
	int leftExitY;
	int speech; // 1: the lines' speech ids, 0: none
};

// Row 0 is the CD edition and row 1 the floppy one. Fields fill in declaration order, so the CD
// picture is 49 x 43 at (40, 89), and its idle fields (0xCA7, stride 2107) equal the constants in
// part21DrawMargaret.
const Room21 kRooms[2] = {
    {kDoor21, 0x14E2, 40, 89, 49, 43, 9, 10, 0xBCA5, 26, 50, 23, 88, 0xCA7, 2107, 49, 43, 40, 89, 76, 87, 81, 76, 63,
     32, 0, 92, 1},
    {kDoor21Floppy, 0x4ECD, 70, 81, 48, 40, 5, 6, 0x3B1D, 24, 30, 111, 77, 0x20B3, 1247, 29, 29, 69, 78, 81, 76, 81,
     76, 38, 48, 59, 84, 0},
};

// Any true value picks the floppy row; the reference points into the static table, so callers can
// keep it across calls.
const Room21 &room21(bool floppy) {
	return kRooms[floppy ? 1 : 0];
}

// Row-major offset into a screen-wide layer; for example, at(40, 89) is 89 * kScreenWidth + 40.
constexpr int at(int x, int y) {
	return y * kScreenWidth + x;
}

// The floppy edition's head, note and note-scene frames, drawn on the screen only.
constexpr int kFloppyHead = 0x7EA5, kFloppyNote = 0x6FA5, kFloppyNoteScene = 0x564D;

} // namespace

// --- The room, both editions ---

void TovikEngine::part21() {
	// The trailing 0 ends the list.
	static const int kAnims[] = {90, 91, 92, 93, 0};
	// Differs from the floppy table in the leading flag and count, the animation list, the
	// offsets, 319 against 248, and the edition callbacks; part21Prepare is shared by both.
	static const CollegeRoom kRoom = {true, 2, 96, 95, 98, 97, 94, kAnims, 88, &PART_21_ROOM_DATA_OFFSETS, 0, 319,
	                                  &TovikEngine::part21ExecuteAction, &TovikEngine::part21UpdateBackground,
	                                  &TovikEngine::part21ApplyObjectState, true, 210, 212, &TovikEngine::part21Enter,
	                                  &TovikEngine::part21Prepare, true, &TovikEngine::part21ResumeConversation};
	runCollegeRoom(kRoom);
}

void TovikEngine::part21Floppy() {
	static const int kAnims[] = {1259, 1260, 1261, 1262, 1263, 1264, 1265, 1266, 0};
	static const CollegeRoom kRoom = {false, 1, 96, 95, 98, 97, 94, kAnims, 88, &PART_21_FLOPPY_ROOM_DATA_OFFSETS, 0,
	                                  248, &TovikEngine::part21FloppyExecuteAction,
	                                  &TovikEngine::part21FloppyUpdateBackground,
	                                  &TovikEngine::part21FloppyApplyObjectState, true, 210, 212,
	                                  &TovikEngine::part21FloppyEnter, &TovikEngine::part21Prepare, true,
	                                  &TovikEngine::part21FloppyResumeConversation};
	runCollegeRoom(kRoom);
}

// Starts the idle at its first phase; part21IdleStep would also reset any out-of-range phase to 1.
void TovikEngine::part21Prepare() {
	_gameState.roomAnimState = 1;
}

// Each entry code has its own walk, and every CD walk goes through part21RunWalk so Margaret and
// the sandwiches keep animating; any other code starts no walk.
void TovikEngine::part21Enter() {
	const CollegeWalkRunner run = &TovikEngine::part21RunWalk;
	switch (_currentPart) {
	case 210:
		collegeEntryWalk({0, 141, 2, 15, 15, 32, 137, false, 0}, run);
		break;
	case 211:
		collegeEntryWalk({319, 133, 4, 1, 15, 239, 133, false, 0}, run);
		break;
	case 212:
		collegeEntryWalk({119, 108, 2, 1, 30, 175, 130, false, 1}, run);
		break;
	default:
		break;
	}
}

// Unlike the CD version, no walk runner is passed, and code 212 uses variant 2 of the last
// argument.
void TovikEngine::part21FloppyEnter() {
	switch (_currentPart) {
	case 210:
		collegeEntryWalk({0, 134, 2, 15, 15, 30, 134, true, 0});
		break;
	case 211:
		collegeEntryWalk({319, 134, 4, 1, 15, 289, 134, true, 0});
		break;
	case 212:
		collegeEntryWalk({181, 114, 3, 1, 30, 181, 125, true, 2});
		break;
	default:
		break;
	}
}

// Runs only when takeResumeDialogue(1) reports a conversation to resume, and goes through the same
// part21Conversation path as a fresh talk, so the callback and the final refresh match.
void TovikEngine::part21ResumeConversation() {
	if (!takeResumeDialogue(1))
		return;
	part21Conversation(false);
	finishResumedDialogue();
}

void TovikEngine::part21FloppyResumeConversation() {
	if (!takeResumeDialogue(1))
		return;
	part21Conversation(true);
	finishResumedDialogue();
}

// The edition callback draws Margaret's face while lines play. It is cleared afterwards so that
// later dialogue does not draw her. The full refresh (mode 255) then rebuilds the door and her
// picture, which the CD callback overwrote in the room layer.
void TovikEngine::part21Conversation(bool floppy) {
	const Room21 &m = room21(floppy);
	loadDialogueData(89);
	_updateDialogueCallback =
	    floppy ? &TovikEngine::part21FloppyUpdateMargaretDialogue : &TovikEngine::part21UpdateMargaretBackgroundDialogue;
	handleDialogue(m.talkX, m.talkY, m.r, m.g, m.b, true, 1);
	_updateDialogueCallback = nullptr;
	part21Refresh(floppy, 255);
}

void TovikEngine::part21ApplyObjectState(int mode) {
	part21Refresh(false, mode);
}

void TovikEngine::part21FloppyApplyObjectState(int mode) {
	part21Refresh(true, mode);
}

// Mode 1 applies only the door, mode 2 only Margaret's state, and 255 both; any other mode does
// nothing. With state 66 at 0 or 1, her picture is copied from the animation buffer into the room
// layer; at 2 or 4 the two mask areas lose their object.
void TovikEngine::part21Refresh(bool floppy, int mode) {
	const Room21 &m = room21(floppy);
	if (mode == 1 || mode == 255)
		collegeApplyDoor(m.door);
	if (mode != 2 && mode != 255)
		return;
	const uint8 margaret = objectState(66);
	if (margaret <= 1)
		copyArea(_roomLayer, at(m.pictureX, m.pictureY), kScreenWidth, _animFramesBuffer + m.pictureBlock,
		         m.pictureW, m.pictureW, m.pictureH, false);
	if (margaret == 2 || margaret == 4)
		_roomObjectAreas[m.maskA].object = _roomObjectAreas[m.maskB].object = 0;
}

// --- Margaret's frames ---

void TovikEngine::part21DrawMargaret(int frame) {
	// Frames are packed 49 x 43 pictures, so they lie 2107 bytes apart; for example, frame 6
	// starts at 0xCA7 + 12642.
	collegeDrawFigure(40, 89, 0xCA7 + 2107 * frame, 49, 43, false);
}

// The CD idle reuses part21DrawMargaret, whose constants equal the CD row; floppy idle frames come
// from the table.
void TovikEngine::part21DrawIdle(bool floppy, int frame) {
	if (!floppy) {
		part21DrawMargaret(frame);
		return;
	}
	const Room21 &m = room21(true);
	collegeDrawFigure(m.idleX, m.idleY, m.idleBase + m.idleStride * frame, m.idleW, m.idleH, false);
}

// Strip frames are packed stripW x stripH pictures, so on CD frame 3 starts 3 * 26 * 50 = 3900
// bytes past stripBase.
void TovikEngine::part21DrawStrip(bool floppy, int frame) {
	const Room21 &m = room21(floppy);
	drawAnimRect(at(m.stripX, m.stripY), m.stripBase + m.stripW * m.stripH * frame, m.stripW, m.stripH, false,
	             kAnimBlendCopy);
}

// Acts only on tick 56 and only while state 66 is below 2. A phase is drawn and then advanced, so
// the sequence runs 1, 2, 1, 2 until a roll lets it reach 3; from there it plays 3, 4, 5, 4, 5 and
// returns to 1.
void TovikEngine::part21IdleStep(bool floppy) {
	if (_gameTicks != 56 || objectState(66) >= 2)
		return;
	uint8 &s = _gameState.roomAnimState;
	// A phase from elsewhere starts the idle over.
	if (s < 1 || s > 5)
		s = 1;
	part21DrawIdle(floppy, s);
	const uint8 was = s++;
	// Coming from 2, the phase reaches 3 only when getRandomNumber(5) returns 0, which is one
	// chance in six because the range is 0 to 5; otherwise it restarts at 1.
	if (was <= 2) {
		if (s == 3 && _rnd.getRandomNumber(5) != 0)
			s = 1;
	} else if (s == 6) {
		// counter[4] counts passes through 4 and 5. It is clamped to 0..2 first, so a value left
		// by other code still ends up in 1..3. The first pass (1) replays 4 and 5; the second
		// resets both the counter and the phase to 1.
		int16 &repeats = _gameState.counter[4];
		repeats = (int16)(CLIP<int>(repeats, 0, 2) + 1);
		if (repeats <= 1) {
			s = 4;
		} else {
			repeats = 0;
			s = 1;
		}
	}
}

// The CD strip changes every 24 ticks to frame 1 or 2 at random, and the floppy strip changes on
// tick 56 to frame 3, 4 or 5. Each runs only while its edition's flag is set, which
// part21NoteIntoSandwiches does while the hero speaks.
void TovikEngine::part21StripStep(bool floppy) {
	if (!floppy && _sandwichStripAnimated && _gameTicks % 24 == 0)
		part21DrawStrip(false, 1 + (int)_rnd.getRandomNumber(1));
	else if (floppy && _sandwichStripAnimatedFloppy && _gameTicks == 56)
		part21DrawStrip(true, 3 + (int)_rnd.getRandomNumber(2));
}

void TovikEngine::part21UpdateBackground() {
	part21StripStep(false);
	part21IdleStep(false);
}

void TovikEngine::part21FloppyUpdateBackground() {
	part21StripStep(true);
	part21IdleStep(true);
}

// Dialogue action 1 shows frame 15 and action 2 one of frames 15 to 19; other actions draw
// nothing.
void TovikEngine::part21UpdateMargaretNoteDialogue(int action) {
	if (action == 1)
		part21DrawMargaret(15);
	else if (action == 2)
		part21DrawMargaret(15 + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part21UpdateMargaretCompositedDialogue(int action) {
	if (action == 1)
		part21DrawMargaret(6);
	else if (action == 2)
		part21DrawMargaret(6 + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part21UpdateMargaretBackgroundDialogue(int action) {
	// Into the room only: the choice menu covers the screen meanwhile.
	int frame;
	// Action 3 puts back rest frame 1. The copy uses 49 as both source pitch and width, because
	// the frames are packed 49 pixels wide.
	if (action == 1)
		frame = 6;
	else if (action == 2)
		frame = 6 + (int)_rnd.getRandomNumber(4);
	else if (action == 3)
		frame = 1;
	else
		return;
	copyArea(_roomLayer, at(40, 89), kScreenWidth, _animFramesBuffer + 0xCA7 + 2107 * frame, 49, 49, 43, false);
}

// Actions 1 and 3 show head frame 0 and action 2 one of frames 0 to 4; each 14 x 13 head takes 182
// bytes, hence the stride.
void TovikEngine::part21FloppyUpdateMargaretDialogue(int action) {
	if (action < 1 || action > 3)
		return;
	const int k = action == 2 ? (int)_rnd.getRandomNumber(4) : 0;
	drawAnimRect(at(75, 80), kFloppyHead + 182 * k, 14, 13, false, kAnimBlendCopy);
}

// Action 1 shows note frame 1 and action 2 frames 2 to 5; 640 is 32 x 20, the size of one frame.
void TovikEngine::part21FloppyUpdateMargaretNoteDialogue(int action) {
	if (action != 1 && action != 2)
		return;
	const int k = action == 1 ? 1 : 2 + (int)_rnd.getRandomNumber(3);
	drawAnimRect(at(70, 80), kFloppyNote + 640 * k, 32, 20, false, kAnimBlendCopy);
}

// --- Walks ---

bool TovikEngine::part21RunWalk() {
	_walkData[MIN<int>(_walkDataLastIndex, kMaxWalkIndex)].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	part21WaitForTovikWalkWithAnimation();
	return !sceneInterrupted();
}

void TovikEngine::part21WaitForTovikWalkWithAnimation() {
	// Margaret and the sandwiches go on while the hero walks.
	_gameTicks = 0;
	do {
		stepScriptedWalk();
		part21StripStep(false);
		part21IdleStep(false);
		waitForTimer(-1, true, 0);
	} while (_gameState.walkInProgress && !sceneInterrupted());
}

// Nothing happens unless the door (state 65) is 1. After the walk, if the note is in the
// sandwiches (state 66 is 1), the note scene plays first, and the part changes only if that scene
// completes. The floppy edition redraws the door closed before the scene.
void TovikEngine::part21GoThroughDoor(bool floppy) {
	if (objectState(65) != 1)
		return;
	const CollegeDoor &d = collegeDoor(room21(floppy).door);
	collegeBuildDoorWalk(room21(floppy).door);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	if (floppy)
		waitForTovikMove(nullptr, false, false, -1);
	else
		part21WaitForTovikWalkWithAnimation();
	if (sceneInterrupted())
		return;
	if (objectState(66) == 1) {
		if (floppy)
			drawAnimRect(at(d.picX, d.picY), d.closedBlock, d.picW, d.picH, false, kAnimBlendCopy);
		if (!part21NoteScene(floppy))
			return;
	}
	// The door's code is the part to go to.
	_currentPart = (int16)d.code;
}

// Leaving with the note planted also plays the note scene first; the left exit goes to part 303
// and the right exit to part 270.
void TovikEngine::part21Leave(bool floppy, bool left) {
	if (objectState(66) == 1) {
		// The hero is out of the picture before the scene starts.
		const int x = left ? 0 : 300, y = left ? room21(floppy).leftExitY : 84;
		// Copies a 20 x 51 patch of the room layer over the exit area on screen and marks it
		// dirty. The left exit uses x 0 at the edition's leftExitY; the right exit uses x 300, y
		// 84.
		copyArea(_screenLayer, at(x, y), kScreenWidth, _roomLayer + at(x, y), kScreenWidth, 20, 51, false);
		_screenLayerSurface.addDirtyRect(Common::Rect(x, y, x + 20, y + 51));
		if (!part21NoteScene(floppy))
			return;
	}
	_currentPart = left ? 303 : 270;
}

// --- Margaret's talk and the note ---

void TovikEngine::part21TalkToMargaret() {
	part21Talk(false);
}

void TovikEngine::part21FloppyTalkToMargaret() {
	part21Talk(true);
}

void TovikEngine::part21Talk(bool floppy) {
	const Room21 &m = room21(floppy);
	part21DrawIdle(floppy, 1);
	if (floppy)
		drawAnimRect(at(75, 80), kFloppyHead, 14, 13, false, kAnimBlendCopy);
	// On floppy, speech is 0, so every voice id here becomes 0.
	if (!sayAndWait({{226, 1, m.speech * 1197}}))
		return;
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	cutsceneSayStart(m.noteX, m.noteY, m.r, m.g, m.b, 227, 1, m.speech * 1198);
	_updateDialogueCallback =
	    floppy ? &TovikEngine::part21FloppyUpdateMargaretDialogue : &TovikEngine::part21UpdateMargaretCompositedDialogue;
	waitForEndOfCutsceneDialogue(m.noteX, m.noteY, m.r, m.g, m.b);
	_updateRoomBackground = updater;
	_updateDialogueCallback = nullptr;
	if (!sceneInterrupted())
		part21Conversation(floppy);
}

void TovikEngine::part21UseNoteWithSandwiches() {
	part21NoteIntoSandwiches(false);
}

void TovikEngine::part21FloppyUseNoteWithSandwiches() {
	part21NoteIntoSandwiches(true);
}

void TovikEngine::part21NoteIntoSandwiches(bool floppy) {
	const int sp = room21(floppy).speech;
	// With byte 30 + 35 at zero the hero only remarks, saying two lines on floppy and one voiced
	// line on CD, and no state changes.
	if (_inventoryInfo.bytes[30 + 35] == 0) {
		if (floppy)
			tovikSay(Common::Array<DialogueText>{{223, 2, 0}, {225, 1, 0}});
		else
			tovikSay(223, 2, 1196);
		return;
	}
	// While the hero speaks the sandwiches shift about.
	uint8 &strip = floppy ? _sandwichStripAnimatedFloppy : _sandwichStripAnimated;
	strip = 1;
	tovikSay(Common::Array<DialogueText>{{208, 1, sp * 1184}, {209, 1, sp * 1185}});
	waitForEndOfTovikDialogue(false, true);
	// The flag is cleared even when the lines were interrupted, so the strip stops jiggling either
	// way.
	strip = 0;
	if (sceneInterrupted())
		return;
	// Shown in order, one frame per strip tick: nine frames on CD, four on floppy.
	static const uint8 kCdStrip[] = {4, 5, 4, 5, 4, 5, 4, 5, 6};
	static const uint8 kFloppyStrip[] = {1, 2, 6, 1};
	const uint8 *frames = floppy ? kFloppyStrip : kCdStrip;
	const int count = floppy ? ARRAYSIZE(kFloppyStrip) : ARRAYSIZE(kCdStrip);
	if (!floppy) {
		part21DrawStrip(false, 3);
		if (!wait(100))
			return;
	}
	// i advances only on a strip tick (every 24 ticks on CD, tick 56 on floppy), while the idle
	// keeps stepping on every pass. A failed wait abandons the sequence with the note still held
	// and state 66 unchanged.
	for (int i = 0; i < count;) {
		if (floppy ? _gameTicks == 56 : _gameTicks % 24 == 0)
			part21DrawStrip(floppy, frames[i++]);
		part21IdleStep(floppy);
		if (!wait(-1))
			return;
	}
	// Floppy removes the entry and redraws the visible inventory itself; CD calls
	// removeObjectFromInventory.
	if (floppy) {
		removeInventoryEntry(kNoteKey);
		drawInventory(_inventoryInfo.firstVisible(), 0);
	} else {
		removeObjectFromInventory(kNoteKey);
	}
	objectState(66) = 1;
	part21Refresh(floppy, 255);
	if (_edition == 1)
		_stepCounter++;
	tovikSay(210, 2, sp * 1186);
}

void TovikEngine::part21MargaretTakesNote() {
	part21NoteScene(false);
}

void TovikEngine::part21FloppyMargaretTakesNote() {
	part21NoteScene(true);
}

// Returns false when a wait or a line is interrupted, leaving state 66 at its old value. It
// returns true after state 66 becomes 2 and object 111 becomes 1.
bool TovikEngine::part21NoteScene(bool floppy) {
	const Room21 &m = room21(floppy);
	part21DrawIdle(floppy, 1);
	fillScreenRows(144, 56, 0);
	if (floppy) {
		drawAnimRect(at(m.pictureX, m.pictureY), m.pictureBlock, m.pictureW, m.pictureH, false, kAnimBlendCopy);
		// Floppy plays six note frames of 44 x 27, 1188 bytes each, with a 121-tick wait before
		// each frame.
		for (int j = 0; j < 6; j++) {
			if (!wait(121))
				return false;
			drawAnimRect(at(70, 80), kFloppyNoteScene + 1188 * j, 44, 27, false, kAnimBlendCopy);
		}
	} else {
		if (!wait(120))
			return false;
		// CD plays frames 11, 12, 13, 20 and 21, each followed by wait(100), and ends on frame 14.
		for (int frame : {11, 12, 13, 20, 21}) {
			part21DrawMargaret(frame);
			if (!wait(100))
				return false;
		}
		part21DrawMargaret(14);
	}
	const int sp = m.speech;
	const DialogueCallback note =
	    floppy ? &TovikEngine::part21FloppyUpdateMargaretNoteDialogue : &TovikEngine::part21UpdateMargaretNoteDialogue;
	const RoomCallback updater = _updateRoomBackground;
	const Common::Array<DialogueText> groups[2] = {
	    {{212, 1, sp * 1187}, {213, 1, sp * 1188}, {214, 1, sp * 1189}, {215, 2, sp * 1190}, {217, 2, sp * 1191}},
	    {{219, 1, sp * 1192}, {220, 1, sp * 1193}, {221, 1, sp * 1194}}};
	// Two groups of Margaret's lines. The updater is cleared before each group and restored after
	// it, so the room animates only between and after the groups.
	for (const Common::Array<DialogueText> &lines : groups) {
		_updateRoomBackground = nullptr;
		cutsceneSayStart(m.noteX, m.noteY, m.r, m.g, m.b, lines);
		_updateDialogueCallback = note;
		waitForEndOfCutsceneDialogue(m.noteX, m.noteY, m.r, m.g, m.b);
		_updateRoomBackground = updater;
		_updateDialogueCallback = nullptr;
		if (sceneInterrupted())
			return false;
	}
	// The scene is marked as done. The verb panel and inventory are redrawn with verb 1 selected,
	// and the refresh clears the mask areas for state 2.
	objectState(66) = 2;
	drawVerbsPanel();
	_currentAction.verb = 1;
	drawInventory(_inventoryInfo.firstVisible(), 0);
	part21Refresh(floppy, 255);
	objectState(111) = 1;
	return true;
}

// --- The door ---

void TovikEngine::part21OpenPhysicsDoor() {
	// Always uses the CD door.
	collegeOpenDoor(kDoor21);
}

void TovikEngine::part21ClosePhysicsDoor() {
	collegeCloseDoor(kDoor21);
}

// --- Actions ---

void TovikEngine::part21ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part21ExecuteAction %d", action);
	if (!part21Action(action, false))
		error("part21ExecuteAction unhandled action %d", action);
}

void TovikEngine::part21FloppyExecuteAction(int action) {
	debugC(9, kDebugEngine, "part21FloppyExecuteAction %d", action);
	if (!part21Action(action, true))
		error("part21FloppyExecuteAction unhandled action %d", action);
}

// Actions in the sayListedLine table are answered with a single line first; others fall to the
// switch, and a false return makes the caller raise an error.
bool TovikEngine::part21Action(int action, bool floppy) {
	const int sp = room21(floppy).speech;
	if (sayListedLine({{103, {201, 1, sp * 1177}, {}},
	                   {104, {202, 1, sp * 1178}, {}},
	                   {105, {203, 1, sp * 1179}, {}},
	                   {106, {204, 1, sp * 1180}, {}},
	                   {109, {205, 1, sp * 1181}, {}},
	                   {112, {222, 1, sp * 1195}, {}}},
	                  action))
		return true;
	switch (action) {
	case 101:
		part21Leave(floppy, true);
		break;
	case 102:
		part21Talk(floppy);
		break;
	case 107:
		collegeOpenDoor(room21(floppy).door);
		break;
	case 108:
		collegeCloseDoor(room21(floppy).door);
		break;
	case 110:
		part21Leave(floppy, false);
		break;
	case 111:
		part21NoteIntoSandwiches(floppy);
		break;
	case 113:
		part21GoThroughDoor(floppy);
		break;
	default:
		return false;
	}
	return true;
}

} // namespace Tovik
