// Part 16: the room with the flask, and the photo scene in which Harrison
// and Margaret meet.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the flask room. part16 loads it and, after the entry walk, plays the photo scene when
// objects 66 and 77 and an inventory byte show it is due. part16ExecuteAction handles taking the
// flask, a remark and leaving for part 261. The photo scene blocks saving, runs part33 and then
// partMargaret until object 111 reaches 9, and plays the Harrison and Margaret frames and lines
// from one bank. It then fades in the photo, adds it to the inventory, sets object 66 to 3 so the
// entry test fails afterwards, and moves to part 261.
const RoomDataOffsets PART_16_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 29, 34, 35, 171, 2907, 59, 135, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kFlaskAt = 63 * kScreenWidth + 172;
// Flask frames are 23 × 49 = 1127 bytes, so kFlaskGone is the second frame.
constexpr int kFlaskInPlace = 0, kFlaskGone = 1127;
constexpr int kFlaskW = 23, kFlaskH = 49;
// The bank of Harrison and Margaret: data from byte 2254, its table 26218 bytes further.
constexpr int kBankData = 2253, kBankTable = 2254 + 26218;

constexpr int kHarrisonX = 175, kHarrisonY = 78;
constexpr int kMargaretX = 88, kMargaretY = 69;

} // namespace

void TovikEngine::part16LoadRoomPictures() {
	loadRoomData(145, 144, 147, 146, 143);
	static const int kAnims[] = {140, 141, 142, 0};
	loadAnimData(kAnims, 0);
}

