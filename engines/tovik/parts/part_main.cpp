// The part dispatcher, the actions of the carried objects that hold in every
// room, the close-ups of the newspaper, the photo and the papyrus, and the
// meanwhile card.

#include "backend/system.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "room/walk_tables.h"
#include "tovik.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Tovik {

namespace {

// Maps each numeric part code to the TovikEngine member function that plays it and runs those
// parts one after another in partMain, which shows the meanwhile card after every sixth counted
// part change. It also answers the inventory verbs that work in every room, using the remark
// tables and a switch in partMainExecuteAction. The newspaper, photo and papyrus close-ups keep
// the screen and palette in a malloc'd buffer that restoreSavedView puts back and frees. The rest
// are helpers for scripted scenes: placing and walking the hero, playing frames, scrolling,
// climbing and looking up bank frames. Most of these helpers return false once sceneInterrupted
// holds (quit, load pending or part 255), so the caller can stop its scene.
typedef void (TovikEngine::*PartFunction)();

/** A range of part codes and the part function that plays them. */
struct PartRange {
	// Inclusive bounds: a code matches when first <= code <= last.
	int16 first, last;
	// Text that partName returns for any code this range matches.
	const char *name;
	// Member function that the dispatcher calls through this-> for the matched code.
	PartFunction function;
};

// Searched last, after the floppy table, the maze list and the credits codes; the first matching
// row wins. Codes 900-904 and 980 both play part90.
const PartRange kPartRanges[] = {
    {0, 1, "part0", &TovikEngine::part0},
    {10, 12, "part1", &TovikEngine::part1},
    {20, 24, "part2", &TovikEngine::part2},
    {40, 40, "part4", &TovikEngine::part4},
    {50, 52, "part5", &TovikEngine::part5},
    {60, 62, "part6", &TovikEngine::part6},
    {70, 72, "part7", &TovikEngine::part7},
    {80, 80, "part8", &TovikEngine::part8},
    {90, 91, "part9", &TovikEngine::part9},
    {100, 102, "part10", &TovikEngine::part10},
    {110, 110, "part11", &TovikEngine::part11},
    {120, 122, "part12", &TovikEngine::part12},
    {130, 131, "part13", &TovikEngine::part13},
    {140, 142, "part14", &TovikEngine::part14},
    {150, 150, "part15", &TovikEngine::part15},
    {160, 160, "part16", &TovikEngine::part16},
    {170, 171, "part17", &TovikEngine::part17},
    {180, 181, "part18", &TovikEngine::part18},
    {190, 191, "part19", &TovikEngine::part19},
    {210, 212, "part21", &TovikEngine::part21},
    {220, 221, "part22", &TovikEngine::part22},
    {230, 232, "part23", &TovikEngine::part23},
    {240, 242, "part24", &TovikEngine::part24},
    {250, 252, "part25", &TovikEngine::part25},
    {260, 261, "part26", &TovikEngine::part26},
    {270, 271, "part27", &TovikEngine::part27},
    {280, 281, "part28", &TovikEngine::part28},
    {300, 303, "part30", &TovikEngine::part30},
    {310, 313, "part31", &TovikEngine::part31},
    {320, 320, "part32", &TovikEngine::part32},
    {330, 331, "part33", &TovikEngine::part33},
    {340, 340, "part34", &TovikEngine::part34},
    {350, 351, "part35", &TovikEngine::part35},
    {360, 360, "part36", &TovikEngine::part36},
    {370, 370, "part37", &TovikEngine::part37},
    {500, 501, "part50", &TovikEngine::part50},
    {680, 681, "part68", &TovikEngine::part68},
    {690, 690, "part69", &TovikEngine::part69},
    {700, 700, "part70", &TovikEngine::part70},
    {710, 710, "part71", &TovikEngine::part71},
    {720, 721, "part72", &TovikEngine::part72},
    {730, 730, "part73Cutscene", &TovikEngine::part73Cutscene},
    {740, 740, "part74ShipCutscene", &TovikEngine::part74ShipCutscene},
    {750, 750, "part75", &TovikEngine::part75},
    {760, 760, "part76", &TovikEngine::part76},
    {770, 771, "part77", &TovikEngine::part77},
    {780, 780, "part78", &TovikEngine::part78},
    {790, 791, "part79", &TovikEngine::part79},
    {800, 800, "part80", &TovikEngine::part80},
    {810, 810, "part81", &TovikEngine::part81},
    {850, 850, "part85", &TovikEngine::part85},
    {900, 904, "part90", &TovikEngine::part90},
    {980, 980, "part90", &TovikEngine::part90},
};

/** The floppy edition's own rooms for codes 150-313. */
const PartRange kFloppyPartRanges[] = {
    {150, 151, "part15Floppy", &TovikEngine::part15Floppy}, {200, 201, "part20Floppy", &TovikEngine::part20Floppy}, {210, 212, "part21Floppy", &TovikEngine::part21Floppy},
    {230, 232, "part23Floppy", &TovikEngine::part23Floppy}, {240, 242, "part24Floppy", &TovikEngine::part24Floppy}, {250, 252, "part25Floppy", &TovikEngine::part25Floppy},
    {260, 261, "part26Floppy", &TovikEngine::part26Floppy}, {270, 271, "part27Floppy", &TovikEngine::part27Floppy}, {280, 281, "part28Floppy", &TovikEngine::part28Floppy},
    {300, 303, "part30Floppy", &TovikEngine::part30Floppy}, {310, 313, "part31Floppy", &TovikEngine::part31Floppy},
};

// Maze rooms are matched one by one against this list. A code between them, such as 520, does not
// reach partMaze.
const int16 kMazeCodes[] = {510, 521, 532, 543, 550, 551, 560, 562, 570, 573, 581, 582, 591, 593, 602, 603, 610, 611,
                            612, 621, 622, 623, 630, 632, 633, 640, 641, 643, 650, 651, 652, 653, 660, 663, 670, 671};

// findPartRange returns this entry directly for a listed maze code, so its first and last are
// never compared.
const PartRange kMazeRange = {510, 671, "partMaze", &TovikEngine::partMaze};
// Only multiples of ten between 910 and 970 reach this entry, which makes seven codes.
const PartRange kCreditsRange = {910, 970, "partCredits", &TovikEngine::partCredits};

// Linear search that returns the first row whose inclusive range holds code, or nullptr when none
// does.
const PartRange *findRange(const PartRange *ranges, size_t count, int code) {
	for (size_t i = 0; i < count; i++)
		if (code >= ranges[i].first && code <= ranges[i].last)
			return &ranges[i];
	return nullptr;
}

/** One remark of the hero: records of (text, lines, speech). */
struct Remark {
	// Action code that partMainExecuteAction compares against.
	int16 code;
	// Unused trailing entries are zero-filled, and their num of 0 ends the list in sayRemark; for
	// example, code 22 speaks two lines.
	DialogueText texts[4];
};

// The plain remarks; "t" alone stands for t/1/t.
const Remark kRemarks[] = {
    {3, {{15, 1, 15}}},
    {4, {{10, 1, 10}}},
    {5, {{9, 1, 9}}},
    {6, {{8, 1, 8}}},
    {7, {{6, 1, 6}}},
    {8, {{7, 1, 7}}},
    {10, {{18, 1, 18}}},
    {11, {{19, 1, 19}}},
    {13, {{22, 1, 22}}},
    {14, {{23, 1, 23}}},
    {15, {{24, 1, 24}}},
    {16, {{25, 1, 25}}},
    {18, {{28, 1, 28}}},
    {19, {{4, 1, 4}}},
    {20, {{5, 1, 5}}},
    {22, {{51, 1, 32}, {52, 1, 33}}},
    {23, {{53, 1, 34}}},
    {24, {{54, 1, 35}}},
    {25, {{55, 3, 36}}},
    {26, {{58, 1, 37}}},
    {27, {{59, 2, 38}}},
    {28, {{61, 1, 39}}},
    {29, {{62, 1, 40}}},
    {30, {{64, 1, 42}}},
    {31, {{63, 1, 41}}},
    {32, {{65, 1, 43}}},
    {33, {{66, 1, 44}}},
    {34, {{30, 1, 30}}},
    {35, {{29, 1, 29}}},
    {36, {{67, 2, 45}}},
    {37, {{69, 1, 46}}},
    {39, {{70, 1, 47}}},
    {40, {{71, 1, 48}}},
    {41, {{72, 1, 49}}},
    {42, {{73, 1, 50}}},
    {44, {{156, 1, 80}}},
    {45, {{92, 1, 64}, {93, 3, 65}}},
    {52, {{89, 2, 63}}},
    {53, {{88, 1, 62}}},
    {55, {{159, 1, 83}}},
    {56, {{160, 1, 84}}},
    {57, {{31, 1, 31}}},
    {58, {{140, 1, 70}, {141, 1, 71}, {142, 1, 72}, {143, 1, 73}}},
    {59, {{97, 2, 67}}},
    {60, {{161, 1, 85}}},
    {65, {{165, 1, 89}}},
    {66, {{166, 1, 90}}},
    {67, {{167, 1, 91}}},
    {68, {{168, 1, 92}}},
    {69, {{96, 1, 66}}},
};

/** Remarks with a random choice: the first text plus 0 .. spread. */
struct RandomRemark {
	// Action code.
	int16 code;
	// Text number of the first choice; the same number is used for the speech.
	int16 first;
	// getRandomNumber(spread) yields 0..spread inclusive, so {21, 1, 2} says text 1, 2 or 3.
	int16 spread;
};

// Looked up only after kRemarks has no match for the action.
const RandomRemark kRandomRemarks[] = {{9, 16, 1}, {12, 20, 1}, {17, 26, 1}, {21, 1, 2}};

// A 320x200 byte screen followed by a 256-colour, three-byte-per-colour palette.
constexpr int kSavedViewSize = 64000 + 768;

} // namespace

