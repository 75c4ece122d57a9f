// Room 5070: the shovel, the aviator cap and its remark, the slowing cart on
// its layer, walk targets and the passage.

#include "chapter5_fixture.h"

#include "chapter5/scene5070.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5070>;

const uint16 kFlagShovel = 352;
const uint16 kFlagCap = 353;
const uint8 kShovelColour = RoomFixtures::kDoorColour;
// The cap uses the fixture's high item colour, which start() maps to hotspot item 6.
const uint8 kCapColour = RoomFixtures::kHighItemColour;

class Scene5070Test : public Chapter5RoomTest {
protected:
	/** The door colour is the shovel (item 2), the high colour the cap (item 6); items 1..9 are named " item0".. */
	VelmoraEngine &start(uint8 cap = 1) {
		RoomFixtures::RoomFiles files = roomFiles(5070);
		files.chunks[3][256 + kShovelColour] = 2;
		files.chunks[3][256 + kCapColour] = 6;
		std::vector<std::string> rows;
		// Row n is named " item" + n and serves as the name of item n + 1, so item 6 reads "
		// item5".
		for (int i = 0; i < 9; i++)
			rows.push_back(" item" + std::to_string(i));
		files.resource003 = chapterStageText({507}, rows);
		VelmoraEngine &e = startChapter5Room(5070, 5070, files);
		// The cap flag is written after the room files are started but before any room is built,
		// so the load sees it.
		flag(kFlagCap) = cap;
		return e;
	}
	static uint8 itemOf(Scene5070 &room, uint8 colour) { return room.hotspotTable().hotspotColorMap()[colour]; }
};

TEST_F(Scene5070Test, TheShovelIsTakenOnce) {
	VelmoraEngine &e = start();
	Scene5070 room(&e);
	loadForActions(room);
	EXPECT_EQ(2, itemOf(room, kShovelColour));
	room.dispatchCustomSceneAction(302);
	EXPECT_EQ(1, flag(kFlagShovel));
	EXPECT_TRUE(holds(80));
	EXPECT_EQ(0, itemOf(room, kShovelColour));
	room.removeInventoryItem(80);
	room.dispatchCustomSceneAction(302);
	EXPECT_FALSE(holds(80));
}

TEST_F(Scene5070Test, TheCapIsRemarkedOnAndTaken) {
	VelmoraEngine &e = start();
	Scene5070 room(&e);
	loadForActions(room);
	EXPECT_STREQ(" item5", room.hotspotTable().itemName(6).c_str());
	room.dispatchCustomSceneAction(307);
	EXPECT_EQ(2, flag(kFlagCap));
	// After the remark the cap flag is 2, item 6 takes the next row's name, and its verb record 4
	// has movement mode 0.
	EXPECT_STREQ(" item6", room.hotspotTable().itemName(6).c_str()); // the name of item 7
	EXPECT_EQ(0, room.hotspotTable().verbActionRecord(6, 4).movementMode); // record 52
	// A second remark leaves the flag at 2; taking the cap with 306 then clears the flag, gives
	// item 79 and unmaps the colour.
	room.dispatchCustomSceneAction(307);
	EXPECT_EQ(2, flag(kFlagCap));
	room.dispatchCustomSceneAction(306);
	EXPECT_EQ(0, flag(kFlagCap));
	EXPECT_TRUE(holds(79));
	EXPECT_EQ(0, itemOf(room, kCapColour));
}

TEST_F(Scene5070Test, PickupsCutShortTakeNothing) {
	for (uint16 action : {302, 306}) {
		SCOPED_TRACE(action);
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		// Cutting each pickup 200 ms in gives neither item and leaves both flags at their starting
		// values.
		room.leaveAtMillis = millis() + 200;
		room.dispatchCustomSceneAction(action);
		EXPECT_FALSE(holds(80));
		EXPECT_FALSE(holds(79));
		EXPECT_EQ(0, flag(kFlagShovel));
		EXPECT_EQ(1, flag(kFlagCap));
	}
}

