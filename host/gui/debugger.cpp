/*
 * Implements the debugger console: its command table, its registered variables and its line
 * parser. executeLine splits a line into words, builds a null-terminated argv and hands it to
 * handleCommand. handleCommand tries the command table first and the variable table second; a lone
 * variable name prints its value and a name with one value sets it. onFrame runs an attached
 * console once: the entry line given to attach() first, then the active console host feeding lines
 * to executeLine until a command returns false. Output goes through debugPrintf to the sink set
 * with setOutput, or to standard output.
 */
#include "gui/debugger.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "gui/console_runner.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <memory>

namespace GUI {

void destroyDebugger(Debugger *debugger) {
	delete debugger;
}

namespace {

/** Listings wrap before this column so they stay readable in an 80-column terminal. */
const uint kListingWidth = 78;

void writeToStdout(const char *text) {
	fputs(text, stdout);
	// Flushed at once, so a prompt without a line end shows before input is read.
	fflush(stdout);
}

template<typename T>
bool parseWhole(const char *text, T &value) {
	// Null and empty text are rejected.
	if (!text || !*text)
		return false;
	const char *end = text + strlen(text);
	bool negative = false;
	const char *digits = text;
	if (*digits == '-') {
		negative = true;
		digits++;
	}
	int base = 10;
	// A "0x" or "0X" prefix after the optional minus selects base 16: "-0x10" gives -16, and "0x"
	// alone is rejected.
	if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
		base = 16;
		digits += 2;
	}
	// from_chars would take a second sign; the console wants one at most.
	if (digits == end || *digits == '-' || *digits == '+')
		return false;
	// The number is parsed wide (int64 for a signed T, uint64 otherwise) and range-checked
	// afterwards, so "3000000000" fails for int instead of wrapping.
	typedef std::conditional_t<std::is_signed_v<T>, int64, uint64> Wide;
	Wide wide = 0;
	auto result = std::from_chars(digits, end, wide, base);
	// Any trailing character rejects the whole text: "12ab" fails in base 10.
	if (result.ec != std::errc() || result.ptr != end)
		return false;
	if (negative) {
		// A minus sign is never accepted for an unsigned type, not even in "-0".
		if constexpr (!std::is_signed_v<T>)
			return false;
		else
			wide = -wide;
	}
	// Example: "-2147483649" parses to an int64 below the int minimum and is rejected.
	if (wide < (Wide)std::numeric_limits<T>::min() || wide > (Wide)std::numeric_limits<T>::max())
		return false;
	value = (T)wide;
	return true;
}

bool parseBool(const char *text, bool &value) {
	// Matching ignores case, so "YES" and "Off" are accepted.
	static const char *const kTrue[] = {"true", "1", "on", "yes"};
	static const char *const kFalse[] = {"false", "0", "off", "no"};
	const Common::String word(text);
	for (const char *candidate : kTrue)
		if (word.equalsIgnoreCase(candidate)) {
			value = true;
			return true;
		}
	for (const char *candidate : kFalse)
		if (word.equalsIgnoreCase(candidate)) {
			value = false;
			return true;
		}
	return false;
}

/** Names laid out in rows of at most kListingWidth columns, each line indented by two spaces. */
Common::String wrapNames(const Common::StringArray &names) {
	Common::String text, line = "  ";
	for (const Common::String &name : names) {
		// A name starts a new line once the current line holds at least one name and adding this
		// one with its two-space gap would pass column 78; a single long name still gets a line of
		// its own.
		if (line.size() > 2 && line.size() + name.size() + 2 > kListingWidth) {
			text += line + "\n";
			line = "  ";
		}
		line += name + "  ";
	}
	// A size of 2 is the indent alone, with no names to flush.
	if (line.size() > 2)
		text += line + "\n";
	return text;
}

} // namespace

bool parseConsoleInt(const char *text, int &value) {
	return parseWhole(text, value);
}

bool parseConsoleUint(const char *text, uint32 &value) {
	return parseWhole(text, value);
}

