// Room 4040: the stair clips (drawing, palette spans, footsteps, skips,
// missing and damaged clips), the entries, the candle, the random
// background figure, the walk targets and what interruptions leave behind.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4040.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter4Fixtures;
namespace C4 = Velmora::Chapter4;

// Row handed to markingClip for both stair clips; the tests read the scene framebuffer on this row
// and expect clip frame n to leave markColour(n) at x = n.
const uint16 kClipRow = 12;
// Colour whose hotspot entry load() sets to 8, so TheCandleIsTakenOnce can see the candle hotspot
// go from 8 to 0 once the candle is taken.
const uint8 kCandleColour = 48;
// The two actor palette chunks are filled with different values, 21 in chunk 11 for the descent
// and 42 in chunk 12 for the ascent, so actorSpan() shows which one was applied last.
const uint8 kDownPaletteValue = 21;
const uint8 kUpPaletteValue = 42;

/** A palette chunk whose actor span holds `value` everywhere. */
Bytes paletteChunk(uint8 value, uint32 size = 768) {
	// Every byte holds the same value, so any entry the scene copies out reads back as `value`; a
	// smaller `size` builds the short chunk in AShortPaletteChunkIsRefused.
	return Bytes(size, value);
}

// Builds room 4040 with marking clips in chunks 9 and 10 and uniform palette chunks in 11 and 12,
// so each test can read clip progress and the applied span straight from the scene's surfaces.
class Scene4040Test : public ChapterRoomTest {
protected:
	// The edit hook runs after the defaults are written and before the files are installed, so a
	// case can override them, for example by truncating chunk 9. Each call builds a new engine and
	// a new scene, which gives every case in a loop its own state.
	Scene4040 &load(uint16 roomState = 4040, const std::function<void(RoomFixtures::RoomFiles &)> &edit = nullptr,
	                const ADGameDescription &game = VelmoraTest::fullGame()) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4040);
		// Chunk 3 holds the loaded hotspot item for each colour at offset 256 + colour; this makes
		// colour 48 carry hotspot 8.
		f.chunks[3][256 + kCandleColour] = 8;
		// Both stair clips get the same kStairClipFrames-frame layout, so "mark n present at x =
		// n" is the same check whichever chunk the scene plays.
		f.chunks[9] = markingClip(Scene4040::kStairClipFrames, kClipRow);
		f.chunks[10] = markingClip(Scene4040::kStairClipFrames, kClipRow);
		f.chunks[11] = paletteChunk(kDownPaletteValue);
		f.chunks[12] = paletteChunk(kUpPaletteValue);
		if (edit)
			edit(f);
		installChapterRoom(folder, 4040, f);
		// The gameplay state is set before the scene is built, because the entry preview and entry
		// sequence depend on it (4041 and 4045 in EntriesByState).
		makeEngine(game).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4040>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads one byte per pixel from the composited scene, compared against markColour.
	uint8 composite(int x, int y) { return *(const byte *)room->surfaces().sceneFramebuffer.getBasePtr(x, y); }
	// Samples a single working-palette entry; because the palette chunks are uniform, it equals
	// the value of whichever chunk was applied last.
	uint8 actorSpan() { return room->surfaces().workingPalette[698]; }
	std::unique_ptr<Scene4040> room;
};

// Drawing step n of chunk 10 must redraw every frame up to n (frame 0's mark is still there) but
// no frame after it (mark n+1 is absent).
TEST_F(Scene4040Test, AStepRedrawsTheRoomAndEveryFrameUpToIt) {
	Scene4040 &r = load();
	for (uint32 step : {0u, 30u, 61u}) {
		SCOPED_TRACE(step);
		ASSERT_TRUE(r.drawStairClipStep(10, step, true));
		EXPECT_EQ(markColour(step), composite(step, kClipRow));
		EXPECT_EQ(markColour(0), composite(0, kClipRow));
		// At step 61 no column past the step is checked.
		if (step < 61) {
			EXPECT_NE(markColour(step + 1), composite(step + 1, kClipRow)) << "no frame past the step";
		}
	}
}

