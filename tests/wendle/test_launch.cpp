// The plug-in as the launcher runs it: quarnel loads wendle.so, detects the
// game folder, shows the logo and the title headless, and ends normally.

#include "wendle_fixtures.h"

#include <sys/wait.h>

#include <cstdlib>

using namespace WendleTest;

namespace {

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes any path or argument through as one
// word.
std::string shellQuoted(const std::string &text) {
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

class WendleLaunch : public EngineFixture {
protected:
	// Runs the executable as a separate process through the shell with a 400-frame headless run.
	// Stdout is discarded, stdin is empty and stderr goes to a file in the game folder, which is
	// read back into err even when the run fails. Returns the exit status, or -1 when the process
	// did not exit normally, for example when a signal killed it.
	int launch(std::string &err) {
		const std::vector<std::string> args = {"--headless", "--config", (folder.path() / "quarnel.ini").string(),
		                                       "--savepath", (folder.path() / "saves").string(), "--plugins",
		                                       QUARNEL_TEST_PLUGIN_DIR, "--engine", "wendle", "--gameid", "olm",
		                                       "--frames", "400", folder.str()};
		const std::string errFile = (folder.path() / "stderr.txt").string();
		std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
		for (const std::string &arg : args)
			command += " " + shellQuoted(arg);
		command += " >/dev/null 2>" + shellQuoted(errFile) + " </dev/null";
		const int raw = std::system(command.c_str());
		err = TestSupport::readFile(errFile);
		return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}
};

TEST_F(WendleLaunch, ShowsTheLogoAndTheTitleAndEndsNormally) {
	writeGame({assign(0x00, 6)});
	std::string err;
	EXPECT_EQ(launch(err), 0) << err;
	// A zero exit alone can hide sanitizer reports, so their output is searched for as well.
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

TEST_F(WendleLaunch, AFolderWithoutTheScriptIsNoWendleGame) {
	write("program/readme.txt", "x");
	std::string err;
	EXPECT_NE(launch(err), 0) << err;
}

} // namespace
