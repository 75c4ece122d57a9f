/*
 * Runs the command-line launcher: runLauncher parses the options and sends the run down one of
 * four paths: listing plug-ins, listing detected games, running one game, or looping through the
 * launcher window. Each path that touches a game first loads the configuration, and
 * ProcessStateGuard puts back the debug level, the debug channels and the host seed when that run
 * ends, so later calls in the same process start alike. The plug-in and data folders are picked in
 * a fixed order: command line, then environment, then a built-in default. Failures go to stderr
 * through report and become ExitStatus values.
 */
#include "launcher.h"

#include "backend/headless/script.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/engine-data.h"
#include "common/random.h"
#include "common/textconsole.h"
#include "detector.h"
#include "engine/plugin_loader.h"
#include "game_list.h"
#include "game_session.h"
#include "launcher_window.h"
#include "options.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef QUARNEL_DEFAULT_PLUGIN_DIR
#define QUARNEL_DEFAULT_PLUGIN_DIR "plugins"
#endif

namespace Launcher {

namespace fs = std::filesystem;
using Common::String;

// Formats like printf and writes one line with the program prefix, flushed at once so it is not
// held in a buffer.
void report(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	String text = String::vformat(fmt, args);
	va_end(args);
	fprintf(stderr, "quarnel: %s\n", text.c_str());
	fflush(stderr);
}

namespace {

// XDG_CONFIG_HOME wins when it is set and non-empty, else HOME/.config, else ./.config. Example:
// with XDG unset and HOME=/h the result is /h/.config/quarnel/quarnel.ini.
String defaultConfigFile() {
	fs::path base;
	const char *xdg = getenv("XDG_CONFIG_HOME");
	if (xdg && *xdg) {
		base = xdg;
	} else {
		const char *home = getenv("HOME");
		base = fs::path(home && *home ? home : ".") / ".config";
	}
	return String((base / "quarnel" / "quarnel.ini").string());
}

String pluginDirectory(const Options &options) {
	if (!options.pluginDir.empty())
		return options.pluginDir;
	const char *env = getenv("QUARNEL_PLUGIN_DIR");
	if (env && *env)
		return String(env);
	return String(QUARNEL_DEFAULT_PLUGIN_DIR);
}

/** Engine data files ("<engine>.dat") are looked for beside the plug-ins, then in the data folder. */
void setDataFolders(const String &pluginDir) {
	const char *env = getenv("QUARNEL_DATA_DIR");
	Common::Array<Common::Path> folders;
	folders.push_back(Common::Path(pluginDir));
	folders.push_back(Common::Path(env && *env ? env : QUARNEL_DEFAULT_DATA_DIR));
	Common::setEngineDataPaths(folders);
}

// Drops the folder and the last extension, so "plugins/scumm.so" gives "scumm"; --engine is
// matched against this name when listing.
String pluginFileName(const String &path) {
	return String(fs::path(path.c_str()).stem().string());
}

int listEngines(const Options &options) {
	const String dir = pluginDirectory(options);
	std::error_code ec;
	if (!fs::is_directory(dir.c_str(), ec)) {
		report("plug-in folder not found: %s", dir.c_str());
		return kExitFailure;
	}

	int status = kExitOk;
	// With no --engine, every plug-in is listed and the unknown-engine check below is passed from
	// the start.
	bool askedForFound = options.engineId.empty();
	for (const String &file : PluginLoader::scanDirectory(dir)) {
		const bool asked = !options.engineId.empty() && pluginFileName(file) == options.engineId;
		askedForFound = askedForFound || asked;
		String problem;
		// A plug-in that fails to load is reported and skipped; it turns the status to failure
		// only when it is the one --engine named.
		std::unique_ptr<LoadedPlugin> plugin = PluginLoader::load(file, problem);
		if (!plugin) {
			report("%s", problem.c_str());
			if (asked)
				status = kExitFailure;
			continue;
		}
		printf("%-16s %s\n", plugin->getMetaEngine().getName(), plugin->getBuildDate().c_str());
	}
	fflush(stdout);
	if (!askedForFound) {
		report("unknown engine: %s", options.engineId.c_str());
		status = kExitFailure;
	}
	return status;
}

const char *orDash(const char *text) {
	return text && *text ? text : "-";
}

int detectGames(const Options &options) {
	std::error_code ec;
	if (options.path.empty()) {
		report("--detect needs a folder (see --help)");
		return kExitUsage;
	}
	if (!fs::is_directory(options.path.c_str(), ec)) {
		report("folder not found: %s", options.path.c_str());
		return kExitFailure;
	}
	// Every matching variant gets its own row; orDash fills empty fields so the columns stay
	// aligned.
	std::vector<const GameDetectionEntry *> found = Detector().detectAll(options.path.c_str());
	if (found.empty()) {
		report("no known game in %s", options.path.c_str());
		return kExitFailure;
	}
	printf("%-16s %-12s %-5s %-10s %-16s %s\n", "GAMEID", "ENGINE", "LANG", "PLATFORM", "EXTRA", "TITLE");
	for (const GameDetectionEntry *entry : found)
		printf("%-16s %-12s %-5s %-10s %-16s %s\n", entry->gameId, entry->engineId,
		       orDash(Common::getLanguageCode(entry->language)), orDash(Common::getPlatformCode(entry->platform)),
		       orDash(entry->extra), orDash(entry->title));
	fflush(stdout);
	return kExitOk;
}

/** Loads the configuration file and the settings every run starts from. */
void loadConfiguration(const Options &options) {
	// Clearing first means a second run in the same process sees only the host defaults plus what
	// this file holds.
	ConfMan.clear();
	ConfMan.registerHostDefaults();
	String file = options.configFile.empty() ? defaultConfigFile() : options.configFile;
	// The folder is made now so that the flush at the end can write the file;
	// a missing file is a first run, not an error.
	std::error_code ec;
	fs::create_directories(fs::path(file.c_str()).parent_path(), ec);
	ConfMan.loadDefaultConfigFile(Common::Path(file));
}

/** Debug level and channels from the command line, else from the configuration. */
void applyDebugSettings(const Options &options) {
	// Stays -1 when neither --debuglevel nor a "debuglevel" key is given; --debuglevel 3 with
	// debuglevel=5 in the file gives 3.
	int level = -1;
	if (options.debugLevel)
		level = *options.debugLevel;
	else if (ConfMan.hasKey("debuglevel"))
		level = ConfMan.getInt("debuglevel");
	DebugMan.setDebugLevel(level);

	String flags = options.debugFlags.empty() ? ConfMan.get("debugflags") : options.debugFlags;
	// An empty list leaves the channels as they are; an unreadable one only warns.
	if (!flags.empty() && !DebugMan.setChannelsFromList(flags.c_str()))
		warning("ignoring unreadable debug flags '%s'", flags.c_str());
}

/** Restores the process-wide state one run changes, so that the next run starts clean. */
class ProcessStateGuard {
public:
	// Captures the state before the run's settings are applied, so it must be built before
	// loadConfiguration and applyDebugSettings.
	ProcessStateGuard() : _debugLevel(DebugMan.getDebugLevel()), _debugChannels(DebugMan.getEnabledChannels()) {}
	~ProcessStateGuard() {
		DebugMan.setDebugLevel(_debugLevel);
		DebugMan.disableAllChannels();
		DebugMan.enableChannels(_debugChannels);
		// The host seed is cleared, not restored, so one run's seed does not reach the next.
		Common::RandomSource::clearHostSeed();
	}

private:
	int _debugLevel;
	uint32 _debugChannels;
};

/** Runs the game in options.path: the `chosen` variant, else the one named by --engine, else the one detected. */
int runGame(const Options &options, const GameDetectionEntry *chosen = nullptr) {
	std::error_code ec;
	if (options.path.empty()) {
		report("no game folder given (see --help)");
		return kExitUsage;
	}
	if (!fs::is_directory(options.path.c_str(), ec)) {
		report("folder not found: %s", options.path.c_str());
		return kExitFailure;
	}

	GameChoice game;
	if (chosen) {
		game = GameChoice::fromEntry(*chosen);
	} else if (!options.engineId.empty()) {
		game = GameChoice::fromCommandLine(options.engineId, options.gameId);
	} else {
		const GameDetectionEntry *entry = Detector().detect(options.path.c_str());
		if (!entry) {
			report("no known game in %s", options.path.c_str());
			return kExitFailure;
		}
		game = GameChoice::fromEntry(*entry);
	}

	// The script is loaded before any process state changes, so a bad file fails without touching
	// configuration or debug state.
	InputScript script;
	if (!options.inputScript.empty()) {
		String problem;
		if (!script.loadFile(options.inputScript, problem)) {
			report("%s", problem.c_str());
			return kExitFailure;
		}
	}

	// Declared before session, so the session is destroyed first and the debug state is put back
	// only after the game has finished.
	ProcessStateGuard processState;
	loadConfiguration(options);
	applyDebugSettings(options);

	const String pluginDir = pluginDirectory(options);
	setDataFolders(pluginDir);
	GameSession session(options, game);
	return session.run(pluginDir, script);
}

/** No game folder: the launcher window, and each game started from it, until the window is closed. */
int runWindow(const Options &options) {
	// Each pass shows the window, runs the chosen game, then shows the window again; only closing
	// it without a start target ends the loop.
	for (;;) {
		String target;
		int status;
		{
			ProcessStateGuard processState;
			loadConfiguration(options);
			status = showLauncherWindow(options, target);
		}
		if (target.empty())
			return status;
		Options run = options;
		run.path = ConfMan.get("path", target);
		run.target = target;
		// The frame limit and the window screenshot belong to the window, so the game runs until
		// it ends.
		run.frames = 0;
		run.windowScreenshot.clear();
		const GameDetectionEntry *entry = GameList::entryOf(target);
		if (!entry) {
			report("no known game in %s any more", run.path.c_str());
			continue;
		}
		// The game's exit status is dropped; the status returned comes from the window.
		runGame(run, entry);
	}
}

} // namespace

int runLauncher(int argc, char **argv) {
	Options options;
	String problem;
	if (!parseOptions(argc, argv, options, problem)) {
		report("%s", problem.c_str());
		return kExitUsage;
	}
	if (options.help) {
		fputs(usageText().c_str(), stdout);
		return kExitOk;
	}
	if (options.listEngines)
		return listEngines(options);
	if (options.detectOnly)
		return detectGames(options);
	// Window mode only when nothing points at a game: no folder, no --headless and no --engine.
	// Otherwise runGame reports whatever is missing.
	if (options.path.empty() && !options.headless && options.engineId.empty())
		return runWindow(options);
	return runGame(options);
}

} // namespace Launcher
