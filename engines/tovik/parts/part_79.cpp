// Part 79: Laura in the water, the scroll to the beach, and the beach scene
// before the end credits; with the palette fade the credits share.

#include "backend/system.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// Plays the two last scenes, chosen by the part number. Part 790 runs the water scene, which ends
// in a sideways scroll and sets part 791; any other part runs the beach scene, which hands over to
// part 910 and the credits. Both scenes are chains of frame draws, timed waits and dialogue, and
// any false return ends the scene without changing the part. Frames come from banks in the
// animation buffer and the mask layer and are found through tableFrame, so every lookup is
// range-checked. The dialogue helpers install head callbacks, plus a background callback in the
// water scene, and clear them when the lines end.
constexpr int kSceneTable = 63576;
// Five 17x9 reflection pictures, each 153 bytes (17 * 9) after the last.
constexpr int kReflections = 0xF908;
constexpr int kReflectionSpot = 135 * kScreenWidth + 86;
constexpr int kScrollTable = 0x6DA6;

/** Frame k of a beach bank: its word at entryBase + 2k, the frame `add` bytes after the word's value. */
struct BeachBank {
	bool inMask; // the bank lies in the mask layer memory, else in the animation data
	int entryBase;
	int add;
};

// beachFrame puts frame k at word + add, so add -1 gives word - 1 and kBankC's 0x5989 gives word +
// 0x5989.
constexpr BeachBank kBankA = {false, 0xF6BA, -1};
constexpr BeachBank kBankB = {true, 0x594C, -1};
constexpr BeachBank kBankC = {true, 0x7FF0, 0x5989};
constexpr BeachBank kBankD = {false, 0xC093, 0x88C7};
constexpr BeachBank kBankE = {false, 0x3CC9, -1};
constexpr BeachBank kBankF = {false, 0x7ACD, 0x3CEE};
constexpr BeachBank kBankG = {false, 0x88B8, 0x7AF0};

// Source offset in the animation buffer, width, height and screen position of one word picture.
struct WordPicture {
	int source, w, h, x, y;
};

const DialogueText kLauraFirst[] = {{201, 2, 742}, {203, 1, 743}, {204, 2, 744}, {206, 1, 745}, {207, 1, 746}};
const DialogueText kLauraSecond[] = {{208, 1, 747}, {209, 2, 748}};
const DialogueText kLauraThird[] = {{211, 1, 749}, {212, 1, 750}, {213, 1, 751}, {214, 2, 752}};

} // namespace

// The tables and the bank are the same buffer. Example: entryBase 0x100, add -1 and k 3 read the
// word at 0x106; if that word is 500, the frame is buffer + 499.
const uint8 *beachFrame(const uint8 *buffer, int size, int entryBase, int add, int k, int *left) {
	return tableFrame(buffer, size, entryBase + 2, buffer, size, k, add + 1, left);
}

void TovikEngine::part79() {
	SavingOff saving(*this);
	if (_currentPart == 790)
		fillScreenRows(0, kScreenHeight, 0);
	// On every edition but 3, the top 24 rows are blacked directly on the backend and the screen
	// is offset by 24 rows; the offset is reset to 0 once either scene returns.
	if (_edition != 3) {
		static const uint8 kBlack[kScreenWidth * 24] = {};
		g_system->copyRectToScreen(kBlack, kScreenWidth, 0, 0, kScreenWidth, 24);
		_screenYOffset = 24;
	}
	if (_currentPart == 790)
		part79LauraInWater();
	else
		part79BeachScene();
	_screenYOffset = 0;
}

// The loaded data is freed right after its strings are decoded.
void TovikEngine::part79DecodeTexts(int id) {
	int size = 0;
	uint8 *data = loadData(id, nullptr, &size);
	decodeRoomStrings(data, size, true);
	free(data);
}

