// Part 18: the room with the grating and the tap.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_18_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 34, 49, 55, 281, 3367, 179, 255, 86, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// These are screen offsets, row times width plus column: the slug frames at column 40, row 93 and
// the tap frames at column 238, row 83.
constexpr int kSlugAt = 93 * kScreenWidth + 40;
constexpr int kTapAt = 83 * kScreenWidth + 238;

} // namespace

// This is used both on entry and after the slug scene, because part19 replaces the loaded room,
// animation and action data.
void TovikEngine::part18LoadRoom() {
	loadRoomData(124, 123, 126, 125, 122);
	static const int kAnims[] = {120, 121, 0};
	loadAnimData(kAnims, 0);
	loadActionData(108);
	_roomDataOffsets = PART_18_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part18ExecuteAction);
}

void TovikEngine::part18() {
	// Code 181 is no entry of its own: it plays as 180.
	if (_currentPart == 181)
		_currentPart = 180;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	part18LoadRoom();
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		walkHeroIn(319, 142, 4, 295, 142);
		enterPartLoop();
	}
	while (_currentPart == 180 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part18ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part18ExecuteAction %d", action);
	static const struct {
		int action;
		DialogueText text;
		int x, y, r, g, b; // x 0: the hero says it
	} kLines[] = {
	    {101, {201, 1, 896}, 0, 0, 0, 0, 0},         {102, {202, 1, 897}, 0, 0, 0, 0, 0},
	    {103, {205, 1, 899}, 99, 54, 43, 63, 0},     {104, {206, 1, 900}, 132, 55, 63, 42, 0},
	    {105, {207, 1, 901}, 167, 56, 0, 42, 42},    {106, {208, 1, 902}, 0, 0, 0, 0, 0},
	    {107, {209, 1, 903}, 0, 0, 0, 0, 0},         {108, {210, 1, 904}, 0, 0, 0, 0, 0},
	};
	// Actions 101 to 108 are looked up in the table first. An x of 0 makes the hero speak, and any
	// other x gives a speaker at that position and colour.
	for (const auto &l : kLines) {
		if (l.action != action)
			continue;
		if (l.x)
			cutsceneSay(l.x, l.y, l.r, l.g, l.b, l.text.num, l.text.count, l.text.sound);
		else
			tovikSay(l.text.num, l.text.count, l.text.sound);
		return;
	}
	switch (action) {
	case 109:
		part18UseSlugOnGrating();
		break;
	case 110:
		_currentPart = 252;
		break;
	case 111:
		part18UseBottleOnTap();
		break;
	default:
		error("part18ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part18UseBottleOnTap() {
	const uint8 bottle = objectState(1);
	// A bottle state of 0 or 2 is refused with its own line, and only other states fill the
	// bottle.
	if (bottle == 0 || bottle == 2) {
		if (bottle == 0)
			tovikSay(211, 1, 905);
		else
			tovikSay(212, 1, 906);
		return;
	}
	drawAnimRect(kTapAt, 0xF0A, 28, 29, false, kAnimBlendCopy);
	playRoomSound(47, 71);
	const int ticks = isFloppy() ? 120 : 200;
	// There are two waits of 120 ticks on floppy or 200 otherwise, so 240 or 400 ticks in all. An
	// interrupt in either one leaves the bottle state unchanged.
	if (!wait(ticks) || !wait(ticks))
		return;
	drawAnimRect(kTapAt, 0xBDE, 28, 29, false, kAnimBlendCopy);
	tovikSay(213, 2, 907);
	objectState(1) = 2;
	partMainUpdateObjectState(1);
}

void TovikEngine::part18UseSlugOnGrating() {
	// The two slug frames are 31x48 pixels, each shown for 120 ticks.
	if (!showAndWait(kSlugAt, 0x1F, 31, 48, 120) || !showAndWait(kSlugAt, 0x60E, 31, 48, 120))
		return;
	// part19 is called directly with code 191 and changes _currentPart to 180. The saved code is
	// restored only after the scene, the room reload and the panel redraw.
	const int16 kept = _currentPart;
	_currentPart = 191;
	fadeOut(768);
	part19();
	// A quit or a load during the scene keeps its own part code.
	if (sceneInterrupted())
		return;
	// part19SlugCutscene saved this room's screen in the mask layer, so copying it back restores
	// the grating view before part 18's data is reloaded.
	copyLayerToScreen(_roomMaskLayerSurface);
	part18LoadRoom();
	// Rows 144 to 199 are blanked so the verb panel and inventory can be redrawn, with object 53
	// removed.
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(1, 0);
	removeObjectFromInventory(53);
	fadeIn(768);
	_currentPart = kept;
	tovikSay(215, 1, 908);
}

} // namespace Tovik
