/*
 * Chooses where the engine's debugger console reads its lines, and runs it. Three pieces of
 * file-level state pick the host: a host named for one opening, the installed host, and a count of
 * live ConsoleStartHook objects that forces the terminal console while it is non-zero.
 * openEngineConsole attaches the debugger and calls runAttachedConsole, which pauses the engine
 * and calls Debugger::onFrame; onFrame in turn asks activeConsoleHost() to run the console. The
 * terminal host feeds a StdioConsoleInput to runConsoleLoop, which passes each line to
 * runConsoleLine.
 */
#include "gui/console_runner.h"

#include "common/textconsole.h"
#include "engine/engine.h"
#include "gui/debugger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace GUI {

namespace {

ConsoleHost *s_installedHost = nullptr;
/** How many launcher console requests (ConsoleStartHook) are in force. */
int s_terminalRequests = 0;
/** Set for the length of one openEngineConsole() call that names its host. */
ConsoleHost *s_hostForThisOpening = nullptr;

/** Restores the per-opening host even when a command ends in error(). */
class HostOverride {
public:
	// The previous value is saved so that nested overrides are undone in reverse order.
	explicit HostOverride(ConsoleHost *host) : _previous(s_hostForThisOpening) { s_hostForThisOpening = host; }
	~HostOverride() { s_hostForThisOpening = _previous; }
	HostOverride(const HostOverride &) = delete;
	HostOverride &operator=(const HostOverride &) = delete;

private:
	ConsoleHost *_previous;
};

bool standardInputIsTerminal() {
	return isatty(fileno(stdin)) != 0;
}

} // namespace

// --- Input -------------------------------------------------------------------

ConsoleInput::~ConsoleInput() {}

StdioConsoleInput::StdioConsoleInput(FILE *file, bool ownsFile, bool interactive)
    : _file(file), _ownsFile(ownsFile), _interactive(interactive) {}

StdioConsoleInput::~StdioConsoleInput() {
	if (_ownsFile && _file)
		fclose(_file);
}

std::unique_ptr<StdioConsoleInput> StdioConsoleInput::openFile(const Common::String &path, Common::String &problem) {
	FILE *file = fopen(path.c_str(), "r");
	if (!file) {
		problem = Common::String::format("cannot read the debugger script %s: %s", path.c_str(), strerror(errno));
		return nullptr;
	}
	return std::make_unique<StdioConsoleInput>(file, true, false);
}

bool StdioConsoleInput::readLine(Common::String &line) {
	if (_ended || !_file)
		return false;
	char *buffer = nullptr;
	size_t capacity = 0;
	// getline allocates the buffer and grows it to fit the line; the buffer is freed on both
	// paths.
	ssize_t length = getline(&buffer, &capacity, _file);
	if (length < 0) {
		free(buffer);
		// End of input, or a read error, is latched, so later calls return false without touching
		// the stream.
		_ended = true;
		return false;
	}
	// Strips "\n" and any "\r" before it, so a script with CRLF line ends gives the same commands.
	while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
		length--;
	line = Common::String(buffer, (size_t)length);
	free(buffer);
	return true;
}

const char *const kConsoleGreeting = "Debugger console: 'help' lists the commands, 'exit' resumes the game.\n";

bool runConsoleLine(Debugger &debugger, const Common::String &line) {
	const char *first = line.c_str() + strspn(line.c_str(), " \t");
	// Only leading spaces and tabs are skipped to look for '#'; the line itself is passed on
	// unchanged.
	if (!*first || *first == '#')
		return true;
	return debugger.executeLine(line);
}

bool runConsoleLoop(Debugger &debugger, ConsoleInput &input) {
	const bool prompt = input.isInteractive();
	if (prompt)
		debugger.debugPrintf("%s", kConsoleGreeting);
	for (;;) {
		if (prompt)
			debugger.debugPrintf("debug> ");
		Common::String line;
		if (!input.readLine(line)) {
			if (prompt)
				debugger.debugPrintf("\n");
			return false;
		}
		// A false result means a command closed the console.
		if (!runConsoleLine(debugger, line))
			return true;
	}
}

