// The walk graph and the path finder.

#include <gtest/gtest.h>

#include "path_fixture.h"

#include "common/memstream.h"
#include "common/serializer.h"

#include <functional>
#include <memory>

using namespace BrimlockTest;
using Brimlock::PathSystem;

namespace {

/**
 * Two squares side by side, each cut into two triangles:
 *   0 (0,0) - 1 (100,0) - 2 (200,0)
 *   3 (0,100) - 4 (100,100) - 5 (200,100)
 * Polygons 0 (0,1,4), 1 (0,4,3), 2 (1,2,5), 3 (1,5,4). The scale grows downwards.
 */
void buildTwoSquares(PathSystem &paths) {
	buildGraph(paths, {{0, 0, 50}, {100, 0, 50}, {200, 0, 50}, {0, 100, 100}, {100, 100, 100}, {200, 100, 100}},
	           {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}});
}

int16 edgeBetween(const PathSystem &paths, int16 a, int16 b) {
	const Brimlock::PathNodeLink *link = paths.findLink(a, b);
	return link ? link->edgeIndex : -2;
}

std::vector<uint8_t> saveGraph(PathSystem &paths) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	Common::Serializer s(nullptr, &out);
	paths.syncState(s);
	return std::vector<uint8_t>(out.getData(), out.getData() + out.size());
}

bool loadGraph(PathSystem &paths, const std::vector<uint8_t> &bytes) {
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Common::Serializer s(&in, nullptr);
	return paths.syncState(s);
}

} // namespace

TEST(BrimlockPathGeometry, DirectionsAndDistances) {
	struct Dir {
		int16 x1, y1, x2, y2, expected;
	} dirs[] = {{10, 10, 10, 10, -1}, {0, 0, 0, -5, 0}, {0, 0, 0, 5, 4},  {0, 0, 60, 10, 2}, {0, 0, 59, 10, 3},
	            {0, 0, 5, 10, 4},     {0, 0, -10, -10, 7}, {0, 0, 10, -10, 1}, {0, 0, -10, 10, 5}, {0, 0, -60, 0, 6}};
	for (const Dir &d : dirs)
		EXPECT_EQ(Brimlock::calcDirection(d.x1, d.y1, d.x2, d.y2), d.expected) << d.x2 << "," << d.y2;
	struct Dist {
		int16 x, y, expected;
	} dists[] = {{4, 4, 6}, {4, 2, 5}, {5, 0, 5}, {0, -7, 7}, {-3, 9, 10}};
	for (const Dist &d : dists)
		EXPECT_EQ(Brimlock::pathDistance(0, 0, d.x, d.y), d.expected) << d.x << "," << d.y;
	struct Cross {
		int16 x3, y3, x4, y4;
		bool expected;
	} crosses[] = {{5, -5, 5, 5, true},     // through the middle
	               {10, 0, 10, 9, true},    // touching an end
	               {2, 0, 20, 0, false},    // collinear overlap
	               {0, 3, 10, 3, false},    // parallel
	               {11, -5, 11, 5, false}}; // past the end
	for (const Cross &c : crosses)
		EXPECT_EQ(Brimlock::segmentsIntersect(0, 0, 10, 0, c.x3, c.y3, c.x4, c.y4), c.expected)
		    << c.x3 << "," << c.y3 << " " << c.x4 << "," << c.y4;
}

TEST(BrimlockPathGraph, PolygonsLinksAndWorkEdges) {
	PathSystem paths;
	buildTwoSquares(paths);
	EXPECT_EQ(paths.findPathPolygonAtPos(60, 30), 0);
	EXPECT_EQ(paths.findPathPolygonAtPos(30, 60), 1);
	EXPECT_EQ(paths.findPathPolygonAtPos(50, 50), -1) << "a point on a side is inside no polygon";
	EXPECT_EQ(paths.findPathPolygonAtPos(300, 50), -1);
	EXPECT_FALSE(paths.addPathPolygon(9, 0, 3, 9, true)) << "no side 3-9";
	EXPECT_FALSE(paths._polygons[9].used);

	// Corners of one triangle are already joined by a side; nothing is added.
	const int16 edges = paths._edgeCount;
	EXPECT_TRUE(paths.addWorkPathEdge(0, 4, 1, -1, -1));
	EXPECT_EQ(paths._edgeCount, edges);
	// A triangle apart: a segment to it crosses no inner side, so it runs outside the area.
	paths.addPathNode(6, 400, 0, 100);
	paths.addPathNode(7, 500, 0, 100);
	paths.addPathEdge(20, 6, 7, true);
	EXPECT_FALSE(paths.addWorkPathEdge(2, 6, 1, -1, -1));
	EXPECT_TRUE(paths.addWorkPathEdge(2, 6, 0, -1, -1));
	paths.removePathEdgeByPathNodeIndex(6);
	// 0 to 5 crosses inner sides only: built as a work edge.
	ASSERT_NE(paths.findLink(0, 5), nullptr);
	EXPECT_EQ(paths._edges[paths.findLink(0, 5)->edgeIndex].type, 1);

	// Disabling the right square's lower triangle while built turns its sides into borders.
	paths.setPathEdgeOrPolygonEnabled(1, 3, false);
	EXPECT_EQ(paths.findLink(0, 5), nullptr);
	EXPECT_EQ(paths._edges[edgeBetween(paths, 1, 5)].polygonCount, 1);
	paths.setPathEdgeOrPolygonEnabled(1, 3, true);
	EXPECT_NE(paths.findLink(0, 5), nullptr);

	// Clearing drops the work edges and keeps the scene's own.
	paths.togglePathSystem(1);
	EXPECT_EQ(paths.findLink(0, 5), nullptr);
	EXPECT_NE(paths.findLink(0, 1), nullptr);
	EXPECT_EQ(paths._edgeCount, 9);
}

