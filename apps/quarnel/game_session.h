#ifndef QUARNEL_GAME_SESSION_H
#define QUARNEL_GAME_SESSION_H

#include "common/language.h"
#include "common/str.h"
#include "common/types.h"
#include "detection_tables.h"
#include "engine/advancedDetector.h"

#include <memory>

class Engine;
class HeadlessSystem;
class InputScript;
class OSystem;
class SdlSystem;
struct LoadedPlugin;

namespace GUI {
class ConsoleStartHook;
} // namespace GUI

namespace Launcher {

struct Options;

/** Prints "quarnel: <text>" as one line on stderr. */
void report(const char *fmt, ...) GCC_PRINTF(1, 2);

/** The game a run is for: a detection-table entry, or an engine and game id from the command line. */
struct GameChoice {
	Common::String engineId;
	Common::String gameId;
	Common::String extra;
	Common::String title;
	Common::Language language = Common::UNK_LANG;
	Common::Platform platform = Common::kPlatformUnknown;
	/** Null when the game was named on the command line. */
	const GameDetectionEntry *entry = nullptr;

	static GameChoice fromEntry(const GameDetectionEntry &entry);
	static GameChoice fromCommandLine(const Common::String &engineId, const Common::String &gameId);

	/**
	 * The record the meta engine builds its engine from. Its texts point into
	 * this object and the table entry, so it is valid while both live.
	 */
	ADDetectedGame toDetectedGame() const;
};

/**
 * One game run, in the plug-in life cycle's order: load the plug-in, set up
 * the target's configuration, bring up the backend, let the meta engine
 * register settings and keymaps, build the engine, run it, end it. Whatever
 * was set up is taken down again in reverse order, also when the run stops
 * half-way or the engine reaches error().
 */
class GameSession {
public:
	GameSession(const Options &options, const GameChoice &game);
	~GameSession();
	GameSession(const GameSession &) = delete;
	GameSession &operator=(const GameSession &) = delete;

	/** Returns the process exit status; problems are reported on stderr. */
	int run(const Common::String &pluginDir, const InputScript &script);

	/**
	 * The target for a game in `gamePath`: `gameId` when no target of that name
	 * exists or it is for the same folder, else the first free or matching
	 * "gameId-2", "gameId-3", ...
	 */
	static Common::String chooseTarget(const Common::String &gameId, const Common::String &gamePath);

private:
	bool loadPlugin(const Common::String &pluginDir);
	void setUpTarget();
	/** The window, or the headless backend with --headless; false (reported) when no window can be made. */
	bool startBackend(const InputScript &script);
	/** Writes the screenshots asked for; false when one cannot be written. */
	bool writeScreenshots();
	/** --debugger / --debugger-script: arranges the console's opening; false (reported) when the script is unreadable. */
	bool requestConsole();
	void installKeymaps();
	int runEngine();
	/** Takes everything down in reverse order; safe to call twice. */
	void tearDown();

	const Options &_options;
	const GameChoice &_game;
	ADDetectedGame _detected;
	Common::String _gamePath;
	Common::String _target;

	std::unique_ptr<LoadedPlugin> _plugin;
	/** The installed backend: one of the two below. */
	OSystem *_system = nullptr;
	HeadlessSystem *_headless = nullptr;
	SdlSystem *_window = nullptr;
	Engine *_engine = nullptr;
	std::unique_ptr<GUI::ConsoleStartHook> _consoleStart;
	bool _targetReady = false;
};

} // namespace Launcher

#endif
