#ifndef GUI_CONSOLE_RUNNER_H
#define GUI_CONSOLE_RUNNER_H

#include "common/events.h"
#include "common/str.h"

#include <cstdio>
#include <memory>

class Engine;

namespace GUI {

class Debugger;

/** Where the console's typed lines come from. */
class ConsoleInput {
public:
	virtual ~ConsoleInput();
	/** The next line without its line end; false once the input has ended. */
	virtual bool readLine(Common::String &line) = 0;
	/** Whether a person types the lines (a prompt is then shown). */
	virtual bool isInteractive() const { return false; }
};

/** Lines from a C stream: standard input or a script file. */
class StdioConsoleInput : public ConsoleInput {
public:
	/** With `ownsFile` the stream is closed with this object. */
	StdioConsoleInput(FILE *file, bool ownsFile, bool interactive);
	~StdioConsoleInput() override;
	StdioConsoleInput(const StdioConsoleInput &) = delete;
	StdioConsoleInput &operator=(const StdioConsoleInput &) = delete;

	/** Opens a script file; null with `problem` set when it cannot be read. */
	static std::unique_ptr<StdioConsoleInput> openFile(const Common::String &path, Common::String &problem);

	bool readLine(Common::String &line) override;
	bool isInteractive() const override { return _interactive; }
	bool ended() const { return _ended; }

private:
	FILE *_file;
	bool _ownsFile;
	bool _interactive;
	bool _ended = false;
};

/** What an interactive console shows when it opens. */
extern const char *const kConsoleGreeting;

/**
 * Runs one line as the console does: blank lines and lines starting with '#'
 * are skipped, so scripts can carry comments. Returns whether the console
 * stays open.
 */
bool runConsoleLine(Debugger &debugger, const Common::String &line);

/**
 * Feeds lines to an attached console until a command closes it (returns
 * true) or the input ends (returns false).
 */
bool runConsoleLoop(Debugger &debugger, ConsoleInput &input);

/**
 * What shows a console while it is open and collects its lines: the terminal
 * by default; a window presenter installs one that draws the console over the
 * game. runConsole() is modal and returns once a command closed the console
 * or no more input can come. A host that draws the text captures the
 * console's output with Debugger::setOutput() while it runs and restores the
 * previous sink afterwards.
 */
class ConsoleHost {
public:
	virtual ~ConsoleHost();
	virtual void runConsole(Debugger &debugger) = 0;
};

/**
 * The host in use: the one installed with setConsoleHost(), else the terminal
 * console. While the launcher's --debugger / --debugger-script request is in
 * force (a ConsoleStartHook exists) every opening uses the terminal console,
 * so that Ctrl+Alt+D goes on reading the script or standard input even in a
 * window.
 */
ConsoleHost &activeConsoleHost();
/** Installs a host (not owned), e.g. a window's; null restores the terminal console. */
void setConsoleHost(ConsoleHost *host);
/** The host installed with setConsoleHost(), or null. */
ConsoleHost *installedConsoleHost();

/**
 * The console on the process's terminal. When opened by Ctrl+Alt+D it reads
 * standard input if that is a terminal, else the rest of the launcher's
 * script, else standard input if the launcher was asked to read it
 * (--debugger); with none of these it warns and stays closed.
 */
class TerminalConsole : public ConsoleHost {
public:
	static TerminalConsole &instance();

	/** --debugger-script: the lines come from this file. */
	bool openScript(const Common::String &path, Common::String &problem);
	/** --debugger: standard input may be read even when it is not a terminal. */
	void setReadStandardInput(bool read) { _readStandardInput = read; }
	/** Forgets the launcher's settings (end of a run). */
	void reset();

	void runConsole(Debugger &debugger) override;
	/** The launcher's own opening: its script, else standard input. */
	void runLauncherInput(Debugger &debugger);

private:
	void runFrom(Debugger &debugger, ConsoleInput &input);

	std::unique_ptr<StdioConsoleInput> _script;
	bool _readStandardInput = false;
};

/**
 * Opens the engine's console and runs it modally with the engine paused
 * (`host` null = the active host). Does nothing while the console is already
 * open; warns when the engine installed none.
 */
void openEngineConsole(Engine &engine, ConsoleHost *host = nullptr);

/**
 * The host's check once per event poll and once per presented frame: when
 * the engine's console was attached (Debugger::attach) since, it runs now,
 * modally, with the engine paused. Does nothing while the console is open.
 */
void runAttachedConsole(Engine &engine);

/**
 * The launcher's --debugger / --debugger-script request: at the first event
 * poll where the running engine has a console, opens it on the terminal
 * console's launcher input. Engines install their console at the start of
 * run(), before their first poll.
 */
class ConsoleStartHook : public Common::EventHooks {
public:
	ConsoleStartHook();
	~ConsoleStartHook() override;
	ConsoleStartHook(const ConsoleStartHook &) = delete;
	ConsoleStartHook &operator=(const ConsoleStartHook &) = delete;

	void periodicCheck() override;
	bool hasOpened() const { return _opened; }

private:
	class LauncherInputHost : public ConsoleHost {
	public:
		void runConsole(Debugger &debugger) override;
	};

	LauncherInputHost _host;
	bool _opened = false;
};

} // namespace GUI

#endif
