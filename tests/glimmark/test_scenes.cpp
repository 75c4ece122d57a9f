// The scenes with native code: the CD-timed opening and closing, and the start menu.

#include "engine_fixture.h"
#include "scene_fixture.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "resources/resource.h"
#include "resources/scene_handler.h"
#include "scenes/scenes.h"
#include "sound/sound.h"

#include <memory>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::MemMapping;
using Glimmark::SceneModule;

/** One second of CD time as a time stamp. */
const uint32 kSecond = 0x00010000;

class SceneTest : public StartedEngine {
protected:
	void SetUp() override {
		// The memory mapping is set before MEM_TIMERDATA_01 is used to place the start times in
		// the module.
		MemMapping::initMapping(0);
		Bytes module = sceneModule();
		// D1's first procedure is due at once and its second after a second; the rest at once.
		std::vector<uint32> d1(29, 0);
		d1[1] = kSecond;
		putStartTimes(module, MemMapping::MEM_TIMERDATA_01, d1);
		// The disc holding the changed module is written to home before StartedEngine::SetUp,
		// which starts the engine on it.
		writeSceneDisc(home, module, 2);
		StartedEngine::SetUp();
	}
	SceneModule &load(int no) {
		engine->setModule(engine->fio()->loadModule(no));
		return *engine->module();
	}
	/** One frame: the module, the animations, then the frame's time. */
	void frame() {
		// The 17 ms delay makes about 58 frames a second (1000 / 17). The timing checks below
		// count frames against that figure.
		engine->module()->run(state);
		engine->gfx()->updateAnimations();
		system->delayMillis(17);
	}
	/** Frames until `done` holds; their number, or -1 past `limit`. */
	template<class F>
	int framesUntil(F &&done, int limit = 3000) {
		// Counting starts at 1, so a condition met on the first frame gives 1, never 0.
		for (int n = 1; n <= limit; n++) {
			frame();
			if (done())
				return n;
		}
		return -1;
	}
	// The state is shared by all frames of a test; each test that loads several modules resets the
	// fields it depends on.
	GameState state;
};

TEST_F(SceneTest, FourModulesHaveTheirScenes) {
	for (int no = 0; no < Glimmark::kDiscFileCount; no++) {
		// Only modules 2, 3, 4 and 52 have native scene handlers; every other factory call gives
		// null.
		const bool native = no == 2 || no == 3 || no == 4 || no == 52;
		EXPECT_EQ(Glimmark::sceneHandlerFactory(no) != nullptr, native) << no;
	}
}

TEST_F(SceneTest, TheOpeningStartsItsTrackThenRunsEachProcedureAtItsTime) {
	load(Glimmark::kFileModuleD1);
	state.frameProc = -1;
	frame();
	EXPECT_EQ(state.procStep, 1) << "the first call starts the track and nothing else";
	EXPECT_EQ(state.frameProc, -1);
	frame();
	EXPECT_EQ(state.frameProc, 0) << "the track plays";
	frame();
	EXPECT_EQ(state.frameProc, 1) << "procedure 0 is due at once";
	const int waited = framesUntil([&] { return state.frameProc == 2; });
	// One second is about 58 frames. The bounds 55 to 59 leave room for the timer's granularity.
	EXPECT_GE(waited, 1000 / 17 - 3);
	EXPECT_LE(waited, 1000 / 17 + 1);
}

TEST_F(SceneTest, StartSkipsTheOpeningOnlyWhileItWaits) {
	load(Glimmark::kFileModuleD1);
	state.frameProc = -1;
	frame();
	frame();
	// pressed is set and not cleared, so Start is held on both of the frames that follow.
	state.input.pressed = Glimmark::kPadStart;
	frame();
	// On the first of these frames procedure 0 is due, so it runs and Start is ignored. On the
	// next frame the scene is waiting, so Start ends it with -1 and procedure 0.
	EXPECT_EQ(state.modResult, 0) << "a due procedure is not skipped";
	EXPECT_EQ(state.frameProc, 1);
	frame();
	EXPECT_EQ(state.modResult, -1);
	EXPECT_EQ(state.frameProc, 0);
}

