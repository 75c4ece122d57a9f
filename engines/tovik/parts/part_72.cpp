// Part 72: the flower and the blinking eyes.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the room with the flower and the blinking eyes. Five eye pairs are drawn open on entry.
// Each time _gameTicks is 56, the pair in _roomAnimCounter is reopened, and with a 1 in 5 chance a
// random pair is closed by copying back the room pixels. Object state 103 marks the flower taken:
// it picks the flower picture and removes the flower from the clickable areas.
const RoomDataOffsets PART_72_ROOM_DATA_OFFSETS = {
    {45, 3, 6, 2, 76, 87, 91, 281, 3227, 175, 251, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kFlowerSpot = 84 * kScreenWidth + 133;
constexpr int kTakeSpot = 42 * kScreenWidth + 133;
// Room area records whose object is cleared once the flower is taken.
constexpr int kFlowerRecords[5] = {42, 44, 50, 56, 61};
constexpr uint8 kOpenEye = 179;
/** The first pixel of each eye pair; the second is two pixels to its right. */
constexpr int kEyes[5] = {35 * kScreenWidth + 70, 15 * kScreenWidth + 155, 12 * kScreenWidth + 197,
                          28 * kScreenWidth + 231, 29 * kScreenWidth + 269};

const ActionRemark kRemarks[] = {{103, {202, 1, 1094}}, {104, {203, 1, 1095}}, {105, {204, 1, 1096}}};

/** A screen pixel under the hero or a shown text keeps its colour. */
bool eyeProtected(uint8 c) {
	// Colours 0xC0 to 0xCF are the hero's, copied from _tovikColors in part72.
	return (c >= 0xC0 && c <= 0xCF) || c == 0xF0 || c == 0xF1;
}

} // namespace

// Pair numbers outside 1 to 5 do nothing. A protected first pixel skips the whole pair, while the
// second pixel is checked on its own.
void setEyePair(uint8 *screen, const uint8 *room, int pair, bool open) {
	if (pair < 1 || pair > 5)
		return;
	const int at = kEyes[pair - 1];
	if (eyeProtected(screen[at]))
		return;
	screen[at] = open ? kOpenEye : room[at];
	if (!eyeProtected(screen[at + 2]))
		screen[at + 2] = open ? kOpenEye : room[at + 2];
}

void TovikEngine::part72() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	// Starting at 1 makes the first blink update reopen pair 1, which is already open.
	_roomAnimCounter = 1;
	_gameState.enableLight = 2;
	loadActionData(1102);
	loadRoomData(1106, 1105, 1108, 1107, 1104);
	memcpy(_targetPalette + 0xC0 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	static const int kAnims[] = {1103, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_72_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, -1, true, 143);
	partMainSetExecuteAction(1, &TovikEngine::part72ExecuteAction);
	_updateRoomBackground = &TovikEngine::part72UpdateBackground;
	part72ApplyObjectState();
	copyLayerToScreen(_roomLayerSurface);
	darkenPalette(_targetPalette, 1, 175, 10);
	darkenPalette(_targetPalette, 0xC0, 0xCF, 15);
	for (int at : kEyes)
		_screenLayer[at] = _screenLayer[at + 2] = kOpenEye;
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// Part 721 brings the hero in from the left edge; other entries come in from the right.
		if (_currentPart == 721) {
			placeHero(0, 119, 2, 0);
			_walkData[0].clipStart = 15;
			_walkData[0].clipWidth = 15;
			walkPlacedHero(41, 119, false);
		} else {
			placeHero(319, 68, 4, 0);
			_walkData[0].clipWidth = 15;
			walkPlacedHero(248, 108, false);
		}
	}
	enterPartLoop();
	while ((_currentPart == 720 || _currentPart == 721) && !_loadPending)
		runPartLoop();
	memcpy(_targetPalette, _currentPalette, 624);
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part72ApplyObjectState() {
	const bool taken = objectState(103) != 0;
	// The flower picture is 9 pixels wide and 5 rows high, from offset 45 once taken and 0 before.
	copyArea(_roomLayer, kFlowerSpot, kScreenWidth, _animFramesBuffer + (taken ? 45 : 0), 9, 9, 5, false);
	if (taken)
		for (int r : kFlowerRecords)
			_roomObjectAreas[r].object = 0;
}

void TovikEngine::part72ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part72ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 101:
		_currentPart = 690;
		break;
	case 102:
		part72TakeFlower();
		break;
	case 106:
		_currentPart = 700;
		// Leaving for the map clears object state 91.
		objectState(91) = 0;
		break;
	default:
		error("part72ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part72TakeFlower() {
	// Three frames of 90 ticks each. An interruption returns before the flower goes to the
	// inventory.
	for (int f : {90, 1805, 3520}) {
		copyArea(_screenLayer, kTakeSpot, kScreenWidth, _animFramesBuffer + f, 35, 35, 49, false);
		if (!wait(90))
			return;
	}
	addObjectToInventory(33, 68);
	objectState(103) = 1;
	part72ApplyObjectState();
	tovikSay(201, 1, 1093);
}

void TovikEngine::part72UpdateBlinkingEyes() {
	setEyePair(_screenLayer, _roomLayer, _roomAnimCounter, true);
	// getRandomNumber(4) gives 0 to 4, so a pair closes one time in five, and the new pair number
	// is 1 to 5.
	if (_rnd.getRandomNumber(4) == 0) {
		_roomAnimCounter = (uint8)(_rnd.getRandomNumber(4) + 1);
		setEyePair(_screenLayer, _roomLayer, _roomAnimCounter, false);
	}
}

void TovikEngine::part72UpdateBackground() {
	if (_gameTicks == 0 && _rnd.getRandomNumber(14) == 0 && !isDialogueSpeechPlaying())
		playSound(39 + (int)_rnd.getRandomNumber(1), 1);
	if (_gameTicks == 56)
		part72UpdateBlinkingEyes();
}

} // namespace Tovik
