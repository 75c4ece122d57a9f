// Room 5020: the slowing cart, the plank, the remark that renames a
// hotspot, the ride back, and the walk-target and slope rules.

#include "chapter5_fixture.h"

#include "chapter5/scene5020.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5020>;

// Flags 334 and 335 are the remark and the plank; item 71 is the plank, and its floor hotspot uses
// the fixture's door colour.
const uint16 kFlagRemark = 334;
const uint16 kFlagPlank = 335;
const uint8 kPlank = 71;
const uint8 kPlankColour = RoomFixtures::kDoorColour;

class Scene5020Test : public Chapter5RoomTest {
protected:
	/** The door colour names the plank (hotspot item 4); items 1..9 are named " item0" .. " item8". */
	VelmoraEngine &start(bool leftFloorWalkable = true, int namedItems = 9) {
		RoomFixtures::RoomFiles files = roomFiles(5020);
		// Entry 256 + colour in chunk 3 maps the door colour to hotspot item 4.
		files.chunks[3][256 + kPlankColour] = 4;
		if (!leftFloorWalkable)
			files.chunks[3][RoomFixtures::kLeftFloorColour] = 0;
		std::vector<std::string> rows;
		for (int i = 0; i < namedItems; i++)
			rows.push_back(" item" + std::to_string(i));
		// The stage text carries record 502 and one 41-byte row per named item.
		files.resource003 = chapterStageText({502}, rows);
		return startChapter5Room(5020, 5020, files);
	}
	static uint8 plankHotspot(Scene5020 &room) { return room.hotspotTable().hotspotColorMap()[kPlankColour]; }
};

TEST_F(Scene5020Test, TheCartSlowsToAStopBeforeTheWalkIn) {
	uint32 waits = 0;
	for (uint8 step = 0; step < Scene5020::kArrivalSteps; step++)
		waits += scene5020ArrivalWaitMillis(step);
	// The pairs are {step, wait ms}: 6 ms up to step 14, rising to 37 ms at step 50, then 75 ms
	// from step 51 on.
	const uint8 paced[][2] = {{0, 6}, {14, 6}, {15, 7}, {19, 8}, {50, 37}, {51, 75}, {54, 75}, {200, 75}};
	for (const auto &p : paced)
		EXPECT_EQ(p[1], scene5020ArrivalWaitMillis(p[0])) << "step " << (int)p[0];

	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	const uint32 begin = millis();
	// The arrival waits at least the sum over all kArrivalSteps. It ends with its layer hidden on
	// frame kArrivalSteps and the overlay no longer replacing the actor.
	room.runMineCartArrival();
	EXPECT_GE(millis() - begin, waits);
	EXPECT_EQ(Scene5020::kArrivalSteps, room.layerStack().activeLayer(Scene5020::kArrivalLayer)->sprite.frame);
	EXPECT_FALSE(room.layerStack().activeLayer(Scene5020::kArrivalLayer)->sprite.visible);
	EXPECT_FALSE(room.overlayPlayer().replacesActor);
	// The entry sequence that follows brings the actor to (637, 364).
	room.runCustomEntrySequence();
	EXPECT_EQ(637, room.activeActorX());
	EXPECT_EQ(364, room.activeActorY());
}

TEST_F(Scene5020Test, AnArrivalCutShortInTheFadeShowsNoClipAndRestoresTheActor) {
	VelmoraEngine &e = start();
	Station room(&e);
	loadForActions(room);
	// Leaving at 100 ms stops the arrival during its fade, before its layer moves past frame 0.
	room.leaveAtMillis = millis() + 100;
	room.runMineCartArrival();
	EXPECT_EQ(0, room.layerStack().activeLayer(Scene5020::kArrivalLayer)->sprite.frame);
	EXPECT_FALSE(room.layerStack().activeLayer(Scene5020::kArrivalLayer)->sprite.visible);
	EXPECT_FALSE(room.overlayPlayer().replacesActor);
}

TEST_F(Scene5020Test, ThePlankIsTakenOnce) {
	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	EXPECT_EQ(4, plankHotspot(room));
	// Action 302 takes the plank: the item is held, flag 335 is set and the floor hotspot is
	// removed.
	EXPECT_TRUE(room.dispatchCustomSceneAction(302));
	EXPECT_TRUE(holds(kPlank));
	EXPECT_EQ(1, flag(kFlagPlank));
	EXPECT_EQ(0, plankHotspot(room));
	room.removeInventoryItem(kPlank);
	// With flag 335 set, a second 302 gives nothing back even after the item is dropped.
	room.dispatchCustomSceneAction(302);
	EXPECT_FALSE(holds(kPlank));
}

TEST_F(Scene5020Test, AHeldPlankHidesTheOneOnTheFloor) {
	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	room.addInventoryItem(kPlank);
	// Holding the plank alone clears its hotspot, without setting flag 335.
	room.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(0, plankHotspot(room));
	EXPECT_EQ(0, flag(kFlagPlank));
}

