/*
 * Provides the base engine that a game plug-in subclasses, together with the pause tokens that
 * control it. Construction registers the engine as g_engine and installs a Hooks object in the
 * event manager. Through those hooks, event polling drives the main menu, the debugger console,
 * autosave checks and the hotspot key. Pausing is counted: each PauseToken holds one level, and
 * the first and last levels pause and resume the mixer and shift the play-time clock. Saving
 * builds payload plus extended header in memory before opening the file, and loading hands the
 * engine only its payload bytes.
 */
#include "engine/engine.h"

#include "audio/mixer.h"
#include "backend/system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/savefile.h"
#include "common/substream.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "engine/metaengine.h"
#include "engine/save_header.h"
#include "graphics/hotspot.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "gui/dialog.h"
#include "gui/mainmenu.h"
#include "gui/message.h"
#include "gui/options.h"
#include "gui/saveload.h"
#include "gui/console_runner.h"

#include <cstdio>

// Set by the constructor and cleared by the destructor only when it still points to that engine;
// the static quit functions read it.
Engine *g_engine = nullptr;

namespace {

// In seconds; checkAutosave multiplies by 1000, so the default of 300 gives 300000 ms between
// autosaves.
const int kDefaultAutosavePeriodSeconds = 300;
const int kDefaultVolume = 192;
const int kMaxVolume = 256;

Common::EventManager *eventManager() {
	return g_system ? g_system->getEventManager() : nullptr;
}

/** A setting read as an integer, or `fallback` when neither set nor registered. */
int intSetting(const char *key, int fallback) {
	return ConfMan.get(key).empty() ? fallback : ConfMan.getInt(key);
}

} // namespace

/** The engine's answers to the event manager while it exists. */
class Engine::Hooks : public Common::EventHooks {
public:
	explicit Hooks(Engine *engine) : _engine(engine) {}

	void openMainMenu() override { _engine->openMainMenuDialog(); }
	void openDebugger() override { GUI::openEngineConsole(*_engine); }
	// Runs on every poll, so an attached console gets serviced and the autosave period is tested
	// without the game loop doing either.
	void periodicCheck() override {
		GUI::runAttachedConsole(*_engine);
		_engine->checkAutosave();
	}
	void hotspotKey(bool pressed) override { _engine->handleHotspotKey(pressed); }

private:
	Engine *_engine;
};

// --- PauseToken -------------------------------------------------------------

PauseToken::PauseToken(PauseToken &&other) noexcept : _engine(other._engine) {
	// Emptying the source means only one token ever releases this pause level.
	other._engine = nullptr;
}

PauseToken &PauseToken::operator=(PauseToken &&other) noexcept {
	if (this != &other) {
		// Any pause this token already held is released before it takes over the other token's
		// level; otherwise that level would never be released.
		clear();
		_engine = other._engine;
		other._engine = nullptr;
	}
	return *this;
}

PauseToken::~PauseToken() {
	clear();
}

void PauseToken::clear() {
	if (_engine) {
		Engine *engine = _engine;
		// The pointer is emptied before resuming, so a second clear() or the destructor does
		// nothing and the level is never released twice.
		_engine = nullptr;
		engine->resumeEngine();
	}
}

// --- Engine ---------------------------------------------------------------

Engine::Engine(OSystem *syst)
    : _system(syst), _mixer(syst ? syst->getMixer() : nullptr), _targetName(ConfMan.getActiveDomainName()) {
	if (g_engine)
		warning("A second engine is being created while \"%s\" still exists", g_engine->_targetName.c_str());
	g_engine = this;
	_engineStartTime = now();
	// Starting the autosave timer at construction means the first autosave comes one full period
	// after the engine starts, not at the first poll.
	_lastAutosaveTime = _engineStartTime;
	// Hooks exist only when an event manager does; the destructor removes them only in that case,
	// and the unique_ptr frees them after that.
	if (Common::EventManager *events = eventManager()) {
		_hooks = std::make_unique<Hooks>(this);
		events->addHooks(_hooks.get());
	}
}

Engine::~Engine() {
	if (_hooks) {
		if (Common::EventManager *events = eventManager())
			events->removeHooks(_hooks.get());
	}
	// Outstanding tokens would later call resumeEngine() on a destroyed engine, so this warning
	// marks tokens that outlive the engine.
	if (_pauseLevel > 0)
		warning("Engine \"%s\" ends with %d pause request(s) still held", _targetName.c_str(), _pauseLevel);
	GUI::destroyDebugger(_debugger);
	_debugger = nullptr;
	// A second engine that already replaced g_engine is left in place when the first one is
	// destroyed.
	if (g_engine == this)
		g_engine = nullptr;
}

