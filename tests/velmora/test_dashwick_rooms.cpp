/*
 * Checks the static room table and its lookups. dashwickRooms returns 72 records in strictly
 * ascending room order, each at least 1024 by 600, and findDashwickRoom returns each record's own
 * address. A number with no record of its own may resolve to another record, such as 2023 to 2020
 * or 4010 to 4060, or to none. The other tests read a room's size, start and zone tints, exits
 * found by number, absent hotspots, and item actions, where the first matching entry wins.
 */
#include <gtest/gtest.h>

#include "dashwick/rooms/room_records.h"

namespace Velmora {
namespace {

TEST(DashwickRooms, RecordsAscendAndFoldedNumbersFindTheirBaseRoom) {
	uint32 count = 0;
	const DashwickRoom *rooms = dashwickRooms(count);
	ASSERT_EQ(count, 72u);
	for (uint32 i = 1; i < count; ++i)
		EXPECT_LT(rooms[i - 1].room, rooms[i].room);
	for (uint32 i = 0; i < count; ++i) {
		EXPECT_GE(rooms[i].width, 1024);
		EXPECT_GE(rooms[i].height, 600);
		// Compared by address, so the lookup must hand back the entry inside this table rather
		// than an equal record elsewhere.
		EXPECT_EQ(findDashwickRoom(rooms[i].room), &rooms[i]);
	}

	// The resolved room can be lower than the asked one (8229 to 8220), higher (6014 to 6030) or
	// the same (9030), while 0, 999 and 65535 find nothing.
	const struct {
		uint16 asked;
		uint16 found; // 0: no record
	} cases[] = {
	    {2023, 2020}, {2024, 0},    {4010, 4060}, {5030, 0},    {5031, 0},    {5032, 0},    {8229, 8220},
	    {6229, 0},    {6264, 6263}, {6265, 6260}, {6014, 6030}, {6016, 0},    {999, 0},     {0, 0},
	    {65535, 0},   {4101, 4100}, {4102, 0},    {8385, 8380}, {8386, 0},    {5021, 5020}, {9030, 9030},
	};
	for (const auto &c : cases) {
		const DashwickRoom *r = findDashwickRoom(c.asked);
		if (c.found == 0) {
			EXPECT_EQ(r, nullptr) << c.asked;
		} else {
			ASSERT_TRUE(r && r->room == c.found) << c.asked;
		}
	}
}

TEST(DashwickRooms, SizesStartsAndLightsOfTellingRooms) {
	const DashwickRoom *r = findDashwickRoom(8400);
	ASSERT_TRUE(r);
	EXPECT_EQ(r->width, 2592);
	EXPECT_EQ(r->start, Common::Point(2591, 229));
	EXPECT_EQ(r->light(1).red, 80);
	EXPECT_EQ(r->light(1).blue, 60);

	const DashwickRoom *desert = findDashwickRoom(5010);
	ASSERT_TRUE(desert);
	EXPECT_EQ(desert->light(1).green, 85);
	EXPECT_EQ(desert->light(9).red, 100);
	// Zones above 9 take zone 9's tint.
	const DashwickRoom *hall = findDashwickRoom(4060);
	ASSERT_TRUE(hall);
	EXPECT_EQ(&hall->light(200), &hall->light(9));
	EXPECT_EQ(hall->light(9).blue, 80);
	EXPECT_EQ(hall->light(6).blue, 25);
	EXPECT_EQ(findDashwickRoom(5130)->light(4).green, 75);
	EXPECT_EQ(findDashwickRoom(4140)->light(0).red, 0);
}

TEST(DashwickRooms, ExitsAndMissingHotspots) {
	const DashwickRoom *hall = findDashwickRoom(4060);
	ASSERT_TRUE(hall);
	EXPECT_EQ(hall->exitCount, 4u);
	const DashwickRoomExit *e = hall->findExit(316);
	ASSERT_TRUE(e);
	EXPECT_EQ(e->target, 4050);
	EXPECT_EQ(e->position, Common::Point(382, 529));
	EXPECT_EQ(e->floor, 1);
	EXPECT_EQ(e->exitSound, 1);
	EXPECT_EQ(hall->findExit(311), nullptr);
	const DashwickRoomExit *back = findDashwickRoom(4090)->findExit(301);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->position, Common::Point(1400, 600));

	for (uint32 id : {0u, 1u, 23u, 1000u})
		EXPECT_EQ(findDashwickRoom(5130)->hotspot(id), nullptr) << id;
}

TEST(DashwickRooms, ItemActionLookupTakesTheFirstMatchingEntry) {
	// The third field is matched against findItemAction's first argument and the second against
	// the item, with 0 matching any item, so asking with 6 finds nothing.
	const DashwickItemAction actions[] = {
	    {7777, 3, 5, 401, 0},
	    {7777, 0, 5, 402, 1},
	    {7777, 1, 5, 403, -1},
	};
	// A copy of room 2060, so pointing its item actions at the local array leaves the shared table
	// unchanged.
	DashwickRoom room = *findDashwickRoom(2060);
	room.itemActions = actions;
	room.itemActionCount = 3;
	EXPECT_EQ(room.findItemAction(5, 3)->action, 401);
	// The any-item entry shadows the later entry for item 1.
	EXPECT_EQ(room.findItemAction(5, 1)->action, 402);
	EXPECT_EQ(room.findItemAction(6, 1), nullptr);
}

} // namespace
} // namespace Velmora