Debugger::Debugger() {
	registerBuiltIns();
}

Debugger::~Debugger() {}

void Debugger::registerBuiltIns() {
	registerCmd("help", this, &Debugger::cmdHelp);
	registerCmd("exit", this, &Debugger::cmdExit);
	// "continue" runs the same handler as "exit".
	registerCmd("continue", this, &Debugger::cmdExit);
	registerCmd("debuglevel", this, &Debugger::cmdDebugLevel);
	registerCmd("debugflag_enable", this, &Debugger::cmdDebugFlagEnable);
	registerCmd("debugflag_disable", this, &Debugger::cmdDebugFlagDisable);
	registerCmd("debugflag_list", this, &Debugger::cmdDebugFlagList);
}

// --- Host operations --------------------------------------------------------

void Debugger::onFrame() {
	// A command that runs game code may present a frame or poll events,
	// which comes back here while the console is open.
	if (!_isActive || _isRunning)
		return;
	// Closed afterwards even when a command ends in error(), so that the
	// next frame does not reopen it.
	struct Closer {
		Debugger &debugger;
		~Closer() { debugger._isRunning = debugger._isActive = false; }
	} closer{*this};
	// Set before preEnter, so any re-entry from a hook or a command returns at the check above.
	_isRunning = true;
	preEnter();
	bool keepRunning = true;
	if (!_entry.empty()) {
		// Copied and cleared before it runs, so the entry runs once even if its command attaches
		// again.
		Common::String entry = _entry;
		_entry.clear();
		keepRunning = executeLine(entry);
	}
	// An entry command that closed the console skips the host entirely.
	if (keepRunning)
		activeConsoleHost().runConsole(*this);
	// Cleared before postEnter, so postEnter sees the console closed.
	_isRunning = _isActive = false;
	postEnter();
}

void Debugger::attach(const char *entry) {
	_entry = entry ? entry : "";
	_isActive = true;
}

void Debugger::detach() {
	_isActive = false;
	_entry.clear();
}

void Debugger::preEnter() {}

void Debugger::postEnter() {}

bool Debugger::handleCommand(int argc, const char **argv, bool &keepRunning) {
	if (argc < 1)
		return false;
	// Commands shadow variables of the same name.
	auto command = _commands.find(argv[0]);
	if (command != _commands.end()) {
		// Copied: a handler may unregister or replace itself.
		CommandHandler handler = command->second;
		keepRunning = handler(argc, argv);
		return true;
	}
	// A miss in both tables makes executeLine report the word as unknown.
	if (!hasVar(argv[0]))
		return false;
	keepRunning = true;
	if (argc == 1) {
		printVar(argv[0]);
	} else if (argc == 2 && setVar(argv[0], argv[1])) {
		printVar(argv[0]);
	} else {
		if (argc == 2)
			debugPrintf("Invalid value '%s' for %s\n", argv[1], argv[0]);
		debugPrintf("Usage: %s [<value>]\n", argv[0]);
	}
	return true;
}

// --- Commands and variables -------------------------------------------------

void Debugger::registerCmd(const Common::String &name, CommandHandler handler) {
	assert(!name.empty() && handler);
	// Registering a name again replaces its handler.
	_commands[name] = std::move(handler);
}

void Debugger::registerCmd(const Common::String &name, CommandFunctor *functor) {
	assert(functor);
	// Shared, so that every copy of the wrapping handler, including the one handleCommand takes,
	// keeps the functor alive; it is deleted with the last copy.
	std::shared_ptr<CommandFunctor> owned(functor);
	registerCmd(name, [owned](int argc, const char **argv) { return (*owned)(argc, argv); });
}

bool Debugger::unregisterCmd(const Common::String &name) {
	return _commands.erase(name) > 0;
}

bool Debugger::hasCommand(const Common::String &name) const {
	return _commands.count(name) > 0;
}

Common::StringArray Debugger::commandNames() const {
	Common::StringArray names;
	for (const auto &command : _commands)
		names.push_back(command.first);
	return names;
}

