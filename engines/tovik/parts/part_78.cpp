// Part 78: the professor's walk with his warnings, then the talk of the
// professor, the hero and Philip.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// Plays a scripted scene with no action handler: a professor cycle, hero and background pictures,
// and lines shared by the professor, the hero and Philip. A SavingOff guard covers the whole call.
// part78Play drives it from `_gameTicks`. Every 32 ticks the professor steps through a 44-position
// cycle, at tick 56 the background and hero get random frames, and at cycle ends a random warning
// may play. Speakers are indexes into kSpeakers, which give text position, colour and a head
// callback. part78SayStart and part78WaitForLines are used in pairs so that the callback is
// cleared after each speech.
constexpr int kProfessorTable = 63538;
constexpr int kBackgroundTable = 0xF8B2, kHeroTable = 0xF8D0, kPhilipBlocks = 0xF8EE;
constexpr int kPhilipSpot = 57 * kScreenWidth + 72;

// Text anchor, text colour and the callback that redraws the talker while its lines run.
struct Speaker {
	int x, y, r, g, b;
	TovikEngine::DialogueCallback head;
};

const Speaker kSpeakers[6] = {
    {173, 65, 0, 43, 43, &TovikEngine::part78UpdateProfessorDialogueLeft},
    {260, 91, 0, 43, 43, &TovikEngine::part78UpdateProfessorDialogueFromDesk},
    {98, 90, 0, 43, 43, &TovikEngine::part78UpdateProfessorDialogueToTovik},
    {142, 58, 63, 63, 63, &TovikEngine::part78UpdateTovikDialogueLeft},
    {142, 58, 63, 63, 63, &TovikEngine::part78UpdateTovikDialogueRight},
    {78, 54, 63, 63, 0, &TovikEngine::part78UpdatePhilipDialogue},
};

const DialogueText kWarnings[3] = {{211, 1, 676}, {212, 1, 677}, {213, 1, 678}};

// Any index outside 0..4 falls back to entry 5, so speaker(7) and speaker(-1) both give Philip's
// row.
const Speaker &speaker(int n) {
	return kSpeakers[n >= 0 && n < 5 ? n : 5];
}

} // namespace

// Maps cycle counter 1..44 to a frame and never produces frame 23: 22 gives 22, 23 gives 24 and 44
// gives 45; counters outside 1..44 give 0.
int professorCycleFrame(int counter) {
	if (counter < 1 || counter > 44)
		return 0;
	return counter <= 22 ? counter : counter + 1;
}

// Reads the little-endian 16-bit word for frame n at tables + table + 2 * (n - 1) and turns it
// into bank offset word - 1 + shift. It returns that position and sets *left to the bytes
// remaining. Each step is range-checked in 64-bit arithmetic, and any failure returns nullptr.
// Example: table 100, n 3, word 500, shift 1 reads bytes 104..105 and returns bank + 500 with left
// = bankSize - 500.
const uint8 *tableFrame(const uint8 *tables, int tablesSize, int table, const uint8 *bank, int bankSize, int n,
                        int shift, int *left) {
	if (!tables || !bank || n < 1 || n > 0x7FFF)
		return nullptr;
	const int64 entry = (int64)table + 2 * (int64)(n - 1);
	if (entry < 0 || entry + 2 > tablesSize)
		return nullptr;
	const int64 pos = (int64)READ_LE_UINT16(tables + entry) - 1 + shift;
	if (pos < 0 || pos >= bankSize)
		return nullptr;
	if (left)
		*left = (int)(bankSize - pos);
	return bank + pos;
}

