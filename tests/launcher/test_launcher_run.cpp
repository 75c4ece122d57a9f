/*
 * Runs the test engine through runLauncher in this process on a fresh temporary game folder, then
 * checks what the run left on disk. Screenshots are decoded with libpng and compared pixel by
 * pixel with the test engine's pattern for a given frame; save files and the config the run wrote
 * are checked too. Other tests cover the one-line error for a game that fails to start, identical
 * screenshots from two replays of one input script, and how GameSession::chooseTarget reuses or
 * numbers config targets.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "game_session.h"
#include "launcher.h"
#include "pattern.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/** Reads a PNG as packed RGB rows through libpng; empty on failure. */
std::vector<byte> readPNG(const fs::path &path, int &width, int &height) {
	png_image image;
	// libpng's simplified API needs a zeroed png_image with `version` set before it is first used.
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return {};
	// Asking for RGB gives 3 bytes per pixel whatever the file stores; PNG_IMAGE_SIZE then sizes
	// the buffer, and a row stride of 0 means packed rows.
	image.format = PNG_FORMAT_RGB;
	std::vector<byte> pixels(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
		return {};
	width = (int)image.width;
	height = (int)image.height;
	return pixels;
}

/** The number of pixels of a screenshot that differ from the test engine's frame `frame`. */
int pixelsDifferingFromPattern(const fs::path &png, uint32 frame) {
	int w = 0, h = 0;
	std::vector<byte> rgb = readPNG(png, w, h);
	// -1 also covers an unreadable file, because readPNG then leaves both sizes at 0.
	if (w != TestEngine::kScreenWidth || h != TestEngine::kScreenHeight)
		return -1;
	int differing = 0;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			byte expected[3];
			TestEngine::paletteColor(TestEngine::patternPixel(x, y, frame), expected);
			// Byte offset of pixel (x, y) in packed RGB; in an image 10 pixels wide, pixel (2, 1)
			// starts at (1*10+2)*3 = 36.
			if (memcmp(&rgb[((size_t)y * w + x) * 3], expected, 3) != 0)
				differing++;
		}
	}
	return differing;
}

/** Runs the test engine through the launcher in this process, on a fresh game folder. */
class LauncherRunTest : public testing::Test {
protected:
	void SetUp() override {
		fs::create_directories(gameDir());
	}

	fs::path gameDir() const { return home.path() / "game"; }
	fs::path saveDir() const { return home.path() / "saves"; }
	fs::path configFile() const { return home.path() / "config" / "quarnel.ini"; }

	// "tgame" is the normal test game; other ids, such as "broken", pick other games of the test
	// engine.
	int launch(const std::vector<std::string> &extra, const char *gameId = "tgame") {
		std::vector<std::string> args = {"quarnel", "--headless", "--config", configFile().string(),
		                                 "--savepath", saveDir().string(), "--plugins", QUARNEL_TEST_TESTENGINE_DIR,
		                                 "--engine", "testengine", "--gameid", gameId};
		args.insert(args.end(), extra.begin(), extra.end());
		args.push_back(gameDir().string());
		std::vector<char *> argv;
		for (std::string &arg : args)
			argv.push_back(arg.data());
		argv.push_back(nullptr);
		return Launcher::runLauncher((int)args.size(), argv.data());
	}

	TestSupport::TempDir home;
};

TEST_F(LauncherRunTest, RunsFramesHeadlessAndScreenshotsTheLastOne) {
	fs::path shot = home.path() / "shot.png";
	ASSERT_EQ(launch({"--frames", "5", "--screenshot", shot.string()}), 0);

	ASSERT_TRUE(fs::exists(shot));
	// Frames 0-4 were presented; the quit arrives before a sixth.
	EXPECT_EQ(pixelsDifferingFromPattern(shot, 4), 0);

	// The target was written under the game id, with the folder, and flushed.
	std::string config = TestSupport::readFile(configFile());
	EXPECT_NE(config.find("[tgame]"), std::string::npos) << config;
	EXPECT_NE(config.find("gameid=tgame"), std::string::npos) << config;
	// The config stores the canonical form of the folder, so the expected text is made canonical
	// in the same way.
	EXPECT_NE(config.find("path=" + fs::weakly_canonical(gameDir()).string()), std::string::npos) << config;
}

