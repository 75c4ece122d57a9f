// Part 33: Harrison's room with the astronomy books; Harrison keeps the photo,
// takes the note and, in the photo scene of part 16, walks out.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// Runs Harrison's room and two scenes with him: handing over a photo and receiving an item, and
// giving him a note. Object state 76 tracks Harrison. While it is below 2 his head is drawn into
// the room layer and idles on tick 56. Once it is 2, area 27 loses its object and the idle
// animation stops. Each Harrison line saves and clears `_updateRoomBackground` and restores it
// afterwards, so the idle head animation never draws during the dialogue callbacks. Part code 330
// is the normal visit. Code 331 loads the same room data but only plays Harrison's walk-out
// cutscene.
const RoomDataOffsets PART_33_ROOM_DATA_OFFSETS = {
    {180, 6, 30, 5, 405, 426, 435, 715, 4011, 619, 695, 92, -46, 9, 1533, 19, 60, 120, 3571, 3589, 19}};

constexpr int kBodyData = 2253;
constexpr int kBodyTable = 21077;
constexpr int kHeadFrames = 21127;
constexpr int kHandFrames = 22567;
constexpr int kHeadSpot = 92 * kScreenWidth + 39;
constexpr int kHandSpot = 82 * kScreenWidth + 39;
constexpr int kReachSpot = 73 * kScreenWidth + 88;

const ActionRemark kRemarks[] = {
    {101, {201, 1, 396}}, {102, {202, 1, 397}}, {103, {203, 1, 398}}, {104, {204, 1, 399}}, {105, {205, 1, 400}},
    {106, {206, 1, 401}}, {107, {207, 1, 402}}, {108, {208, 1, 403}}, {110, {209, 1, 404}}, {112, {213, 2, 407}},
};

} // namespace

// Keeps the room layer in step with state 76. While it is 0 or 1, the head frame is copied in at
// kHeadSpot. At 2 nothing is drawn and area 27's object is cleared. Called again after every step
// that changes inventory or state.
void TovikEngine::part33ApplyObjectState() {
	if (objectState(76) < 2)
		copyArea(_roomLayer, kHeadSpot, kScreenWidth, _animFramesBuffer + kHeadFrames, 16, 16, 15, false);
	else
		_roomObjectAreas[27].object = 0;
}

void TovikEngine::part33() {
	// Only code 330 keeps the part loop below running; 331 returns straight after the cutscene.
	const bool walkOut = _currentPart == 331;
	if (!walkOut && !(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	// Frame 1 is what the first tick-56 update draws before it picks a random next frame.
	_gameState.roomAnimState = 1;
	loadRoomData(260, 259, 262, 261, 258);
	static const int kAnims[] = {252, 253, 254, 255, 256, 0};
	loadAnimData(kAnims, 0);
	loadActionData(250);
	_roomDataOffsets = PART_33_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 276, 143, -1, -1);
	if (walkOut) {
		// Part 16's photo scene plays Harrison's exit and goes on itself.
		part33HarrisonWalksOut();
		return;
	}
	partMainSetExecuteAction(1, &TovikEngine::part33ExecuteAction);
	_updateRoomBackground = &TovikEngine::part33UpdateBackground;
	part33ApplyObjectState();
	setVerbPanelColors();
	setInventoryPanelColors();
	// A false result is a fresh entry: the room is drawn, faded in, and the hero climbs in before
	// the loop starts.
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		part33WalkIn();
		enterPartLoop();
	}
	// Dialogue 1 left open in a saved game is replayed here, and object state is reapplied unless
	// the replay was interrupted.
	if (takeResumeDialogue(1)) {
		part33HarrisonDialogue();
		if (!sceneInterrupted())
			part33ApplyObjectState();
		finishResumedDialogue();
	}
	while (_currentPart == 330 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending) {
		// Leaving after the photo exchange (state 1) moves Harrison to state 2, so he is absent on
		// the next visit. A quit request or pending load skips this.
		if (!_quitRequested && objectState(76) == 1)
			objectState(76) = 2;
		fadeOut(624);
	}
	// Cleared so no later part runs this room's background routine.
	_updateRoomBackground = nullptr;
}

void TovikEngine::part33WalkIn() {
	_tovikTalkFacing = 1;
	// If the climb does not complete, the walk setup below is skipped and the hero stays where the
	// climb left him.
	if (!climbUp(207, 143, 3))
		return;
	// The floppy edition starts on walk frame 1 with no extra step. Other editions use frame 5 and
	// walk on from (207,143) to (187,138).
	_walkFrame = isFloppy() ? 1 : 5;
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
	if (!isFloppy())
		walkHero(207, 143, 187, 138);
}

