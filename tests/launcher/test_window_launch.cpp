// The launcher running a game in a window: on SDL's dummy drivers (no
// display needed), and on a real X server when Xvfb is installed, where the
// window's frame is compared with the frame the test engine drew.

#include <gtest/gtest.h>

#include "backend/sdl2/view_geometry.h"
#include "support/tempdir.h"
#include "window_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using SdlBackend::StretchMode;
using namespace WindowTest;

// --- The launcher in a window ---------------------------------------------------

struct ProcessResult {
	int status = -1;
	std::string err;
};

std::string shellQuoted(const std::string &arg) {
	std::string q = "'";
	for (char c : arg)
		q += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return q + "'";
}

class WindowLaunchTest : public testing::Test {
protected:
	void SetUp() override { fs::create_directories(gameDir()); }

	fs::path gameDir() const { return dir.path() / "game"; }

	/**
	 * Runs the quarnel executable with `environment` ("NAME=value" words) and
	 * `extra` options: on the test game, or with `withGame` false on no game
	 * at all (the launcher window).
	 */
	ProcessResult launch(const std::vector<std::string> &environment, const std::vector<std::string> &extra,
	                     bool withGame = true) {
		std::string command = "env";
		for (const std::string &assignment : environment)
			command += " " + shellQuoted(assignment);
		std::vector<std::string> args = {QUARNEL_TEST_EXECUTABLE, "--config", configFile().string(), "--savepath",
		                                  (dir.path() / "saves").string(), "--plugins", QUARNEL_TEST_TESTENGINE_DIR};
		if (withGame)
			args.insert(args.end(), {"--engine", "testengine", "--gameid", "testgame"});
		args.insert(args.end(), extra.begin(), extra.end());
		if (withGame)
			args.push_back(gameDir().string());
		for (const std::string &arg : args)
			command += " " + shellQuoted(arg);
		fs::path errFile = dir.path() / "stderr.txt";
		command += " >/dev/null 2>" + shellQuoted(errFile.string()) + " </dev/null";
		ProcessResult result;
		int raw = std::system(command.c_str());
		result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
		result.err = TestSupport::readFile(errFile);
		return result;
	}

	fs::path configFile() const { return dir.path() / "quarnel.ini"; }

	TestSupport::TempDir dir;
};

const std::vector<std::string> kDummyDrivers = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

TEST_F(WindowLaunchTest, GamesRunInTheWindowByDefault) {
	fs::path windowShot = dir.path() / "window.png", gameShot = dir.path() / "game.png";
	ProcessResult r = launch(kDummyDrivers, {"--frames", "5", "--window-screenshot", windowShot.string(),
	                                         "--screenshot", gameShot.string()});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "");

	// Frames 0-4 were presented: the game frame at its size, the window at twice that.
	Image game = readPNG(gameShot);
	ASSERT_EQ(game.w, TestEngine::kScreenWidth);
	ASSERT_EQ(game.h, TestEngine::kScreenHeight);
	EXPECT_EQ(game.at(17, 33), patternColor(17, 33, 4));
	Image window = readPNG(windowShot);
	ASSERT_EQ(window.w, 640);
	ASSERT_EQ(window.h, 400);
	EXPECT_EQ(pixelsDifferingFromWindowedPattern(window, SdlBackend::kStretchFit, 4), 0);
}

