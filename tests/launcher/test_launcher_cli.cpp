/*
 * Most tests run the built executable through the shell, with stdout and stderr sent to files and
 * standard input from /dev/null. They check the exit status and the exact report for missing
 * folders, unknown games, unknown engines, plugins the loader refuses, and --list-engines. Other
 * tests call parseOptions directly, checking the one-line refusal for each malformed option and
 * values read in both the "--opt value" and "--opt=value" spellings.
 */
#include <gtest/gtest.h>

#include "options.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ProcessResult {
	// Stays -1 unless the process exits normally.
	int status = -1;
	std::string out;
	std::string err;
};

// Quotes one argument for /bin/sh: the whole text goes in single quotes, and each embedded quote
// becomes '\''.
std::string shellQuoted(const std::string &arg) {
	std::string q = "'";
	for (char c : arg)
		q += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return q + "'";
}

/** Runs the built quarnel executable with `args`, capturing its output. */
ProcessResult runQuarnel(const std::vector<std::string> &args, const TestSupport::TempDir &dir) {
	std::string outFile = (dir.path() / "stdout.txt").string();
	std::string errFile = (dir.path() / "stderr.txt").string();
	std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
	for (const std::string &arg : args)
		command += " " + shellQuoted(arg);
	// Standard input comes from /dev/null, so the program can never wait on the terminal.
	command += " >" + shellQuoted(outFile) + " 2>" + shellQuoted(errFile) + " </dev/null";
	ProcessResult result;
	int raw = std::system(command.c_str());
	result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	result.out = TestSupport::readFile(outFile);
	result.err = TestSupport::readFile(errFile);
	return result;
}

class QuarnelProcessTest : public testing::Test {
protected:
	// Puts headless mode, a private config and the test plugin folder before the caller's
	// arguments, which end with the game folder.
	std::vector<std::string> common(std::vector<std::string> args) const {
		std::vector<std::string> all = {"--headless", "--config", (dir.path() / "quarnel.ini").string(),
		                                "--plugins", QUARNEL_TEST_TESTENGINE_DIR};
		all.insert(all.end(), args.begin(), args.end());
		return all;
	}

	TestSupport::TempDir dir;
};

TEST_F(QuarnelProcessTest, MissingFolderIsReported) {
	std::string missing = (dir.path() / "no-such-folder").string();
	ProcessResult r = runQuarnel(common({missing}), dir);
	EXPECT_NE(r.status, 0);
	EXPECT_EQ(r.err, "quarnel: folder not found: " + missing + "\n");
}

TEST_F(QuarnelProcessTest, FolderWithoutAKnownGameIsReported) {
	std::string empty = (dir.path() / "empty").string();
	std::filesystem::create_directories(empty);
	ProcessResult r = runQuarnel(common({empty}), dir);
	EXPECT_NE(r.status, 0);
	EXPECT_EQ(r.err, "quarnel: no known game in " + empty + "\n");

	// --detect gives the same report even without the common options.
	ProcessResult detect = runQuarnel({"--detect", empty}, dir);
	EXPECT_NE(detect.status, 0);
	EXPECT_EQ(detect.err, "quarnel: no known game in " + empty + "\n");
}

