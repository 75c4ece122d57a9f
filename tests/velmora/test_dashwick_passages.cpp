// Rooms 6270 and 6280 beside the music room: the walk-through with its
// lines, and the room behind the dimensional door with item 13.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6270;
using Dashwick::Scene6280;

// Indices into story().town. The two seen flags and the door flag are set by visits, and the item
// flag by taking item 13.
const uint k6270Seen = 48;
const uint k6280Seen = 66;
const uint kDoorOpen = 67;
const uint kItem13Taken = 68;

class PassagesTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		// 6270: the picture is 1024 x 600 in a room 700 tall.
		writeRoom(6270, {{0, DashwickFixtures::roomPicture(1024, 600)}});
		// Room 6280 has region 1 everywhere except three 10×10 blocks at x 0, 20 and 40, holding
		// regions 2, 3 and 4.
		RegionMap map(1024, 600, 1);
		map.fill(0, 0, 10, 10, 2);
		map.fill(20, 0, 30, 10, 3);
		map.fill(40, 0, 50, 10, 4);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		table.region(2, 1, 1, 1, 3); // the passage
		table.region(3, 1, 2, 1, 3); // item 13
		table.region(4, 1, 4, 1, 3); // hotspot 2, or 3 once item 13 is taken
		// Patches 4 and 5 use distinct pixel values, so the drawn pixel at (100, 100) shows which
		// one, if any, the room drew.
		writeRoom(6280, {{1, map.runs()},
		                 {2, table.bytes},
		                 {4, pixelPatch(100, 100, 0x4444)},
		                 {5, pixelPatch(100, 100, 0x5555)}});
	}
	// Reads the hotspots at x 5, 25 and 45, inside the blocks of regions 2, 3 and 4.
	static std::vector<byte> hotspots(DashwickRoomScene &room) {
		std::vector<byte> out;
		for (int x : {5, 25, 45})
			out.push_back(room.hotspotAt(Common::Point((int16)x, DashwickRoomScene::kViewTop + 5)));
		return out;
	}
};

TEST_F(PassagesTest, TheWalkThroughSpeaksOnceAtLengthThenLeavesFor6291) {
	auto room = start<Scene6270>(6270);
	ASSERT_TRUE(room);
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	play(*room, 3);
	EXPECT_EQ(room->story().town[k6270Seen], 1);
	EXPECT_EQ(room->nextRoom, 6291);
	room->draw();
	EXPECT_EQ(room->cameraY(), 0);

	// Later visits: line 0/2 now and then, always on to 6291.
	uint remarks = 0;
	for (int visit = 0; visit < 15; ++visit) {
		auto again = start<Scene6270>(6270, room->story());
		ASSERT_TRUE(again);
		const std::vector<std::string> said = settle(*again);
		EXPECT_TRUE(said.empty() || said == std::vector<std::string>{stageLine(0, 2)});
		remarks += !said.empty();
		play(*again, 3);
		EXPECT_EQ(again->nextRoom, 6291);
	}
	EXPECT_LT(remarks, 15u);
}

// With the door shut only the passage is offered. Opening the door offers hotspot 2 twice and
// draws patch 4. Once item 13 is taken, the item's block has no hotspot, region 4 gives 3, and
// patch 5 is drawn.
TEST_F(PassagesTest, TheDoorOpensHotspotsAndPatchesAndItem13IsTakenOnce) {
	const struct {
		const char *name;
		uint8 open, taken;
		std::vector<byte> spots;
		uint32 patch;
	} cases[] = {
	    {"door shut", 0, 0, {1, 0, 0}, 0},
	    {"door open", 1, 0, {1, 2, 2}, 0x4444},
	    {"item taken", 1, 1, {1, 0, 3}, 0x5555},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.town[kDoorOpen] = c.open;
		story.town[kItem13Taken] = c.taken;
		story.town[k6280Seen] = 1;
		auto room = start<Scene6280>(6280, story);
		ASSERT_TRUE(room);
		settle(*room);
		EXPECT_EQ(hotspots(*room), c.spots);
		room->draw();
		const uint32 pixel = room->screen().getPixel(100, DashwickRoomScene::kViewTop + 100);
		EXPECT_EQ(pixel, c.patch ? c.patch : DashwickFixtures::roomPixel(100, 100));
	}
	DashwickRoomStory story;
	story.town[kDoorOpen] = 1;
	auto room = start<Scene6280>(6280, story);
	ASSERT_TRUE(room);
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	EXPECT_EQ(room->story().town[k6280Seen], 1);
	room->execute(304, true);
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(3, 0), stageLine(3, 1)}));
	EXPECT_TRUE(inventory.contains(13));
	EXPECT_EQ(hotspots(*room), (std::vector<byte>{1, 0, 3}));
	room->execute(302, true);
	play(*room, 3);
	EXPECT_EQ(room->nextRoom, 6290);
	Common::Point left(100, 500);
	// A target at (100, 500) is not accepted as it stands and is moved to x 662.
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(left));
	EXPECT_EQ(left.x, 662);
}

} // namespace
} // namespace Velmora
