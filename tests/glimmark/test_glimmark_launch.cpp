// The glimmark plug-in as the launcher runs it: the quarnel executable loads
// glimmark.so headless and ends with the engine's plain report.

#include "support/stream_text.h"
#include "support/tempdir.h"

#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string shellQuoted(const std::string &text) {
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

struct LaunchResult {
	int status = -1;
	std::string err;
};

/** Runs the launcher on the game folder; `named` names the engine and game instead of detecting them. */
LaunchResult launch(const TestSupport::TempDir &home, bool named) {
	std::vector<std::string> args = {"--headless", "--config", (home.path() / "quarnel.ini").string(),
	                                 "--savepath", (home.path() / "saves").string(), "--plugins",
	                                 QUARNEL_TEST_PLUGIN_DIR, "--frames", "1200"};
	if (named)
		args.insert(args.end(), {"--engine", "glimmark", "--gameid", "glimmark"});
	args.push_back((home.path() / "game").string());
	const std::string errFile = (home.path() / "stderr.txt").string();
	std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
	for (const std::string &arg : args)
		command += " " + shellQuoted(arg);
	command += " >/dev/null 2>" + shellQuoted(errFile) + " </dev/null";
	LaunchResult result;
	const int raw = std::system(command.c_str());
	result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	result.err = TestSupport::readFile(errFile);
	return result;
}

void writeDisc(const TestSupport::TempDir &home, bool withSubcode) {
	home.write("game/SP06.BIN", std::string(64, '\0'));
	GlimmarkTest::writeSceneDisc(home, GlimmarkTest::sceneModule(), 2);
	auto write = [&](const char *name, const GlimmarkTest::Bytes &bytes) {
		home.write(std::string("game/") + name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
	};
	write("FMWR_1.BIN", GlimmarkTest::fmFile());
	write("PCMLT_01.BIN", GlimmarkTest::pcmTables());
	write("PCMDRMDT.BIN", GlimmarkTest::pcmResident());
	if (withSubcode)
		home.write("game/SUBCODE.BIN", std::string(0x10000, '\0'));
}

TEST(GlimmarkLaunch, StartsHeadlessAndPlaysIntoTheStartMenu) {
	TestSupport::TempDir home;
	writeDisc(home, true);
	const LaunchResult result = launch(home, false);
	// The frame limit ends the run with status 0; an engine error ends it with 1, a crash with neither.
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

TEST(GlimmarkLaunch, WithoutTheSubcodeImageStopsAtStartUp) {
	TestSupport::TempDir home;
	writeDisc(home, false);
	const LaunchResult result = launch(home, true);
	EXPECT_EQ(result.status, 1) << result.err;
	EXPECT_NE(result.err.find("SUBCODE.BIN"), std::string::npos) << result.err;
}

} // namespace