TEST_F(LauncherRunTest, SaveFromOneRunIsLoadedByTheNextThroughSaveSlot) {
	// The engine polls at the start of every 10 ms frame, so the key pressed
	// at 100 ms is seen after frames 0-9: slot 3 holds frame counter 10.
	fs::path script = home.write("input.txt", "100 key 3\n");
	ASSERT_EQ(launch({"--frames", "20", "--input", script.string()}), 0);
	// The save for slot 3 is named after the game id with the slot in three digits.
	ASSERT_TRUE(fs::exists(saveDir() / "tgame.003"));

	fs::path shot = home.path() / "loaded.png";
	ASSERT_EQ(launch({"--frames", "1", "--save-slot", "3", "--screenshot", shot.string()}), 0);
	// After one frame, the loaded game shows the frame for counter 10 that it was saved with.
	EXPECT_EQ(pixelsDifferingFromPattern(shot, 10), 0);
}

TEST_F(LauncherRunTest, TwoRunsOfOneScriptGiveTheSameFrames) {
	fs::path script = home.write("input.txt", "0 mouse 5 5\n35 key a\n");
	fs::path first = home.path() / "first.png", second = home.path() / "second.png";
	ASSERT_EQ(launch({"--frames", "7", "--input", script.string(), "--screenshot", first.string()}), 0);
	ASSERT_EQ(launch({"--frames", "7", "--input", script.string(), "--screenshot", second.string()}), 0);
	// With the same input script and frame count, the two screenshots must be identical byte for
	// byte.
	EXPECT_EQ(TestSupport::readFile(first), TestSupport::readFile(second));
}

TEST_F(LauncherRunTest, EngineErrorIsReportedOnOneLineWithNonZeroStatus) {
	testing::internal::CaptureStderr();
	int status = launch({"--frames", "3"}, "broken");
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(status, Launcher::kExitFailure);
	// The engine's error reaches stderr as one prefixed line, and the exit status is kExitFailure.
	EXPECT_EQ(err, "quarnel: Reading data failed: the broken test game cannot start\n");
}

struct TargetCase {
	const char *name;
	/** Existing targets: name and folder ("" = no path key). */
	std::vector<std::pair<std::string, std::string>> targets;
	const char *expected;
};

void PrintTo(const TargetCase &c, std::ostream *os) {
	*os << c.name;
}

class ChooseTargetTest : public testing::TestWithParam<TargetCase> {
protected:
	// ConfMan is global, so the domains added by a case are cleared before and after it and never
	// leak into other tests.
	void TearDown() override { ConfMan.clear(); }
};

TEST_P(ChooseTargetTest, ReusesTheTargetOfTheSameFolderElseNumbersANewOne) {
	ConfMan.clear();
	for (const auto &target : GetParam().targets) {
		ConfMan.addGameDomain(target.first);
		if (!target.second.empty())
			ConfMan.set("path", target.second, target.first);
	}
	// A domain whose path matches "/games/here" after normalization, including "./" and a trailing
	// slash, is reused. Otherwise the name is numbered from 2 upward; for example, "tgame" and
	// "tgame-2" on other folders give "tgame-3".
	EXPECT_STREQ(Launcher::GameSession::chooseTarget("tgame", "/games/here").c_str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ChooseTargetTest,
    testing::Values(TargetCase{"none yet", {}, "tgame"},
                    TargetCase{"same folder", {{"tgame", "/games/here"}}, "tgame"},
                    TargetCase{"same folder spelt differently", {{"tgame", "/games/./here/"}}, "tgame"},
                    TargetCase{"other folder", {{"tgame", "/games/other"}}, "tgame-2"},
                    TargetCase{"second is ours", {{"tgame", "/a"}, {"tgame-2", "/games/here"}}, "tgame-2"},
                    TargetCase{"two others", {{"tgame", "/a"}, {"tgame-2", "/b"}}, "tgame-3"}),
                         TestSupport::CaseName{});

} // namespace