void Debugger::registerVar(const Common::String &name, int *variable) {
	assert(variable);
	// Only the pointer is stored, so the variable must stay valid while it is registered;
	// registering the name again replaces the entry, whatever its type.
	_vars[name] = variable;
}

void Debugger::registerVar(const Common::String &name, uint32 *variable) {
	assert(variable);
	_vars[name] = variable;
}

void Debugger::registerVar(const Common::String &name, bool *variable) {
	assert(variable);
	_vars[name] = variable;
}

void Debugger::registerVar(const Common::String &name, Common::String *variable) {
	assert(variable);
	_vars[name] = variable;
}

bool Debugger::hasVar(const Common::String &name) const {
	return _vars.count(name) > 0;
}

void Debugger::printVar(const Common::String &name) {
	auto var = _vars.find(name);
	if (var == _vars.end())
		return;
	const char *n = name.c_str();
	// Exactly one alternative matches, chosen by the type the variable was registered with.
	if (int *const *i = std::get_if<int *>(&var->second))
		debugPrintf("%s = %d\n", n, **i);
	else if (uint32 *const *u = std::get_if<uint32 *>(&var->second))
		debugPrintf("%s = %u (0x%x)\n", n, **u, **u);
	else if (bool *const *b = std::get_if<bool *>(&var->second))
		debugPrintf("%s = %s\n", n, **b ? "true" : "false");
	else if (Common::String *const *s = std::get_if<Common::String *>(&var->second))
		debugPrintf("%s = \"%s\"\n", n, (*s)->c_str());
}

// Strings take the value verbatim; the other types go through the console's parsers.
bool Debugger::setVar(const Common::String &name, const char *value) {
	auto var = _vars.find(name);
	if (var == _vars.end())
		return false;
	// Parsed into a temporary first: a malformed value leaves the variable as it was.
	if (int *const *i = std::get_if<int *>(&var->second)) {
		int parsed;
		if (!parseConsoleInt(value, parsed))
			return false;
		**i = parsed;
	} else if (uint32 *const *u = std::get_if<uint32 *>(&var->second)) {
		uint32 parsed;
		if (!parseConsoleUint(value, parsed))
			return false;
		**u = parsed;
	} else if (bool *const *b = std::get_if<bool *>(&var->second)) {
		bool parsed;
		if (!parseBool(value, parsed))
			return false;
		**b = parsed;
	} else if (Common::String *const *s = std::get_if<Common::String *>(&var->second)) {
		**s = value;
	}
	return true;
}

// --- Output and input -------------------------------------------------------

void Debugger::debugPrintf(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	Common::String text = Common::String::vformat(fmt, args);
	va_end(args);
	// When a sink is set it takes all output in place of standard output.
	if (_output)
		_output(text.c_str());
	else
		writeToStdout(text.c_str());
}

void Debugger::setOutput(OutputSink sink) {
	_output = std::move(sink);
}

Common::StringArray Debugger::splitArguments(const Common::String &line) {
	Common::StringArray args;
	const char *p = line.c_str();
	for (;;) {
		while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
			p++;
		if (!*p)
			break;
		Common::String arg;
		// A word may mix plain and quoted parts (name="two words"); an
		// unterminated quote runs to the end of the line.
		while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
			if (*p == '"') {
				const char *close = strchr(p + 1, '"');
				const char *end = close ? close : p + strlen(p);
				// Example: `set name="two words" x` yields set, name=two words and x; `""` alone
				// yields one empty word.
				arg += Common::String(p + 1, end);
				p = close ? close + 1 : end;
			} else {
				arg += *p++;
			}
		}
		args.push_back(arg);
	}
	return args;
}

bool Debugger::executeLine(const Common::String &line) {
	Common::StringArray args = splitArguments(line);
	if (args.empty())
		return true;
	std::vector<const char *> argv;
	for (const Common::String &arg : args)
		argv.push_back(arg.c_str());
	// The argv array ends with a null pointer after the last word, as a C main's argv does.
	argv.push_back(nullptr);
	bool keepRunning = true;
	if (!handleCommand((int)args.size(), argv.data(), keepRunning)) {
		// An unknown word keeps the console open.
		debugPrintf("Unknown command or variable '%s' (type 'help' for the list)\n", argv[0]);
		return true;
	}
	return keepRunning;
}