TEST_F(SceneTest, TheOpeningsAndTheClosingReachTheirEnd) {
	struct Case {
		int file;
		int frames; // at most, CD tracks of two seconds
	} cases[] = {{Glimmark::kFileModuleD0, 200}, {Glimmark::kFileModuleD1, 200}, {Glimmark::kFileModuleY16, 1000}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		load(c.file);
		// State from the previous case is reset here, because the same GameState runs all three
		// modules.
		state.frameProc = -1;
		state.procStep = 0;
		state.modResult = 0;
		state.input.pressed = 0;
		int n = 0;
		// The loop stops at the first nonzero modResult. An end is counted as modResult 1 with
		// procedure 1.
		while (!state.modResult && n++ < c.frames) {
			// The closing waits for Start at its end.
			state.input.pressed = state.frameProc == 25 && c.file == Glimmark::kFileModuleY16 ? Glimmark::kPadStart : 0;
			frame();
		}
		EXPECT_EQ(state.modResult, 1);
		EXPECT_EQ(state.frameProc, 1);
	}
}

TEST_F(SceneTest, TheClosingWaitsLongerForAGameNeverSaved) {
	struct Case {
		uint16 saveCount;
		int minFrames, maxFrames; // from the track's end to the wait for Start
	} cases[] = {{0, 300 + 64 + 24 + 300, 300 + 64 + 24 + 300 + 10}, {3, 0, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.saveCount);
		load(Glimmark::kFileModuleY16);
		state.saveCount = c.saveCount;
		state.frameProc = -1;
		state.procStep = 0;
		// This waits for the first procedure past 17. Only when that is not already 25 are the
		// frames up to 25 counted.
		ASSERT_GT(framesUntil([&] { return state.frameProc > 17; }), 0);
		const int n = state.frameProc == 25 ? 0 : framesUntil([&] { return state.frameProc == 25; });
		EXPECT_GE(n, c.minFrames);
		EXPECT_LE(n, c.maxFrames);
	}
}

TEST_F(SceneTest, ProceduresOutsideTheTableAreFatal) {
	for (int file : {Glimmark::kFileModuleD0, Glimmark::kFileModuleD2}) {
		load(file);
		// 40 and -2 lie outside the procedure table, and the fatal message names the procedure.
		state.frameProc = 40;
		EXPECT_EQ(fatalMessage([&] { frame(); }), "operator()(): Invalid call to frame proc 40");
		state.frameProc = -2;
		EXPECT_EQ(fatalMessage([&] { frame(); }), "operator()(): Invalid call to frame proc -2");
	}
}

// ---- The start menu ------------------------------------------------------------------------

class StartMenuTest : public SceneTest {
protected:
	void SetUp() override {
		SceneTest::SetUp();
		// Each start-menu test begins in module D2 at procedure 0.
		load(Glimmark::kFileModuleD2);
		state.frameProc = 0;
	}
	/** Frames until procedure `proc` is current. */
	int framesUntilProc(int proc) {
		return framesUntil([&] { return state.frameProc == proc; });
	}
	// press holds the bits for exactly one frame and then releases them, so each call is one
	// press.
	void press(uint16 bits) {
		state.input.pressed = bits;
		frame();
		state.input.pressed = 0;
	}
	int anim(uint8 obj, int param) { return engine->gfx()->getAnimParameter(obj, param); }
	/** Through the title to its menu, then Start: the load menu with saves, else the options. */
	void leaveTitleMenu() {
		ASSERT_GT(framesUntilProc(9), 0);
		frame();
		// The title menu stops at step 1 when any slot is used and at step 2 when none is; Start
		// then opens the load menu or the options.
		EXPECT_EQ(state.procStep, state.saveInfo.usedSlots ? 1 : 2);
		press(Glimmark::kPadStart);
	}
	/** The load menu drawn in and waiting. */
	void openLoadMenu() {
		leaveTitleMenu();
		EXPECT_EQ(state.frameProc, 10);
		// The load menu has finished drawing when countdown reaches 21. One more frame brings it
		// to waiting for input.
		ASSERT_GT(framesUntil([&] { return state.countdown == 21; }), 0);
		frame();
	}
	/** The options screen drawn in and waiting. */
	void openOptions() {
		leaveTitleMenu();
		EXPECT_EQ(state.frameProc, 11);
		ASSERT_GT(framesUntil([&] { return state.countdown == 24; }), 0);
	}
	// The cast holds because D2's handler is a Scene_D2.
	Glimmark::Scene_D2 &scene() { return *static_cast<Glimmark::Scene_D2 *>(engine->module()->handler()); }
};

