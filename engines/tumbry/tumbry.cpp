/*
 * Runs one game from launch to exit. gameInit reads the configuration and may run the language
 * menu and the intro. It then runs scenes until one returns language 0 or the user quits, and
 * shutdownSequence tears everything down. sceneRun loads a scene's assets into the staging arena
 * and hands control to gameMainLoop. Afterwards it takes the next language from script variable 1
 * and unloads. gameMainLoop runs once per frame: it advances the timer and music queues, ticks and
 * draws the actor tree, reads one key, then handles the scene-change and environment-pack requests
 * raised during the frame.
 */
#include "tumbry.h"

#include "common/config-manager.h"
#include "common/file.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "music/midiplyr.h"
#include "objfile.h"

#include <cstring>

namespace Tumbry {

namespace {

// The game-table entry whose merge slack differs from its generation's.
const char *const kFifthGameId = "tumbrysea";

} // namespace

// Zeroes the fixed tables and then applies the per-game geometry and merge slack, so _dirty is
// configured with the final screen size. A null description gives engine version 0 and an empty
// game id, which takes the generic branch with slack 0.
TumbryEngine::TumbryEngine(OSystem *system, const TumbryGameDescription *gameDesc)
    : Engine(system), _gameDescription(gameDesc), _random("Tumbry") {
	_engineVersion = gameDesc ? gameDesc->engineVersion : 0;
	const char *gameId = (gameDesc && gameDesc->desc.gameId) ? gameDesc->desc.gameId : "";

	memset(_paletteTarget, 0, sizeof(_paletteTarget));
	memset(_paletteStart, 0, sizeof(_paletteStart));
	memset(_paletteLive, 0, sizeof(_paletteLive));
	memset(_paletteHost, 0, sizeof(_paletteHost));
	memset(&_midiEventQueue, 0, sizeof(_midiEventQueue));
	memset(&_midiTrackQueue, 0, sizeof(_midiTrackQueue));
	_midiEventQueue.nextIndex = _midiTrackQueue.nextIndex = 999;
	memset(_musicChannels, 0, sizeof(_musicChannels));
	memset(_inputQueue, 0, sizeof(_inputQueue));
	memset(_hostKeyMap, 0xFF, sizeof(_hostKeyMap));
	memset(_pcCells, 0, sizeof(_pcCells));
	memset(_exprStack, 0, sizeof(_exprStack));
	memset(_xmsBlocks, 0, sizeof(_xmsBlocks));
	memset(_drawCommands, 0, sizeof(_drawCommands));
	memset(&_frameBounds, 0, sizeof(_frameBounds));
	memset(_frameItems, 0, sizeof(_frameItems));
	memset(_oldFrameItems, 0, sizeof(_oldFrameItems));
	memset(_hideItems, 0, sizeof(_hideItems));
	memset(_sceneSongEntries, 0, sizeof(_sceneSongEntries));
	memset(_sceneSongVolumes, 0, sizeof(_sceneSongVolumes));
	memset(_sceneSongEndKeys, 0, sizeof(_sceneSongEndKeys));
	memset(_vocQueuePlain, 0, sizeof(_vocQueuePlain));
	memset(_vocQueueExt, 0, sizeof(_vocQueueExt));
	memset(_soundHistory, 0, sizeof(_soundHistory));
	memset(_soundSnapshots, 0, sizeof(_soundSnapshots));
	memset(_animHeader, 0, sizeof(_animHeader));
	memset(_animSoundChunks, 0, sizeof(_animSoundChunks));
	memset(_animBlockList, 0, sizeof(_animBlockList));
	_currentCode.id = 0;
	memset(&_currentCode.header, 0, sizeof(_currentCode.header));
	_currentCode.hostValid = false;

	if (!strcmp(gameId, "dravel")) {
		_screenWidth = 640;
		_screenHeight = 480;
		_hiResMode = true;
		_backgroundLayer = true;
		_vocQueueCapacity = 4;
		_dirtyMergeSlack = 64;
	} else if (!strcmp(gameId, kFifthGameId)) {
		_dirtyMergeSlack = 64;
	} else {
		// Generic rule: versions 0 and 1 merge with no slack and later versions with 256, so a
		// version-2 game gets 256.
		_dirtyMergeSlack = _engineVersion > 1 ? 256 : 0;
	}
	_dirty.configure(_screenWidth, _screenHeight, _engineVersion, _hiResMode, _dirtyMergeSlack);
}

TumbryEngine::~TumbryEngine() {
	shutdownSequence();
	assetsUnload(0);
	colorDatClose();
	delete _musicDriver;
	_musicDriver = nullptr;
}

bool TumbryEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsReturnToLauncher;
}