// The Laura head callback and the reflection background callback are installed only for these
// lines, and both are cleared before returning.
bool TovikEngine::part79LauraSays(const DialogueText *lines, int count) {
	cutsceneSayStartWithCallback(94, 108, 63, 0, 38, Common::Array<DialogueText>(lines, (uint)count),
	                             &TovikEngine::part79UpdateLauraInWaterDialogue);
	_updateRoomBackground = &TovikEngine::part79UpdateReflection;
	waitForEndOfCutsceneDialogue(94, 108, 63, 0, 38);
	_updateDialogueCallback = nullptr;
	_updateRoomBackground = nullptr;
	return !sceneInterrupted();
}

void TovikEngine::part79SceneFrame(int n) {
	drawBankFrame(-1, kSceneTable, n, false);
}

void TovikEngine::part79LauraInWater() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(13, false);
	else
		playMusic(11, true);
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);
	loadRoomData(1198, 1199, 0, 0, 0);
	part79DecodeTexts(1200);
	loadDataInto(1201, _roomMaskLayer, kRoomSize);
	loadDataInto(1202, _animFramesBuffer, kAnimFramesBufferSize);
	if (_gameFlags & kGameFlagAdlib)
		fillScreenRows(0, kScreenHeight, 0);
	copyLayerToScreen(_roomLayerSurface);
	part79SceneFrame(1);
	fadeIn(768);
	// This counter indexes the reflection ping-pong, so it starts at 0.
	_roomAnimCounter = 0;
	if (!part79LauraSays(kLauraFirst, ARRAYSIZE(kLauraFirst)) || !part79LauraSays(kLauraSecond, ARRAYSIZE(kLauraSecond)))
		return;
	// n advances only on ticks that are multiples of 16, so frames 7..48 play one per step. No
	// background callback is active here, so the loop draws a random reflection itself at tick 56.
	for (int n = 7; n <= 48;) {
		if (_gameTicks % 16 == 0)
			part79SceneFrame(n++);
		if (_gameTicks == 56) {
			_roomAnimCounter = (uint8)((_roomAnimCounter + 1) & 7);
			part79DrawReflection((int)_rnd.getRandomNumber(4));
		}
		if (!wait(-1))
			return;
	}
	if (!part79LauraSays(kLauraThird, ARRAYSIZE(kLauraThird)))
		return;
	// The 17x9 reflection area is filled with colour 104 before the closing frames.
	for (int y = 0; y < 9; y++)
		memset(_screenLayer + kReflectionSpot + y * kScreenWidth, 104, 17);
	for (int n = 57; n <= 76; n++) {
		part79SceneFrame(n);
		if (!wait(31))
			return;
	}
	if (!part79Scroll())
		return;
	_currentPart = 791;
}

// k outside 0..4 is ignored.
void TovikEngine::part79DrawReflection(int k) {
	if (k >= 0 && k <= 4)
		copyArea(_screenLayer, kReflectionSpot, kScreenWidth, _animFramesBuffer + kReflections + 153 * k, 17, 17, 9,
		         false);
}

// At tick 56 only, this draws the next picture of the sequence 0,1,2,3,4,3,2,1 and advances the
// counter modulo 8; counter 5 draws picture 3 and becomes 6.
void TovikEngine::part79UpdateReflection() {
	static const uint8 kPingPong[8] = {0, 1, 2, 3, 4, 3, 2, 1};
	if (_gameTicks != 56)
		return;
	part79DrawReflection(kPingPong[_roomAnimCounter & 7]);
	_roomAnimCounter = (uint8)((_roomAnimCounter + 1) & 7);
}

void TovikEngine::part79UpdateLauraInWaterDialogue(int action) {
	if (action == 1)
		part79SceneFrame(2);
	else if (action == 2)
		part79SceneFrame(2 + (int)_rnd.getRandomNumber(4));
}