int Engine::runDialog(GUI::Dialog &dialog) {
	// The token lives until the function returns, so the engine stays paused for the whole
	// runModal() and resumes when the dialog closes.
	PauseToken pause = pauseEngine();
	return dialog.runModal();
}

void Engine::initializePath(const Common::FSNode &gamePath) {
	// Priority 0 and depth 4: files up to four folder levels below the game folder become
	// reachable through SearchMan.
	SearchMan.addDirectory("game", gamePath, 0, 4);
}

void Engine::errorString(const char *bufInput, char *bufOutput, int bufOutputSize) {
	// The output is always NUL-terminated and truncated to bufOutputSize - 1 characters; a null
	// input gives an empty string.
	if (bufOutput && bufOutputSize > 0)
		snprintf(bufOutput, (size_t)bufOutputSize, "%s", bufInput ? bufInput : "");
}

GUI::Debugger *Engine::getDebugger() {
	return _debugger;
}

bool Engine::hasFeature(EngineFeature f) const {
	return false;
}

void Engine::syncSoundSettings() {
	const bool mute = ConfMan.getBool("mute");
	// Each volume is clipped to 0..256, so a stored 300 becomes 256 and an unset key gives 192;
	// mute forces all three to 0 whatever is stored.
	const int music = mute ? 0 : CLIP(intSetting("music_volume", kDefaultVolume), 0, kMaxVolume);
	const int sfx = mute ? 0 : CLIP(intSetting("sfx_volume", kDefaultVolume), 0, kMaxVolume);
	const int speech = mute ? 0 : CLIP(intSetting("speech_volume", kDefaultVolume), 0, kMaxVolume);
	if (_mixer)
		applyMixerVolumes(music, sfx, speech);
}

void Engine::applyGameSettings() {}

void Engine::flipMute() {
	ConfMan.setBool("mute", !ConfMan.getBool("mute"));
	syncSoundSettings();
}

Common::String Engine::getSaveStateName(int slot) const {
	return Common::String::format("%s.%03d", _targetName.c_str(), slot);
}

Common::Error Engine::loadGameState(int slot) {
	Common::SaveFileManager *saves = _system ? _system->getSavefileManager() : nullptr;
	if (!saves)
		return Common::Error(Common::kReadingFailed, "There is no save-file manager");
	const Common::String name = getSaveStateName(slot);
	std::unique_ptr<Common::InSaveFile> in(saves->openForLoading(name));
	if (!in)
		return Common::Error(Common::kReadingFailed, Common::String::format("Cannot open the saved game \"%s\"", name.c_str()));

	ExtendedSavegameHeader header;
	// true is passed as the skipThumbnail flag; the header only supplies the play time and the
	// payload size here.
	if (!readExtendedSavegameHeader(in.get(), &header, true))
		return Common::Error(Common::kReadingFailed,
		                     Common::String::format("The saved game \"%s\" is damaged (no valid header)", name.c_str()));

	// The engine sees its own bytes only: it may check that it read to the end.
	Common::SeekableSubReadStream payload(in.get(), 0, header.payloadSize);
	// The play time is set before loadGameStream(), so the engine sees the saved time while
	// loading, and the old value is restored if the load fails.
	const uint32 previousPlayTime = getTotalPlayTime();
	setTotalPlayTime(header.playtime);
	Common::Error result = loadGameStream(&payload);
	if (result.getCode() != Common::kNoError)
		setTotalPlayTime(previousPlayTime);
	return result;
}

Common::Error Engine::loadGameStream(Common::SeekableReadStream *stream) {
	return Common::Error(Common::kUnsupported);
}

bool Engine::canLoadGameStateCurrently(Common::U32String *msg) {
	return false;
}