Common::Error TumbryEngine::run() {
	return gameInit();
}

// The scene, timer and video steps are each guarded by their life-cycle flag, so the destructor's
// second call after gameInit's skips them. Clearing _gameInitialized lets gameInit run again.
void TumbryEngine::shutdownSequence() {
	if (_sceneActive) {
		lptKeyboardShutdown();
		midiShutdown();
		assetsUnload(0);
		_sceneActive = false;
	}
	midiPlyrStop();
	if (_timerActive)
		timerShutdown();
	if (_videoInitialized)
		videoShutdown(0);
	_stagingArena.clear();
	_stagingArenaBase = nullptr;
	_currentLanguage = 0;
	_languageSubdirectoryChanged = false;
	_gameInitialized = false;
}

// Returns kNoGameDataFoundError when the configuration can't be read, a data path can't be
// selected or a scene's assets fail. A quit during the peripheral warning returns success before
// the timer is started.
Common::Error TumbryEngine::gameInit() {
	if (_gameInitialized)
		return Common::kNoError;

	gameConfigInit();
	if (!iniReadGameConfig())
		return Common::Error(Common::kNoGameDataFoundError);

	showPeripheralWarning();
	if (shouldQuit())
		return Common::kNoError;

	timerInit();
	_gameInitialized = true;
	_currentLanguage = _language;
	// Holds the last real language so that a scene returning 99 can be rerun with it; it starts at
	// 2.
	uint16 previousLanguage = 2;
	bool failed = false;

	// The menu runs only for games with a language choice, on first launch or when forced. A zero
	// result leaves _currentLanguage at the configured language.
	if (_hasLanguageChoice &&
	    (ConfMan.getBool("force_language_setup") || !ConfMan.getBool("tumbry_language_chosen"))) {
		if (!iniSelectGameDataPath(99)) {
			failed = true;
		} else {
			const uint16 r = sceneRun(_currentLanguage, true, false);
			if (r != 0) {
				_currentLanguage = r;
				iniWriteLanguageSelection(r);
				previousLanguage = r;
			} else {
				previousLanguage = 2;
			}
			// Marked as chosen even when the menu returned 0, so it isn't shown on the next launch
			// unless forced.
			ConfMan.setBool("tumbry_language_chosen", true);
			ConfMan.flushToDisk();
			failed = _assetsFailed;
		}
	}

	// The intro's scene runs with the menu disabled, so its result is 0 and is ignored. A failed
	// path selection skips the intro without failing the game.
	if (!failed && !_introName.empty() && !ConfMan.getBool("skip_intro") && !shouldQuit()) {
		if (iniSelectGameDataPath(0)) {
			sceneRun(_currentLanguage, false, true);
			failed = _assetsFailed;
		}
	}

	// Each pass runs one scene and takes its result as the next language: 0 ends, 99 reruns with
	// previousLanguage, and any other value is saved. For example, language 3 returning 5 saves 5
	// and runs 5 next.
	while (!failed && _currentLanguage != 0 && !shouldQuit()) {
		if (!iniSelectGameDataPath(_currentLanguage)) {
			failed = true;
			break;
		}
		uint16 r;
		if (_currentLanguage == 99) {
			r = sceneRun(previousLanguage, _hasLanguageChoice, false);
		} else {
			previousLanguage = _currentLanguage;
			r = sceneRun(_currentLanguage, _hasLanguageChoice, false);
		}
		if (_assetsFailed) {
			failed = true;
			break;
		}
		_currentLanguage = r;
		if (r != 0 && r != 99)
			iniWriteLanguageSelection(r);
	}

	if (_assetsFailed)
		warning("Tumbry: the scene's game files could not be loaded");
	configRunPendingCommand();
	shutdownSequence();
	return failed ? Common::Error(Common::kNoGameDataFoundError) : Common::Error(Common::kNoError);
}