// Twenty steps, one per 16-tick boundary. Step i shifts the room left by 8 * i pixels and fills
// the freed right strip from mask-layer column 160, at most 160 columns; step 3 copies
// kScreenWidth - 24 room columns and 24 mask columns. Steps 1..12 draw scene frames 77..88, after
// which f wraps to 1, and steps 13..20 draw scroll-data frames 1..8. Each step is built in
// _dialogueSaveLayer and copied to the screen whole, and the loaded data is freed on both exits.
bool TovikEngine::part79Scroll() {
	int size = 0;
	uint8 *frames = loadData(1203, nullptr, &size);
	uint8 *work = _dialogueSaveLayer;
	_gameTicks = 0;
	int f = 77;
	bool done = true;
	for (int i = 1; i <= 20;) {
		if (_gameTicks % 16 == 0) {
			const int shift = 8 * i;
			for (int y = 0; y < kRoomHeight; y++) {
				uint8 *row = work + y * kScreenWidth;
				memcpy(row, _roomLayer + y * kScreenWidth + shift, kScreenWidth - shift);
				memcpy(row + kScreenWidth - shift, _roomMaskLayer + y * kScreenWidth + 160, MIN(shift, 160));
			}
			if (i <= 12) {
				if (const uint8 *frame = lookupBankFrame(_animFramesBuffer, kAnimFramesBufferSize, -1, kSceneTable, f))
					decodeAnimFrameBounded(frame, (int)(_animFramesBuffer + kAnimFramesBufferSize - frame), work, false);
				f = f == 88 ? 1 : f + 1;
			} else {
				int left = 0;
				if (const uint8 *frame = tableFrame(frames, size, kScrollTable, frames, size, f, 0, &left))
					decodeAnimFrameBounded(frame, left, work, false);
				else
					warning("Scroll frame %d lies outside its data", f);
				f++;
			}
			memcpy(_screenLayer, work, kRoomSize);
			i++;
		}
		if (!wait(-1)) {
			done = false;
			break;
		}
	}
	free(frames);
	return done;
}

// Ranges are clamped so that 0 <= first <= last <= 255. Over 63 steps each byte moves by 1: a
// fade-in raises a byte while s <= target, and a fade-out lowers it while s >= 64 - target. A
// target of 40 therefore changes by exactly 40 either way, from 0 up to 40 or from 40 down to 0.
// Each step sets the palette range and sleeps 16 ms, about 1008 ms in all.
void TovikEngine::part79FadeColors(int first, int last, bool fadeIn) {
	first = CLIP(first, 0, 255);
	last = CLIP(last, first, 255);
	flushScreenToBackend();
	g_system->updateScreen();
	for (int s = 63; s >= 1; s--) {
		for (int i = first * 3; i < (last + 1) * 3; i++) {
			if (fadeIn && _targetPalette[i] >= s)
				_currentPalette[i]++;
			else if (!fadeIn && _targetPalette[i] >= 64 - s)
				_currentPalette[i]--;
		}
		setPaletteRange(first, last);
		g_system->updateScreen();
		g_system->delayMillis(16);
	}
}

// --- The beach ---

void TovikEngine::part79BeachFrame(int bank, int k) {
	// bank is clamped to 0..6, and the warning names it by letter as 'A' + bank.
	static const BeachBank *const kBanks[7] = {&kBankA, &kBankB, &kBankC, &kBankD, &kBankE, &kBankF, &kBankG};
	const BeachBank &b = *kBanks[CLIP(bank, 0, 6)];
	const uint8 *buffer = b.inMask ? _roomMaskLayer : _animFramesBuffer;
	const int size = b.inMask ? kRoomSize : kAnimFramesBufferSize;
	int left = 0;
	if (const uint8 *frame = beachFrame(buffer, size, b.entryBase, b.add, k, &left))
		decodeAnimFrameBounded(frame, left, _screenLayer, false);
	else
		warning("Beach frame %d of bank %c lies outside its data", k, 'A' + bank);
}

bool TovikEngine::part79BeachFrames(int bank, int first, int last, int ticks) {
	for (int k = first; k <= last; k++) {
		part79BeachFrame(bank, k);
		if (ticks && !wait(ticks))
			return false;
	}
	return true;
}

// Text starts at x, but the wait uses waitX; the head callback is cleared after the lines.
bool TovikEngine::part79BeachLines(int x, int y, int waitX, int r, int g, int b, DialogueCallback head,
                                   std::initializer_list<DialogueText> lines) {
	cutsceneSayStartWithCallback(x, y, r, g, b, Common::Array<DialogueText>(lines.begin(), (uint)lines.size()), head);
	waitForEndOfCutsceneDialogue(waitX, y, r, g, b);
	_updateDialogueCallback = nullptr;
	return !sceneInterrupted();
}

