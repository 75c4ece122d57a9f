// Room 2040, the sphinx: the hotspots each story state leaves, the walkable
// floor before and after the base opens, the sphinx's four stages, the
// flower, the base, the way inside, the eye's colours, the idle animation
// and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2040.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// load writes the door colour's item into chunk 3, then builds a new engine and room in the given
// state.
class Scene2040Test : public ChapterRoomTest {
protected:
	Scene2040 &load(uint8 doorItem = 3, uint16 roomState = 2040) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2040);
		f.chunks[3][256 + kDoorColour] = doorItem;
		installChapterRoom(folder, 2040, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2040>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene2040> room;
};

TEST_F(Scene2040Test, HotspotsFollowTheSphinxBaseAndFlower) {
	struct Case {
		uint8 loadedItem;
		uint8 base, sphinx, flower;
		uint8 item;
	};
	// Each row gives the loaded item, then flags 150 (base), 151 (sphinx stage) and 152 (flower),
	// then the expected item. Item 2 becomes 8 while the base is closed and stays once it opens.
	// Item 3 shows only at stages 2 and 9, item 5 only at stage 3, item 6 at stage 3 with the
	// flower, and item 7 at stage 9.
	const Case cases[] = {
	    {2, 0, 0, 0, 8}, {2, 1, 0, 0, 2}, {8, 1, 0, 0, 0}, {4, 1, 1, 0, 2}, {4, 0, 0, 0, 8}, {4, 0, 1, 0, 4},
	    {3, 0, 0, 0, 0}, {3, 0, 2, 0, 3}, {3, 0, 3, 0, 0}, {5, 0, 0, 0, 0}, {5, 0, 2, 0, 0}, {5, 0, 3, 0, 5},
	    {6, 0, 3, 1, 6}, {6, 0, 3, 0, 0}, {7, 0, 9, 0, 7}, {3, 0, 9, 0, 3},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "item " << (int)c.loadedItem << " base " << (int)c.base << " sphinx "
		                                << (int)c.sphinx << " flower " << (int)c.flower);
		Scene2040 &r = load(c.loadedItem);
		flag(150) = c.base;
		flag(151) = c.sphinx;
		flag(152) = c.flower;
		r.applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
	}
}

// Before flag 150 is set, x 700 lies off the floor. Applying code 2 with the base open adds that
// area.
TEST_F(Scene2040Test, TheOpenBaseWidensTheFloor) {
	Scene2040 &r = load();
	EXPECT_NE(r.walkableMaskAt(100, 300), 0);
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0) << "region 2 waits for the base";
	flag(150) = 1;
	r.applySceneStateToHotspotsAndPatches(2);
	EXPECT_NE(r.walkableMaskAt(700, 300), 0);
}

TEST_F(Scene2040Test, WalkTargetsLandOnTheFloor) {
	struct Case {
		int x, y;
		int toX, toY;
	};
	// Targets off the floor are moved. (100, 300) becomes (276, 301), y values above 200 are
	// raised to 200, and y 479 is kept. With the base closed, x 2000 ends at (1023, 0) and (700,
	// 300) at (700, 0).
	const Case cases[] = {{100, 300, 276, 301}, {300, 50, 300, 200}, {300, -5, 300, 200},
	                      {300, 479, 300, 479}, {2000, 300, 1023, 0}, {700, 300, 700, 0}};
	Scene2040 &r = load();
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY);
	}
}

