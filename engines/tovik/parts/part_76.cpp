// Part 76: the parachute, the door and the jump.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs one interactive room: it sets up the music, data, panels and room tables, draws the door
// and parachute from two object states, then loops until `_currentPart` leaves 760 or a load is
// pending. Clicked actions arrive in part76ExecuteAction, which hands the door, the parachute
// pick-up and the jump to their own sequences. Each sequence draws bank frames with waits between
// them and stops at the first false return. Object states 109 and 110 are the shared state: a
// sequence sets one, then calls part76ApplyObjectState to redraw the room layer and retarget the
// room tables. A finished jump sets part 790.
const RoomDataOffsets PART_76_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 32, 43, 47, 237, 3183, 131, 207, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Screen spots are row * kScreenWidth + column; kDoorSpot is row 27, column 188.
constexpr int kDoorSpot = 27 * kScreenWidth + 188;
constexpr int kParachuteSpot = 83 * kScreenWidth + 300;
constexpr int kTakeSpot = 81 * kScreenWidth + 289;
constexpr int kAtDoorSpot = 71 * kScreenWidth + 285;
// Bank and table pairs for part76BankFrames, which passes drawBankFrame bank - 1 and bank + table.
constexpr int kDoorBank = 10498, kDoorTable = 5971;
constexpr int kJumpBank = 16487, kJumpTable = 15035;

/** Clears palette entries first..last in both palettes, so that the next fades keep them black. */
void clearEntries(uint8 *target, uint8 *current, int first, int last) {
	// Each palette entry is three bytes, so entries 208..254 span (254 - 208 + 1) * 3 = 141 bytes
	// starting at byte 624.
	memset(target + first * 3, 0, (size_t)(last - first + 1) * 3);
	memset(current + first * 3, 0, (size_t)(last - first + 1) * 3);
}

} // namespace

// The exit path differs: a normal exit blacks the lower rows and entries 208..254 and then fades
// out, while a pending load reloads the hero frames and skips the fade.
void TovikEngine::part76() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(12, false);
	// The part's lead-in runs only when no load is pending.
	if (!_loadPending)
		partMainMeanwhile(1197);
	_gameState.enableLight = 2;
	loadTovikBeachFrames();
	loadActionData(1190);
	loadRoomData(1194, 1193, 1196, 1195, 1192);
	setVerbPanelColors();
	static const int kAnims[] = {1191, 0};
	loadAnimData(kAnims, 0);
	setInventoryPanelColors();
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	_roomDataOffsets = PART_76_ROOM_DATA_OFFSETS;
	setRoomClickFix(119, 153, 295, true, 119);
	partMainSetExecuteAction(1, &TovikEngine::part76ExecuteAction);
	// The door and parachute are drawn into the room layer before that layer is copied to the
	// screen, so a restored game shows them in their saved states.
	part76ApplyObjectState();
	if (_edition == 3)
		playSound(66, 1);
	copyLayerToScreen(_roomLayerSurface);
	// Only when restoreRoomAfterLoad returns false does the part fade in and play its entry.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		part76Entry();
	}
	enterPartLoop();
	while (_currentPart == 760 && !_loadPending)
		runPartLoop();
	stopDialogueSpeech();
	if (!_loadPending) {
		fillScreenRows(144, 56, 0);
		clearEntries(_targetPalette, _currentPalette, 208, 254);
	} else {
		loadTovikFrames();
	}
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
	_screenYOffset = 0;
}

// The hero is set in walk slot 0 at x 0, y 71 and says two lines. After two 255-tick waits he is
// placed at (10, 71) and walks to (159, 94) before three more lines. Any failed wait or walk ends
// the entry early.
void TovikEngine::part76Entry() {
	_walkData[0].x = 0;
	_walkData[0].y = 71;
	_walkData[0].scaledHeight = 49;
	_walkData[0].scale = 49;
	_walkDataCurrentIndex = _walkDataLastIndex = 1;
	tovikSay(Common::Array<DialogueText>{{226, 2, 721}, {228, 1, 722}});
	waitForEndOfTovikDialogue(false, true);
	if (!wait(255) || !wait(255))
		return;
	placeHero(10, 71, 2, 0);
	_walkDataLastIndex = 0;
	// `area` is a reference into the room's area map, so the 1 written here is live only while the
	// path is built and is reset to 0 right after.
	uint8 &area = roomAreaAt(10, 71);
	area = 1;
	buildWalkPath(10, 71, 159, 94);
	area = 0;
	if (!runBuiltWalk())
		return;
	tovikSay(Common::Array<DialogueText>{{229, 1, 723}, {230, 2, 724}, {232, 1, 725}});
}

// State 109 picks the door picture at animation-buffer offset 3756 or 84 and the actions in table
// slots 79 and 81; state 1 writes 11 and 12 there, state 0 writes 9 and 14. Object area 10 is only
// ever set to 1 here, never reset. State 110 picks the parachute picture at offset 42 or 0 and,
// when set, clears the objects of areas 11 and 12.
void TovikEngine::part76ApplyObjectState() {
	const bool open = objectState(109) != 0;
	copyArea(_roomLayer, kDoorSpot, kScreenWidth, _animFramesBuffer + (open ? 3756 : 84), 68, 68, 54, false);
	_roomActionTable[79] = open ? 11 : 9;
	_roomActionTable[81] = open ? 12 : 14;
	if (open)
		_roomObjectAreas[10].object = 1;
	const bool taken = objectState(110) != 0;
	copyArea(_roomLayer, kParachuteSpot, kScreenWidth, _animFramesBuffer + (taken ? 42 : 0), 7, 7, 6, false);
	if (taken)
		_roomObjectAreas[11].object = _roomObjectAreas[12].object = 0;
}