bool partChangeSkipsMeanwhile(int code) {
	// The test looks at the code's low byte only, so 270, 280, 532 and a few
	// more pass by with the codes it names.
	const int low = code & 0xFF;
	// For example, 532 & 0xFF is 20 and 280 & 0xFF is 24, so both skip the count.
	if ((low >= 10 && low <= 24) || low == 51 || low == 60 || low == 102 || low == 110)
		return true;
	// These codes are compared whole because their low bytes (340 gives 84, 750 gives 238) fall
	// outside the ranges above.
	return code == 340 || code == 351 || code == 750 || code == 122 || code == 255;
}

// Returns 0 for "no action". The codes match the cases of partMainExecuteAction; for example,
// looking at object 15 gives 38 (newspaper), object 19 gives 43 (photo) and object 28 gives 54
// (papyrus).
uint8 inventoryActionCode(int object, int verb) {
	// Verb 4 ("look at") of objects 13-36; objects 1-12 answer with 21 + n.
	static const uint8 kLookCodes[37] = {0,  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 42,
	                                     43, 44, 45, 46, 48, 50, 51, 52, 53, 54, 55, 56, 58, 59, 65, 64, 66, 69};
	// Keeps object within 1..36, so kLookCodes[object] stays inside its 37 entries.
	if (object < 1 || object > 36)
		return 0;
	switch (verb) {
	case 2:
		// Only object 18 answers verb 2.
		return object == 18 ? 41 : 0;
	case 3:
		// Every carried object gives action 8 for verb 3.
		return 8;
	case 4:
		return kLookCodes[object];
	case 5:
		// Codes 1 and 0 both fall into the empty case of partMainExecuteAction, so these verbs
		// stay silent.
		return object == 3 ? 106 : 1;
	case 6:
		if (object == 1 || object == 6)
			return 9;
		return object == 13 ? 61 : object == 22 ? 46 : 0;
	case 7:
		return object == 1 || object == 6 ? 12 : 0;
	case 8:
		return 1;
	default:
		return 0;
	}
}

// Returns nullptr when no part plays the code.
const char *TovikEngine::partName(int code) const {
	const PartRange *range = static_cast<const PartRange *>(findPartRange(code));
	return range ? range->name : nullptr;
}

// Order decides the outcome: on floppy its own table overrides codes 150-313 first, then come the
// maze list, the credits codes and the main table. The result is a PartRange that callers in this
// file cast back.
const void *TovikEngine::findPartRange(int code) const {
	if (isFloppy())
		if (const PartRange *r = findRange(kFloppyPartRanges, ARRAYSIZE(kFloppyPartRanges), code))
			return r;
	// Outside the floppy edition, code 151 plays no part.
	if (code == 151)
		return nullptr;
	for (int16 maze : kMazeCodes)
		if (code == maze)
			return &kMazeRange;
	// For example, 930 plays the credits, while 935 goes on to the main table, which has no row
	// for it, and gives nullptr.
	if (code >= 910 && code <= 970 && code % 10 == 0)
		return &kCreditsRange;
	return findRange(kPartRanges, ARRAYSIZE(kPartRanges), code);
}

// Object numbers are 1-based, hence the "- 1" on each index. Every state starts at 0 except those
// of objects 22 and 50.
void TovikEngine::prepareNewGame() {
	memset(_objectStates, 0, sizeof(_objectStates));
	_objectStates[22 - 1] = 1;
	_objectStates[50 - 1] = 1;
	memset(&_inventoryInfo, 0, sizeof(_inventoryInfo));
	static const uint8 kStartObjects[3] = {1, 2, 4};
	for (int i = 0; i < 3; i++) {
		_inventoryInfo.slot(i + 1) = kStartObjects[i];
		// bytes[35 + object] holds the slot that carries the object; here bytes[36] = 1, bytes[37]
		// = 2 and bytes[39] = 3. takeOutOfInventory and action 61 read this reverse map.
		_inventoryInfo.bytes[35 + kStartObjects[i]] = (uint8)(i + 1);
	}
	_inventoryInfo.firstVisible() = 1;
	_inventoryInfo.count() = 3;
}