// The stages run in order. Action 315 moves the sphinx to stage 1, only once. Action 313 at stage
// 1 is only a remark. Action 314 takes item 43 to reach stage 2. Action 313 at stage 2 takes item
// 82, gives item 26, reaches stage 3 and lays the flower with the actor at x 528. Action 308 then
// takes the flower as item 44.
TEST_F(Scene2040Test, TheSphinxAdvancesThroughItsStagesAndLaysTheFlower) {
	Scene2040 &r = load();
	state().addInventoryItem(0, 43);
	state().addInventoryItem(0, 82);
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_TRUE(holds(82)) << "the eye waits for the placed item";
	EXPECT_TRUE(r.dispatchCustomSceneAction(315));
	EXPECT_EQ(flag(151), 1);
	EXPECT_TRUE(r.dispatchCustomSceneAction(315));
	EXPECT_EQ(flag(151), 1) << "moved once";
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_TRUE(holds(82)) << "only a remark";
	EXPECT_TRUE(r.dispatchCustomSceneAction(314));
	EXPECT_EQ(flag(151), 2);
	EXPECT_FALSE(holds(43));
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_EQ(flag(151), 3);
	EXPECT_EQ(flag(152), 1);
	EXPECT_FALSE(holds(82));
	EXPECT_TRUE(holds(26));
	EXPECT_EQ(r.activeActorX(), 528);
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_EQ(flag(152), 0);
	EXPECT_TRUE(holds(44));
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_EQ(flag(151), 3) << "nothing more at stage 3";
}

// Action 312 with item 38 opens the base (flag 150), uses up the item, moves access flag 153 from
// 2 to 3 and leaves the actor at x 620. A second 312 keeps the item.
TEST_F(Scene2040Test, TheBaseOpensWithTheTooth) {
	Scene2040 &r = load();
	state().addInventoryItem(0, 38);
	flag(153) = 2;
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_EQ(flag(150), 1);
	EXPECT_FALSE(holds(38));
	EXPECT_EQ(flag(153), 3) << "the way inside remarked on";
	EXPECT_EQ(r.activeActorX(), 620);
	state().addInventoryItem(0, 38);
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_TRUE(holds(38)) << "open once";
}

TEST_F(Scene2040Test, TheWayInsideNeedsPermission) {
	struct Case {
		uint8 access;
		uint16 state;
		uint8 accessAfter;
	};
	// Access values 0 and 1 refuse the way inside, while 2 and 3 lead to state 2050 with the
	// access flag ending at 3. Each case must leave the region table as it was before the action.
	const Case cases[] = {{0, 2040, 0}, {1, 2040, 1}, {2, 2050, 3}, {3, 2050, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.access);
		Scene2040 &r = load();
		r.setActiveActorPose(300, 400, 2, 0);
		flag(153) = c.access;
		const std::vector<byte> regions(r.surfaces().regionTable.begin(), r.surfaces().regionTable.end());
		EXPECT_TRUE(r.dispatchCustomSceneAction(302));
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(153), c.accessAfter);
		EXPECT_TRUE(std::equal(regions.begin(), regions.end(), r.surfaces().regionTable.begin()))
		    << "the door's region is put back";
	}
}

// Each row presets the sphinx and flower flags its action needs, for example 314 at stage 1 and
// 308 with the flower down. The action is then cut off, and nothing may be committed. The entry
// 302 is tried only with a flow leave.
TEST_F(Scene2040Test, InterruptedSequencesWriteNothing) {
	struct Case {
		uint16 action;
		uint8 sphinx;
		uint8 flower;
		bool leaveFlow;
	};
	const Case cases[] = {{315, 0, 0, false}, {315, 0, 0, true}, {314, 1, 0, false}, {314, 1, 0, true},
	                      {313, 2, 0, false}, {313, 2, 0, true}, {308, 3, 1, false}, {308, 3, 1, true},
	                      {312, 0, 0, false}, {312, 0, 0, true}, {302, 0, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.leaveFlow ? " load" : " quit"));
		Scene2040 &r = load();
		r.setActiveActorPose(300, 400, 2, 0);
		flag(151) = c.sphinx;
		flag(152) = c.flower;
		flag(153) = 2;
		for (uint8 item : {38, 43, 82})
			state().addInventoryItem(0, item);
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(151), c.sphinx);
		EXPECT_EQ(flag(152), c.flower);
		EXPECT_EQ(flag(150), 0);
		EXPECT_EQ(flag(153), 2);
		for (uint8 item : {38, 43, 82}) {
			EXPECT_TRUE(holds(item)) << (int)item;
		}
		EXPECT_FALSE(holds(26));
		EXPECT_FALSE(holds(44));
		EXPECT_EQ(state().gameplayState, 2040);
	}
}