void TovikEngine::part78() {
	SavingOff saving(*this);
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(11, false);
	partMainMeanwhile(1175);
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);
	fillScreenRows(144, 56, 0);
	_gameState.enableLight = 1;
	loadRoomData(1171, 1170, 1172, 0, 1169);
	static const int kAnims[] = {1168, 0};
	loadAnimData(kAnims, 0);
	// The mask layer is zeroed and the data is loaded one byte in. The size is then raised by one
	// to cover that leading byte, matching the shift of 1 that part78Background passes.
	memset(_roomMaskLayer, 0, kRoomSize);
	loadDataInto(1173, _roomMaskLayer + 1, kRoomSize - 1, &_roomMaskFramesSize);
	_roomMaskFramesSize++;
	// Earlier extra frames are freed before the new load; these frames are freed again and nulled
	// once the scene ends.
	free(_roomExtraFrames);
	_roomExtraFrames = loadData(1174, nullptr, &_roomExtraFramesSize);
	copyLayerToScreen(_roomLayerSurface);
	part78Professor(22);
	part78Hero(1);
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(208, 255);
	fadeIn(768);
	_gameState.walkInProgress = false;
	// Dialogue colour 0 is changed only for the scene and restored after part78Play, together with
	// clearing the dialogue callback.
	_dialogueColors[0] = 0xF2;
	part78Play();
	_dialogueColors[0] = 0xF0;
	_updateDialogueCallback = nullptr;
	free(_roomExtraFrames);
	_roomExtraFrames = nullptr;
	_roomExtraFramesSize = 0;
	// An interrupted scene returns here, with no fade-out, no change to state 112 and no change of
	// part.
	if (sceneInterrupted())
		return;
	// 624 bytes are palette entries 0..207 (208 * 3).
	memcpy(_targetPalette, _currentPalette, 624);
	fadeOut(768);
	objectState(112) = 1;
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	partMainMeanwhile(1176);
	if (!sceneInterrupted())
		_currentPart = 281;
}