TEST_F(WindowLaunchTest, AMissingSoundDeviceFallsBackToSilentOutput) {
	ProcessResult r = launch({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=nosuchdriver"}, {"--frames", "3"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("sound plays to no output"), std::string::npos) << r.err;
}

TEST_F(WindowLaunchTest, NoWindowIsReportedOnOneLine) {
	ProcessResult r = launch({"SDL_VIDEODRIVER=nosuchvideo", "SDL_AUDIODRIVER=dummy"}, {"--frames", "3"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err.rfind("quarnel: cannot start the window system: ", 0), 0u) << r.err;
	EXPECT_NE(r.err.find("(--headless runs without a window)\n"), std::string::npos) << r.err;
	EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(WindowLaunchTest, WindowScreenshotNeedsTheWindow) {
	ProcessResult r = launch(kDummyDrivers, {"--headless", "--window-screenshot", "x.png"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "quarnel: --window-screenshot needs the window (drop --headless)\n");
}

/** An X server of our own, on the first free display. */
class XvfbServer {
public:
	~XvfbServer() { stop(); }

	/** False with a reason when Xvfb is missing or does not come up. */
	bool start(std::string &problem) {
		int fds[2];
		if (pipe(fds) != 0) {
			problem = "pipe failed";
			return false;
		}
		// -displayfd: Xvfb picks a free display and writes its number once it listens.
		std::string fdArg = std::to_string(fds[1]);
		const char *argv[] = {"Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", "800x600x24", "-nolisten",
		                      "tcp", nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addclose(&actions, fds[0]);
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
		int spawned = posix_spawnp(&_pid, "Xvfb", &actions, nullptr, (char *const *)argv, environ);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		if (spawned != 0) {
			close(fds[0]);
			_pid = -1;
			problem = "Xvfb is not installed";
			return false;
		}

		std::string number;
		struct pollfd pfd = {fds[0], POLLIN, 0};
		while (number.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
			char buffer[16];
			ssize_t n = read(fds[0], buffer, sizeof(buffer));
			if (n <= 0)
				break;
			number.append(buffer, (size_t)n);
		}
		close(fds[0]);
		if (number.find('\n') == std::string::npos) {
			problem = "Xvfb did not start";
			stop();
			return false;
		}
		_display = ":" + number.substr(0, number.find('\n'));
		return true;
	}

	void stop() {
		if (_pid > 0) {
			kill(_pid, SIGTERM);
			waitpid(_pid, nullptr, 0);
		}
		_pid = -1;
	}

	const std::string &display() const { return _display; }

private:
	pid_t _pid = -1;
	std::string _display;
};

/** Tests on a real X server (Xvfb), skipped when none can be started. */
class XServerTest : public WindowLaunchTest {
protected:
	static void SetUpTestSuite() {
		server = new XvfbServer();
		if (!server->start(problem)) {
			delete server;
			server = nullptr;
		}
	}
	static void TearDownTestSuite() {
		delete server;
		server = nullptr;
	}

	void SetUp() override {
		if (!server)
			GTEST_SKIP() << problem;
		WindowLaunchTest::SetUp();
	}

	static XvfbServer *server;
	static std::string problem;
};

/**
 * Sanitizer builds: the X11 and GL libraries keep a few allocations to the
 * end of the process (D-Bus connection, driver state of a driver already
 * unloaded), which the leak checker would count as the run failing.
 */
std::string withoutLeakCheck() {
	const char *options = getenv("ASAN_OPTIONS");
	return std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0";
}

XvfbServer *XServerTest::server = nullptr;
std::string XServerTest::problem;

class XWindowTest : public XServerTest, public testing::WithParamInterface<StretchMode> {};

TEST_F(XServerTest, WithoutAGameFolderTheLauncherWindowListsTheConfiguredGames) {
	dir.write("quarnel.ini", "[mygame]\ngameid=testgame\npath=" + gameDir().string() +
	                             "\ndescription=My configured game\n");
	fs::path shot = dir.path() / "launcher.png";
	ProcessResult r = launch({"DISPLAY=" + server->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
	                          withoutLeakCheck()},
	                         {"--frames", "5", "--window-screenshot", shot.string()}, false);
	ASSERT_EQ(r.status, 0) << r.err;

	// The game list, its buttons and the options are drawn: far more than a blank frame's colours.
	Image window = readPNG(shot);
	ASSERT_EQ(window.w, 640);
	ASSERT_EQ(window.h, 400);
	std::vector<uint32_t> colours;
	for (size_t i = 0; i + 2 < window.rgb.size(); i += 3)
		colours.push_back((uint32_t)window.rgb[i] << 16 | (uint32_t)window.rgb[i + 1] << 8 | window.rgb[i + 2]);
	std::sort(colours.begin(), colours.end());
	colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
	EXPECT_GT(colours.size(), 8u);
	// The selected first entry is highlighted near the top left.
	EXPECT_FALSE(window.at(20, 40) == window.at(20, 300));
}

TEST_P(XWindowTest, WindowFrameShowsTheGameFrameScaledAsTheStretchModeSays) {
	const StretchMode mode = GetParam();
	dir.write("quarnel.ini", std::string("[host]\nstretch_mode=") + SdlBackend::stretchModeName(mode) + "\n");
	fs::path shot = dir.path() / "window.png";
	ProcessResult r = launch({"DISPLAY=" + server->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
	                          withoutLeakCheck()},
	                         {"--frames", "5", "--window-screenshot", shot.string()});
	ASSERT_EQ(r.status, 0) << r.err;

	Image window = readPNG(shot);
	ASSERT_EQ(window.w, 640);
	ASSERT_EQ(window.h, 400);
	EXPECT_EQ(pixelsDifferingFromWindowedPattern(window, mode, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, XWindowTest,
                         testing::Values(SdlBackend::kStretchFit, SdlBackend::kStretchCenter),
                         [](const testing::TestParamInfo<StretchMode> &info) {
	                         return std::string(info.param == SdlBackend::kStretchFit ? "fit" : "center");
                         });


} // namespace