TEST_F(StartMenuTest, TheTitleBuildsUpOverItsFrames) {
	ASSERT_GT(framesUntilProc(2), 0);
	EXPECT_EQ(framesUntilProc(3), 1);
	EXPECT_EQ(framesUntilProc(4), 24);
	EXPECT_EQ(framesUntilProc(5), 4);
	EXPECT_EQ(framesUntilProc(6), 86);
	// From procedure 6 to 9 takes 5 frames when there are no saves.
	EXPECT_EQ(framesUntilProc(9), 5) << "6 at once, then 7 and 8 without saves over two frames each";
}

TEST_F(StartMenuTest, TheNoSaveNoticeFadesInAndStays) {
	state.config.noSaveNoticeDone = 0;
	ASSERT_GT(framesUntilProc(8), 0);
	// From entering procedure 8, the notice reaches step 3 after 2 + 17 frames.
	EXPECT_EQ(framesUntil([&] { return state.procStep == 3; }), 2 + 17);
	for (int n = 0; n < 50; n++)
		frame();
	// Without input the notice does not advance, even 50 frames later.
	EXPECT_EQ(state.frameProc, 8);
	EXPECT_EQ(state.procStep, 3);
}

TEST_F(StartMenuTest, WithoutSavesStartGoesStraightToTheOptions) {
	openOptions();
	EXPECT_EQ(state.loadRequested, 0);
	press(Glimmark::kPadStart);
	EXPECT_EQ(state.frameProc, 12);
	// Leaving through procedure 12 takes 10 frames to reach modResult 1.
	EXPECT_EQ(framesUntil([&] { return state.modResult == 1; }), 10);
}

TEST_F(StartMenuTest, TheLoadMenuMovesOverUsedSlotsOnly) {
	// Bits 0 and 2 are slots 1 and 3, which are cursor indices 0 and 2. Down from 2 wraps to 0 and
	// Up from 0 wraps to 2. Up and Down together leave the cursor where it is.
	state.saveInfo.usedSlots = 0x05; // slots 1 and 3
	openLoadMenu();
	EXPECT_EQ(state.loadRequested, 1);
	EXPECT_EQ(scene().slotCursor(), 0);
	const struct {
		uint16 pad;
		uint16 slot;
	} moves[] = {{Glimmark::kPadDown, 2}, {Glimmark::kPadDown, 0}, {Glimmark::kPadUp, 2},
	             {Glimmark::kPadUp | Glimmark::kPadDown, 2}};
	for (const auto &m : moves) {
		press(m.pad);
		EXPECT_EQ(scene().slotCursor(), m.slot) << m.pad;
		// Parameter 16 of object 24 follows the cursor in steps of 4.
		EXPECT_EQ(anim(24, 16), m.slot * 4);
	}
	press(Glimmark::kPadStart);
	// Cursor index 2 is slot 3.
	EXPECT_EQ(state.loadSlot, 3) << "the load is carried out at the end of this frame";
}

TEST_F(StartMenuTest, TheLoadMenuStartsOnTheFirstUsedSlot) {
	// The only used slot is 4, so the cursor starts at index 3 and Start loads slot 4.
	state.saveInfo.usedSlots = 0x08; // slot 4 only
	openLoadMenu();
	press(Glimmark::kPadStart);
	EXPECT_EQ(state.loadSlot, 4);
}

TEST_F(StartMenuTest, ACancelledLoadMenuReturnsToTheChoice) {
	state.saveInfo.usedSlots = 0x01;
	openLoadMenu();
	// Button 1 cancels: the menu closes over 21 frames and is back at procedure 9, step 1, 2
	// frames later, with no slot chosen.
	press(Glimmark::kPadButton1);
	EXPECT_EQ(state.procStep, 1);
	EXPECT_EQ(framesUntil([&] { return state.procStep == 2; }), 21) << "20 closing lists";
	EXPECT_EQ(framesUntilProc(9), 2);
	EXPECT_EQ(state.procStep, 1);
	EXPECT_EQ(state.loadSlot, 0);
}