TEST(BrimlockPathGraph, ClosestPointOnALineAndThePullOntoIt) {
	PathSystem paths;
	buildTwoSquares(paths);
	struct Case {
		int16 x, y, nodeA, nodeB, ex, ey;
	} cases[] = {{50, -20, 0, 1, 50, 0}, {250, 10, 0, 2, 200, 0}, {-40, -40, 1, 0, 0, 0}, {0, 100, 0, 4, 50, 50}};
	for (const Case &c : cases) {
		int16 x = c.x, y = c.y;
		paths.adjustToClosestPointOnLine(x, y, c.nodeA, c.nodeB);
		EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
		EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
	}
	int16 x = 30, y = 99;
	EXPECT_TRUE(PathSystem::calcPathHelperEdge(0, 0, x, y, 100, 50));
	EXPECT_EQ(y, 15);
	EXPECT_FALSE(PathSystem::calcPathHelperEdge(0, 0, x, y, 100, 0)) << "a horizontal line changes nothing";
}

TEST(BrimlockPathFinder, Routes) {
	struct Case {
		const char *name;
		int16 sx, sy, tx, ty;
		bool found;
		int16 count;
		int16 lastX, lastY;
	} cases[] = {
	    {"one triangle", 10, 50, 20, 80, true, 2, 20, 80},
	    {"across the area", 10, 50, 190, 50, true, 2, 190, 50},
	    {"outside, onto the nearest edge", 10, 50, 300, 50, true, 2, 200, 50},
	    {"outside, nearest to a corner", 10, 50, 250, -30, true, 2, 200, 0},
	    {"start outside, nearest to a node", -20, -20, 30, 60, true, 2, 30, 60},
	    {"start on a node", 100, 0, 30, 60, true, 2, 30, 60},
	};
	for (const Case &c : cases) {
		PathSystem paths;
		buildTwoSquares(paths);
		EXPECT_EQ(paths.findPath(c.sx, c.sy, c.tx, c.ty), c.found) << c.name;
		ASSERT_EQ(paths.resultCount(), c.count) << c.name;
		const Brimlock::PathPoint &last = paths.resultPoints()[c.count - 1];
		EXPECT_EQ(last.x, c.lastX) << c.name;
		EXPECT_EQ(last.y, c.lastY) << c.name;
		EXPECT_EQ(last.direction, -1) << c.name;
		for (int16 i = 0; i + 1 < c.count; i++)
			EXPECT_NE(paths.resultPoints()[i].direction, -1) << c.name << " point " << i;
		// No temporary node or edge outlives the search.
		EXPECT_EQ(paths._temporaryNodeCount, 0) << c.name;
		for (const Brimlock::PathNode &n : paths._nodes)
			EXPECT_FALSE(n.used && n.temporary) << c.name;
	}

	PathSystem paths;
	buildTwoSquares(paths);
	ASSERT_TRUE(paths.findPath(10, 50, 20, 80));
	const Brimlock::PathPoint *p = paths.resultPoints();
	EXPECT_EQ(p[0].polygonIndex, 1);
	EXPECT_EQ(p[1].polygonIndex, 1);
	EXPECT_EQ(p[0].scale, 75);
	EXPECT_EQ(p[1].scale, 90);
	EXPECT_EQ(p[0].direction, 4);

	ASSERT_TRUE(paths.findPath(10, 50, 300, 50));
	EXPECT_EQ(paths.resultPoints()[1].edgeIndex, edgeBetween(paths, 2, 5));
	EXPECT_EQ(paths.resultPoints()[1].nodeIndex, -1);
	ASSERT_TRUE(paths.findPath(10, 50, 250, -30));
	EXPECT_EQ(paths.resultPoints()[1].nodeIndex, 2);
	ASSERT_TRUE(paths.findPath(-20, -20, 30, 60));
	EXPECT_EQ(paths.resultPoints()[0].nodeIndex, 0) << "an outside start nearest a node starts from that node";

	// A node without links: found, with nothing to walk.
	paths.addPathNode(10, 500, 500, 100);
	EXPECT_TRUE(paths.findPath(500, 500, 20, 80));
	EXPECT_EQ(paths.resultCount(), 0);
	// No edges at all: nothing is found.
	PathSystem empty;
	EXPECT_FALSE(empty.findPath(0, 0, 10, 10));
}

