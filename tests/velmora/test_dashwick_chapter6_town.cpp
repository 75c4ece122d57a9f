// The last chapter's town rooms around the jail and Rutger's place: the broad
// street, the jail with its gangsters, the yard behind it, the back room and
// Rutger's visits, on small built archives and stages.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_chapter6_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;

// --- Room 8190 ----------------------------------------------------------------------------

class DashwickRoom8190Test : public DashwickChapter6Test {
protected:
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[5] = pixelPatch(20, 20, 0x1111);
		chunks[8] = pixelPatch(21, 20, 0x2222);
		chunks[9] = pixelPatch(22, 20, 0x3333);
		chunks[7] = emptyAnimation(24);
		writeRoom(8190, chunks, {{2, 1}, {7, 2}, {12, 2}}, 5);
	}
};

TEST_F(DashwickRoom8190Test, Hotspot5AnswersAsHotspot4AndTheRemarksTakeTheirVariants) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->setCameraX(0);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 4);
	play(*room, 400);
	const std::pair<uint16, std::pair<uint32, uint32>> cases[] = {{303, {2, 1}}, {308, {7, 2}}, {313, {12, 2}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		room->execute(c.first, true);
		EXPECT_EQ(play(*room, 5), lines({c.second}));
	}
}

TEST_F(DashwickRoom8190Test, ThePatchesAreAllApplied) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->setCameraX(0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(20, DashwickRoomScene::kViewTop + 20), 0x1111u);
	EXPECT_EQ(room->screen().getPixel(22, DashwickRoomScene::kViewTop + 20), 0x3333u);
}

TEST_F(DashwickRoom8190Test, EntriesWalkInOrArriveHiddenAtTheDoorway) {
	auto street = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(street);
	EXPECT_TRUE(street->walking());
	play(*street, 600);
	EXPECT_EQ(street->heroPosition(), Common::Point(669, 413));
	EXPECT_EQ(street->heroFacing(), 7);

	auto doorway = start<Dashwick::Scene8190>(8191);
	ASSERT_TRUE(doorway);
	EXPECT_EQ(doorway->heroPosition(), Common::Point(561, 288));
	EXPECT_EQ(doorway->animationAction(), 400);
	EXPECT_TRUE(doorway->busy());
	wait(*doorway, 23 * 80);
	EXPECT_TRUE(doorway->roomAnimationShown()) << "the hero stays hidden for the 24 frames";
	wait(*doorway, 2 * 80);
	EXPECT_EQ(doorway->animationAction(), 0);
	EXPECT_FALSE(doorway->busy());
	EXPECT_EQ(doorway->heroPosition(), Common::Point(561, 288));
	EXPECT_EQ(doorway->heroFacing(), 4);
}

TEST_F(DashwickRoom8190Test, TheExitLeavesForTheSquareAndTheHeightFollowsBothAxes) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->execute(302, true);
	play(*room, 600);
	EXPECT_EQ(room->nextRoom, 8224);

	auto doorway = start<Dashwick::Scene8190>(8191);
	ASSERT_TRUE(doorway);
	// At (561,288): ((288 * 35/82 + 1350/82) + (561 * 5/51 + 2130/51)) / 2.
	EXPECT_NEAR(doorway->actorHeight(), 118.077f, 0.01f);
}

} // namespace
} // namespace Velmora
