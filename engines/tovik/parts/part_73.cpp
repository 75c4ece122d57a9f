// Part 73: the talk before the meanwhile card, then Laura and her friend.

#include "common/debug.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Plays a cutscene with saving held off by the SavingOff guard for the whole call. It shows a
// talking head, walks the hero out, and moves inventory object 25 to the end of the list. It then
// shows the meanwhile card and runs part80, and finally restores the panels and sends the game to
// part 40. Any interruption returns at the next check, leaving later steps undone.
constexpr int kHeadSpot = 55 * kScreenWidth + 157;
// Byte size of one head frame; frame k starts k times this far into the animation buffer.
constexpr int kHeadSize = 26 * 53;

} // namespace

void TovikEngine::part73Cutscene() {
	SavingOff saving(*this);
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(8, false);
	_gameState.enableLight = 1;
	loadRoomData(1180, 1179, 1182, 1181, 1178);
	memcpy(_targetPalette + 0xC0 * 3, _tovikColors, sizeof(_tovikColors));
	static const int kAnims[] = {1177, 0};
	loadAnimData(kAnims, 0);
	copyLayerToScreen(_roomLayerSurface);
	fillScreenRows(144, 56, 0);
	part73UpdateDialogue(1);
	placeHero(195, 107, 4, 0);
	_walkDataLastIndex = 1;
	_walkDataCurrentIndex = 0;
	moveTovik(4, 0);
	fadeIn(768);
	_gameState.walkInProgress = false;
	const DialogueCallback head = &TovikEngine::part73UpdateDialogue;
	cutsceneSayWithCallback(170, 50, 63, 14, 19, Common::Array<DialogueText>{{201, 2, 928}}, head);
	// Each check stops the scene if a line or the walk out was interrupted.
	if (sceneInterrupted() || !sayAndWait({{203, 1, 929}, {204, 2, 930}}))
		return;
	cutsceneSayWithCallback(170, 50, 63, 14, 19, Common::Array<DialogueText>{{206, 2, 931}, {208, 2, 932}}, head);
	if (sceneInterrupted() || !sayAndWait({{210, 1, 933}, {211, 1, 934}}) || !walkHeroOut(195, 107, 319, 123))
		return;
	objectState(8) = 1;
	partMainUpdateObjectState(8);
	// Object 25 goes to the end of the list, on the page that shows it.
	InventoryInfo &inv = _inventoryInfo;
	// Byte 25 + 35 holds object 25's list position. If the list has fewer than 36 entries, the
	// object is appended and the first visible slot moves to the page of 7 that holds it. Example:
	// count 9 gives 1 + 7 * 1 = 8.
	removeInventoryEntry(25 + 35);
	if (inv.count() < 36) {
		inv.count()++;
		inv.slot(inv.count()) = 25;
		inv.bytes[25 + 35] = inv.count();
		inv.firstVisible() = (uint8)(1 + 7 * ((inv.count() - 1) / 7));
	}
	fadeOut(624);
	partMainMeanwhile(1183);
	if (sceneInterrupted())
		return;
	part80();
	if (sceneInterrupted())
		return;
	setupDefaultPalette();
	setVerbPanelColors();
	setInventoryPanelColors();
	drawVerbsPanel();
	drawInventory(inv.firstVisible(), 0);
	_currentPart = 40;
	_currentAction.verb = 1;
	objectState(107) = 0;
}

// Action 1 draws rest frame 0 and action 2 draws a random frame 0 to 4; other actions draw
// nothing.
void TovikEngine::part73UpdateDialogue(int action) {
	int frame;
	if (action == 1)
		frame = 0;
	else if (action == 2)
		frame = (int)_rnd.getRandomNumber(4);
	else
		return;
	copyArea(_screenLayer, kHeadSpot, kScreenWidth, _animFramesBuffer + kHeadSize * frame + 26, 26, 26, 52, false);
}

} // namespace Tovik
