// Part 71: the room with the lightning and the thunder.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the storm room. Object state 101 (taken) picks the picture drawn at the object, and object
// state 102 (looked at) picks its name. The background handler may, on tick 0 and with a 1 in 100
// chance, flash the palette to inverted colours twice. A thunder sound then follows after a
// countdown held in _roomAnimCounter.
const RoomDataOffsets PART_71_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 5, 18, 23, 231, 3247, 127, 203, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kObjectSpot = 55 * kScreenWidth + 101;
constexpr int kTakeSpot = 23 * kScreenWidth + 101;

} // namespace

// Each colour component c from index 3 up to 623 becomes 62 - c, so 10 becomes 52, while colour 0
// is left as is.
void lightningColors(uint8 *palette) {
	for (int i = 3; i < 624; i++)
		palette[i] = (uint8)(62 - palette[i]);
}

void TovikEngine::part71() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 1;
	loadActionData(1131);
	loadRoomData(1135, 1134, 1137, 1136, 1133);
	memcpy(_targetPalette + 0xC0 * 3, _tovikColors, sizeof(_tovikColors));
	setVerbPanelColors();
	static const int kAnims[] = {1132, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_71_ROOM_DATA_OFFSETS;
	setRoomClickFix(138, 127, -1, true, 138);
	partMainSetExecuteAction(1, &TovikEngine::part71ExecuteAction);
	_updateRoomBackground = &TovikEngine::part71UpdateBackground;
	part71ApplyObjectState();
	copyLayerToScreen(_roomLayerSurface);
	// Clearing the counter means no thunder is pending on entry.
	_roomAnimCounter = 0;
	darkenPalette(_targetPalette, 0xC0, 0xCF, 10);
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		placeHero(319, 138, 4, 0);
		_walkData[0].clipWidth = 15;
		walkPlacedHero(276, 123, false);
	}
	enterPartLoop();
	while (_currentPart == 710 && !_loadPending)
		runPartLoop();
	memcpy(_targetPalette, _currentPalette, 624);
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part71ApplyObjectState() {
	// The object picture is 5 pixels wide and 6 rows high, from offset 5130 once taken and 5100
	// before.
	copyArea(_roomLayer, kObjectSpot, kScreenWidth, _animFramesBuffer + (objectState(101) ? 5130 : 5100), 5, 5, 6,
	         false);
	part71NameObject();
}

void TovikEngine::part71NameObject() {
	// Name string 400 is used once looked at and 449 before. A null string leaves the name
	// unchanged.
	if (const char *name = getString(objectState(102) ? 400 : 449))
		copyText(_roomObjectNames[2], sizeof(_roomObjectNames[2]), name);
}

void TovikEngine::part71ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part71ExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSay(Common::Array<DialogueText>{{201, 1, 993}, {202, 1, 994}, {203, 1, 995}});
		break;
	case 102:
		part71TakeObject();
		break;
	case 103:
		part71Look();
		break;
	case 104:
		tovikSay(Common::Array<DialogueText>{{208, 1, 997}, {209, 1, 998}, {210, 1, 999}});
		break;
	case 105:
		_currentPart = 681;
		break;
	case 106:
		tovikSay(Common::Array<DialogueText>{{212, 1, 1000}, {213, 1, 1001}, {214, 1, 1002}});
		break;
	case 107:
		tovikSay(Common::Array<DialogueText>{{216, 1, 1003}, {217, 2, 1004}});
		break;
	default:
		error("part71ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part71Look() {
	if (objectState(102) != 0) {
		tovikSay(222, 2, 1006);
		return;
	}
	tovikSay(220, 2, 1005);
	objectState(102) = 1;
	part71NameObject();
}

// An object not yet looked at gets the look line first. If that line is interrupted, nothing is
// taken. Any failed frame wait also stops before the object goes to the inventory.
void TovikEngine::part71TakeObject() {
	if (objectState(102) == 0) {
		if (!sayAndWait({{220, 2, 1005}}))
			return;
		objectState(102) = 1;
	}
	for (int f : {0, 1700, 3400})
		if (!showAndWait(kTakeSpot, f, 34, 50, 91, kAnimBlendHiddenHero))
			return;
	addObjectToInventory(25, 60);
	objectState(101) = 1;
	part71ApplyObjectState();
	tovikSay(204, 3, 996);
	objectState(107) = 1;
}

// Two flashes of 15 ticks with a 5-tick gap, restoring colours 1 to 207 from the saved copy each
// time.
void TovikEngine::part71Lightning() {
	uint8 normal[624], flash[624];
	memcpy(normal, _currentPalette, sizeof(normal));
	memcpy(flash, normal, sizeof(flash));
	lightningColors(flash);
	for (int i = 0; i < 2; i++) {
		memcpy(_currentPalette, flash, sizeof(flash));
		setPaletteRange(1, 207);
		waitForTimer(15, true, 0);
		memcpy(_currentPalette, normal, sizeof(normal));
		setPaletteRange(1, 207);
		if (i == 0)
			waitForTimer(5, true, 0);
	}
	// Starting the counter at 1 begins the thunder countdown in part71UpdateBackground.
	_roomAnimCounter = 1;
}

void TovikEngine::part71UpdateBackground() {
	if (_gameTicks != 0)
		return;
	if (_rnd.getRandomNumber(99) == 0)
		part71Lightning();
	// The counter rises once per tick-0 call, so thunder sounds nine calls after the flash, when
	// it goes from 1 to 10.
	if (_roomAnimCounter != 0 && ++_roomAnimCounter >= 10) {
		playSound(42, 1);
		_roomAnimCounter = 0;
	}
}

} // namespace Tovik
