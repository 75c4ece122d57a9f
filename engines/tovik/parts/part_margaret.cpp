// Meanwhile, Margaret: eight short scenes of three lines, played one after
// another as the story goes on.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Three resource numbers per edition: partMargaret draws the scene picture from scenes, and
// partMargaretUpdateDialogue draws head frames with heads - 1 and headTable.
struct MargaretBanks {
	int scenes; // frame table of the scene pictures, data from byte 0
	int heads;  // data of the head frames
	int headTable;
};

const MargaretBanks kCdBanks = {10853, 10869, 55433};
const MargaretBanks kFloppyBanks = {10408, 10424, 58170};

// One row per scene, indexed by scene - 1; each line goes to ADD_DIALOGUE_TEXT as number, count
// and sound.
const DialogueText kMargaretLines[8][3] = {
    {{223, 1, 1118}, {224, 1, 1119}, {225, 1, 1120}}, {{201, 1, 1097}, {202, 1, 1098}, {203, 1, 1099}},
    {{204, 1, 1100}, {205, 1, 1101}, {206, 1, 1102}}, {{207, 1, 1103}, {208, 1, 1104}, {209, 1, 1105}},
    {{210, 1, 1106}, {211, 1, 1107}, {212, 1, 1108}}, {{213, 2, 1109}, {215, 1, 1110}, {216, 1, 1111}},
    {{217, 1, 1112}, {218, 1, 1113}, {219, 1, 1114}}, {{220, 1, 1115}, {221, 1, 1116}, {222, 1, 1117}},
};

} // namespace

// Progress 0 to 7 picks scenes 1 to 8, so progress 3 plays scene 4; progress 8 and above, or a
// negative value, falls back to scene 1.
int margaretSceneFor(int progress) {
	return progress >= 0 && progress <= 7 ? progress + 1 : 1;
}

void TovikEngine::partMargaretUpdateDialogue(int action) {
	const MargaretBanks &banks = isFloppy() ? kFloppyBanks : kCdBanks;
	// Each scene owns five head frames: scene 3 starts at 5 * 2 + 1 = 11, and action 2 adds 0 to 4
	// for a frame in 11..15. Any other action draws nothing.
	const int first = 5 * (CLIP<int>(_margaretScene, 1, 8) - 1) + 1;
	if (action == 1)
		drawBankFrame(banks.heads - 1, banks.headTable, first, false);
	else if (action == 2)
		drawBankFrame(banks.heads - 1, banks.headTable, first + (int)_rnd.getRandomNumber(4), false);
}

void TovikEngine::partMargaret() {
	// Saving stays off until one of the two returns restores it.
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(8, false);
	_gameState.enableLight = 1;
	const int progress = objectState(111);
	if (progress > 8)
		warning("partMargaret() scene count %d is past the last scene", progress);
	_margaretScene = margaretSceneFor(progress);
	const MargaretBanks &banks = isFloppy() ? kFloppyBanks : kCdBanks;

	loadRoomData(154, 153, 156, 155, 152);
	static const int kAnims[] = {148, 149, 150, 151, 0};
	loadAnimData(kAnims, 0);
	copyLayerToScreen(_roomLayerSurface);
	_updateDialogueCallback = &TovikEngine::partMargaretUpdateDialogue;
	drawBankFrame(-1, banks.scenes, _margaretScene, false);
	// A black current palette makes fadeIn start from black.
	memset(_currentPalette, 0, sizeof(_currentPalette));
	fadeIn(768);
	_gameState.walkInProgress = false;

	for (const DialogueText &line : kMargaretLines[_margaretScene - 1])
		ADD_DIALOGUE_TEXT(line.num, line.count, line.sound);
	SET_DIALOGUE_TEXT(1, 3);
	int x = 200, y = 73;
	uint8 color[3] = {63, 32, 0};
	if (isFloppy()) {
		x = 121;
		y = 62;
		// The floppy edition takes the text colour from entry 201 of the target palette.
		memcpy(color, _targetPalette + 201 * 3, 3);
	}
	startCutsceneDialogue(x, y, color[0], color[1], color[2]);
	waitForEndOfCutsceneDialogue(x, y, color[0], color[1], color[2]);
	if (!sceneInterrupted())
		waitForTimer(255, true, 0);
	// Cleared before either return so no later dialogue draws these heads.
	_updateDialogueCallback = nullptr;
	if (sceneInterrupted()) {
		_canSaveGame = canSave;
		return;
	}

	// Progress counts only scenes played to the end and stops at 255.
	if (objectState(111) < 255)
		objectState(111)++;
	memcpy(_targetPalette, _currentPalette, isFloppy() ? 208 * 3 : sizeof(_targetPalette));
	fadeOut(768);
	if (!isFloppy())
		memset(_screenLayer, 0, kRoomSize);
	// Panels are restored only while progress is at most 8 and the part is not 331.
	if (objectState(111) <= 8 && _currentPart != 331) {
		setupDefaultPalette();
		setVerbPanelColors();
		setInventoryPanelColors();
		drawVerbsPanel();
		drawInventory(_inventoryInfo.firstVisible(), 0);
	}
	_canSaveGame = canSave;
}

} // namespace Tovik