Common::Error Engine::saveGameState(int slot, const Common::String &desc, bool isAutosave) {
	Common::SaveFileManager *saves = _system ? _system->getSavefileManager() : nullptr;
	if (!saves)
		return Common::Error(Common::kWritingFailed, "There is no save-file manager");
	const Common::String name = getSaveStateName(slot);

	// The whole save is built in memory first: a refusal or failure of the
	// engine leaves the previous file as it was.
	Common::MemoryWriteStreamDynamic buffer(Common::DisposeAfterUse::YES);
	// The engine's bytes go into the buffer first and the header is appended after them, so in the
	// file the payload starts at offset 0 and loadGameState can cut it out with
	// header.payloadSize.
	Common::Error result = saveGameStream(&buffer, isAutosave);
	if (result.getCode() != Common::kNoError)
		return result;
	// A buffer error is checked only after saveGameStream() succeeded; the engine's own error code
	// takes precedence.
	if (buffer.err())
		return Common::Error(Common::kWritingFailed,
		                     Common::String::format("No memory to build the saved game \"%s\"", name.c_str()));

	ExtendedSavegameHeader header;
	header.description = desc;
	header.playtime = getTotalPlayTime();
	header.isAutosave = isAutosave;
	header.setCurrentDateTime();
	Graphics::Surface thumb;
	// The meta engine may supply a game-specific thumbnail; without one, the generic screen
	// thumbnail is used.
	if (_metaEngine)
		_metaEngine->getSavegameThumbnail(thumb);
	else
		Graphics::createThumbnail(thumb);
	const bool headerWritten = writeExtendedSavegameHeader(&buffer, header, &thumb);
	thumb.free();
	if (!headerWritten)
		return Common::Error(Common::kWritingFailed,
		                     Common::String::format("Cannot add the header to the saved game \"%s\"", name.c_str()));

	// The file is opened only after the complete image exists in memory, so every earlier failure
	// returns before an existing save is touched.
	std::unique_ptr<Common::OutSaveFile> out(saves->openForSaving(name));
	if (!out)
		return Common::Error(Common::kWritingFailed, Common::String::format("Cannot create the saved game \"%s\"", name.c_str()));
	// The write result is judged by err() after finalize(), so one check covers both the write and
	// the flush.
	out->write(buffer.getData(), (uint32)buffer.size());
	out->finalize();
	if (out->err())
		return Common::Error(Common::kWritingFailed, Common::String::format("Cannot write the saved game \"%s\"", name.c_str()));
	return Common::Error(Common::kNoError);
}

Common::Error Engine::saveGameStream(Common::WriteStream *stream, bool isAutosave) {
	return Common::Error(Common::kUnsupported);
}

bool Engine::canSaveGameStateCurrently(Common::U32String *msg) {
	return false;
}

void Engine::pauseEngineIntern(bool pause) {
	if (_mixer)
		pauseMixer(pause);
}

void Engine::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) {}

void Engine::drawHotspots() {
	Graphics::ManagedSurface *overlay = _system ? _system->getOverlaySurface() : nullptr;
	if (!overlay)
		return;
	// Without a place to keep positions between frames they are fetched on
	// every call; an engine that reports nothing changed keeps what is shown.
	if (_hotspotsShown && _system->isOverlayVisible() && !hotspotDirty())
		return;
	Common::Array<Graphics::HotspotInfo> hotspots;
	if (_hotspotsShown)
		getHotspotPositions(hotspots);
	// When hotspots are off, hotspots stays empty, so switching them off falls into this branch
	// and removes the overlay.
	if (hotspots.empty()) {
		// Nothing to show removes the overlay (velmora relies on this).
		if (_system->isOverlayVisible()) {
			overlay->clear(0);
			_system->setOverlayVisible(false);
		}
		return;
	}
	// An override may return null, in which case the plain renderer is used; the renderer is
	// deleted when this call ends.
	std::unique_ptr<Graphics::HotspotRenderer> renderer(createHotspotRenderer());
	if (!renderer)
		renderer.reset(new Graphics::HotspotRenderer());
	renderer->render(hotspots, *overlay, _system->getWidth(), _system->getHeight());
	_system->setOverlayVisible(true);
}

Graphics::HotspotRenderer *Engine::createHotspotRenderer() {
	return new Graphics::HotspotRenderer();
}

bool Engine::hideCursorForHotspots() const {
	return true;
}

bool Engine::hotspotDirty() {
	return true;
}

void Engine::showHotspots(bool show) {
	_hotspotsShown = show;
}