TEST_F(Scene5070Test, ADamagedCapFlagShowsTheCap) {
	// Loading with cap flag 9 reads back 1 and keeps the cap hotspot mapped, as for an untaken
	// cap.
	VelmoraEngine &e = start(9);
	Scene5070 room(&e);
	loadForActions(room);
	EXPECT_EQ(1, flag(kFlagCap));
	EXPECT_EQ(6, itemOf(room, kCapColour));
}

TEST_F(Scene5070Test, TheCartSlowsDownOnItsLayer) {
	// Each row is {step, wait in ms}. The waits grow from 10 ms at step 0 to 125 ms from step 43
	// on.
	const uint8 waits[][2] = {{0, 10}, {9, 11}, {12, 12}, {36, 41}, {43, 125}, {46, 125}};
	for (const auto &w : waits)
		EXPECT_EQ(w[1], scene5070CartWaitMillis(w[0])) << "step " << (int)w[0];
	uint32 total = 0;
	// The sum of every step's wait is the least time the full arrival may take.
	for (uint8 step = 0; step < Scene5070::kCartSteps; step++)
		total += scene5070CartWaitMillis(step);

	VelmoraEngine &e = start();
	Scene5070 room(&e);
	loadForActions(room);
	const uint32 begin = millis();
	room.runCustomEntrySequence();
	EXPECT_GE(millis() - begin, total);
	// After the ride the cart layer sits on frame 47 and is hidden, and the overlay no longer
	// replaces the actor.
	EXPECT_EQ(47, room.layerStack().activeLayer(Scene5070::kCartLayer)->sprite.frame);
	EXPECT_FALSE(room.layerStack().activeLayer(Scene5070::kCartLayer)->sprite.visible);
	EXPECT_FALSE(room.overlayPlayer().replacesActor);
	EXPECT_FALSE(room.mineCartRumbleActive());
	EXPECT_EQ(739, room.activeActorX());

	VelmoraEngine &e2 = start();
	Station cut(&e2);
	loadForActions(cut);
	// Cut at 600 ms, the cart is still hidden and the rumble stopped, but the actor stays at x
	// 939.
	cut.leaveAtMillis = millis() + 600;
	cut.runCustomEntrySequence();
	EXPECT_FALSE(cut.layerStack().activeLayer(Scene5070::kCartLayer)->sprite.visible);
	EXPECT_FALSE(cut.overlayPlayer().replacesActor);
	EXPECT_FALSE(cut.mineCartRumbleActive());
	EXPECT_EQ(939, cut.activeActorX()); // no walk after a cut arrival
}

TEST_F(Scene5070Test, WalkTargetsPassageAndRide) {
	VelmoraEngine &e = start();
	Scene5070 room(&e);
	loadForActions(room);
	// Each row is {x, y, x after, y after}. x 310 moves to 230 and 311 to 392, so the two sides
	// split between them; y 478 becomes 479, while 500 is kept.
	const int cases[][4] = {{310, 100, 230, 200}, {311, 100, 392, 200}, {600, 478, 600, 479}, {600, 500, 600, 500}};
	for (const auto &c : cases) {
		int x = c[0], y = c[1];
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c[2], x);
		EXPECT_EQ(c[3], y) << c[0] << ", " << c[1];
	}
	// Each row is {from region, to region, facing}. Every customized segment except one from
	// region 2 also sets restore.
	const int passages[][3] = {{2, 1, 5}, {4, 5, 4}, {8, 7, 2}, {1, 2, -1}, {3, 4, -1}};
	for (const auto &p : passages) {
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		EXPECT_EQ(p[2] >= 0, room.customizeRouteSegment((uint8)p[0], (uint8)p[1], build, ScenePoint(), facing, restore));
		EXPECT_EQ(p[2], facing) << p[0] << " -> " << p[1];
		EXPECT_EQ(p[2] >= 0 && p[0] != 2, restore);
	}
	EXPECT_TRUE(room.dispatchCustomSceneAction(301));
	EXPECT_EQ(5011, state().gameplayState);
}

} // namespace
