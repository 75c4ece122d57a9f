/*
 * Runs one game through a plug-in. GameChoice turns a table entry or command-line ids into the
 * ADDetectedGame the meta engine builds from. GameSession::run keeps a fixed order: loadPlugin,
 * setUpTarget, startBackend and requestConsole, then runEngine for settings, keymaps, the instance
 * and the run itself. Around the engine, fatal errors are turned into a FatalError caught in run,
 * so cleanup still happens. tearDown frees the engine, console hook and backend, flushes the
 * configuration and unloads the plug-in last, clearing each piece so that a second call does
 * nothing.
 */
#include "game_session.h"

#include "backend/headless/headless_presenter.h"
#include "backend/headless/headless_system.h"
#include "backend/headless/script.h"
#include "backend/sdl2/sdl_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/fs.h"
#include "common/keymapper.h"
#include "common/random.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "engine/plugin_loader.h"
#include "gui/console_runner.h"
#include "launcher.h"
#include "options.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace Launcher {

namespace fs = std::filesystem;
using Common::String;

namespace {

/** The folder as one absolute spelling, so that two runs of one folder find the same target. */
String absoluteFolder(const String &path) {
	// weakly_canonical resolves symlinks and ".." through the parts that exist and keeps a missing
	// tail; on error the plain absolute path is used. From "/x", "games/../olm/" becomes "/x/olm".
	std::error_code ec;
	fs::path full = fs::weakly_canonical(fs::absolute(path.c_str(), ec), ec);
	if (ec)
		full = fs::absolute(path.c_str());
	// lexically_normal keeps a trailing separator as an empty filename, which the next step drops.
	full = full.lexically_normal();
	// "dir/" and "dir" are one folder.
	if (!full.has_filename() && full.has_relative_path())
		full = full.parent_path();
	return String(full.string());
}

bool sameFolder(const String &a, const String &b) {
	std::error_code ec;
	// equivalent compares the files on disk; for a missing path it sets ec, and the comparison
	// falls back to the normalised strings.
	if (fs::equivalent(a.c_str(), b.c_str(), ec))
		return true;
	return absoluteFolder(a) == absoluteFolder(b);
}

// While a window is up, error() also shows its message over the window:
// a player started from a desktop icon has no terminal to read.
SdlSystem *s_errorWindow = nullptr;
// Set in run before the handler is installed.
std::thread::id s_mainThread;

[[noreturn]] void fatalErrorWithWindow(const char *message) {
	if (s_errorWindow)
		s_errorWindow->showErrorBox(message);
	// Only the main thread can unwind to the session; an error on the audio
	// thread ends the process as error() does without a session.
	if (std::this_thread::get_id() != s_mainThread)
		Common::exitOnFatalError(message);
	// Throwing unwinds to the catch in GameSession::run.
	Common::throwFatalError(message);
}

} // namespace

GameChoice GameChoice::fromEntry(const GameDetectionEntry &entry) {
	GameChoice game;
	game.engineId = entry.engineId;
	game.gameId = entry.gameId;
	game.extra = entry.extra;
	game.title = entry.title;
	game.language = entry.language;
	game.platform = entry.platform;
	// toDetectedGame reads flags, key files and extension fields through this pointer, so the
	// entry must outlive the choice.
	game.entry = &entry;
	return game;
}

GameChoice GameChoice::fromCommandLine(const String &engineId, const String &gameId) {
	GameChoice game;
	game.engineId = engineId;
	game.gameId = gameId;
	// The title falls back to the game id; language and platform stay unknown and entry stays
	// null.
	game.title = gameId;
	return game;
}

ADDetectedGame GameChoice::toDetectedGame() const {
	ADDetectedGame detected;
	// Zeroing leaves every unused file slot and field at zero.
	memset(&detected, 0, sizeof(detected));
	detected.desc.gameId = gameId.c_str();
	detected.desc.extra = extra.c_str();
	detected.desc.language = language;
	detected.desc.platform = platform;
	detected.desc.guiOptions = "";
	detected.title = title.c_str();
	detected.engineId = engineId.c_str();
	if (!entry)
		return detected;

	detected.desc.flags = entry->flags;
	// guiOptions is never null, even for a table entry without options.
	detected.desc.guiOptions = entry->guiOptions ? entry->guiOptions : "";
	// The key files become the description's file list, first file first.
	int files = 0;
	for (const char *keyFile : entry->keyFiles) {
		if (!keyFile || !*keyFile)
			continue;
		// Stopping one short of kADMaxFileDescriptions keeps at least the last slot zeroed.
		if (files >= kADMaxFileDescriptions - 1)
			break;
		// Files are listed without size or checksum, matching the table's rule that only file
		// names identify a game.
		detected.desc.filesDescriptions[files++] = {keyFile, 0, nullptr, AD_NO_SIZE};
	}
	memcpy(detected.extension, entry->extension, sizeof(detected.extension));
	memcpy(detected.extensionText, entry->extensionText, sizeof(detected.extensionText));
	return detected;
}

