// Part 75: the meanwhile scene with Philip.

#include "common/debug.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Plays the meanwhile scene with Philip, with saving held off. Dialogue colours are 255 and 0
// during the scene and are set back to 0xF0 and 0xF1 afterwards. Frames are drawn from a bank
// through part75Frame, spoken lines animate the head through part75UpdatePhilipDialogue, and the
// closing lines run as timed frame sequences. Unless interrupted, the game continues at part 122.
constexpr int kBankTable = 24173;

} // namespace

void TovikEngine::part75() {
	SavingOff saving(*this);
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(8, false);
	partMainMeanwhile(299);
	_dialogueColors[1] = 0;
	_dialogueColors[0] = 255;
	_gameState.enableLight = 1;
	loadRoomData(6, 5, 8, 7, 4);
	static const int kAnims[] = {2, 3, 0};
	loadAnimData(kAnims, 0);
	copyLayerToScreen(_roomLayerSurface);
	_updateDialogueCallback = &TovikEngine::part75UpdatePhilipDialogue;
	part75Frame(2);
	part75Frame(8);
	// A zeroed current palette makes the fade-in start from black.
	memset(_currentPalette, 0, sizeof(_currentPalette));
	fadeIn(768);
	_gameState.walkInProgress = false;
	part75Play();
	_updateDialogueCallback = nullptr;
	_dialogueColors[0] = 0xF0;
	_dialogueColors[1] = 0xF1;
	_gameState.dialogueTextRunning = false;
	if (!sceneInterrupted())
		_currentPart = 122;
	fadeOut(768);
}

void TovikEngine::part75Play() {
	const DialogueCallback head = &TovikEngine::part75UpdatePhilipDialogue;
	cutsceneSayWithCallback(187, 82, 63, 63, 0, Common::Array<DialogueText>{{201, 1, 1156}, {202, 2, 1157}, {204, 1, 1158}},
	                        head);
	if (sceneInterrupted())
		return;
	// Frames 9 and 10 alternate five times, then 11 to 17 follow, 30 ticks each.
	static const int kFirstRun[17] = {9, 10, 9, 10, 9, 10, 9, 10, 9, 10, 11, 12, 13, 14, 15, 16, 17};
	for (int f : kFirstRun)
		if (!part75FrameAndWait(f, 30))
			return;
	cutsceneSayWithCallback(187, 82, 63, 63, 0, Common::Array<DialogueText>{{205, 1, 1159}, {206, 1, 1160}}, head);
	if (sceneInterrupted())
		return;
	for (int f = 18; f <= 31; f++)
		if (!part75FrameAndWait(f, 15))
			return;
	// The last three lines have no speech: each stays until its run is over.
	part75StartLine(208);
	playSound(62, 1);
	for (int i = 0; i < 36; i++)
		if (!part75FrameAndWait(32 + i % 4, 15))
			return;
	restoreDialogueRect();
	part75StartLine(209);
	if (!part75FrameAndWait(36, 255) || !part75FrameAndWait(37, 140))
		return;
	restoreDialogueRect();
	part75StartLine(210);
	// getRandomNumber(3) gives 0 to 3, so frames 38 to 41 are drawn.
	for (int i = 0; i < 40; i++)
		if (!part75FrameAndWait(38 + (int)_rnd.getRandomNumber(3), 30))
			return;
	restoreDialogueRect();
}

// Starts the line without waiting, so frames can run under it; restoreDialogueRect removes it
// afterwards.
void TovikEngine::part75StartLine(int text) {
	cutsceneSayStart(187, 82, 63, 63, 0, text, 1, 0);
}

void TovikEngine::part75Frame(int n) {
	drawBankFrame(-1, kBankTable, n, false);
}

// The caller stops the sequence when wait returns false.
bool TovikEngine::part75FrameAndWait(int n, int ticks) {
	part75Frame(n);
	return wait(ticks);
}

// Action 1 draws rest frame 3 and action 2 draws a random frame 3 to 7.
void TovikEngine::part75UpdatePhilipDialogue(int action) {
	if (action == 1)
		part75Frame(3);
	else if (action == 2)
		part75Frame(3 + (int)_rnd.getRandomNumber(4));
}

} // namespace Tovik
