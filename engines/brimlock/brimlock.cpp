/*
 * Runs the engine: the constructor applies the mixer volumes and sets script, path, actor and
 * menu-handler state, and run() then takes a language letter from the first detected file name,
 * builds the screen, resource loader and cache, audio and startup resources, and either loads the
 * launcher's save slot or plays the startup movies. Each pass of mainLoop polls events into key
 * and button state, then runs the menu or one game frame, presents the screen and sleeps 10 ms.
 * Input goes from updateEvents through getInputStatus, which applies the wait-for-release rules,
 * to handleGameInput or handleMuxInput. Movies play synchronously in playMux, either at startup or
 * queued by playMuxSoon and played in the next game frame.
 */
#include "brimlock.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"

#include <cctype>

#include "audio/mididrv.h"
#include "audio/mixer.h"
#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "graphics/cursorman.h"

#include "gfx/screen.h"
#include "movie/mux_player.h"
#include "script/script_opcodes.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"
#include "sound/midi_player.h"
#include "sound/talkie.h"

namespace Brimlock {

namespace {

// Passed to the screen's palette translucency table when setupResources builds it.
const byte kTranslucencyPercent = 65;

// A startup movie and the lowercase letter that, pressed to interrupt it, counts toward the hidden
// movie; updateEvents lowercases ASCII keys, so 'Q' matches too.
struct StartupMovie {
	const char *file;
	char letter;
};

const StartupMovie kStartupMovies[] = {{"vintro.mux", 'q'}, {"vcredits.mux", 'e'}, {"vtitre.mux", 'l'}};
// Played only when each of the three startup movies was interrupted by its own letter.
const char *const kHiddenStartupMovie = "vqel.mux";
const int kMidiDeviceFlags = 0xC08;
// Set on the MIDI driver only when native MT-32 is configured and a driver was created.
const uint32 kMT32ChannelMask = 0x3FE;
// loadStartupResources puts the language letter at index 0 and 'T' at index 2; with letter 'S'
// this gives "S_TELTXT".
const char *const kGlobalTextPak = "F_QELTXT";
const int16 kTextResourceType = 3;
// Pointer rows at or above this count as the inventory bar; the bar arms only once the pointer has
// been below it.
const int16 kInventoryBarBottom = 81;

} // namespace

BrimlockEngine::BrimlockEngine(OSystem *syst, const ADGameDescription *gameDesc)
    : Engine(syst), _gameDescription(gameDesc) {
	// The movies live in the game folder's "video" folder, or in the language's own (added by run()).
	addGameSubfolders("video");
	// Only a warning: the engine goes on without sound, and volumes absent from the config keep
	// the mixer's defaults.
	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed.");
	if (_mixer) {
		if (ConfMan.hasKey("sfx_volume"))
			_mixer->setVolumeForSoundType(Audio::Mixer::kSFXSoundType, ConfMan.getInt("sfx_volume"));
		if (ConfMan.hasKey("music_volume"))
			_mixer->setVolumeForSoundType(Audio::Mixer::kMusicSoundType, ConfMan.getInt("music_volume"));
	}
	// Digital music unless "midi_music" exists and is true.
	_digitalMusic = !ConfMan.hasKey("midi_music") || !ConfMan.getBool("midi_music");
	// -1 marks an empty cache slot.
	for (int16 &slot : _menuPanelCacheSlots)
		slot = -1;
	resetGlobalScriptVars();
	_moduleScriptVars[0] = -1;
	clearScriptPrograms();
	_pathSystem = new PathSystem();
	setDefaultTextDisplayColors();
	for (int16 i = 0; i < kActorCount; i++)
		_actorSprites[i].actorIndex = i;
	// Menu update handlers are looked up by menu index from this table.
	menuUpdateProcs[kMenuOptions] = &BrimlockEngine::updateOptionsMenu;
	menuUpdateProcs[kMenuMain] = &BrimlockEngine::updateMainMenu;
	menuUpdateProcs[kMenuVolume] = &BrimlockEngine::updateVolumeMenu;
	menuUpdateProcs[kMenuTextMusic] = &BrimlockEngine::updateTextMusicMenu;
	menuUpdateProcs[kMenuDisplaySettings] = &BrimlockEngine::updateDisplaySettingsMenu;
}

BrimlockEngine::~BrimlockEngine() {
	// All mixer channels are stopped before the slot tables and the talkie that feed them are
	// deleted.
	if (_mixer)
		_mixer->stopAll();
	delete _talkie;
	delete _musicSlots;
	delete _soundSlots;
	delete _midiPlayer;
	if (_menuBackgroundSurface) {
		_menuBackgroundSurface->free();
		delete _menuBackgroundSurface;
	}
	delete _scriptOpcodes;
	delete _pathSystem;
	_backupSurface.free();
	// The cache goes before the loader it reads through.
	delete _resourceManager;
	delete _resourceLoader;
	// The screen goes last: the talkie was handed it, and setupResources created it first.
	delete _screen;
}

void BrimlockEngine::addGameSubfolders(const Common::String &pattern) {
	// Adds subfolders of the game path matching the pattern, case-insensitively and one level
	// deep; without a configured path nothing is added.
	if (ConfMan.hasKey("path"))
		SearchMan.addSubDirectoryMatching(Common::FSNode(ConfMan.getPath("path")), pattern, true, 0, 1, false);
}

// The letter is the uppercased first character of the first detected file name, e.g. "s..." gives
// 'S'; a missing description or empty name gives 'E'.
char BrimlockEngine::languageLetterFor(const ADGameDescription *gameDesc) {
	const char *file = gameDesc ? gameDesc->filesDescriptions[0].fileName : nullptr;
	if (!file || !*file)
		return 'E';
	return (char)toupper((unsigned char)file[0]);
}

// Overwrites the first character with the language letter; an empty name stays empty.
Common::String BrimlockEngine::makeLanguageString(const Common::String &name) const {
	Common::String result = name;
	if (!result.empty())
		result.setChar(_languageLetter, 0);
	return result;
}

bool BrimlockEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsSubtitleOptions || f == kSupportsReturnToLauncher || f == kSupportsLoadingDuringRuntime ||
	       f == kSupportsSavingDuringRuntime;
}