GameSession::GameSession(const Options &options, const GameChoice &game)
    : _options(options), _game(game), _detected(game.toDetectedGame()), _gamePath(absoluteFolder(options.path)) {}

GameSession::~GameSession() {
	tearDown();
}

String GameSession::chooseTarget(const String &gameId, const String &gamePath) {
	for (int n = 1;; n++) {
		// For example, if "olm" belongs to another folder and "olm-2" does not exist, the result
		// is "olm-2". A domain without a path is reused.
		String name = n == 1 ? gameId : String::format("%s-%d", gameId.c_str(), n);
		if (!ConfMan.hasGameDomain(name))
			return name;
		const String &path = ConfMan.get("path", name);
		if (path.empty() || sameFolder(path, gamePath))
			return name;
	}
}

bool GameSession::loadPlugin(const String &pluginDir) {
	// The plug-in file is "<engineId>.so" in pluginDir, for example "velmora.so".
	String file = String((fs::path(pluginDir.c_str()) / (_game.engineId + ".so").c_str()).string());
	std::error_code ec;
	if (!fs::exists(file.c_str(), ec)) {
		report("unknown engine: %s (no plug-in %s)", _game.engineId.c_str(), file.c_str());
		return false;
	}
	String problem;
	_plugin = PluginLoader::load(file, problem);
	if (!_plugin) {
		report("%s", problem.c_str());
		return false;
	}
	const char *name = _plugin->getMetaEngine().getName();
	// This rejects a file that loads but belongs to another engine.
	if (_game.engineId != name) {
		report("%s is the plug-in of engine '%s', not '%s'", file.c_str(), name, _game.engineId.c_str());
		return false;
	}
	return true;
}

void GameSession::setUpTarget() {
	// A target given in the options is used as is, even if it names another folder.
	_target = _options.target.empty() ? chooseTarget(_game.gameId, _gamePath) : _options.target;
	ConfMan.addGameDomain(_target);
	ConfMan.set("gameid", _game.gameId, _target);
	ConfMan.set("path", _gamePath, _target);
	const char *language = Common::getLanguageCode(_game.language);
	if (language && *language)
		ConfMan.set("language", language, _target);
	if (_game.platform != Common::kPlatformUnknown)
		ConfMan.set("platform", Common::getPlatformCode(_game.platform), _target);
	if (!_game.extra.empty())
		ConfMan.set("extra", _game.extra, _target);
	// Command-line settings are the target's own, as if set in its options dialog.
	for (const auto &[key, value] : _options.settings)
		ConfMan.set(key, value, _target);
	// From here on, reads without a domain go to this target.
	ConfMan.setActiveDomain(_target);
	// This tells tearDown to flush the file and clear the active domain.
	_targetReady = true;

	// Values for this run only: the launcher's start-up requests.
	if (_options.saveSlot)
		ConfMan.setTransient("save_slot", String::format("%d", *_options.saveSlot));
	if (_options.bootParam)
		ConfMan.setTransient("boot_param", String::format("%d", *_options.bootParam));
	if (_options.randomSeed)
		ConfMan.setTransient("random_seed", String::format("%u", *_options.randomSeed));
	if (_options.fullscreen)
		ConfMan.setTransient("fullscreen", "true");
	// hasKey also sees a random_seed stored in the target itself, so a saved seed seeds the host
	// too.
	if (ConfMan.hasKey("random_seed"))
		Common::RandomSource::setHostSeed((uint32)ConfMan.getInt("random_seed"));
}

bool GameSession::startBackend(const InputScript &script) {
	if (_options.headless) {
		_headless = new HeadlessSystem(_options.savePath);
		_system = _headless;
		// g_system is set before initBackend so that backend code reaching for g_system finds this
		// backend.
		g_system = _system;
		_headless->initBackend();
		_headless->setFrameLimit(_options.frames);
		if (!script.empty())
			_headless->setInputScript(script);
		for (const String &text : _options.dialogAnswers) {
			String problem;
			_headless->dialogAnswers().pushAnswer(text, problem);
		}
		return true;
	}

	if (!_options.dialogAnswers.empty())
		warning("--dialog-answer only answers dialogs of headless runs; ignored");
	_window = new SdlSystem(_options.savePath);
	_system = _window;
	g_system = _system;
	_window->setWindowTitle(_game.title.empty() ? _game.gameId : _game.title);
	String problem;
	if (!_window->open(problem)) {
		report("%s (--headless runs without a window)", problem.c_str());
		return false;
	}
	_window->initBackend();
	_window->setFrameLimit(_options.frames);
	// A run that ends by itself (tests, recordings) has nobody to click a box away.
	_window->setErrorBoxesEnabled(_options.frames == 0);
	if (!script.empty()) {
		SdlSystem *window = _window;
		// The script's times run on the window's millisecond clock.
		_window->addEventSource(new InputScriptSource(script, [window]() { return window->getMillis(); }));
	}
	return true;
}