// Returns the scene's language, the scene's language again when a version-3 scene changed the
// subdirectory, or 0 when the menu is disabled or fewer than two variables are active. On an asset
// failure it unwinds, sets _assetsFailed and returns 0.
uint16 TumbryEngine::sceneRun(uint16 languageId, bool languageMenuEnabled, bool isIntro) {
	_sceneActive = true;
	_assetsFailed = false;
	hostKeyboardLoadDatMap();

	if (_stagingArena.empty()) {
		// Sized once, matching readerStagingCapacity(). Version 3 keeps the arena across scenes
		// and the others free it after each scene.
		_stagingArena.resize((_hiResMode || _engineVersion == 3) ? 131088 : 65552);
		_stagingArenaBase = _stagingArena.data();
	}

	if (!assetsLoad(16384, _stagingArenaBase, _stagingArena.size())) {
		assetsUnload(0);
		if (_engineVersion != 3) {
			_stagingArena.clear();
			_stagingArenaBase = nullptr;
		}
		if (_videoInitialized)
			videoShutdown(0);
		_sceneActive = false;
		_assetsFailed = true;
		return 0;
	}

	gameMainLoop(languageId);

	uint16 result = 0;
	bool changed = false;
	bool firstCase = false;
	if (_engineVersion == 3 && _languageSubdirectoryChanged) {
		_languageSubdirectoryChanged = false;
		result = languageId;
		firstCase = true;
	} else if (!languageMenuEnabled) {
		result = 0;
	} else if (sceneGetActiveCount() >= 2 && _scriptVariables.size() >= 2) {
		const uint16 v = scriptVariableGet(1);
		result = v;
		// Counts as a change only for a different language in 1..100; variable 1 = 4 while running
		// 3 is one.
		changed = v >= 1 && v <= 100 && v != languageId;
	}

	// The flag is passed to videoShutdown as 1 when leaving without a change. It is 0 after the
	// intro, and for version-3 menu scenes unless the subdirectory changed.
	bool blackOut = !changed && !isIntro;
	if (_engineVersion == 3 && languageMenuEnabled && !firstCase)
		blackOut = false;

	if (_hiResMode || _engineVersion == 3)
		animFileShutdown();
	midiShutdown();
	assetsUnload(0);
	inputQueueReset();
	if (_engineVersion != 3) {
		_stagingArena.clear();
		_stagingArenaBase = nullptr;
	}
	videoShutdown(blackOut ? 1 : 0);
	_sceneActive = false;
	return result;
}

