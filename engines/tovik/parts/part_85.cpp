// Part 85: Philip and Laura talk by the sea, the view scrolls on to the hero,
// and one edition shows its title logo over the picture.

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// Animation A from byte 0, animation B after it; the tables hold each frame's
// offset plus one.
constexpr int kAnimATable = 0x7480;
// Passed as frameBase to part85PlayAnimationFrame, which subtracts one before calling
// drawBankFrame, as it also does with the table offset; a frameBase of 0 therefore becomes -1, the
// value used directly when animation A's frames are drawn.
constexpr int kAnimBBase = 0x74CA;
constexpr int kAnimBTable = 0xA6C3;
constexpr int kStoreColumn = 96; // the second picture's first column in the panorama
// The logo mask is stamped 206 columns wide and up to 13 rows tall, with its top-left corner at
// column 57, row 130 of the screen layer.
constexpr int kLogoMaskWidth = 206;
constexpr int kLogoMaskRows = 13;

// Text position and RGB colour for one cutscene speaker, plus the index that say() stores in
// _logoSpeaker.
struct Speech {
	int x, y, r, g, b;
	int speaker; // _logoSpeaker while the lines run
};

// Philip is speaker 0 and Laura is speaker 1; the dialogue callback picks talking frames from 13
// upward for speaker 0 and from 8 upward for speaker 1.
const Speech kPhilip = {89, 56, 63, 63, 0, 0};
const Speech kLaura = {113, 59, 63, 0, 38, 1};

// Divides by denominator × speed in 64 bits and truncates. A speed of 0 or below counts as 1, so
// it never divides by zero.
uint32 scaled(uint64 numerator, uint64 denominator, int speed) {
	return (uint32)(numerator / (denominator * (uint64)MAX(speed, 1)));
}

} // namespace

// Deadline in milliseconds for reveal step n. At speed 1, step 1 gives 424000000 / 14017200 = 30
// ms and step 25 gives 756 ms.
uint32 logoRevealMillis(int step, int speed) {
	return scaled((uint64)step * 424000000ULL, 14017200ULL, speed);
}

// Here the division by speed comes after the first truncation, not inside it. At speed 1, step 1
// gives 14 ms and step 22 gives 22000000 / 70086 = 313 ms.
uint32 logoFadeMillis(int step, int speed) {
	return (uint32)((uint64)step * 1000000ULL / 70086ULL) / (uint32)MAX(speed, 1);
}

// Each step before kLogoHoldSteps adds about 30 ms at speed 1 (3184000000 / 105129000 = 30). From
// kLogoHoldSteps on, the value is fixed at 597000000000 / 105129000 = 5678 ms.
uint32 logoHoldMillis(int step, int speed) {
	const uint64 units = step >= kLogoHoldSteps ? 597000000000ULL : (uint64)step * 3184000000ULL;
	return scaled(units, 105129000ULL, speed);
}

// Runs on every tick of every loop in this scene and is also installed as _updateRoomBackground.
// While _logoSeaSound is set and the Adlib flag is on, it calls playSound(17, 1) on each call.
void TovikEngine::part85UpdateBackground() {
	cycleRoomColors();
	if (_logoSeaSound && (_gameFlags & kGameFlagAdlib))
		playSound(17, 1);
}

// Action 1 resets animation A to its first frame. Action 2 adds getRandomNumber(4), which is 0–4
// inclusive, to the speaker's base: Philip gets frames 13–17 and Laura gets 8–12. The chosen frame
// is also recorded in _gameState.counter[0].
void TovikEngine::part85UpdatePhilipLauraDialogue(int action) {
	if (action == 1) {
		drawBankFrame(-1, kAnimATable, 1);
	} else if (action == 2) {
		const int frame = (_logoSpeaker == 0 ? 13 : 8) + (int)_rnd.getRandomNumber(4);
		_gameState.counter[0] = (int16)frame;
		drawBankFrame(-1, kAnimATable, frame);
	}
}

// Steps f from firstFrame to lastFrame, but only on ticks where _gameTicks is a multiple of
// period; every tick in between still updates the background. Example: frames 2–7 with period 32
// show six frames, one per 32 ticks. The lastFrame check runs after the wait, so the last frame
// stays up for one tick.
void TovikEngine::part85PlayAnimationFrame(int frameBase, int tableOffset, int firstFrame, int lastFrame,
                                           int period) {
	for (int f = firstFrame;;) {
		if (_gameTicks % period == 0)
			drawBankFrame(frameBase - 1, tableOffset - 1, f++);
		part85UpdateBackground();
		// Escape or an interrupted scene ends the animation at once, leaving whatever frame was
		// last drawn.
		if (_input.escape || sceneInterrupted())
			return;
		waitForTimer(-1, true, 0);
		if (f > lastFrame)
			return;
	}
}

