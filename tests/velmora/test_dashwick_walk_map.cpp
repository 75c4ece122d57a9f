/*
 * Exercises DashwickWalkMap, which is built from a width, a height, a per-pixel region mask, a
 * region-to-zone table and optional zone data. The tests cover facings toward a direction,
 * straight-line checks, moving a point onto the nearest floor, the pixel search with its
 * straightened waypoints, and routes across zone borders. TextRoom and RuledFloor build masks from
 * text rows or from a rule. plainPixelPath repeats the search step by step, and the
 * scattered-floor test requires both searches to give the same waypoints. Zones writes boundary
 * lists and routes into the zone byte block, and a map built on it takes the route or falls back
 * to the pixel search.
 */
#include <gtest/gtest.h>

#include "common/endian.h"

#include "dashwick/actor/walk_map.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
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

	// Width comes from the first row, so every row must be as long. Table entries 1, 2 and 3 give
	// zones 1, 2 and 30; every other mask byte maps to a zero entry and counts as wall.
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
	// With no zones pointer the map has no zone data, and every path comes from the pixel search.
	DashwickWalkMap map(const Common::Array<byte> *zones = nullptr) const {
		return DashwickWalkMap(width, height, mask, table, zones);
	}
};

std::vector<Common::Point> pathOf(const DashwickWalkMap &map, Common::Point from, Common::Point to) {
	Common::Array<Common::Point> out;
	map.findPath(from, to, out);
	return std::vector<Common::Point>(out.begin(), out.end());
}

// Horizontal moves map to facing 3 or 5, and no case yields 2 or 6. The pairs (10, 11) and (10,
// 12) fall either side of the change from 3 to 4, and no movement gives 0.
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
	// A line is clear only if every pixel on it, both ends included, is floor: the centre wall
	// blocks (1,1) to (3,3), and (0,1) is itself wall.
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
	// A room with no floor fails, but the point is still left clamped into the map, at (0, 1).
	EXPECT_FALSE(walls.map().projectToFloor(p));
	EXPECT_EQ(p, Common::Point(0, 1));
}

// The ring of walls shuts in the middle rows. A target inside it gives the reachable pixel nearest
// to it, (4, 0) at distance 3. When the start is already that pixel, or lies outside the map,
// there are no waypoints.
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

/** A floor drawn by a rule: the region byte of each pixel (region 1 is floor, 2 is not). */
struct RuledFloor {
	const char *name;
	int width, height;
	byte (*region)(int x, int y);
};

// The first floor walls columns 129 and 130 from row 4 down. The second makes rows 4, 9, 14 and 19
// walls, each with one gap that alternates between x 39 and x 1. The third sets 2 by 2 pillars
// every 7 columns and 6 rows and a diagonal of region 2. The fourth rings the box from (10, 5) to
// (20, 14).
const RuledFloor kRuledFloors[] = {
    {"a wall with a gap at the top", 260, 60, [](int x, int y) -> byte { return (x == 129 || x == 130) && y >= 4 ? 0 : 1; }},
    {"a corridor winding down", 41, 21,
     [](int x, int y) -> byte { return y % 5 == 4 && x != ((y / 5) % 2 == 0 ? 39 : 1) ? 0 : 1; }},
    {"pillars and a diagonal of another region without floor", 50, 30,
     [](int x, int y) -> byte {
	     return (x % 7 == 3 || x % 7 == 4) && (y % 6 == 2 || y % 6 == 3) ? 0 : x == y + 10 ? 2 : 1;
     }},
    {"a walled yard", 30, 20,
     [](int x, int y) -> byte {
	     return (x >= 10 && x <= 20 && y >= 5 && y <= 14) && (x == 10 || x == 20 || y == 5 || y == 14) ? 0 : 1;
     }},
};

