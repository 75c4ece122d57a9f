#ifndef QUARNEL_OPTIONS_H
#define QUARNEL_OPTIONS_H

#include "common/str.h"
#include "common/types.h"

#include <optional>
#include <utility>
#include <vector>

namespace Launcher {

/** The launcher's command line. */
struct Options {
	bool help = false;
	bool listEngines = false;
	/** --detect: list what the folder holds instead of running it. */
	bool detectOnly = false;
	bool headless = false;

	/** The game folder (or, with --detect, the folder to look at). */
	Common::String path;

	/** --engine and --gameid together skip detection. */
	Common::String engineId;
	Common::String gameId;
	Common::String target;

	Common::String configFile;
	Common::String savePath;
	Common::String pluginDir;

	/** --fullscreen: start the window in full screen (for this run only). */
	bool fullscreen = false;

	/** Quit after this many presented frames; 0 = run until the game ends. */
	uint32 frames = 0;
	Common::String inputScript;
	/** The last presented frame at game size, written at exit. */
	Common::String screenshot;
	/** The window as shown (window size, bars and cursor), written at exit; window runs only. */
	Common::String windowScreenshot;

	/** --debugger: open the game's console at the first frame, reading standard input. */
	bool debugger = false;
	/** --debugger-script: the same, reading the console lines from this file. */
	Common::String debuggerScript;

	/** --set KEY=VALUE (repeatable): written to the target's configuration before the game starts. */
	std::vector<std::pair<Common::String, Common::String>> settings;
	/** --dialog-answer TEXT (repeatable): scripted answers for host dialogs in headless runs. */
	std::vector<Common::String> dialogAnswers;

	std::optional<int> saveSlot;
	std::optional<int> bootParam;
	std::optional<uint32> randomSeed;
	std::optional<int> debugLevel;
	Common::String debugFlags;
};

/**
 * Reads argv[1..argc-1]. Options take their value as the next argument or
 * after '=' ("--frames 5", "--frames=5"). Returns false with a one-line
 * message for an unknown option, a missing or malformed value, or a second
 * folder argument.
 */
bool parseOptions(int argc, const char *const *argv, Options &options, Common::String &errorMessage);

/** The --help text. */
Common::String usageText();

} // namespace Launcher

#endif
