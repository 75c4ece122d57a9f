// The transition manager: plane scrolling, screen transitions, their raster
// handlers and the line-scroll effects, frame by frame.

#include "animator_fixture.h"

#include "gfx/transition_scd.h"
#include "common/memstream.h"
#include "graphics/sega_renderer.h"

using namespace GlimmarkTest;
using Glimmark::TransitionManager_SCD;

namespace {

// Binds the manager to AnimatorBase's state. frame() runs one nextFrame() and then bumps
// frameCounter, so effects keyed to the counter see a new value each frame.
struct TransitionRig : AnimatorBase {
	TransitionManager_SCD tm{state};
	bool frame() {
		const bool changed = tm.nextFrame();
		state.frameCounter++;
		return changed;
	}
	/** Frames until `done` holds, at most `limit`. */
	template<class F>
	int framesUntil(F done, int limit = 2000) {
		// Counts frames up to and including the one that makes `done` hold. It returns -1 if
		// `limit` frames pass first.
		for (int n = 1; n <= limit; n++) {
			frame();
			if (done())
				return n;
		}
		return -1;
	}
	const TransitionManager_SCD::Output &out() const { return tm.output(); }
};

} // namespace

TEST(GlimmarkTransitions, EngineScrolling) {
	TransitionRig r;
	r.tm.scroll_setSingleStep(0, 5);
	// Command 1 applies the single step once: hScrollA is 5 after the first frame and still 5
	// after the second.
	r.tm.doCommand(1);
	EXPECT_TRUE(r.frame());
	EXPECT_EQ(r.out().hScrollA, 5);
	r.frame();
	EXPECT_EQ(r.out().hScrollA, 5);

	TransitionRig s;
	// Speed 256 moves the layer one unit a frame (512 gives two in the saved-block test), and
	// vScrollA follows as the negated position.
	s.tm.scroll_setDirectionAndSpeed(1, 256);
	s.tm.doCommand(2);
	for (int n = 1; n <= 3; n++) {
		s.frame();
		EXPECT_EQ(s.out().layerPosition[1], n);
		EXPECT_EQ(s.out().vScrollA, -n);
	}
}

TEST(GlimmarkTransitions, ResetsAndIdleFrames) {
	TransitionRig r;
	// With no command running, a frame reports no change.
	EXPECT_FALSE(r.frame());
	r.tm.doCommand(0xFF);
	// After 0xFF every frame reports a change, because the raster settings stay on.
	for (int n = 0; n < 5; n++)
		EXPECT_TRUE(r.frame());
	EXPECT_TRUE(r.out().rasterSettings);
	// Both resets: the frame of the command hands the cleared scroll values over, once.
	for (int command : {0xFF, 0xFC}) {
		TransitionRig t;
		t.tm.scroll_setSingleStep(2, 7);
		t.tm.doCommand(1);
		EXPECT_TRUE(t.frame());
		ASSERT_EQ(t.out().hScrollB, 7);
		t.tm.doCommand(command);
		EXPECT_TRUE(t.frame()) << command;
		EXPECT_EQ(t.out().hScrollB, 0) << command;
		// After the frame that hands over the cleared values, only 0xFF still reports a change on
		// the next frame.
		EXPECT_EQ(t.frame(), command == 0xFF) << "only 0xFF leaves the raster settings on, " << command;
		EXPECT_EQ(t.out().hScrollB, 0) << command;
	}
	// Numbers without an updater are ignored.
	TransitionRig q;
	// 40 has no updater, so nothing starts and the active transition stays 0.
	q.tm.doCommand(40);
	EXPECT_FALSE(q.frame());
	EXPECT_EQ(q.tm.activeTransition(), 0);
}