void TovikEngine::partMain() {
	// Slot 0 handles the carried-object actions in every room.
	partMainSetExecuteAction(0, &TovikEngine::partMainExecuteAction);
	if (!_loadPending)
		prepareNewGame();
	// 255 makes partMainUpdateObjectState refresh every object it handles, so a loaded game gets
	// its names and pictures back.
	partMainUpdateObjectState(255);
	// Part 900 starts without the verb and inventory panels.
	if (_currentPart != 900) {
		setInventoryPanelColors();
		setVerbPanelColors();
		drawVerbsPanel();
		drawInventory(1, 0);
	}
	for (;;) {
		debugC(9, kDebugEngine, "partMain _currentPart %d", _currentPart);
		// _currentPart is read again on each pass, so the next pass plays whatever code the last
		// part left there.
		const PartRange *range = static_cast<const PartRange *>(findPartRange(_currentPart));
		if (!range) {
			error("partMain() Unhandled part %d", _currentPart);
			return;
		}
		// Code 850 is wrapped by partLogo, which blanks the screen and scrolls it afterwards.
		if (_currentPart == 850)
			partLogo(range);
		else
			(this->*(range->function))();

		// The counter advances only while object 111's state is 1..7. It goes 0, 1, ... 5, and on
		// the pass that finds 5 the card is shown and the counter resets, so the card comes every
		// sixth counted change.
		if (!_loadPending && !partChangeSkipsMeanwhile(_currentPart)) {
			const uint8 progress = _objectStates[111 - 1];
			if (progress >= 1 && progress <= 7) {
				debugC(9, kDebugEngine, "Checking meanwhile with part: %d, should show cutscene counter %d",
				       _currentPart, _gameState.meanwhileCounter);
				if (_gameState.meanwhileCounter == 5) {
					partMainMeanwhileInterruption();
					_gameState.meanwhileCounter = 0;
				} else {
					_gameState.meanwhileCounter++;
				}
			}
		}
		// Code 255 or a quit ends the loop, and partMainQuit then runs.
		if (_currentPart == 255 || _quitRequested)
			break;
	}
	partMainQuit();
}

// Saving is turned off while the logo plays and the previous value is restored at the end.
void TovikEngine::partLogo(const void *logoRange) {
	const PartRange *range = static_cast<const PartRange *>(logoRange);
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	fillScreenRows(0, kScreenHeight, 0);
	flushScreenToBackend();
	g_system->updateScreen();
	if (!isFloppy()) {
		// Outside floppy the part runs with a 24-row offset, and the top 24 rows of the screen
		// layer are shown first.
		_screenYOffset = 24;
		g_system->copyRectToScreen(_screenLayer, kScreenWidth, 0, 0, kScreenWidth, 24);
		flushScreenToBackend();
		g_system->updateScreen();
	}
	(this->*(range->function))();
	// Blanks rows 144-199 before the picture is slid back up.
	fillScreenRows(144, 56, 0);
	if (!isFloppy())
		partMainMoveScreenUp(_screenYOffset);
	// The mouse is centred both in the input state and in the backend so that they agree.
	_input.mouseX = 160;
	_input.mouseY = 72;
	_screenYOffset = 0;
	g_system->warpMouse(160, 72);
	_canSaveGame = canSave;
}

// Slides the top of the screen layer (up to 145 rows) from row `rows` up to row 0, one row per
// frame at about 16 ms. For example, 24 rows take 25 frames, about 400 ms.
void TovikEngine::partMainMoveScreenUp(int rows) {
	if (rows < 0)
		return;
	// Keeps the first copy inside the 200-row screen.
	rows = MIN(rows, kScreenHeight - 1);
	// The first deadline is set before the loop, so the first frame also waits its 16 ms.
	_nextFrameMillis = g_system->getMillis() + 16;
	for (int y = rows; y >= 0; y--) {
		g_system->copyRectToScreen(_screenLayer, kScreenWidth, 0, y, kScreenWidth, MIN(145, kScreenHeight - y));
		g_system->updateScreen();
		const uint32 now = g_system->getMillis();
		if (_nextFrameMillis > now)
			g_system->delayMillis(_nextFrameMillis - now);
		_nextFrameMillis = g_system->getMillis() + 16;
	}
}

void TovikEngine::partMainMeanwhileInterruption() {
	// With AdLib music the card brings its own cue; the part's music comes
	// back afterwards only when the card changed it.
	const bool adlib = (_gameFlags & kGameFlagAdlib) != 0;
	bool musicChanged = false;
	if (!isFloppy()) {
		if (!adlib) {
			playMusic(8, false);
		} else if (_gameState.musicCue != 11) {
			_meanwhileMusicCue = _gameState.musicCue;
			playMusic(11, false);
			musicChanged = true;
		}
	}
	// Picture 299 is the card, and partMargaret plays right after it.
	partMainMeanwhile(299);
	partMargaret();
	if (!isFloppy() && adlib && musicChanged && _meanwhileMusicCue != 11)
		playMusic(_meanwhileMusicCue, true);
}

// Does nothing unless the restricted flag is set. Otherwise it plays part95 for codes 950 through
// 956, seven passes unless a quit intervenes, and then leaves 255.
void TovikEngine::partMainQuit() {
	if (!(_gameFlags & kGameFlagRestricted))
		return;
	_currentPart = 950;
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	while (!_quitRequested && _currentPart <= 956) {
		part95();
		_currentPart++;
	}
	_canSaveGame = canSave;
	_currentPart = 255;
}

// Slots other than 0 and 1 are ignored.
void TovikEngine::partMainSetExecuteAction(int slot, ActionHandler handler) {
	if (slot == 0 || slot == 1)
		_executeActionHandler[slot] = handler;
}

// copyText is bounded by the size of the name field.
void TovikEngine::setObjectName(int object, int stringId) {
	// A string the table file lacks leaves the name as it was.
	if (const char *name = getString(stringId))
		copyText(_globalObjectNames[object], sizeof(_globalObjectNames[object]), name);
}

