/*
 * Tests the closing cut-scenes against synthetic archives: the zoom-out 9170, the credits 9160 and
 * the final picture 9180. Each test checks the gameplay state a scene leaves behind: 9170 moves to
 * 9160 and keeps its music playing, 9160 moves to 9180, and 9180 or Escape sets 255, which the
 * scene table no longer plays. Timings are measured with the fixture's clock against fade, hold
 * and frame constants. Damaged or missing resources must fail before any time passes or the state
 * changes.
 */
#include "image_fixture.h"
#include "cut_scene_fixtures.h"
#include "presentation_fixture.h"
#include "sound_fixture.h"
#include "text_fixtures.h"

#include "scene_table.h"
#include "scenes/scene9160.h"
#include "scenes/scene9170.h"
#include "scenes/scene9180.h"
#include "support/warning_capture.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using namespace CutSceneFixtures;

namespace {


// --- Credits -------------------------------------------------------------------------



class CreditsTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I16", creditsArchive().build());
		// Every credits test starts from state 9160 and the default credits archive. Cases that
		// need other overlays rewrite RESOURCE.I16.
		engine->gameplayState().gameplayState = 9160;
	}
	/** Starts the credits' music on the engine's intro player, `ms` long. */
	void startMusic(uint32 ms) {
		folder->write("RESOURCE.M09", OffsetTableBuilder(100).body(12, filled(ms * 11025 / 1000 * 2, 0)).build());
		// The ASSERT in this void helper returns from the helper only, not from the test that
		// called it.
		ASSERT_TRUE(engine->presentationMusic().playMusicCue(12, 100, false));
	}
	uint16 state() const { return engine->gameplayState().gameplayState; }
};

// 63 fade steps of 10 ms each way; a credit is 8 s held and 21 x 50 ms scrolled.
const uint32 kFadeMillis = 630;
// That is 8000 + 21 × 50 = 9050 ms a credit.
const uint32 kCreditMillis = 8000 + 21 * 50;

TEST_F(CreditsTest, HoldsScrollsThenWaitsForTheMusic) {
	struct Case {
		const char *name;
		std::initializer_list<uint32> overlays;
		uint32 musicMillis;
		uint32 credits;
	};
	// The first overlay is present when the credits begin, so n contiguous overlays give n − 1
	// credits. A missing chunk, such as 6 in {3, 4, 5, 7}, ends the run at 5.
	const Case cases[] = {
	    {"three credits, music over", {3, 4, 5}, 0, 2},
	    {"two credits", {3, 4}, 0, 1},
	    {"a gap ends the credits", {3, 4, 5, 7}, 0, 2},
	    {"music outlasting them", {3, 4}, 30000, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		folder->write("RESOURCE.I16", creditsArchive(c.overlays).build());
		if (c.musicMillis)
			startMusic(c.musicMillis);
		Scene9160 scene(engine.get());
		ASSERT_TRUE(scene.play());
		// Two credits give max(630 + 2 × 9050, 0) + 630 = 19360 ms. Thirty seconds of music
		// outlasting one credit give max(9680, 30000) + 630 = 30630 ms.
		const uint32 expected = std::max(kFadeMillis + c.credits * kCreditMillis, c.musicMillis) + kFadeMillis;
		EXPECT_GE(millis(), expected);
		EXPECT_LE(millis(), expected + 60);
		EXPECT_EQ(9180, state());
		EXPECT_EQ(3 + c.credits, scene.lastOverlayChunk());
		EXPECT_FALSE(engine->presentationMusic().isPlaying());
		EXPECT_EQ(0, system->getPresentedPalette()[0]);
	}
}

TEST_F(CreditsTest, PanelsCarryTheirCreditsAndRecolourWhite) {
	Scene9160 scene(engine.get());
	ASSERT_TRUE(scene.load());
	scene.buildInitialFrame();
	// The scene buffer has rows 1024 wide. Values at y 512 repeat those at y 0, and column 640
	// lies past the panel and is 0.
	auto at = [&](uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; };
	EXPECT_EQ(116, at(5, 0));
	EXPECT_EQ(1, at(6, 0));
	EXPECT_EQ(kCreditColour, at(3, 10));
	EXPECT_EQ(116, at(5, 512));
	EXPECT_EQ(kCreditColour, at(4, 522));
	EXPECT_EQ(0, at(640, 0));
}

TEST_F(CreditsTest, EscapeEndsTheFlowAndAStepKeyOnlyTheHold) {
	startMusic(60000);
	script("5000 key ESCAPE");
	Scene9160 escaped(engine.get());
	ASSERT_TRUE(escaped.play());
	// Keys are seen at the next 50-ms frame of the hold.
	EXPECT_GE(millis(), 5000u);
	EXPECT_LE(millis(), 5050u);
	EXPECT_EQ(255, state());
	EXPECT_FALSE(engine->presentationMusic().isPlaying());

	TearDown();
	SetUp();
	folder->write("RESOURCE.I16", creditsArchive({3, 4}).build());
	script("2000 key SPACE");
	Scene9160 skipped(engine.get());
	ASSERT_TRUE(skipped.play());
	// SPACE cuts the hold short, but the 21 × 50-ms scroll and the 630-ms fade still follow, and
	// the flow continues to 9180.
	EXPECT_GE(millis(), 2000u + 21 * 50 + kFadeMillis);
	EXPECT_LE(millis(), 2050u + 21 * 50 + kFadeMillis);
	EXPECT_EQ(9180, state());
}

TEST_F(CreditsTest, DamagedArchivesAreRefused) {
	struct Case {
		const char *name;
		Bytes archive;
		const char *warning;
	};
	const Case cases[] = {
	    {"one credit", creditsArchive({3}).build(), "RESOURCE.I16 is missing the initial Scene 9160 credit overlays"},
	    {"short panel", creditsArchive().chunk(1, filled(1000, 1)).build(),
	     "Scene 9160 chunk 1 is too small for a 640x512 panel"},
	    {"no palette", creditsArchive().rawEntry(2, 0, 0).build(), "missing"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		folder->write("RESOURCE.I16", c.archive);
		TestSupport::WarningCapture warnings;
		Scene9160 scene(engine.get());
		EXPECT_FALSE(scene.play());
		// Each refusal logs its warning, keeps state 9160 and takes no time.
		EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		EXPECT_EQ(9160, state());
		EXPECT_EQ(0u, millis());
	}
}

// --- Final scene -----------------------------------------------------------------------




class FinalSceneTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I18", finalArchive().build());
		folder->write("RESOURCE.003", finalText());
		engine->gameplayState().gameplayState = 9180;
	}
};

