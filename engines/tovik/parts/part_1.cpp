// Part 1: outside the window of the hero's room, with the pigeons.

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Sets up and runs one room: part1 loads its resources, registers part1ExecuteAction for verb
// handling, then picks an entry scene by _currentPart before handing control to the part loop.
// Part 10 walks the hero in and closes the window, 11 plays the pigeons cutscene, and 12 shakes
// the room. Each scene helper checks sceneInterrupted after every wait and stops at once. The
// cutscenes set _currentPart to a new part only when they run to the end.
const RoomDataOffsets PART_01_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 103, 3155, 209, 179, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Linear offset of row 71, column 89 in a 320-pixel-wide layer; every window-closing hero frame is
// drawn there.
constexpr int kHeroSpot = 71 * 320 + 89;

} // namespace

void TovikEngine::part1() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(950);
	loadRoomData(953, 952, 955, 954, 951);
	static const int kAnims[] = {956, 957, 958, 959, 960, 961, 962, 963, 0};
	loadAnimData(kAnims, 0);
	_roomDataOffsets = PART_01_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(60, 0, 276, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part1ExecuteAction);
	copyLayerToScreen(_roomLayerSurface);
	// The entry scenes play only when restoreRoomAfterLoad returns false.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		if (_currentPart == 10) {
			fadeIn(768);
			// The hero starts at (108,113) with clip and scale set by hand, is drawn once from
			// index 0, then both walk indices are set to 1.
			placeHero(108, 113, 2, 0);
			_walkData[0].clipWidth = 24;
			_walkData[0].scaledHeight = 40;
			_walkData[0].scale = 40;
			_walkDataCurrentIndex = 0;
			moveTovik(2, 0);
			_walkDataLastIndex = _walkDataCurrentIndex = 1;
			part1CloseWindow();
		} else if (_currentPart == 11) {
			part1PigeonsCutscene();
		} else if (_currentPart == 12) {
			part1ShakeRoom();
		}
	}
	enterPartLoop();
	// The loop continues while _currentPart stays in 10..12; any other part number or a pending
	// load ends it.
	while (_currentPart >= 10 && _currentPart <= 12 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	// There is no fade when a load is pending; an exit to part 255 uses the 768 fade and every
	// other exit uses 624.
	if (!_loadPending)
		fadeOut(_currentPart == 255 ? 768 : 624);
}

void TovikEngine::part1ShakeRoom() {
	// The target palette is copied straight into the current one and applied, so the room appears
	// at full colour with no fade-in.
	memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
	updatePalette(768);
	playRoomSound(12, 79);
	// 31 steps alternate the vertical shake offset: even i sets 1 and odd i sets 0, so the loop
	// ends on offset 1 at i = 30. The first wait is 15 ticks and the rest are 16.
	for (int i = 0; i < 31; i++) {
		waitForTimer(i == 0 ? 15 : 16, true, 0);
		g_system->setShakePos(0, (i & 1) ? 0 : 1);
		if (sceneInterrupted())
			break;
	}
	if (!sceneInterrupted())
		waitForTimer(5, true, 0);
	// The offset is reset even after an interruption, so the screen is not left shifted.
	g_system->setShakePos(0, 0);
	if (sceneInterrupted())
		return;
	waitForTimer(16, true, 0);
	if (!sceneInterrupted())
		_currentPart = 23;
}

void TovikEngine::part1DrawPigeon() {
	// Redraws a 9x6 patch at row 114, column 36 from a source offset that is a multiple of 54
	// chosen by _rnd.
	drawAnimRect(114 * 320 + 36, 54 * (int)_rnd.getRandomNumber(3), 9, 6, false, kAnimBlendCopy);
}

void TovikEngine::part1CloseWindow() {
	// Hero frames run 216, 1420, 2624, 1420, each held 94 ticks with the pigeons redrawn before
	// the wait. An interruption skips the rest, including the two spoken lines.
	drawAnimRect(kHeroSpot, 216, 28, 43, false, kAnimBlendLitHero);
	playSound(2, 1);
	for (int picture : {1420, 2624}) {
		part1DrawPigeon();
		waitForTimer(94, true, 0);
		if (sceneInterrupted())
			return;
		drawAnimRect(kHeroSpot, picture, 28, 43, false, kAnimBlendLitHero);
	}
	part1DrawPigeon();
	waitForTimer(94, true, 0);
	if (sceneInterrupted())
		return;
	drawAnimRect(kHeroSpot, 1420, 28, 43, false, kAnimBlendLitHero);
	sayAndWait({{203, 1, 132}, {204, 1, 133}});
}

void TovikEngine::part1PigeonsCutscene() {
	drawAnimRect(67 * 320 + 182, 6233, 16, 13, false, kAnimBlendCopy);
	drawAnimRect(14 * 320 + 15, 43001, 218, 40, false, kAnimBlendCopy);
	memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
	updatePalette(768);
	// waited holds the count of the last event, so each wait covers only the gap since then.
	// Events fall at counts 31, 61, 63, 95, 125, 127 and so on, giving waits of 31, 30, 2, 32, 30,
	// 2. The last event is at 991, so the final wait is 9 and the total is 1000 ticks.
	int waited = 0;
	for (int count = 0; count < 1000; count++) {
		const int c = count % 64;
		if (c != 31 && c != 63 && c != 61)
			continue;
		waitForTimer(count - waited, true, 0);
		waited = count;
		if (sceneInterrupted())
			return;
		// At c = 61 a 5x4 patch at row 68, column 187 changes. At 31 and 63 a full-width band of
		// 38 rows from row 89 is redrawn from a source chosen in steps of 12160.
		if (c == 61) {
			drawAnimRect(68 * 320 + 187, 42921 + 20 * (int)_rnd.getRandomNumber(3), 5, 4, false, kAnimBlendCopy);
		} else {
			const int band = 6441 + 12160 * (int)_rnd.getRandomNumber(2);
			drawAnimRect(89 * 320, band, 320, 38, false, kAnimBlendCopy);
		}
	}
	waitForTimer(1000 - waited, true, 0);
	if (!sceneInterrupted())
		_currentPart = 22;
}

void TovikEngine::part1ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part1ExecuteAction %d", action);
	// Indexed by action - 101. Entry 1 stays zero because action 102 takes the animation branch
	// and never reads the table.
	static const DialogueText kRemarks[8] = {{201, 2, 131}, {0, 0, 0},     {205, 1, 134}, {206, 2, 135},
	                                         {208, 1, 136}, {209, 1, 137}, {210, 1, 138}, {211, 2, 139}};
	// Two hero frames are shown through sceneFrame; the part changes to 20 only if both complete.
	if (action == 102) {
		drawAnimRect(65 * 320 + 180, 3828, 24, 41, false, kAnimBlendLitHero);
		if (!sceneFrame())
			return;
		drawAnimRect(65 * 320 + 180, 4812, 24, 41, false, kAnimBlendLitHero);
		if (sceneFrame())
			_currentPart = 20;
	} else if (action >= 101 && action <= 108) {
		const DialogueText &t = kRemarks[action - 101];
		tovikSay(t.num, t.count, t.sound);
	} else {
		// An unknown action here only logs a warning and play goes on.
		warning("part1ExecuteAction unhandled action %d", action);
	}
}

} // namespace Tovik