// 255 refreshes all five handled objects; any other number refreshes only that one. A state
// outside the handled range leaves the name or picture unchanged.
void TovikEngine::partMainUpdateObjectState(int objectNumber) {
	const bool all = objectNumber == 255;
	if (all || objectNumber == 1) {
		const uint8 state = _objectStates[1 - 1];
		if (state <= 2)
			setObjectName(23, 393 + state);
	}
	if (all || objectNumber == 2) {
		const bool changed = _objectStates[2 - 1] != 0;
		// Object 2's state chooses object 24's picture (35 or 27) and name (397 or 396).
		_objectImages[24 - 1] = changed ? 35 : 27;
		setObjectName(24, changed ? 397 : 396);
	}
	if (all || objectNumber == 4) {
		const uint8 state = _objectStates[4 - 1];
		if (state <= 1)
			setObjectName(22, 398 + state);
	}
	if (all || objectNumber == 7) {
		// Vase picture by object 7's state: 0 gives 21, 1 gives 14 and 2 gives 7, for object 34.
		static const uint8 kVasePictures[3] = {21, 14, 7};
		const uint8 state = _objectStates[7 - 1];
		if (state <= 2)
			_objectImages[34 - 1] = kVasePictures[state];
	}
	if (all || objectNumber == 8) {
		const bool changed = _objectStates[8 - 1] != 0;
		_objectImages[25 - 1] = changed ? 39 : 29;
		setObjectName(25, changed ? 401 : 400);
	}
}

// Clears both the slot and the reverse-map entry before packInventory runs.
void TovikEngine::takeOutOfInventory(int object) {
	// An object the hero does not carry has no slot: nothing to take out.
	const int key = object + 35;
	const uint8 slot = _inventoryInfo.bytes[key];
	// kInventoryObjectCount bounds the slot, so a stray byte cannot index past the slots.
	if (slot < 1 || slot > kInventoryObjectCount)
		return;
	_inventoryInfo.slot(slot) = 0;
	_inventoryInfo.bytes[key] = 0;
	packInventory();
}

// Stops at count or at the first text whose num is 0, whichever comes first.
void TovikEngine::sayRemark(const DialogueText *texts, int count) {
	Common::Array<DialogueText> list;
	for (int i = 0; i < count && texts[i].num; i++)
		list.push_back(texts[i]);
	tovikSay(list);
}

void TovikEngine::partMainExecuteAction(int action) {
	debugC(9, kDebugEngine, "partMainExecuteAction %d", action);
	// The plain remarks are tried first, then the random ones, then the switch.
	for (const Remark &r : kRemarks) {
		if (r.code == action) {
			sayRemark(r.texts, ARRAYSIZE(r.texts));
			// Remark 58 also sets object 5's state to 2. The CD newspaper close-up keeps that
			// value, because it writes 1 only over 0.
			if (action == 58)
				_objectStates[5 - 1] = 2;
			return;
		}
	}
	for (const RandomRemark &r : kRandomRemarks) {
		if (r.code == action) {
			const int text = r.first + (int)_rnd.getRandomNumber(r.spread);
			tovikSay(text, 1, text);
			return;
		}
	}
	switch (action) {
	case 0:
	case 1:
		break;
	case 2: {
		// r is 0..99: 0-33 gives text 11, 34-68 gives 12, 69-93 gives 13 and 94-99 gives 14, for
		// odds of 34, 35, 25 and 6 in a hundred.
		const int r = (int)_rnd.getRandomNumber(99);
		const int text = r < 34 ? 11 : r < 69 ? 12 : r < 94 ? 13 : 14;
		tovikSay(text, 1, text);
		break;
	}
	case 38:
		partMainLookAtNewspaper();
		break;
	case 43:
		partMainLookAtPhoto();
		break;
	case 46:
		// With object 4 still in state 0 the hero says one line; otherwise he says two and object
		// 6's state becomes 1.
		if (_objectStates[4 - 1] == 0) {
			tovikSay(85, 1, 60);
		} else {
			tovikSay(86, 2, 61);
			_objectStates[6 - 1] = 1;
		}
		break;
	case 48: {
		// Object 1's state is capped at 2, so the text is 77..79 and the speech 53..55.
		const int state = MIN<int>(_objectStates[1 - 1], 2);
		tovikSay(77 + state, 1, 53 + state);
		break;
	}
	case 50:
		if (_objectStates[2 - 1] == 0) {
			static const DialogueText kTexts[2] = {{80, 1, 56}, {81, 1, 57}};
			sayRemark(kTexts, 2);
		} else {
			tovikSay(82, 1, 58);
		}
		break;
	case 51:
		if (_objectStates[8 - 1] == 0)
			tovikSay(157, 1, 81);
		else
			tovikSay(158, 1, 82);
		break;
	case 54:
		partMainLookAtPapyrus(false);
		break;
	case 61:
		// bytes[51] is object 16's reverse-map slot, and 0 means it is not carried, so it is given
		// only once.
		if (_inventoryInfo.bytes[16 + 35] == 0) {
			tovikSay(74, 2, 51);
			addObjectToInventory(16, 16 + 35);
		} else {
			tovikSay(76, 1, 52);
		}
		break;
	case 62:
		// Objects 17 and 24 are swapped for the changed 24. Its state is raised and its name and
		// picture updated before it goes back into the inventory.
		takeOutOfInventory(17);
		takeOutOfInventory(24);
		_objectStates[2 - 1] = 1;
		partMainUpdateObjectState(2);
		addObjectToInventory(24, 24 + 35);
		tovikSay(169, 1, 93);
		break;
	case 63:
		tovikSay(170, 1, 94);
		takeOutOfInventory(33);
		takeOutOfInventory(34);
		// Object 7's state 1 gives the vase picture 14 for object 34 before that object is added
		// back.
		_objectStates[7 - 1] = 1;
		partMainUpdateObjectState(7);
		addObjectToInventory(34, 34 + 35);
		break;
	case 64: {
		const int state = _objectStates[7 - 1];
		// A state of 0..2 says text 162..164 with speech 86..88; a higher state stays silent.
		if (state <= 2)
			tovikSay(162 + state, 1, 86 + state);
		break;
	}
	default:
		warning("partMainExecuteAction() Unhandled action %d", action);
		break;
	}
}

// --- Close-ups ---

uint8 *TovikEngine::openCloseUp(int picture, int palette) {
	// The current palette is copied into the target first, so fadeOut works from what is on
	// screen.
	memcpy(_targetPalette, _currentPalette, 624);
	fadeOut(624);
	// The caller owns the returned buffer and must give it to restoreSavedView, which frees it. If
	// malloc fails, the result is null and the old view cannot be put back.
	uint8 *view = static_cast<uint8 *>(malloc(kSavedViewSize));
	if (view) {
		memcpy(view, _screenLayer, 64000);
		memcpy(view + 64000, _targetPalette, 768);
	}
	// The close-up picture and palette are loaded but not yet faded in; each caller calls fadeIn
	// itself.
	loadDataInto(picture, _screenLayer, 64000);
	loadDataInto(palette, _targetPalette, 768);
	return view;
}

