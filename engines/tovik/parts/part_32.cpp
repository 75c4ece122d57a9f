// Part 32: the observatory. The coordinate panel takes a right ascension and
// a declination; the telescope then shows the tower, the girl or nothing.

#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

// Runs the observatory and its coordinate panel. Using the telescope first saves the room screen
// and palette in _animFramesBuffer. part32Controls then loads the panel over the room layers and
// loops until Enter, Leave or Escape sets _controlsDone; a selector click hands input to
// part32SelectField, which loops until the same flag. Enter animates the two indicator bars and
// maps the typed right ascension and declination through controlsResult to 1, 2 or 3. part32Scene
// shows the matching view, and part32UseControls reloads the room, restores the saved screen and
// palette and may add a remark. A pending load stops each stage without restoring.
const RoomDataOffsets PART_32_ROOM_DATA_OFFSETS = {
    {0, 0, 0, 0, 4, 15, 19, 209, 3155, 103, 179, 82, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Actions 102, 104 and 105 are only remarks, answered by sayActionRemark before the switch.
const ActionRemark kRemarks[] = {{102, {201, 1, 828}}, {104, {202, 2, 829}}, {105, {204, 2, 830}}};

// The panel's hit mask values.
constexpr int kKeyDelete = 11;
// The selectors' mask values double as palette indices: their entry is copied from kIndicatorColor
// or from entry 0 to show or blink them.
constexpr int kDeclinationSelector = 12;
constexpr int kAscensionSelector = 13;
constexpr int kKeyEnter = 14;
constexpr int kKeyLeave = 15;

// Palette index used for the bars and for a selector at rest.
constexpr int kIndicatorColor = 14;
// The bytes of the screen layer kept in _animFramesBuffer; the palette is saved right after them.
constexpr int kSavedScreenSize = 64000;
constexpr int kSceneTable = 0x851E + 2; // frame k's word at 0x851E + 2k
constexpr int kGirlFrames = 9;

// One turn of the tower conversation; speakerA chooses which speaker's settings and callback are
// used.
struct Turn {
	bool speakerA;
	std::initializer_list<DialogueText> lines;
};

} // namespace

// Checks a digit before it is typed at position. Declination takes only 0 after a leading 9, so it
// stays within 0 to 90. Right ascension takes at most 3 first, at most 6 after a 3, and only 0
// after 36, so it stays within 0 to 360. Typing 3, 6, 5 is refused at the 5, and positions past 2
// are refused.
bool controlsDigitAccepted(bool ascension, const uint8 *digits, int position, int digit) {
	if (!ascension)
		return !(position == 1 && digits[0] == 9 && digit != 0);
	switch (position) {
	case 0:
		return digit <= 3;
	case 1:
		return !(digits[0] == 3 && digit >= 7);
	case 2:
		return !(digits[0] == 3 && digits[1] == 6 && digit != 0);
	default:
		return false;
	}
}

// Empty cells (0xFF) are skipped rather than counted as 0, so digits 2, empty, 7 read as 27, and
// an untouched field reads 0.
int controlsFieldValue(const uint8 *digits, int count) {
	int value = 0;
	for (int i = 0; i < count; i++)
		if (digits[i] <= 9)
			value = value * 10 + digits[i];
	return value;
}

// Only two exact pairs count: 207 with 74 gives 1, the tower, and 90 with 60 gives 3, the girl;
// every other entry, an empty panel included, gives 2, nothing.
int controlsResult(int ascension, int declination) {
	if (ascension == 207 && declination == 74)
		return 1;
	if (ascension == 90 && declination == 60)
		return 3;
	return 2;
}

// A null result is treated by part32DrawSceneFrame as a frame outside the data.
const uint8 *observatorySceneFrame(const uint8 *bank, int size, int k) {
	return lookupBankFrame(bank, size, 0, kSceneTable, k);
}

const uint8 *observatoryGirlFrame(const uint8 *bank, int size, int i) {
	return lookupBankFrame(bank, size, kGirlFrames, 0, i);
}

void TovikEngine::part32() {
	if (!(_gameFlags & kGameFlagAdlib))
		playMusic(2, false);
	_gameState.enableLight = 1;
	loadActionData(1145);
	loadRoomData(1148, 1147, 1150, 1149, 1146);
	setVerbPanelColors();
	_roomDataOffsets = PART_32_ROOM_DATA_OFFSETS;
	setRoomClickFix(143, 10, 120, true, 143);
	partMainSetExecuteAction(1, &TovikEngine::part32ExecuteAction);
	copyLayerToScreen(_roomLayerSurface);
	// Only a fresh entry places the hero at x 0 facing 4 and walks him to x 40, with entry 0's
	// clip and scale set before the walk.
	if (!restoreRoomAfterLoad(true, true)) {
		_currentAction.verb = 1;
		fadeIn(768);
		placeHero(0, 143, 4, 0);
		WalkData &start = _walkData[0];
		start.clipStart = 11;
		start.clipWidth = 10;
		start.scaledHeight = 33;
		start.scale = 33;
		walkPlacedHero(40, 143, true);
	}
	enterPartLoop();
	// Stays until an action moves the part away from 320 or a load is pending.
	while (_currentPart == 320 && !_loadPending)
		runPartLoop();
	// The live palette is copied over the target before leaving; the same 624 bytes are passed to
	// fadeOut below.
	memcpy(_targetPalette, _currentPalette, 624);
	leavePartLoop();
	if (!_loadPending)
		fadeOut(624);
}

void TovikEngine::part32ExecuteAction(int action) {
	debugC(9, kDebugEngine, "part32ExecuteAction %d", action);
	if (sayActionRemark(kRemarks, ARRAYSIZE(kRemarks), action))
		return;
	switch (action) {
	case 101:
		_currentPart = 311;
		break;
	case 103:
		part32UseControls();
		break;
	case 106: {
		// A walking hero has his path cut after the current step c, clamped so that c + 1 still
		// fits the walk table.
		if (_gameState.walkInProgress) {
			// The hero stops where he is.
			const int c = MIN<int>(_walkDataCurrentIndex, kMaxWalkIndex - 1);
			_walkDataLastIndex = (uint8)(c + 1);
			_walkData[c].frame = 0;
			moveTovik(_walkData[c].facing, 0);
			_gameState.walkInProgress = false;
		}
		// He is then walked to the panel at (117, 122) unless already there, and the panel opens
		// only if that walk was not interrupted.
		const WalkData &at = heroStep();
		if (at.x != 117 || at.y != 122) {
			const int x = at.x, y = at.y;
			retreatWalkDataLastIndex();
			buildWalkPathSimple(x, y, 117, 122);
			_walkData[_walkDataLastIndex].frame = 0;
			_walkDataCurrentIndex = 1;
			_gameState.walkInProgress = true;
			waitForTovikMove(nullptr, false, false, -1);
			if (sceneInterrupted())
				return;
		}
		part32UseControls();
		break;
	}
	default:
		error("part32ExecuteAction unhandled action %d", action);
	}
}

void TovikEngine::part32UseControls() {
	fadeOut(624);
	// The room screen and target palette are kept at the start of _animFramesBuffer, because the
	// panel and the scene load over the room, mask and screen layers.
	memcpy(_animFramesBuffer, _screenLayer, kSavedScreenSize);
	memcpy(_animFramesBuffer + kSavedScreenSize, _targetPalette, sizeof(_targetPalette));
	part32Controls();
	// A game loaded inside the panel takes over: nothing of this visit is written.
	if (_loadPending)
		return;
	// Leaving the panel without Enter keeps _controlsResult at 0, so no scene is shown.
	if (_controlsResult >= 1 && _controlsResult <= 3)
		part32Scene();
	if (_loadPending)
		return;
	// The room data is reloaded because the panel and the scene replaced the room layer and mask.
	loadRoomData(1148, 1147, 1150, 1149, 1146);
	memcpy(_screenLayer, _animFramesBuffer, kSavedScreenSize);
	memcpy(_targetPalette, _animFramesBuffer + kSavedScreenSize, sizeof(_targetPalette));
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));
	fadeIn(768);
	if (_quitRequested)
		return;
	// The tower remark follows the tower conversation, and setting object 79 makes part32Scene
	// show the plain tower view on later looks; the girl gets two lines the first time and one
	// line afterwards.
	if (_controlsResult == 1 && objectState(79) == 0 && objectState(5) == 2) {
		tovikSay(206, 3, 831);
		objectState(79) = 1;
	} else if (_controlsResult == 3) {
		if (objectState(80) == 0) {
			tovikSay({DialogueText{209, 1, 832}, DialogueText{210, 1, 833}});
			objectState(80) = 1;
		} else {
			tovikSay(211, 1, 834);
		}
	}
	_currentPart = 320;
}