// --- Hosts -------------------------------------------------------------------

ConsoleHost::~ConsoleHost() {}

ConsoleHost &activeConsoleHost() {
	// The per-opening host wins; then the installed host, unless a launcher request is in force;
	// then the terminal.
	if (s_hostForThisOpening)
		return *s_hostForThisOpening;
	if (s_installedHost && s_terminalRequests == 0)
		return *s_installedHost;
	return TerminalConsole::instance();
}

void setConsoleHost(ConsoleHost *host) {
	s_installedHost = host;
}

ConsoleHost *installedConsoleHost() {
	return s_installedHost;
}

TerminalConsole &TerminalConsole::instance() {
	// Created on first use and kept for the rest of the process.
	static TerminalConsole console;
	return console;
}

bool TerminalConsole::openScript(const Common::String &path, Common::String &problem) {
	// A failed open leaves _script null and drops any earlier script.
	_script = StdioConsoleInput::openFile(path, problem);
	return _script != nullptr;
}

void TerminalConsole::reset() {
	_script.reset();
	_readStandardInput = false;
}

void TerminalConsole::runFrom(Debugger &debugger, ConsoleInput &input) {
	runConsoleLoop(debugger, input);
}

void TerminalConsole::runConsole(Debugger &debugger) {
	if (standardInputIsTerminal()) {
		StdioConsoleInput in(stdin, false, true);
		runFrom(debugger, in);
	} else if (_script && !_script->ended()) {
		runFrom(debugger, *_script);
	} else if (_readStandardInput) {
		StdioConsoleInput in(stdin, false, false);
		runFrom(debugger, in);
	} else {
		warning("The debugger console needs a terminal on standard input (or --debugger-script FILE)");
	}
}

void TerminalConsole::runLauncherInput(Debugger &debugger) {
	if (_script) {
		runFrom(debugger, *_script);
	} else {
		StdioConsoleInput in(stdin, false, standardInputIsTerminal());
		runFrom(debugger, in);
	}
}

// --- Opening -----------------------------------------------------------------

void openEngineConsole(Engine &engine, ConsoleHost *host) {
	Debugger *debugger = engine.getDebugger();
	if (!debugger) {
		warning("This game has no debugger console");
		return;
	}
	// A command that runs game code may poll events; Ctrl+Alt+D there must
	// not open a second console inside the first.
	if (debugger->isRunning())
		return;
	// Held until return, so activeConsoleHost() sees `host` during the run and the earlier value
	// afterwards.
	HostOverride chosenHost(host);
	// An entry the engine attached with is kept: it runs first.
	if (!debugger->isActive())
		debugger->attach();
	runAttachedConsole(engine);
}

void runAttachedConsole(Engine &engine) {
	Debugger *debugger = engine.getDebugger();
	if (!debugger || !debugger->isActive() || debugger->isRunning())
		return;
	// The token is held until onFrame returns, which keeps the engine paused while the console
	// runs.
	PauseToken pause = engine.pauseEngine();
	debugger->onFrame();
}

ConsoleStartHook::ConsoleStartHook() {
	s_terminalRequests++;
}

ConsoleStartHook::~ConsoleStartHook() {
	s_terminalRequests--;
}

void ConsoleStartHook::LauncherInputHost::runConsole(Debugger &debugger) {
	TerminalConsole::instance().runLauncherInput(debugger);
}

void ConsoleStartHook::periodicCheck() {
	if (_opened || !g_engine || !g_engine->getDebugger())
		return;
	// Set before opening, so the check fires only once, even when a command polls events again
	// from inside the console.
	_opened = true;
	openEngineConsole(*g_engine, &_host);
}

} // namespace GUI