TEST_F(StartMenuTest, OptionRowsAndValues) {
	openOptions();
	// With the light gun off, Down from row 2 skips row 3 (calibration) and goes to row 4. Up from
	// row 0 wraps to row 4. On row 1, Left from 0 wraps to 4 and Right from 4 returns to 0.
	state.config.lightGunUsage = 0;
	struct Step {
		uint16 pad;
		uint16 row;
		int16 usage, conf, stereo;
	} steps[] = {
	    {0, 0, 0, 0, 0},
	    {Glimmark::kPadRight, 0, 1, 0, 0},
	    {Glimmark::kPadLeft, 0, 0, 0, 0},
	    {Glimmark::kPadDown, 1, 0, 0, 0},
	    {Glimmark::kPadLeft, 1, 0, 4, 0},
	    {Glimmark::kPadRight, 1, 0, 0, 0},
	    {Glimmark::kPadDown, 2, 0, 0, 0},
	    {Glimmark::kPadRight, 2, 0, 0, 1},
	    {Glimmark::kPadDown, 4, 0, 0, 1},
	    {Glimmark::kPadUp, 2, 0, 0, 1},
	    {Glimmark::kPadUp, 1, 0, 0, 1},
	    {Glimmark::kPadUp, 0, 0, 0, 1},
	    {Glimmark::kPadUp, 4, 0, 0, 1},
	};
	for (const Step &s : steps) {
		press(s.pad);
		EXPECT_EQ(scene().menuRow(), s.row) << s.pad;
		EXPECT_EQ(state.config.lightGunUsage, s.usage);
		EXPECT_EQ(state.config.controllerConf, s.conf);
		EXPECT_EQ(state.config.disableStereo, s.stereo);
		EXPECT_EQ(anim(32, 16), s.row * 4);
	}
	press(Glimmark::kPadButton2);
	// Button 2 on row 4 leaves the options to procedure 12.
	EXPECT_EQ(state.frameProc, 12) << "an action button on the last row leaves";
}

TEST_F(StartMenuTest, CalibrationTakesAShotAndEndsWithStart) {
	openOptions();
	// The light gun is turned on so that three presses of Down stop on row 3 instead of skipping
	// it.
	state.config.lightGunUsage = 1;
	press(Glimmark::kPadDown);
	press(Glimmark::kPadDown);
	press(Glimmark::kPadDown);
	press(Glimmark::kPadButton1);
	EXPECT_EQ(state.procStep, 1);
	ASSERT_GT(framesUntil([&] { return state.procStep == 3; }), 0);
	EXPECT_TRUE(engine->lightGunEnabled());
	frame();
	EXPECT_EQ(state.countdown, 1) << "the first mark blinks";
	press(Glimmark::kPadLightGunTrigger);
	frame();
	EXPECT_EQ(state.countdown, 3) << "calibrated";
	// One trigger on the blinking mark completes calibration (countdown 3).
	EXPECT_EQ(anim(16, 3), 0x75);
	state.input.lightGunX = 100;
	state.input.lightGunY = 90;
	press(Glimmark::kPadLightGunTrigger);
	frame();
	// After calibration, a shot at gun position (100, 90) moves object 16 to (89, 55).
	EXPECT_EQ(anim(16, 3), 89) << "the test shot";
	EXPECT_EQ(anim(16, 4), 55);
	press(Glimmark::kPadStart);
	EXPECT_EQ(state.procStep, 4);
	EXPECT_FALSE(engine->lightGunEnabled());
	EXPECT_EQ(framesUntil([&] { return state.procStep == 0; }), 10);
}

TEST_F(StartMenuTest, BlinkingStopsAfterSixPhases) {
	Glimmark::GraphicsEngine *gfx = engine->gfx();
	gfx->setAnimParameter(18, 19, 1);
	gfx->setAnimParameter(18, 22, 1);
	int changes = 0;
	int last = 1;
	for (int n = 0; n < 200; n++) {
		// The blink is called directly, without frames. Parameter 22 changes six times in 200
		// calls and then stops, and parameter 19 is cleared.
		scene().updateAnimBlink();
		if (gfx->getAnimParameter(18, 22) != last)
			changes++;
		last = gfx->getAnimParameter(18, 22);
	}
	EXPECT_EQ(changes, 6);
	EXPECT_EQ(gfx->getAnimParameter(18, 19), 0);
}

} // namespace