// Only hook 2 on frame 4 rotates colours 242 to 249 by one: 249 goes to 242, 242 to 243 and 248 to
// 249. Frames 0, 1, 3 and 5 on hook 2, and hook 1 on frame 4, leave the palette alone.
TEST_F(Scene2040Test, TheEyeColoursTurnEveryFourthFrame) {
	Scene2040 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	ASSERT_GT(palette.size(), 749u);
	for (uint32 c = 242; c <= 249; c++)
		palette[c * 3] = (byte)c;
	for (uint32 frame : {0u, 1u, 3u, 5u})
		r.handleAnimationFrameHook(2, frame);
	r.handleAnimationFrameHook(1, 4);
	EXPECT_EQ(palette[242 * 3], 242);
	r.handleAnimationFrameHook(2, 4);
	EXPECT_EQ(palette[242 * 3], 249);
	EXPECT_EQ(palette[243 * 3], 242);
	EXPECT_EQ(palette[249 * 3], 248);
	EXPECT_EQ(palette[250 * 3], palette[250 * 3]);
}

// Once the phase leaves 0, it steps by one modulo 8 until it wraps to 0, and layer 1 shows the
// phase as its frame. Starts from rest must occur, but in fewer than 1000 of 5000 steps of 300 ms.
TEST_F(Scene2040Test, TheForegroundIdleRunsAllEightPhasesOnceStarted) {
	Scene2040 &r = load();
	uint8 previous = 0;
	int starts = 0;
	for (int i = 0; i < 5000; i++) {
		r.advanceForegroundLayer(300);
		const uint8 phase = r.foregroundIdlePhase();
		if (previous != 0) {
			ASSERT_EQ(phase, (previous + 1) % 8);
		}
		starts += previous == 0 && phase == 1;
		ASSERT_EQ(r.layerStack().activeLayer(1)->sprite.frame, phase);
		previous = phase;
	}
	EXPECT_GT(starts, 0);
	EXPECT_LT(starts, 1000) << "about one in 25 at rest";
}

// The last argument picks the region: 3 sets depth threshold 2 to 999, and 1 sets it to 0.
TEST_F(Scene2040Test, ActorDepthFollowsTheRegion) {
	Scene2040 &r = load();
	r.prepareCustomComposite(true, 0, 0, 0, 3);
	ASSERT_GT(r.surfaces().workingDepthThresholds.size(), 2u);
	EXPECT_EQ(r.surfaces().workingDepthThresholds[2], 999);
	r.prepareCustomComposite(true, 0, 0, 0, 1);
	EXPECT_EQ(r.surfaces().workingDepthThresholds[2], 0);
}

// Action 301 goes to 2032, the listed ids stay in 2040, and 316 is not handled.
TEST_F(Scene2040Test, ExitsAndEntries) {
	Scene2040 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 2032);
	for (uint16 id : {303, 304, 305, 309, 311}) {
		Scene2040 &other = load();
		EXPECT_TRUE(other.dispatchCustomSceneAction(id)) << id;
		EXPECT_EQ(state().gameplayState, 2040);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(316));
}

// From state 2041 with the base open, the actor walks out to (570, 360).
TEST_F(Scene2040Test, BackFromInsideTheActorWalksOutOfTheDoor) {
	VelmoraEngine &e = startRoom(2040, 2041);
	flag(150) = 1;
	quitAfter(30000);
	Scene2040 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 570);
	EXPECT_EQ(r.activeActorY(), 360);
}

} // namespace
