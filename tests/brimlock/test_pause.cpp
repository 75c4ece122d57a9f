// The pause screen behind the p key, the screensaver of an idle player, and
// the menu's pause that leaves the music playing.

#include "world_fixture.h"

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include <cstring>

using namespace BrimlockTest;

namespace {

class PauseFixture : public WorldFixture {
protected:
	void keyAt(InputScript &script, uint32_t at, Common::KeyCode code, uint16_t ascii) {
		Common::Event e;
		e.type = Common::EVENT_KEYDOWN;
		e.kbd = Common::KeyState(code, ascii);
		script.add(system->getMillis() + at, e);
		e.type = Common::EVENT_KEYUP;
		script.add(system->getMillis() + at + 10, e);
	}
};

} // namespace

TEST_F(PauseFixture, ThePauseScreenWaitsForANewKeyAndPutsTheColoursBack) {
	enterScene();
	for (int i = 0; i < 768; i++)
		engine->_palette[i] = (byte)(i * 7);
	byte before[768];
	memcpy(before, engine->_palette, sizeof(before));

	// The p that opened it is still held for a while; a later key ends it.
	InputScript script;
	Common::Event up;
	up.type = Common::EVENT_KEYUP;
	up.kbd = Common::KeyState(Common::KEYCODE_p, 'p');
	script.add(system->getMillis() + 1200, up);
	keyAt(script, 1500, Common::KEYCODE_a, 'a');
	system->setInputScript(script);
	const uint32_t start = system->getMillis();
	engine->setInput(Common::KEYCODE_p, 0, 300, 300);
	engine->handleGameInput();

	EXPECT_GE(system->getMillis() - start, 1500u);
	EXPECT_EQ(memcmp(engine->_palette, before, sizeof(before)), 0);
	EXPECT_FALSE(engine->isPaused());
	EXPECT_EQ(engine->_frameTicks, 0);
	EXPECT_TRUE(engine->_waitReleaseButtons);
}

TEST_F(PauseFixture, TheScreensaverPlaysFourMoviesInAGameAndThreeInTheMenu) {
	enterScene();
	engine->_standbyTicks = 100;
	const struct {
		bool gameStarted;
		size_t movies;
	} cases[] = {{true, 4}, {false, 3}};
	for (const auto &c : cases) {
		engine->_gameStarted = c.gameStarted;
		engine->resetFrameValues();
		TestSupport::WarningCapture warnings;
		engine->checkScreensaver();
		EXPECT_EQ(warnings.count("not found"), 0u); // not idle long enough yet
		system->delayMillis(1010);
		engine->checkScreensaver();
		// The movies are missing: one short pass and the screensaver ends.
		EXPECT_EQ(warnings.count("not found"), c.movies);
		EXPECT_FALSE(engine->_screensaverRunning);
		EXPECT_EQ(engine->_frameTicks, 0);
		EXPECT_TRUE(engine->canLoadGameStateCurrently());
	}
	// Any input restarts the idle time.
	engine->resetFrameValues();
	system->delayMillis(900);
	engine->setInput(0, 1, 300, 300);
	system->delayMillis(200);
	TestSupport::WarningCapture warnings;
	engine->checkScreensaver();
	EXPECT_EQ(warnings.count("not found"), 0u);
}

TEST_F(PauseFixture, TheMenusPauseKeepsTheMusicAndResumesWithoutAJump) {
	enterScene();
	engine->openMainMenu();
	EXPECT_TRUE(engine->isPaused());
	EXPECT_TRUE(engine->_menuPaused);
	system->delayMillis(500);
	engine->resumeGame();
	EXPECT_FALSE(engine->isPaused());
	EXPECT_FALSE(engine->_menuPaused);
	EXPECT_FALSE(engine->_menuActive);
	engine->updateFrameClock();
	EXPECT_LE(engine->_frameTicks, 1);
}
