/*
 * Creates and resets the engine. The constructor builds the fixed pixel layers, takes edition,
 * flags, language and file names from the game description (defaults when it is null), picks the
 * fonts and calls restart(). run() calls startUp(), which sets up graphics and the debugger,
 * resets the state, opens the data and sound files, reads the tables, creates the MIDI player on
 * AdLib editions, loads texts and hero frames and applies the sound settings; it then hands over
 * to partMain() and closes the files when that returns. The destructor releases the player, the
 * buffers, the tables and the screen.
 */
#include "tovik.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"
#include "graphics/screen.h"

#include "console.h"
#include "sound/midi.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

// Set by the constructor; the destructor clears it only while it still points at that engine.
TovikEngine *g_engine = nullptr;

const char *const kDefaultMainDataFileName = "TOVIK.DAT";
const char *const kDefaultSoundFileName = "TOVIK.SND";

namespace {

// The inventory picture of each global object at the start of a game.
const uint8 INVENTORY_IMG_INIT[36] = {1,  2,  40, 4,  5,  6,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19, 20,
                                      22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 36, 37, 28, 21, 38, 3};

} // namespace

// A byte view of the action in fixed order (0 verb .. 9 walkMode, the unused bytes at 6 and 7);
// any index outside 0-9 reads as 0.
uint8 ActionState::byteAt(int index) const {
	const uint8 fields[10] = {verb, object1, object1Kind, preposition, object2, object2Kind,
	                          unused[0], unused[1], actionCode, walkMode};
	return index >= 0 && index < 10 ? fields[index] : 0;
}

// The layers are created before restart(), which points _tovikFramesTail into the first hero bank;
// _roomScriptState is zeroed here because restart() sets only four of its flags.
TovikEngine::TovikEngine(OSystem *system, const TovikGameDescription *desc)
    : Engine(system), _gameDescription(desc), _rnd("Tovik") {
	memset(&_roomScriptState, 0, sizeof(_roomScriptState));
	g_engine = this;

	createLayer(_screenLayerSurface, _screenLayer, 320, 205);
	createLayer(_roomLayerSurface, _roomLayer, 320, kRoomHeight);
	createLayer(_roomMaskLayerSurface, _roomMaskLayer, 320, kRoomHeight);
	createLayer(_dialogueSaveLayerSurface, _dialogueSaveLayer, 320, kRoomHeight);
	createLayer(_blendBufferSurface, _blendBuffer, 100, 100);
	createLayer(_inventoryPanelLayerSurface, _inventoryPanelLayer, 320, 60);
	createLayer(_inventoryImagesSurface, _inventoryImages, 320, 150);
	createLayer(_inventoryPanelBitmapSurface, _inventoryPanelBitmap, 320, 60);
	createLayer(_verbsPanelBitmapSurface, _verbsPanelBitmap, 320, 12);
	// Each hero bank, like the head bank, is a one-row surface used as a flat byte buffer.
	for (int i = 0; i < 4; i++)
		createLayer(_tovikFramesSurface[i], _tovikFrames[i], kHeroFrameBankSize, 1);
	createLayer(_tovikHeadFramesSurface, _tovikHeadFrames, kHeroHeadFramesSize, 1);
	createLayer(_animFramesBufferSurface, _animFramesBuffer, 255, 257);

	// A null description gives edition 0, no flags and the default file names.
	_edition = desc ? desc->edition : 0;
	_gameFlags = desc ? desc->flags : 0;
	_gameLanguage = desc ? (uint8)desc->desc.language : 0;
	_mainDataFileName = desc && desc->mainDataFileName ? desc->mainDataFileName : kDefaultMainDataFileName;
	_soundFileName = desc && desc->soundFileName ? desc->soundFileName : kDefaultSoundFileName;
	// The floppy edition uses separate dialogue and sentence fonts; the others share the CD font.
	if (isFloppy()) {
		_dialogueFont = &_floppyDialogueFont;
		_sentenceFont = &_floppySentenceFont;
	} else {
		_dialogueFont = &_cdFont;
		_sentenceFont = &_cdFont;
	}
	memset(_roomDataOffsets.col, 0, sizeof(_roomDataOffsets.col));
	memset(_roomWalkColumnTable, 1, sizeof(_roomWalkColumnTable));
	memset(_roomWalkRowTables, 50, sizeof(_roomWalkRowTables));
	memset(_dialogueQuestionSounds, 0, sizeof(_dialogueQuestionSounds));
	memset(_dialogueReplySounds, 0, sizeof(_dialogueReplySounds));
	memset(_currentPalette, 0, sizeof(_currentPalette));
	memset(_targetPalette, 0, sizeof(_targetPalette));
	memset(_tovikColors, 0, sizeof(_tovikColors));
	restart();
}

