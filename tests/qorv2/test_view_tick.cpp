// The game view's tick ends each kind of script wait and resumes the pass.

#include "world_fixture.h"

#include "sound/music.h"

#include <functional>

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2ViewTick = WorldFixture;

/** Ticks as the main loop does (the executor's countdown, then the view) until `done` or `limit` ticks. */
template<typename F>
int tickUntil(View1 &view, F done, int limit = 200) {
	// Returns the 1-based tick on which done first held, or -1 if it never held within limit
	// ticks.
	for (int n = 1; n <= limit; n++) {
		Script::ScriptExecutor::instance().tick();
		view.tick();
		if (done())
			return n;
	}
	return -1;
}

TEST_F(Qorv2ViewTick, EachWaitKindSuspendsAndResumes) {
	struct Case {
		const char *name;
		bool gen2;
		std::function<void(ScriptAsm &)> wait;
		std::function<void(Qorv2Engine &)> prepare;
	} cases[] = {
	    {"frame wait", false, [](ScriptAsm &a) { a.op(0x0F, {a.imm(3)}); }, [](Qorv2Engine &) {}},
	    {"walk wait", false,
	     [](ScriptAsm &a) { a.op(0x10, {a.imm(0x401), a.imm(30), a.imm(10)}).op(0x11, {a.imm(0x401)}); },
	     [](Qorv2Engine &) {}},
	    {"sound wait", false, [](ScriptAsm &a) { a.op(0x41); }, [](Qorv2Engine &) {}},
	    {"music wait during a fade out", false,
	     [](ScriptAsm &a) { a.op(0x45, {a.imm(1), a.imm(0), a.imm(20)}).op(0x47); },
	     [](Qorv2Engine &e) {
		     exec()._activeMusicSlot = 1;
		     e.music().playSongData(Common::Array<byte>(2, 1));
	     }},
	    {"object animation step", true, [](ScriptAsm &a) { a.op(0x56, {a.imm(0x401), a.imm(3), a.imm(2)}); },
	     [](Qorv2Engine &) {
		     const Bytes blob = makeBlob({11, 12}, {patternFrame(1, 1, 1), patternFrame(1, 1, 2)});
		     GameObjects::getObjectByIndex(1)->animSlotBlobs[2] = Common::Array<byte>(blob.data(), blob.size());
	     }},
	    {"delta animation", true, [](ScriptAsm &a) { a.op(0x51, {a.imm(1), a.imm(0), a.imm(2), a.imm(0)}); },
	     [](Qorv2Engine &e) {
		     e._deltaState.loaded = true;
		     e._deltaState.numFrames = 3;
		     e._deltaState.frameList.resize(3);
	     }},
	};
	for (const Case &c : cases) {
		// Calling TearDown then SetUp gives each case a fresh world inside this single test.
		TearDown();
		SetUp();
		Qorv2Engine &e = world(c.gen2);
		view()._sceneEntered = true;
		actor(1, 1, Common::Point(10, 10), c.gen2 ? 38 : 21);
		c.prepare(e);
		ScriptAsm a(c.gen2);
		c.wait(a);
		// Variable 1 is set only after the wait, so while it reads 0 the pass is still suspended.
		a.setVar(1, a.imm(1));
		runScene(a);
		EXPECT_EQ(exec().getVariableValue(1), 0u) << c.name << ": the pass waits";
		EXPECT_EQ(exec().state(), Script::ScriptExecutor::kWaiting) << c.name;
		// The animation step ends only once the slot's frame advances. Three ticks leave it
		// waiting, and then the frame is advanced by hand.
		if (c.name == std::string("object animation step")) {
			EXPECT_EQ(tickUntil(view(), [] { return exec().getVariableValue(1) != 0; }, 3), -1) << c.name;
			BackgroundAnimationBlob::advanceAnimFrame(GameObjects::getObjectByIndex(1)->animSlotBlobs[2], true, 2);
		}
		EXPECT_GT(tickUntil(view(), [] { return exec().getVariableValue(1) != 0; }), 0) << c.name << ": resumed";
		// The cursor must be usable again once the pass has resumed.
		EXPECT_NE(exec()._cursorMode, Script::kMouseDisabled) << c.name;
	}
}

TEST_F(Qorv2ViewTick, BoxesAndPanelsHoldTheWaits) {
	world(false);
	view()._sceneEntered = true;
	ScriptAsm a(false);
	// A frame wait of 0, which the later checks show ends on the first tick that nothing holds.
	a.op(0x0F, {a.imm(0)}).setVar(1, a.imm(1));
	runScene(a);
	view()._stringBoxVisible = true;
	// A visible string box holds the wait for all five ticks.
	EXPECT_EQ(tickUntil(view(), [] { return exec().getVariableValue(1) != 0; }, 5), -1);
	view()._stringBoxVisible = false;
	// A pending panel request of 2 with an inventory source opens panel 2, which also holds the
	// wait.
	view()._pendingPanelRequest = 2;
	view()._inventorySource = actor(1, 1, Common::Point(0, 0));
	EXPECT_EQ(tickUntil(view(), [] { return exec().getVariableValue(1) != 0; }, 5), -1);
	EXPECT_EQ(view()._panelState, 2);
	view()._panelState = 0;
	// With the panel closed, the pass resumes on the very next tick.
	EXPECT_EQ(tickUntil(view(), [] { return exec().getVariableValue(1) != 0; }, 5), 1);
}

TEST_F(Qorv2ViewTick, MusicFadeIn) {
	Qorv2Engine &e = world(false);
	withChip(e);
	view()._sceneEntered = true;
	exec()._musicSlots[0] = toArray(song({0, 0xFF}));
	ScriptAsm a(false);
	a.op(0x44, {a.imm(1), a.imm(0), a.imm(4)});
	runScene(a);
	// This fade-in finishes after exactly 16 ticks, leaving the level at 0 and no attenuation.
	EXPECT_EQ(tickUntil(view(), [] { return exec()._musicFadeMode == 0; }), 16);
	EXPECT_EQ(exec()._musicLevel, 0);
	EXPECT_EQ(e.music().attenuation(), 0);
}

} // namespace