// Order matters: the language letter is needed by the loader and the localized video folder
// (letter 'S' adds "s_video"), and the audio tables and startup resources need the resource
// manager made by setupResources.
Common::Error BrimlockEngine::run() {
	initGraphics(kScreenWidth, kScreenHeight);
	_languageLetter = languageLetterFor(_gameDescription);
	setupResources(new BrimlockResourceLoader(_languageLetter));
	addGameSubfolders(Common::String::format("%c_video", (char)tolower((unsigned char)_languageLetter)));
	setupAudio();
	loadStartupResources();
	loadDisplaySettings();
	loadTextMusicSettings();

	if (ConfMan.hasKey("save_slot")) {
		// A saved game from the launcher; one that does not load leaves the main menu.
		const int slot = ConfMan.getInt("save_slot");
		// An out-of-range slot is never passed to loadGameState and, like a failed load, leaves
		// the main menu showing.
		const bool loaded = slot >= 0 && slot <= getMetaEngine().getMaximumSaveSlot() &&
		                    loadGameState(slot).getCode() == Common::kNoError;
		_menuActive = !loaded;
		_gameStarted = loaded;
	} else {
		playStartupMovies();
		_menuActive = true;
	}
	// Restarts the frame clock so time spent loading or in the startup movies is not counted as
	// game time.
	resetFrameValues();
	const Common::Error result = mainLoop();

	// The global text loaded at startup is released once the loop ends.
	_resourceManager->unload(_globalTextCacheSlot);
	_globalTextCacheSlot = -1;
	debug("Exit ok");
	return result;
}