void TovikEngine::part32Controls() {
	loadDataInto(1152, _targetPalette, sizeof(_targetPalette));
	loadDataInto(1151, _roomLayer, kRoomSize);
	int size = 0;
	uint8 *mask = loadData(1153, nullptr, &size);
	decodeRoomMask(mask, size);
	free(mask);
	loadDataInto(1154, _controlsDigitGlyphs, sizeof(_controlsDigitGlyphs));
	copyLayerToScreen(_roomLayerSurface);
	fillScreenRows(144, 56, 0);
	fadeIn(624);
	showCursor();

	// Every visit starts with both fields empty (0xFF) and both cursors on the first digit.
	_controlsDone = 0;
	memset(_declinationDigits, 0xFF, sizeof(_declinationDigits));
	memset(_ascensionDigits, 0xFF, sizeof(_ascensionDigits));
	_declinationCursor = _ascensionCursor = 0;
	_controlsResult = 0;
	while (!_controlsDone) {
		// Only clicks at row 143 or above reach the panel; the click is consumed before the mask
		// lookup.
		if (_input.leftClick && _input.mouseY <= 143) {
			_input.leftClick = 0;
			if (_input.mouseX >= 0 && _input.mouseX < kScreenWidth && _input.mouseY >= 0) {
				switch (_roomMaskLayer[_input.mouseY * kScreenWidth + _input.mouseX]) {
				case kDeclinationSelector:
				case kAscensionSelector:
					part32SelectField(_roomMaskLayer[_input.mouseY * kScreenWidth + _input.mouseX]);
					break;
				case kKeyEnter:
					part32EnterCoordinates();
					break;
				case kKeyLeave:
					part32LeavePanel();
					break;
				default:
					break;
				}
			}
		}
		// Runs once per loop pass, including right after a field loop returns.
		part32EndPanelPass();
	}
	hideCursor();
	fadeOut(624);
}

