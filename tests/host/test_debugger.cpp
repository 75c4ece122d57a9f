/*
 * Tests the GUI::Debugger console and what surrounds it: argument splitting, number parsing,
 * command dispatch and usage text, registered variables, the built-in debug level and channel
 * commands, output redirection, the line-reading console loop, and how an engine owns and opens
 * its console. RecordingConsole is the shared test console: it registers three commands, sends
 * debugPrintf output into a string, and run() executes one line and returns what that line
 * printed. Engine tests install a scripted ConsoleHost through GUI::setConsoleHost, so opening the
 * console feeds fixed lines to runConsoleLoop and records the pause and active state found at that
 * moment. Fixtures that touch global state (DebugMan, ConfMan, g_system, the log sink, the console
 * host) put it back in TearDown.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "backend/headless/headless_system.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "engine_fake_system.h"
#include "gui/console_runner.h"
#include "gui/debugger.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/** A console with a few commands of the kinds engines register, its output captured. */
class RecordingConsole : public GUI::Debugger {
public:
	// Registers commands in three styles: WRAP_METHOD, object plus member pointer, and a lambda.
	// The lambda "close" returns false, so running it closes the console. `destroyed` may be null;
	// when given, it lets a test see the moment the engine deletes this console.
	explicit RecordingConsole(bool *destroyed = nullptr) : _destroyed(destroyed) {
		registerCmd("echo", WRAP_METHOD(RecordingConsole, cmdEcho));
		registerCmd("jump", this, &RecordingConsole::cmdJump);
		registerCmd("close", [](int, const char **) { return false; });
		setOutput([this](const char *text) { output += text; });
	}
	// The flag's storage must outlive the console, since this write happens whenever its owner
	// deletes it.
	~RecordingConsole() override {
		if (_destroyed)
			*_destroyed = true;
	}

	/** Runs one line and returns what it printed. */
	std::string run(const char *line, bool *keepOpen = nullptr) {
		// Clearing first makes the returned text hold only this line's output; text printed
		// outside run() stays in `output` until the next run.
		output.clear();
		// The test expects true while the console should stay open and false once a command asked
		// it to close.
		bool open = executeLine(line);
		if (keepOpen)
			*keepOpen = open;
		return output;
	}

	// Argv of the latest echo, argv[0] included; target keeps -1 until a jump succeeds.
	std::vector<std::string> lastArgs;
	int target = -1;
	std::string output;

private:
	// Copies every argument into std::string so tests can compare after the argv storage is gone.
	bool cmdEcho(int argc, const char **argv) {
		lastArgs.assign(argv, argv + argc);
		return true;
	}
	// A command in the style engines write: one number, usage on anything else,
	// closes the console when it changed the game.
	bool cmdJump(int argc, const char **argv) {
		int value = 0;
		// Anything but exactly one argument, or a value parseConsoleInt rejects, prints usage
		// naming argv[0] and leaves target alone; "jump 1 2" has argc 3 and fails here.
		if (argc != 2 || !GUI::parseConsoleInt(argv[1], value)) {
			debugPrintf("Usage: %s <room>\n", argv[0]);
			return true;
		}
		target = value;
		// False closes the console, as a command that changed the game state does.
		return false;
	}

	// Not owned; null means nobody is told about destruction.
	bool *_destroyed;
};

// --- Argument splitting --------------------------------------------------------

struct SplitCase {
	// Used only to name the generated test case.
	const char *name;
	const char *line;
	std::vector<std::string> args;
};

class SplitArgumentsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentsTest, SplitsAtBlanksAndKeepsQuotedSpaces) {
	// Called without an instance. The cases show blanks and tabs separate arguments, quotes group
	// but are dropped, a quote may join text on both sides ("name=\"a b\"c" becomes "name=a bc"),
	// empty quotes give an empty argument, an unclosed quote runs to the end and a trailing CR LF
	// is dropped.
	Common::StringArray args = GUI::Debugger::splitArguments(GetParam().line);
	std::vector<std::string> got;
	for (const Common::String &arg : args)
		got.emplace_back(arg.c_str());
	EXPECT_EQ(got, GetParam().args) << "line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitArgumentsTest,
    testing::Values(SplitCase{"Plain", "get 5", {"get", "5"}},
                    SplitCase{"Blanks", "  spaced   out\t\targs  ", {"spaced", "out", "args"}},
                    SplitCase{"QuotedWords", "say \"two words\" 3", {"say", "two words", "3"}},
                    SplitCase{"QuoteInsideAWord", "name=\"a b\"c", {"name=a bc"}},
                    SplitCase{"EmptyQuotes", "set \"\" x", {"set", "", "x"}},
                    SplitCase{"UnclosedQuote", "open \"runs to the end", {"open", "runs to the end"}},
                    SplitCase{"LineEnd", "line end\r\n", {"line", "end"}}, SplitCase{"OnlyBlanks", "   ", {}},
                    SplitCase{"Empty", "", {}}),
                         TestSupport::CaseName{});

// Echo prints nothing, so run() returns an empty string, and the quoted pair arrives as one
// argument.
TEST(DebuggerTest, HandlerGetsTheCommandNameAsArgvZeroAndQuotedArgumentsWhole) {
	RecordingConsole console;
	bool open = false;
	EXPECT_EQ(console.run("echo one \"two three\"", &open), "");
	EXPECT_TRUE(open);
	EXPECT_EQ(console.lastArgs, (std::vector<std::string>{"echo", "one", "two three"}));
}

// --- Numbers -------------------------------------------------------------------

struct NumberCase {
	// For each text: whether parseConsoleInt and parseConsoleUint accept it, and the value each
	// should store.
	const char *text;
	bool intOk;
	int intValue;
	bool uintOk;
	uint32 uintValue;
};

class ConsoleNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ConsoleNumberTest, AcceptsOnlyWholeDecimalOrHexNumbersInRange) {
	const NumberCase &c = GetParam();
	// Seeding 12345 lets the test check that a rejected text leaves the output variable untouched.
	int i = 12345;
	uint32 u = 12345;
	EXPECT_EQ(GUI::parseConsoleInt(c.text, i), c.intOk) << c.text;
	EXPECT_EQ(GUI::parseConsoleUint(c.text, u), c.uintOk) << c.text;
	EXPECT_EQ(i, c.intOk ? c.intValue : 12345) << c.text;
	EXPECT_EQ(u, c.uintOk ? c.uintValue : 12345u) << c.text;
}

// "0x2D0" is 2*256 + 13*16 = 720; "4294967295" fits only uint32; "4294967296" overflows both;
// "-2147483648" fits only int. A leading '+', leading blank or trailing junk is rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleNumberTest,
    testing::Values(NumberCase{"42", true, 42, true, 42}, NumberCase{"-1", true, -1, false, 0},
                    NumberCase{"0x2D0", true, 720, true, 720}, NumberCase{"0XfF", true, 255, true, 255},
                    NumberCase{"4294967295", false, 0, true, 0xFFFFFFFFu},
                    NumberCase{"4294967296", false, 0, false, 0}, NumberCase{"-2147483648", true, INT32_MIN, false, 0},
                    NumberCase{"", false, 0, false, 0}, NumberCase{"abc", false, 0, false, 0},
                    NumberCase{"19x", false, 0, false, 0}, NumberCase{"1.5", false, 0, false, 0},
                    NumberCase{"0x", false, 0, false, 0}, NumberCase{"--1", false, 0, false, 0},
                    NumberCase{"+3", false, 0, false, 0}, NumberCase{" 3", false, 0, false, 0}),
                         TestSupport::nameBy(
                             [](const NumberCase &c) { return "text_" + TestSupport::spelledName(c.text); }));

// --- Commands, usage, unknown names ---------------------------------------------

TEST(DebuggerTest, MissingOrMalformedArgumentsPrintTheUsageAndKeepTheConsoleOpen) {
	RecordingConsole console;
	// No argument, a word, trailing junk, two arguments, and an empty quoted argument that splits
	// to "" and then fails parsing.
	const char *const badLines[] = {"jump", "jump abc", "jump 12x", "jump 1 2", "jump \"\""};
	for (const char *line : badLines) {
		bool open = false;
		EXPECT_EQ(console.run(line, &open), "Usage: jump <room>\n") << line;
		EXPECT_TRUE(open) << line;
		EXPECT_EQ(console.target, -1) << line;
	}
}

