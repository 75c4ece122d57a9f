#ifndef BRIMLOCK_SCENE_PATH_SYSTEM_H
#define BRIMLOCK_SCENE_PATH_SYSTEM_H

#include "common/types.h"

namespace Common {
class Serializer;
}

namespace Brimlock {

const int kPathNodeCount = 50;
const int kPathNodeLinkCount = 30;
const int kPathEdgeCount = 450;
const int kPathPolygonCount = 50;
const int kPathHelperCount = 450;
const int kPathPointCount = 452;
/** The debug channel of walk-graph traces. */
const uint32 kDebugPath = 1 << 8;

/**
 * The direction from (x1, y1) towards (x2, y2): 0 up, 1 up-right, 2 right,
 * 3 down-right, 4 down, 5 down-left, 6 left, 7 up-left; -1 for none.
 */
int16 calcDirection(int16 x1, int16 y1, int16 x2, int16 y2);

/** The walk graph's distance: the longer side plus half the shorter one. */
int16 pathDistance(int16 x1, int16 y1, int16 x2, int16 y2);

/** Whether segments P1P2 and P3P4 cross (touching ends do, collinear overlaps do not). */
bool segmentsIntersect(int16 x1, int16 y1, int16 x2, int16 y2, int16 x3, int16 y3, int16 x4, int16 y4);

struct PathNodeLink {
	uint8 used = 0;
	int16 otherNode = -1;
	int16 edgeIndex = -1;
	int16 length = 0;
	uint8 enabled = 0;
};

struct PathNode {
	uint8 used = 0;
	uint8 temporary = 0;
	int16 x = 0, y = 0;
	int16 scale = 100;
	int16 linkCount = 0;
	PathNodeLink links[kPathNodeLinkCount];
};

/** Type 0 edges come from the scene's script, type 1 are the graph's own work edges. */
struct PathEdge {
	uint8 used = 0;
	uint8 enabled = 0;
	int16 type = 0;
	/** Enabled triangles having this edge as a side: 2 inner, 1 border, 0 a free-standing line. */
	int16 polygonCount = 0;
	int16 nodeA = -1, nodeB = -1;
	int16 length = 0;
};

struct PathPolygon {
	uint8 used = 0;
	uint8 enabled = 0;
	int16 nodes[3] = {-1, -1, -1};
	/** Sides AB, BC, CA. */
	int16 edges[3] = {-1, -1, -1};
};

/** A place near a point: on an edge, a node, or the point itself. */
struct PathHelper {
	int16 edgeIndex = -1;
	int16 nodeIndex = -1;
	int16 x = 0, y = 0;
	uint16 distance = 0;
};

struct PathPoint {
	int16 x = 0, y = 0;
	int16 edgeIndex = -1;
	int16 nodeIndex = -1;
	int16 polygonIndex = -1;
	int16 direction = -1;
	int16 scale = 100;
};

struct PathSearchRecord {
	int16 wave = -1;
	uint8 queued = 0;
	uint16 cost = 0xFFFF;
	int16 previous = -1;
};

/**
 * The walkable area of a scene: nodes, edges and triangles from its script,
 * the work edges that join corners seeing each other through the area, and
 * the path finder over them. Indices from outside are checked by the callers
 * (the opcodes and the saved-game reader); everything stored stays in range.
 */
class PathSystem {
public:
	PathSystem();

	void addPathNode(int16 index, int16 x, int16 y, int16 scale);
	void addPathEdge(int16 index, int16 nodeA, int16 nodeB, bool enabled);
	bool addPathPolygon(int16 index, int16 nodeA, int16 nodeB, int16 nodeC, bool enabled);
	void setPathEdgeOrPolygonEnabled(int16 kind, int16 index, bool enabled);
	void togglePathSystem(int16 mode);
	void buildPathSystem();
	void clearPathSystem();
	void clearPathWalker();
	bool insertPathEdge(int16 nodeA, int16 nodeB);
	bool addWorkPathEdge(int16 nodeA, int16 nodeB, int16 minCrossings, int16 excluded1, int16 excluded2);
	void removePathEdgeByPathNodeIndex(int16 node);
	int16 findPathPolygonAtPos(int16 x, int16 y) const;
	int16 findPathPolygonByNodes(int16 nodeA, int16 nodeB) const;
	int16 findPathPolygonByNodeAndEdge(int16 node, int16 edge) const;
	int16 adjustToClosestPointOnLine(int16 &x, int16 &y, int16 nodeA, int16 nodeB) const;
	static bool calcPathHelperEdge(int16 x1, int16 y1, int16 &x, int16 &y, int16 x2, int16 y2);
	void calcPathSegment(int16 start, int16 startCost, int16 excluded1, int16 excluded2);