void TovikEngine::part32EndPanelPass() {
	if (_input.escape)
		part32LeavePanel();
	// Both selectors are put back to the indicator colour on every pass, undoing any blink left by
	// part32SelectField.
	memcpy(_currentPalette + kDeclinationSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	memcpy(_currentPalette + kAscensionSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	setPaletteRange(kDeclinationSelector, kAscensionSelector);
	waitForTimer(-1, true, 0);
	if (_loadPending)
		_controlsDone = 1;
}

void TovikEngine::part32ClickSound() {
	// One of the two room sounds 66 and 67, picked at random.
	playRoomSound(66 + (int)_rnd.getRandomNumber(1), 31);
}

void TovikEngine::part32LeavePanel() {
	part32ClickSound();
	memcpy(_currentPalette + kDeclinationSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	memcpy(_currentPalette + kAscensionSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	setPaletteRange(kDeclinationSelector, kAscensionSelector);
	_controlsDone = 1;
}

void TovikEngine::part32EnterField(int field) {
	playRoomSound(31, 0);
	memcpy(_currentPalette + kDeclinationSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	// Entering declination resets both selector entries, entering right ascension only
	// declination's; only the other selector's entry is then pushed to the hardware palette,
	// leaving the chosen one to the blink loop.
	if (field == kDeclinationSelector)
		memcpy(_currentPalette + kAscensionSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	setPaletteRange(field == kAscensionSelector ? kDeclinationSelector : kAscensionSelector,
	                field == kAscensionSelector ? kDeclinationSelector : kAscensionSelector);
	// Phase 2 makes the next blink on tick 0 give the chosen selector palette entry 0's colour.
	_controlsBlinkPhase = 2;
}

bool TovikEngine::part32TypeKey(int field, int key) {
	const bool ascension = field == kAscensionSelector;
	uint8 *digits = ascension ? _ascensionDigits : _declinationDigits;
	int32 &cursor = ascension ? _ascensionCursor : _declinationCursor;
	const int last = ascension ? 2 : 1;
	// Clamped so that a cursor left past the end still addresses a digit.
	cursor = CLIP<int32>(cursor, 0, last);
	// Screen offset of digit cell p: declination cells from row 48, x 115, right ascension cells
	// from row 68, x 162, each 7 pixels apart.
	auto cell = [&](int p) { return ascension ? 68 * kScreenWidth + 162 + 7 * p : 48 * kScreenWidth + 115 + 7 * p; };
	// Delete first steps back when the current cell is empty, so after typing 3 and 6 (cursor on
	// empty cell 2) it erases the 6; it then blanks the 6 × 7 cell and marks it empty.
	if (key == kKeyDelete) {
		if (digits[cursor] == 0xFF && cursor > 0)
			cursor--;
		for (int row = 0; row < 7; row++)
			memset(_screenLayer + cell(cursor) + row * kScreenWidth, 0, 6);
		digits[cursor] = 0xFF;
		return true;
	}
	// Keys 1 to 10 type their number modulo 10, so key 10 types 0; glyphs are 42 bytes (6 × 7)
	// each, in key order.
	const int digit = key % 10;
	if (!controlsDigitAccepted(ascension, digits, cursor, digit))
		return false;
	copyArea(_screenLayer, cell(cursor), kScreenWidth, _controlsDigitGlyphs + 42 * (key - 1), 6, 6, 7, false);
	digits[cursor] = (uint8)digit;
	// The cursor stops on the last cell, so further digits overwrite the last one.
	if (cursor < last)
		cursor++;
	return true;
}

void TovikEngine::part32SelectField(int field) {
	// The game's two entry loops called each other on every switch of the
	// field; here one loop keeps the field and counts the switches, and at
	// the end finishes one pass for every loop the game would have left.
	int depth = 0;
	part32EnterField(field);
	for (;;) {
		bool refused = false;
		// Once anything ends the panel, each switch is undone in reverse with the field flipped
		// back, and each unwound level still runs the Escape check, blink and wait below.
		if (_controlsDone) {
			if (depth == 0)
				return;
			depth--;
			field = kDeclinationSelector + kAscensionSelector - field;
		} else if (_input.leftClick) {
			_input.leftClick = 0;
			const int x = _input.mouseX, y = _input.mouseY;
			// A click outside the panel only plays the click sound.
			if (x < 0 || x >= kScreenWidth || y < 0 || y > 143) {
				part32ClickSound();
			} else {
				const int v = _roomMaskLayer[y * kScreenWidth + x];
				// 12 + 13 - field names the other selector; switching to it plays
				// part32EnterField's sound instead of the key click.
				if (v == kDeclinationSelector + kAscensionSelector - field) {
					field = v;
					depth++;
					part32EnterField(field);
					continue;
				}
				part32ClickSound();
				// Mask values 1 to 11 are the digit keys and Delete; a refused digit is remembered
				// for the check below.
				if (v >= 1 && v <= kKeyDelete)
					refused = !part32TypeKey(field, v);
				else if (v == kKeyEnter)
					part32EnterCoordinates();
				else if (v == kKeyLeave)
					part32LeavePanel();
			}
		}
		// A refused digit skips the blink and the timer wait and goes straight to the next pass.
		if (refused)
			continue;
		if (_input.escape)
			part32LeavePanel();
		// On tick 0 the chosen selector alternates between the indicator colour and entry 0's
		// colour.
		if (_gameTicks == 0) {
			const int source = _controlsBlinkPhase == 1 ? kIndicatorColor : 0;
			memcpy(_currentPalette + field * 3, _currentPalette + source * 3, 3);
			setPaletteRange(field, field);
			_controlsBlinkPhase = _controlsBlinkPhase == 1 ? 2 : 1;
		}
		waitForTimer(-1, true, 0);
		if (_loadPending)
			_controlsDone = 1;
	}
}

void TovikEngine::part32EnterCoordinates() {
	part32ClickSound();
	memcpy(_currentPalette + kDeclinationSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	memcpy(_currentPalette + kAscensionSelector * 3, _currentPalette + kIndicatorColor * 3, 3);
	setPaletteRange(kDeclinationSelector, kAscensionSelector);
	// Declination goes first because the ascension sweep leaves out the row where the declination
	// bar stopped.
	const int declination = part32AnimateDeclination();
	const int ascension = part32AnimateAscension();
	waitForTimer(100, true, 0);
	_controlsResult = controlsResult(ascension, declination);
	_controlsDone = 1;
}

int TovikEngine::part32AnimateDeclination() {
	playRoomSound(30, 73);
	const int value = controlsFieldValue(_declinationDigits, 2);
	// Maps 0 to 90 onto rows 117 up to 85: 45 stops at row 101, and 0 leaves the bar at 117
	// without moving.
	const int target = 117 - 32 * value / 90;
	_declinationBarRow = target;
	// Moves the 112-pixel bar at x 35 up one row every eighth tick, clearing the row it leaves; a
	// pending load stops it early.
	for (int row = 117; row > target && !_loadPending;) {
		if (_gameTicks % 8 == 0) {
			memset(_screenLayer + row * kScreenWidth + 35, 0, 112);
			row--;
			memset(_screenLayer + row * kScreenWidth + 35, kIndicatorColor, 112);
		}
		waitForTimer(-1, true, 0);
	}
	stopSound();
	return value;
}

int TovikEngine::part32AnimateAscension() {
	playRoomSound(30, 73);
	const int value = controlsFieldValue(_ascensionDigits, 3);
	// Maps 0 to 360 onto columns 34 to 146; 207 gives 34 + 23184 / 360 = 98 with integer division.
	const int target = 34 + 112 * value / 360;
	// Every eighth tick the line in rows 85 to 117 moves one column right, blanking the old column
	// and painting the next, skipping the declination bar's row.
	for (int column = 34; column < target && !_loadPending;) {
		if (_gameTicks % 8 == 0) {
			for (int row = 85; row <= 117; row++) {
				if (row == _declinationBarRow)
					continue;
				_screenLayer[row * kScreenWidth + column] = 0;
				_screenLayer[row * kScreenWidth + column + 1] = kIndicatorColor;
			}
			column++;
		}
		waitForTimer(-1, true, 0);
	}
	stopSound();
	return value;
}

void TovikEngine::part32DrawSceneFrame(int k) {
	const uint8 *frame = observatorySceneFrame(_roomLayer, kRoomSize, k);
	// The decoder is limited to the bytes from the frame to the end of the room layer.
	if (frame)
		decodeAnimFrameBounded(frame, (int)(_roomLayer + kRoomSize - frame), _screenLayer, true);
	else
		warning("part32 scene frame %d lies outside its data", k);
}

void TovikEngine::part32Scene() {
	// The girl view loads its picture into the room layer and its frame bank into the mask layer;
	// the other views load their bank one byte into the room layer, plus room strings.
	if (_controlsResult == 3) {
		loadDataInto(1159, _targetPalette, sizeof(_targetPalette));
		loadDataInto(1158, _roomLayer, kRoomSize);
		loadDataInto(1160, _roomMaskLayer, kRoomSize);
	} else {
		loadDataInto(1157, _targetPalette, sizeof(_targetPalette));
		loadDataInto(1155, _roomLayer + 1, kRoomSize - 1);
		int size = 0;
		uint8 *strings = loadData(1156, nullptr, &size);
		decodeRoomStrings(strings, size, true);
		free(strings);
	}
	// Clears only the room area of the screen, kRoomSize bytes.
	memset(_screenLayer, 0, kRoomSize);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kRoomHeight));
	// Shows one frame with one spoken line: fade in, a 255-tick pause, the line, then another
	// pause unless interrupted.
	auto view = [this](int frame, const DialogueText &line) {
		part32DrawSceneFrame(frame);
		fadeIn(624);
		waitForTimer(255, true, 0);
		if (sceneInterrupted())
			return;
		cutsceneSayStart(160, 70, 63, 63, 63, line.num, line.count, line.sound);
		waitForEndOfTovikDialogue(false, true);
		if (!sceneInterrupted())
			waitForTimer(255, true, 0);
	};
	// Result 2 shows frame 1. Result 1 plays the conversation only while object 79 is 0 and object
	// 5 is 2, and otherwise shows frame 2 with one line. Result 3 shows the girl.
	if (_controlsResult == 2)
		view(1, {225, 2, 852});
	else if (_controlsResult == 1 && objectState(79) == 0 && objectState(5) == 2)
		part32SceneTowerConversation();
	else if (_controlsResult == 1)
		view(2, {227, 1, 853});
	else
		part32SceneGirl();
	if (!_loadPending)
		fadeOut(_controlsResult == 3 ? 768 : 624);
}

void TovikEngine::part32SceneTowerConversation() {
	// Frames 2 and 3 are layered before the fade; during the talk each speaker's callback redraws
	// that speaker's frames.
	part32DrawSceneFrame(2);
	part32DrawSceneFrame(3);
	fadeIn(624);
	static const Turn kTurns[] = {
	    {true, {{201, 2, 835}}},
	    {false, {{203, 1, 836}, {204, 1, 837}, {205, 1, 838}, {206, 2, 839}}},
	    {true, {{208, 1, 840}}},
	    {false, {{209, 2, 841}, {211, 1, 842}}},
	    {true, {{212, 1, 843}}},
	    {false, {{213, 2, 844}, {215, 2, 845}}},
	    {true, {{217, 1, 846}}},
	    {false, {{218, 1, 847}, {219, 2, 848}, {221, 1, 849}, {222, 2, 850}}},
	    {true, {{224, 1, 851}}},
	};
	// Each turn is copied into an array for cutsceneSayWithCallback, speaker A with frames 9 to 13
	// and speaker B with frames 4 to 8; any interruption ends the conversation.
	for (const Turn &turn : kTurns) {
		const Common::Array<DialogueText> lines(turn.lines.begin(), (uint)turn.lines.size());
		if (turn.speakerA)
			cutsceneSayWithCallback(147, 70, 63, 59, 0, lines, &TovikEngine::part32UpdateSpeakerADialogue);
		else
			cutsceneSayWithCallback(166, 67, 63, 21, 21, lines, &TovikEngine::part32UpdateSpeakerBDialogue);
		if (sceneInterrupted())
			return;
	}
	waitForTimer(255, true, 0);
}

void TovikEngine::part32SceneGirl() {
	// Blacks out the live palette so that the girl picture fades in from black.
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(0, 255);
	copyLayerToScreen(_roomLayerSurface);
	fadeIn(768);
	// Frames 1 to 5, then 4 and 5 alternating four more times, 50 ticks each; a frame outside its
	// data is skipped but still waited for.
	static const uint8 kFrames[13] = {1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5};
	for (uint8 i : kFrames) {
		const uint8 *frame = observatoryGirlFrame(_roomMaskLayer, kRoomSize, i);
		if (frame)
			decodeAnimFrameBounded(frame, (int)(_roomMaskLayer + kRoomSize - frame), _screenLayer, false);
		waitForTimer(50, true, 0);
		if (sceneInterrupted())
			return;
	}
	playRoomSound(32, 32);
	waitForTimer(255, true, 0);
}

void TovikEngine::part32UpdateSpeakerADialogue(int action) {
	// Action 1 rests on frame 9, and 2 picks one of 9 to 13.
	if (action == 1)
		part32DrawSceneFrame(9);
	else if (action == 2)
		part32DrawSceneFrame(9 + (int)_rnd.getRandomNumber(4));
}

void TovikEngine::part32UpdateSpeakerBDialogue(int action) {
	// Action 1 rests on frame 4, and 2 picks one of 4 to 8.
	if (action == 1)
		part32DrawSceneFrame(4);
	else if (action == 2)
		part32DrawSceneFrame(4 + (int)_rnd.getRandomNumber(4));
}

} // namespace Tovik