// --- Built-in commands ------------------------------------------------------

bool Debugger::cmdHelp(int argc, const char **argv) {
	debugPrintf("Commands:\n%s", wrapNames(commandNames()).c_str());
	if (!_vars.empty()) {
		Common::StringArray names;
		for (const auto &var : _vars)
			names.push_back(var.first);
		debugPrintf("Variables (type a name to see its value, a name and a value to set it):\n%s",
		            wrapNames(names).c_str());
	}
	debugPrintf("'exit' or 'continue' closes the console and resumes the game.\n");
	return true;
}

bool Debugger::cmdExit(int argc, const char **argv) {
	return false;
}

bool Debugger::cmdDebugLevel(int argc, const char **argv) {
	int level;
	if (argc == 1) {
		debugPrintf("Debug level: %d\n", DebugMan.getDebugLevel());
	} else if (argc == 2 && parseConsoleInt(argv[1], level) && level >= -1) {
		DebugMan.setDebugLevel(level);
		debugPrintf("Debug level set to %d\n", level);
	} else {
		debugPrintf("Usage: %s [<level>]  (-1 turns debug output off)\n", argv[0]);
	}
	return true;
}

bool Debugger::cmdDebugFlagEnable(int argc, const char **argv) {
	return changeDebugFlags(argc, argv, true);
}

bool Debugger::cmdDebugFlagDisable(int argc, const char **argv) {
	return changeDebugFlags(argc, argv, false);
}

bool Debugger::changeDebugFlags(int argc, const char **argv, bool enable) {
	if (argc != 2) {
		debugPrintf("Usage: %s <mask|name|all>\n", argv[0]);
		return true;
	}
	uint32 mask = 0;
	const Common::String what(argv[1]);
	// "all" is tried first, then a number, then a channel name.
	if (what.equalsIgnoreCase("all")) {
		mask = 0xFFFFFFFF;
	} else if (!parseConsoleUint(argv[1], mask)) {
		uint count = 0;
		const Common::DebugManager::Channel *channels = DebugMan.channels(count);
		// Names match ignoring case; when several channels share a name, the last one's mask is
		// used.
		for (uint i = 0; i < count; i++)
			if (channels[i].name && what.equalsIgnoreCase(channels[i].name))
				mask = channels[i].mask;
		// A name with no match leaves the mask at 0; so does a channel whose mask is 0.
		if (!mask) {
			debugPrintf("Unknown debug channel '%s'\n", argv[1]);
			debugPrintf("Usage: %s <mask|name|all>\n", argv[0]);
			return true;
		}
	}
	if (enable)
		DebugMan.enableChannels(mask);
	else
		DebugMan.disableChannels(mask);
	// Prints the whole enabled mask after the change.
	debugPrintf("Enabled debug channels: 0x%08x\n", DebugMan.getEnabledChannels());
	return true;
}

bool Debugger::cmdDebugFlagList(int argc, const char **argv) {
	uint count = 0;
	const Common::DebugManager::Channel *channels = DebugMan.channels(count);
	// '+' marks an enabled channel; a missing name or description prints as empty.
	for (uint i = 0; i < count; i++)
		debugPrintf("%c %-20s 0x%08x  %s\n", DebugMan.isChannelEnabled(channels[i].mask) ? '+' : '-',
		            channels[i].name ? channels[i].name : "", channels[i].mask,
		            channels[i].description ? channels[i].description : "");
	if (count == 0)
		debugPrintf("No named debug channels; give masks as numbers (debugflag_enable 0x10)\n");
	debugPrintf("Enabled debug channels: 0x%08x\n", DebugMan.getEnabledChannels());
	return true;
}

} // namespace GUI
