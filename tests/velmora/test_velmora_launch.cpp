// The velmora plug-in as the launcher runs it: the quarnel executable loads
// velmora.so, starts the game on a small game folder and ends the run with
// the game's own result, whatever scene the flow stops at.

#include "font_fixture.h"
#include "velmora_fixtures.h"

#include "scenes/inventory_action_tables.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using VelmoraFixtures::Bytes;

struct ProcessResult {
	int status = -1;
	std::string err;
};

std::string shellQuoted(const std::string &text) {
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

class VelmoraLaunch : public ::testing::Test {
protected:
	void SetUp() override {
		VelmoraFixtures::Resource000Builder resource = FontFixture::fontResource(FontFixture::uniformGlyphs());
		resource.entry(50, Bytes(2 * Velmora::kInventoryActionTableBytes, 0));
		const Bytes data = resource.build();
		home.write("game/RESOURCE.000", std::vector<unsigned char>(data.begin(), data.end()));
	}

	ProcessResult launch(const char *gameId, const std::vector<std::string> &extra) {
		std::vector<std::string> args = {"--headless", "--config", (home.path() / "quarnel.ini").string(),
		                                 "--savepath", (home.path() / "saves").string(), "--plugins",
		                                 QUARNEL_TEST_PLUGIN_DIR, "--engine", "velmora", "--gameid", gameId,
		                                 "--frames", "20"};
		args.insert(args.end(), extra.begin(), extra.end());
		args.push_back((home.path() / "game").string());

		const std::string errFile = (home.path() / "stderr.txt").string();
		std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
		for (const std::string &arg : args)
			command += " " + shellQuoted(arg);
		command += " >/dev/null 2>" + shellQuoted(errFile) + " </dev/null";
		ProcessResult result;
		const int raw = std::system(command.c_str());
		result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
		result.err = TestSupport::readFile(errFile);
		return result;
	}

	TestSupport::TempDir home;
};

struct LaunchCase {
	const char *name;
	const char *gameId;
	std::vector<std::string> extra;
	/** Lines the run must print to stderr, in this order. */
	std::vector<std::string> lines;
};

class VelmoraLaunchRuns : public VelmoraLaunch, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(VelmoraLaunchRuns, EndCleanlyWithTheGamesResult) {
	const LaunchCase &c = GetParam();
	const ProcessResult result = launch(c.gameId, c.extra);
	// Exit status 1 is the launcher's report of an engine error; a crash or
	// a hang would not end with it.
	EXPECT_EQ(result.status, 1) << result.err;
	EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	size_t from = 0;
	for (const std::string &line : c.lines) {
		const size_t at = result.err.find(line, from);
		ASSERT_NE(at, std::string::npos) << "missing '" << line << "' in:\n" << result.err;
		from = at + line.size();
	}
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraLaunchRuns,
    ::testing::Values(
        // A new game: the intro chain's first scene finds no archive in this folder.
        LaunchCase{"NewGame", "grumlets", {}, {"Failed to read RESOURCE.I00 header", "quarnel: Reading data failed"}},
        // A debug start: the chapter-7 bootstrap runs from the game data, then its
        // room, whose archive this folder lacks.
        LaunchCase{"BootIntoChapterSeven", "grumlets", {"--boot-param", "7000"}, {"quarnel: Reading data failed"}},
        LaunchCase{"SecondGame", "dashwick", {}, {"quarnel: Reading data failed: Cannot load Dashwick text. Please use the matching velmora.dat file."}}),
    [](const ::testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

TEST_F(VelmoraLaunch, GameFolderWithoutTheFontStopsAtStartUp) {
	home.write("game/RESOURCE.000", std::string("x"));
	const ProcessResult result = launch("grumlets", {});
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.err.find("quarnel: Reading data failed: Failed to load the Velmora Grumlets font"),
	          std::string::npos)
	    << result.err;
}

} // namespace