// The waypoints of these searches were recorded from the first, plain
// implementation of the search (one parent index per pixel, a growing
// array as the queue, a division per point of every straight line); the
// compact search must keep every one of them.
TEST(DashwickWalkMap, PixelSearchKeepsTheRecordedWaypoints) {
	const struct {
		int floor;
		Common::Point from, to;
		std::vector<Common::Point> path;
	} cases[] = {
    {0, {5, 55}, {255, 55}, {{129, 3}, {255, 55}}},
    {0, {255, 0}, {0, 59}, {{53, 6}, {0, 59}}},
    {0, {128, 30}, {131, 30}, {{129, 3}, {131, 4}, {131, 30}}},
    {0, {10, 10}, {300, -40}, {{129, 3}, {259, 0}}},
    {1, {0, 0}, {0, 20}, {{39, 4}, {38, 5}, {1, 9}, {2, 10}, {39, 14}, {38, 15}, {1, 19}, {0, 20}}},
    {1, {20, 2}, {40, 17}, {{39, 4}, {38, 5}, {1, 9}, {2, 10}, {39, 14}, {40, 17}}},
    {1, {5, 19}, {35, 4}, {{6, 18}, {39, 14}, {38, 13}, {1, 9}, {2, 8}, {35, 5}}},
    {1, {39, 4}, {1, 9}, {{38, 5}, {1, 9}}},
    {2, {0, 0}, {49, 29}, {{10, 1}, {11, 0}, {45, 28}, {49, 29}}},
    {2, {49, 0}, {0, 29}, {{24, 11}, {22, 13}, {4, 28}, {0, 29}}},
    {2, {3, 2}, {45, 27}, {{4, 1}, {11, 0}, {44, 27}}},
    {2, {12, 2}, {30, 20}, {{13, 2}, {26, 14}, {30, 19}}},
    {3, {0, 0}, {15, 10}, {{10, 15}, {15, 15}}},
    {3, {29, 19}, {0, 0}, {{9, 14}, {0, 0}}},
    {3, {15, 10}, {25, 19}, {{19, 13}}},
    {3, {5, 10}, {29, 10}, {{10, 15}, {25, 14}, {29, 10}}},
	};
	// The mask is filled row by row, y * width + x, the indexing the map constructor is given. A
	// target outside the floor, such as (300, -40), ends at the nearest floor pixel, (259, 0).
	for (const auto &c : cases) {
		const RuledFloor &f = kRuledFloors[c.floor];
		Common::Array<byte> mask;
		for (int y = 0; y < f.height; ++y) {
			for (int x = 0; x < f.width; ++x)
				mask.push_back(f.region(x, y));
		}
		Common::Array<byte> table;
		table.resize(1536);
		table[1] = 1;
		const DashwickWalkMap map(f.width, f.height, mask, table, nullptr);
		EXPECT_EQ(pathOf(map, c.from, c.to), c.path)
		    << f.name << ": (" << c.from.x << "," << c.from.y << ") to (" << c.to.x << "," << c.to.y << ")";
	}
}

/**
 * The search written out plainly, one step of the description at a time:
 * a parent index per pixel, a growing array as the queue, a division for
 * every point of a straight line.
 */
std::vector<Common::Point> plainPixelPath(int width, int height, const Common::Array<byte> &mask,
                                          const Common::Array<byte> &table, Common::Point from, Common::Point to) {
	// Pixels outside the map, and pixels whose region maps to a zero table entry, count as wall.
	const auto floor = [&](int x, int y) {
		return x >= 0 && y >= 0 && x < width && y < height && table[mask[(size_t)(y * width + x)]] != 0;
	};
	const auto clear = [&](Common::Point a, Common::Point b) {
		const int dx = b.x - a.x, dy = b.y - a.y;
		// The line is sampled at n + 1 points, n being the larger of |dx| and |dy|, at least 1.
		// From (0,0) to (3,1), n is 3 and integer division gives (0,0), (1,0), (2,0) and (3,1).
		const int n = std::max(1, std::max(std::abs(dx), std::abs(dy)));
		for (int k = 0; k <= n; ++k) {
			if (!floor(a.x + k * dx / n, a.y + k * dy / n))
				return false;
		}
		return true;
	};
	std::vector<Common::Point> out;
	// A start outside the map gives no waypoints. A start inside is searched from even when it is
	// a wall pixel.
	if (from.x < 0 || from.y < 0 || from.x >= width || from.y >= height)
		return out;
	// Straight steps come before diagonal ones. This order decides which neighbour becomes each
	// pixel's parent, and so which of several equal paths is kept.
	const int stepX[8] = {1, -1, 0, 0, 1, 1, -1, -1}, stepY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
	std::vector<int> parent((size_t)(width * height), -1), queue;
	const int start = from.y * width + from.x;
	// The start is made its own parent, so the parent < 0 test treats it as visited.
	parent[(size_t)start] = start;
	queue.push_back(start);
	int best = start;
	// Squared distances are taken in 64 bits. The start pixel is dequeued first and sets best
	// before any other pixel can.
	int64 bestDistance = INT_MAX;
	for (size_t head = 0; head < queue.size(); ++head) {
		const int p = queue[head], x = p % width, y = p / width;
		const int64 d = (int64)(x - to.x) * (x - to.x) + (int64)(y - to.y) * (y - to.y);
		// The comparison is strict, so when two pixels are equally near the one dequeued first (in
		// breadth-first order) stays best.
		if (d < bestDistance) {
			bestDistance = d;
			best = p;
			if (d == 0)
				break;
		}
		for (int k = 0; k < 8; ++k) {
			const int nx = x + stepX[k], ny = y + stepY[k];
			if (floor(nx, ny) && parent[(size_t)(ny * width + nx)] < 0) {
				parent[(size_t)(ny * width + nx)] = p;
				queue.push_back(ny * width + nx);
			}
		}
	}
	// The trail runs backward: trail[0] is the best pixel and the last entry is the start's
	// neighbour; the start itself is left out.
	std::vector<Common::Point> trail;
	for (int p = best; p != start; p = parent[(size_t)p])
		trail.push_back(Common::Point((int16)(p % width), (int16)(p / width)));
	Common::Point anchor = from;
	int i = (int)trail.size() - 1;
	// Each pass emits the pixel nearest the best that the anchor sees in a straight line, and the
	// next pass searches only the pixels before it. If best is visible at once, j is 0 and i ends
	// at -1, giving one waypoint. When best is the start the trail is empty and nothing is
	// emitted.
	while (i > 0) {
		int j = 0;
		// The scan stops at j == i without testing it, since trail[i] is a direct neighbour of the
		// anchor.
		while (j < i && !clear(anchor, trail[(size_t)j]))
			++j;
		out.push_back(trail[(size_t)j]);
		anchor = trail[(size_t)j];
		i = j - 1;
	}
	// i is 0 here only when the last pick was trail[1] or the trail holds a single pixel, and
	// trail[0] is adjacent to either.
	if (i == 0)
		out.push_back(trail[0]);
	return out;
}