TEST(DebuggerTest, ACommandReturningFalseClosesTheConsole) {
	RecordingConsole console;
	bool open = true;
	// Hex is accepted here too: 0x10 stores 16, and the successful jump closes the console.
	console.run("jump 0x10", &open);
	EXPECT_FALSE(open);
	EXPECT_EQ(console.target, 16);
	// "exit" and "continue" are built in; "close" is the lambda RecordingConsole registers.
	for (const char *line : {"exit", "continue", "close"}) {
		open = true;
		console.run(line, &open);
		EXPECT_FALSE(open) << line;
	}
	// Nothing typed is not a command: the console stays.
	EXPECT_TRUE(console.executeLine("   "));
}

TEST(DebuggerTest, UnknownCommandPrintsOneLineAndKeepsTheConsoleOpen) {
	RecordingConsole console;
	bool open = false;
	// The unknown name must appear quoted, on a single output line.
	std::string out = console.run("frobnicate 1 2", &open);
	EXPECT_TRUE(open);
	EXPECT_NE(out.find("'frobnicate'"), std::string::npos) << out;
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
	// Names are exact: case matters.
	EXPECT_NE(console.run("ECHO").find("'ECHO'"), std::string::npos);
}

TEST(DebuggerTest, HelpListsBuiltInAndRegisteredCommandsAndVariables) {
	RecordingConsole console;
	int speed = 3;
	// The console keeps a pointer to `speed`, so the variable must stay alive while help or the
	// name runs.
	console.registerVar("speed_factor", &speed);
	std::string out = console.run("help");
	for (const char *name : {"help", "exit", "continue", "debuglevel", "debugflag_enable", "debugflag_disable",
	                         "debugflag_list", "echo", "jump", "close", "speed_factor"})
		EXPECT_NE(out.find(name), std::string::npos) << name << " missing from:\n" << out;
	for (const char *heading : {"Commands:", "Variables"})
		EXPECT_NE(out.find(heading), std::string::npos) << out;
	// The listing wraps for an 80-column terminal.
	size_t start = 0;
	// Measures every line between newlines; the last line, with no newline, runs to out.size().
	// Each must be at most 78 characters.
	while (start < out.size()) {
		size_t end = out.find('\n', start);
		EXPECT_LE((end == std::string::npos ? out.size() : end) - start, 78u);
		start = end == std::string::npos ? out.size() : end + 1;
	}
}

TEST(DebuggerTest, RegisteringAgainReplacesAndUnregisterRemoves) {
	RecordingConsole console;
	// Registering a name that exists replaces its handler; the lambda captures the console by
	// reference to print through it.
	console.registerCmd("echo", [&console](int, const char **) {
		console.debugPrintf("replaced\n");
		return true;
	});
	EXPECT_EQ(console.run("echo x"), "replaced\n");
	EXPECT_TRUE(console.unregisterCmd("echo"));
	EXPECT_FALSE(console.hasCommand("echo"));
	// A second unregister finds nothing and returns false.
	EXPECT_FALSE(console.unregisterCmd("echo"));
	EXPECT_NE(console.run("echo").find("'echo'"), std::string::npos);
}

// --- Variables ------------------------------------------------------------------

TEST(DebuggerTest, VariablesPrintWithTheirNameAndSetFromTheConsole) {
	// The expected text shows ints in decimal, uint32 in decimal with hex in parentheses, bools
	// set from words like "on" or digits, and strings printed in quotes after being set from one
	// quoted argument.
	RecordingConsole console;
	int level = 2;
	uint32 flags = 0;
	bool night = false;
	Common::String name = "start";
	console.registerVar("level", &level);
	console.registerVar("flags", &flags);
	console.registerVar("night", &night);
	console.registerVar("name", &name);

	EXPECT_EQ(console.run("level"), "level = 2\n");
	EXPECT_EQ(console.run("level -7"), "level = -7\n");
	EXPECT_EQ(level, -7);
	EXPECT_EQ(console.run("flags 0x2D0"), "flags = 720 (0x2d0)\n");
	EXPECT_EQ(flags, 720u);
	EXPECT_EQ(console.run("night on"), "night = true\n");
	EXPECT_TRUE(night);
	EXPECT_EQ(console.run("night 0"), "night = false\n");
	EXPECT_EQ(console.run("name \"two words\""), "name = \"two words\"\n");
	EXPECT_EQ(name, "two words");
}

