// Part 70: the map, leading to part 50, part 72, Boris's room and the lighthouse.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the map screen. The hero is not drawn here: each of actions 101 to 104 sends the game to
// another part through mapDestination. The lighthouse picture depends on object state 105, and
// palette entries 0xC0 to 0xCF cycle every 32 ticks while the part stays 700.
const RoomDataOffsets PART_70_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 3, 12, 15, 187, 3063, 79, 155, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kLighthouseSpot = 6 * kScreenWidth + 265;

} // namespace

// Maps actions 101 to 104 in order to parts 501, 720, 680 and 810. Example: 102 gives 720.
// Anything else gives -1.
int mapDestination(int action) {
	static const int16 kCodes[4] = {501, 720, 680, 810};
	return action >= 101 && action <= 104 ? kCodes[action - 101] : -1;
}

void TovikEngine::part70() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 2;
	loadActionData(1095);
	loadRoomData(1099, 1098, 1101, 1100, 1097);
	setVerbPanelColors();
	static const int kAnims[] = {1096, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_70_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, -1, -1, false, 143);
	partMainSetExecuteAction(1, &TovikEngine::part70ExecuteAction);
	_updateRoomBackground = &TovikEngine::part70UpdateBackground;
	// Draws a picture 55 pixels wide and 39 rows high, from buffer offset 2145 when object state
	// 105 is set and from 0 otherwise.
	copyArea(_roomLayer, kLighthouseSpot, kScreenWidth, _animFramesBuffer + (objectState(105) ? 2145 : 0), 55, 55, 39,
	         false);
	copyLayerToScreen(_roomLayerSurface);
	if (!restoreRoomAfterLoad(false, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		// The hero is not drawn on the map; his walk data only keep him out of the way.
		_walkData[0].x = 160;
		_walkData[0].y = 133;
		_walkData[0].scaledHeight = 49;
		_walkData[0].scale = 49;
		_walkDataLastIndex = 1;
		_walkDataCurrentIndex = 1;
	}
	enterPartLoop();
	while (_currentPart == 700 && !_loadPending)
		runPartLoop();
	memcpy(_targetPalette, _currentPalette, 624);
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part70ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part70ExecuteAction %d", action);
	const int code = mapDestination(action);
	// -1 is the only value mapDestination gives outside its table, so only unknown actions reach
	// the error.
	if (code < 0)
		error("part70ExecuteAction unhandled action %d", action);
	_currentPart = (int16)code;
}

void TovikEngine::part70UpdateBackground() {
	// Once every 32 ticks, the colours 0xC0 to 0xCF are rotated and sent to the display palette.
	if (_gameTicks % 32 == 0) {
		scrollPalette(0xC0, 0xCF);
		setPaletteRange(0xC0, 0xCF);
	}
}

} // namespace Tovik