bool GameSession::writeScreenshots() {
	bool written = true;
	if (!_options.screenshot.empty()) {
		// Each screenshot is attempted even if an earlier one failed.
		if (_headless)
			written = _headless->screenshot(_options.screenshot) && written;
		else if (_window)
			written = _window->screenshot(_options.screenshot) && written;
	}
	// Window screenshots exist only for the SDL backend.
	if (!_options.windowScreenshot.empty() && _window)
		written = _window->windowScreenshot(_options.windowScreenshot) && written;
	return written;
}

bool GameSession::requestConsole() {
	// Asking for no console counts as success.
	if (!_options.debugger && _options.debuggerScript.empty())
		return true;
	GUI::TerminalConsole &console = GUI::TerminalConsole::instance();
	console.setReadStandardInput(_options.debugger);
	String problem;
	if (!_options.debuggerScript.empty() && !console.openScript(_options.debuggerScript, problem)) {
		report("%s", problem.c_str());
		// Resetting leaves no half-configured console behind a failed script.
		console.reset();
		return false;
	}
	_consoleStart = std::make_unique<GUI::ConsoleStartHook>();
	// tearDown removes this hook before the backend is deleted.
	_system->getEventManager()->addHooks(_consoleStart.get());
	return true;
}

void GameSession::installKeymaps() {
	Common::Keymapper *keymapper = _system->getEventManager()->getKeymapper();
	for (Common::Keymap *keymap : _plugin->getMetaEngine().initKeymaps(_target.c_str()))
		keymapper->addGameKeymap(keymap);
}

int GameSession::runEngine() {
	MetaEngine &meta = _plugin->getMetaEngine();
	// Defaults and keymaps are registered before the instance exists, as the life cycle requires.
	meta.registerDefaultSettings(_target);
	installKeymaps();

	Common::Error created = meta.createInstance(_system, &_engine, _detected);
	// A success code without an engine is still a failure.
	if (created.getCode() != Common::kNoError || !_engine) {
		report("%s cannot run %s: %s", _game.engineId.c_str(), _game.gameId.c_str(),
		       created.getCode() != Common::kNoError ? created.getDesc().c_str() : "no engine was created");
		return kExitFailure;
	}
	_engine->setMetaEngine(&meta);
	_engine->initializePath(Common::FSNode(Common::Path(_gamePath)));

	Common::Error result = _engine->run();
	if (result.getCode() != Common::kNoError) {
		report("%s", result.getDesc().c_str());
		return kExitFailure;
	}
	return kExitOk;
}

int GameSession::run(const String &pluginDir, const InputScript &script) {
	if (!loadPlugin(pluginDir))
		return kExitFailure;
	setUpTarget();
	if (!startBackend(script) || !requestConsole()) {
		tearDown();
		return kExitFailure;
	}

	// error() inside the engine unwinds to here, so that the engine, the
	// backend and the plug-in are still taken down and the settings written.
	s_errorWindow = _window;
	s_mainThread = std::this_thread::get_id();
	// The handler is swapped only around runEngine, and the previous one is restored afterwards.
	Common::FatalErrorHandler previous =
	    Common::setFatalErrorHandler(_window ? fatalErrorWithWindow : Common::throwFatalError);
	int status;
	try {
		status = runEngine();
	} catch (const Common::FatalError &e) {
		report("fatal error: %s", e.what());
		status = kExitFailure;
	}
	Common::setFatalErrorHandler(previous);
	s_errorWindow = nullptr;
	// This only reports a console that was asked for but never opened; it does not change the
	// status.
	if (_consoleStart && !_consoleStart->hasOpened() && status == kExitOk)
		report("the game installed no debugger console");

	// The engine is destroyed first, and the screenshots are then written while the backend that
	// writes them still exists.
	if (_engine) {
		_plugin->getMetaEngine().destroyInstance(_engine, _detected);
		_engine = nullptr;
	}
	if (!writeScreenshots())
		status = kExitFailure;
	tearDown();
	return status;
}

void GameSession::tearDown() {
	if (_engine) {
		// This branch runs only when run did not get this far, for example from the destructor.
		_plugin->getMetaEngine().destroyInstance(_engine, _detected);
		_engine = nullptr;
	}
	if (_consoleStart) {
		if (_system)
			_system->getEventManager()->removeHooks(_consoleStart.get());
		_consoleStart.reset();
		GUI::TerminalConsole::instance().reset();
	}
	// The keymaps die with the backend's event manager; they may hold texts
	// of the plug-in, so the backend goes before the plug-in is unloaded.
	if (_system) {
		// g_system is cleared only if it still points at this backend.
		if (g_system == _system)
			g_system = nullptr;
		// Deleting _system frees whichever backend was made; _headless and _window are aliases and
		// are only cleared.
		delete _system;
		_system = nullptr;
		_headless = nullptr;
		_window = nullptr;
	}
	// No archive registered under "game" outlives the session.
	SearchMan.remove("game");
	if (_targetReady) {
		// The file is flushed only when setUpTarget ran.
		ConfMan.flushToDisk();
		ConfMan.setActiveDomain(String());
		_targetReady = false;
	}
	// The plug-in is unloaded last, after everything that may run its code is gone.
	_plugin.reset();
}

} // namespace Launcher