// Scrolls the view in 28 steps of 8 pixels, one step every 16 ticks, so shift runs from 8 to 224.
// Each row of _dialogueSaveLayer takes the left part from _roomLayer moved left by shift. The last
// shift columns come from _roomMaskLayer starting at kStoreColumn. The composed layer is then
// copied to the screen.
void TovikEngine::part85ScrollRight() {
	for (int i = 1; i <= 28;) {
		if (_gameTicks % 16 == 0) {
			const int shift = 8 * i;
			for (int y = 0; y < kRoomHeight; y++) {
				uint8 *row = _dialogueSaveLayer + y * kScreenWidth;
				memcpy(row, _roomLayer + y * kScreenWidth + shift, kScreenWidth - shift);
				memcpy(row + kScreenWidth - shift, _roomMaskLayer + y * kScreenWidth + kStoreColumn, shift);
			}
			copyLayerToScreen(_dialogueSaveLayerSurface);
			// i advances only on a drawing tick, so the loop always waits for 28 drawing ticks
			// unless Escape or an interruption ends it first.
			i++;
		}
		part85UpdateBackground();
		if (_input.escape || sceneInterrupted())
			return;
		waitForTimer(-1, true, 0);
	}
}

// Facing must be 1–4 and frame 0–5; anything else draws nothing. The 14×8 area is first restored
// from _roomMaskLayer, then the head frame is copied over it. Frames are 154 bytes apart and
// facings 924 bytes (six frames) apart; for example, facing 3 with frame 2 reads from byte 2·154 +
// 2·924 = 2156.
void TovikEngine::part85AnimateTovikHead(int frame) {
	if (_tovikTalkFacing < 1 || _tovikTalkFacing > 4 || frame < 0 || frame > 5)
		return;
	// Facing 4 draws at column 244, row 76; facings 1–3 draw at column 243, row 70.
	const int offset = _tovikTalkFacing == 4 ? 76 * kScreenWidth + 244 : 70 * kScreenWidth + 243;
	copyArea(_screenLayer, offset, kScreenWidth, _roomMaskLayer + offset, kScreenWidth, 14, 8, false);
	copyArea(_screenLayer, offset, kScreenWidth, _tovikHeadFrames + frame * 154 + (_tovikTalkFacing - 1) * 924, 14,
	         14, 8, true);
}

