/*
 * The fixture puts config, saves and the game folder under a per-test temporary home and builds
 * one argument list for two ways of running. launch() calls runLauncher in this process and
 * captures only stdout. launchProcess() runs the built executable through the shell, with standard
 * input, output and error redirected to files that are read back afterwards. SetUp creates the
 * game folder before any launch, because the folder is always passed as the last argument.
 */
#include <gtest/gtest.h>

#include "launcher.h"
#include "support/tempdir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The test engine's console driven through the launcher: --debugger-script
// in this process, and the executable for what reads standard input.

namespace {

namespace fs = std::filesystem;

// Counts matches that do not overlap, because each search restarts just past the previous match;
// for example "aaaa" searched for "aa" gives 2, not 3.
size_t countOf(const std::string &text, const std::string &what) {
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		count++;
	return count;
}

// Makes one shell word by wrapping the argument in single quotes and turning each embedded quote
// into '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s'.
std::string shellQuoted(const std::string &arg) {
	std::string q = "'";
	for (char c : arg)
		q += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return q + "'";
}

class DebuggerScriptTest : public testing::Test {
protected:
	void SetUp() override { fs::create_directories(gameDir()); }

	fs::path gameDir() const { return home.path() / "game"; }

	std::vector<std::string> arguments(const std::vector<std::string> &extra) const {
		std::vector<std::string> args = {"--headless", "--config", (home.path() / "quarnel.ini").string(),
		                                 "--savepath", (home.path() / "saves").string(), "--plugins",
		                                 QUARNEL_TEST_TESTENGINE_DIR, "--engine", "testengine", "--gameid", "tgame"};
		// Extra options come after the fixed ones and before the game folder, which is appended
		// last as the positional path.
		args.insert(args.end(), extra.begin(), extra.end());
		args.push_back(gameDir().string());
		return args;
	}

	/** Runs the launcher in this process; returns the exit status, stdout in `out`. */
	int launch(const std::vector<std::string> &extra, std::string &out) {
		std::vector<std::string> args = arguments(extra);
		// runLauncher gets a conventional argv, so a program name fills slot 0 ahead of the
		// options.
		args.insert(args.begin(), "quarnel");
		std::vector<char *> argv;
		// The pointers point into the strings held by `args`, which stays alive until runLauncher
		// returns.
		for (std::string &arg : args)
			argv.push_back(arg.data());
		// The null terminator follows the convention for argv; the count passed alongside does not
		// include it.
		argv.push_back(nullptr);
		// Only stdout is captured, so anything the launcher writes to stderr is not seen by these
		// assertions.
		testing::internal::CaptureStdout();
		int status = Launcher::runLauncher((int)args.size(), argv.data());
		out = testing::internal::GetCapturedStdout();
		return status;
	}

	/** Runs the executable with standard input from `stdinFile`; returns the exit status. */
	int launchProcess(const std::vector<std::string> &extra, const fs::path &stdinFile, std::string &out,
	                  std::string &err) {
		fs::path outFile = home.path() / "stdout.txt", errFile = home.path() / "stderr.txt";
		std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
		for (const std::string &arg : arguments(extra))
			command += " " + shellQuoted(arg);
		// The redirections are quoted in the same way as the arguments, so temporary paths that
		// contain spaces or quotes still work.
		command += " <" + shellQuoted(stdinFile.string()) + " >" + shellQuoted(outFile.string()) + " 2>" +
		           shellQuoted(errFile.string());
		int raw = std::system(command.c_str());
		out = TestSupport::readFile(outFile);
		err = TestSupport::readFile(errFile);
		// std::system returns a wait status, and only a normal exit yields a code; a run killed by
		// a signal maps to -1, which can never pass a check for 0.
		return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}