// The MIDI player goes before the music buffer it may still be reading.
TovikEngine::~TovikEngine() {
	_thumbnail.free();
	delete _midiPlayer;
	_midiPlayer = nullptr;
	free(_musicData);
	free(_roomExtraFrames);
	freeTables();
	delete _screen;
	if (g_engine == this)
		g_engine = nullptr;
}

// The pointer aliases the zero-filled surface pixels and stays valid until the surface is
// recreated; w * h is taken as size_t.
void TovikEngine::createLayer(Graphics::ManagedSurface &surface, uint8 *&pixels, int w, int h) {
	surface.create((uint16)w, (uint16)h);
	pixels = (uint8 *)surface.getPixels();
	memset(pixels, 0, (size_t)w * h);
}

// Pointers are nulled and counts zeroed, so repeated calls are harmless and playSound rejects
// every id until the tables are read again.
void TovikEngine::freeTables() {
	free(_resourceEntries);
	_resourceEntries = nullptr;
	free(_soundOffsets);
	_soundOffsets = nullptr;
	_resourceEntriesCount = 0;
	_soundOffsetsCount = 0;
}

void TovikEngine::restart() {
	_screenYOffset = 0;
	_loadPending = false;
	_resumeDialogueId = 0;
	_dialogueResumed = false;
	_savedWalkInProgress = false;
	_creditsState = 0;
	memset(&_gameState, 0, sizeof(_gameState));
	_mazeNode = 0;
	_mazeEntryNode = 0;
	_mazeRoom = nullptr;

	memset(&_roomClickFix, 0, sizeof(_roomClickFix));
	_roomClickFix.yLimit = 143;
	_actionStrideOverride = 0;
	_nextFrameMillis = 0;

	// Divisor 65536 holds until startMusic switches to 4096; counter 0xFF means no start is
	// pending.
	_musicTickLastMillis = g_system ? g_system->getMillis() : 0;
	_musicTickRemainder = 0;
	_musicTickDivisor = 65536;
	_musicDelayCounter = 0xFF;
	_musicDelayTarget = 50;
	_musicSuspended = false;
	// The song stops before _musicData is freed further down.
	if (_midiPlayer)
		_midiPlayer->stopMusic();

	_speedFactor = 1;
	_textLanguage = 0;

	memset(_walkData, 0, sizeof(_walkData));
	_walkFacing = _walkDataLastIndex = _walkDataCurrentIndex = _walkFrame = 0;
	_walkFromX = _walkFromY = _walkToX = _walkToY = 0;
	_walkPathTruncated = false;

	memset(&_currentAction, 0, sizeof(_currentAction));
	_currentAction.verb = 1;
	memset(&_input, 0, sizeof(_input));
	_verbPickActive = false;
	_hoverVerb = -1;
	_keyboardCursorStep = 1;
	_verbPickX = _verbPickY = 0;

	memset(&_dialogueState, 0, sizeof(_dialogueState));
	memset(_dialogueTexts, 0, sizeof(_dialogueTexts));
	_dialogueTextsBuildCount = _dialogueTextsStart = _dialogueTextsCount = 0;
	_dialogueDirtyRectY = _dialogueDirtyRectSize = 0;
	memset(_dialogueQuestions, 0, sizeof(_dialogueQuestions));
	memset(_dialogueReplies, 0, sizeof(_dialogueReplies));
	memset(&_dialogueChoiceState, 0, sizeof(_dialogueChoiceState));

	memset(_objectStates, 0, sizeof(_objectStates));
	_part7Flag = false;
	_roomScriptState.part34Flag = 1;
	_roomScriptState.part68Flag = 1;
	_roomScriptState.part69Flag = 0;
	_roomScriptState.part71Flag = 0;

	memcpy(_objectImages, INVENTORY_IMG_INIT, sizeof(_objectImages));
	memset(&_inventoryInfo, 0, sizeof(_inventoryInfo));
	memset(_verbPrepositions, 0, sizeof(_verbPrepositions));
	memset(_roomObjectNames, 0, sizeof(_roomObjectNames));
	memset(_globalObjectNames, 0, sizeof(_globalObjectNames));
	memset(_globalDialogueTexts, 0, sizeof(_globalDialogueTexts));
	memset(_verbsName, 0, sizeof(_verbsName));

	_tovikFramesTail = _tovikFrames[0] + 10500;

	memset(_roomObjectAreas, 0, sizeof(_roomObjectAreas));
	memset(_roomActionTable, 0, sizeof(_roomActionTable));

	_executeActionHandler[0] = _executeActionHandler[1] = nullptr;
	_meanwhileMusicCue = 0;
	free(_musicData);
	_musicData = nullptr;

	_updateDialogueCallback = nullptr;
	_dialogueColors[0] = 0xF0;
	_dialogueColors[1] = 0xF1;
	_inventoryScrolling = 0;
	_updateRoomBackground = nullptr;
	_cursorVisible = true;
	_roomAnimationsEnabled = true;
	_stepCounter = 0;
	_gameTicks = 0;
	_cursorFrame = 0;

	// The resource and sound tables are dropped; startUp() reads them again after its restart().
	freeTables();
}