void TovikEngine::part16() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	part16LoadRoomPictures();
	loadActionData(139);
	_roomDataOffsets = PART_16_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 248, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part16ExecuteAction);
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		if (walkHeroIn(0, 135, 2, 90, 135) && objectState(66) == 2 && _inventoryInfo.bytes[36 + 35] != 0 &&
		    objectState(77) == 1)
			part16PhotoCutscene();
		enterPartLoop();
	}
	while (_currentPart == 160 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part16ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part16ExecuteAction %d", action);
	switch (action) {
	case 101:
		part16TakeFlask();
		break;
	case 102:
		tovikSay(208, 2, 730);
		break;
	case 103:
		_currentPart = 261;
		break;
	default:
		error("part16ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part16TakeFlask() {
	if (objectState(53) == 1) {
		tovikSay(207, 1, 729);
		return;
	}
	if (!sayAndWait({{201, 1, 726}, {202, 2, 727}}) ||
	    !showAndWait(kFlaskAt, kFlaskInPlace, kFlaskW, kFlaskH, 120) ||
	    !showAndWait(kFlaskAt, kFlaskGone, kFlaskW, kFlaskH, 120))
		return;
	addObjectToInventory(20, 55);
	objectState(53) = 1;
	if (_edition == 1)
		_stepCounter++;
	tovikSay(204, 3, 728);
}

void TovikEngine::part16DrawFrames(int first, int last, int ticks) {
	// Stops at the first interruption, so callers check sceneInterrupted afterwards.
	for (int k = first; k <= last && !sceneInterrupted(); k++) {
		drawBankFrame(kBankData, kBankTable, k);
		wait(ticks);
	}
}

void TovikEngine::part16UpdateMargaretHarrisonDialogue(int action) {
	// _harrisonPose picks the frame set. Pose 0 idles on 34 and talks on 30 to 34; pose 1 idles on
	// 48 and talks on 44 to 48, because getRandomNumber(4) gives 0 to 4.
	const int idle = _harrisonPose == 0 ? 34 : 48;
	const int talk = _harrisonPose == 0 ? 30 : 44;
	if (action == 1)
		drawBankFrame(kBankData, kBankTable, idle);
	else if (action == 2)
		drawBankFrame(kBankData, kBankTable, talk + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part16UpdateMargaretDialogue(int action) {
	if (action == 1)
		drawBankFrame(kBankData, kBankTable, 49);
	else if (action == 2)
		drawBankFrame(kBankData, kBankTable, 49 + (int)_rnd.getRandomNumber(3));
}

void TovikEngine::part16PhotoCutscene() {
	// A game saved in the middle of the scene could not come back into it:
	// no saving until it is over.
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	part16PlayPhotoCutscene();
	_canSaveGame = canSave;
}

void TovikEngine::part16PlayPhotoCutscene() {
	fillScreenRows(144, 56, 0);
	if (!sayAndWait({{210, 1, 731}, {211, 1, 732}, {212, 1, 733}, {213, 2, 734}}) ||
	    !walkHero(90, 135, 200, 143))
		return;
	// The hero goes down the stairs out of the picture.
	if (!climbDown(200, 143, 3, 16))
		return;
	fadeOut(768);
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(8, false);
	_currentPart = 331;
	part33();
	if (sceneInterrupted())
		return;
	// Entries 208 to 255 are blacked out before the Margaret scenes, and the default palette comes
	// back after them.
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(208, 255);
	// Each call plays the next Margaret scene; a count past the last one
	// from a damaged game ends after one scene.
	do
		partMargaret();
	while (!sceneInterrupted() && objectState(111) < 9);
	if (sceneInterrupted())
		return;

	setupDefaultPalette();
	setVerbPanelColors();
	setInventoryPanelColors();
	part16LoadRoomPictures();
	copyLayerToScreen(_roomLayerSurface);
	fadeIn(768);
	if (!wait(255))
		return;
	part16DrawFrames(1, 29, 25);
	if (sceneInterrupted())
		return;
	_harrisonPose = 0;
	cutsceneLines(kHarrisonX, kHarrisonY, 0, 58, 40, {{215, 1, 735}, {216, 1, 736}, {217, 1, 737}},
	              &TovikEngine::part16UpdateMargaretHarrisonDialogue);
	part16DrawFrames(35, 41, 35);
	if (sceneInterrupted())
		return;
	cutsceneLines(kMargaretX, kMargaretY, 63, 32, 0, {{218, 2, 738}}, &TovikEngine::part16UpdateMargaretDialogue);
	part16DrawFrames(42, 43, 35);
	if (sceneInterrupted())
		return;
	_harrisonPose = 1;
	cutsceneLines(kHarrisonX, kHarrisonY, 0, 58, 40, {{220, 1, 739}, {221, 1, 740}},
	              &TovikEngine::part16UpdateMargaretHarrisonDialogue);
	if (sceneInterrupted())
		return;
	cutsceneLines(kMargaretX, kMargaretY, 63, 32, 0, {{222, 2, 741}}, &TovikEngine::part16UpdateMargaretDialogue);
	if (sceneInterrupted())
		return;
	playSound(26, 1);
	part16DrawFrames(53, 61, 35);
	if (sceneInterrupted())
		return;
	playSound(25, 1);
	for (int i = 0; i < 20; i++) {
		// Twenty random frames from 61 to 63, at 15 ticks each.
		drawBankFrame(kBankData, kBankTable, 61 + (int)_rnd.getRandomNumber(3));
		if (!wait(15))
			return;
	}
	playSound(27, 1);
	part16DisplayPhoto();
	for (int i = 0; i < 3; i++)
		if (!wait(255))
			return;

	// The photo joins the inventory; the panel shows it when a room draws it next.
	addObjectToInventory(19, 54, false);
	objectState(54) = 1;
	objectState(66) = 3;
	if ((_gameFlags & kGameFlagAdlib) && !isFloppy())
		playMusic(3, true);
	_currentPart = 261;
}

void TovikEngine::part16DisplayPhoto() {
	// Entries 1 to 207 start white at 63. Step i lowers by one every channel whose target is at
	// most i and still below the current value. A channel with target 0 starts falling at step 1
	// and reaches 0 at step 63; target 20 waits until step 20 and stops at 20 after 43 steps;
	// target 63 never moves.
	memset(_currentPalette + 3, 63, 207 * 3);
	setPaletteRange(1, 207);
	loadDataInto(330, _screenLayer, kScreenWidth * 200);
	loadDataInto(331, _targetPalette, sizeof(_targetPalette));
	for (int i = 1; i <= 63; i++) {
		for (int c = 3; c < 208 * 3; c++)
			if (_targetPalette[c] <= i && _targetPalette[c] < _currentPalette[c])
				_currentPalette[c]--;
		setPaletteRange(1, 207);
		if (!wait(-1))
			return;
	}
}

} // namespace Tovik