// Accepts null, in which case it only fades out and in again.
void TovikEngine::restoreSavedView(uint8 *view) {
	fadeOut(624);
	if (view) {
		memcpy(_screenLayer, view, 64000);
		memcpy(_targetPalette, view + 64000, 768);
		_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));
		free(view);
	}
	fadeIn(624);
}

// The clicks are cleared before and after, so the closing click does not also act as the next
// command.
void TovikEngine::waitForClick() {
	_input.leftClick = _input.rightClick = 0;
	while (!_quitRequested && !_input.leftClick && !_input.rightClick)
		waitForTimer(1, true, 0);
	_input.leftClick = _input.rightClick = 0;
}

// Waits for the dialogue to end before returning, so a caller can move the text anchor between
// blocks.
void TovikEngine::closeUpSay(const DialogueText *texts, int count) {
	Common::Array<DialogueText> list(texts, count);
	tovikSay(list);
	waitForEndOfTovikDialogue(false, false);
}

void TovikEngine::partMainLookAtNewspaper() {
	uint8 *view = openCloseUp(328, 329);
	fadeIn(624);
	// Dialogue is positioned through the hero's current walk step. Only x, y and scaledHeight are
	// changed, and only those three are put back afterwards.
	WalkData &anchor = heroStep();
	const WalkData kept = anchor;
	anchor.x = 80;
	anchor.y = 130;
	anchor.scaledHeight = 50;
	static const DialogueText kFirst[4] = {{144, 1, 74}, {145, 3, 75}, {148, 2, 76}, {150, 2, 77}};
	closeUpSay(kFirst, 4);
	// The second block speaks from the right half of the screen.
	anchor.x = 240;
	static const DialogueText kSecond[2] = {{152, 1, 78}, {153, 3, 79}};
	closeUpSay(kSecond, 2);
	if (isFloppy())
		waitForClick();
	anchor.x = kept.x;
	anchor.y = kept.y;
	anchor.scaledHeight = kept.scaledHeight;
	restoreSavedView(view);
	// On CD an existing state, such as the 2 set by remark 58, is kept; floppy always writes 1.
	if (isFloppy() || _objectStates[5 - 1] == 0)
		_objectStates[5 - 1] = 1;
}

void TovikEngine::partMainLookAtPhoto() {
	uint8 *view = openCloseUp(330, 331);
	fadeIn(624);
	WalkData &anchor = heroStep();
	const WalkData kept = anchor;
	anchor.x = 160;
	anchor.y = 130;
	anchor.scaledHeight = 50;
	static const DialogueText kText[1] = {{83, 2, 59}};
	closeUpSay(kText, 1);
	if (isFloppy())
		waitForClick();
	// Clears the first object of the pending action before the view returns.
	_currentAction.object1 = 0;
	anchor.x = kept.x;
	anchor.y = kept.y;
	anchor.scaledHeight = kept.scaledHeight;
	restoreSavedView(view);
}

// Plays 20 frames from resource 326, indexed by resource 327. A missing frame is skipped but still
// takes its wait, and both buffers are freed at the end.
void TovikEngine::drawUnrolledPapyrus(int delayTicks) {
	int framesSize = 0, tableSize = 0;
	uint8 *frames = loadData(326, nullptr, &framesSize);
	uint8 *table = loadData(327, nullptr, &tableSize);
	for (int i = 1; i <= 20; i++) {
		const uint8 *frame = papyrusFrame(frames, framesSize, table, tableSize, i);
		if (frame)
			decodeAnimFrameBounded(frame, (int)(frames + framesSize - frame), _screenLayer, true);
		waitForTimer(delayTicks, true, 0);
	}
	free(frames);
	free(table);
}

const uint8 *papyrusFrame(const uint8 *frames, int framesSize, const uint8 *table, int tableSize, int n) {
	// Frame n starts at the 1-based offset held by entry n of the table; a
	// missing entry, an offset of 0 or one past the frames is no frame.
	if (!frames || !table || n < 1 || 2 * n > tableSize)
		return nullptr;
	// Entries are little-endian 16-bit words. For example, n = 3 reads bytes 4 and 5, and an
	// offset of 1 points at frames[0].
	const int offset = table[2 * (n - 1)] | (table[2 * (n - 1) + 1] << 8);
	if (offset < 1 || offset > framesSize)
		return nullptr;
	return frames + offset - 1;
}

void TovikEngine::partMainLookAtPapyrus(bool unroll) {
	uint8 *view = openCloseUp(324, 325);
	// The unrolling plays with 60-tick steps, records object 3's state as 1, holds for 255 ticks
	// and returns with no line spoken.
	if (unroll) {
		fadeIn(624);
		drawUnrolledPapyrus(60);
		_objectStates[3 - 1] = 1;
		waitForTimer(255, true, 0);
		restoreSavedView(view);
		return;
	}
	// Once unrolled, all 20 frames are drawn without delay before the fade-in, so the finished
	// papyrus appears directly.
	if (_objectStates[3 - 1] == 1)
		drawUnrolledPapyrus(0);
	fadeIn(624);
	WalkData &anchor = heroStep();
	const WalkData kept = anchor;
	anchor.x = 160;
	anchor.y = 130;
	anchor.scaledHeight = 50;
	// On floppy no line is spoken and the close-up waits only for the click.
	if (!isFloppy()) {
		const DialogueText text = _objectStates[3 - 1] == 0 ? DialogueText{99, 1, 68} : DialogueText{100, 2, 69};
		closeUpSay(&text, 1);
	}
	waitForClick();
	anchor.x = kept.x;
	anchor.y = kept.y;
	anchor.scaledHeight = kept.scaledHeight;
	restoreSavedView(view);
}

// Saving is off for the whole card and restored afterwards.
void TovikEngine::partMainMeanwhile(int picture) {
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	hideCursor();
	// The palette is zeroed and colours 208-255 are pushed black before the card picture is drawn.
	memset(_currentPalette, 0, sizeof(_currentPalette));
	setPaletteRange(208, 255);
	// Rows 144-199 are blanked, and the card picture then replaces the screen layer.
	fillScreenRows(144, 56, 0);
	loadDataInto(picture, _screenLayer, 64000);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, kScreenHeight));
	static const uint8 kCardColors[6] = {63, 32, 0, 44, 12, 0};
	// The target palette gets fixed values for colours 1 and 2, which fadeIn then brings up.
	memcpy(_targetPalette + 3, kCardColors, sizeof(kCardColors));
	fadeIn(9);
	// The card stays for five waits of 250 ticks.
	for (int i = 0; i < 5; i++)
		waitForTimer(250, true, 0);
	fadeOut(9);
	_canSaveGame = canSave;
}