void TovikEngine::part76ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part76ExecuteAction %d", action);
	// Music 12 restarts on every action except 103 unless the Adlib flag is set; any number
	// outside 101..108 stops the engine through error().
	if (!(_gameFlags & kGameFlagAdlib) && action != 103)
		playMusic(12, false);
	switch (action) {
	case 101:
		tovikSay(201, 1, 700);
		break;
	case 102:
		tovikSay(202, 1, 701);
		break;
	case 103:
		part76OpenDoor();
		break;
	case 104:
		part76TakeParachute();
		break;
	case 105:
		tovikSay(207, 2, 705);
		break;
	case 106:
		part76UseParachute();
		break;
	case 107:
		tovikSay(224, 1, 719);
		break;
	case 108:
		tovikSay(225, 1, 720);
		break;
	default:
		error("part76ExecuteAction unhandled action %d", action);
	}
}

// Draws each listed frame and waits `ticks` after it; ticks 0 draws them all with no wait. It
// returns false at the first failed wait and leaves the remaining frames undrawn.
bool TovikEngine::part76BankFrames(int bank, int table, std::initializer_list<int> frames, int ticks) {
	for (int k : frames) {
		drawBankFrame(bank - 1, bank + table, k, false);
		if (ticks && !wait(ticks))
			return false;
	}
	return true;
}

void TovikEngine::part76OpenDoor() {
	// Frames 1, 2, 3, 2, 3 play at 51 ticks, then 4..9 at 31. Because state 109 is set only after
	// both runs and the line, an interrupted run leaves it unchanged.
	if (!part76BankFrames(kDoorBank, kDoorTable, {1, 2, 3, 2, 3}, 51) ||
	    !part76BankFrames(kDoorBank, kDoorTable, {4, 5, 6, 7, 8, 9}, 31))
		return;
	tovikSay(206, 1, 704);
	objectState(109) = 1;
	part76ApplyObjectState();
}

void TovikEngine::part76TakeParachute() {
	// All three blocks must show before the item is added and state 110 is set, so an interruption
	// leaves the room as it was.
	for (int block : {7428, 7700, 7972})
		if (!showAndWait(kTakeSpot, block, 17, 16, 91))
			return;
	addObjectToInventory(3, 38);
	objectState(110) = 1;
	part76ApplyObjectState();
	tovikSay(Common::Array<DialogueText>{{203, 1, 702}, {204, 2, 703}});
}

// The result is true only when the lines ended without the scene being interrupted.
bool TovikEngine::part76Says(std::initializer_list<DialogueText> lines) {
	tovikSay(Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	waitForEndOfTovikDialogue(true, true);
	return !sceneInterrupted();
}

void TovikEngine::part76UseParachute() {
	if (objectState(109) == 0) {
		tovikSay(209, 1, 706);
		return;
	}
	fillScreenRows(144, 56, 0);
	clearEntries(_targetPalette, _currentPalette, 240, 255);
	if (_gameState.walkInProgress) {
		// The hero stops where he stands.
		_walkDataLastIndex = (uint8)MIN(_walkDataCurrentIndex + 1, kWalkDataCount - 1);
		WalkData &here = _walkData[MIN<int>(_walkDataCurrentIndex, kWalkDataCount - 1)];
		here.frame = 0;
		moveTovik(here.facing, 0);
		_gameState.walkInProgress = false;
	}
	if (!part76Says({{210, 1, 707}, {211, 1, 708}}))
		return;
	const WalkData &from = heroStep();
	if (!walkHero(from.x, from.y, 295, 119))
		return;
	for (int block : {8244, 9371, 8244})
		if (!showAndWait(kAtDoorSpot, block, 23, 49, 46, kAnimBlendHiddenHero))
			return;
	if (!part76Says({{212, 2, 709}, {214, 2, 710}}))
		return;
	retreatWalkDataLastIndex();
	buildWalkPath(295, 119, 190, 85);
	_walkData[_walkDataLastIndex].facing = 2;
	if (!runBuiltWalk() || !part76Says({{216, 1, 711}, {217, 1, 712}, {218, 1, 713}, {219, 1, 714}}))
		return;
	if (!part76BankFrames(kJumpBank, kJumpTable, {11}, 255) ||
	    !part76BankFrames(kJumpBank, kJumpTable, {12, 13, 14, 15, 16}, 3) ||
	    !part76BankFrames(kJumpBank, kJumpTable, {17}, 0) ||
	    !part76Says({{220, 1, 715}, {221, 1, 716}, {222, 1, 717}, {223, 1, 718}}))
		return;
	// Frames 22 and 23 alternate six times between 18..21 and 24..27, giving 20 frames at 31 ticks
	// each.
	if (!part76BankFrames(kJumpBank, kJumpTable,
	                      {18, 19, 20, 21, 22, 23, 22, 23, 22, 23, 22, 23, 22, 23, 22, 23, 24, 25, 26, 27}, 31))
		return;
	for (int i = 240; i <= 255; i++)
		setPaletteColor((uint8)i, 0, 0, 0);
	_currentPart = 790;
}

} // namespace Tovik