// Insert and Delete (and their keypad twins) map to the left (1) and right (2) button bits that
// updateEvents uses.
int BrimlockEngine::clickKeyButton(int keyCode) {
	switch (keyCode) {
	case Common::KEYCODE_INSERT:
	case Common::KEYCODE_KP0:
		return 1;
	case Common::KEYCODE_DELETE:
	case Common::KEYCODE_KP_PERIOD:
		return 2;
	default:
		return 0;
	}
}

void BrimlockEngine::updateEvents() {
	// A key or click that came and went within the last poll was seen by one frame.
	if (_keyReleasePending) {
		_keyCode = 0;
		_keyHostCode = 0;
		_keyReleasePending = false;
	}
	// A button pressed and released in the same poll stays set for one frame and is cleared here
	// on the next poll.
	_buttons &= ~_mouseButtonsReleased;
	_mouseButtonsReleased = 0;
	bool keyWentDown = false;
	int pressed = 0;
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			_lastInputTicks = getTicks();
			_keyAscii = event.kbd.ascii;
			// ASCII keys below 128 are lowercased, so 'Q' reports 'q'; other keys report their
			// keycode.
			_keyCode = event.kbd.ascii && event.kbd.ascii < 128 ? tolower(event.kbd.ascii) : (int)event.kbd.keycode;
			// Return and Escape always report their keycodes so handleGameHotKey can compare
			// against them.
			if (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_ESCAPE)
				_keyCode = event.kbd.keycode;
			_keyHostCode = event.kbd.keycode;
			_shiftHeld = (event.kbd.flags & Common::KBD_SHIFT) != 0;
			_keyReleasePending = false;
			keyWentDown = true;
			break;
		case Common::EVENT_KEYUP:
			// A release in the same poll as its press is deferred to the next poll; otherwise the
			// key clears now and ends the key wait.
			if (keyWentDown) {
				_keyReleasePending = true;
			} else {
				_keyCode = 0;
				_keyHostCode = 0;
				_waitReleaseKeys = false;
			}
			break;
		case Common::EVENT_MOUSEMOVE:
			_lastInputTicks = getTicks();
			break;
		case Common::EVENT_LBUTTONDOWN:
		case Common::EVENT_RBUTTONDOWN: {
			const int bit = event.type == Common::EVENT_LBUTTONDOWN ? 1 : 2;
			_lastInputTicks = getTicks();
			pressed |= bit;
			_buttons |= bit;
			// A new press cancels a deferred release of the same button.
			_mouseButtonsReleased &= ~bit;
			break;
		}
		case Common::EVENT_LBUTTONUP:
		case Common::EVENT_RBUTTONUP: {
			const int bit = event.type == Common::EVENT_LBUTTONUP ? 1 : 2;
			// As with keys, a release in the same poll as its press is deferred; otherwise the
			// button clears, and once all are up the button wait ends.
			if (pressed & bit) {
				_mouseButtonsReleased |= bit;
			} else {
				_buttons &= ~bit;
				if (!_buttons)
					_waitReleaseButtons = false;
			}
			break;
		}
		default:
			break;
		}
		if (Common::eventCarriesMousePosition(event.type)) {
			_mouseX = event.mouse.x;
			_mouseY = event.mouse.y;
		}
	}
}