	bool findPath(int16 startX, int16 startY, int16 targetX, int16 targetY);
	bool findPathCore(int16 startNode, int16 startEdge, int16 startPolygon, int16 targetX, int16 targetY);
	void findClosestPointOnEdge(int16 x, int16 y, bool startSide, int16 excludedNode);
	void processResultNode(int16 node);
	void cleanupPathResult();

	/** Saves or loads the graph; false when loaded data names something out of range. */
	bool syncState(Common::Serializer &s);

	/** Scale of an actor standing at height y in triangle `polygon`, or on edge `edge`. */
	int16 polygonScaleAt(int16 polygon, int16 y) const;
	int16 edgeScaleAt(int16 edge, int16 y) const;
	/** The link of `node` to `other`, or null. */
	const PathNodeLink *findLink(int16 node, int16 other) const;
	/** The first used node at (x, y), or -1. */
	int16 findNodeAt(int16 x, int16 y) const;

	bool isValidNode(int16 n) const { return n >= 0 && n < kPathNodeCount; }
	bool isValidEdge(int16 e) const { return e >= 0 && e < kPathEdgeCount; }
	bool isValidPolygon(int16 p) const { return p >= 0 && p < kPathPolygonCount; }

	const PathPoint *resultPoints() const { return _points; }
	int16 resultCount() const { return _pointCount; }

	uint8 _built = 0;
	PathNode _nodes[kPathNodeCount];
	int16 _temporaryNodeCount = 0;
	PathEdge _edges[kPathEdgeCount];
	int16 _edgeCount = 0;
	PathPolygon _polygons[kPathPolygonCount];
	int16 _polygonCount = 0;

	PathHelper _helpers[kPathHelperCount];
	int16 _helperCount = 0;
	PathSearchRecord _search[kPathNodeCount];
	int16 _queuedCount = 0;
	PathPoint _points[kPathPointCount];
	int16 _pointCount = 0;

private:
	void addLink(int16 node, int16 other, int16 edge, int16 length, uint8 enabled);
	void freeLink(int16 node, int16 other, int16 edge);
	void setLinkEnabled(int16 node, int16 other, int16 edge, uint8 enabled);
	void removeEdge(int16 edge);
	int16 addTemporaryNode(int16 x, int16 y, int16 scale);
	void removeTemporaryNode(int16 node);
	/** Links a temporary node on `edge` to the edge's ends, or to the corners of its triangles. */
	void linkToEdge(int16 node, int16 edge);
	void linkToCorners(int16 node, int16 polygon);
	bool isPolygonCorner(int16 polygon, int16 node) const;
	bool isPolygonSide(int16 polygon, int16 edge) const;
	bool isEdgeEnd(int16 edge, int16 node) const;
	bool areSidesOfOnePolygon(int16 edge1, int16 edge2) const;
	bool hasEdgeLink(int16 node, int16 other) const;
	/** The scene edge of the link between two nodes, or -1 (no link, or a work edge). */
	int16 sceneEdgeBetween(int16 node, int16 other) const;
	bool isEnabledPolygon(int16 p) const { return isValidPolygon(p) && _polygons[p].used && _polygons[p].enabled; }
	void appendPoint(const PathPoint &point);
	void appendNodePoint(int16 node, int16 previous);
	/** Connects the two ends of a search to the corners of every enabled triangle. */
	void linkToVisibilityGraph(int16 start, int16 startEdge, int16 startPolygon, int16 goal, int16 goalEdge,
	                           int16 goalPolygon);
	bool connectStartAndGoal(int16 start, int16 startEdge, int16 startPolygon, int16 goal, int16 goalEdge);
	/** The first or last result point on temporary node `node` becomes a point on `edge`. */
	void detachTemporaryEnds(int16 node, int16 edge);
};

} // namespace Brimlock

#endif