// The saved screen and palette bracket the whole sequence. A picture stays up for 25 timed steps,
// then the mask is stamped in colour 255. That colour fades in, holds until input or the last hold
// step, and fades out again. Finally the saved screen is copied back and colour 255 is left white.
void TovikEngine::part85DisplayLogo() {
	auto present = [this] {
		flushScreenToBackend();
		g_system->updateScreen();
	};
	// Elsewhere in these files a third waitForTimer argument of 0 is passed when no deadline is
	// wanted, so a start + millis that wraps to 0 is moved to 1.
	auto deadline = [](uint32 start, uint32 millis) { return start + millis ? start + millis : 1; };
	const int speed = _speedFactor;

	// The room view is kept in _dialogueSaveLayer because the picture loaded below overwrites the
	// whole screen layer.
	memcpy(_dialogueSaveLayer, _screenLayer, kRoomSize);
	playRoomSound(65, 0);
	// _targetPalette keeps the room palette; the restore at the end copies only entries 0–254 back
	// from it.
	memcpy(_targetPalette, _currentPalette, sizeof(_targetPalette));
	loadDataInto(915, _currentPalette, sizeof(_currentPalette));
	memset(_targetPalette + 255 * 3, 63, 3);
	uint8 logoColor[3];
	// logoColor keeps the loaded palette's entry 255 as the fade target. The live entry is made
	// black so the stamped mask stays invisible until the fade.
	memcpy(logoColor, _currentPalette + 255 * 3, 3);
	memset(_currentPalette + 255 * 3, 0, 3);
	updatePalette(768);
	loadDataInto(914, _screenLayer, 64000);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));

	// The picture stays a moment before the logo appears.
	const uint32 t0 = g_system->getMillis();
	// Every step waits for an absolute deadline from t0, so time spent inside a step does not add
	// up. At speed 1 the 25 steps end about 756 ms after t0.
	for (int n = 1; n <= 25 && !_quitRequested; n++) {
		part85UpdateBackground();
		waitForTimer(-1, true, deadline(t0, logoRevealMillis(n, speed)));
	}

	int maskSize = 0;
	uint8 *mask = loadData(913, nullptr, &maskSize);
	// Rows are clamped to what the loaded data holds. For example, a maskSize of 2060 draws 10
	// rows, and a size of 0 draws none.
	const int rows = MIN(kLogoMaskRows, maskSize / kLogoMaskWidth);
	for (int r = 0; r < rows; r++)
		for (int c = 0; c < kLogoMaskWidth; c++) {
			const uint8 v = mask[r * kLogoMaskWidth + c];
			// 0xFF leaves the picture pixel as it is, 0xF1 writes colour 0, and any other value
			// writes colour 255, whose brightness the fade controls.
			if (v != 0xFF)
				_screenLayer[(130 + r) * kScreenWidth + 57 + c] = v == 0xF1 ? 0 : 255;
		}
	free(mask);

	// Fading in, the threshold s falls 63, 60, … 0, and a channel moves only once its target
	// logoColor[k] ≥ s, then rises 3 per step up to that target. Example: a target of 30 starts at
	// step 12 and reaches 30 by step 22. Fading out, s rises from 0, and the same channel drops 3
	// per step during steps 1–11 until it clamps at 0.
	auto fadeLogoColor = [&](bool in) {
		const uint32 start = g_system->getMillis();
		for (int n = 1; n <= 22; n++) {
			const int s = in ? 63 - 3 * (n - 1) : 3 * (n - 1);
			waitForTimer(0, true, deadline(start, logoFadeMillis(n, speed)));
			for (int k = 0; k < 3; k++) {
				uint8 &c = _currentPalette[255 * 3 + k];
				if (logoColor[k] >= s)
					c = in ? (uint8)MIN<int>(c + 3, logoColor[k]) : (uint8)MAX(c - 3, 0);
			}
			// Only entry 255 changes during the fade. present() flushes the screen and updates the
			// backend after each step so every step is shown.
			setPaletteRange(255, 255);
			present();
		}
	};
	fadeLogoColor(true);

	const uint32 t2 = g_system->getMillis();
	for (int k = 1; k <= kLogoHoldSteps; k++) {
		part85UpdateBackground();
		if (_quitRequested)
			break;
		// The inputs that end the hold are cleared, so they are not seen again after the logo
		// returns.
		if (_input.confirmHeld || _input.leftClick || _input.escape || _input.rightClick) {
			_input.confirmHeld = _input.leftClick = _input.escape = _input.rightClick = 0;
			break;
		}
		waitForTimer(-1, true, deadline(t2, logoHoldMillis(k, speed)));
	}

	// Only the first 122 rows are restored here. The mask rows (130–142) keep the logo while it
	// fades out, and the full saved layer is copied back after the fade.
	memcpy(_screenLayer, _dialogueSaveLayer, 122 * kScreenWidth);
	memcpy(_currentPalette, _targetPalette, 255 * 3);
	setPaletteRange(0, 255);
	// Integer division: any speed above 14 makes this delay 0.
	g_system->delayMillis(14 / MAX(speed, 1));
	fadeLogoColor(false);
	copyLayerToScreen(_dialogueSaveLayerSurface);
	memset(_currentPalette + 255 * 3, 63, 3);
	setPaletteRange(255, 255);
	present();
}