void TovikEngine::part33Leave() {
	// Only a completed climb down changes the part, to 241.
	if (climbDown(207, 143, 3))
		_currentPart = 241;
}

void TovikEngine::part33ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part33ExecuteAction %d", action);
	// Actions 101–108, 110 and 112 only produce a fixed line from kRemarks. Anything else not in
	// the switch is a fatal error.
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 109:
		part33TakeAstronomyBooks();
		break;
	case 111:
		part33TalkToHarrison();
		break;
	case 113:
		part33Leave();
		break;
	case 114:
		part33ShowPhotoToHarrison();
		break;
	case 115:
		part33GiveNoteToHarrison();
		break;
	default:
		error("part33ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part33UpdateBackground() {
	// Runs once per tick cycle, at tick 56, and only while Harrison is present. It draws the frame
	// picked last time, then picks the next one. getRandomNumber(3) yields 0–3, so 0 or 1 gives
	// frame 1 and 2 or 3 gives frame 2, at even odds.
	if (_gameTicks != 56 || objectState(76) == 2)
		return;
	part33DrawHarrisonHeadFrame(_gameState.roomAnimState);
	_gameState.roomAnimState = _rnd.getRandomNumber(3) <= 1 ? 1 : 2;
}

void TovikEngine::part33DrawHarrisonHeadFrame(int frame) {
	// The hero and a text in front of Harrison stay where they are.
	if (frame < 1 || frame > 6)
		return;
	// Frames are 240 bytes apart, so frame n starts at kHeadFrames + 240*(n-1); for example, frame
	// 4 starts at +720.
	drawAnimRect(kHeadSpot, kHeadFrames + 240 * (frame - 1), 16, 15, true, kAnimBlendBehindHeroAndText);
}

void TovikEngine::part33UpdateHarrisonHeadDialogue(int action) {
	// Action 1 shows frame 4. Action 2 shows 4 plus 0–2, so one of frames 4–6. Other actions
	// change nothing.
	if (action == 1)
		part33DrawHarrisonHeadFrame(4);
	else if (action == 2)
		part33DrawHarrisonHeadFrame(4 + (int)_rnd.getRandomNumber(2));
}

void TovikEngine::part33UpdateHarrisonHeadDialogueWithStanding(int action) {
	// Action 3 also shows frame 4; the full branching dialogue uses this variant.
	if (action == 3)
		part33DrawHarrisonHeadFrame(4);
	else
		part33UpdateHarrisonHeadDialogue(action);
}

void TovikEngine::part33UpdateHarrisonBodyDialogue(int action) {
	// Same scheme for the body bank: action 1 shows frame 1, and action 2 shows a random frame
	// from 2 to 5.
	if (action == 1)
		drawBankFrame(kBodyData, kBodyTable, 1);
	else if (action == 2)
		drawBankFrame(kBodyData, kBodyTable, 2 + (int)_rnd.getRandomNumber(3));
}

bool TovikEngine::part33HarrisonSays(std::initializer_list<DialogueText> lines) {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	cutsceneSayWithCallback(47, 82, 0, 58, 40, Common::Array<DialogueText>(lines.begin(), (uint)lines.size()),
	                        &TovikEngine::part33UpdateHarrisonHeadDialogue);
	_updateRoomBackground = updater;
	// False tells the caller to stop its chain of lines, because the scene was interrupted.
	return !sceneInterrupted();
}

bool TovikEngine::part33ShowHand(int k, int ticks) {
	// Hand frames are 1827 bytes apart; for example, k=3 starts at kHandFrames + 5481. They go to
	// the screen layer rather than the room layer, so they do not become part of the background. A
	// ticks value of 0 skips the wait.
	copyArea(_screenLayer, kHandSpot, kScreenWidth, _animFramesBuffer + kHandFrames + 1827 * k, 63, 62, 29, false);
	if (ticks)
		waitForTimer(ticks, true, 0);
	return !sceneInterrupted();
}

void TovikEngine::part33HarrisonDialogue() {
	const RoomCallback updater = _updateRoomBackground;
	_updateRoomBackground = nullptr;
	loadDialogueData(251);
	_updateDialogueCallback = &TovikEngine::part33UpdateHarrisonHeadDialogueWithStanding;
	handleDialogue(47, 82, 0, 58, 40, true, 1);
	_updateDialogueCallback = nullptr;
	_updateRoomBackground = updater;
}

