/*
 * Turns argv into an Options value. kOptions describes each option once and drives both lookup and
 * the --help text. parseOptions splits the arguments into the game folder and --name or
 * --name=value forms, takes each value inline or from the next argument, and hands it to apply,
 * which checks numbers and sets the matching field. Checks that span several options run only
 * after every argument is read, and the first error stops parsing with a one-line message.
 */
#include "options.h"

#include "gui/dialog.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace Launcher {

namespace {

using Common::String;

// kNone options are flags; kInt and kUint values must parse fully as numbers before apply stores
// them.
enum class ValueKind { kNone, kText, kInt, kUint };

struct OptionInfo {
	const char *name;
	ValueKind kind;
	// valueName is the placeholder shown in --help and in the missing-value message; it is null
	// for flags.
	const char *valueName;
	const char *help;
};

// The order of this table is the order of the --help listing.
const OptionInfo kOptions[] = {
	{"help", ValueKind::kNone, nullptr, "show this text"},
	{"list-engines", ValueKind::kNone, nullptr, "list the engine plug-ins found"},
	{"detect", ValueKind::kNone, nullptr, "list the games found in PATH and stop"},
	{"headless", ValueKind::kNone, nullptr, "run without a window (virtual clock, scripted input)"},
	{"fullscreen", ValueKind::kNone, nullptr, "start the window in full screen (Alt+Enter toggles)"},
	{"engine", ValueKind::kText, "ID", "run this engine (with --gameid; skips detection)"},
	{"gameid", ValueKind::kText, "ID", "the game id to run with --engine"},
	{"target", ValueKind::kText, "NAME", "the configuration target to use or create"},
	{"config", ValueKind::kText, "FILE", "configuration file (default $XDG_CONFIG_HOME/quarnel/quarnel.ini)"},
	{"savepath", ValueKind::kText, "DIR", "folder for saved games"},
	{"plugins", ValueKind::kText, "DIR", "folder holding the engine plug-ins"},
	{"frames", ValueKind::kUint, "N", "quit after N presented frames"},
	{"input", ValueKind::kText, "FILE", "input script (times in ms from the start)"},
	{"screenshot", ValueKind::kText, "FILE.png", "write the last presented frame at exit"},
	{"window-screenshot", ValueKind::kText, "FILE.png", "write the window as shown at exit (not headless)"},
	{"debugger", ValueKind::kNone, nullptr, "open the debugger console at the first frame (reads stdin)"},
	{"debugger-script", ValueKind::kText, "FILE", "open the debugger console at the first frame, run FILE's lines"},
	{"set", ValueKind::kText, "KEY=VALUE", "store a setting in the target's configuration (repeatable)"},
	{"dialog-answer", ValueKind::kText, "ANSWER", "answer the next host dialog of a headless run (repeatable)"},
	{"save-slot", ValueKind::kInt, "N", "load this save slot at start"},
	{"boot-param", ValueKind::kInt, "N", "engine boot parameter"},
	{"random-seed", ValueKind::kUint, "N", "seed for the engine's random sources"},
	{"debuglevel", ValueKind::kInt, "N", "debug output level (-1 = off)"},
	{"debugflags", ValueKind::kText, "LIST", "debug channels: comma list of masks, or \"all\""},
};

// Exact, case-sensitive match on the name without its leading dashes.
const OptionInfo *findOption(std::string_view name) {
	for (const OptionInfo &option : kOptions)
		if (name == option.name)
			return &option;
	return nullptr;
}

template<typename T>
bool parseNumber(const String &text, T &value) {
	const char *begin = text.c_str();
	const char *end = begin + text.size();
	auto result = std::from_chars(begin, end, value);
	// The whole text must be a number: "5x" stops early and fails, "" fails, "-1" fails for
	// uint32, and "4294967296" overflows it.
	return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Numbers are parsed before the name dispatch, so intValue and uintValue only hold meaning for
// options of their own kind.
bool apply(Options &options, std::string_view name, const String &value, String &errorMessage) {
	int intValue = 0;
	uint32 uintValue = 0;
	const OptionInfo *option = findOption(name);
	if (option->kind == ValueKind::kInt && !parseNumber(value, intValue)) {
		errorMessage = String::format("--%s needs a number, not '%s'", option->name, value.c_str());
		return false;
	}
	if (option->kind == ValueKind::kUint && !parseNumber(value, uintValue)) {
		errorMessage = String::format("--%s needs a number of 0 or more, not '%s'", option->name, value.c_str());
		return false;
	}

	if (name == "help")
		options.help = true;
	else if (name == "list-engines")
		options.listEngines = true;
	else if (name == "detect")
		options.detectOnly = true;
	else if (name == "headless")
		options.headless = true;
	else if (name == "fullscreen")
		options.fullscreen = true;
	else if (name == "engine")
		options.engineId = value;
	else if (name == "gameid")
		options.gameId = value;
	else if (name == "target")
		options.target = value;
	else if (name == "config")
		options.configFile = value;
	else if (name == "savepath")
		options.savePath = value;
	else if (name == "plugins")
		options.pluginDir = value;
	else if (name == "frames")
		options.frames = uintValue;
	else if (name == "input")
		options.inputScript = value;
	else if (name == "screenshot")
		options.screenshot = value;
	else if (name == "window-screenshot")
		options.windowScreenshot = value;
	else if (name == "debugger")
		options.debugger = true;
	else if (name == "debugger-script")
		options.debuggerScript = value;
	else if (name == "set") {
		// Splits at the first '=': "a=b=c" gives key "a" and value "b=c". An empty key is
		// rejected; an empty value is kept.
		const char *equals = strchr(value.c_str(), '=');
		if (!equals || equals == value.c_str()) {
			errorMessage = String::format("--set needs KEY=VALUE, not '%s'", value.c_str());
			return false;
		}
		options.settings.emplace_back(String(value.c_str(), equals - value.c_str()), String(equals + 1));
	} else if (name == "dialog-answer") {
		GUI::DialogAnswer answer;
		String problem;
		if (!GUI::DialogAnswer::parse(value, answer, problem)) {
			errorMessage = String::format("--dialog-answer: %s", problem.c_str());
			return false;
		}
		// The raw text is stored; parsing it here only rejects bad answers early.
		options.dialogAnswers.push_back(value);
	} else if (name == "save-slot")
		options.saveSlot = intValue;
	else if (name == "boot-param")
		options.bootParam = intValue;
	else if (name == "random-seed")
		options.randomSeed = uintValue;
	else if (name == "debuglevel")
		options.debugLevel = intValue;
	else if (name == "debugflags")
		options.debugFlags = value;
	return true;
}

} // namespace

// Options apply in command-line order, so a repeated single-value option keeps its last value,
// while --set and --dialog-answer add to their lists.
bool parseOptions(int argc, const char *const *argv, Options &options, String &errorMessage) {
	bool onlyFolders = false;
	for (int i = 1; i < argc; i++) {
		std::string_view arg = argv[i];

		// Only the first "--" is a marker; after it every argument, "--" included, is a folder.
		if (!onlyFolders && arg == "--") {
			onlyFolders = true;
			continue;
		}
		// Anything not starting with "--", such as "-x" or "-", is taken as the folder.
		if (onlyFolders || arg.size() < 2 || arg.substr(0, 2) != "--") {
			if (!options.path.empty()) {
				errorMessage = String::format("only one game folder may be given ('%s' and '%s')",
				                              options.path.c_str(), String(arg).c_str());
				return false;
			}
			options.path = String(arg);
			continue;
		}

		std::string_view name = arg.substr(2);
		std::optional<String> inlineValue;
		// "--frames=5" gives name "frames" and value "5"; "--target=" gives an empty value, which
		// text options accept and number options reject.
		size_t equals = name.find('=');
		if (equals != std::string_view::npos) {
			inlineValue = String(name.substr(equals + 1));
			name = name.substr(0, equals);
		}

		const OptionInfo *option = findOption(name);
		if (!option) {
			errorMessage = String::format("unknown option --%s (see --help)", String(name).c_str());
			return false;
		}

		String value;
		if (option->kind == ValueKind::kNone) {
			if (inlineValue) {
				errorMessage = String::format("--%s takes no value", option->name);
				return false;
			}
		} else if (inlineValue) {
			value = *inlineValue;
		} else if (i + 1 < argc) {
			// The next argument is taken as it is, even when it starts with "--": "--engine
			// --help" sets engineId to "--help".
			value = argv[++i];
		} else {
			errorMessage = String::format("--%s needs a value (%s)", option->name, option->valueName);
			return false;
		}

		if (!apply(options, name, value, errorMessage))
			return false;
	}

	// --list-engines may name one engine alone: the one whose failure counts.
	if (!options.listEngines && options.engineId.empty() != options.gameId.empty()) {
		errorMessage = "--engine and --gameid go together";
		return false;
	}
	if (options.headless && !options.windowScreenshot.empty()) {
		errorMessage = "--window-screenshot needs the window (drop --headless)";
		return false;
	}
	return true;
}

String usageText() {
	String text = "usage: quarnel [options] PATH\n"
	              "       quarnel [options]            (no PATH: the launcher window)\n"
	              "       quarnel --detect PATH\n"
	              "       quarnel --list-engines\n"
	              "\noptions:\n";
	for (const OptionInfo &option : kOptions) {
		String left = String("  --") + option.name;
		if (option.valueName)
			left += String(" ") + option.valueName;
		// Pads the option and its placeholder to 32 columns; a longer left part gets no padding
		// and runs straight into its help text.
		while (left.size() < 32)
			left += ' ';
		text += left + option.help + "\n";
	}
	return text;
}

} // namespace Launcher