void Engine::handleHotspotKey(bool pressed) {
	// In toggle mode only key-down events count, and each one flips the overlay.
	if (hotspotsKeyMode() == 1) {
		if (!pressed)
			return;
		showHotspots(!hotspotsShown());
	} else {
		// In hold mode the overlay follows the key state; a repeated event that matches what is
		// already shown ends here without redrawing.
		if (pressed == hotspotsShown())
			return;
		showHotspots(pressed);
	}
	drawHotspots();
}

int Engine::hotspotsKeyMode() const {
	return 0;
}

bool Engine::canSaveAutosaveCurrently() {
	return canSaveGameStateCurrently();
}

int Engine::getAutosaveSlot() const {
	return 0;
}

bool Engine::gameTypeHasAddOns() const {
	return false;
}

bool Engine::dirCanBeGameAddOn(const Common::FSNode &dir) const {
	return false;
}

bool Engine::dirMustBeGameAddOn(const Common::FSNode &dir) const {
	return false;
}

// --- Quitting ---

bool Engine::shouldQuit() {
	// Static, so it answers for whichever engine is running; quitGame() sets only the flag and
	// sends no event, while the event manager covers quit events.
	if (g_engine && g_engine->_quitRequested)
		return true;
	Common::EventManager *events = eventManager();
	return events && events->shouldQuit();
}

void Engine::quitGame() {
	if (g_engine)
		g_engine->_quitRequested = true;
}

bool Engine::shouldReturnToLauncher() {
	Common::EventManager *events = eventManager();
	return events && events->shouldReturnToLauncher();
}

// --- Pausing and play time ---

uint32 Engine::now() const {
	return _system ? _system->getMillis() : 0;
}

PauseToken Engine::pauseEngine() {
	// Only the transition from 0 to 1 records the pause start and pauses the mixer; nested
	// requests just count.
	if (++_pauseLevel == 1) {
		_pauseStartTime = now();
		pauseEngineIntern(true);
	}
	return PauseToken(this);
}

void Engine::resumeEngine() {
	// Only tokens call this, one call per level.
	assert(_pauseLevel > 0);
	// Example: start 1000, paused at 5000, resumed at 8000 gives a new start of 4000, so the play
	// time at 8000 is 4000 ms, the same as at the pause.
	if (--_pauseLevel == 0) {
		pauseEngineIntern(false);
		// Shift the start forward by the paused span (uint32 arithmetic survives the clock wrapping).
		_engineStartTime += now() - _pauseStartTime;
	}
}

uint32 Engine::getTotalPlayTime() const {
	// While paused the result is frozen at its value when the pause began.
	return (_pauseLevel > 0 ? _pauseStartTime : now()) - _engineStartTime;
}

void Engine::setTotalPlayTime(uint32 ms) {
	const uint32 t = now();
	// Moving the pause start to now keeps getTotalPlayTime() equal to ms during a pause, and
	// resumeEngine() then adds only the time paused after this call.
	if (_pauseLevel > 0)
		_pauseStartTime = t;
	_engineStartTime = t - ms;
}

// --- Saving ---

bool Engine::saveGameDialog() {
	GUI::SaveLoadChooser dialog(Common::U32String("Save game:"), Common::U32String("Save"), true);
	int slot;
	{
		// The chooser's token is released before saving; when called from the main menu, the
		// menu's own token keeps the engine paused during the save.
		PauseToken pause = pauseEngine();
		slot = dialog.runModalWithCurrentTarget();
	}
	// A negative slot means the chooser was cancelled.
	if (slot < 0)
		return false;
	const Common::Error result = saveGameState(slot, dialog.getResultString().encode());
	if (result.getCode() != Common::kNoError) {
		GUI::displayErrorDialog(Common::U32String(Common::String::format("Failed to save game (%s)", result.getDesc().c_str())));
		return false;
	}
	return true;
}

bool Engine::loadGameDialog() {
	GUI::SaveLoadChooser dialog(Common::U32String("Load game:"), Common::U32String("Load"), false);
	int slot;
	{
		PauseToken pause = pauseEngine();
		slot = dialog.runModalWithCurrentTarget();
	}
	if (slot < 0)
		return false;
	const Common::Error result = loadGameState(slot);
	if (result.getCode() != Common::kNoError) {
		GUI::displayErrorDialog(Common::U32String(Common::String::format("Failed to load game (%s)", result.getDesc().c_str())));
		return false;
	}
	return true;
}