// Example: pressing Insert sets button bit 1 and the key wait, and reports key 0; while it stays
// held only endKeyWaitRelease runs, so no further click; after release _keyCode is 0 and the wait
// ends.
void BrimlockEngine::getInputStatus(int &keyCode, int &buttons) {
	buttons = _buttons;
	if (_waitReleaseButtons) {
		if (_buttons) {
			// Held buttons stay unseen until all are up; the key is reported without its click meaning.
			buttons = 0;
			keyCode = _keyCode;
			if (!_waitReleaseKeys)
				return;
			endKeyWaitRelease(keyCode);
			return;
		}
		_waitReleaseButtons = false;
	}
	keyCode = _keyCode;
	if (!_waitReleaseKeys) {
		// Delete on the save or load list is reported as a key, not a right click.
		const int bit = isDeleteForSaveList(_keyHostCode) ? 0 : clickKeyButton(_keyHostCode);
		if (!bit)
			return; // any other key is reported every frame while it is held
		// Insert and Delete (and their keypad twins) click once per press.
		buttons |= bit;
		_waitReleaseKeys = true;
	}
	endKeyWaitRelease(keyCode);
}

// Reports no key, and ends the wait only once the key is actually up.
void BrimlockEngine::endKeyWaitRelease(int &keyCode) {
	if (_keyCode == 0)
		_waitReleaseKeys = false;
	keyCode = 0;
}

// True only with the main menu up, no dialog menu open, and the save or load menu showing.
bool BrimlockEngine::isDeleteForSaveList(int keyCode) const {
	return keyCode == Common::KEYCODE_DELETE && _menuActive && !_dialogMenuOpen &&
	       (_menuIndex == kMenuSaveGame || _menuIndex == kMenuLoadGame);
}

Common::Error BrimlockEngine::mainLoop() {
	while (!shouldQuit() && !_quitRequested) {
		updateEvents();
		if (_menuActive) {
			_menuCursorActive = true;
			_menuCursorNumber = kMenuCursor;
			updateFrameClock();
			if (_screensaverInMenu)
				checkScreensaver();
			updateMenu();
			handleMenuInput();
			updateMouseCursorAnimation();
			uploadChangedPalette();
		} else {
			// Leaving the menu clears menu-only state and restores the game cursor once.
			_menuBackgroundSaved = false;
			_screensaverInMenu = false;
			if (_menuCursorActive) {
				_menuCursorActive = false;
				_menuCursorNumber = -1;
				updateMouseCursor();
			}
			// While paused only input is handled: no game frame and no screen update.
			if (isPaused()) {
				handleGameInput();
				g_system->delayMillis(10);
				continue;
			}
			runGameFrame();
		}
		_screen->update();
		g_system->delayMillis(10);
	}
	return Common::kNoError;
}

void BrimlockEngine::runGameFrame() {
	updateFrameClock();
	updateActors();
	runScripts(0);
	updateModuleScript();
	// The flag is cleared before playing, so a movie queued by scripts plays once.
	if (_muxPending) {
		const Common::String filename = _muxFilename;
		_muxPending = false;
		playMux(filename);
		updateScreen(true, (int16)(_mouseX + _cameraX), (int16)(_mouseY + _cameraY));
	}
	updateScreen(true, (int16)(_mouseX + _cameraX), (int16)(_mouseY + _cameraY));
	// When input is skipped, it is armed for the next frame, so one frame after a blocked one goes
	// by without input.
	if (!isFadeRunning() && _currentScene != -1 && _sceneInputReady && (!_moduleScriptRunning || _screenTextActive))
		handleGameInput();
	else
		_sceneInputReady = true;
	if (_autoSaveRequested) {
		_autoSaveRequested = false;
		performAutoSave();
	}
	checkForSceneChange();
	updateMouseCursor();
	updateMouseCursorAnimation();
	uploadChangedPalette();
	// Cleared at frame end, so the flag holds for one whole frame; handleMuxInput stops a movie
	// while it is set.
	_gameJustLoaded = false;
}

void BrimlockEngine::uploadChangedPalette() {
	// Only a changed palette is uploaded.
	if (!_paletteChanged)
		return;
	_screen->setFullPalette(_palette);
	_paletteChanged = false;
}

