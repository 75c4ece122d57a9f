/*
 * Plays Scene9100 against a fixture archive in RESOURCE.I10 and an empty stage 910 in
 * RESOURCE.003, starting from gameplay state 9101. The tests cover a full play, timed in simulated
 * milliseconds, and the dialogue branch run through runGameplayScene, which moves the state to
 * 1000 and hands the inventory to Vuv. Clock hands are advanced by calling delayFrame directly
 * after load. Damaged chunks are written over single entries of the same archive to check that
 * loading fails with a named warning before any time passes.
 */
#include "cut_scene_fixtures.h"
#include "presentation_fixture.h"

#include "scene_table.h"
#include "scenes/scene9100.h"
#include "support/warning_capture.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using namespace CutSceneFixtures;

namespace {

class Scene9100Test : public PresentationFixture {
protected:
	// Each test starts from a fresh folder and engine state. The loops below call TearDown and
	// SetUp between cases so that one case's state cannot leak into the next.
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I10", introOfficeArchive().build());
		folder->write("RESOURCE.003", stageWith(910, {}));
		// Starting at 9101 lets the tests tell an unchanged state from the move to 1000 that the
		// dialogue branch makes.
		state().gameplayState = 9101;
	}
	GameplayState &state() { return engine->gameplayState(); }
};

TEST_F(Scene9100Test, TheOfficeConversationPlaysToItsEnd) {
	Scene9100 scene(engine.get());
	ASSERT_TRUE(scene.play());
	// The first byte of the last presented palette is zero, so the closing ends on a black entry
	// 0.
	EXPECT_EQ(0, system->getPresentedPalette()[0]);
	// Reveal 0.6 s, two idle waits of 3 s, the prelude's 12-s wait, 21 silent
	// steps of 1.2 s, the desk figure's turns, Raz's 3.6-s walk and the closing:
	// about 52.7 s; random blinks add or take a few beats.
	EXPECT_GE(millis(), 52000u);
	// The 52 to 54 s window brackets the estimate of about 52.7 s plus the few beats that random
	// blinks add or take.
	EXPECT_LE(millis(), 54000u);
	EXPECT_EQ(9101, state().gameplayState);  // the intro chain sets no state
	// Both hands are packed into seconds past the hour: the value must exceed 48 * 60 + 32 = 2912.
	// That means the clock reached at least 48:33, the time the first beat sets in
	// TheClockTicksOnTheFirstFrameOfABeat.
	EXPECT_GT(scene.secondHand() + 60 * scene.minuteHand(), 32u + 60 * 48);
}

TEST_F(Scene9100Test, TheDialogueBranchPreparesANewGame) {
	struct Case {
		const char *name;
		const char *input;
		uint16 stateAfter;
	};
	// An empty script plays to the end. Escape at 3000 ms still reaches state 1000, while a quit
	// at 3000 ms leaves 9101.
	const Case cases[] = {
	    {"played through", "", 1000},
	    {"escape", "3000 key ESCAPE", 1000},
	    {"quit", "3000 quit", 9101},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		// Clearing the flag makes the branch hand out the starting inventory again. Setting Raz as
		// the owner makes the switch to Vuv visible.
		state().sceneFlags[kFlagStartingInventoryGiven] = 0;
		state().inventoryOwner = kOwnerRaz;
		script(c.input);
		// runGameplayScene reports kScenePlayed in all three cases, the quit included; only the
		// state tells them apart.
		EXPECT_EQ(kScenePlayed, runGameplayScene(engine.get(), 9101));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
		if (c.stateAfter == 1000) {
			EXPECT_EQ(9, state().chapterIndex);
			EXPECT_EQ(kOwnerVuv, state().inventoryOwner);
			EXPECT_EQ(3, state().inventoryCounts[kOwnerVuv]);
		}
		EXPECT_EQ(0, system->getPresentedPalette()[0]);
	}
}