void Engine::saveAutosaveIfEnabled() {
	if (intSetting("autosave_period", kDefaultAutosavePeriodSeconds) <= 0)
		return;
	// When saving is impossible now the period is not restarted, so the next
	// check tries again.
	if (!canSaveAutosaveCurrently())
		return;
	// The timer restarts before the save is attempted, so a failing autosave is retried only after
	// another full period.
	_lastAutosaveTime = now();
	Common::Error result = saveGameState(getAutosaveSlot(), "Autosave", true);
	// An engine that cannot save in its current mode answers kUnsupported: not worth a warning.
	if (result.getCode() != Common::kNoError && result.getCode() != Common::kUnsupported)
		warning("Autosave failed: %s", result.getDesc().c_str());
}

void Engine::checkAutosave() {
	const int periodSeconds = intSetting("autosave_period", kDefaultAutosavePeriodSeconds);
	// A paused engine is inside a menu or dialog: its state may be half changed.
	if (periodSeconds <= 0 || _pauseLevel > 0)
		return;
	// Unsigned subtraction stays correct across a clock wrap; a period of 300 needs 300000 ms
	// since the last autosave.
	if (now() - _lastAutosaveTime >= (uint32)periodSeconds * 1000u)
		saveAutosaveIfEnabled();
}

// --- Host services ---

void Engine::openMainMenuDialog() {
	// The hooks can ask for the menu again while it is running; this flag makes such a nested
	// request do nothing.
	if (_mainMenuOpen)
		return;
	_mainMenuOpen = true;
	PauseToken pause = pauseEngine();
	bool optionsChanged = false;
	// A new dialog is built on each pass, and the loop repeats until a choice sets again to false.
	for (bool again = true; again;) {
		GUI::MainMenuDialog menu(*this);
		again = false;
		// The menu runs through runDialog(), so it adds a pause level on top of the outer token
		// while it is shown.
		switch (runDialog(menu)) {
		case GUI::MainMenuDialog::kLoad:
			again = !loadGameDialog();
			break;
		case GUI::MainMenuDialog::kSave:
			again = !saveGameDialog();
			break;
		case GUI::MainMenuDialog::kOptions: {
			GUI::ConfigDialog options;
			runDialog(options);
			optionsChanged |= options.settingsChanged();
			again = true;
			break;
		}
		case GUI::MainMenuDialog::kHelp: {
			GUI::MessageDialog help(_helpText);
			runDialog(help);
			again = true;
			break;
		}
		case GUI::MainMenuDialog::kReturnToLauncher:
		case GUI::MainMenuDialog::kQuit:
			if (Common::EventManager *events = eventManager()) {
				// menu.getResult() tells the two cases apart; the pushed event is what later makes
				// shouldQuit() or shouldReturnToLauncher() return true.
				Common::Event end(menu.getResult() == GUI::MainMenuDialog::kQuit ? Common::EVENT_QUIT
				                                                                 : Common::EVENT_RETURN_TO_LAUNCHER);
				end.mouse = events->getMousePos();
				events->pushEvent(end);
			}
			break;
		default:
			break;
		}
	}
	// The engine resumes before the changed settings are applied, so applyGameSettings() runs with
	// the engine unpaused.
	pause.clear();
	_mainMenuOpen = false;
	if (optionsChanged) {
		syncSoundSettings();
		applyGameSettings();
	}
}

bool Engine::enhancementEnabled(int bit) const {
	// Every bit of the mask must be set: with bit 0x6, enhancements 0x2 gives false and 0x7 gives
	// true.
	return (ConfMan.getInt("enhancements") & bit) == bit;
}

void Engine::setDebugger(GUI::Debugger *debugger) {
	// Installing a second console fails here; the destructor destroys the one stored.
	assert(_debugger == nullptr);
	_debugger = debugger;
}

MetaEngine &Engine::getMetaEngine() const {
	// error() does not return, so a missing meta engine never reaches the dereference.
	if (!_metaEngine)
		error("Engine \"%s\" was started without its meta engine", _targetName.c_str());
	return *_metaEngine;
}

// --- Mixer ---

void Engine::applyMixerVolumes(int music, int sfx, int speech) {
	_mixer->setVolumeForSoundType(Audio::Mixer::kMusicSoundType, music);
	_mixer->setVolumeForSoundType(Audio::Mixer::kSFXSoundType, sfx);
	_mixer->setVolumeForSoundType(Audio::Mixer::kSpeechSoundType, speech);
}

void Engine::pauseMixer(bool pause) {
	_mixer->pauseAll(pause);
}