TEST(DebuggerTest, AMalformedVariableValuePrintsUsageAndLeavesTheValue) {
	RecordingConsole console;
	int level = 2;
	uint32 flags = 5;
	bool night = true;
	console.registerVar("level", &level);
	console.registerVar("flags", &flags);
	console.registerVar("night", &night);
	// Each line fails for a different reason: trailing junk, an int overflow, a negative unsigned,
	// a word that is not a bool, and two values.
	struct {
		const char *line;
		const char *usage;
	} const cases[] = {{"level 2x", "Usage: level [<value>]\n"},
	                   {"level 99999999999", "Usage: level [<value>]\n"},
	                   {"flags -1", "Usage: flags [<value>]\n"},
	                   {"night maybe", "Usage: night [<value>]\n"},
	                   {"level 1 2", "Usage: level [<value>]\n"}};
	for (const auto &c : cases) {
		bool open = false;
		std::string out = console.run(c.line, &open);
		EXPECT_TRUE(open) << c.line;
		EXPECT_NE(out.find(c.usage), std::string::npos) << c.line << ": " << out;
	}
	// The starting values are unchanged after every failed line.
	EXPECT_EQ(level, 2);
	EXPECT_EQ(flags, 5u);
	EXPECT_TRUE(night);
}

// --- Built-in debug commands ----------------------------------------------------

class DebuggerDebugStateTest : public testing::Test {
protected:
	// Saves the global debug level and channel mask, then disables all channels so each test
	// starts with none enabled.
	void SetUp() override {
		_level = DebugMan.getDebugLevel();
		_channels = DebugMan.getEnabledChannels();
		DebugMan.disableAllChannels();
	}
	// Disabling before re-enabling keeps channels a test turned on from staying alongside the
	// saved ones.
	void TearDown() override {
		DebugMan.setDebugLevel(_level);
		DebugMan.disableAllChannels();
		DebugMan.enableChannels(_channels);
	}

	// Constructed with the fixture, before SetUp runs.
	RecordingConsole console;

private:
	// Placeholders; SetUp overwrites both before any test body runs.
	int _level = -1;
	uint32 _channels = 0;
};

TEST_F(DebuggerDebugStateTest, DebugLevelShowsSetsAndRefusesMalformedLevels) {
	DebugMan.setDebugLevel(-1);
	EXPECT_EQ(console.run("debuglevel"), "Debug level: -1\n");
	EXPECT_EQ(console.run("debuglevel 5"), "Debug level set to 5\n");
	EXPECT_EQ(DebugMan.getDebugLevel(), 5);
	// "-2" is refused even though -1 is a valid stored level, as shown by the first lines.
	for (const char *line : {"debuglevel five", "debuglevel -2", "debuglevel 1 2"}) {
		// rfind with start 0 returns 0 only when the output begins with the usage text.
		EXPECT_EQ(console.run(line).rfind("Usage: debuglevel", 0), 0u) << line;
		EXPECT_EQ(DebugMan.getDebugLevel(), 5) << line;
	}
}