TEST_F(QuarnelProcessTest, UnknownEngineAndRefusedPluginAreReportedOnOneLine) {
	std::string game = (dir.path() / "game").string();
	std::filesystem::create_directories(game);

	ProcessResult unknown = runQuarnel(common({"--engine", "nosuch", "--gameid", "x", game}), dir);
	EXPECT_NE(unknown.status, 0);
	EXPECT_EQ(unknown.err.rfind("quarnel: unknown engine: nosuch", 0), 0u) << unknown.err;

	// The version check happens in the loader; its message is passed on as is.
	std::string badDir = std::filesystem::path(QUARNEL_TEST_BAD_PLUGIN).parent_path().string();
	ProcessResult bad = runQuarnel({"--headless", "--config", (dir.path() / "quarnel.ini").string(), "--plugins",
	                                badDir, "--engine", "badversion", "--gameid", "x", game},
	                               dir);
	EXPECT_NE(bad.status, 0);
	EXPECT_NE(bad.err.find("badversion.so"), std::string::npos) << bad.err;
	// Exactly one newline: the loader's message and the launcher's prefix fit on one line.
	EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

TEST_F(QuarnelProcessTest, ListEnginesSkipsABadPluginUnlessItWasAskedFor) {
	ProcessResult good = runQuarnel({"--list-engines", "--plugins", QUARNEL_TEST_TESTENGINE_DIR}, dir);
	EXPECT_EQ(good.status, 0) << good.err;
	// The listing line for the test engine starts with its id followed by a space.
	EXPECT_EQ(good.out.rfind("testengine ", 0), 0u) << good.out;

	std::string badDir = std::filesystem::path(QUARNEL_TEST_BAD_PLUGIN).parent_path().string();
	ProcessResult listed = runQuarnel({"--list-engines", "--plugins", badDir}, dir);
	// A plugin the loader refuses is reported on stderr, but listing still succeeds.
	EXPECT_EQ(listed.status, 0);
	EXPECT_NE(listed.err.find("badversion.so"), std::string::npos) << listed.err;

	ProcessResult asked = runQuarnel({"--list-engines", "--plugins", badDir, "--engine", "badversion"}, dir);
	// Naming the refused engine turns the same report into a failure.
	EXPECT_NE(asked.status, 0);
}

struct OptionErrorCase {
	std::vector<const char *> args;
	const char *message;
};

void PrintTo(const OptionErrorCase &c, std::ostream *os) {
	*os << c.message;
}

class OptionErrorTest : public testing::TestWithParam<OptionErrorCase> {};

TEST_P(OptionErrorTest, IsRefusedWithOneLine) {
	// Slot 0 is the program name, as in a real argv.
	std::vector<const char *> argv = {"quarnel"};
	argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
	Launcher::Options options;
	Common::String problem;
	EXPECT_FALSE(Launcher::parseOptions((int)argv.size(), argv.data(), options, problem));
	EXPECT_STREQ(problem.c_str(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionErrorTest,
    testing::Values(OptionErrorCase{{"--frobnicate"}, "unknown option --frobnicate (see --help)"},
                    OptionErrorCase{{"--frames"}, "--frames needs a value (N)"},
                    OptionErrorCase{{"--frames=-3"}, "--frames needs a number of 0 or more, not '-3'"},
                    OptionErrorCase{{"--save-slot", "two"}, "--save-slot needs a number, not 'two'"},
                    OptionErrorCase{{"--headless=yes"}, "--headless takes no value"},
                    OptionErrorCase{{"a", "b"}, "only one game folder may be given ('a' and 'b')"},
                    OptionErrorCase{{"--engine", "x", "dir"}, "--engine and --gameid go together"}),
                         TestSupport::nameBy([](const OptionErrorCase &c) {
	                         // Builds a test name from the arguments, with leading dashes stripped
	                         // and joined by '_'; {"--save-slot", "two"} gives "save-slot_two"
	                         // before any cleanup nameBy may do.
	                         std::string name;
	                         for (const char *arg : c.args) {
		                         while (*arg == '-')
			                         ++arg;
		                         name += (name.empty() ? "" : "_") + std::string(arg);
	                         }
	                         return name;
                         }));

TEST(OptionsTest, ReadsValuesInBothSpellings) {
	// "-1" is taken as the value of --save-slot and not as an option, and "--" ends the options,
	// so "--odd-folder" becomes the game folder.
	const char *argv[] = {"quarnel", "--frames=5", "--save-slot", "-1", "--random-seed", "42",
	                      "--debugflags", "all", "--", "--odd-folder"};
	Launcher::Options options;
	Common::String problem;
	ASSERT_TRUE(Launcher::parseOptions(std::size(argv), argv, options, problem)) << problem.c_str();
	EXPECT_EQ(options.frames, 5u);
	EXPECT_EQ(options.saveSlot, -1);
	EXPECT_EQ(options.randomSeed, 42u);
	EXPECT_STREQ(options.debugFlags.c_str(), "all");
	EXPECT_STREQ(options.path.c_str(), "--odd-folder");
	// No boot parameter was given, so none is set.
	EXPECT_FALSE(options.bootParam.has_value());
}

} // namespace