void BrimlockEngine::handleGameInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	if (_queuedZoneAction.state == 1)
		checkQueuedZoneAction();
	// Right of x 610 and down to row 82 the corner only opens the main menu on a click once a game
	// has started; other input there is ignored.
	if (!_menuActive && _mouseX > 610 && _mouseY <= 82) {
		if (_gameStarted && buttons) {
			inpMouseSetWaitRelease(true);
			openMainMenu();
		}
		return;
	}
	if (_inventoryEnabled && _updateDirtyRectsFlag) {
		// The bar first arms when the pointer goes below it; after that, moving back up with
		// cursor 0 or 12 and any items hands input to the inventory.
		if (!_inventoryBarArmed) {
			_inventoryBarArmed = _mouseY > kInventoryBarBottom;
		} else if ((_cursorNumber == 0 || _cursorNumber == 12) &&
		           (_mouseY <= kInventoryBarBottom || _inventoryPointerReturn) && _inventoryItemCount > 0) {
			debug(1, "inv!");
			handleInventoryInput();
			return;
		}
	}
	if (_gameStarted && handleGameHotKey(keyCode))
		return;
	// The walk keys count as no key afterwards; the buttons still act.
	handleWalkKeys(keyCode);
	if (_dialogRunning) {
		if (buttons)
			chooseDialogKeyword(_mouseX, _mouseY, buttons);
	} else if (_screenTextActive) {
		// A click or the end of the speech turns every shown text one page on.
		if (buttons || _screenTextAutoAdvance) {
			if (buttons)
				inpMouseSetWaitRelease(true);
			advanceScreenTexts();
		}
	} else if (buttons && _sceneActive) {
		handleSceneClick((int16)(_mouseX + _cameraX), (int16)(_mouseY + _cameraY), buttons);
	}
	if (!isPaused())
		checkScreensaver();
}

// Each hotkey starts a keyboard wait so the held key does not repeat the action on following
// frames.
bool BrimlockEngine::handleGameHotKey(int keyCode) {
	switch (keyCode) {
	case Common::KEYCODE_ESCAPE:
		inpKeybSetWaitRelease(true);
		openMainMenu();
		return true;
	case Common::KEYCODE_F2:
	case Common::KEYCODE_F3:
		inpKeybSetWaitRelease(true);
		openSaveLoadScreen(keyCode == Common::KEYCODE_F2);
		return true;
	case Common::KEYCODE_F4:
		inpKeybSetWaitRelease(true);
		openOptionsMenuFromGame();
		return true;
	case Common::KEYCODE_p:
		inpKeybSetWaitRelease(true);
		runPauseScreen();
		return true;
	default:
		return false;
	}
}

// Takes ownership of the loader; the destructor deletes the manager before the loader it reads
// through.
void BrimlockEngine::setupResources(ResourceLoader *loader) {
	_screen = new Screen(this);
	_resourceLoader = loader;
	_resourceManager = new ResourceManager(_resourceLoader);
	_scriptOpcodes = new ScriptOpcodes(this);
	_scriptOpcodes->setupOpcodes();
	_screen->initPaletteTransTable(kTranslucencyPercent);
	_menuBackgroundSurface = new Graphics::Surface();
	// A screen-sized 8-bit paletted surface for the menu background.
	_menuBackgroundSurface->create(kScreenWidth, kScreenHeight, Graphics::PixelFormat::createFormatCLUT8());
}

void BrimlockEngine::loadStartupResources() {
	_menuFontIndex = addFont("S_FONT", 0, 2, 2);
	setFontInterletter(_menuFontIndex, 1);
	setFontColors(_menuFontIndex, 255, 255);
	_defaultFontIndex = addFont("S_FONT", 1, 96, 255);
	setFontInterletter(_defaultFontIndex, 0);
	setFontColors(_defaultFontIndex, 134, 140);
	CursorMan.showMouse(true);
	loadMouseCursors();
	Common::String globalText = makeLanguageString(kGlobalTextPak);
	globalText.setChar('T', 2);
	_globalTextCacheSlot = _resourceManager->load<TextResource>(globalText, 0, kTextResourceType);
	loadMenuPanels();
}