// The entry in state 4040 plays the ascent: it takes at least 60 × 75 = 4500 ms of the test clock,
// ends with chunk 12's span, sets the stairs remark and leaves the state at 4040.
TEST_F(Scene4040Test, ComingUpTheStairs) {
	Scene4040 &r = load(4040);
	const uint32 begin = system->getMillis();
	r.runCustomEntrySequence();
	EXPECT_GE(system->getMillis() - begin, 60u * 75);
	EXPECT_EQ(kUpPaletteValue, actorSpan()) << "the ascent ends with the second span";
	EXPECT_EQ(1, flag(C4::kFlag4040StairsRemark));
	EXPECT_EQ(4040, state().gameplayState);
}

// Action 303 plays the descent from chunk 9. With the whole clip it moves to 4031 and applies
// chunk 11's span; cut to 300 bytes, it warns about a failed frame decode and stays in 4040.
TEST_F(Scene4040Test, GoingDownTheStairs) {
	struct Case {
		const char *name;
		uint32 clipBytes; // 0: the whole clip
		const char *warning;
		uint16 stateAfter;
	};
	const Case cases[] = {
	    {"whole clip", 0, nullptr, 4031},
	    {"cut clip", 300, "failed to decode stair clip chunk 9 frame", 4040},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4040 &r = load(4040, [&](RoomFixtures::RoomFiles &f) {
			if (c.clipBytes)
				f.chunks[9].resize(c.clipBytes);
		});
		// Cleared after load so only warnings raised by the action itself are counted.
		warnings.clear();
		EXPECT_TRUE(r.dispatchCustomSceneAction(303));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
		if (c.warning) {
			EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		} else {
			// Only the whole-clip case checks the span; the cut case checks the warning instead.
			EXPECT_EQ(kDownPaletteValue, actorSpan());
		}
	}
}

// A key pressed at 500 ms must end the descent in under 30 × 75 = 2250 ms, yet still reach state
// 4031 with the last frame (61) drawn, for both Escape and Space.
TEST_F(Scene4040Test, ASkipShowsTheRestAndStillLeaves) {
	for (Common::KeyCode key : {Common::KEYCODE_ESCAPE, Common::KEYCODE_SPACE}) {
		SCOPED_TRACE(key);
		Scene4040 &r = load();
		script({{500, keyEvent(key)}});
		const uint32 begin = system->getMillis();
		EXPECT_TRUE(r.dispatchCustomSceneAction(303));
		EXPECT_LT(system->getMillis() - begin, 30u * 75);
		EXPECT_EQ(4031, state().gameplayState);
		EXPECT_EQ(markColour(61), composite(61, kClipRow));
	}
}

// A 698-byte chunk is refused with a warning and leaves the palette as it was; applying the full
// chunk 12 afterwards still works.
TEST_F(Scene4040Test, AShortPaletteChunkIsRefused) {
	Scene4040 &r = load(4040, [](RoomFixtures::RoomFiles &f) { f.chunks[11] = paletteChunk(kDownPaletteValue, 698); });
	const uint8 before = actorSpan();
	warnings.clear();
	EXPECT_FALSE(r.applyActorPaletteSpan(11));
	EXPECT_TRUE(warnings.saw("actor palette chunk 11 is truncated"));
	EXPECT_EQ(before, actorSpan());
	EXPECT_TRUE(r.applyActorPaletteSpan(12));
	EXPECT_EQ(kUpPaletteValue, actorSpan());
}

// Loading in 4041 previews the actor at x 650 and the entry brings it to (587, 330); in 4045 both
// the preview and the final x are 402. Unlike the 4040 ascent, neither entry sets the stairs
// remark.
TEST_F(Scene4040Test, EntriesByState) {
	struct Case {
		uint16 state;
		int previewX, x, y;
	};
	const Case cases[] = {{4041, 650, 587, 330}, {4045, 402, 402, 369}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		Scene4040 &r = load(c.state);
		EXPECT_EQ(c.previewX, r.activeActorX());
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.y, r.activeActorY());
		EXPECT_EQ(0, flag(C4::kFlag4040StairsRemark));
	}
}

// In both editions, action 310 sets the candle flag, gives that edition's candle item and clears
// colour 48's hotspot to 0.
TEST_F(Scene4040Test, TheCandleIsTakenOnce) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint8 item;
	};
	const Case cases[] = {{"full game", VelmoraTest::fullGame(), C4::kItemCandle},
	                      {"spanish demo", VelmoraTest::spanishDemo(), C4::kItemSpanishDemoCandle}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4040 &r = load(4040, nullptr, c.game);
		EXPECT_EQ(8, r.hotspotTable().hotspotColorMap()[kCandleColour]);
		EXPECT_TRUE(r.dispatchCustomSceneAction(310));
		EXPECT_EQ(1, flag(C4::kFlagCandleTaken));
		EXPECT_TRUE(holds(c.item));
		EXPECT_EQ(0, r.hotspotTable().hotspotColorMap()[kCandleColour]);
		// The candle is dropped so the repeat of action 310 can be seen: holds() would turn true
		// again if the action gave a second candle.
		state().removeInventoryItem(0, c.item);
		EXPECT_TRUE(r.dispatchCustomSceneAction(310));
		EXPECT_FALSE(holds(c.item));
	}
}

