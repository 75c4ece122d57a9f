// Part 5: the left screen of the photographer's street, with the paper, and
// the pictures that parts 5 and 6 draw into each other's rooms.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_05_ROOM_DATA_OFFSETS = {
    {125, 5, 20, 4, 253, 262, 265, 437, 3313, 329, 405, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Object areas whose object is cleared once the paper is gone, so it can no longer be pointed at.
constexpr int kPaperAreas[4] = {24, 27, 28, 29};

} // namespace

// Copies 4x3 frame n from the anim buffer at 32256 + 12n (12 = 4 × 3 bytes per frame) onto the
// room layer at row 131, column 6; frame 0 is used while the paper lies there, frame 1 once it is
// gone.
void TovikEngine::part5And6DrawPaperFrame(int n) {
	copyArea(_roomLayer, 131 * 320 + 6, 320, _animFramesBuffer + 32256 + 12 * n, 4, 4, 3, false);
}

// Copies the 23x49 room-layer block under the photographer into the anim buffer at 56999, so
// part6ApplyObjectState can restore it when he leaves; it must run before he is drawn over it.
void TovikEngine::part5And6SavePhotographerBackground() {
	copyArea(_animFramesBuffer, 56999, 23, _roomLayer + 73 * 320 + 161, 320, 23, 49, false);
}

void TovikEngine::part5And6DrawPhotographer() {
	copyArea(_roomLayer, 73 * 320 + 161, 320, _animFramesBuffer + 38343, 23, 23, 49, false);
}

void TovikEngine::part5And6DrawTripod(bool toScreen) {
	copyArea(_roomLayer, 89 * 320 + 188, 320, _animFramesBuffer + 32340, 23, 23, 33, false);
	if (toScreen)
		drawAnimRect(89 * 320 + 188, 32340, 23, 33, false, kAnimBlendCopy);
}

// Camera frames are 7x6, so frame n starts 42n bytes after 32256.
void TovikEngine::part5And6DrawCamera(int n) {
	copyArea(_roomLayer, 83 * 320 + 196, 320, _animFramesBuffer + 32256 + 42 * n, 7, 7, 6, false);
}

void TovikEngine::part5RemovePaper() {
	part5And6DrawPaperFrame(1);
	for (int area : kPaperAreas)
		_roomObjectAreas[area].object = 0;
}

void TovikEngine::part5() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(10, false);
	_gameState.enableLight = 1;

	// Part 6's room, with the photographer's things as they stand, becomes
	// the strip that the scroll slides in.
	loadRoomData(272, 271, 274, 273, 270);
	setVerbPanelColors();
	setInventoryPanelColors();
	loadAnimPair(237, 238, 32256);
	loadAnimPair(239, 240, 33198);
	loadAnimPair(241, 242, 42851);
	if (_objectStates[62 - 1]) {
		part5And6SavePhotographerBackground();
		part5And6DrawPhotographer();
	}
	if (_objectStates[64 - 1])
		part5And6DrawTripod(false);
	if (_objectStates[63 - 1])
		part5And6DrawCamera(0);
	// Copies part 6's room layer from column 96 onward into the start of the anim buffer as the
	// scroll strip; this must follow the drawing of part 6's objects and precede the next
	// loadRoomData, which replaces the layer.
	copyArea(_animFramesBuffer, 0, kScrollStripWidth, _roomLayer + 96, 320, kScrollStripWidth, kRoomHeight, false);

	// Part 5's own room now replaces the layer; its anim pair is loaded at 32256 over part 6's,
	// and the paper frames used below come from it.
	loadRoomData(247, 246, 249, 248, 245);
	loadAnimPair(243, 244, 32256);
	partMainSetExecuteAction(1, &TovikEngine::part5ExecuteAction);
	_updateRoomBackground = &TovikEngine::part5UpdateBackground;
	if (_objectStates[61 - 1] == 0)
		part5And6DrawPaperFrame(0);
	else
		part5RemovePaper();
	loadActionData(234);
	_roomDataOffsets = PART_05_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);

	if (!restoreRoomAfterLoad(true, true)) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		// Only code 50 walks the hero in; code 51 comes from part 6's scroll, which has already
		// placed him.
		if (_currentPart == 50) {
			debugC(9, kDebugEngine, "Entering PART_05_HELPER_6");
			copyLayerToScreen(_roomLayerSurface);
			_currentAction.verb = 1;
			fadeIn(624);
			walkHeroIn(0, 141, 2, 51, 123);
		}
		enterPartLoop();
	}
	while (_currentPart >= 50 && _currentPart <= 52 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	stopSound();
	if (_loadPending)
		return;
	if (_currentPart == 255) {
		// Going on to part 60 after the scroll skips both the photographer's setup and the fade.
		fadeOut(768);
	} else if (_currentPart != 60) {
		// The photographer sets up his camera once the hero has gone.
		if (_objectStates[64 - 1] == 0)
			_objectStates[64 - 1] = _objectStates[63 - 1] = _objectStates[62 - 1] = 1;
		// Copies the first 208 palette entries (624 bytes, three per entry) from the target
		// palette so the fade-out starts from the target colours.
		memcpy(_currentPalette, _targetPalette, 624);
		fadeOut(624);
	}
}

void TovikEngine::part5UpdateBackground() {
	cycleRoomColors();
	if (!isFloppy() && _gameTicks == 0)
		playOutdoorSound();
	if (_gameFlags & kGameFlagAdlib)
		playSound(17, 1);
}

void TovikEngine::part5ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part5ExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSay(201, 2, 478);
		break;
	case 102:
		part5ScrollRight();
		break;
	case 103:
		part5TakePaper();
		break;
	case 104:
		tovikSay(203, 2, 479);
		break;
	case 105:
		_currentPart = 40;
		break;
	case 106:
		// Verb 5 on the carried object 3 reaches every room; this one has no answer.
		warning("part5ExecuteAction unhandled action %d", action);
		break;
	default:
		error("part5ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part5TakePaper() {
	// The frames must play to the end; an interrupted take leaves state 61 clear and the paper in
	// the room.
	if (!playRectFrames(32280, 1470, 30, 49, 86 * 320 + 6, 3))
		return;
	addObjectToInventory(21, 21 + 35);
	_objectStates[61 - 1] = 1;
	if (_edition == 1)
		_stepCounter++;
	part5RemovePaper();
}

void TovikEngine::part5ScrollRight() {
	int x = 0, y = 0;
	if (!runScroll({235, 236, 220, true, 28, 14, kScrollStripWidth, 205, -15, 49}, x, y))
		return;
	// runScroll returns the hero's end position; x is shifted left by 224 before he is placed
	// facing 2 and the part switches to 60.
	placeHero(x - 224, y, 2, 0);
	_currentPart = 60;
}

} // namespace Tovik
