// Room 4110: the entries, the straw, the bridge opening and what it changes
// for room 4010, the figure's background sequences, the exits and what
// interruptions leave behind.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4110.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

class Scene4110Test : public ChapterRoomTest {
protected:
	// Installs room 4110's default files, optionally turns on restored content, and enters the
	// given state.
	Scene4110 &load(uint16 roomState = 4110, bool restored = false) {
		installChapterRoom(folder, 4110, chapterRoomFiles(4110));
		if (restored)
			ConfMan.setBool("restored_content", true, VelmoraTest::kTarget);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4110>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene4110> room;
};

TEST_F(Scene4110Test, EntriesWalkIn) {
	struct Case {
		uint16 state;
		int previewX, x, y;
	};
	// Before the entry sequence the actor sits at the preview x, and the entry walks him to the
	// target; 4115 behaves like 4110.
	const Case cases[] = {{4110, 81, 280, 384}, {4111, 595, 360, 350}, {4115, 81, 280, 384}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		Scene4110 &r = load(c.state);
		EXPECT_EQ(c.previewX, r.activeActorX());
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.y, r.activeActorY());
	}
}

TEST_F(Scene4110Test, TheStrawIsTakenOnce) {
	Scene4110 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(1, flag(C4::kFlagStrawTaken));
	EXPECT_TRUE(holds(C4::kItemStraw));
	// With the straw removed and its flag set, action 305 does not give it again.
	state().removeInventoryItem(0, C4::kItemStraw);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_FALSE(holds(C4::kItemStraw));
}

TEST_F(Scene4110Test, TheBridgeOpensOnceAndLeadsToTheFirstRoom) {
	// A hidden-object flag of 0 becomes 1 when the bridge opens, while 2 is kept.
	for (uint8 hidden : {0, 2}) {
		SCOPED_TRACE((int)hidden);
		Scene4110 &r = load();
		flag(C4::kFlagHiddenObject) = hidden;
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		// Before action 314 the bridge is shut, so action 301 keeps the room.
		EXPECT_EQ(4110, state().gameplayState) << "the bridge is shut";
		const Common::Array<byte> walkable = r.surfaces().walkableMask;
		const uint32 begin = system->getMillis();
		EXPECT_TRUE(r.dispatchCustomSceneAction(314));
		// The opening takes at least 1620 ms (27 × 60).
		EXPECT_GE(system->getMillis() - begin, 27u * 60);
		EXPECT_EQ(1, flag(C4::kFlagBridgeOpen));
		EXPECT_EQ(1, flag(C4::kFlagBridgeOpened));
		EXPECT_EQ(hidden ? hidden : 1, flag(C4::kFlagHiddenObject));
		// The floor ends as it was before the opening, layer 2 is hidden, the overlay no longer
		// replaces the actor, and the actor stands at x 486.
		EXPECT_TRUE(walkable == r.surfaces().walkableMask);
		EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
		EXPECT_FALSE(r.overlayPlayer().replacesActor);
		EXPECT_EQ(486, r.activeActorX());
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		// Once the bridge is open, action 301 leads to room 4011.
		EXPECT_EQ(4011, state().gameplayState);
	}
}

TEST_F(Scene4110Test, TheFigureRunsItsSequences) {
	struct Case {
		const char *name;
		uint8 sequence, step, repeats;
		uint8 frame, stepAfter, repeatsAfter, sequenceAfter;
	};
	// Inside a sequence the step advances and the repeats stay. On the last run of sequence 1 the
	// frame is 0, the step returns to 1, the repeats reach 0 and sequence 0 takes over. Sequence 4
	// at step 1 shows frame 9.
	const Case cases[] = {
	    {"inside a sequence", 3, 4, 2, 4, 5, 2, 3},
	    {"the last of a run", 1, 3, 1, 0, 1, 0, 0},
	    {"the wind sequence", 4, 1, 1, 9, 2, 1, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4110 &r = load();
		r.setBackgroundSequence(c.sequence, c.step, c.repeats);
		r.advanceBackgroundTick();
		EXPECT_EQ(c.frame, r.layerStack().activeLayer(0)->sprite.frame);
		EXPECT_EQ(c.stepAfter, r.backgroundSequenceStep());
		EXPECT_EQ(c.repeatsAfter, r.backgroundSequenceRepeatsLeft());
		EXPECT_EQ(c.sequenceAfter, r.backgroundSequence());
	}
}

TEST_F(Scene4110Test, ExitsRemarksAndRestoredContent) {
	struct Case {
		uint16 action, stateAfter;
	};
	// Only action 311 leaves, to room 4100. The other actions keep the room, and 315 is not
	// handled.
	const Case cases[] = {{311, 4100}, {302, 4110}, {303, 4110}, {304, 4110}, {306, 4110}, {313, 4110}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		EXPECT_TRUE(load().dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(315));
	Scene4110 &r = load(4110, true);
	// Restored content gives verb record (5, 3) handler 312.
	EXPECT_EQ(312, r.hotspotTable().verbActionRecord(5, 3).handler);
}

TEST_F(Scene4110Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"straw, loaded", 305, false}, {"bridge, loaded", 314, false}, {"bridge, quit", 314, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4110 &r = load();
		if (c.quit)
			quitAfter(300);
		else
			engine->requestLeaveCurrentFlow();
		// Handled but uncommitted: no straw, no bridge flags, and the hidden-object flag still 0.
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(0, flag(C4::kFlagStrawTaken));
		EXPECT_FALSE(holds(C4::kItemStraw));
		EXPECT_EQ(0, flag(C4::kFlagBridgeOpen));
		EXPECT_EQ(0, flag(C4::kFlagBridgeOpened));
		EXPECT_EQ(0, flag(C4::kFlagHiddenObject));
	}
}

} // namespace