void BrimlockEngine::setupAudio() {
	initializeMidi();
	// Needs the resource manager and the MIDI player made above; syncSoundSettings runs last
	// because it reaches the MIDI player.
	_soundSlots = new SoundSlotTable(_resourceManager, _mixer);
	// An unloaded sound takes the actor frame sounds that play it along.
	_soundSlots->_onUnloadSound = [this](int16 slot) { clearActorFrameSoundsBySoundIndex(slot); };
	_musicSlots = new MusicSlotTable(_resourceManager, _mixer, _midiPlayer, _digitalMusic);
	_talkie = new TalkieSpeech(_resourceManager, _mixer, _screen, _languageLetter);
	_talkie->_getTicks = [this]() { return getTicks(); };
	syncSoundSettings();
}

bool BrimlockEngine::canLoadGameStateCurrently(Common::U32String *) {
	// Loading is refused while a movie plays or is queued, the screensaver runs, a dialog menu is
	// open or the inventory loop runs.
	return !_muxPlaying && !_muxPending && !_screensaverRunning && !_dialogMenuOpen && !_inventoryLoopRunning;
}

bool BrimlockEngine::canSaveGameStateCurrently(Common::U32String *msg) {
	// Saving also needs a started game, an active scene and no module or scene change pending.
	return _gameStarted && _sceneActive && _currentModule != -1 && _currentScene != -1 && _nextModule == -1 && _nextScene == -1 &&
	       canLoadGameStateCurrently(msg);
}

void BrimlockEngine::initializeMidi() {
	const MidiDriver::DeviceHandle device = MidiDriver::detectDevice(kMidiDeviceFlags);
	const bool nativeMT32 = ConfMan.hasKey("native_mt32") && ConfMan.getBool("native_mt32");
	// The driver can be null; the channel mask is set only on a real driver.
	MidiDriver *driver = MidiDriver::createMidi(device);
	if (driver && nativeMT32)
		driver->property(MidiDriver::kPropChannelMask, kMT32ChannelMask);
	_midiPlayer = new MidiPlayer(this, driver);
	_midiPlayer->_nativeMT32 = nativeMT32;
	_midiPlayer->_isGM = true;
}

void BrimlockEngine::syncSoundSettings() {
	Engine::syncSoundSettings();
	const bool mute = ConfMan.hasKey("mute") && ConfMan.getBool("mute");
	const auto flag = [](const char *key) { return ConfMan.hasKey(key) && ConfMan.getBool(key); };
	if (_mixer) {
		_mixer->muteSoundType(Audio::Mixer::kSFXSoundType, mute || flag("sfx_mute"));
		_mixer->muteSoundType(Audio::Mixer::kMusicSoundType, mute || flag("music_mute"));
	}
	// A global mute silences speech but keeps subtitles on; a speech mute alone also forces
	// subtitles on.
	if (mute) {
		_speechMuted = true;
		_noSubtitles = false;
	} else {
		_speechMuted = flag("speech_mute");
		_noSubtitles = _speechMuted ? false : ConfMan.hasKey("subtitles") && !ConfMan.getBool("subtitles");
	}
	if (_midiPlayer)
		_midiPlayer->syncVolume();
}

// ---- movies ----

Common::String BrimlockEngine::findMuxFile(const Common::String &filename) const {
	// The first letter becomes 'S'; that name is tried, then one with the lowercase language
	// letter inserted second: "vintro.mux" with letter 'F' tries "Sintro.mux" then "Sfintro.mux".
	// If neither exists it warns and returns the first.
	Common::String name = filename;
	if (name.empty())
		return name;
	name.setChar('S', 0);
	if (Common::File::exists(Common::Path(name)))
		return name;
	Common::String localized = Common::String::format("%c%c%s", name[0], (char)tolower((unsigned char)_languageLetter),
	                                                  name.c_str() + 1);
	if (Common::File::exists(Common::Path(localized)))
		return localized;
	warning("playMux: Video '%s' not found", name.c_str());
	return name;
}

