// Room 5060: the rock, the gas exchange, the passage, walk targets and the
// cart's arrival.

#include "chapter5_fixture.h"

#include "chapter5/scene5060.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5060>;

const uint16 kFlagArrival = 349;
const uint16 kFlagGasRemark = 350;
const uint16 kFlagRock = 351;
// The rock uses the fixture's door colour, which start() maps to hotspot 4.
const uint8 kRockColour = RoomFixtures::kDoorColour;

class Scene5060Test : public Chapter5RoomTest {
protected:
	VelmoraEngine &start() {
		RoomFixtures::RoomFiles files = roomFiles(5060);
		files.chunks[3][256 + kRockColour] = 4;
		return startChapter5Room(5060, 5060, files);
	}
	// Reads the colour map's entry for the rock colour; it becomes 0 once the rock is taken.
	static uint8 rockHotspot(Scene5060 &room) { return room.hotspotTable().hotspotColorMap()[kRockColour]; }
};

TEST_F(Scene5060Test, TheRockIsTakenOnce) {
	VelmoraEngine &e = start();
	Scene5060 room(&e);
	loadForActions(room);
	EXPECT_EQ(4, rockHotspot(room));
	room.dispatchCustomSceneAction(303);
	EXPECT_EQ(1, flag(kFlagRock));
	EXPECT_TRUE(holds(78));
	EXPECT_EQ(0, rockHotspot(room));
	// With the item removed but kFlagRock still 1, a second 303 gives no new rock.
	room.removeInventoryItem(78);
	room.dispatchCustomSceneAction(303);
	EXPECT_FALSE(holds(78));

	VelmoraEngine &e2 = start();
	Station cut(&e2);
	loadForActions(cut);
	// Cutting 300 ms into the pickup leaves kFlagRock at 0 and gives no rock.
	cut.leaveAtMillis = millis() + 300;
	cut.dispatchCustomSceneAction(303);
	EXPECT_EQ(0, flag(kFlagRock));
	EXPECT_FALSE(holds(78));
}

TEST_F(Scene5060Test, TheGasFillsItemTwentyEight) {
	struct Case {
		const char *name;
		bool holdsEmpty;
		bool cut;
		bool filled;
	};
	const Case cases[] = {
	    {"holding it", true, false, true},
	    {"without it", false, false, false},
	    {"cut short", true, true, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		if (c.holdsEmpty)
			room.addInventoryItem(28);
		if (c.cut)
			room.leaveAtMillis = millis() + 500;
		// Action 305 turns a held item 28 into item 77 only when the clip runs through.
		room.dispatchCustomSceneAction(305);
		EXPECT_EQ(c.filled, holds(77));
		// Item 28 stays held only when it was held and not filled. kFlagGasRemark is set in all
		// three cases, the cut one included.
		EXPECT_EQ(c.holdsEmpty && !c.filled, holds(28));
		EXPECT_EQ(1, flag(kFlagGasRemark));
	}
}

TEST_F(Scene5060Test, TheCartArrivesAndTheRemarkComesOnce) {
	VelmoraEngine &e = start();
	Scene5060 room(&e);
	loadForActions(room);
	const uint32 begin = millis();
	room.runCustomEntrySequence();
	// The arrival must take at least 98 × 40 = 3920 ms, then leave the actor at (510, 380) with
	// the rumble stopped.
	EXPECT_GE(millis() - begin, 98u * 40);
	EXPECT_FALSE(room.mineCartRumbleActive());
	EXPECT_EQ(510, room.activeActorX());
	EXPECT_EQ(380, room.activeActorY());
	EXPECT_EQ(1, flag(kFlagArrival));
	EXPECT_TRUE(room.dispatchCustomSceneAction(301));
	EXPECT_EQ(5011, state().gameplayState);
}

TEST_F(Scene5060Test, WalkTargetsAndThePassage) {
	RoomFixtures::RoomFiles files = roomFiles(5060);
	// The left floor keeps region 1; only the right floor colour is remapped.
	files.chunks[3][RoomFixtures::kRightFloorColour] = 8; // left floor region 1, right floor region 8
	VelmoraEngine &e = startChapter5Room(5060, 5060, files);
	Scene5060 room(&e);
	loadForActions(room);
	struct Case {
		int standX;
		int x, toX;
	};
	// Each row is {standing x, clicked x, resulting x}. From the left floor, clicks at 100 and 600
	// become 139 and 450, while from the right floor a click at 100 becomes 212. The y always ends
	// at 200.
	const Case cases[] = {{100, 100, 139}, {100, 600, 450}, {100, 300, 300},
	                      {600, 100, 212}, {600, 1023, 1023}, {600, 500, 500}};
	for (const Case &c : cases) {
		room.setActiveActorPose(c.standX, 300, 4, 0);
		int x = c.x, y = 100;
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x) << "standing at " << c.standX << ", clicked x " << c.x;
		EXPECT_EQ(200, y);
	}
	// Each row is {from region, to region, facing}. For example, 7 to 6 faces 3 and 2 to 3 is not
	// customized.
	const int passages[][3] = {{3, 4, 0}, {7, 8, 0}, {7, 6, 3}, {3, 1, 3}, {2, 3, -1}, {1, 3, -1}};
	for (const auto &p : passages) {
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		EXPECT_EQ(p[2] >= 0, room.customizeRouteSegment((uint8)p[0], (uint8)p[1], build, ScenePoint(), facing, restore));
		EXPECT_EQ(p[2], facing) << p[0] << " -> " << p[1];
	}
	// Regions 3 to 7 are never walk targets.
	files.chunks[3][RoomFixtures::kLeftFloorColour] = 5;
	VelmoraEngine &e2 = startChapter5Room(5060, 5060, files);
	Scene5060 passage(&e2);
	loadForActions(passage);
	EXPECT_EQ(0, passage.walkableMaskAt(100, 300));
	EXPECT_EQ(8, passage.walkableMaskAt(600, 300));
}

} // namespace