void TovikEngine::part79AnimateTovikHead(int frame) {
	// The beach head is drawn unscaled over the standing hero in the beach
	// palette's block (a stored v is colour v + 32); an empty pixel shows
	// the room behind it.
	const WalkData &wd = heroStep();
	// Frames 0-5 and facings 1-4 are the only ones stored; anything else draws nothing.
	if (frame < 0 || frame > 5 || wd.facing < 1 || wd.facing > 4)
		return;
	const int w = kWalkWidthScaleTable[CLIP<int>(wd.scale, 1, 50) - 1];
	const int left = wd.x - w / 2;
	const int x0 = (left > 0 ? left : 0) + 8, y0 = wd.y - wd.scaledHeight + 1;
	// Each facing holds 924 bytes, six frames of 154 (11 rows by 14 columns). For example, facing
	// 2, frame 3 starts at 924 + 462 = 1386.
	const uint8 *head = _tovikHeadFrames + (wd.facing - 1) * 924 + frame * 154;
	for (int r = 0; r < 11; r++) {
		const int y = y0 + r;
		// Rows outside the room are skipped, and columns stop at the right edge.
		if (y < 0 || y >= kRoomHeight)
			continue;
		for (int c = 0; c < 14; c++) {
			const int x = x0 + c;
			if (x >= kScreenWidth)
				break;
			const int offset = y * kScreenWidth + x;
			const uint8 v = head[r * 14 + c];
			_screenLayer[offset] = v == 0 ? _roomLayer[offset] : (uint8)(v + 32);
		}
	}
}

} // namespace Tovik

namespace Tovik {

// --- What every story part shares ---

void composeScrollView(uint8 *dst, const uint8 *room, const uint8 *strip, int stripWidth, int shift, bool right) {
	// The view `shift` pixels along the two rooms: moving right the room's
	// own columns leave at the left and the strip comes in at the right.
	stripWidth = CLIP(stripWidth, 0, (int)kScreenWidth);
	// For example, moving right with a shift of 8, each row becomes room columns 8..319 followed
	// by strip columns 0..7. Moving left it becomes the strip's last 8 columns followed by room
	// columns 0..311.
	shift = CLIP(shift, 0, stripWidth);
	for (int y = 0; y < kRoomHeight; y++) {
		uint8 *row = dst + y * kScreenWidth;
		const uint8 *roomRow = room + y * kScreenWidth;
		const uint8 *stripRow = strip + y * stripWidth;
		if (right) {
			memmove(row, roomRow + shift, kScreenWidth - shift);
			memcpy(row + kScreenWidth - shift, stripRow, shift);
		} else {
			memmove(row + shift, roomRow, kScreenWidth - shift);
			memcpy(row, stripRow + stripWidth - shift, shift);
		}
	}
}

int scrollWalkLineY(const uint8 *table, int size, int index, int y) {
	// A point the walk line does not hold keeps the row the hero is on.
	return table && index >= 0 && index < size ? table[index] : y;
}

void drawScrollHero(uint8 *dst, const uint8 *frame, int left, int top, int heroX, const uint8 *occlusion,
                    int occlusionSize) {
	// A frame is 30 by 50 bytes, and a byte of 0 is transparent.
	for (int r = 0; r < 50; r++) {
		const int y = top + r;
		if (y < 0 || y >= kRoomHeight)
			continue;
		for (int c = 0; c < 30; c++) {
			const int x = left + c;
			const uint8 v = frame[r * 30 + c];
			if (!v || x < 0 || x >= kScreenWidth)
				continue;
			// The occlusion table covers rows 92-110 from combined x 205
			// on; rows past its end are not hidden.
			if (occlusion && y >= 92 && y <= 110) {
				// Each occlusion row is 134 bytes. At y = 92, 134 * 92 - 12533 = -205, so a
				// combined x of heroX - 15 + c = 205 gives index 0, and row 93 starts at index
				// 134. A 1 there hides the hero pixel.
				const int i = 134 * y + heroX - 15 + c - 12533;
				if (i >= 0 && i < occlusionSize && occlusion[i] == 1)
					continue;
			}
			dst[y * kScreenWidth + x] = v;
		}
	}
}

// Resets walk step 0 to the hero at full size: a 30-pixel clip, height 50, scale 50 and no
// offsets.
void TovikEngine::placeHero(int x, int y, int facing, int frame) {
	WalkData &w = _walkData[0];
	w.x = (int16)x;
	w.y = (int16)y;
	w.facing = (uint8)facing;
	w.frame = (uint8)frame;
	w.clipStart = 1;
	w.clipWidth = 30;
	w.scaledHeight = 50;
	w.marginOnLeft = 1;
	w.dxPos = 0;
	w.marginOnTop = 1;
	w.dyPos = 0;
	w.scale = 50;
}

void TovikEngine::showHero(int x, int y, int facing, int frame) {
	placeHero(x, y, facing, frame);
	_walkDataCurrentIndex = 0;
	moveTovik(facing, frame);
	// Both indices are set to 1 so that no walk steps are pending after the draw.
	_walkDataLastIndex = _walkDataCurrentIndex = 1;
}

bool TovikEngine::sceneInterrupted() const {
	return _quitRequested || _loadPending || _currentPart == 255;
}

// Runs the room's background callback when one is set, then one timer wait.
bool TovikEngine::sceneFrame() {
	if (_updateRoomBackground)
		(this->*_updateRoomBackground)();
	waitForTimer(-1, true, 0);
	return !sceneInterrupted();
}

// The last step's frame is set to 0 so the hero ends standing; force is passed on to
// waitForTovikMove.
bool TovikEngine::walkHero(int x1, int y1, int x2, int y2, bool force) {
	retreatWalkDataLastIndex();
	buildWalkPath(x1, y1, x2, y2);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, force, -1);
	return !sceneInterrupted();
}

// Like walkHero, but the last step keeps its walking frame.
bool TovikEngine::walkHeroOut(int x1, int y1, int x2, int y2) {
	retreatWalkDataLastIndex();
	buildWalkPath(x1, y1, x2, y2);
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	return !sceneInterrupted();
}

// Setting the last index to 0 makes the path start from the placed spot instead of from an earlier
// walk.
bool TovikEngine::walkHeroIn(int x, int y, int facing, int toX, int toY) {
	placeHero(x, y, facing, 0);
	_walkDataLastIndex = 0;
	buildWalkPath(x, y, toX, toY);
	_walkData[_walkDataLastIndex].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	return !sceneInterrupted();
}

// Draws frame k from firstOffset + stride * k on each tick where (_gameTicks & tickMask) is 0; for
// example, mask 3 draws on ticks 0, 4, 8 and so on.
bool TovikEngine::playRectFrames(int firstOffset, int stride, int w, int h, int dstOffset, int count, int tickMask) {
	_gameTicks = 0;
	for (int k = 0; k < count;) {
		if ((_gameTicks & tickMask) == 0)
			drawAnimRect(dstOffset, firstOffset + stride * k++, w, h, false, kAnimBlendCopy);
		if (!sceneFrame())
			return false;
	}
	return true;
}