TEST_F(Scene9100Test, TheClockTicksOnTheFirstFrameOfABeat) {
	Scene9100 scene(engine.get());
	ASSERT_TRUE(scene.load(false));
	// The last argument runs the clock. The first 10-ms frame of a beat ticks the second hand to
	// 33 and shows the minute hand at 48.
	scene.delayFrame(10, Scene9100::kNoOverlay, 0, false, true);
	EXPECT_EQ(33, scene.secondHand());
	EXPECT_EQ(48, scene.minuteHand());
	// Second hand 59 with the clock at 1000 ms makes the next tick a rollover: the seconds wrap
	// from 59 to 0 and the minute carries from 48 to 49.
	scene.setSecondHand(59);
	scene.setClockMillis(1000);
	scene.delayFrame(10, Scene9100::kNoOverlay, 0, false, true);
	EXPECT_EQ(0, scene.secondHand());
	EXPECT_EQ(49, scene.minuteHand());
	EXPECT_EQ(44, scene.hourHand());
	// Without the clock running the hands stay.
	scene.delayFrame(2000, Scene9100::kNoOverlay, 0, false, false);
	EXPECT_EQ(0, scene.secondHand());
}

TEST_F(Scene9100Test, BrokenChunksFailTheLoad) {
	struct Case {
		const char *name;
		ChunkArchiveBuilder archive;
		const char *warning;
	};
	// Fourteen zeroed 28-byte records make 392 bytes, which the loader rejects for chunk 26 as too
	// many descriptors.
	Bytes record28(28, 0);
	Bytes fourteen;
	for (int i = 0; i < 14; i++)
		putBytes(fourteen, record28);
	// Each case swaps one chunk of the good archive: a 1535-byte chunk 3, a 30-byte chunk 24, the
	// 392-byte chunk 26, a 160001-byte chunk 25, or an empty entry 17 that is only expected to
	// warn with "missing".
	const Case cases[] = {
	    {"short footstep map", introOfficeArchive().chunk(3, filled(1535, 0)),
	     "RESOURCE.I10 chunk 3 is shorter than the scene footstep map"},
	    {"descriptors cut", introOfficeArchive().chunk(24, filled(30, 0)),
	     "RESOURCE.I10 actor descriptor chunk 24 has an invalid size"},
	    {"too many descriptors", introOfficeArchive().chunk(26, fourteen),
	     "RESOURCE.I10 actor descriptor chunk 26 has too many descriptors"},
	    {"run chunk too large", introOfficeArchive().chunk(25, filled(160001, 0)),
	     "RESOURCE.I10 actor run chunk 25 is too large"},
	    {"no branch patch", introOfficeArchive().rawEntry(17, 0, 0), "missing"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		folder->write("RESOURCE.I10", c.archive.build());
		TestSupport::WarningCapture warnings;
		Scene9100 scene(engine.get());
		EXPECT_FALSE(scene.playDialogueBranch());
		EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		// The state stays at 9101 and the clock at 0 ms, so the branch fails before it changes the
		// state or waits a single frame.
		EXPECT_EQ(9101, state().gameplayState);
		EXPECT_EQ(0u, millis());
	}
}

// The two desk strips share one 96,000-byte array: a primary strip longer
// than its 48,000 bytes still loads (the secondary strip is read over its
// tail), and only a strip that would leave the array fails.
TEST_F(Scene9100Test, DeskStripsLoadWhileTheyFitTheirArray) {
	struct Case {
		const char *name;
		ChunkArchiveBuilder archive;
		bool loads;
	};
	// A 48004-byte chunk 18 runs 4 bytes into the second half and still loads. A 48001-byte chunk
	// 19 read at offset 48000 would end at byte 96001, one past the array, so the load fails.
	const Case cases[] = {
	    {"long primary strip", introOfficeArchive().chunk(18, filled(48004, 0)), true},
	    {"secondary strip too long", introOfficeArchive().chunk(19, filled(48001, 0)), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		folder->write("RESOURCE.I10", c.archive.build());
		TestSupport::WarningCapture warnings;
		Scene9100 scene(engine.get());
		EXPECT_EQ(c.loads, scene.load(false)) << warnings.all();
		if (!c.loads)
			EXPECT_TRUE(warnings.saw("RESOURCE.I10 chunk 19 does not fit destination buffer")) << warnings.all();
	}
}

} // namespace