// Scattered walls, thin fences with gaps and thick blocks, big enough for
// long straight lines: the search must agree with the plain one on every
// waypoint.
TEST(DashwickWalkMap, PixelSearchAgreesWithThePlainSearchOnScatteredFloors) {
	// A linear congruential generator with a fixed seed makes all 60 floors and their endpoints
	// the same on every run.
	uint32 seed = 12345;
	const auto next = [&seed](uint32 range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % range;
	};
	int compared = 0;
	for (int floorNumber = 0; floorNumber < 60; ++floorNumber) {
		// Every sixth floor is large, up to 240 by 160 pixels, to give long straight lines.
		const int width = 1 + (int)next(floorNumber % 6 == 0 ? 240 : 50);
		const int height = 1 + (int)next(floorNumber % 6 == 0 ? 160 : 35);
		// Kind 0 scatters walls at a density up to 44%. Kind 1 draws fences every 9th column, each
		// with a gap that moves down by row, plus 4% region 3 pixels. Kind 2 lays blocks of region
		// 2 with 3% floor left in them.
		const int kind = floorNumber % 3, density = (int)next(45);
		Common::Array<byte> mask;
		for (int y = 0; y < height; ++y) {
			for (int x = 0; x < width; ++x) {
				const int r = (int)next(100);
				byte region = 1;
				if (kind == 0)
					region = r < density ? 0 : 1;
				else if (kind == 1)
					region = x % 9 == 4 && y % 7 != (x / 9) % 7 ? 0 : r < 4 ? 3 : 1;
				else
					region = (x / 12 + y / 8) % 3 == 0 && r >= 3 ? 2 : 1;
				mask.push_back(region);
			}
		}
		Common::Array<byte> table;
		table.resize(1536);
		table[1] = 1;
		// Region 3 maps to zone 7, so it is floor of another zone, while region 2 stays wall.
		table[3] = 7;
		const DashwickWalkMap map(width, height, mask, table, nullptr);
		for (int k = 0; k < 6; ++k) {
			// Starts range one pixel beyond each edge, so some are outside the map; targets range
			// up to ten pixels beyond each edge.
			const Common::Point from((int16)((int)next((uint32)width + 2) - 1), (int16)((int)next((uint32)height + 2) - 1));
			const Common::Point to((int16)((int)next((uint32)width + 20) - 10), (int16)((int)next((uint32)height + 20) - 10));
			const std::vector<Common::Point> expected = plainPixelPath(width, height, mask, table, from, to);
			// Only searches with at least two waypoints are counted, because single-point answers
			// say little about the straightening.
			compared += expected.size() > 1 ? 1 : 0;
			EXPECT_EQ(pathOf(map, from, to), expected) << "floor " << floorNumber << ": (" << from.x << "," << from.y
			                                            << ") to (" << to.x << "," << to.y << ")";
		}
	}
	EXPECT_GT(compared, 60); // most searches need several waypoints
}

/** Zone data with boundary points and routes; unlisted lists are empty. */
struct Zones {
	Common::Array<byte> bytes;
	// Every list is zero unless written, so an untouched pair has no boundary points and a route
	// that reads zone 0.
	Zones() { bytes.resize(kDashwickWalkZoneSize); }
	Zones &boundary(int a, int b, const std::vector<Common::Point> &points) {
		// Each ordered zone pair (a, b) owns 80 bytes at (a * 21 + b) * 80: 20 points of a
		// little-endian x and y. Slots past the given points are filled with 0xFFFF. For (1, 2)
		// the list starts at 23 * 80 = 1840.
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

// The start (0,0) lies in zone 1 and the target (8,0) in zone 2. With a usable border the path
// goes through (6, 2), whose distances to start and target add up to less than those of (0, 2) or
// (7, 2). A route into zone 0, an empty list or a point outside the room each give the plain
// search result.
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
	// A point outside the room still reports a zone, here 2.
	EXPECT_EQ(room.map().nearestZone(Common::Point(20, 0)), 2);
}

} // namespace
} // namespace Velmora