// The rest and talk frames are stored in engine fields that part79UpdateSpeakerDialogue reads;
// startX 0 means the text starts at x.
bool TovikEngine::part79Speaker(int x, int y, int rest, int talk, std::initializer_list<DialogueText> lines, int startX) {
	_speakerRestFrame = (uint8)rest;
	_speakerTalkFrame = (uint8)talk;
	return part79BeachLines(startX ? startX : x, y, x, 63, 63, 0, &TovikEngine::part79UpdateSpeakerDialogue, lines);
}

bool TovikEngine::part79Laura(std::initializer_list<DialogueText> lines) {
	return part79BeachLines(145, 86, 145, 63, 0, 38, &TovikEngine::part79UpdateLauraDialogue, lines);
}

bool TovikEngine::part79Philip(std::initializer_list<DialogueText> lines) {
	return part79BeachLines(220, 91, 220, 63, 0, 38, &TovikEngine::part79UpdatePhilipDialogue, lines);
}

bool TovikEngine::part79Hero(std::initializer_list<DialogueText> lines) {
	tovikSay(Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	waitForEndOfTovikDialogue(true, true);
	return !sceneInterrupted();
}

// Writes walk slot 0 directly, narrowing to int16 and uint8; facing 0 keeps the current facing.
void TovikEngine::part79MoveHero(int x, int y, int facing) {
	WalkData &w = _walkData[0];
	w.x = (int16)x;
	w.y = (int16)y;
	if (facing)
		w.facing = (uint8)facing;
}

bool TovikEngine::part79Waits(int count) {
	for (int i = 0; i < count; i++)
		if (!wait(255))
			return false;
	return true;
}

// Picks one of two pictures per edition (3, 2 or other) and skips it if it would run past the
// animation buffer. The picture is copied with its width as the source stride; edition 3's first
// picture also gets four pixels of colour 254.
void TovikEngine::part79DrawWord(bool second) {
	static const WordPicture kFloppy[2] = {{0xC0A3, 79, 22, 121, 89}, {0xC76D, 38, 22, 141, 89}};
	static const WordPicture kWide[2] = {{0xC0A3, 151, 23, 84, 53}, {0xCE34, 133, 23, 93, 53}};
	static const WordPicture kOther[2] = {{0xC0A3, 90, 23, 115, 53}, {0xC8B9, 44, 23, 138, 53}};
	const WordPicture &p = (_edition == 3 ? kFloppy : _edition == 2 ? kWide : kOther)[second ? 1 : 0];
	if (p.source + p.w * p.h > kAnimFramesBufferSize)
		return;
	copyArea(_screenLayer, p.y * kScreenWidth + p.x, kScreenWidth, _animFramesBuffer + p.source, p.w, p.w, p.h, false);
	if (_edition == 3 && !second)
		for (int at : {92 * 320 + 192, 92 * 320 + 193, 93 * 320 + 191, 93 * 320 + 192})
			_screenLayer[at] = 254;
}

void TovikEngine::part79BeachScene() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(13, false);
	_gameState.enableLight = 2;
	loadTovikBeachFrames();
	loadDataInto(1204, _roomLayer, kRoomSize);
	part79DecodeTexts(1205);
	loadDataInto(1206, _animFramesBuffer, kAnimFramesBufferSize);
	loadDataInto(1207, _roomMaskLayer, kRoomSize);
	// The beach hands over to part 910 only when both halves complete.
	if (part79BeachFirstHalf() && part79BeachSecondHalf()) {
		loadTovikFrames();
		_creditsState = 0;
		_currentPart = 910;
	}
}