bool TovikEngine::part78Says(int who, std::initializer_list<DialogueText> lines) {
	part78SayStart(who, Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	part78WaitForLines(who);
	return !sceneInterrupted();
}

void TovikEngine::part78Play() {
	if (!part78Says(1, {{204, 1, 671}, {205, 2, 672}, {207, 1, 673}, {208, 2, 674}, {210, 1, 675}}))
		return;
	// The professor walks his round five times, with a warning now and then.
	_roomAnimCounter = 22;
	// `rounds` rises each time the counter comes back to 22. Because the counter starts at 22, the
	// first rise needs a full lap, so the loop ends after five laps, when rounds reaches 6.
	int rounds = 1;
	while (rounds <= 5) {
		// Work is done only on ticks where _gameTicks % 32 is 0 and where _gameTicks equals 56;
		// wait(-1) runs on every pass, and a failed wait ends the scene.
		if (_gameTicks % 32 == 0) {
			if (_roomAnimCounter >= 44) {
				_roomAnimCounter = 1;
				part78Professor(1);
			} else if (++_roomAnimCounter == 22) {
				part78Professor(22);
				rounds++;
			} else {
				part78Professor(professorCycleFrame(_roomAnimCounter));
			}
			// A warning may follow only at counter 44 (speaker 2) or at 22 while laps remain
			// (speaker 1), and only when getRandomNumber(2) gives 0; its index is 1 plus a second
			// random number.
			if ((_roomAnimCounter == 44 || (_roomAnimCounter == 22 && rounds <= 5)) && _rnd.getRandomNumber(2) == 0)
				part78ProfessorWarnings((int)_rnd.getRandomNumber(2) + 1);
		}
		if (_gameTicks == 56) {
			part78Background(2 + (int)_rnd.getRandomNumber(13));
			part78Hero(1 + (int)_rnd.getRandomNumber(4));
		}
		if (!wait(-1))
			return;
	}
	part78Hero(6);
	if (!wait(90))
		return;
	part78Hero(7);
	if (!wait(90))
		return;
	part78Hero(3);
	part78SayStart(3, Common::Array<DialogueText>(1, DialogueText{201, 1, 668}));
	part78Professor(47);
	part78WaitForLines(3);
	if (sceneInterrupted())
		return;
	part78Background(1);
	part78Hero(2);
	if (!part78Says(1, {{214, 1, 679}}))
		return;
	for (int f = 48; f <= 58; f++) {
		part78Professor(f);
		if (!wait(40))
			return;
	}
	// Edition 3 swaps two professor lines for ones with speech id 0.
	const bool floppy = _edition == 3;
	if (!part78Says(0, {{215, 1, 680}}) || !part78Says(4, {{216, 1, 681}}) ||
	    !part78Says(0, {{217, 1, 682}, {218, 1, 683}}) || !part78Says(4, {{219, 1, 684}}) ||
	    !part78Says(0, {floppy ? DialogueText{220, 1, 0} : DialogueText{235, 1, 698},
	                    floppy ? DialogueText{221, 1, 0} : DialogueText{236, 2, 699}}) ||
	    !part78Says(4, {{222, 1, 685}, {223, 1, 686}}))
		return;
	part78Hero(3);
	if (!part78Says(5, {{224, 1, 687}, {225, 1, 688}, {226, 1, 689}}))
		return;
	part78Hero(2);
	if (!part78Says(0, {{227, 1, 690}, {228, 1, 691}}))
		return;
	part78Hero(3);
	if (!part78Says(5, {{229, 1, 692}, {230, 1, 693}}))
		return;
	part78Hero(2);
	if (!part78Says(0, {{231, 1, 694}, {232, 1, 695}, {233, 1, 696}, {234, 1, 697}}))
		return;
	part78Professor(64);
	for (int i = 0; i < 3; i++)
		if (!wait(255))
			return;
}

void TovikEngine::part78SayStart(int who, const Common::Array<DialogueText> &texts) {
	const Speaker &s = speaker(who);
	cutsceneSayStartWithCallback(s.x, s.y, s.r, s.g, s.b, texts, s.head);
}

// The dialogue callback is cleared here, so every part78SayStart must be followed by this call.
void TovikEngine::part78WaitForLines(int who) {
	const Speaker &s = speaker(who);
	waitForEndOfCutsceneDialogue(s.x, s.y, s.r, s.g, s.b);
	_updateDialogueCallback = nullptr;
}

// n outside 1..3 does nothing. The counter decides the speaker: at 22 it is speaker 1, and
// anywhere else speaker 2.
void TovikEngine::part78ProfessorWarnings(int n) {
	if (n < 1 || n > 3)
		return;
	const int who = _roomAnimCounter == 22 ? 1 : 2;
	part78SayStart(who, Common::Array<DialogueText>(1, kWarnings[n - 1]));
	part78WaitForLines(who);
}

void TovikEngine::part78Professor(int n) {
	drawBankFrame(-1, kProfessorTable, n, false);
}

// A frame that tableFrame rejects is skipped with a warning; otherwise decoding is limited to the
// bytes left in the bank.
void TovikEngine::part78DrawFrom(const uint8 *bank, int bankSize, int table, int shift, int n) {
	int left = 0;
	if (const uint8 *frame = tableFrame(_animFramesBuffer, kAnimFramesBufferSize, table, bank, bankSize, n, shift, &left))
		decodeAnimFrameBounded(frame, left, _screenLayer, false);
	else
		warning("Frame %d of the professor scene lies outside its data", n);
}

void TovikEngine::part78Background(int n) {
	part78DrawFrom(_roomMaskLayer, _roomMaskFramesSize, kBackgroundTable, 1, n);
}

void TovikEngine::part78Hero(int n) {
	part78DrawFrom(_roomExtraFrames, _roomExtraFramesSize, kHeroTable, 0, n);
}

// The four pictures lie 169 bytes apart, so n 3 copies from kPhilipBlocks + 338; any n outside
// 1..4 is ignored.
void TovikEngine::part78Philip(int n) {
	if (n < 1 || n > 4)
		return;
	copyArea(_screenLayer, kPhilipSpot, kScreenWidth, _animFramesBuffer + kPhilipBlocks + 169 * (n - 1), 13, 12, 12,
	         false);
}

// The head callbacks all follow one pattern: action 1 draws the base frame, action 2 adds a random
// offset, and other actions draw nothing. Here the base is 59 and the offset comes from
// getRandomNumber(4).
void TovikEngine::part78UpdateProfessorDialogueLeft(int action) {
	if (action == 1 || action == 2)
		part78Professor(59 + (action == 2 ? (int)_rnd.getRandomNumber(4) : 0));
}

void TovikEngine::part78UpdateProfessorDialogueFromDesk(int action) {
	if (action == 1 || action == 2)
		part78Professor(22 + (action == 2 ? (int)_rnd.getRandomNumber(1) : 0));
}

void TovikEngine::part78UpdateProfessorDialogueToTovik(int action) {
	if (action == 1 || action == 2)
		part78Professor(45 + (action == 2 ? (int)_rnd.getRandomNumber(1) : 0));
}

void TovikEngine::part78UpdateTovikDialogueLeft(int action) {
	if (action == 1 || action == 2)
		part78Hero(8 + (action == 2 ? (int)_rnd.getRandomNumber(3) : 0));
}

void TovikEngine::part78UpdateTovikDialogueRight(int action) {
	if (action == 1 || action == 2)
		part78Hero(12 + (action == 2 ? (int)_rnd.getRandomNumber(3) : 0));
}

void TovikEngine::part78UpdatePhilipDialogue(int action) {
	if (action == 1 || action == 2)
		part78Philip(1 + (action == 2 ? (int)_rnd.getRandomNumber(3) : 0));
}

} // namespace Tovik