TEST_F(DebuggerDebugStateTest, DebugFlagsTakeMasksNamesOrAll) {
	// Channel 0x20 is "scripts": enabling 0x3 gives 0x03, enabling SCRIPTS by name ORs in 0x20 for
	// 0x23, and disabling 1 clears bit 0, leaving 0x22.
	DebugMan.addDebugChannel(0x20, "scripts", "Script tracing");
	EXPECT_EQ(console.run("debugflag_enable 0x3"), "Enabled debug channels: 0x00000003\n");
	EXPECT_EQ(console.run("debugflag_enable SCRIPTS"), "Enabled debug channels: 0x00000023\n");
	EXPECT_EQ(console.run("debugflag_disable 1"), "Enabled debug channels: 0x00000022\n");
	std::string list = console.run("debugflag_list");
	EXPECT_NE(list.find("+ scripts"), std::string::npos) << list;
	EXPECT_NE(list.find("Script tracing"), std::string::npos) << list;
	EXPECT_EQ(console.run("debugflag_disable all"), "Enabled debug channels: 0x00000000\n");

	// An unknown name prints both an error naming it and the usage line.
	std::string out = console.run("debugflag_enable nosuch");
	EXPECT_NE(out.find("Unknown debug channel 'nosuch'"), std::string::npos) << out;
	EXPECT_NE(out.find("Usage: debugflag_enable <mask|name|all>"), std::string::npos) << out;
	EXPECT_EQ(console.run("debugflag_disable"), "Usage: debugflag_disable <mask|name|all>\n");
	EXPECT_EQ(DebugMan.getEnabledChannels(), 0u);
}

// --- Output ---------------------------------------------------------------------

TEST(DebuggerTest, OutputGoesToTheSinkAndBackToStandardOutputWhenCleared) {
	RecordingConsole console;
	// debugPrintf formats like printf and hands the text to the sink.
	console.debugPrintf("%s=%d\n", "x", 3);
	EXPECT_EQ(console.output, "x=3\n");

	// With the sink cleared, output goes to standard output, captured here by gtest.
	console.setOutput(nullptr);
	testing::internal::CaptureStdout();
	console.debugPrintf("to stdout %u\n", 7u);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 7\n");
}

// --- The console loop -------------------------------------------------------------

/** Console lines from memory; counts how many were read. */
class LinesInput : public GUI::ConsoleInput {
public:
	explicit LinesInput(std::vector<std::string> lines) : _lines(std::move(lines)) {}
	bool readLine(Common::String &line) override {
		// False tells runConsoleLoop that input has run out.
		if (_next >= _lines.size())
			return false;
		line = _lines[_next++].c_str();
		return true;
	}
	// Counts lines handed out, so a test can show where the loop stopped.
	size_t linesRead() const { return _next; }

private:
	std::vector<std::string> _lines;
	size_t _next = 0;
};

TEST(ConsoleLoopTest, RunsLinesUntilACommandClosesTheConsole) {
	RecordingConsole console;
	// The comment and blank lines are skipped, "echo a" runs, "jump 4" closes the console, and
	// "echo never" is never read: four lines read. True means a command closed the console.
	LinesInput input({"# a comment", "", "echo a", "jump 4", "echo never"});
	EXPECT_TRUE(GUI::runConsoleLoop(console, input));
	EXPECT_EQ(input.linesRead(), 4u);
	EXPECT_EQ(console.target, 4);
	EXPECT_EQ(console.lastArgs, (std::vector<std::string>{"echo", "a"}));
	EXPECT_EQ(console.output, "");
}

TEST(ConsoleLoopTest, EndOfInputEndsTheLoop) {
	RecordingConsole console;
	LinesInput input({"echo a", "jump"});
	// Input runs out while the console is still open, so the loop returns false; the bare "jump"
	// printed its usage on the way.
	EXPECT_FALSE(GUI::runConsoleLoop(console, input));
	EXPECT_EQ(console.output, "Usage: jump <room>\n");
}

TEST(ConsoleLoopTest, ScriptFilesAreReadLineByLineWithoutLineEnds) {
	TestSupport::TempDir dir;
	// Mixes a CR LF end, an LF end and a last line with no newline.
	auto path = dir.write("console.txt", "echo one\r\necho \"two words\"\nno-final-newline");
	Common::String problem;
	// On failure openFile returns null and writes the reason into `problem`.
	std::unique_ptr<GUI::StdioConsoleInput> input = GUI::StdioConsoleInput::openFile(path.string(), problem);
	ASSERT_TRUE(input) << problem.c_str();
	std::vector<std::string> lines;
	Common::String line;
	while (input->readLine(line))
		lines.emplace_back(line.c_str());
	EXPECT_EQ(lines, (std::vector<std::string>{"echo one", "echo \"two words\"", "no-final-newline"}));
	// ended() is true once readLine has returned false at end of file.
	EXPECT_TRUE(input->ended());

	EXPECT_FALSE(GUI::StdioConsoleInput::openFile((dir.path() / "missing.txt").string(), problem));
	// The reason text names the missing file.
	EXPECT_NE(std::string(problem.c_str()).find("missing.txt"), std::string::npos);
}