// 3-s pause, 53 frames, line, 31 frames, line, 31 frames, line, 3-s pause,
// 22 brightening and 22 greying steps of 20 ms; silent lines last 1.2 s.
const uint32 kSequenceMillis = 3000 + 53 * 75 + 1200 + 31 * 75 + 1200 + 31 * 75 + 1200 + 3000 + 440 + 440;

TEST_F(FinalSceneTest, TheGreyPictureStaysUntilAKey) {
	script("40000 key SPACE");
	Scene9180 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_GE(millis(), 40000u);
	// The grey picture holds until the key at 40 s and ends within 10 ms of it, setting state 255
	// and stopping the ambient sound.
	EXPECT_LE(millis(), 40010u);
	EXPECT_EQ(255, engine->gameplayState().gameplayState);
	// The loaded colours were turned to grey: (10 + 20 + 30) / 3.
	EXPECT_EQ(20, scene.loadedPalette()[3]);
	EXPECT_EQ(20, scene.loadedPalette()[5]);
	EXPECT_FALSE(scene.ambientPlayer().isPlaying());
	EXPECT_EQ(0, system->getPresentedPalette()[3]);
	// Black pixels were lifted to colour 1 before the brightening.
	EXPECT_EQ(1, *scene.sceneBuffer()[0]);
}

TEST_F(FinalSceneTest, TheSequenceTakesItsTimeBeforeTheHold) {
	// A key just before the sequence reaches its hold ends only the step it falls in.
	script(Common::String::format("%u key SPACE\n%u key SPACE", kSequenceMillis + 100, kSequenceMillis + 200).c_str());
	Scene9180 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_GE(millis(), kSequenceMillis + 100);
	// The first key ends only the step it falls in, so the hold still needs the second key at
	// +200.
	EXPECT_LE(millis(), kSequenceMillis + 210);
}

TEST_F(FinalSceneTest, EscapeEndsTheGame) {
	script("5000 key ESCAPE");
	Scene9180 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_LE(millis(), 5010u);
	EXPECT_EQ(255, engine->gameplayState().gameplayState);
	EXPECT_FALSE(scene.ambientPlayer().isPlaying());
}

TEST_F(FinalSceneTest, BrightPaletteRaisesEachEntryEvenly) {
	Scene9180 scene(engine.get());
	ASSERT_TRUE(scene.load());
	const Common::Array<byte> &bright = scene.brightPalette();
	const struct {
		uint32 entry;
		byte r, g, b;
	} cases[] = {{1, 26, 36, 46}, {2, 63, 23, 23}, {3, 63, 63, 63}, {0, 5, 5, 5}, {251, 1, 2, 3}, {4, 16, 16, 16}};
	for (const auto &c : cases) {
		EXPECT_EQ(c.r, bright[c.entry * 3]) << c.entry;
		EXPECT_EQ(c.g, bright[c.entry * 3 + 1]) << c.entry;
		EXPECT_EQ(c.b, bright[c.entry * 3 + 2]) << c.entry;
	}
	// A flicker lasts one beat and keeps the subtitle colour.
	scene.palette()[251 * 3] = 7;
	scene.updateFlickerPalette();
	EXPECT_TRUE(scene.bright());
	EXPECT_EQ(26, scene.palette()[3]);
	EXPECT_EQ(7, scene.palette()[251 * 3]);
	scene.flickerStep();
	EXPECT_FALSE(scene.bright());
	EXPECT_EQ(10, scene.palette()[3]);
	EXPECT_EQ(7, scene.palette()[251 * 3]);
}