// Frames first..last of the bank whose data starts at base - 1 and whose table is at base + table.
// Reaching soundFrame stops the current sound and plays `sound`.
bool TovikEngine::playBankFrames(int base, int table, int first, int last, int tickMask, int soundFrame, int sound) {
	_gameTicks = 0;
	for (int n = first; n <= last;) {
		if ((_gameTicks & tickMask) == 0) {
			drawBankFrame(base - 1, base + table, n);
			if (n == soundFrame) {
				stopSound();
				playSound(sound, 1);
			}
			n++;
		}
		if (!sceneFrame())
			return false;
	}
	return true;
}

void TovikEngine::loadAnimPair(int first, int second, int offset) {
	// The zero ends the id list.
	const int ids[3] = {first, second, 0};
	loadAnimData(ids, offset);
}

void TovikEngine::playOutdoorSound() {
	// Once in fifteen frames of tick 0 a bird or the wind.
	static const int kSounds[4] = {21, 22, 23, 18};
	// getRandomNumber(14) gives 0..14, so there is one chance in fifteen, and then one of four
	// sounds.
	if (_rnd.getRandomNumber(14) == 0)
		playSound(kSounds[_rnd.getRandomNumber(3)], 1);
}

void TovikEngine::cycleRoomColors() {
	// The water and sky colours of the outdoor rooms run at four speeds.
	const int t = _gameTicks;
	static const struct {
		uint8 first, last;
		int mask, phase;
	} kCycles[4] = {{160, 167, 63, 56}, {168, 178, 7, 0}, {179, 184, 15, 8}, {185, 191, 31, 0}};
	for (const auto &c : kCycles) {
		// The entry with mask 63 fires only when t equals 56. The others fire periodically:
		// 168-178 every 8 ticks, 179-184 at t = 8, 24, 40 and so on, and 185-191 every 32 ticks.
		const bool due = c.mask == 63 ? t == c.phase : ((t + c.phase) & c.mask) == 0;
		if (due) {
			scrollPalette(c.first, c.last);
			setPaletteRange(c.first, c.last);
		}
	}
}

// Returns false if the scene was interrupted; x and y are left at the hero's last position. Both
// loaded tables are freed on either path.
bool TovikEngine::runScroll(const ScrollSpec &spec, int &x, int &y) {
	int lineSize = 0, occlusionSize = 0;
	uint8 *line = spec.walkLine ? loadData(spec.walkLine, nullptr, &lineSize) : nullptr;
	uint8 *occlusion = spec.occlusion ? loadData(spec.occlusion, nullptr, &occlusionSize) : nullptr;
	x = spec.startX;
	y = 0;
	int f = CLIP<int>(_walkFrame, 0, 8);
	if (spec.restartTicks)
		_gameTicks = 8;
	bool finished = true;
	for (int s = 1; s <= spec.steps;) {
		if (_gameTicks % 16 == 0) {
			// Step s shows the view 8 * s pixels along; for example, s = 3 shifts it by 24.
			composeScrollView(_roomMaskLayer, _roomLayer, _animFramesBuffer, spec.stripWidth, 8 * s, spec.right);
			if (s <= spec.walkSteps) {
				// During the walking steps x moves by the walk table's stride for frame f, and f
				// runs 1..8 in a loop; afterwards the hero stands with frame 0.
				const int step = walkScaleTable()[2297 + f];
				x += spec.right ? step : -step;
				f = f >= 8 ? 1 : f + 1;
				y = scrollWalkLineY(line, lineSize, x - spec.lineStart, y);
			} else {
				f = 0;
			}
			// The hero is drawn against the scrolled view, so his screen x moves back by the shift
			// while x stays in the combined coordinates.
			const int left = x + spec.heroLeft + (spec.right ? -8 * s : 8 * s);
			drawScrollHero(_roomMaskLayer, _tovikFrames[spec.right ? 1 : 3] + kHeroFrameBytes * f, left,
			               y - spec.heroRise, x, occlusion, occlusionSize);
			copyLayerToScreen(_roomMaskLayerSurface);
			s++;
		}
		if (!sceneFrame()) {
			finished = false;
			break;
		}
	}
	free(line);
	free(occlusion);
	return finished;
}

} // namespace Tovik

namespace Tovik {

bool TovikEngine::showAndWait(int dstOffset, int srcOffset, int w, int h, int ticks, AnimBlend blend) {
	drawAnimRect(dstOffset, srcOffset, w, h, false, blend);
	waitForTimer(ticks, true, 0);
	return !sceneInterrupted();
}

bool TovikEngine::sayAndWait(std::initializer_list<DialogueText> lines) {
	tovikSayAndWait(Common::Array<DialogueText>(lines.begin(), (uint)lines.size()));
	return !sceneInterrupted();
}

} // namespace Tovik