// --- The engine and its console ---------------------------------------------------

const char *const kTarget = "debuggertest";

// Minimal concrete engine; run() does nothing because tests drive the console directly.
class BareEngine : public Engine {
public:
	explicit BareEngine(OSystem *syst) : Engine(syst) {}
	Common::Error run() override { return Common::kNoError; }
};

/** A console host that runs scripted lines and notes the state it found. */
class ScriptedHost : public GUI::ConsoleHost {
public:
	explicit ScriptedHost(std::vector<std::string> lines) : _lines(std::move(lines)) {}
	// Called when the console opens: records the state seen at that moment, then runs every
	// scripted line.
	void runConsole(GUI::Debugger &debugger) override {
		runs++;
		// g_engine is checked for null before asking whether it is paused.
		pausedWhileOpen = g_engine && g_engine->isPaused();
		activeWhileOpen = debugger.isActive();
		LinesInput input(_lines);
		GUI::runConsoleLoop(debugger, input);
	}
	int runs = 0;
	bool pausedWhileOpen = false;
	bool activeWhileOpen = false;

private:
	std::vector<std::string> _lines;
};

// Collects each line passed to the log sink; tests clear it before use.
std::vector<std::string> g_warnings;

void collectWarning(const char *line) {
	g_warnings.push_back(line);
}

class EngineConsoleTest : public testing::Test {
protected:
	// keys is registered as an event source so pressCtrlAltD can inject key events; the engine is
	// built on the fake system.
	void SetUp() override {
		ConfMan.setActiveDomain(kTarget);
		system = std::make_unique<EngineFakes::FakeSystem>(dir.str());
		system->events().registerSource(&keys, false);
		engine = std::make_unique<BareEngine>(system.get());
	}
	// Clears the host and log sink first, then destroys the engine (and its console) before
	// removing the key source and destroying the system it uses.
	void TearDown() override {
		GUI::setConsoleHost(nullptr);
		Common::setLogSink(nullptr);
		engine.reset();
		system->events().unregisterSource(&keys);
		system.reset();
		ConfMan.removeGameDomain(kTarget);
		ConfMan.setActiveDomain("");
	}

	// Polls until the queue is empty so the key press is fully handled before this returns.
	void pressCtrlAltD() {
		Common::Event down(Common::EVENT_KEYDOWN);
		down.kbd = Common::KeyState(Common::KEYCODE_d, 'd', Common::KBD_CTRL | Common::KBD_ALT);
		keys.push(down);
		Common::Event event;
		while (system->events().pollEvent(event)) {
		}
	}

	TestSupport::TempDir dir;
	std::unique_ptr<EngineFakes::FakeSystem> system;
	Common::QueuedEventSource keys;
	std::unique_ptr<BareEngine> engine;
};

TEST_F(EngineConsoleTest, TheEngineDeletesItsConsole) {
	bool destroyed = false;
	// setDebugger takes ownership of the raw pointer; the engine deletes it on reset.
	engine->setDebugger(new RecordingConsole(&destroyed));
	EXPECT_FALSE(destroyed);
	engine.reset();
	EXPECT_TRUE(destroyed);
}

TEST_F(EngineConsoleTest, ASecondConsoleIsAFatalAssertion) {
	RecordingConsole *first = new RecordingConsole();
	engine->setDebugger(first);
	// Held by unique_ptr because the refused console never becomes the engine's, so the test must
	// free it.
	auto second = std::make_unique<RecordingConsole>();
	EXPECT_THROW(engine->setDebugger(second.get()), Common::FatalError);
	EXPECT_EQ(engine->getDebugger(), first);
}