// Every frame here comes from bank A (index 0) apart from the last two runs, which come from bank
// B (index 1).
bool TovikEngine::part79BeachFirstHalf() {
	constexpr int A = 0;
	if (!part79Speaker(178, 82, 2, 2, {{201, 2, 753}, {203, 1, 754}, {204, 1, 755}}) ||
	    !part79Laura({{205, 2, 756}, {207, 2, 757}}) || !part79Speaker(178, 82, 2, 2, {{209, 2, 758}}, 172) ||
	    !part79BeachFrames(A, 16, 28, 31) || !part79Laura({{211, 1, 759}}) || !part79BeachFrames(A, 11, 15, 11))
		return false;
	part79BeachFrame(A, 29);
	if (!part79Speaker(178, 82, 29, 30, {{212, 1, 760}, {213, 1, 761}}))
		return false;
	placeHero(229, 137, 4, 0);
	_walkDataLastIndex = 1;
	if (!part79Hero({{214, 2, 762}, {216, 2, 763}}) || !part79Speaker(178, 82, 29, 30, {{218, 2, 764}}) ||
	    !part79BeachFrames(A, 33, 38, 31))
		return false;
	part79BeachFrame(A, 46);
	part79MoveHero(236, 138);
	if (!part79Hero({{220, 2, 765}}) || !part79Speaker(195, 83, 40, 41, {{222, 2, 766}}) ||
	    !part79BeachFrames(A, 39, 39, 31))
		return false;
	part79BeachFrame(A, 46);
	if (!part79Hero({{224, 2, 767}}) || !part79BeachFrames(A, 47, 50, 31) ||
	    !part79Speaker(206, 85, 53, 54, {{226, 2, 768}}) || !part79BeachFrames(A, 51, 51, 31))
		return false;
	part79MoveHero(246, 138);
	if (!part79Hero({{228, 2, 769}, {230, 2, 770}}) || !part79Speaker(206, 85, 53, 54, {{232, 1, 771}}))
		return false;
	playSound(28, 1);
	// Frames 58..86 show for 17 ticks each, and sound 29 starts on frame 79.
	for (int k = 58; k <= 86; k++) {
		part79BeachFrame(A, k);
		if (k == 79)
			playSound(29, 1);
		if (!wait(17))
			return false;
	}
	if (!part79BeachFrames(A, 52, 52, 33))
		return false;
	// Waits until both the sound effect and the speech have ended, checking wait(-1) on each pass.
	while ((_mixer && _mixer->isSoundHandleActive(_sfxHandle)) || isDialogueSpeechPlaying())
		if (!wait(-1))
			return false;
	// Shaking starts at frame 87; during the line, the background callback flips between 87 and 88
	// at tick 56.
	_roomAnimCounter = 87;
	tovikSay(233, 2, 772);
	_updateRoomBackground = &TovikEngine::part79AnimatePhilipShaking;
	waitForEndOfTovikDialogue(true, true);
	_updateRoomBackground = nullptr;
	if (sceneInterrupted() || !part79BeachFrames(A, 88, 89, 31))
		return false;
	playRoomSound(48, 0);
	if (!part79BeachFrames(A, 90, 99, 31))
		return false;
	part79BeachFrame(A, 100);
	return part79BeachFrames(1, 1, 1, 31) && part79BeachFrames(1, 2, 3, 31);
}

