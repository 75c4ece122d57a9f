// Part 74: the ship scene, a sailor and two captains; the lighthouse plays it
// in the middle of its lamp message.

#include "audio/mixer.h"
#include "common/debug.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Plays the ship cutscene with saving held off. It keeps the caller's background callback and
// target palette, then loads its own palette, screen and head frames. After an opening sound, nine
// lines follow, each with its speaker's head callback. At the end the caller's picture is drawn
// back centred between black borders, and the saved callback and palette are restored.
constexpr int kHeadBase = 49944, kHeadTable = 5566;
// Rest head frames for the sailor and the two captains; while talking, a random frame up to 4 past
// the rest frame is drawn.
constexpr int kSailorRest = 13, kCaptainARest = 3, kCaptainBRest = 8;

// A line's one or two texts; a second text left zero-initialised has num 0 and is skipped.
struct ShipLine {
	int frameBefore; // head frame drawn before the line, 0 none
	int speaker;     // 0 sailor, 1 captain A, 2 captain B
	DialogueText texts[2];
};

const ShipLine kLines[9] = {
    {0, 0, {{201, 1, 935}, {202, 1, 936}}}, {8, 2, {{203, 1, 937}}}, {3, 1, {{204, 1, 938}}},
    {2, 0, {{205, 1, 939}}},                {8, 2, {{206, 1, 940}}}, {3, 1, {{207, 1, 941}}},
    {0, 0, {{208, 1, 942}}},                {8, 2, {{209, 1, 943}}}, {3, 1, {{210, 1, 944}}},
};

} // namespace

void TovikEngine::part74ShipCutscene() {
	SavingOff saving(*this);
	const RoomCallback updater = _updateRoomBackground;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(4, false);
	_gameState.enableLight = 1;
	fadeOut(624);
	uint8 kept[624];
	memcpy(kept, _targetPalette, sizeof(kept));
	loadDataInto(1127, _targetPalette, sizeof(_targetPalette));
	loadDataInto(1128, _screenLayer, kScreenWidth * kScreenHeight);
	loadRoomData(0, 0, 0, 0, 1129);
	static const int kAnims[] = {1130, 0};
	loadAnimData(kAnims, kHeadBase);
	fadeIn(624);
	_updateRoomBackground = &TovikEngine::part74CycleColors;
	_gameState.walkInProgress = false;
	playSound(43, 1);
	// Colour cycling keeps running while the opening sound or speech plays, until both end or the
	// scene is interrupted.
	while (((_mixer && _mixer->isSoundHandleActive(_sfxHandle)) || isDialogueSpeechPlaying()) && !sceneInterrupted()) {
		part74CycleColors();
		waitForTimer(-1, true, 0);
	}
	static const DialogueCallback kHeads[3] = {&TovikEngine::part74UpdateSailorDialogue,
	                                           &TovikEngine::part74UpdateCaptainADialogue,
	                                           &TovikEngine::part74UpdateCaptainBDialogue};
	for (int i = 0; i < 9 && !sceneInterrupted(); i++) {
		const ShipLine &line = kLines[i];
		// Before the fourth line, head frame 1 is shown for 94 colour-cycled frames.
		if (i == 3) {
			part74DrawHead(1);
			for (int f = 0; f < 94 && !sceneInterrupted(); f++) {
				part74CycleColors();
				waitForTimer(-1, true, 0);
			}
		}
		if (line.frameBefore)
			part74DrawHead(line.frameBefore);
		Common::Array<DialogueText> texts;
		for (const DialogueText &t : line.texts)
			if (t.num)
				texts.push_back(t);
		const bool sailor = line.speaker == 0;
		cutsceneSayWithCallback(sailor ? 141 : 247, sailor ? 55 : 38, sailor ? 0 : 63, sailor ? 50 : 32, 63, texts,
		                        kHeads[line.speaker]);
	}
	// The caller's picture comes back between black borders, in its own colours.
	memcpy(_targetPalette, _currentPalette, 624);
	fadeOut(624);
	memcpy(_targetPalette, kept, sizeof(kept));
	memset(_dialogueSaveLayer, 0, kRoomSize);
	memset(_screenLayer, 0, kRoomSize);
	// The caller's picture is copied 130 pixels wide from the animation buffer into columns 106 to
	// 235 of each room row.
	for (int y = 0; y < kRoomHeight; y++)
		memcpy(_screenLayer + y * kScreenWidth + 106, _animFramesBuffer + 130 * y, 130);
	fadeIn(624);
	_gameState.enableLight = 2;
	_updateRoomBackground = updater;
	// Played alone (from the console), the scene goes on at the lighthouse.
	if (_currentPart == 740 && !sceneInterrupted())
		_currentPart = 810;
}

void TovikEngine::part74DrawHead(int frame) {
	drawBankFrame(kHeadBase - 1, kHeadBase + kHeadTable, frame);
}

void TovikEngine::part74CycleColors() {
	if (_gameTicks % 32 == 0) {
		scrollPalette(0xC0, 0xCF);
		setPaletteRange(0xC0, 0xCF);
	}
}

// Actions 1 and 3 draw the rest frame and action 2 draws rest + 0 to 4. Example: captain B talking
// shows frames 8 to 12.
void TovikEngine::part74Head(int rest, int action) {
	if (action == 1 || action == 3)
		part74DrawHead(rest);
	else if (action == 2)
		part74DrawHead(rest + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part74UpdateCaptainADialogue(int action) {
	part74Head(kCaptainARest, action);
}

void TovikEngine::part74UpdateCaptainBDialogue(int action) {
	part74Head(kCaptainBRest, action);
}

void TovikEngine::part74UpdateSailorDialogue(int action) {
	part74Head(kSailorRest, action);
}

} // namespace Tovik
