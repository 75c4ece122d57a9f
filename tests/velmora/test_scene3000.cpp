/*
 * Tests the chapter three title card. Each test writes a card archive to RESOURCE.C00, sets the
 * title-card state and plays Scene3000 against the fixture's scripted clock and input. A full play
 * must hand over to 3010 with chapter index 3 and music cue 11, and last for the pause, clip and
 * both fades. Story flags pick the windmill and figure sprites. Keys or a quit cut the card short,
 * and without a clip play fails and keeps state 3000.
 */
#include "chapter3_fixtures.h"
#include "cut_scene_fixtures.h"
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

using namespace Chapter3Fixtures;

// Index of the card's background colour. Pixels where nothing was drawn read back as this value.
const uint8 kBackground = kCardBackground;

class ChapterThreeCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.C00", cardArchive().build());
		state().gameplayState = Chapter3::kStateTitleCard;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// Reads one byte of the scene buffer, whose rows are 1024 entries apart.
	static byte pixel(Scene3000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

TEST_F(ChapterThreeCardTest, PausesPlaysItsClipAndHandsOverToTheFirstRoom) {
	Scene3000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(3010, state().gameplayState);
	EXPECT_EQ(3, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	// 200 pause ticks and 109 clip ticks of 60 ms, between a fade-in and a
	// fade-out of 420 ms each.
	EXPECT_GE(millis(), 18540u + 840u);
	// The 40 ms above 18540 + 840 = 19380 allows for scheduling slack.
	EXPECT_LE(millis(), 18540u + 840u + 40u);
	EXPECT_EQ(109, scene.clipFrame());
	// The fixture clip paints its frame number at pixel (0, 0), so a value of 109 shows the last
	// frame was drawn.
	EXPECT_EQ(109, pixel(scene, 0, 0));
	// The top rows were put back before clip frame 100; the lower overlay stays.
	EXPECT_EQ(kBackground, pixel(scene, 301, 10));
	EXPECT_EQ(kLowOverlayColour, pixel(scene, 301, 100));
	EXPECT_FALSE(scene.music().isPlaying());
}

TEST_F(ChapterThreeCardTest, StoryFlagsChangeTheSprites) {
	struct Case {
		const char *name;
		uint8 windmillTurns;
		uint8 windowDone;
	};
	// The windmill flag switches the windmill from a fixed frame 4 to a run of frames 18 to 21.
	// The window flag moves the figure from row kFigureY to row kWindowFigureY.
	const Case cases[] = {{"fresh chapter", 0, 0}, {"windmill turning", 1, 0}, {"window opened", 0, 1}, {"both", 1, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown and SetUp build a fresh engine and archive for each case, so flags and the
		// script never carry over.
		TearDown();
		SetUp();
		state().sceneFlags[Chapter3::kFlagWindmillTurns] = c.windmillTurns;
		state().sceneFlags[Chapter3::kFlagWindowSequenceDone] = c.windowDone;
		// Two seconds of card after the fade-in: 16 sprite steps.
		script("2440 key SPACE");
		Scene3000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(3010, state().gameplayState);
		const uint8 windmill = scene.firstSpriteFrame();
		if (c.windmillTurns) {
			EXPECT_GE(windmill, 18);
			EXPECT_LE(windmill, 21);
		} else {
			EXPECT_EQ(4, windmill);
		}
		// The fixtures paint each frame at its own column and colour, so this pixel proves which
		// frame was drawn last.
		EXPECT_EQ(kWindmillColour + windmill, pixel(scene, 300 + windmill, kWindmillY));

		const uint8 figure = scene.secondSpriteFrame();
		const uint16 shownRow = c.windowDone ? kWindowFigureY : kFigureY;
		const uint16 hiddenRow = c.windowDone ? kFigureY : kWindowFigureY;
		const uint8 shownColour = c.windowDone ? kWindowFigureColour : kFigureColour;
		EXPECT_EQ(shownColour + figure, pixel(scene, 400 + figure, shownRow));
		// The figure row not in use must stay background across the figure's 8 columns.
		for (uint16 x = 400; x < 408; x++)
			EXPECT_EQ(kBackground, pixel(scene, x, hiddenRow)) << x;
		// The card reads the window flag but never changes it.
		EXPECT_EQ(c.windowDone, state().sceneFlags[Chapter3::kFlagWindowSequenceDone]);
	}
}

TEST_F(ChapterThreeCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool overlayDrawn;
		bool clipStarted;
		uint16 state;
	};
	// Space during the pause skips both the overlay and the clip. Escape at 7 s comes after the
	// overlay but before the clip. Space at 13.5 s comes after the clip has started. Only the quit
	// keeps state 3000.
	const Case cases[] = {
	    {"space during the pause", "3000 key SPACE", false, false, 3010},
	    {"escape after the overlay", "7000 key ESCAPE", true, false, 3010},
	    {"space once the clip runs", "13500 key SPACE", true, true, 3010},
	    {"quit while the clip runs", "13500 quit", true, true, 3000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		script(c.input);
		Scene3000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.overlayDrawn, pixel(scene, 301, 100) == kLowOverlayColour);
		EXPECT_EQ(c.clipStarted, scene.clipFrame() > 0);
		EXPECT_FALSE(scene.music().isPlaying());
	}
}

TEST_F(ChapterThreeCardTest, AMissingClipLeavesTheStateAlone) {
	// cardArchive(false) builds the archive without its clip. Play then returns false before any
	// state is written.
	folder->write("RESOURCE.C00", cardArchive(false).build());
	Scene3000 scene(engine.get());
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(3000, state().gameplayState);
}

} // namespace
