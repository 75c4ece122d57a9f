// The walk map's line test, the snap onto walkable ground and the route search.

#include "world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qorv2;

namespace {

/** A walk map drawn from rows of characters: '.' ground 0, '#' wall 255, 'a' area 205, digits elevation * 10. */
void draw(Pathfinding &pf, const std::vector<std::string> &rows) {
	pf.createMap((int)rows[0].size(), (int)rows.size());
	for (size_t y = 0; y < rows.size(); y++) {
		for (size_t x = 0; x < rows[y].size(); x++) {
			const char c = rows[y][x];
			// Any character other than '#', 'a' or a digit becomes 0. The map's width comes from
			// the first row, so all rows must be that long.
			const byte v = c == '#' ? 255 : c == 'a' ? 205 : c >= '0' && c <= '9' ? (byte)((c - '0') * 10) : 0;
			*(byte *)pf._walkMap.getBasePtr((int)x, (int)y) = v;
		}
	}
}

void addNode(Pathfinding &pf, int16 x, int16 y, std::initializer_list<byte> links) {
	PathfindingPoint node;
	// Node index and _nodeCount follow the table's size, so nodes added one by one stay numbered
	// in order.
	node.index = (byte)pf._nodes.size();
	node.x = x;
	node.y = y;
	for (byte link : links)
		node.links.push_back(link);
	pf._nodes.push_back(node);
	pf._nodeCount = (uint16)pf._nodes.size();
}

// A wall in column 4 over rows 1 to 3; rows 0 and 4 pass around it.
const std::vector<std::string> kWall = {
    "..........",
    "....#.....",
    "....#.....",
    "....#.....",
    "..........",
};

TEST(Qorv2Pathfinding, LineTest) {
	Pathfinding pf;
	draw(pf, kWall);
	struct Case {
		const char *name;
		int16 x1, y1, x2, y2; // walk from (x2, y2) to (x1, y1)
		bool walkable;
	} cases[] = {
	    {"across the wall", 8, 2, 0, 2, false},
	    {"around the wall's foot", 8, 4, 0, 4, true},
	    {"ending on the wall", 4, 2, 0, 2, false},
	    {"starting on the wall is not tested", 0, 2, 4, 2, true},
	    {"zero length on the wall tests its point", 4, 2, 4, 2, false},
	    {"zero length on the ground", 1, 1, 1, 1, true},
	    {"wholly outside the map", -5, -5, -20, -9, true},
	    {"steep line through the wall", 4, 0, 4, 4, false},
	};
	// isLineWalkable takes y before x for each end. The case fields are reordered to match.
	for (const Case &c : cases)
		EXPECT_EQ(pf.isLineWalkable(c.y1, c.x1, c.y2, c.x2), c.walkable) << c.name;

	// A diagonal tests only the points its y steps reach: (1, 0) is stepped over untested.
	draw(pf, {".#..", "....", "...."});
	// From (0, 0) to (2, 2) the tested points are those the y steps reach, so the wall at (1, 0)
	// is missed. The same wall at (1, 1) is hit.
	EXPECT_TRUE(pf.isLineWalkable(2, 2, 0, 0));
	draw(pf, {"....", ".#..", "...."});
	EXPECT_FALSE(pf.isLineWalkable(2, 2, 0, 0));
}

TEST(Qorv2Pathfinding, AreasBlockUntilOverriddenAndRemapOnlyAreaLookups) {
	Pathfinding pf;
	draw(pf, {"..a.."});
	EXPECT_FALSE(pf.isLineWalkable(0, 4, 0, 0));
	// walkabilityAt takes y then x, so this is column 2, the 'a' cell. An area without an override
	// reads 0xFF.
	EXPECT_EQ(pf.walkabilityAt(0, 2), 0xFF);
	pf.setWalkOverride(205, 50);
	EXPECT_TRUE(pf.isLineWalkable(0, 4, 0, 0));
	EXPECT_EQ(pf.walkabilityAt(0, 2), 50);
	pf.setWalkOverride(210, 7);
	// Setting 205 again replaces its entry and moves it after 210's, so the list still has two
	// entries.
	pf.setWalkOverride(205, 60);
	ASSERT_EQ(pf._walkOverrides.size(), 2u) << "one entry per area, moved to the end";
	EXPECT_EQ(pf._walkOverrides[1].overrideValue, 60);
	pf.removeWalkOverride(205);
	EXPECT_EQ(pf.walkabilityAt(0, 2), 0xFF);

	pf._areaRemap[5] = 210;
	// areaAt takes x then y, unlike walkabilityAt. Column 2 is area 205, whose remap index is 5.
	EXPECT_EQ(pf.areaAt(2, 0), 210);
	pf._areaRemap[5] = 150;
	EXPECT_EQ(pf.areaAt(2, 0), 205) << "a remap below 200 is none";
	pf.clearAreaOverrides();
	EXPECT_EQ(pf._areaRemap[5], 0);
	// A point outside the 5-wide map reads area 0.
	EXPECT_EQ(pf.areaAt(99, 0), 0);
}

TEST(Qorv2Pathfinding, SnapToWalkable) {
	// Walls above a floor whose elevation is 2 rows (value 20 at row 4 reaches up to row 2).
	Pathfinding pf;
	// Rows 0 to 29 are wall. Rows 30 to 39 hold the value 5 in columns 0 to 3 and wall beyond.
	pf.createMap(8, 40);
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 8; x++)
			*(byte *)pf._walkMap.getBasePtr(x, y) = y < 30 ? 255 : (x < 4 ? 5 : 255);
	struct Case {
		const char *name;
		int16 x, y, fromX, fromY;
		int16 wantX, wantY;
	} cases[] = {
	    // The top floor row, then nudged two rows away from the wall above it.
	    {"down to the first floor row reaching the click", 1, 10, 0, 35, 1, 32},
	    {"exact elevation row wins", 1, 28, 0, 35, 1, 33},
	    // The first floor pixel towards the walker, nudged one away from the wall beside it.
	    {"sideways towards the walker", 6, 35, 0, 35, 1, 35},
	    {"the walker's own place when nothing is found", 6, 10, 2, 36, 1, 36},
	};
	for (const Case &c : cases) {
		int16 x = c.x, y = c.y;
		// y comes before x, and the snapped point is written back through the pointers.
		pf.snapToWalkable(&y, &x, c.fromY, c.fromX);
		EXPECT_EQ(Common::Point(x, y), Common::Point(c.wantX, c.wantY)) << c.name;
	}
	Pathfinding empty;
	int16 x = 3, y = 4;
	empty.snapToWalkable(&y, &x, 0, 0);
	EXPECT_EQ(Common::Point(x, y), Common::Point(3, 4)) << "an empty map changes nothing";
}

