// Part 80: Laura and her friend talk.

#include "common/debug.h"

#include "saving_off.h"
#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

constexpr int kHeadSpot = 62 * kScreenWidth + 135;
// Head frames are 50 × 29 = 1450 bytes, with frame n at 1450 * n. The friend uses frames 0 to 3
// and Laura frames 4 to 7.
constexpr int kHeadSize = 50 * 29;
constexpr int kClosingSpot = 68 * kScreenWidth + 121;
constexpr int kClosingFrames = 11600, kClosingSize = 28 * 69;

// One speaker's turn of up to three lines. Unused entries are zero and have num 0, which part80
// filters out.
struct Turn {
	bool laura;
	DialogueText texts[3];
};

const Turn kTurns[14] = {
    {false, {{201, 2, 1131}}},
    {true, {{203, 1, 1132}}},
    {false, {{204, 2, 1133}}},
    {true, {{206, 1, 1134}}},
    {false, {{207, 1, 1135}}},
    {true, {{208, 1, 1136}}},
    {false, {{209, 1, 1137}}},
    {true, {{210, 1, 1138}}},
    {false, {{211, 1, 1139}, {212, 1, 1140}}},
    {true, {{213, 1, 1141}}},
    {false, {{214, 2, 1142}}},
    {true, {{216, 1, 1143}, {217, 1, 1144}}},
    {false, {{218, 1, 1145}}},
    {true, {{219, 1, 1146}, {220, 1, 1147}, {221, 1, 1148}}},
};

} // namespace

void TovikEngine::part80() {
	SavingOff saving(*this);
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(8, false);
	_gameState.enableLight = 1;
	loadRoomData(1187, 1186, 1189, 1188, 1185);
	static const int kAnims[] = {1184, 0};
	loadAnimData(kAnims, 0);
	copyLayerToScreen(_roomLayerSurface);
	fillScreenRows(144, 56, 0);
	fadeIn(768);
	_gameState.walkInProgress = false;
	// The turns alternate between the two speakers, each with its own text position and head
	// callback. Any interruption ends the scene at once.
	for (const Turn &turn : kTurns) {
		Common::Array<DialogueText> texts;
		for (const DialogueText &t : turn.texts)
			if (t.num)
				texts.push_back(t);
		if (turn.laura)
			cutsceneSayWithCallback(171, 60, 63, 0, 38, texts, &TovikEngine::part80UpdateLauraDialogue);
		else
			cutsceneSayWithCallback(149, 59, 0, 44, 63, texts, &TovikEngine::part80UpdateFriendDialogue);
		if (sceneInterrupted())
			return;
	}
	// Edition 3 skips the closing animation. It is four 28 × 69 frames, kClosingSize = 1932 bytes
	// apart, with a 21-tick wait between them but not before the first.
	if (_edition != 3) {
		if (!wait(255))
			return;
		for (int k = 0; k < 4; k++) {
			if (k && !wait(21))
				return;
			drawAnimRect(kClosingSpot, kClosingFrames + kClosingSize * k, 28, 69, false, kAnimBlendCopy);
		}
		playSound(15, 1);
	}
	for (int i = 0; i < 3; i++)
		if (!wait(255))
			return;
	memcpy(_targetPalette, _currentPalette, 624);
	fadeOut(768);
	// Played alone (from the console), the scene goes on where part 73 goes.
	if (_currentPart == 800)
		_currentPart = 40;
}

void TovikEngine::part80DrawHead(int frame) {
	drawAnimRect(kHeadSpot, kHeadSize * frame, 50, 29, false, kAnimBlendCopy);
}

// getRandomNumber(3) yields 0..3, so Laura talks with frames 4 to 7 and rests on frame 4. Other
// actions draw nothing.
void TovikEngine::part80UpdateLauraDialogue(int action) {
	if (action == 1)
		part80DrawHead(4);
	else if (action == 2)
		part80DrawHead(4 + (int)_rnd.getRandomNumber(3));
}

void TovikEngine::part80UpdateFriendDialogue(int action) {
	if (action == 1)
		part80DrawHead(0);
	else if (action == 2)
		part80DrawHead((int)_rnd.getRandomNumber(3));
}

} // namespace Tovik