// Every step below runs only if on() still holds. The cleanup after the steps always runs,
// including after Escape, and resets the callbacks, the sound flag and the saving flag. The part
// then moves to 61 unless a quit was requested.
void TovikEngine::part85() {
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	playMusic(_gameFlags & kGameFlagAdlib ? 2 : 10, false);

	loadRoomData(272, 271, 274, 273, 270);
	// The first room loaded is kept in _roomMaskLayer before the second loadRoomData replaces
	// _roomLayer. The scroll and the head animation read from this copy, and the hero is finally
	// drawn into it.
	memcpy(_roomMaskLayer, _roomLayer, kRoomSize);
	loadRoomData(269, 268, 0, 0, 267);
	static const int kAnims[] = {263, 264, 265, 266, 0};
	loadAnimData(kAnims, 0);
	copyLayerToScreen(_roomLayerSurface);
	_updateDialogueCallback = &TovikEngine::part85UpdatePhilipLauraDialogue;
	_updateRoomBackground = &TovikEngine::part85UpdateBackground;
	if (_gameFlags & kGameFlagAdlib) {
		_logoSeaSound = true;
		playSound(17, 1);
	}
	fadeIn(768);
	drawBankFrame(-1, kAnimATable, 1);

	// Each step runs only while Escape was not pressed.
	auto on = [this] { return !_input.escape && !sceneInterrupted(); };
	// Starts the lines, then records the speaker in _logoSpeaker before waiting, so the dialogue
	// callback picks that speaker's talking frames during the wait.
	auto say = [this](const Speech &who, std::initializer_list<DialogueText> lines) {
		cutsceneSayStart(who.x, who.y, who.r, who.g, who.b, Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
		_logoSpeaker = who.speaker;
		waitForEndOfCutsceneDialogue(who.x, who.y, who.r, who.g, who.b);
	};
	// Each inner list is one turn. Speakers alternate from philipFirst, so false gives Laura,
	// Philip, Laura. on() is checked before each turn, so Escape stops between turns.
	auto philipLaura = [&](const std::initializer_list<std::initializer_list<DialogueText>> &turns, bool philipFirst) {
		bool philip = philipFirst;
		for (const auto &lines : turns) {
			if (!on())
				return;
			say(philip ? kPhilip : kLaura, lines);
			philip = !philip;
		}
	};

	if (on())
		part85PlayAnimationFrame(0, kAnimATable + 1, 2, 7, 32);
	if (on()) {
		ADD_DIALOGUE_TEXT(201, 3, 545);
		ADD_DIALOGUE_TEXT(204, 1, 546);
		SET_DIALOGUE_TEXT(1, 2);
		startCutsceneDialogue(kPhilip.x, kPhilip.y, kPhilip.r, kPhilip.g, kPhilip.b);
		waitForEndOfCutsceneDialogue(kPhilip.x, kPhilip.y, kPhilip.r, kPhilip.g, kPhilip.b);
		philipLaura({{{205, 3, 547}},
		             {{208, 1, 548}},
		             {{209, 2, 549}, {211, 1, 550}, {212, 1, 551}, {213, 1, 552}, {214, 1, 553}}},
		            false);
	}
	if (on())
		part85PlayAnimationFrame(0, kAnimATable + 1, 2, 7, 32);
	if (on())
		philipLaura({{{215, 1, 554}, {216, 2, 555}, {218, 1, 556}}, {{219, 2, 557}, {221, 2, 558}}}, true);
	if (on()) {
		drawBankFrame(-1, kAnimATable, 1);
		part85PlayAnimationFrame(0, kAnimATable + 1, 2, 7, 32);
		// Frames 18–37 advance one every 20 ticks.
		part85PlayAnimationFrame(0, kAnimATable + 1, 18, 37, 20);
	}
	if (on()) {
		part85ScrollRight();
		// With the flag cleared, part85UpdateBackground no longer calls playSound(17, 1) on later
		// ticks.
		_logoSeaSound = false;
		stopSound();
	}
	if (on()) {
		part85PlayAnimationFrame(kAnimBBase, kAnimBTable + 1, 1, 6, 32);
		for (int i = 0; i < 26 && on(); i++) {
			part85UpdateBackground();
			waitForTimer(-1, true, 0);
		}
	}
	if (on()) {
		// Tovik is positioned through walk entry 0 for his lines. _tovikTalkFacing 4 is the facing
		// that part85AnimateTovikHead draws at column 244, row 76.
		_walkData[0].x = 251;
		_walkData[0].y = 125;
		_walkData[0].scaledHeight = 50;
		_walkDataLastIndex = 1;
		_tovikTalkFacing = 4;
		tovikSayAndWait(223, 2, 559);
	}
	if (on())
		part85PlayAnimationFrame(kAnimBBase, kAnimBTable + 1, 7, 9, 32);
	if (on()) {
		_walkData[0].x = 250;
		_walkData[0].y = 119;
		_tovikTalkFacing = 3;
		tovikSayAndWait({DialogueText{225, 2, 560}, DialogueText{227, 3, 561}});
	}
	if (on()) {
		part85PlayAnimationFrame(kAnimBBase, kAnimBTable + 1, 10, 24, 16);
		// The logo is shown only in edition 5, and only if the scene was not interrupted by the
		// preceding animation.
		if (_edition == 5 && !sceneInterrupted())
			part85DisplayLogo();
	}

	stopSound();
	_logoSeaSound = false;
	_input.escape = 0;
	_gameState.dialogueTextRunning = false;
	placeHero(155, 121, 4, 0);
	copyArea(_roomMaskLayer, 72 * kScreenWidth + 140, kScreenWidth, _tovikFrames[3], 30, 30, 50, true);
	copyLayerToScreen(_roomMaskLayerSurface);
	// Palette entries 208–254 (47 entries) are set to black and uploaded.
	memset(_currentPalette + 208 * 3, 0, 47 * 3);
	setPaletteRange(208, 254);
	// The part is left at its current value when a quit was requested.
	if (!_quitRequested)
		_currentPart = 61;
	_updateDialogueCallback = nullptr;
	_updateRoomBackground = nullptr;
	_canSaveGame = canSave;
}

} // namespace Tovik