TEST(GlimmarkTransitions, AScrollResetStopsARunningRasterEffectInItsOwnFrame) {
	// A scene reset (0xFC) while a shutter or a tab splits the screen: no raster handler runs on the cleared mode.
	for (int transition : {7, 9, 12, 13}) {
		TransitionRig r;
		Graphics::SegaRenderer sr(&kAnimatorFormat);
		r.tm.doCommand(transition);
		// Three frames get each of these transitions far enough to turn raster handling on.
		for (int n = 0; n < 3; n++)
			r.frame();
		ASSERT_TRUE(r.out().rasterEnable) << transition;
		r.tm.doCommand(0xFC);
		EXPECT_TRUE(r.frame()) << transition;
		EXPECT_FALSE(r.out().rasterEnable) << transition;
		// A full run of 224 callbacks after the reset must end with no fatal message, which shows
		// the cleared mode reaches no raster handler.
		EXPECT_EQ(fatalMessage([&] {
			for (int h = 0; h < 224; h++)
				r.tm.hINTCallback(&sr);
		}), "") << transition;
		EXPECT_EQ(r.tm.activeTransition(), 0) << transition;
	}
}

TEST(GlimmarkTransitions, TabsSlideInAndOut) {
	struct Case {
		int show, hide;
		int showFrames, hideFrames;
		int16 splitValue;
	} cases[] = {
		// Phase 0, six frames of movement, tab shown; the hide ends the frame after its movement.
		{13, 14, 7, 8, 256},
		{18, 19, 7, 8, 240},
	};
	for (const Case &c : cases) {
		TransitionRig r;
		r.tm.doCommand(c.show);
		// Show and hide use different counts: 7 frames to show (phase 0 plus six of movement), 8
		// to hide.
		EXPECT_EQ(r.framesUntil([&] { return r.out().tabShown; }), c.showFrames) << c.show;
		// Tab 13 keeps its split in valueC and tab 18 in valueA, with values 256 and 240.
		EXPECT_EQ(c.show == 13 ? r.tm.valueC() : r.tm.valueA(), c.splitValue);
		EXPECT_TRUE(r.out().busy);
		r.tm.doCommand(c.hide);
		EXPECT_EQ(r.framesUntil([&] { return !r.out().busy; }), c.hideFrames) << c.hide;
		EXPECT_FALSE(r.out().tabShown);
	}
}

TEST(GlimmarkTransitions, DialogueTabWaitsForTheCallStart) {
	TransitionRig r;
	r.tm.doCommand(23);
	r.frame();
	// Transition 15 is held while 23 runs and starts only after 0xFE. Raster mode 9 appears on the
	// frame after it starts.
	r.tm.doCommand(15);
	r.frame();
	EXPECT_EQ(r.tm.activeTransition(), 23);
	r.tm.doCommand(0xFE);
	r.frame();
	EXPECT_EQ(r.tm.activeTransition(), 15);
	r.frame();
	EXPECT_EQ(r.tm.rasterMode(), 9);
}

TEST(GlimmarkTransitions, Shutters) {
	TransitionRig r;
	r.tm.doCommand(12);
	// Phase 0, then A counts 23 frames down and the 24th stops it.
	EXPECT_EQ(r.framesUntil([&] { return !r.out().busy; }), 25);
	TransitionRig s;
	s.tm.doCommand(8);
	// The condition never holds, so this just runs 40 frames. Transition 8 is still busy with A at
	// 0.
	s.framesUntil([] { return false; }, 40);
	EXPECT_TRUE(s.out().busy);
	EXPECT_EQ(s.tm.valueA(), 0);
	TransitionRig t;
	t.tm.doCommand(7);
	EXPECT_EQ(t.framesUntil([&] { return !t.out().busy; }), 7);
}