void BrimlockEngine::playMux(Common::String filename) {
	debug("playMux('%s')", filename.c_str());
	filename = findMuxFile(filename);
	_muxInterrupted = false;
	// A movie that a module script (or the quit box) plays ends the game: the whole module goes first.
	// The screensaver's movies never end the game, even when it starts while a module script runs.
	const bool endsGame = _moduleScriptRunning && !_screensaverRunning;
	// Leaving the scene before the movie means nothing of the module runs after it.
	if (endsGame) {
		_nextModule = -1;
		leaveScene();
	}
	// Game audio is suspended around the movie, except for screensaver movies.
	if (!_screensaverRunning) {
		if (_musicSlots)
			_musicSlots->suspendMusics();
		if (_soundSlots)
			_soundSlots->suspendSounds();
		if (_talkie)
			_talkie->setVoicesMuted(true);
	}
	CursorMan.showMouse(false);
	if (_muxClearScreenBefore)
		_screen->clear();
	{
		// _muxPlaying brackets playback so save and load are refused meanwhile; the player is
		// closed before the screen is cleared and audio resumes.
		MuxPlayer player(this);
		player.open(filename.c_str());
		_muxPlaying = true;
		player.play();
		_muxPlaying = false;
		player.close();
	}
	if (_muxClearScreenAfter) {
		_backgroundParam = 0;
		_screen->clear();
	}
	if (!_screensaverRunning) {
		if (_soundSlots)
			_soundSlots->resumeSounds();
		if (_musicSlots)
			_musicSlots->resumeMusics();
		if (_talkie)
			_talkie->setVoicesMuted(false);
	}
	if (endsGame) {
		// Back to the main menu with no game in progress.
		_menuActive = true;
		_gameStarted = false;
		_screen->clear();
	}
	_screen->setFullPalette(_basePalette);
	CursorMan.showMouse(true);
	// The time spent in the movie is no game time.
	resetFrameValues();
}

// Returns true to stop the movie: on a just-loaded game, on quit, or on any key or click, whose
// key is kept for the startup letter check and whose release is awaited.
bool BrimlockEngine::handleMuxInput() {
	updateEvents();
	int keyCode = 0, buttons = 0;
	getInputStatus(keyCode, buttons);
	if (_gameJustLoaded || shouldQuit())
		return true;
	// With all three letters matched, the hidden movie cannot be skipped.
	if (_introKeyMatches == 3)
		return false;
	if (!keyCode && !buttons)
		return false;
	_introKeyCode = keyCode;
	_muxInterrupted = true;
	inpSetWaitRelease(true);
	return true;
}

// Only records the request; runGameFrame plays it after the scripts of the next frame.
void BrimlockEngine::playMuxSoon(const Common::String &filename, bool clearScreenBefore, bool clearScreenAfter) {
	_muxFilename = filename;
	_muxClearScreenBefore = clearScreenBefore;
	_muxClearScreenAfter = clearScreenAfter;
	_muxPending = true;
}

// Example: pressing 'q' in the intro, 'e' in the credits and 'l' in the title counts three matches
// and plays the hidden movie.
void BrimlockEngine::playStartupMovies() {
	_muxClearScreenBefore = true;
	_muxClearScreenAfter = true;
	_introKeyMatches = 0;
	for (const StartupMovie &movie : kStartupMovies) {
		playMux(movie.file);
		if (_introKeyCode == movie.letter)
			_introKeyMatches++;
	}
	if (_introKeyMatches == 3)
		playMux(kHiddenStartupMovie);
	// Reset so later movies can be interrupted again.
	_introKeyMatches = 0;
}

} // namespace Brimlock