// A leave request raised before the action, or a quit at 300 ms, must leave no candle and state
// 4040. The flag is checked only in the leave cases.
TEST_F(Scene4040Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool quit;
	};
	const Case cases[] = {{"candle, loaded", 310, false},
	                      {"down, loaded", 303, false},
	                      {"down, quit", 303, true},
	                      {"candle, quit", 310, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4040 &r = load();
		// quitAfter schedules the quit on the test clock, while requestLeaveCurrentFlow is already
		// raised when the action starts.
		if (c.quit)
			quitAfter(300);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_FALSE(holds(C4::kItemCandle));
		EXPECT_EQ(4040, state().gameplayState);
		if (!c.quit) {
			EXPECT_EQ(0, flag(C4::kFlagCandleTaken));
		}
	}
	// A quit at 100 ms during the ascent must stop it before the stairs remark flag is set.
	Scene4040 &r = load(4040);
	quitAfter(100);
	r.runCustomEntrySequence();
	EXPECT_EQ(0, flag(C4::kFlag4040StairsRemark)) << "the quit came before the remark";
}

// Each case sets frame, phase and steps left, runs one tick and checks the result. Phase 1 counts
// frames up, phase 2 counts down, phase 3 walks away and ends in phase 4. Frames 6 and 25 are
// special: 5 → 7 skips 6, 6 → 5 in phase 2, and 25 goes back to 0.
TEST_F(Scene4040Test, TheBackgroundFigureMoves) {
	struct Case {
		const char *name;
		uint8 frame, phase, steps;
		uint8 frameAfter, phaseAfter, stepsAfter;
	};
	// Worked example "back turns at frame 0": frame 0, phase 2, 2 steps becomes frame 1, phase 1,
	// 1 step. "comes to rest": 0 steps at frame 4 drops to phase 0 and keeps the frame.
	const Case cases[] = {
	    {"reappears from the last frame", 25, 1, 3, 0, 1, 3},
	    {"forward", 4, 1, 2, 5, 1, 1},
	    {"forward onto an in-between frame", 5, 1, 1, 7, 1, 0},
	    {"comes to rest", 4, 1, 0, 4, 0, 0},
	    {"forward off the in-between frame", 3, 1, 0, 4, 1, 0},
	    {"back", 5, 2, 2, 4, 2, 1},
	    {"back turns at frame 0", 0, 2, 2, 1, 1, 1},
	    {"back off the in-between frame", 6, 2, 0, 5, 2, 0},
	    {"away", 20, 3, 0, 21, 3, 0},
	    {"away to the end", 24, 3, 0, 24, 4, 0},
	    {"unknown phase", 9, 7, 0, 9, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4040 &r = load();
		r.setBackgroundMotion(c.frame, c.phase, c.steps);
		r.advanceRandomBackgroundTick();
		EXPECT_EQ(c.frameAfter, r.backgroundFrame());
		EXPECT_EQ(c.phaseAfter, r.backgroundPhase());
		EXPECT_EQ(c.stepsAfter, r.backgroundStepsLeft());
		// The tick must also push the new frame to layer 0's sprite, not just to the scene's
		// counters.
		EXPECT_EQ(c.frameAfter, r.layerStack().activeLayer(0)->sprite.frame);
	}
}

// The cases show these clamps: y below 200 is raised to 200, y above 479 is lowered to 479, and x
// beyond 1023 is lowered to 1023. The point (100, 300) is moved to (282, 301).
TEST_F(Scene4040Test, WalkTargetsStayOnTheFloor) {
	Scene4040 &r = load();
	struct Case {
		int x, y, toX, toY;
	};
	const Case cases[] = {{100, 300, 282, 301}, {300, -5, 300, 200}, {300, 600, 300, 479}, {2000, 100, 1023, 200}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x);
		EXPECT_EQ(c.toY, y);
	}
}

} // namespace