namespace Tovik {

namespace {

constexpr int kStairPoses = 10;

} // namespace

// Poses grow 3 rows each, from 23 to 50 at the tenth, always facing 1.
bool TovikEngine::climbUp(int x, int y, int dyRows) {
	static const uint8 kFrames[kStairPoses] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4};
	for (int i = 0; i < kStairPoses; i++) {
		// The floppy edition's last pose is the standing one.
		const int frame = i == kStairPoses - 1 && isFloppy() ? 0 : kFrames[i];
		placeHero(x, y, 1, frame);
		_walkData[0].scaledHeight = (uint16)(23 + 3 * i);
		_walkData[0].dyPos = (uint16)dyRows;
		_walkDataCurrentIndex = 0;
		moveTovik(1, frame);
		waitForTimer(15, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

// Height shrinks 3 rows per pose, from 50. For example, pose 7 uses frame (6 % 6) + 1 = 1.
bool TovikEngine::climbDown(int x, int y, int facing, int poses, bool walkCycle) {
	// Standing first, then the walking frames 1-6 over and over, 3 rows shorter each pose.
	if (walkCycle)
		_walkFrame = 1;
	for (int i = 0; i < poses; i++) {
		const int frame = i == 0 ? 0 : (i - 1) % 6 + 1;
		if (walkCycle && i > 0)
			_walkFrame = (uint8)(frame == 6 ? 1 : frame + 1);
		placeHero(x, y, facing, frame);
		_walkData[0].scaledHeight = (uint16)(50 - 3 * i);
		_walkData[0].dyPos = 3;
		_walkDataCurrentIndex = 0;
		moveTovik(facing, frame);
		waitForTimer(15, true, 0);
		if (sceneInterrupted())
			return false;
	}
	return true;
}

} // namespace Tovik

namespace Tovik {

const uint8 *lookupBankFrame(const uint8 *buffer, int size, int dataBase, int table, int k) {
	// Frame k of a bank starts `word` bytes after dataBase, the word being
	// entry k of the bank's frame table; a table or a frame outside the
	// buffer is no frame.
	if (!buffer || k < 1 || k > 0x7FFF)
		return nullptr;
	// Offsets are computed in 64 bits, so a large table or dataBase cannot wrap around.
	const int64 entry = (int64)table + 2 * (int64)(k - 1);
	if (entry < 0 || entry + 2 > size)
		return nullptr;
	const int64 pos = (int64)dataBase + READ_LE_UINT16(buffer + entry);
	if (pos < 0 || pos >= size)
		return nullptr;
	return buffer + pos;
}

void TovikEngine::drawBankFrame(int dataBase, int table, int k, bool transparent) {
	drawBankFrameTo(_screenLayer, dataBase, table, k, transparent);
}

// A frame outside the animation buffer draws nothing and only logs a warning.
void TovikEngine::drawBankFrameTo(uint8 *dst, int dataBase, int table, int k, bool transparent) {
	const uint8 *frame = lookupBankFrame(_animFramesBuffer, kAnimFramesBufferSize, dataBase, table, k);
	if (frame)
		decodeAnimFrame(frame, dst, transparent);
	else
		warning("Animation frame %d of the bank at %d lies outside the animation data", k, dataBase);
}

} // namespace Tovik

namespace Tovik {

// Advances one step every 16 ticks. Once the current index passes the last, it ends the walk and
// makes the two indices equal.
void TovikEngine::stepScriptedWalk() {
	if (_gameTicks % 16 != 0 || !_gameState.walkInProgress)
		return;
	if (_walkDataLastIndex < _walkDataCurrentIndex) {
		_gameState.walkInProgress = false;
		_walkDataLastIndex = _walkDataCurrentIndex;
	} else {
		const WalkData &step = _walkData[_walkDataCurrentIndex];
		moveTovik(step.facing, step.frame);
		_walkDataCurrentIndex++;
	}
}

} // namespace Tovik

namespace Tovik {

// Full-size placeHero values, then the width, height, scale and vertical offset overridden.
void TovikEngine::placeHeroSized(int x, int y, int facing, int frame, int clipWidth, int height, int scale,
                                 int dyRows) {
	placeHero(x, y, facing, frame);
	WalkData &w = _walkData[0];
	w.clipWidth = (uint16)clipWidth;
	w.scaledHeight = (uint16)height;
	w.dyPos = (uint16)dyRows;
	w.scale = (uint8)scale;
}

// Clamps to the room. The mask pixel there selects the object whose area byte is returned by
// reference, so callers can change it.
uint8 &TovikEngine::roomAreaAt(int x, int y) {
	x = CLIP(x, 0, kScreenWidth - 1);
	y = CLIP(y, 0, kRoomHeight - 1);
	return _roomObjectAreas[_roomMaskLayer[y * kScreenWidth + x]].area;
}

// Sets that area to 1 only while buildWalkPathSimple runs, and resets it to 0 unless keepArea is
// set.
void TovikEngine::buildPathOver(int ax, int ay, int x1, int y1, int x2, int y2, bool keepArea) {
	uint8 &area = roomAreaAt(ax, ay);
	area = 1;
	buildWalkPathSimple(x1, y1, x2, y2);
	if (!keepArea)
		area = 0;
}

bool TovikEngine::runBuiltWalk() {
	// Clamped so that a long path cannot index past kMaxWalkIndex.
	_walkData[MIN<int>(_walkDataLastIndex, kMaxWalkIndex)].frame = 0;
	_walkDataCurrentIndex = 1;
	_gameState.walkInProgress = true;
	waitForTovikMove(nullptr, false, false, -1);
	return !sceneInterrupted();
}

bool TovikEngine::wait(int ticks) {
	waitForTimer(ticks, true, 0);
	return !sceneInterrupted();
}

void TovikEngine::refreshTextBackground() {
	// The saved background of a shown text is kept from row 72 of the save
	// layer; it takes the room's newest pixels so that the text leaves them.
	if (!_gameState.dialogueTextRunning)
		return;
	const int y = _dialogueDirtyRectY;
	// At most 320 * 72 bytes, which is 72 rows, fit in the save layer from row 72.
	const int size = CLIP(_dialogueDirtyRectSize, 0, 320 * 72);
	if (y >= 0 && y + size <= kRoomSize)
		memcpy(_dialogueSaveLayer + 320 * 72, _roomLayer + y, size);
}

void TovikEngine::drawFrameUnderText(int x, int y, int srcOffset, int w, int h) {
	// The frame goes into the room as it is; on the screen the pixels of a
	// text shown over it stay.
	const bool cursor = _cursorVisible;
	_cursorVisible = false;
	// Frames wider or taller than 100 do not fit the 100-byte rows of _blendBuffer, and the source
	// must lie inside the animation data.
	if (srcOffset < 0 || w <= 0 || h <= 0 || w > 100 || h > 100 ||
	    (int64)srcOffset + (int64)w * h > kAnimFramesBufferSize) {
		warning("Room frame at %d (%d x %d) lies outside the animation data", srcOffset, w, h);
	} else {
		const uint8 *src = _animFramesBuffer + srcOffset;
		for (int r = 0; r < h; r++)
			for (int c = 0; c < w; c++) {
				const int sx = x + c, sy = y + r;
				uint8 v = src[r * w + c];
				if (sx >= 0 && sx < kScreenWidth && sy >= 0 && sy < kRoomHeight) {
					const uint8 shown = _screenLayer[sy * kScreenWidth + sx];
					// Screen pixels of colour 0xF0 or 0xF1 are kept. Pixels off screen leave their
					// _blendBuffer bytes as they were.
					_blendBuffer[r * 100 + c] = shown == 0xF0 || shown == 0xF1 ? shown : v;
				}
			}
		copyArea(_screenLayer, y * kScreenWidth + x, kScreenWidth, _blendBuffer, 100, w, h, false);
		copyArea(_roomLayer, y * kScreenWidth + x, kScreenWidth, src, w, w, h, false);
		// The dirty rectangle is clipped to the 320 by 144 room.
		_screenLayerSurface.addDirtyRect(
		    Common::Rect(CLIP(x, 0, 320), CLIP(y, 0, 144), CLIP(x + w, 0, 320), CLIP(y + h, 0, 144)));
		refreshTextBackground();
	}
	_cursorVisible = cursor;
}

void TovikEngine::cutsceneLines(int x, int y, int r, int g, int b, std::initializer_list<DialogueText> lines,
                                DialogueCallback callback) {
	const Common::Array<DialogueText> list(lines.begin(), (uint)lines.size());
	// The callback form is used only when a callback is given.
	if (callback)
		cutsceneSayWithCallback(x, y, r, g, b, list, callback);
	else
		cutsceneSay(x, y, r, g, b, list);
}

} // namespace Tovik