TEST_F(EngineConsoleTest, CtrlAltDRunsTheConsoleWithTheGamePaused) {
	RecordingConsole *console = new RecordingConsole();
	engine->setDebugger(console);
	// "exit" closes the console after the echo, so "jump 9" never runs and target stays -1.
	ScriptedHost host({"echo from host", "exit", "jump 9"});
	GUI::setConsoleHost(&host);

	pressCtrlAltD();
	EXPECT_EQ(host.runs, 1);
	EXPECT_TRUE(host.pausedWhileOpen);
	EXPECT_TRUE(host.activeWhileOpen);
	EXPECT_EQ(console->lastArgs, (std::vector<std::string>{"echo", "from", "host"}));
	// "exit" closed it before the last line.
	EXPECT_EQ(console->target, -1);
	// After closing, the console is inactive and the game is no longer paused.
	EXPECT_FALSE(console->isActive());
	EXPECT_FALSE(engine->isPaused());
}

TEST_F(EngineConsoleTest, AnAttachEntryRunsFirstAndMayCloseAtOnce) {
	RecordingConsole *console = new RecordingConsole();
	engine->setDebugger(console);
	ScriptedHost host({"echo typed"});
	GUI::setConsoleHost(&host);

	// An attached entry runs on the next onFrame; "jump 3" closes the console at once, so the host
	// is never asked to run it.
	console->attach("jump 3");
	console->onFrame();
	EXPECT_EQ(console->target, 3);
	EXPECT_EQ(host.runs, 0);

	// This entry leaves the console open, so the host runs and its typed line replaces lastArgs.
	console->attach("echo entry");
	console->onFrame();
	EXPECT_EQ(host.runs, 1);
	EXPECT_EQ(console->lastArgs, (std::vector<std::string>{"echo", "typed"}));
	// Not attached: nothing runs.
	console->onFrame();
	EXPECT_EQ(host.runs, 1);
}

// With no console on the engine, Ctrl+Alt+D logs one warning and the host is never called.
TEST_F(EngineConsoleTest, CtrlAltDWithoutAConsoleWarns) {
	ScriptedHost host({});
	GUI::setConsoleHost(&host);
	g_warnings.clear();
	Common::setLogSink(collectWarning);
	pressCtrlAltD();
	// Cleared at once so later log lines do not land in g_warnings.
	Common::setLogSink(nullptr);
	EXPECT_EQ(host.runs, 0);
	ASSERT_EQ(g_warnings.size(), 1u);
	EXPECT_NE(g_warnings[0].find("no debugger console"), std::string::npos) << g_warnings[0];
}

TEST_F(EngineConsoleTest, TheStartHookOpensTheConsoleOnceItExists) {
	TestSupport::TempDir scriptDir;
	auto script = scriptDir.write("console.txt", "echo first\nexit\necho second\n");
	Common::String problem;
	// TerminalConsole is a single shared instance; the script stays queued in it until reset()
	// below, so other tests must not see it.
	ASSERT_TRUE(GUI::TerminalConsole::instance().openScript(script.string(), problem)) << problem.c_str();
	GUI::ConsoleStartHook hook;
	system->events().addHooks(&hook);

	Common::Event event;
	// No debugger exists yet, so this poll leaves the hook unopened.
	system->events().pollEvent(event);
	EXPECT_FALSE(hook.hasOpened());

	RecordingConsole *console = new RecordingConsole();
	engine->setDebugger(console);
	// The next poll after setDebugger opens the console: "echo first" runs, "exit" closes it, and
	// a later poll does not run "echo second".
	system->events().pollEvent(event);
	EXPECT_TRUE(hook.hasOpened());
	EXPECT_EQ(console->lastArgs, (std::vector<std::string>{"echo", "first"}));
	system->events().pollEvent(event);
	EXPECT_EQ(console->lastArgs, (std::vector<std::string>{"echo", "first"}));

	system->events().removeHooks(&hook);
	GUI::TerminalConsole::instance().reset();
}

// --- An attached console opens at the host's next check -----------------------------