// Creates the root actor (handle 1) and runs one frame per pass. It stops when the root actor goes
// inactive, key 0x101 is read, or a quit is requested.
void TumbryEngine::gameMainLoop(uint16 languageId) {
	if (_engineVersion == 3)
		midiInitInstance();
	actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1);
	if (_engineVersion == 3)
		_mouseActorHandle = 0;
	keyBitSet(2);
	inputQueueReset();
	lptKeyboardInit();

	const uint16 mainActorId = sceneGetHandle(1);
	paletteLoadWithFade(0, 0);
	paletteVsyncFlip();
	paletteVsyncFlip();
	// Adds the language id to variable 1, where sceneRun later reads the scene's answer.
	if (sceneGetActiveCount() != 0 && _scriptVariables.size() > 1)
		scriptVariableAddTo(1, (int16)languageId);

	bool continueFlag = true;
	uint16 lastKey = 0xFFFF;
	while (continueFlag) {
		if (shouldQuit())
			break;
		_sceneExitRequest = 0;
		_frameRequestBits = 0;
		_frameRequestHigh = false;

		const uint16 ticks = timerTick();

		// This queue's clock counts frames, not timer ticks.
		_midiTrackQueue.now += 1;
		_midiFrameCounter = _midiTrackQueue.now;
		midiFireDue(_midiTrackQueue, _midiTrackQueue.now);

		animFileTickCommands();
		sceneTickEvent();
		if (!_audioPaused)
			midiPollChannels(ticks);
		paletteFadeStep(ticks);
		lptKeyboardScanAndProcess();
		lptKeyToFlags(lastKey);
		actorTickTree(mainActorId);

		if (_engineVersion == 3) {
			if (_mouseLeftReleased)
				_mouseLeftReleased = _mouseLeftDown = false;
			if (_mouseRightReleased)
				_mouseRightReleased = _mouseRightDown = false;
			mouseUpdateCursor();
		}

		const uint16 frame = actorGetFrame();
		if (frame != 0)
			backgroundTransitionFrames(frame, _previousFrame);
		_previousFrame = frame;

		if (!actorDraw(mainActorId, 0, 0)) {
			renderRequestFullFrameInvalidation();
		} else {
			paletteVsyncFlip();
			animFrameWaitForVocCounter();
			animFrameRecordVocCounter(3);
			videoPresentFrame();
			animFrameRecordVocCounter(4);
		}
		if (_engineVersion == 3)
			_frameShownFlag = 1;

		bool escaped = false;
		if (inputQueueHasItems()) {
			const uint16 key = lptReadKeyOrNext();
			lastKey = key;
			if (key == 0x101) {
				continueFlag = false;
				escaped = true;
			}
		} else {
			lastKey = 0xFFFF;
		}
		// The main actor can move in the table when scripts free and create
		// actors, so it is looked up again rather than kept as a pointer.
		const Actor *mainActor = actorGetPtr(mainActorId);
		if (!escaped && mainActor)
			continueFlag = mainActor->active != 0;

		processEvents();
		if (shouldQuit())
			continueFlag = false;

		// Bit 0 is not a slot. For each set bit n from 1 up, slot n is packed, so bits 0b1010 pack
		// slots 1 and 3.
		if (_frameRequestBits != 0) {
			if (_frameRequestHigh)
				vocQueuePlayAll();
			bool pack = !(_engineVersion == 3 && animFrameIsActive() && !animFrameIsReady());
			if (pack)
				pack = _hiResMode || _vocQueueHead == _vocQueueTail || _audioPaused;
			if (pack) {
				if (_engineVersion == 3)
					_animStarted = false;
				uint16 mask = _frameRequestBits >> 1;
				for (uint16 slot = 1; mask != 0; slot++, mask >>= 1) {
					if (!(mask & 1))
						continue;
					if (_nearBaseOffset >= _nearMemory.size())
						error("Invalid environment XMS destination %u", slot);
					environmentPackToXms(_nearMemory.data() + _nearBaseOffset, slot);
				}
			}
		}

		// Key bit 0x42 is set again only after a scene start. The actor scripts of the next frame
		// therefore see it once.
		keyBitClear(0x42);

		if (_sceneExitRequest != 0) {
			const bool ready = animFrameIsReady();
			if (_engineVersion == 3 && _animStarted)
				animFrameShutdown(true);
			sceneStartWithMusic(_sceneExitRequest);
			if (_engineVersion == 3 && !ready) {
				animFrameShutdown(true);
				actorClearFirstAnimFrameSelector();
			}
			if (!_audioPaused)
				vocQueuePlayAll();
			keyBitSet(0x42);
			const uint16 sceneFrame = actorGetFrame();
			if (sceneFrame != 0)
				backgroundTransitionFrames(sceneFrame, _previousFrame);
		} else if (_engineVersion != 3) {
			actorSetAllVisible();
		}
	}

	if (sceneGetHandle(1) != 0)
		actorFreeSlot(1);
	lptKeyboardShutdown();
	sceneBlockPackRuntimeState();
}

// Reports a command recorded during play once and clears it without carrying it out.
void TumbryEngine::configRunPendingCommand() {
	if (!_pendingCommandActive)
		return;
	_pendingCommandActive = false;
	warning("configRunPendingCommand reached, this is probably a dev path! Values: command=%u value=%u text=%s",
	        _pendingCommand, _pendingCommandValue, _pendingCommandText.c_str());
}

} // namespace Tumbry