// Banks B..G are indexes 1..6. Banks D to G read the animation buffer after it is reloaded with
// data 1208.
bool TovikEngine::part79BeachSecondHalf() {
	constexpr int B = 1, C = 2, D = 3, E = 4, F = 5, G = 6;
	part79MoveHero(178, 142, 2);
	if (!part79Hero({{235, 1, 773}, {236, 2, 774}}) || !part79BeachFrames(B, 4, 18, 31) ||
	    !part79Hero({{238, 1, 775}}))
		return false;
	// New texts are decoded before the next lines, whose ids start again at 201.
	part79DecodeTexts(1209);
	if (!part79BeachFrames(B, 19, 21, 31))
		return false;
	part79MoveHero(196, 141);
	if (!part79Hero({{201, 2, 776}, {203, 2, 777}}) || !part79Philip({{205, 1, 778}, {206, 1, 779}, {207, 1, 780}}) ||
	    !part79Hero({{208, 1, 781}, {209, 1, 782}}) || !part79Philip({{210, 1, 783}}) ||
	    !part79Hero({{211, 1, 784}}) || !part79Philip({{212, 1, 785}}) || !part79Hero({{213, 1, 786}}) ||
	    !part79Philip({{214, 1, 787}}))
		return false;
	if (!part79BeachFrames(B, 27, 29, 31) || !part79BeachFrames(C, 1, 14, 31) || !wait(255) ||
	    !part79BeachFrames(B, 30, 30, 255) || !part79BeachFrames(C, 15, 17, 31))
		return false;
	loadDataInto(1208, _animFramesBuffer, kAnimFramesBufferSize);
	part79DrawWord(false);
	const bool floppy = _edition == 3;
	static const uint8 kCdColors[6] = {63, 32, 0, 44, 12, 0};
	static const uint8 kFloppyColors[6] = {0, 39, 25, 0, 18, 0};
	const uint8 *colors = floppy ? kFloppyColors : kCdColors;
	// Entries 245..254 take five pairs of the same two colours, six bytes per pair, and each pair
	// fades in in turn. The waits after a pair are 3 (edition 3) or 5 for the first, 3 for the
	// last and 1 for the others.
	for (int pair = 0; pair < 5; pair++) {
		const int first = 245 + 2 * pair;
		memcpy(_targetPalette + first * 3, colors, 6);
		part79FadeColors(first, first + 1, true);
		const int waits = pair == 0 ? (floppy ? 3 : 5) : pair == 4 ? 3 : 1;
		if (!part79Waits(waits))
			return false;
	}
	part79FadeColors(245, 254, false);
	if (!part79BeachFrames(D, 1, 7, 31) || !part79BeachFrames(E, 2, 18, 31) || !part79BeachFrames(E, 1, 18, 31) ||
	    !part79BeachFrames(F, 1, 1, 31))
		return false;
	// Fills a 13-wide, 11-row block at (201, 108) with colour 104.
	for (int y = 0; y < 11; y++)
		memset(_screenLayer + (108 + y) * kScreenWidth + 201, 104, 13);
	// Frames 16 and 17 alternate five times each, held for 61 ticks.
	for (int i = 0; i < 10; i++)
		if (!part79BeachFrames(F, 16 + (i & 1), 16 + (i & 1), 61))
			return false;
	if (!part79BeachFrames(F, 2, 15, 31))
		return false;
	cutsceneSayStart(206, 89, 63, 32, 0, 215, 1, 788);
	waitForEndOfCutsceneDialogue(206, 89, 63, 32, 0);
	if (sceneInterrupted() || !wait(255) || !part79BeachFrames(G, 1, 7, 31))
		return false;
	part79DrawWord(true);
	part79FadeColors(245, 254, true);
	if (!part79Waits(floppy ? 5 : 8))
		return false;
	part79FadeColors(245, 254, false);
	return !sceneInterrupted();
}

// Action 1 draws bank A frame 1; action 2 draws 7 plus a random offset from getRandomNumber(3).
void TovikEngine::part79UpdateLauraDialogue(int action) {
	if (action == 1)
		part79BeachFrame(0, 1);
	else if (action == 2)
		part79BeachFrame(0, 7 + (int)_rnd.getRandomNumber(3));
}

// These frames come from the values part79Speaker stored before the lines started.
void TovikEngine::part79UpdateSpeakerDialogue(int action) {
	if (action == 1)
		part79BeachFrame(0, _speakerRestFrame);
	else if (action == 2)
		part79BeachFrame(0, _speakerTalkFrame + (int)_rnd.getRandomNumber(3));
}

void TovikEngine::part79UpdatePhilipDialogue(int action) {
	if (action == 1)
		part79BeachFrame(1, 22);
	else if (action == 2)
		part79BeachFrame(1, 23 + (int)_rnd.getRandomNumber(3));
}

// At each tick 56, this draws the current frame and toggles the counter between 87 and 88; any
// other value becomes 88 after the draw.
void TovikEngine::part79AnimatePhilipShaking() {
	if (_gameTicks != 56)
		return;
	part79BeachFrame(0, _roomAnimCounter);
	_roomAnimCounter = _roomAnimCounter == 87 ? 88 : 87;
}

} // namespace Tovik