void TovikEngine::part33TakeAstronomyBooks() {
	// State 5 at 0 gives the refusal line. State 75 at 1 means the books were already taken.
	if (objectState(5) == 0) {
		tovikSay(201, 1, 396);
		return;
	}
	if (objectState(75) == 1) {
		tovikSay(222, 1, 413);
		return;
	}
	// The reach plays frames 0, 1127 and 0, each held 120 ticks. An interruption at any step
	// returns before the item is added or state 75 is set.
	for (int frame : {0, 1127, 0})
		if (!showAndWait(kReachSpot, frame, 23, 49, 120))
			return;
	addObjectToInventory(31, 31 + 35);
	objectState(75) = 1;
	part33ApplyObjectState();
	sayAndWait({{210, 1, 405}, {211, 2, 406}});
}

void TovikEngine::part33TalkToHarrison() {
	// In state 1 the room's strings are replaced by data 257 for a short exchange, and the loaded
	// buffer is freed by this code once decoded.
	if (objectState(76) == 1) {
		int size = 0;
		uint8 *strings = loadData(257, nullptr, &size);
		decodeRoomStrings(strings, size, true);
		free(strings);
		part33ApplyObjectState();
		if (!sayAndWait({{201, 1, 447}}) || !part33HarrisonSays({{202, 2, 448}, {204, 2, 449}}))
			return;
		// The room's own texts come back.
		loadRoomData(260, 259, 262, 261, 258);
	} else {
		part33HarrisonDialogue();
	}
	if (!sceneInterrupted())
		part33ApplyObjectState();
}

void TovikEngine::part33ShowPhotoToHarrison() {
	part33ShowHand(0, 0);
	if (!sayAndWait({{223, 1, 414}}) || !part33HarrisonSays({{224, 1, 415}}))
		return;
	// The photo leaves the inventory only after all four hand frames have played uninterrupted.
	for (int k : {1, 2, 3, 4})
		if (!part33ShowHand(k, 60))
			return;
	removeObjectFromInventory(19 + 35);
	if (!part33HarrisonSays({{225, 1, 416}}) || !part33ShowHand(0, 0) || !sayAndWait({{226, 1, 417}}) ||
	    !part33HarrisonSays({{227, 1, 418}}) || !sayAndWait({{228, 1, 419}}) ||
	    !part33HarrisonSays({{229, 2, 420}, {231, 2, 421}}))
		return;
	for (int k : {5, 6, 7, 0})
		if (!part33ShowHand(k, 60))
			return;
	// State 76 becomes 1 only if Harrison's closing line finishes. A later talk then uses the
	// short exchange, and leaving the room moves him to state 2.
	addObjectToInventory(35, 35 + 35);
	part33ApplyObjectState();
	if (part33HarrisonSays({{233, 2, 422}}))
		objectState(76) = 1;
}

void TovikEngine::part33GiveNoteToHarrison() {
	if (!part33ShowHand(0, 60) || !sayAndWait({{215, 2, 408}}))
		return;
	for (int k : {1, 2, 3, 4})
		if (!part33ShowHand(k, 60))
			return;
	removeObjectFromInventory(32 + 35);
	part33ApplyObjectState();
	// The step counter is advanced only in edition 1.
	if (_edition == 1)
		_stepCounter++;
	if (!part33HarrisonSays({{217, 2, 409}}) || !part33ShowHand(0, 0) || !part33HarrisonSays({{219, 1, 410}}) ||
	    !part33ShowHand(0, 0))
		return;
	// State 77 is set only if every line and hand frame in the handover completed.
	objectState(77) = 1;
}

void TovikEngine::part33HarrisonWalksOut() {
	// Music 11 plays only with the Adlib flag set and on a non-floppy edition.
	if ((_gameFlags & kGameFlagAdlib) && !isFloppy())
		playMusic(11, true);
	copyLayerToScreen(_roomLayerSurface);
	drawBankFrame(kBodyData, kBodyTable, 1);
	// Copying the screen back into the room layer makes body frame 1 part of the background for
	// the dialogue and the walk that follow.
	memcpy(_roomLayer, _screenLayer, kRoomSize);
	fadeIn(624);
	cutsceneSayWithCallback(92, 79, 0, 58, 40, {{220, 1, 411}, {221, 1, 412}},
	                        &TovikEngine::part33UpdateHarrisonBodyDialogue);
	// Frames 6 through 25 are shown 30 ticks apart. The loop stops at the first interruption, and
	// the fade-out is skipped in that case.
	for (int n = 6; n <= 25 && !sceneInterrupted(); n++) {
		drawBankFrame(kBodyData, kBodyTable, n);
		waitForTimer(30, true, 0);
	}
	if (!sceneInterrupted())
		fadeOut(624);
}

} // namespace Tovik