TEST_F(Scene5020Test, InterruptedActionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool quit;
	};
	const Case cases[] = {{"plank, quit", 302, true},   {"plank, load", 302, false}, {"remark, quit", 307, true},
	                      {"remark, load", 307, false}, {"ride, quit", 301, true},   {"ride, load", 301, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5020 room(&e);
		loadForActions(room);
		// The quit or leave is requested before the action starts, so none of the three actions
		// may write anything.
		if (c.quit)
			e.quitGame();
		else
			e.requestLeaveCurrentFlow();
		room.dispatchCustomSceneAction(c.action);
		EXPECT_FALSE(holds(kPlank));
		EXPECT_EQ(0, flag(kFlagPlank));
		EXPECT_EQ(0, flag(kFlagRemark));
		EXPECT_EQ(5020, state().gameplayState);
	}
}

TEST_F(Scene5020Test, TheRemarkChangesVariantAndRenamesItemSeven) {
	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	// The fixture's rows start at item 1: item 7 is " item6", item 8 " item7".
	EXPECT_STREQ(" item6", room.hotspotTable().itemName(7).c_str());
	// Action 307 sets flag 334, gives item 7 the next row's name and clears the movement mode of
	// verb record 60.
	room.dispatchCustomSceneAction(307);
	EXPECT_EQ(1, flag(kFlagRemark));
	EXPECT_STREQ(" item7", room.hotspotTable().itemName(7).c_str());
	EXPECT_EQ(0, room.hotspotTable().verbActionRecord(7, 4).movementMode); // record 60
}

TEST_F(Scene5020Test, TheRenameNeedsOnlyTheRowsUpToItemEight) {
	// Rows 0 to 8 (369 bytes) hold everything the rename reads.
	VelmoraEngine &e = start(true, 8);
	Scene5020 room(&e);
	loadForActions(room);
	// Eight named rows yield rows 0 to 8, which is nine rows of 41 bytes.
	ASSERT_EQ(room.textStore().stageSmallRows().size(), 9u * 41u);
	room.dispatchCustomSceneAction(307);
	EXPECT_STREQ(" item7", room.hotspotTable().itemName(7).c_str());
}

TEST_F(Scene5020Test, RidingBackAnnouncesTheHub) {
	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	// Action 301 rides back to the hub, state 5011, with the actor at (840, 390); 309 is not
	// handled.
	EXPECT_TRUE(room.dispatchCustomSceneAction(301));
	EXPECT_EQ(5011, state().gameplayState);
	EXPECT_EQ(840, room.activeActorX());
	EXPECT_EQ(390, room.activeActorY());
	EXPECT_FALSE(room.dispatchCustomSceneAction(309));
}

TEST_F(Scene5020Test, WalkTargetsFindTheFloorOfTheirColumn) {
	struct Case {
		const char *name;
		bool leftFloor;
		int x, y;
		int toX, toY;
	};
	const Case cases[] = {
	    {"above the floor", true, 600, 100, 600, 200},
	    {"on the floor: the row below", true, 600, 300, 600, 301},
	    {"the last row", true, 600, 479, 600, 479},
	    {"below the picture", true, 600, 700, 600, 479},
	    {"left of x 80", true, 10, 100, 80, 200},
	    {"a column without floor", false, 100, 300, 100, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A point above the floor lands on y 200, and a point already on floor moves one row down.
		// Rows past 479 clamp to 479, x below 80 becomes 80, and a column without floor gives y 0;
		// the call returns true in every case.
		VelmoraEngine &e = start(c.leftFloor);
		Scene5020 room(&e);
		loadForActions(room);
		int x = c.x, y = c.y;
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x);
		EXPECT_EQ(c.toY, y);
	}
}

TEST_F(Scene5020Test, SlopesTakeTheirFacingAndStepWidths) {
	struct Case {
		uint8 current, next;
		int facing;
	};
	const Case cases[] = {{4, 5, 4}, {7, 8, 4}, {8, 7, 1}, {5, 4, 1}, {3, 4, -1}, {1, 2, -1}};
	VelmoraEngine &e = start();
	Scene5020 room(&e);
	loadForActions(room);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.current << " -> " << (int)c.next);
		room.resetActorPathStepDeltas();
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		// Each slope segment sets a facing and restore together; 3 -> 4 and 1 -> 2 change neither.
		// Unlike room 5010, the restored deltas come from the table's own row for that facing.
		EXPECT_EQ(c.facing >= 0, room.customizeRouteSegment(c.current, c.next, build, ScenePoint(), facing, restore));
		EXPECT_EQ(c.facing, facing);
		EXPECT_EQ(c.facing >= 0, restore);
		if (c.facing >= 0) {
			const uint8 *live = &room.pathController().stepDeltas()[c.facing * 12];
			EXPECT_TRUE(std::equal(live, live + 12, kActorPathStepDeltaTableSet5A + c.facing * 12));
		}
	}
}

} // namespace