	// Owns the temporary directory that every path used by a test lives under.
	TestSupport::TempDir home;
};

TEST_F(DebuggerScriptTest, ScriptCommandsRunAtTheFirstFrameUntilOneClosesTheConsole) {
	// The script holds a comment line, a bare setframe and one with trailing text (each expected
	// to print the usage), an unknown command, then quitgame followed by a line that must never
	// run.
	fs::path script = home.write("console.txt", "# set the counter, then leave the game\n"
	                                            "frame\n"
	                                            "setframe 7\n"
	                                            "frame\n"
	                                            "setframe\n"
	                                            "setframe 12abc\n"
	                                            "teleport\n"
	                                            "quitgame\n"
	                                            "setframe 99\n");
	std::string out;
	// Without quitgame the run would last 500 frames.
	ASSERT_EQ(launch({"--frames", "500", "--debugger-script", script.string()}, out), 0);
	// "Frame 0" as the first reply shows that the script runs before any frame has advanced the
	// counter.
	EXPECT_NE(out.find("Frame 0\nFrame set to 7\nFrame 7\n"), std::string::npos) << out;
	// Both "setframe" with no number and "setframe 12abc" are refused, so the usage line appears
	// exactly twice.
	EXPECT_EQ(countOf(out, "Usage: setframe <frame number>\n"), 2u) << out;
	EXPECT_NE(out.find("'teleport'"), std::string::npos) << out;
	// Nothing after the command that closed the console ran.
	EXPECT_EQ(out.find("99"), std::string::npos) << out;
}

TEST_F(DebuggerScriptTest, TheGameGoesOnWhenTheScriptEndsAndCtrlAltDReadsTheRest) {
	// Ctrl+Alt+D at 35 ms reopens the console on the rest of the script
	// (standard input is not a terminal here).
	fs::path script = home.write("console.txt", "setframe 100\nexit\nframe\n");
	// The input script's "35 key C+A+d" presses Ctrl+Alt+D 35 ms into the run, while frames are
	// still going.
	fs::path input = home.write("input.txt", "35 key C+A+d\n");
	// With standard input at /dev/null, the console can only go on with the lines the script has
	// not yet consumed.
	fs::path devNull = "/dev/null";
	std::string out, err;
	ASSERT_EQ(launchProcess({"--frames", "10", "--input", input.string(), "--debugger-script", script.string()},
	                        devNull, out, err),
	          0)
	    << err;
	// rfind(..., 0) == 0 is a starts-with check: the first run prints its reply and stops at
	// "exit", and the next "frame" prints a number that begins with 10.
	ASSERT_EQ(out.rfind("Frame set to 100\nFrame 10", 0), 0u) << out;
	// A few frames ran between the two openings.
	int later = std::atoi(out.c_str() + strlen("Frame set to 100\nFrame "));
	EXPECT_GT(later, 100) << out;
	// Set to 100, the counter has advanced by at least one frame but by fewer than ten before the
	// reopened console prints it.
	EXPECT_LT(later, 110) << out;
}

TEST_F(DebuggerScriptTest, DebuggerOptionReadsTheCommandsFromStandardInput) {
	// "0x20" shows that setframe accepts hexadecimal: it becomes 32.
	fs::path commands = home.write("stdin.txt", "setframe 0x20\nframe\nquitgame\n");
	std::string out, err;
	ASSERT_EQ(launchProcess({"--frames", "500", "--debugger"}, commands, out, err), 0) << err;
	// Exact equality means nothing else reaches stdout, not even a prompt or greeting.
	EXPECT_EQ(out, "Frame set to 32\nFrame 32\n");
}

TEST_F(DebuggerScriptTest, AnUnreadableScriptIsReported) {
	std::string out, err;
	// A one-frame run is enough, because the script is read and refused before the game matters.
	EXPECT_NE(launchProcess({"--frames", "1", "--debugger-script", (home.path() / "missing.txt").string()},
	                        "/dev/null", out, err),
	          0);
	EXPECT_NE(err.find("cannot read the debugger script"), std::string::npos) << err;
}

} // namespace
