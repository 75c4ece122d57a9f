// The tovik plug-in as the launcher runs it: the quarnel executable loads
// tovik.so, starts the game headless on a small game folder and returns to
// the launcher when the dispatcher meets a part this build does not have.

#include "support/tempdir.h"
#include "story_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace TovikFixtures;

std::string quoted(const std::string &text) {
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

TEST(TovikLaunch, StartsHeadlessAndQuitsInTheIntro) {
	TestSupport::TempDir home;
	TableFileBuilder game = standardGame();
	addLaterParts(game, 0);
	Bytes table, mainData;
	game.build(table, mainData);
	home.write("game/TOVIK.TBL", std::vector<unsigned char>(table.begin(), table.end()));
	home.write("game/TOVIK.DAT", std::vector<unsigned char>(mainData.begin(), mainData.end()));
	home.write("game/TOVIK.SND", std::vector<unsigned char>(1, 0));
	const std::vector<std::string> args = {"--headless", "--config", (home.path() / "quarnel.ini").string(),
	                                       "--savepath", (home.path() / "saves").string(), "--plugins",
	                                       QUARNEL_TEST_PLUGIN_DIR, "--engine", "tovik", "--gameid", "tovik",
	                                       "--frames", "20", (home.path() / "game").string()};
	const std::string errFile = (home.path() / "stderr.txt").string();
	std::string command = quoted(QUARNEL_TEST_EXECUTABLE);
	for (const std::string &arg : args)
		command += " " + quoted(arg);
	command += " >/dev/null 2>" + quoted(errFile) + " </dev/null";
	const int raw = std::system(command.c_str());
	const std::string err = TestSupport::readFile(errFile);
	ASSERT_TRUE(WIFEXITED(raw)) << err;
	EXPECT_EQ(WEXITSTATUS(raw), 0) << err;
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

} // namespace