TEST(GlimmarkTransitions, LineScrollEffects) {
	TransitionRig floor;
	floor.tm.doCommand(4);
	floor.frame();
	EXPECT_TRUE(floor.out().lineScrollMode);
	// After 421 frames in all, the rows of the floor table are fixed: 60 up to row 111, then
	// rising to 140 at row 127.
	for (int n = 0; n < 420; n++)
		floor.frame();
	const int16 *t = floor.tm.lineScrollTable();
	EXPECT_EQ(t[0], 60);
	EXPECT_EQ(t[111], 60);
	EXPECT_EQ(t[112], 70);
	EXPECT_EQ(t[116], 84);
	EXPECT_EQ(t[120], 105);
	EXPECT_EQ(t[127], 140);

	TransitionRig bottom;
	bottom.tm.doCommand(6);
	bottom.frame();
	bottom.frame();
	// Two frames into command 6, row 112 holds 0x3FE and row 127 holds 2. After 511 more frames
	// both are back at 0.
	EXPECT_EQ(bottom.tm.lineScrollTable()[112], 0x3FE);
	EXPECT_EQ(bottom.tm.lineScrollTable()[127], 2);
	for (int n = 1; n < 512; n++)
		bottom.frame();
	EXPECT_EQ(bottom.tm.lineScrollTable()[112], 0);
	EXPECT_EQ(bottom.tm.lineScrollTable()[127], 0);

	TransitionRig sky;
	sky.tm.doCommand(3);
	sky.frame();
	// The sky table depends on frameCounter, so it is set to 0 to make the second frame give known
	// rows.
	sky.state.frameCounter = 0;
	sky.frame();
	EXPECT_EQ(sky.tm.lineScrollTable()[0], 0x3FF);
	EXPECT_EQ(sky.tm.lineScrollTable()[8], 0x3FF);
	EXPECT_EQ(sky.tm.lineScrollTable()[17], 0);

	TransitionRig phone;
	phone.tm.doCommand(5);
	phone.frame();
	// Command 5 clears the background effect after 29 frames (1 + 8 + 13 + 7), and line scroll
	// mode goes off with it.
	EXPECT_EQ(phone.framesUntil([&] { return phone.tm.backgroundEffect() == 0; }), 1 + 8 + 13 + 7);
	EXPECT_FALSE(phone.out().lineScrollMode);
}

TEST(GlimmarkTransitions, SavedBlockRestoresScrollingAndRestartsTheFloor) {
	TransitionRig r;
	r.tm.doCommand(4);
	r.frame();
	r.tm.scroll_setDirectionAndSpeed(2, 512);
	r.tm.doCommand(2);
	for (int n = 0; n < 7; n++)
		r.frame();
	// Seven frames at speed 512 put layer 2 at 14.
	ASSERT_EQ(r.out().layerPosition[2], 14);
	ASSERT_NE(r.tm.lineScrollTable()[124], 0);
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	r.tm.saveState(out, 0);
	// The saved block is 79 bytes.
	ASSERT_EQ(out.size(), 79u);

	TransitionRig l;
	Common::MemoryReadStream in(out.getData(), out.size());
	ASSERT_TRUE(l.tm.loadState(in, 0));
	// After loading, the floor effect is still 4 but its table starts again (row 124 is 0).
	// Scrolling resumes from the saved position at 2 per frame.
	l.tm.postLoadProcess();
	l.frame();
	EXPECT_EQ(l.tm.backgroundEffect(), 4);
	EXPECT_EQ(l.tm.lineScrollTable()[124], 0);
	EXPECT_EQ(l.out().layerPosition[2], r.out().layerPosition[2] + 2);
}

TEST(GlimmarkTransitions, VerbsTabSplitsTheScreenAtItsCallback) {
	TransitionRig r;
	Graphics::SegaRenderer sr(&kAnimatorFormat);
	r.tm.doCommand(13);
	r.framesUntil([&] { return r.out().tabShown; });
	// The value is placed in VRAM before the raster effect runs, so the test can see when the
	// callback clears it.
	sr.writeUint16VRAM(0xF800, 0x1234);
	r.frame();
	ASSERT_TRUE(r.out().rasterEnable);
	// The first 136 callbacks leave the VRAM word alone. The 137th clears it and turns raster
	// handling off.
	for (int h = 0; h < 136; h++)
		r.tm.hINTCallback(&sr);
	EXPECT_EQ(sr.readVRAM(0xF800), 0x34);
	r.tm.hINTCallback(&sr);
	EXPECT_EQ(sr.readVRAM(0xF800), 0);
	EXPECT_FALSE(r.out().rasterEnable);
}