TEST(BrimlockPathFinder, AnUnreachableTargetFallsBackToTheNearestEdgePoint) {
	PathSystem paths;
	buildTwoSquares(paths);
	paths.setPathEdgeOrPolygonEnabled(1, 2, false);
	ASSERT_TRUE(paths.findPath(10, 50, 190, 50));
	const Brimlock::PathPoint &last = paths.resultPoints()[paths.resultCount() - 1];
	EXPECT_EQ(last.x, 200);
	EXPECT_EQ(last.y, 50);
	EXPECT_EQ(last.edgeIndex, edgeBetween(paths, 2, 5));
	EXPECT_GE(paths.resultCount(), 3);
}

TEST(BrimlockPathFinder, CleanupSkipsPointsTheGraphLetsTheActorPass) {
	PathSystem paths;
	buildGraph(paths, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, {{0, 1, 2}}, false);
	for (int16 i = 0; i < 3; i++) {
		paths._points[i] = Brimlock::PathPoint();
		paths._points[i].nodeIndex = i;
		paths._points[i].x = paths._nodes[i].x;
		paths._points[i].y = paths._nodes[i].y;
	}
	paths._pointCount = 3;
	paths.cleanupPathResult();
	ASSERT_EQ(paths.resultCount(), 2);
	EXPECT_EQ(paths.resultPoints()[1].nodeIndex, 2);
	EXPECT_EQ(paths.resultPoints()[0].direction, 3);
}

TEST(BrimlockPathGraph, SavedGraphRoundTripsAndDamageIsRefused) {
	PathSystem paths;
	buildBand(paths, 12);
	const std::vector<uint8_t> first = saveGraph(paths);
	PathSystem loaded;
	ASSERT_TRUE(loadGraph(loaded, first));
	EXPECT_EQ(saveGraph(loaded), first);
	EXPECT_TRUE(loaded.findPath(30, 115, 400, 160));

	// A link to a node past the table, an edge naming one, a polygon naming an edge past the table.
	const std::function<void(PathSystem &)> damage[] = {
	    [](PathSystem &p) { p._nodes[0].links[0].otherNode = 77; },
	    [](PathSystem &p) { p._edges[0].nodeB = -1; },
	    [](PathSystem &p) { p._polygons[0].edges[1] = 450; },
	};
	for (const auto &d : damage) {
		PathSystem broken;
		buildBand(broken, 4);
		d(broken);
		PathSystem target;
		EXPECT_FALSE(loadGraph(target, saveGraph(broken)));
		EXPECT_EQ(target._edgeCount, 0);
		EXPECT_FALSE(target._nodes[0].used);
	}
}

TEST(BrimlockPathGraph, AWideBandStaysWithinTheLinkTables) {
	PathSystem paths;
	buildBand(paths, 16);
	int polygons = 0;
	for (const Brimlock::PathPolygon &p : paths._polygons)
		polygons += p.used;
	EXPECT_GE(polygons, 50);
	EXPECT_TRUE(paths.findPath(25, 110, 560, 150));
	EXPECT_GE(paths.resultCount(), 2);
}

// The scale on a triangle or an edge runs from its upper end's to its lower end's, whichever way round the
// corners or ends were given; the division truncates the same way for both orders.
TEST(BrimlockPathGraph, ScaleRunsFromTheUpperToTheLowerEnd) {
	struct Case {
		const char *name;
		GraphNode a, b;
		int16 y, expected;
	} cases[] = {
	    {"upper end first", {0, 0, 100}, {30, 3, 50}, 1, 83},
	    {"lower end first", {30, 3, 50}, {0, 0, 100}, 1, 83},
	    {"lower end first, growing", {30, 3, 100}, {0, 0, 50}, 1, 67},
	    {"upper end first, growing", {0, 0, 50}, {30, 3, 100}, 1, 67},
	    {"equal scales", {30, 3, 70}, {0, 0, 70}, 1, 70},
	};
	for (const Case &c : cases) {
		PathSystem paths;
		// A free-standing edge, then a triangle with the same two ends and a third corner between them.
		paths.addPathNode(0, (int16)c.a.x, (int16)c.a.y, (int16)c.a.scale);
		paths.addPathNode(1, (int16)c.b.x, (int16)c.b.y, (int16)c.b.scale);
		paths.addPathNode(2, 100, 2, (int16)((c.a.scale + c.b.scale) / 2));
		paths.addPathEdge(0, 0, 1, true);
		paths.addPathEdge(1, 1, 2, true);
		paths.addPathEdge(2, 2, 0, true);
		EXPECT_EQ(paths.edgeScaleAt(0, c.y), c.expected) << c.name;
		ASSERT_TRUE(paths.addPathPolygon(0, 0, 1, 2, true));
		EXPECT_EQ(paths.polygonScaleAt(0, c.y), c.expected) << c.name;
	}
}
