#ifndef GUI_DEBUGGER_H
#define GUI_DEBUGGER_H

#include "common/func.h"
#include "common/str-array.h"
#include "common/str.h"
#include "common/types.h"

#include <functional>
#include <map>
#include <variant>
#include <vector>

namespace GUI {

/**
 * The debugger console of a running game. An engine subclasses it, registers
 * its commands in the constructor and installs it with Engine::setDebugger();
 * the engine base owns it from then on. The console runs modally while the
 * game is paused: opened by Ctrl+Alt+D in the window, or by the launcher's
 * --debugger / --debugger-script options.
 *
 * A command handler gets the words of the typed line (argv[0] is the command
 * name) and returns true to keep the console open, false to close it so that
 * the change it made takes effect in the game.
 *
 * A line is split at spaces and tabs; a double-quoted part is one argument
 * with its spaces kept and the quotes removed.
 */
class Debugger {
public:
	typedef std::function<bool(int argc, const char **argv)> CommandHandler;
	/** The functor form of a handler; registerCmd takes ownership of it. */
	typedef Common::Functor2<int, const char **, bool> CommandFunctor;
	typedef std::function<void(const char *text)> OutputSink;

	Debugger();
	Debugger(const Debugger &) = delete;
	Debugger &operator=(const Debugger &) = delete;

	// The virtual functions keep the slot order plug-ins are built against:
	// the destructor first, then the host's operations. New ones go last.
	virtual ~Debugger();
	/** Runs the console modally when attached; called by the host once per opening. */
	virtual void onFrame();
	/** Marks the console to open; `entry` is a command line run first when it does. */
	virtual void attach(const char *entry = nullptr);
	/** Called before the console takes input. */
	virtual void preEnter();
	/** Called after the console has closed. */
	virtual void postEnter();
	/**
	 * Runs a command or a variable access. Returns false when nothing of that
	 * name exists; otherwise `keepRunning` tells whether the console stays open.
	 */
	virtual bool handleCommand(int argc, const char **argv, bool &keepRunning);

	/** Adds or replaces a command. */
	void registerCmd(const Common::String &name, CommandHandler handler);
	void registerCmd(const Common::String &name, CommandFunctor *functor);
	template<class T>
	void registerCmd(const Common::String &name, T *object, bool (T::*method)(int, const char **)) {
		registerCmd(name, [object, method](int argc, const char **argv) { return (object->*method)(argc, argv); });
	}
	/** Removes a command; false when none had that name. */
	bool unregisterCmd(const Common::String &name);
	bool hasCommand(const Common::String &name) const;
	/** Command names in alphabetical order (for listings and completion). */
	Common::StringArray commandNames() const;

	/**
	 * Makes a variable readable and settable from the console: "name" prints
	 * it, "name value" sets it. The variable must outlive the console.
	 */
	void registerVar(const Common::String &name, int *variable);
	void registerVar(const Common::String &name, uint32 *variable);
	void registerVar(const Common::String &name, bool *variable);
	void registerVar(const Common::String &name, Common::String *variable);
	bool hasVar(const Common::String &name) const;

	/** Prints to the console's output (printf format). */
	void debugPrintf(const char *fmt, ...) GCC_PRINTF(2, 3);
	/** Where output goes; an empty function restores standard output. */
	void setOutput(OutputSink sink);
	/** The sink in use (empty: standard output), for a host that captures the output for a while. */
	const OutputSink &getOutput() const { return _output; }

	/** Splits and runs one typed line; returns whether the console stays open. */
	bool executeLine(const Common::String &line);
	/** Splits a line into arguments as the console does. */
	static Common::StringArray splitArguments(const Common::String &line);

	/** Attached: the console opens at the host's next frame, or is open now. */
	bool isActive() const { return _isActive; }
	/** The console is open (inside onFrame()); a second opening from inside it does nothing. */
	bool isRunning() const { return _isRunning; }
	/** Leaves the attached state without running the console. */
	void detach();

protected:
	/** Prints a variable's value in the console's format. */
	void printVar(const Common::String &name);

private:
	typedef std::variant<int *, uint32 *, bool *, Common::String *> VarPointer;

	bool setVar(const Common::String &name, const char *value);
	void registerBuiltIns();

	bool cmdHelp(int argc, const char **argv);
	bool cmdExit(int argc, const char **argv);
	bool cmdDebugLevel(int argc, const char **argv);
	bool cmdDebugFlagEnable(int argc, const char **argv);
	bool cmdDebugFlagDisable(int argc, const char **argv);
	bool cmdDebugFlagList(int argc, const char **argv);
	/** Shared by the two debugflag commands. */
	bool changeDebugFlags(int argc, const char **argv, bool enable);

	std::map<Common::String, CommandHandler> _commands;
	std::map<Common::String, VarPointer> _vars;
	OutputSink _output;
	bool _isActive = false;
	bool _isRunning = false;
	Common::String _entry;
};

/** Parses a whole console number: decimal, or hexadecimal after "0x"; false for anything else. */
bool parseConsoleInt(const char *text, int &value);
bool parseConsoleUint(const char *text, uint32 &value);

} // namespace GUI

/**
 * The functor for a member-function command handler, for
 * registerCmd("name", WRAP_METHOD(MyConsole, cmdName)) inside a member of MyConsole.
 */
#define WRAP_METHOD(cls, method) \
	(new ::Common::Functor2Mem<int, const char **, bool, cls>(this, &cls::method))

#endif