Common::Error TovikEngine::run() {
	startUp();
	partMain();

	_mainDataFile.close();
	_tableFile.close();
	_soundFile.close();
	return Common::kNoError;
}

// restart() must come before readTableFile() because it frees the tables; error() ends the engine
// when a file is missing.
void TovikEngine::startUp() {
	initGraphics(kScreenWidth, kScreenHeight);
	_screen = new Graphics::Screen();

	if (_mixer)
		_mixer->setVolumeForSoundType(Audio::Mixer::kSFXSoundType, ConfMan.getInt("sfx_volume"));

	setDebugger(new Console(this));

	restart();
	setupDefaultPalette();

	if (!_mainDataFile.open(Common::Path(_mainDataFileName)))
		error("Unable to open '%s'", _mainDataFileName);
	if (!_soundFile.open(Common::Path(_soundFileName)))
		error("Unable to open '%s'", _soundFileName);

	readTableFile();

	if ((_gameFlags & kGameFlagAdlib) && _mixer)
		_midiPlayer = new MidiPlayer(_mixer);

	loadMainTexts();
	loadTovikFrames();
	loadInventoryResources();

	// Talk speed 3 stays unless out of range; syncSoundSettings() reassigns talk mode in both
	// branches, so this 1 never survives.
	_gameState.talkMode = 1;
	_gameState.talkSpeed = 3;
	syncSoundSettings();

	_dialogueState.phase = 5;
	_quitRequested = false;

	// A save_slot of -1 loads nothing at start.
	if (ConfMan.hasKey("save_slot")) {
		const int slot = ConfMan.getInt("save_slot");
		if (slot != -1)
			loadGameState(slot);
	}
}

bool TovikEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsReturnToLauncher || f == kSupportsLoadingDuringRuntime || f == kSupportsSavingDuringRuntime;
}

} // namespace Tovik
