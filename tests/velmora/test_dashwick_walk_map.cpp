#include <gtest/gtest.h>

#include "common/endian.h"

#include "dashwick/actor/walk_map.h"

#include <string>
#include <vector>

namespace Velmora {
namespace {

/**
 * A room drawn as text rows: '.' floor of zone 1, 'b' floor of zone 2,
 * 'c' floor of zone 30 (outside the zone graph), anything else wall.
 */
struct TextRoom {
	int width = 0;
	int height = 0;
	Common::Array<byte> mask;
	Common::Array<byte> table;

	explicit TextRoom(const std::vector<std::string> &rows) {
		height = (int)rows.size();
		width = (int)rows[0].size();
		table.resize(1536);
		table[1] = 1;
		table[2] = 2;
		table[3] = 30;
		for (const std::string &row : rows) {
			for (char c : row)
				mask.push_back(c == '.' ? 1 : c == 'b' ? 2 : c == 'c' ? 3 : 0);
		}
	}
	DashwickWalkMap map(const Common::Array<byte> *zones = nullptr) const {
		return DashwickWalkMap(width, height, mask, table, zones);
	}
};

std::vector<Common::Point> pathOf(const DashwickWalkMap &map, Common::Point from, Common::Point to) {
	Common::Array<Common::Point> out;
	map.findPath(from, to, out);
	return std::vector<Common::Point>(out.begin(), out.end());
}

TEST(DashwickWalkMap, FacingsNeverSideways) {
	const struct {
		int dx, dy;
		uint8 facing;
	} cases[] = {{10, 11, 3}, {10, 12, 4}, {-10, -12, 0}, {0, 0, 0}, {5, 0, 3}, {-5, 0, 5},
	             {10, -11, 1}, {-10, 11, 5}, {-10, -11, 7}, {0, 9, 4}, {0, -9, 0}};
	for (const auto &c : cases)
		EXPECT_EQ(dashwickFacingTo(Common::Point(0, 0), Common::Point((int16)c.dx, (int16)c.dy)), c.facing)
		    << c.dx << "," << c.dy;
}

TEST(DashwickWalkMap, StraightLinesAndTheNearestFloor) {
	const TextRoom room({
	    "#####",
	    "#...#",
	    "#.#.#",
	    "#...#",
	});
	const DashwickWalkMap map = room.map();
	EXPECT_TRUE(map.clearPath(Common::Point(1, 1), Common::Point(1, 1)));
	EXPECT_TRUE(map.clearPath(Common::Point(1, 1), Common::Point(3, 1)));
	EXPECT_FALSE(map.clearPath(Common::Point(1, 1), Common::Point(3, 3)));
	EXPECT_FALSE(map.clearPath(Common::Point(1, 1), Common::Point(0, 1)));

	const struct {
		Common::Point asked, found;
	} cases[] = {
	    {{2, 2}, {2, 3}},   // the column first, downwards before upwards
	    {{2, 0}, {2, 1}},   // downwards from the top row
	    {{-5, 90}, {1, 3}}, // clamped to (0, 3), then the next column
	    {{4, 0}, {3, 1}},   // the left column before the right one
	};
	for (const auto &c : cases) {
		Common::Point p = c.asked;
		ASSERT_TRUE(map.projectToFloor(p));
		EXPECT_EQ(p, c.found) << c.asked.x << "," << c.asked.y;
	}
	const TextRoom walls({"##", "##"});
	Common::Point p(-3, 7);
	EXPECT_FALSE(walls.map().projectToFloor(p));
	EXPECT_EQ(p, Common::Point(0, 1));
}

TEST(DashwickWalkMap, PixelSearchFindsTheReachableNearestAndStraightensIt) {
	const TextRoom room({
	    "..........",
	    ".########.",
	    ".#......#.",
	    ".#.####.#.",
	    ".#......#.",
	    ".########.",
	    "..........",
	});
	const DashwickWalkMap map = room.map();
	const struct {
		const char *what;
		Common::Point from, to;
		std::vector<Common::Point> path;
	} cases[] = {
	    {"straight", {0, 0}, {9, 0}, {{9, 0}}},
	    {"around a corner: the farthest straight reach first", {0, 0}, {9, 6}, {{9, 1}, {9, 6}}},
	    {"enclosed target: the reachable pixel nearest to it", {0, 0}, {4, 3}, {{4, 0}}},
	    {"already nearest", {4, 0}, {4, 3}, {}},
	    {"start outside the map", {-1, 0}, {9, 0}, {}},
	    {"inside the ring", {2, 2}, {7, 4}, {{7, 3}, {7, 4}}},
	};
	for (const auto &c : cases) {
		const std::vector<Common::Point> path = pathOf(map, c.from, c.to);
		ASSERT_EQ(path.size(), c.path.size()) << c.what;
		for (size_t i = 0; i < path.size(); ++i)
			EXPECT_EQ(path[i], c.path[i]) << c.what << " waypoint " << i;
	}
}

/** Zone data with boundary points and routes; unlisted lists are empty. */
struct Zones {
	Common::Array<byte> bytes;
	Zones() { bytes.resize(kDashwickWalkZoneSize); }
	Zones &boundary(int a, int b, const std::vector<Common::Point> &points) {
		byte *list = bytes.data() + (a * 21 + b) * 80;
		for (size_t i = 0; i < 20; ++i) {
			WRITE_LE_UINT16(list + i * 4, i < points.size() ? (uint16)points[i].x : 0xFFFF);
			WRITE_LE_UINT16(list + i * 4 + 2, i < points.size() ? (uint16)points[i].y : 0xFFFF);
		}
		return *this;
	}
	Zones &route(int a, int b, const std::vector<byte> &zones) {
		for (size_t i = 0; i < zones.size(); ++i)
			bytes[35280 + (a * 21 + b) * 19 + i] = zones[i];
		return *this;
	}
};

TEST(DashwickWalkMap, ZoneRoutesCrossBordersAndFallBackToTheSearch) {
	const TextRoom room({
	    "....#bbbb",
	    "....#bbbb",
	    "........b",
	});
	const Common::Point from(0, 0), to(8, 0);
	const std::vector<Common::Point> search = pathOf(room.map(), from, to);
	ASSERT_FALSE(search.empty());
	EXPECT_EQ(search.back(), to);
	const struct {
		const char *what;
		Zones zones;
		std::vector<Common::Point> path;
	} cases[] = {
	    {"border point nearest to both", Zones().boundary(1, 2, {{0, 2}, {6, 2}, {7, 2}}).route(1, 2, {2}),
	     {{6, 2}, {8, 0}}},
	    {"route through zone 0 fails", Zones().boundary(1, 2, {{6, 2}}).route(1, 2, {0}), search},
	    {"empty border list", Zones().boundary(1, 2, {}).route(1, 2, {2}), search},
	    {"border point outside the room", Zones().boundary(1, 2, {{9, 2}}).route(1, 2, {2}), search},
	};
	for (const auto &c : cases) {
		const std::vector<Common::Point> path = pathOf(room.map(&c.zones.bytes), from, to);
		ASSERT_EQ(path.size(), c.path.size()) << c.what;
		for (size_t i = 0; i < path.size(); ++i)
			EXPECT_EQ(path[i], c.path[i]) << c.what << " waypoint " << i;
	}
	// The same zone gives the target itself, floor or not.
	const Zones zones;
	EXPECT_EQ(pathOf(room.map(&zones.bytes), Common::Point(0, 0), Common::Point(3, 1)),
	          std::vector<Common::Point>({Common::Point(3, 1)}));
	EXPECT_EQ(room.map().nearestZone(Common::Point(20, 0)), 2);
}

} // namespace
} // namespace Velmora