/** Runs scripted lines; first it runs `comeBack`, as a command running game code would. */
class ReenteringHost : public GUI::ConsoleHost {
public:
	explicit ReenteringHost(std::function<void()> comeBack) : _comeBack(std::move(comeBack)) {}
	void runConsole(GUI::Debugger &debugger) override {
		// Every call is counted but only the first does work, so a nested open shows up as runs
		// above 1.
		if (++runs > 1)
			return;
		pausedWhileOpen = g_engine && g_engine->isPaused();
		// The cast holds because only RecordingConsole is used with this host. Taking lastArgs
		// before typed lines run shows the attached entry already ran.
		argsAtOpen = static_cast<RecordingConsole &>(debugger).lastArgs;
		// Runs the same check and presses Ctrl+Alt+D while the console is open, to try to open it
		// inside itself.
		_comeBack();
		LinesInput input({"echo typed", "exit"});
		GUI::runConsoleLoop(debugger, input);
	}
	int runs = 0;
	bool pausedWhileOpen = false;
	std::vector<std::string> argsAtOpen;

private:
	std::function<void()> _comeBack;
};

struct CheckCase {
	const char *name;
	/** One turn of the host's check: an event poll or a presented frame. */
	void (*check)(HeadlessSystem &system);
};

class AttachedConsoleTest : public testing::TestWithParam<CheckCase> {
protected:
	// The checks reach the system through g_system, so it is set before the backend starts. The
	// engine owns the console; the raw pointer stays for assertions.
	void SetUp() override {
		ConfMan.setActiveDomain(kTarget);
		system = std::make_unique<HeadlessSystem>(dir.str());
		g_system = system.get();
		system->initBackend();
		system->initSize(8, 8);
		system->getEventManager()->registerSource(&keys, false);
		engine = std::make_unique<BareEngine>(system.get());
		console = new RecordingConsole();
		engine->setDebugger(console);
	}
	void TearDown() override {
		GUI::setConsoleHost(nullptr);
		engine.reset();
		system->getEventManager()->unregisterSource(&keys);
		// g_system is cleared before the system it points to is destroyed.
		g_system = nullptr;
		system.reset();
		ConfMan.removeGameDomain(kTarget);
		ConfMan.setActiveDomain("");
	}
	void check() { GetParam().check(*system); }

	TestSupport::TempDir dir;
	std::unique_ptr<HeadlessSystem> system;
	Common::QueuedEventSource keys;
	std::unique_ptr<BareEngine> engine;
	RecordingConsole *console = nullptr;
};

TEST_P(AttachedConsoleTest, OpensOnceWithTheGamePausedAndNeverInsideItself) {
	// Inside the console: the same check again, and Ctrl+Alt+D.
	ReenteringHost host([this]() {
		check();
		Common::Event down(Common::EVENT_KEYDOWN);
		down.kbd = Common::KeyState(Common::KEYCODE_d, 'd', Common::KBD_CTRL | Common::KBD_ALT);
		keys.push(down);
		Common::Event event;
		while (system->getEventManager()->pollEvent(event)) {
		}
	});
	GUI::setConsoleHost(&host);

	// Nothing is attached yet, so the check opens nothing.
	check();
	EXPECT_EQ(host.runs, 0);

	console->attach("echo entry");
	// One check opens the console once, paused, with the entry run first; the nested check and
	// Ctrl+Alt+D inside do not reopen it.
	check();
	EXPECT_EQ(host.runs, 1);
	EXPECT_TRUE(host.pausedWhileOpen);
	EXPECT_EQ(host.argsAtOpen, (std::vector<std::string>{"echo", "entry"}));
	EXPECT_EQ(console->lastArgs, (std::vector<std::string>{"echo", "typed"}));
	EXPECT_FALSE(console->isActive());
	EXPECT_FALSE(engine->isPaused());

	// The entry was used up, so a further check does not open the console again.
	check();
	EXPECT_EQ(host.runs, 1);
}

// Runs the same test once for an event poll and once for a presented frame.
INSTANTIATE_TEST_SUITE_P(
    Checks, AttachedConsoleTest,
    testing::Values(CheckCase{"EventPoll",
                              [](HeadlessSystem &system) {
	                              Common::Event event;
	                              system.getEventManager()->pollEvent(event);
                              }},
                    CheckCase{"PresentedFrame", [](HeadlessSystem &system) { system.updateScreen(); }}),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

} // namespace
