// Part 19: the room with the two women, the sink and the dryer, and the
// slug scene that the grating of part 18 sets off.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

const RoomDataOffsets PART_19_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 33, 46, 51, 259, 3359, 155, 231, 84, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// The women's bank: frame k starts one byte before its base plus entry k of the table.
constexpr int kWomenBase = 0xE19, kWomenTable = 0x4051;
// kLastBackgroundFrame bounds the background animation: counter[1] steps through frames 10 to 34.
// The women's talking frames start at 35.
constexpr int kDryerBase = -1, kDryerTable = 0x356;
constexpr int kLastBackgroundFrame = 35;

// This holds a dialogue position and text colour. kWomen[i] belongs to _womenSpeaker value i.
struct Speaker {
	int x, y, r, g, b;
};

const Speaker kWomen[2] = {{243, 92, 63, 23, 33}, {227, 91, 0, 63, 63}};

} // namespace

// Drawing into the room layer makes the frame part of the background that later restores show.
// Otherwise only the screen layer changes.
void TovikEngine::part19DrawWomen(int k, bool intoRoom) {
	drawBankFrameTo(intoRoom ? _roomLayer : _screenLayer, kWomenBase, kWomenTable, k);
}

void TovikEngine::part19() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadRoomData(117, 116, 119, 118, 115);
	static const int kAnims[] = {110, 111, 112, 113, 114, 0};
	loadAnimData(kAnims, 0);
	loadActionData(109);
	_roomDataOffsets = PART_19_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 319, 143, -1, -1);
	// Code 191 plays only the slug scene. No action handler is installed and no part loop runs.
	if (_currentPart == 191) {
		part19SlugCutscene();
		// Dispatched on its own (no room to go back to), the scene leads to part 18.
		if (!sceneInterrupted())
			_currentPart = 180;
		return;
	}
	partMainSetExecuteAction(1, &TovikEngine::part19ExecuteAction);
	// While object 60 is 0 the women stay in the room, drawn in frame 1 into the background.
	if (objectState(60) == 0)
		part19DrawWomen(1, true);
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		if (!walkHeroIn(319, 142, 1, 295, 142)) {
			leavePartLoop();
			return;
		}
		if (objectState(60) == 0) {
			// The women send the hero back.
			part19DrawWomen(46);
			if (wait(60) && sayAndWait({{225, 1, 927}}) && walkHero(295, 142, 319, 142))
				_currentPart = 232;
			leavePartLoop();
			if (!_loadPending)
				fadeOut(624);
			return;
		}
		enterPartLoop();
	}
	while (_currentPart == 190 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part19ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part19ExecuteAction %d", action);
	switch (action) {
	case 101:
		tovikSay(201, 1, 909);
		break;
	case 102:
		cutsceneSay(99, 54, 43, 63, 0, 202, 1, 910);
		break;
	case 103:
		cutsceneSay(132, 55, 63, 42, 0, 203, 1, 911);
		break;
	case 104:
		cutsceneSay(167, 56, 0, 42, 42, 204, 1, 912);
		break;
	case 105:
		tovikSay(205, 1, 913);
		break;
	case 106:
		_currentPart = 232;
		break;
	case 107:
		part19LookAtSink();
		break;
	case 108:
		tovikSay(208, 1, 916);
		break;
	case 109:
		part19UsePapyrusOnDryer();
		break;
	default:
		error("part19ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part19LookAtSink() {
	if (objectState(59) == 1) {
		tovikSay(211, 1, 919);
		return;
	}
	if (!sayAndWait({{206, 1, 914}, {207, 1, 915}}))
		return;
	constexpr int kSinkAt = 84 * kScreenWidth + 230;
	// Two 28x49 frames are shown at column 230, row 84 before the item is added. The women are
	// then redrawn into the room layer if they are still there.
	if (!showAndWait(kSinkAt, 0x362, 28, 49, 120) || !showAndWait(kSinkAt, 0x8BE, 28, 49, 120))
		return;
	addObjectToInventory(12, 12 + 35);
	objectState(59) = 1;
	if (objectState(60) == 0)
		part19DrawWomen(1, true);
}

void TovikEngine::part19UsePapyrusOnDryer() {
	if (objectState(3) == 1) {
		tovikSay(210, 1, 918);
		return;
	}
	// Frames 1 to 4 play at 45 ticks each. Frame 5 stays while the papyrus is shown, and frame 6
	// after it.
	for (int k = 1; k <= 4; k++) {
		drawBankFrame(kDryerBase, kDryerTable, k);
		if (!wait(45))
			return;
	}
	drawBankFrame(kDryerBase, kDryerTable, 5);
	playRoomSound(45, 72);
	partMainLookAtPapyrus(true);
	if (sceneInterrupted())
		return;
	if (objectState(60) == 0)
		part19DrawWomen(1, true);
	stopSound();
	drawBankFrame(kDryerBase, kDryerTable, 6);
	sayAndWait({{209, 1, 917}});
}

void TovikEngine::part19SlugCutscene() {
	// A game saved inside the scene could not come back to it: no saving.
	const bool canSave = _canSaveGame;
	// Saving is switched off and talkSpeed is fixed at 5. Both are restored at the end whether the
	// scene finishes or is interrupted.
	_canSaveGame = false;
	const uint8 talkSpeed = _gameState.talkSpeed;
	_gameState.talkSpeed = 5;
	// part 18's current screen is kept in the mask layer for part18UseSlugOnGrating to restore.
	// Then the room with the women in frame 1 becomes the new room layer.
	memcpy(_roomMaskLayer, _screenLayer, kRoomSize);
	copyLayerToScreen(_roomLayerSurface);
	part19DrawWomen(1);
	memcpy(_roomLayer, _screenLayer, kRoomSize);
	fadeIn(624);
	// Setting _womenSpeaker first makes part19UpdateWomenDialogue animate the right woman.
	auto say = [&](int speaker, int num, int count, int sound) {
		_womenSpeaker = speaker;
		const Speaker &s = kWomen[speaker];
		cutsceneSayWithCallback(s.x, s.y, s.r, s.g, s.b, num, count, sound,
		                        &TovikEngine::part19UpdateWomenDialogue);
		return !sceneInterrupted();
	};
	auto scene = [&]() {
		if (!say(0, 212, 3, 920))
			return false;
		for (int k = 2; k <= 9; k++) {
			part19DrawWomen(k);
			if (!wait(60))
				return false;
		}
		const Speaker &w2 = kWomen[1];
		cutsceneSayStart(w2.x, w2.y, w2.r, w2.g, w2.b, Common::Array<DialogueText>{{215, 1, 921}, {216, 2, 922}});
		_updateRoomBackground = &TovikEngine::part19UpdateBackground;
		// During the second woman's two lines, the background callback steps counter[1] from frame
		// 10. The loop after the dialogue plays the frames still left, up to 34, one per wait.
		_gameState.counter[1] = 10;
		_womenSpeaker = 1;
		waitForEndOfCutsceneDialogue(w2.x, w2.y, w2.r, w2.g, w2.b);
		_updateRoomBackground = nullptr;
		if (sceneInterrupted())
			return false;
		// A count from elsewhere past the last frame ends the animation too.
		while (_gameState.counter[1] >= 0 && _gameState.counter[1] < kLastBackgroundFrame) {
			if (!wait(-1))
				return false;
			part19UpdateBackground();
		}
		// A -1 plays sound 46 with no frame and no wait. Each real frame stays for 30 ticks.
		for (int k : {47, 48, 49, 50, -1, 49, 50, -1, 49, 50, -1, 51}) {
			if (k < 0) {
				playSound(46, 1);
				continue;
			}
			part19DrawWomen(k);
			if (!wait(30))
				return false;
		}
		return say(0, 218, 1, 923) && say(1, 219, 2, 924) && say(0, 221, 2, 925) && say(1, 223, 2, 926);
	};
	// Object 60 is set, which removes the women, only if every step of the scene completed.
	if (scene()) {
		objectState(60) = 1;
		fadeOut(624);
	}
	_gameState.talkSpeed = talkSpeed;
	_canSaveGame = canSave;
}

void TovikEngine::part19UpdateWomenDialogue(int mode) {
	// Speaker 0 uses frames 35 to 39 and speaker 1 uses frames 40 to 44, since getRandomNumber(4)
	// gives 0 to 4. Mode 1 shows the first frame of the set.
	const int first = _womenSpeaker == 0 ? 35 : 40;
	if (mode == 1)
		part19DrawWomen(first);
	else if (mode == 2)
		part19DrawWomen(first + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part19UpdateBackground() {
	// A frame is drawn only on tick 0 and only while counter[1] lies in 0 to 34. It then advances
	// by one.
	if (_gameTicks != 0 || _gameState.counter[1] < 0 || _gameState.counter[1] >= kLastBackgroundFrame)
		return;
	part19DrawWomen(_gameState.counter[1]);
	_gameState.counter[1]++;
}

} // namespace Tovik
