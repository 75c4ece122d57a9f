// Part 14: the room above the church steps, with the candles, the way to the
// bell, the picture puzzle and the way down into the maze.

#include "backend/system.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the room reached from the church. part14 loads it, chooses an entry walk from _currentPart
// 140, 141 or 142, and runs the part loop while the number stays in that range, so each exit is a
// write of another part number. part14ExecuteAction answers verb actions with walks, lines, the
// candle scene or the picture puzzle. The puzzle keeps _currentPart at 145 while open or solved
// and at 146 once left, and part14LookAtPuzzle reloads the room and sets 140 again. Object state
// 51 marks the opened passage, which part14RefreshPassage draws and maps to room areas.
const RoomDataOffsets PART_14_ROOM_DATA_OFFSETS = {
    {20, 2, 2, 1, 32, 43, 47, 237, 3183, 131, 207, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

constexpr int kBrotherData = 10921, kBrotherTable = 37902;
constexpr int kCandleColors = 10916;
constexpr int kBrotherX = 221, kBrotherY = 85;

/** A piece of the picture puzzle: where it lies and its raised picture. */
struct PuzzlePiece {
	int16 x, y, w, h;
	int32 picture;
};

const PuzzlePiece kPieces[8] = {
    {79, 104, 28, 35, 0},     {80, 71, 27, 35, 980},   {82, 33, 39, 46, 1925}, {104, 11, 56, 40, 52474},
    {159, 11, 54, 39, 3719},  {197, 34, 35, 36, 7567}, {208, 64, 28, 37, 8827}, {209, 99, 27, 39, 9863},
};

// Mask values of the pieces in click order; mask value v selects kPieces[v - 1].
const uint8 kSolution[5] = {2, 5, 1, 8, 3};

} // namespace

// Gives back code only for clicks 1 to 5 with papyrusRead set whose piece matches that step, and 0
// otherwise. part14ShowPuzzle passes the part number as code, so one wrong click makes it 0 for
// the rest of the attempt. For example, clicks 2, 5, 4 give 0 at the third, and after five clicks
// the number is still 145 only if all five matched.
int puzzleClickResult(int counter, int piece, bool papyrusRead, int code) {
	// A wrong piece spoils the attempt, which is judged after five clicks.
	if (counter < 1 || counter > 5 || !papyrusRead || piece != kSolution[counter - 1])
		return 0;
	return code;
}

void TovikEngine::part14RefreshPassage() {
	// With the passage open, a 44 by 66 picture is pasted into the room layer at (142, 57), and
	// areas 3, 4, 7 and 8 all lead to object 5.
	if (_objectStates[51 - 1] == 1) {
		copyArea(_roomLayer, 57 * 320 + 142, 320, _animFramesBuffer + 54714, 44, 44, 66, false);
		for (int a : {3, 4, 7, 8})
			_roomObjectAreas[a].object = 5;
	} else {
		static const uint8 kObjects[4] = {0, 2, 0, 2};
		static const uint8 kAreas[4] = {3, 4, 7, 8};
		for (int i = 0; i < 4; i++)
			_roomObjectAreas[kAreas[i]].object = kObjects[i];
	}
}

void TovikEngine::part14ShadeHero(bool shade) {
	// Bytes 576 to 621 are palette entries 192 to 207. Shading subtracts 5 from the current byte,
	// so repeated calls darken further (a byte with target 20 goes 20, 15, 10). Bytes with a
	// target of 5 or less go straight to 0, and unshading copies the targets back.
	for (int i = 576; i <= 621; i++) {
		if (!shade)
			_currentPalette[i] = _targetPalette[i];
		else
			_currentPalette[i] = _targetPalette[i] <= 5 ? 0 : (uint8)MAX(0, _currentPalette[i] - 5);
	}
	setPaletteRange(192, 207);
}

uint8 &TovikEngine::part14AreaAt(int x, int y) {
	// Returns a writable area field of the entry that the mask pixel at (x, y) selects. Callers
	// set it before building a walk over that spot and clear it afterwards.
	return _roomObjectAreas[_roomMaskLayer[y * kScreenWidth + x]].area;
}

void TovikEngine::part14LoadRoom() {
	loadRoomData(202, 201, 204, 203, 200);
}

void TovikEngine::part14() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(3, false);
	_gameState.enableLight = 1;
	part14LoadRoom();
	static const int kFirst[] = {186, 187, 188, 190, 0};
	static const int kSecond[] = {191, 192, 193, 194, 195, 196, 197, 0};
	static const int kThird[] = {198, 189, 199, 0};
	loadAnimData(kFirst, 0);
	loadAnimData(kSecond, 7567);
	loadAnimData(kThird, 52454);
	loadActionData(182);
	_roomDataOffsets = PART_14_ROOM_DATA_OFFSETS;
	setRoomWalkBounds(0, 0, 256, 143, -1, -1);
	partMainSetExecuteAction(1, &TovikEngine::part14ExecuteAction);
	part14RefreshPassage();
	if (!restoreRoomAfterLoad(true, true)) {
		copyLayerToScreen(_roomLayerSurface);
		_currentAction.verb = 1;
		fadeIn(768);
		if (_currentPart == 140)
			part14EnterFromChurch();
		else if (_currentPart == 141)
			part14EnterFromChurchBell();
		else if (_currentPart == 142)
			part14EnterFromMaze();
		enterPartLoop();
	}
	// The part numbers 145, 146, 131, 220 and 670 are all outside this range and end the loop.
	while (_currentPart >= 140 && _currentPart <= 142 && !_loadPending)
		runPartLoop();
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

bool TovikEngine::part14Climb(int x, int y, int facing) {
	_walkDataCurrentIndex = 0;
	_walkFrame = 1;
	// Ten climb steps, with the shown height growing by 3 from 23 to 50. The last step uses frame
	// 0 so the hero ends standing, and the climb returns false at the first interruption.
	for (int i = 0; i < 10; i++) {
		const int frame = i == 9 ? 0 : part13NextWalkFrame(facing);
		placeHero(x, y, facing, frame);
		_walkData[0].scaledHeight = (uint16)(23 + 3 * i);
		_walkData[0].dyPos = 3;
		_walkDataCurrentIndex = 0;
		moveTovik(facing, frame);
		waitForTimer(15, true, 0);
		if (sceneInterrupted())
			return false;
	}
	_walkFrame = 1;
	return true;
}

void TovikEngine::part14EnterFromChurch() {
	if (!part14Climb(182, 143, 1))
		return;
	// The floppy edition ends the entry at the top of the climb.
	if (isFloppy()) {
		_walkDataLastIndex = _walkDataCurrentIndex = 1;
		return;
	}
	_walkDataLastIndex = 0;
	buildWalkPath(182, 143, 162, 138);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
}

bool TovikEngine::part14Walk(int x1, int y1, int x2, int y2, bool standStill) {
	buildWalkPath(x1, y1, x2, y2);
	if (standStill)
		_walkData[_walkDataLastIndex].frame = 0;
	_gameState.walkInProgress = true;
	_walkDataCurrentIndex = 1;
	waitForTovikMove(nullptr, false, false, -1);
	return !sceneInterrupted();
}

void TovikEngine::part14EnterFromChurchBell() {
	part14ShadeHero(true);
	placeHero(76, 69, 4, 0);
	_walkData[0].clipWidth = 24;
	_walkData[0].scaledHeight = 40;
	_walkData[0].scale = 40;
	_walkDataLastIndex = 0;
	part14AreaAt(76, 69) = 1;
	part14AreaAt(55, 87) = 1;
	if (!part14Walk(76, 69, 55, 87, false))
		return;
	part14ShadeHero(false);
	retreatWalkDataLastIndex();
	if (!part14Walk(55, 87, 50, 103, true))
		return;
	part14AreaAt(76, 69) = 0;
	part14AreaAt(55, 87) = 0;
}

void TovikEngine::part14EnterFromMaze() {
	if (_gameFlags & kGameFlagAdlib)
		playMusic(4, true);
	part14RefreshPassage();
	part14ShadeHero(true);
	_walkFacing = 3;
	if (!part14Climb(164, 111, 3))
		return;
	part14ShadeHero(false);
	_walkDataLastIndex = 0;
	// The reference is kept so that the value 2 holds only for the buildWalkPath call and is
	// cleared before the walk runs.
	uint8 &hole = part14AreaAt(164, 111);
	hole = 2;
	buildWalkPath(164, 111, 164, 126);
	hole = 0;
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
}

// Reverse of part14EnterFromChurchBell: the hero walks up to (55, 87), is shaded, and goes on to
// (76, 69). Only a finished walk sets part 220.
void TovikEngine::part14GoToChurchBell() {
	part14AreaAt(76, 69) = 1;
	part14AreaAt(55, 87) = 1;
	retreatWalkDataLastIndex();
	if (!part14Walk(50, 103, 55, 87, false))
		return;
	part14ShadeHero(true);
	retreatWalkDataLastIndex();
	if (part14Walk(55, 87, 76, 69, false))
		_currentPart = 220;
}

void TovikEngine::part14EnterMaze() {
	retreatWalkDataLastIndex();
	part14AreaAt(164, 111) = 2;
	if (!part14Walk(164, 126, 164, 111, false))
		return;
	part14ShadeHero(true);
	_walkDataCurrentIndex = 0;
	if (!climbDown(164, 111, 1, 10, true))
		return;
	_objectStates[72 - 1] = 0;
	_currentPart = 670;
}

void TovikEngine::part14FlickerCandles() {
	// getRandomNumber(1) gives 0 or 1, so the two pixels take colour pair 1 or 2 (bytes +2/+3 or
	// +4/+5). Pair 0 is the look that part14CandleScene puts back at the end.
	const int i = 1 + (int)_rnd.getRandomNumber(1);
	_screenLayer[118 * 320 + 278] = _animFramesBuffer[kCandleColors + 2 * i];
	_screenLayer[119 * 320 + 278] = _animFramesBuffer[kCandleColors + 2 * i + 1];
	_screenLayerSurface.addDirtyRect(Common::Rect(278, 118, 279, 120));
}

void TovikEngine::part14UpdateCandleFlicker() {
	if (_gameTicks % 16 == 0 && _gameState.roomAnimFlag)
		part14FlickerCandles();
}

bool TovikEngine::part14BrotherReveal(int first, int last) {
	// counter[0] starts one before first and moves one frame on each tick divisible by 16, so (4,
	// 24) draws 21 frames and (60, 60) draws one. The candles flicker on the same beat, and the
	// reveal returns false on interruption.
	_gameState.counter[0] = (int16)(first - 1);
	while (_gameState.counter[0] < last) {
		if (_gameTicks % 16 == 0) {
			_gameState.counter[0]++;
			drawBankFrame(kBrotherData, kBrotherTable, _gameState.counter[0]);
			if (_gameState.roomAnimFlag)
				part14FlickerCandles();
		}
		waitForTimer(-1, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

bool TovikEngine::part14BrotherSays(std::initializer_list<DialogueText> lines) {
	cutsceneSay(kBrotherX, kBrotherY, 12, 33, 63, Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	return !sceneInterrupted();
}

void TovikEngine::part14UseMatchesOnCandles() {
	// The callback is installed with the flag off so flicker starts only once the candles are lit,
	// and it is removed however part14CandleScene ends.
	_updateRoomBackground = &TovikEngine::part14UpdateCandleFlicker;
	_gameState.roomAnimFlag = false;
	part14CandleScene();
	_updateRoomBackground = nullptr;
}

void TovikEngine::part14CandleScene() {
	if (!sayAndWait({{226, 1, 880}}))
		return;
	removeObjectFromInventory(8 + 35);
	for (int k : {1, 2, 3}) {
		drawBankFrame(kBrotherData, kBrotherTable, k);
		waitForTimer(60, true, 0);
		if (sceneInterrupted())
			return;
	}
	_gameState.roomAnimFlag = true;
	playSound(33, 1);
	if (!part14BrotherReveal(4, 24))
		return;
	stopSound();
	if (!part14BrotherSays({{205, 1, 864}}) || !part14BrotherReveal(25, 26) || !part14BrotherReveal(60, 60))
		return;
	// Writes the current step directly so the hero stands at (250, 138) facing 4.
	WalkData &hero = heroStep();
	hero.x = 250;
	hero.y = 138;
	hero.facing = 4;
	if (!sayAndWait({{206, 1, 865}, {207, 1, 866}}) || !part14BrotherSays({{208, 2, 867}}) ||
	    !sayAndWait({{210, 1, 868}}) || !part14BrotherSays({{211, 2, 869}, {213, 3, 870}, {216, 1, 871}}))
		return;
	for (int k : {33, 34, 35}) {
		drawBankFrame(kBrotherData, kBrotherTable, k);
		waitForTimer(60, true, 0);
		if (sceneInterrupted())
			return;
	}
	addObjectToInventory(28, 28 + 35);
	if (!sayAndWait({{217, 1, 872}, {218, 1, 873}, {219, 1, 874}}) || !part14BrotherSays({{220, 2, 875}}))
		return;
	// The candles go back to pair 0 and stop flickering, and pixel (225, 102) is taken back from
	// the room layer.
	_screenLayer[118 * 320 + 278] = _animFramesBuffer[kCandleColors];
	_screenLayer[119 * 320 + 278] = _animFramesBuffer[kCandleColors + 1];
	_gameState.roomAnimFlag = false;
	_screenLayer[102 * 320 + 225] = _roomLayer[102 * 320 + 225];
	playSound(33, 1);
	if (!part14BrotherReveal(36, 60))
		return;
	stopSound();
	if (!sayAndWait({{222, 1, 876}, {223, 1, 877}, {224, 1, 878}, {225, 1, 879}}))
		return;
	part14RefreshPassage();
}

void TovikEngine::part14ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part14ExecuteAction %d", action);
	switch (action) {
	case 101:
		part14GoToChurchBell();
		break;
	case 102:
		tovikSay(201, 1, 860);
		break;
	case 103:
		part14LookAtPuzzle();
		break;
	case 104:
		tovikSay(202, 1, 861);
		break;
	case 105:
		_walkDataCurrentIndex = 0;
		if (climbDown(182, 143, 3, 10, true))
			_currentPart = 131;
		break;
	case 106:
		part14EnterMaze();
		break;
	case 107:
		tovikSay(203, 1, 862);
		break;
	case 108:
		part14UseMatchesOnCandles();
		break;
	default:
		error("part14ExecuteAction unhandled action %d", action);
	}
}

// --- The picture puzzle ---

void TovikEngine::part14PuzzleSentence(int choice, int color) {
	const char *text = choice == 1 ? getString(409) : choice == 2 ? getString(410) : "";
	drawActionSentence(text ? text : "", sentenceColor(color));
}

void TovikEngine::part14ShowPuzzle() {
	loadDataInto(184, _targetPalette, sizeof(_targetPalette));
	loadDataInto(183, _roomLayer, kRoomSize);
	int maskSize = 0;
	uint8 *mask = loadData(185, nullptr, &maskSize);
	decodeRoomMask(mask, maskSize);
	free(mask);
	// The room on screen is saved, the puzzle picture is shown, and the saved room is put into
	// _roomLayer, so the copyLayerToScreen after the loop shows the room again.
	memcpy(_dialogueSaveLayer, _screenLayer, kRoomSize);
	copyLayerToScreen(_roomLayerSurface);
	memcpy(_roomLayer, _dialogueSaveLayer, kRoomSize);
	fillScreenRows(144, 56, 0);
	fadeIn(768);
	_input.mouseX = 160;
	_input.mouseY = 72;
	g_system->warpMouse(160, 72);
	showCursor();
	_currentPart = 145;
	_gameState.counter[4] = 0;
	bool done = false;
	int shown = -1;
	for (;;) {
		const int x = _input.mouseX, y = _input.mouseY;
		const bool inRoom = y >= 0 && y < kRoomHeight && x >= 0 && x < kScreenWidth;
		const int v = inRoom ? _roomMaskLayer[y * kScreenWidth + x] : 0;
		// Mask values 1 to 8 are pieces, 9 is the exit and 0 is nothing. Values of 10 and up keep
		// the last sentence, which is redrawn only when the choice changes.
		int choice = v >= 1 && v <= 8 ? 1 : v == 9 ? 2 : v >= 10 ? shown : 0;
		if (choice != shown) {
			part14PuzzleSentence(choice, 0);
			shown = choice;
		}
		if (_input.leftClick) {
			_input.leftClick = 0;
			// Mask values past the exit field belong to nothing: a click there
			// neither counts nor closes the puzzle.
			if (v == 9) {
				done = true;
				_currentPart = 146;
			} else if (v >= 1 && v <= 8) {
				if (!part14RaisePiece(v))
					break;
				_gameState.counter[4]++;
				_currentPart = (int16)puzzleClickResult(_gameState.counter[4], v, _objectStates[3 - 1] != 0,
				                                        _currentPart);
				// After five clicks, 145 means solved and ends the loop. Any other value resets
				// the counter and part number, plays the sound and Tovik's line, and a fresh
				// attempt starts.
				if (_gameState.counter[4] >= 5) {
					if (_currentPart == 145) {
						done = true;
					} else {
						_currentPart = 145;
						_gameState.counter[4] = 0;
						playRoomSound(35, 74);
						waitForTimer(255, true, 0);
						stopSound();
						if (sceneInterrupted())
							break;
						tovikSay(204, 1, 863);
						waitForEndOfTovikDialogue(false, true);
					}
				}
			}
		}
		if (_input.escape) {
			_input.escape = 0;
			_currentPart = 146;
			done = true;
		}
		waitForTimer(-1, true, 0);
		if (_quitRequested || _loadPending || _currentPart == 255)
			break;
		if ((_currentPart == 145 || _currentPart == 146) && done)
			break;
	}
	part14PuzzleSentence(0, 0);
	hideCursor();
	if (_currentPart == 145)
		playRoomSound(35, 74);
	fadeOut(768);
	copyLayerToScreen(_roomLayerSurface);
	setInventoryPanelColors();
}

bool TovikEngine::part14RaisePiece(int v) {
	const PuzzlePiece &p = kPieces[v - 1];
	part14PuzzleSentence(1, 1);
	hideCursor();
	playRoomSound(34, 34);
	const int at = p.y * kScreenWidth + p.x;
	// The area under the piece is saved in _blendBuffer with a row pitch of 100, wider than the
	// widest piece of 56. It is covered by the raised picture for 127 ticks and then copied back.
	copyArea(_blendBuffer, 0, 100, _screenLayer + at, kScreenWidth, p.w, p.h, false);
	drawAnimRect(at, p.picture, p.w, p.h, false, kAnimBlendCopy);
	waitForTimer(127, true, 0);
	copyArea(_screenLayer, at, kScreenWidth, _blendBuffer, 100, p.w, p.h, false);
	_screenLayerSurface.addDirtyRect(Common::Rect(p.x, p.y, p.x + p.w, p.y + p.h));
	stopSound();
	part14PuzzleSentence(1, 0);
	showCursor();
	return !sceneInterrupted();
}

void TovikEngine::part14LookAtPuzzle() {
	fadeOut(768);
	part14ShowPuzzle();
	if (_loadPending)
		return;
	part14LoadRoom();
	fillScreenRows(144, 56, 0);
	drawVerbsPanel();
	drawInventory(_inventoryInfo.firstVisible(), 0);
	fadeIn(768);
	if (_currentPart == 145) {
		for (int k = 1; k <= 10; k++) {
			drawBankFrame(38021, 52454, k);
			waitForTimer(60, true, 0);
			if (sceneInterrupted())
				return;
		}
		stopSound();
		if (_edition != 2 && _edition != 3)
			tovikSay(227, 1, 1292);
		_objectStates[51 - 1] = 1;
	}
	part14RefreshPassage();
	if (!sceneInterrupted())
		_currentPart = 140;
}

} // namespace Tovik
