// The movie player on the headless host: frames on the virtual clock, and
// the input that stops a movie (or does not).

#include "fixtures.h"

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engine/advancedDetector.h"
#include "support/tempdir.h"

#include "brimlock.h"
#include "movie/mux_player.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;

namespace {

class MuxPlayerFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain("brimlocktest");
		ConfMan.setActiveDomain("brimlocktest");
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
		system->initSize(640, 480);
		desc = ADGameDescription{};
		desc.gameId = "brimlock";
		engine = new Brimlock::BrimlockEngine(system, &desc);
	}
	void TearDown() override {
		delete engine;
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	/** Six frames of a 4 x 2 movie, each shown; no audio, so the host clock times them. */
	Bytes movie(uint16 audioRate, uint16 framePeriod) {
		std::vector<std::vector<MuxChunk>> frames;
		for (int i = 0; i < 6; i++)
			frames.push_back({muxVideoChunk(Bytes(8, (uint8_t)(i + 1)), nullptr, false), {5, {}}});
		return buildMux(4, 2, audioRate, framePeriod, frames);
	}

	void pressKey(Common::KeyCode code, uint16 ascii) {
		Common::Event event(Common::EVENT_KEYDOWN);
		event.kbd = Common::KeyState(code, ascii);
		g_system->getEventManager()->pushEvent(event);
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	ADGameDescription desc;
	Brimlock::BrimlockEngine *engine = nullptr;
};

} // namespace

TEST_F(MuxPlayerFixture, FramesAreDueOnTheClock) {
	// Without an audio rate: 12 frames a second, the last of six due at 416 ms.
	Brimlock::MuxPlayer player(engine);
	ASSERT_TRUE(player.open(streamOf(movie(0, 5880))));
	const uint32 start = system->getMillis();
	EXPECT_TRUE(player.play());
	const uint32 elapsed = system->getMillis() - start;
	EXPECT_GE(elapsed, 416u);
	EXPECT_LT(elapsed, 440u);
	player.close();
}

TEST_F(MuxPlayerFixture, AMovieWhoseSoundEndsFirstRunsOnTheHostClock) {
	// Six frames of 1470 / (4 x 11025) s = 33 ms; the sound of frame 0 lasts 9 ms, frame 3 brings 9 ms more.
	std::vector<std::vector<MuxChunk>> frames;
	for (int i = 0; i < 6; i++) {
		frames.push_back({muxVideoChunk(Bytes(8, (uint8_t)(i + 1)), nullptr, false), {5, {}}});
		if (i == 0 || i == 3)
			frames.back().insert(frames.back().begin(), MuxChunk{6, Bytes(100, 0x90)});
	}
	Brimlock::MuxPlayer player(nullptr);
	ASSERT_TRUE(player.open(streamOf(buildMux(4, 2, 11025, 1470, frames))));
	const uint32 start = system->getMillis();
	// Nothing is pressed: a movie that waited for a key would run into this limit.
	player._stopRequested = [&] { return system->getMillis() - start > 3000; };
	EXPECT_TRUE(player.play());
	const uint32 elapsed = system->getMillis() - start;
	EXPECT_GE(elapsed, 166u) << "the last frame is due at 5 x 33 ms";
	EXPECT_LT(elapsed, 200u);
	player.close();
}

TEST_F(MuxPlayerFixture, AKeyStopsAMovieButNotTheHiddenOne) {
	Brimlock::MuxPlayer player(engine);
	ASSERT_TRUE(player.open(streamOf(movie(0, 0))));
	pressKey(Common::KEYCODE_q, 'q');
	EXPECT_FALSE(player.play());
	EXPECT_EQ(engine->_introKeyCode, 'q');
	EXPECT_TRUE(engine->_muxInterrupted);
	player.close();

	engine->_introKeyMatches = 3;
	engine->_waitReleaseKeys = false;
	ASSERT_TRUE(player.open(streamOf(movie(0, 0))));
	pressKey(Common::KEYCODE_x, 'x');
	EXPECT_TRUE(player.play());
	player.close();
}

TEST_F(MuxPlayerFixture, MissingMoviesWarnAndThePlayerIsClosed) {
	Brimlock::MuxPlayer player(engine);
	EXPECT_FALSE(player.open("Snothing.mux"));
	EXPECT_TRUE(player.play());
	EXPECT_EQ(engine->findMuxFile("vnothing.mux"), "Snothing.mux");
}
