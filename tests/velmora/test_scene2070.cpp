// Room 2070, the seal memory: the effect and what it opens, the two
// layouts, the item left by room 2080, the entries' remarks, the floor
// clicks, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2070.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Fixture that builds room 2070 with the door colour remapped (item 3 by default) in state 2070.
class Scene2070Test : public ChapterRoomTest {
protected:
	Scene2070 &load(uint8 doorItem = 3, uint16 roomState = 2070) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2070);
		f.chunks[3][256 + kDoorColour] = doorItem;
		installChapterRoom(folder, 2070, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2070>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene2070> room;
};

// Each case gives the loaded item, flag 211 (other layout), flag 212 (item here) and the expected
// item. Item 6 shows only in the other layout. Items 8 and 9 become 5 and 4 in the first layout
// and vanish in the other. Item 7 shows only with both flags set, and item 3 is left alone.
TEST_F(Scene2070Test, HotspotsOfTheTwoLayouts) {
	struct Case {
		uint8 loadedItem;
		uint8 otherLayout, itemHere;
		uint8 item;
	};
	const Case cases[] = {{6, 0, 1, 0}, {6, 1, 1, 6}, {8, 0, 1, 5}, {9, 0, 1, 4}, {8, 1, 1, 0},
	                      {9, 1, 1, 0}, {7, 1, 1, 7}, {7, 1, 0, 0}, {7, 0, 0, 0}, {3, 0, 0, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.loadedItem << " layout " << (int)c.otherLayout << " here "
		                                << (int)c.itemHere);
		Scene2070 &r = load(c.loadedItem);
		flag(211) = c.otherLayout;
		flag(212) = c.itemHere;
		// The flags change after the load, so the hotspots are rebuilt to pick them up.
		r.applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], c.item);
	}
}

// With region 8 at the right floor colour, the first layout makes it walkable, and setting flag
// 211 removes it again. Loading with region 2 instead leaves that spot unwalkable, and route
// entries 437 and 817 then hold 2 and 1.
TEST_F(Scene2070Test, TheFirstLayoutJoinsTheUpperFloorAndOpensTheRoute) {
	RoomFixtures::RoomFiles f = chapterRoomFiles(2070);
	f.chunks[3][RoomFixtures::kRightFloorColour] = 8;
	installChapterRoom(folder, 2070, f);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2070;
	Scene2070 r(engine.get());
	loadForActions(r);
	EXPECT_NE(r.walkableMaskAt(700, 300), 0) << "region 8 becomes the floor";
	flag(211) = 1;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0) << "region 8 is gone in the other layout";
	flag(211) = 0;
	f.chunks[3][RoomFixtures::kRightFloorColour] = 2;
	installChapterRoom(folder, 2070, f);
	Scene2070 &other = load();
	EXPECT_EQ(other.walkableMaskAt(700, 300), 0) << "regions 2 and 3 are never walked";
	ASSERT_GT(other.pathController().routeTable().size(), 817u);
	EXPECT_EQ(other.pathController().routeTable()[437], 2);
	EXPECT_EQ(other.pathController().routeTable()[817], 1);
}

// Action 307 leads to room 2080. Action 301 gives 2051 only when flag 207 is 2, and 2063
// otherwise.
TEST_F(Scene2070Test, ThePassageOpensOnlyAfterTheSealMemory) {
	Scene2070 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(state().gameplayState, 2080);
	struct Case {
		uint8 seal;
		uint16 state;
	};
	for (const Case &c : {Case{2, 2051}, Case{1, 2063}, Case{0, 2063}}) {
		Scene2070 &other = load();
		flag(207) = c.seal;
		EXPECT_TRUE(other.dispatchCustomSceneAction(301));
		EXPECT_EQ(state().gameplayState, c.state);
	}
}

// Action 313 gives item 45, clears flag 212 and drops the hotspot. Leaving the flow or quitting
// after 100 gives nothing and keeps flag 212 at 1.
TEST_F(Scene2070Test, TheItemIsTakenOnce) {
	Scene2070 &r = load(7);
	flag(211) = 1;
	flag(212) = 1;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 7);
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_TRUE(holds(45));
	EXPECT_EQ(flag(212), 0);
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 0);
	for (bool leave : {false, true}) {
		Scene2070 &other = load(7);
		flag(212) = 1;
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(other.dispatchCustomSceneAction(313));
		EXPECT_FALSE(holds(45));
		EXPECT_EQ(flag(212), 1);
	}
}

// A run to the end returns true, sets flag 210 and leaves the effect inactive.
TEST_F(Scene2070Test, TheSealMemoryRunsToItsEndAndOpensThePassage) {
	Scene2070 &r = load();
	EXPECT_TRUE(r.runSealMemoryEffect());
	EXPECT_EQ(flag(210), 1);
	EXPECT_FALSE(r.sealMemoryActive());
}

// An interrupted run returns false and leaves flag 210 at 0, so the effect plays again next time.
TEST_F(Scene2070Test, AnInterruptedSealMemoryLeavesItForNextTime) {
	for (bool leave : {false, true}) {
		Scene2070 &r = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(500);
		EXPECT_FALSE(r.runSealMemoryEffect());
		EXPECT_EQ(flag(210), 0);
	}
}

// Entering from state 2070 with flag 207 at 1 plays the whole entry. It moves flag 207 to 2 and
// sets flags 210 and 209 to 1, and the actor stops at x 239.
TEST_F(Scene2070Test, FromTheLabyrinthTheSealMemoryPlaysOnceAndTheRemarkOnce) {
	installChapterRoom(folder, 2070, chapterRoomFiles(2070));
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = 2070;
	flag(207) = 1;
	quitAfter(40000);
	Scene2070 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(207), 2);
	EXPECT_EQ(flag(210), 1);
	EXPECT_EQ(flag(209), 1);
	EXPECT_EQ(r.activeActorX(), 239);
}

// Entering from state 2071 stores 2 in flag 209.
TEST_F(Scene2070Test, ByTheRightPassageTheFirstVisitSkipsTheLabyrinthRemarkForGood) {
	installChapterRoom(folder, 2070, chapterRoomFiles(2070));
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = 2071;
	quitAfter(40000);
	Scene2070 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(209), 2);
}

// A floor click moves one row down. (50,50) is moved in to (100,200), and (900,479) is refused
// with x 695 and y 0.
TEST_F(Scene2070Test, FloorClicksStartOneRowDown) {
	Scene2070 &r = load();
	struct Case {
		int x, y, toX, toY;
		bool ok;
	};
	const Case cases[] = {{300, 300, 300, 301, true}, {50, 50, 100, 200, true}, {900, 479, 695, 0, false},
	                      {300, 478, 300, 479, true}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_EQ(r.adjustCustomWalkTargetToFloorMask(x, y), c.ok);
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY) << c.x << "," << c.y;
	}
}

// Flag 210 alternates with the id's parity, so every remark runs with both settings. None of them
// changes the state.
TEST_F(Scene2070Test, RemarksAndUnknownActions) {
	for (uint16 id : {302, 303, 304, 305, 306, 308, 309, 310, 311, 312, 314}) {
		Scene2070 &r = load();
		flag(210) = id % 2;
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
		EXPECT_EQ(state().gameplayState, 2070);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(315));
}

} // namespace