TEST_F(FinalSceneTest, MissingResourcesFailBeforeAnything) {
	// A missing RESOURCE.003, or an empty chunk 2 in RESOURCE.I18, makes play() fail without time
	// passing or the state leaving 9180.
	folder->remove("RESOURCE.003");
	Scene9180 noText(engine.get());
	EXPECT_FALSE(noText.play());
	folder->write("RESOURCE.003", finalText());
	folder->write("RESOURCE.I18", finalArchive().rawEntry(2, 0, 0).build());
	Scene9180 noFigure(engine.get());
	EXPECT_FALSE(noFigure.play());
	EXPECT_EQ(9180, engine->gameplayState().gameplayState);
	EXPECT_EQ(0u, millis());
}

TEST_F(FinalSceneTest, TheSceneTableEndsTheFlowAfterIt) {
	script("40000 key SPACE");
	EXPECT_EQ(kScenePlayed, runGameplayScene(engine.get(), 9180));
	// After 9180 has played, the state it leaves has no entry in the scene table.
	EXPECT_EQ(kSceneNotInTable, runGameplayScene(engine.get(), engine->gameplayState().gameplayState));
}

} // namespace

// --- Cut-scene 9170 ------------------------------------------------------------------------

namespace {


class Scene9170Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I17", scrollingArchive().build());
		TextFixtures::StageTextFileBuilder text;
		// Stage 921 has two cued lines, which matches the two 1.2-s lines in the timing below.
		text.stage(921, {{{1, 0}, TextFixtures::Cue{500, 1, 0}}, {{4, 0}, TextFixtures::Cue{500, 1, 0}}}, {"-"},
		           {"Linea"});
		folder->write("RESOURCE.003", text.build());
		// There are 120 s of music, long enough that it is still playing when the scene hands over
		// to the credits.
		folder->write("RESOURCE.M09", OffsetTableBuilder(100).body(12, filled(11025 * 2 * 120, 0)).build());
		engine->gameplayState().gameplayState = 9170;
	}
};

TEST_F(Scene9170Test, PlaysThroughAndLeavesTheMusicForTheCredits) {
	Scene9170 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(9160, engine->gameplayState().gameplayState);
	EXPECT_TRUE(engine->presentationMusic().isPlaying());
	EXPECT_EQ(0u, scene.viewRow());
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
	// Fade, 7-s hold, pans, two 1.2-s lines, waits, 3-s holds: well over 25 s.
	EXPECT_GT(millis(), 25000u);
}

TEST_F(Scene9170Test, AStepKeyInThePanUpEndsTheScene) {
	// Fade 630, hold 7000, pan down 1000, one 1.2-s line; the pan up follows.
	script("10000 key SPACE");
	Scene9170 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_LE(millis(), 10010u);
	EXPECT_EQ(9160, engine->gameplayState().gameplayState);
	EXPECT_TRUE(engine->presentationMusic().isPlaying());

	script("20000 key ESCAPE");
	Scene9170 escaped(engine.get());
	ASSERT_TRUE(escaped.play());
	EXPECT_FALSE(engine->presentationMusic().isPlaying());
}

TEST_F(Scene9170Test, ScrollToReachesItsTargetFromEitherSide) {
	Scene9170 scene(engine.get());
	ASSERT_TRUE(scene.load());
	const struct {
		uint32 from, target;
		int step;
		uint32 millis;
	} cases[] = {{320, 160, -4, 40 * 50 - 50}, {150, 160, -4, 2 * 50},  {300, 320, 4, 4 * 50},
	             {322, 320, 4, 0},             {0, 160, 4, 40 * 50 - 50}, {160, 160, -4, 0}};
	for (const auto &c : cases) {
		scene.setViewRow(c.from);
		const uint32 start = millis();
		scene.scrollTo(c.target, c.step);
		EXPECT_EQ(c.target, scene.viewRow()) << c.from << " -> " << c.target;
		EXPECT_LE(millis() - start, c.millis) << c.from << " -> " << c.target;
	}
	// The subtitle follows the view only at the two rows the scene speaks from.
	for (uint32 row : {0u, 159u, 160u, 320u, 321u}) {
		scene.setViewRow(row);
		// Only rows 160 and 320 move the subtitle, by the row itself. Every other row gives 0.
		EXPECT_EQ(row == 160 || row == 320 ? (int)row : 0, scene.subtitleViewportYOffset()) << row;
	}
}

TEST_F(Scene9170Test, MissingResourcesFail) {
	// An empty chunk 8 makes play() fail with state 9170 kept and no time passed.
	folder->write("RESOURCE.I17", scrollingArchive().rawEntry(8, 0, 0).build());
	Scene9170 scene(engine.get());
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(9170, engine->gameplayState().gameplayState);
	EXPECT_EQ(0u, millis());
}

} // namespace