// A wall across row 2 with a single gap at column 9.
const std::vector<std::string> kRoom = {
    "....................",
    "....................",
    "#########.##########",
    "....................",
    "....................",
};

TEST(Qorv2Pathfinding, RouteSearch) {
	struct Case {
		const char *name;
		std::vector<std::pair<Common::Point, std::vector<byte>>> nodes;
		uint16 nodeCount;
		Common::Point start, target;
		// On failure the route is empty, startIndex is 1 and the first waypoint is the target. On
		// success startIndex is 0 in every case here.
		bool success;
		std::vector<uint16> route;
		uint16 startIndex;
	} cases[] = {
	    {"no nodes", {}, 0, {1, 0}, {1, 4}, false, {}, 1},
	    {"one node sees both ends", {{{9, 2}, {}}}, 1, {9, 0}, {9, 4}, true, {1}, 0},
	    {"through the door over two nodes",
	     {{{9, 1}, {2}}, {{9, 3}, {1}}},
	     2,
	     {1, 0},
	     {1, 4},
	     true,
	     {1, 2},
	     0},
	    {"links outside the graph are skipped",
	     {{{9, 1}, {7, 0, 2}}, {{9, 3}, {1, 200}}},
	     2,
	     {1, 0},
	     {1, 4},
	     true,
	     {1, 2},
	     0},
	    {"no node reaches the target", {{{3, 0}, {}}}, 1, {1, 0}, {1, 4}, false, {}, 1},
	    {"node count larger than the table", {{{9, 2}, {}}}, 16, {9, 0}, {9, 4}, true, {1}, 0},
	};
	for (const Case &c : cases) {
		Pathfinding pf;
		draw(pf, kRoom);
		for (const auto &n : c.nodes) {
			PathfindingPoint node;
			node.x = n.first.x;
			node.y = n.first.y;
			// Links are node numbers counted from 1. Numbers 0, 7 and 200 fall outside a two-node
			// graph and are ignored.
			for (byte link : n.second)
				node.links.push_back(link);
			pf._nodes.push_back(node);
		}
		pf._nodeCount = c.nodeCount;
		const Pathfinding::RouteResult r = pf.calculateRoute(c.start, c.target);
		EXPECT_EQ(r.success, c.success) << c.name;
		EXPECT_EQ(std::vector<uint16>(r.route.begin(), r.route.end()), c.route) << c.name;
		EXPECT_EQ(r.startIndex, c.startIndex) << c.name;
		// On success the first waypoint is the position of the route's node at startIndex.
		const Common::Point first = r.success ? pf.nodePosition(r.route[r.startIndex]) : c.target;
		EXPECT_EQ(r.firstWaypoint, first) << c.name;
	}
}

TEST(Qorv2Pathfinding, EqualFirstNodeCandidatesTakeTheLowerNumber) {
	Pathfinding pf;
	draw(pf, {"....", "....", "....", "...."});
	addNode(pf, 1, 1, {});
	// Both nodes stand at (1, 1) and see both ends equally. The tie goes to number 1.
	addNode(pf, 1, 1, {});
	const Pathfinding::RouteResult r = pf.calculateRoute(Common::Point(0, 0), Common::Point(2, 2));
	ASSERT_TRUE(r.success);
	EXPECT_EQ(r.route[0], 1);
}

TEST(Qorv2Pathfinding, FullyLinkedGraphsEndWithinTheSearchBudget) {
	// Sixteen nodes, each linked to every other; only the last, below the door, sees the target.
	Pathfinding pf;
	draw(pf, kRoom);
	for (int i = 0; i < 16; i++) {
		PathfindingPoint node;
		// Nodes 1 to 15 sit on row 0 above the wall. Node 16 at (9, 3) is below the door and the
		// only one that sees (1, 4).
		node.x = (int16)(i == 15 ? 9 : i);
		node.y = (int16)(i == 15 ? 3 : 0);
		// Each node links to every number except its own, i + 1.
		for (int k = 1; k <= 16; k++)
			if (k != i + 1)
				node.links.push_back((byte)k);
		pf._nodes.push_back(node);
	}
	pf._nodeCount = 16;
	const Pathfinding::RouteResult r = pf.calculateRoute(Common::Point(0, 0), Common::Point(1, 4));
	// Only the route length is bounded here; success is not checked.
	EXPECT_LE(r.route.size(), Pathfinding::kMaxRouteLength);
}

} // namespace
