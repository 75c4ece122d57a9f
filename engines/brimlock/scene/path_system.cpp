/*
 * Keeps a scene's walk graph: nodes that each hold their own link list, scene edges (type 0),
 * triangles built on those edges, and work edges (type 1). A work edge joins two nodes when the
 * straight line between them crosses no border or free-standing scene edge and crosses at least
 * one inner one. buildPathSystem adds work edges between the corners of every pair of enabled
 * triangles, and clearPathSystem removes them along with any temporary nodes; a change of enabled
 * state clears, applies the change, then rebuilds. findPath places the start on a node, inside a
 * triangle, or snapped onto the nearest edge, adding a temporary node where needed, then
 * findPathCore tries target candidates nearest first. For each candidate it links the goal, runs
 * the wave search and turns the chain of previous nodes into _points, which cleanupPathResult
 * shortens and gives directions. Temporary nodes are removed before returning, and result ends
 * that sat on them become points on their edge.
 */
#include "scene/path_system.h"

#include "common/algorithm.h"
#include "common/debug.h"
#include "common/serializer.h"
#include "common/textconsole.h"

#include <cstdlib>

namespace Brimlock {

namespace {

// Passed to error() by addLink, insertPathEdge and addTemporaryNode when their fixed table has no
// unused slot.
const char *const kNoFreeSlots = "ObjectStorage::getFreeSlot() No free slots found";
/** The bisection of adjustToClosestPointOnLine settles long before this. */
const int kMaxBisectionSteps = 64;

// Orders helpers nearest first, so findPath and findPathCore try the closest place before any
// other.
bool ComparePathHelperByDistance0(const PathHelper &a, const PathHelper &b) {
	return a.distance < b.distance;
}

/** Half of `sum`; odd sums round down and up in turn, as `roundUp` toggles. */
int16 halve(int32 sum, bool &roundUp) {
	// Alternating the rounding keeps successive odd midpoints from all leaning the same way: sum 7
	// with roundUp false gives 3 and flips to true, then sum 9 gives 5 and flips back.
	if ((sum & 1) == 0)
		return (int16)(sum / 2);
	const int32 half = roundUp ? (sum + 1) / 2 : (sum - 1) / 2;
	roundUp = !roundUp;
	return (int16)half;
}

/**
 * A scale that runs linearly from (y1, s1) at the top to (y2, s2) at the bottom, counted from the bottom end;
 * the first end's scale where they share a height.
 */
int16 interpolateScale(int16 y1, int16 s1, int16 y2, int16 s2, int16 y) {
	// Equal heights would make the division below divide by zero, so that case returns s1.
	if (s1 == s2 || y1 == y2)
		return s1;
	// Integer division truncates toward zero, so the result depends on which end is passed first.
	// Example: (100, 50) and (200, 100) at y 150 give 100 + 50 * 50 / -100 = 75; y 100 gives 50
	// and y 200 gives 100.
	return (int16)(s2 + (int64)(y2 - y) * (s2 - s1) / (y1 - y2));
}

} // namespace

// Screen y grows downward, so 0 is up. Vertical wins only when dx < dy, horizontal needs dx >= 6 *
// dy, and everything between is diagonal: (0,0) to (10,3) has 10 < 18 and 10 >= 3, so it is
// down-right, 3.
int16 calcDirection(int16 x1, int16 y1, int16 x2, int16 y2) {
	const int32 dx = std::abs((int32)x2 - x1);
	const int32 dy = std::abs((int32)y2 - y1);
	if (x1 == x2) {
		if (y1 == y2)
			return -1;
		return y2 > y1 ? 4 : 0;
	}
	if (dx >= 6 * dy)
		return x2 < x1 ? 6 : 2;
	if (dx < dy)
		return y2 < y1 ? 0 : 4;
	if (y2 < y1)
		return x2 < x1 ? 7 : 1;
	return x2 < x1 ? 5 : 3;
}

// Example: dx 4 and dy 3 give 4 + 1 = 5. Equal sides give dx * 3 / 2, so 4 and 4 give 6.
int16 pathDistance(int16 x1, int16 y1, int16 x2, int16 y2) {
	const int32 dx = std::abs((int32)x1 - x2);
	const int32 dy = std::abs((int32)y1 - y2);
	if (dx > dy)
		return (int16)(dx + dy / 2);
	if (dy > dx)
		return (int16)(dy + dx / 2);
	return (int16)(dx * 3 / 2);
}

// d is the cross product of the two directions; zero means parallel or collinear, and those never
// count as crossing.
bool segmentsIntersect(int16 x1, int16 y1, int16 x2, int16 y2, int16 x3, int16 y3, int16 x4, int16 y4) {
	int64 d = (int64)(y3 - y4) * (x1 - x2) - (int64)(y1 - y2) * (x3 - x4);
	if (d == 0)
		return false;
	int64 t = (int64)(x1 - x3) * (y3 - y4) + (int64)(y1 - y3) * (x4 - x3);
	int64 u = (int64)(y1 - y3) * (x2 - x1) + (int64)(x1 - x3) * (y1 - y2);
	// t and u are the two segment parameters scaled by d. Making d positive lets one range test, 0
	// to d inclusive, mean both lie in [0, 1], ends included.
	if (d < 0) {
		d = -d;
		t = -t;
		u = -u;
	}
	return t >= 0 && t <= d && u >= 0 && u <= d;
}

PathSystem::PathSystem() {
	// Starts from empty tables; _built keeps its initializer of 0.
	clearPathWalker();
}

// ---- building the graph ----

void PathSystem::addLink(int16 node, int16 other, int16 edge, int16 length, uint8 enabled) {
	// Takes the first unused of the node's kPathNodeLinkCount slots, and error() stops when all
	// are used. It does not check for an existing link to the same node.
	PathNode &n = _nodes[node];
	for (PathNodeLink &link : n.links) {
		if (link.used)
			continue;
		link.used = 1;
		link.otherNode = other;
		link.edgeIndex = edge;
		link.length = length;
		link.enabled = enabled;
		n.linkCount++;
		return;
	}
	error("%s", kNoFreeSlots);
}

// Matches on both the other node and the edge, so another link to the same node through a
// different edge survives. A missing link changes nothing, count included.
void PathSystem::freeLink(int16 node, int16 other, int16 edge) {
	PathNode &n = _nodes[node];
	for (PathNodeLink &link : n.links) {
		if (link.used && link.otherNode == other && link.edgeIndex == edge) {
			link = PathNodeLink();
			n.linkCount--;
			return;
		}
	}
}

// Changes every matching link; linkCount is unaffected, because disabled links still occupy slots.
void PathSystem::setLinkEnabled(int16 node, int16 other, int16 edge, uint8 enabled) {
	for (PathNodeLink &link : _nodes[node].links)
		if (link.used && link.otherNode == other && link.edgeIndex == edge)
			link.enabled = enabled;
}

// Returns the first used link to `other` whatever its edge, type or enabled state; an out-of-range
// node gives null.
const PathNodeLink *PathSystem::findLink(int16 node, int16 other) const {
	if (!isValidNode(node))
		return nullptr;
	for (const PathNodeLink &link : _nodes[node].links)
		if (link.used && link.otherNode == other)
			return &link;
	return nullptr;
}

bool PathSystem::hasEdgeLink(int16 node, int16 other) const {
	const PathNodeLink *link = findLink(node, other);
	return link && link->edgeIndex != -1;
}

// Work edges give -1 here, so result points only ever name scene edges.
int16 PathSystem::sceneEdgeBetween(int16 node, int16 other) const {
	const PathNodeLink *link = findLink(node, other);
	if (!link || !isValidEdge(link->edgeIndex) || _edges[link->edgeIndex].type != 0)
		return -1;
	return link->edgeIndex;
}

// The slot is overwritten with a fresh node, so any links it held are dropped; the node is not
// temporary and no counter changes.
void PathSystem::addPathNode(int16 index, int16 x, int16 y, int16 scale) {
	PathNode &n = _nodes[index];
	n = PathNode();
	n.used = 1;
	n.x = x;
	n.y = y;
	n.scale = scale;
}

// The length is taken from the nodes' current positions, so both nodes must be added first.
// polygonCount starts at 0 and is raised by addPathPolygon.
void PathSystem::addPathEdge(int16 index, int16 nodeA, int16 nodeB, bool enabled) {
	debugC(kDebugPath, "addPathEdge(%d, %d, %d, %d)", index, nodeA, nodeB, enabled);
	PathEdge &e = _edges[index];
	e.used = 1;
	e.enabled = enabled ? 1 : 0;
	e.type = 0;
	e.polygonCount = 0;
	e.nodeA = nodeA;
	e.nodeB = nodeB;
	e.length = pathDistance(_nodes[nodeA].x, _nodes[nodeA].y, _nodes[nodeB].x, _nodes[nodeB].y);
	_edgeCount++;
	addLink(nodeA, nodeB, index, e.length, e.enabled);
	addLink(nodeB, nodeA, index, e.length, e.enabled);
}

// Each side must already be a link between consecutive corners (A to B, B to C, C to A); if any is
// missing, false is returned and nothing is stored.
bool PathSystem::addPathPolygon(int16 index, int16 nodeA, int16 nodeB, int16 nodeC, bool enabled) {
	const int16 corners[3] = {nodeA, nodeB, nodeC};
	int16 sides[3];
	for (int i = 0; i < 3; i++) {
		const PathNodeLink *link = findLink(corners[i], corners[(i + 1) % 3]);
		if (!link || !isValidEdge(link->edgeIndex))
			return false;
		sides[i] = link->edgeIndex;
	}
	PathPolygon &p = _polygons[index];
	p.used = 1;
	p.enabled = enabled ? 1 : 0;
	for (int i = 0; i < 3; i++) {
		p.nodes[i] = corners[i];
		p.edges[i] = sides[i];
		// Only enabled triangles count toward polygonCount, which addWorkPathEdge reads to tell
		// inner sides (2) from border sides (1).
		if (enabled)
			_edges[sides[i]].polygonCount++;
	}
	_polygonCount++;
	return true;
}

// kind 0 is an edge and 1 a triangle; any other kind, or a request for the state already held,
// does nothing.
void PathSystem::setPathEdgeOrPolygonEnabled(int16 kind, int16 index, bool enabled) {
	const uint8 flag = enabled ? 1 : 0;
	if ((kind == 0 && _edges[index].enabled == flag) || (kind == 1 && _polygons[index].enabled == flag) ||
	    (kind != 0 && kind != 1))
		return;
	// Work edges were derived from the old state, so they are removed first and rebuilt
	// afterwards. clearPathSystem leaves _built as it is.
	const bool wasBuilt = _built;
	if (wasBuilt)
		clearPathSystem();
	if (kind == 0) {
		PathEdge &e = _edges[index];
		e.enabled = flag;
		if (isValidNode(e.nodeA) && isValidNode(e.nodeB)) {
			setLinkEnabled(e.nodeA, e.nodeB, index, flag);
			setLinkEnabled(e.nodeB, e.nodeA, index, flag);
		}
	} else {
		PathPolygon &p = _polygons[index];
		p.enabled = flag;
		for (int16 side : p.edges)
			if (isValidEdge(side))
				_edges[side].polygonCount += enabled ? 1 : -1;
	}
	if (wasBuilt)
		buildPathSystem();
}

// Mode 1 tears the work edges down and mode 0 builds them; any other mode, or asking for the
// current state, does nothing.
void PathSystem::togglePathSystem(int16 mode) {
	if (mode == 1 && _built) {
		clearPathSystem();
		_built = 0;
	} else if (mode == 0 && !_built) {
		buildPathSystem();
		_built = 1;
	}
}

bool PathSystem::insertPathEdge(int16 nodeA, int16 nodeB) {
	// An existing link counts as success and adds no second edge.
	if (hasEdgeLink(nodeA, nodeB))
		return true;
	for (int16 i = 0; i < kPathEdgeCount; i++) {
		PathEdge &e = _edges[i];
		if (e.used)
			continue;
		e.used = 1;
		e.enabled = 1;
		// Work edges are always enabled and type 1, so clearPathSystem can find and remove them.
		e.type = 1;
		e.polygonCount = 0;
		e.nodeA = nodeA;
		e.nodeB = nodeB;
		e.length = pathDistance(_nodes[nodeA].x, _nodes[nodeA].y, _nodes[nodeB].x, _nodes[nodeB].y);
		_edgeCount++;
		addLink(nodeA, nodeB, i, e.length, 1);
		addLink(nodeB, nodeA, i, e.length, 1);
		return true;
	}
	error("%s", kNoFreeSlots);
}

bool PathSystem::addWorkPathEdge(int16 nodeA, int16 nodeB, int16 minCrossings, int16 excluded1, int16 excluded2) {
	// A full edge table, an out-of-range node or a node joined to itself gives false.
	if (_edgeCount >= kPathEdgeCount || !isValidNode(nodeA) || !isValidNode(nodeB) || nodeA == nodeB)
		return false;
	if (hasEdgeLink(nodeA, nodeB))
		return true;
	const PathNode &a = _nodes[nodeA];
	const PathNode &b = _nodes[nodeB];
	int crossings = 0;
	for (int16 i = 0; i < kPathEdgeCount; i++) {
		const PathEdge &e = _edges[i];
		// Only scene edges can block. excluded1 and excluded2 are the edges the ends lie on, which
		// the line would otherwise touch.
		if (!e.used || e.type != 0 || i == excluded1 || i == excluded2)
			continue;
		if ((e.nodeA == nodeA && e.nodeB == nodeB) || (e.nodeA == nodeB && e.nodeB == nodeA))
			return true;
		// An edge sharing an end would count as touching in segmentsIntersect, so it is skipped.
		if (e.nodeA == nodeA || e.nodeA == nodeB || e.nodeB == nodeA || e.nodeB == nodeB)
			continue;
		const PathNode &c = _nodes[e.nodeA];
		const PathNode &d = _nodes[e.nodeB];
		if (!segmentsIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y))
			continue;
		// Crossing a border side or a free-standing line would leave the walkable area, so the
		// whole link is refused.
		if (e.polygonCount < 2)
			return false;
		if (e.polygonCount == 2)
			crossings++;
	}
	// Callers pass 1, so the line must pass through at least one inner side. Example: two corners
	// facing each other across a shared side cross it once, and 1 >= 1 lets the link in.
	if (crossings < minCrossings)
		return false;
	return insertPathEdge(nodeA, nodeB);
}

// Every corner pair of every unordered pair of enabled triangles is tried, and building stops once
// the edge table is full. _built is not changed here.
void PathSystem::buildPathSystem() {
	if (_edgeCount == 0)
		return;
	for (int16 i = 0; i < kPathPolygonCount; i++) {
		if (!isEnabledPolygon(i))
			continue;
		for (int16 j = i + 1; j < kPathPolygonCount; j++) {
			if (!isEnabledPolygon(j))
				continue;
			for (int16 v : _polygons[i].nodes)
				for (int16 w : _polygons[j].nodes) {
					if (_edgeCount >= kPathEdgeCount)
						return;
					if (v != -1 && w != -1 && v != w)
						addWorkPathEdge(v, w, 1, -1, -1);
				}
		}
	}
}

// The slot's other fields stay as they were; clearing used makes the slot free for insertPathEdge.
void PathSystem::removeEdge(int16 edge) {
	PathEdge &e = _edges[edge];
	_edgeCount--;
	if (isValidNode(e.nodeA) && isValidNode(e.nodeB)) {
		freeLink(e.nodeA, e.nodeB, edge);
		freeLink(e.nodeB, e.nodeA, edge);
	}
	e.used = 0;
}

// Removes scene and work edges alike that end at the node.
void PathSystem::removePathEdgeByPathNodeIndex(int16 node) {
	for (int16 i = 0; i < kPathEdgeCount; i++)
		if (_edges[i].used && (_edges[i].nodeA == node || _edges[i].nodeB == node))
			removeEdge(i);
}

void PathSystem::removeTemporaryNode(int16 node) {
	_temporaryNodeCount--;
	// Edges go before the node is marked unused, so the links held by the other nodes are freed
	// while the edge ends are still valid.
	removePathEdgeByPathNodeIndex(node);
	_nodes[node].used = 0;
}

void PathSystem::clearPathSystem() {
	// Temporary nodes go first, taking all their edges with them; the counters let an empty graph
	// skip the scans. Scene edges stay.
	if (_temporaryNodeCount > 0)
		for (int16 i = 0; i < kPathNodeCount; i++)
			if (_nodes[i].used && _nodes[i].temporary)
				removeTemporaryNode(i);
	if (_edgeCount > 0)
		for (int16 i = 0; i < kPathEdgeCount; i++)
			if (_edges[i].used && _edges[i].type == 1)
				removeEdge(i);
}

// Resets all graph tables and their counters; _built, _helperCount and _queuedCount are left
// unchanged.
void PathSystem::clearPathWalker() {
	for (PathNode &n : _nodes)
		n = PathNode();
	for (PathEdge &e : _edges)
		e = PathEdge();
	for (PathPolygon &p : _polygons)
		p = PathPolygon();
	_temporaryNodeCount = _edgeCount = _polygonCount = _pointCount = 0;
}

// ---- geometry ----

int16 PathSystem::findPathPolygonAtPos(int16 x, int16 y) const {
	// Checks used but not enabled, so callers filter with isEnabledPolygon. The first triangle by
	// index wins.
	for (int16 i = 0; i < kPathPolygonCount; i++) {
		const PathPolygon &p = _polygons[i];
		if (!p.used)
			continue;
		int64 cross[3];
		for (int k = 0; k < 3; k++) {
			const PathNode &a = _nodes[p.nodes[k]];
			const PathNode &b = _nodes[p.nodes[(k + 1) % 3]];
			cross[k] = (int64)(a.x - x) * (b.y - y) - (int64)(a.y - y) * (b.x - x);
		}
		// All three cross products share a sign only strictly inside, in either winding; a point
		// on a side or a corner gives a zero and is not inside.
		if ((cross[0] > 0 && cross[1] > 0 && cross[2] > 0) || (cross[0] < 0 && cross[1] < 0 && cross[2] < 0))
			return i;
	}
	return -1;
}

bool PathSystem::isPolygonCorner(int16 polygon, int16 node) const {
	if (!isValidPolygon(polygon))
		return false;
	const PathPolygon &p = _polygons[polygon];
	return p.nodes[0] == node || p.nodes[1] == node || p.nodes[2] == node;
}

bool PathSystem::isPolygonSide(int16 polygon, int16 edge) const {
	if (!isValidPolygon(polygon))
		return false;
	const PathPolygon &p = _polygons[polygon];
	return p.edges[0] == edge || p.edges[1] == edge || p.edges[2] == edge;
}

bool PathSystem::isEdgeEnd(int16 edge, int16 node) const {
	return isValidEdge(edge) && (_edges[edge].nodeA == node || _edges[edge].nodeB == node);
}

bool PathSystem::areSidesOfOnePolygon(int16 edge1, int16 edge2) const {
	for (int16 i = 0; i < kPathPolygonCount; i++)
		if (isEnabledPolygon(i) && isPolygonSide(i, edge1) && isPolygonSide(i, edge2))
			return true;
	return false;
}

int16 PathSystem::findPathPolygonByNodes(int16 nodeA, int16 nodeB) const {
	if (nodeA == -1 || nodeB == -1)
		return -1;
	for (int16 i = 0; i < kPathPolygonCount; i++)
		if (isEnabledPolygon(i) && isPolygonCorner(i, nodeA) && isPolygonCorner(i, nodeB))
			return i;
	return -1;
}

int16 PathSystem::findPathPolygonByNodeAndEdge(int16 node, int16 edge) const {
	if (node == -1 || edge == -1)
		return -1;
	// When the node is an end of the edge, this returns the edge index rather than a triangle;
	// connectStartAndGoal only compares the result with -1.
	if (isEdgeEnd(edge, node))
		return edge;
	for (int16 i = 0; i < kPathPolygonCount; i++)
		if (isEnabledPolygon(i) && isPolygonCorner(i, node) && isPolygonSide(i, edge))
			return i;
	return -1;
}

// Bisects from B (u) toward A (w); a positive dot product moves the A end to the midpoint.
// Example: A (0,0), B (10,0), P (3,5) gives midpoints 5, 2, 4 and then 3, where s is 0. P moves to
// (3,0) and the function returns 5.
int16 PathSystem::adjustToClosestPointOnLine(int16 &x, int16 &y, int16 nodeA, int16 nodeB) const {
	const PathNode &a = _nodes[nodeA];
	const PathNode &b = _nodes[nodeB];
	int16 ux = b.x, uy = b.y, wx = a.x, wy = a.y;
	int16 mx = ux, my = uy;
	bool roundX = false, roundY = false;
	int64 before1 = 0, before2 = 0;
	for (int step = 0; step < kMaxBisectionSteps; step++) {
		mx = halve((int32)ux + wx, roundX);
		my = halve((int32)uy + wy, roundY);
		const int64 s = (int64)(x - mx) * (b.x - mx) + (int64)(y - my) * (b.y - my);
		// Stops when the midpoint is the foot of the perpendicular, or when s repeats its value
		// from two steps back, meaning the midpoint is bouncing between two neighbours.
		if (s == 0 || s == before2)
			break;
		before2 = before1;
		before1 = s;
		if (s > 0) {
			wx = mx;
			wy = my;
		} else {
			ux = mx;
			uy = my;
		}
	}
	// The midpoint always lies between the ends, so the moved point never leaves the segment.
	const int16 distance = pathDistance(x, y, mx, my);
	x = mx;
	y = my;
	return distance;
}

bool PathSystem::calcPathHelperEdge(int16 x1, int16 y1, int16 &x, int16 &y, int16 x2, int16 y2) {
	const int32 dx = (int32)x2 - x1;
	const int32 dy = (int32)y2 - y1;
	// Horizontal or vertical lines, or a point already on an end, stay unchanged and give false.
	if (dx == 0 || dy == 0 || (x == x1 && y == y1) || (x == x2 && y == y2))
		return false;
	// The coordinate along the steeper axis is kept and the other one is recomputed from the line
	// through the ends, putting a rounded projection back onto the line.
	if (std::abs(dx) < std::abs(dy))
		x = (int16)(x1 + (int64)dx * (y - y1) / dy);
	else
		y = (int16)(y1 + (int64)dy * (x - x1) / dx);
	return true;
}

int16 PathSystem::polygonScaleAt(int16 polygon, int16 y) const {
	const PathPolygon &p = _polygons[polygon];
	const PathNode *corner[3] = {&_nodes[p.nodes[0]], &_nodes[p.nodes[1]], &_nodes[p.nodes[2]]};
	// With all corners sharing one scale, no interpolation is needed.
	if (corner[0]->scale == corner[1]->scale && corner[1]->scale == corner[2]->scale)
		return corner[0]->scale;
	const PathNode *lo = corner[0], *hi = corner[0];
	// Only the highest and lowest corners are used; the middle corner's scale is ignored. On ties,
	// the first corner found is kept.
	for (const PathNode *c : corner) {
		if (c->y < lo->y)
			lo = c;
		if (c->y > hi->y)
			hi = c;
	}
	if (lo->y == hi->y)
		return corner[0]->scale;
	return interpolateScale(lo->y, lo->scale, hi->y, hi->scale, y);
}

int16 PathSystem::edgeScaleAt(int16 edge, int16 y) const {
	const PathNode &a = _nodes[_edges[edge].nodeA];
	const PathNode &b = _nodes[_edges[edge].nodeB];
	// From the upper end to the lower one, as on a triangle: the truncation depends on the order.
	const PathNode &upper = b.y < a.y ? b : a;
	const PathNode &lower = b.y < a.y ? a : b;
	return interpolateScale(upper.y, upper.scale, lower.y, lower.scale, y);
}

int16 PathSystem::findNodeAt(int16 x, int16 y) const {
	for (int16 i = 0; i < kPathNodeCount; i++)
		if (_nodes[i].used && _nodes[i].x == x && _nodes[i].y == y)
			return i;
	return -1;
}

// ---- searching ----

void PathSystem::calcPathSegment(int16 start, int16 startCost, int16 excluded1, int16 excluded2) {
	// Relaxation in waves: each wave handles the nodes queued for it, and any neighbour whose cost
	// falls is queued for the next wave. Example: links 0-1 (10), 0-2 (3), 2-1 (4) give node 1
	// cost 10 in wave 0, then 7 through node 2 in wave 1.
	for (PathSearchRecord &r : _search)
		r = PathSearchRecord();
	_search[start].wave = 0;
	_search[start].queued = 1;
	_search[start].cost = (uint16)startCost;
	_queuedCount = 1;
	for (int16 wave = 0; _queuedCount > 0; wave++) {
		for (int16 n = 0; n < kPathNodeCount; n++) {
			PathSearchRecord &rn = _search[n];
			if (!rn.queued || rn.wave != wave)
				continue;
			rn.queued = 0;
			_queuedCount--;
			for (const PathNodeLink &link : _nodes[n].links) {
				const int16 o = link.otherNode;
				// Disabled links, the link back to the node that reached this one, and the two
				// excluded nodes are never followed.
				if (!link.used || !link.enabled || o == rn.previous || o == excluded1 || o == excluded2)
					continue;
				PathSearchRecord &ro = _search[o];
				// Lengths never count negative, so costs only fall and the waves end.
				const int32 cost = (int32)rn.cost + (uint16)link.length;
				// Costs of 0xFFFF or more never beat the initial 0xFFFF, so such nodes stay
				// unreached.
				if (cost >= ro.cost)
					continue;
				ro.cost = (uint16)cost;
				ro.previous = n;
				ro.wave = wave + 1;
				if (!ro.queued) {
					ro.queued = 1;
					_queuedCount++;
				}
			}
		}
	}
}

void PathSystem::appendPoint(const PathPoint &point) {
	// Points beyond kPathPointCount are dropped silently.
	if (_pointCount < kPathPointCount)
		_points[_pointCount++] = point;
}

void PathSystem::appendNodePoint(int16 node, int16 previous) {
	PathPoint p;
	p.x = _nodes[node].x;
	p.y = _nodes[node].y;
	// Only a scene edge to the previous node is recorded; the start of a chain and work edges give
	// -1.
	p.edgeIndex = previous == -1 ? -1 : sceneEdgeBetween(node, previous);
	p.nodeIndex = node;
	p.scale = _nodes[node].scale;
	appendPoint(p);
}

void PathSystem::processResultNode(int16 node) {
	// The chain back to the start, at most one step per node.
	int16 chain[kPathNodeCount];
	int count = 0;
	// The count bound stops the walk even if the previous links formed a loop; the node itself is
	// collected first and appended last.
	for (int16 n = node; n != -1 && count < kPathNodeCount; n = _search[n].previous)
		chain[count++] = n;
	while (count > 0) {
		const int16 n = chain[--count];
		appendNodePoint(n, _search[n].previous);
	}
}

void PathSystem::cleanupPathResult() {
	int16 n = _pointCount;
	if (n == 0)
		return;
	int16 i = 0;
	while (i < n - 2) {
		// If points i and i+2 are linked directly, point i+1 is dropped and the scan restarts from
		// 0, since earlier points may now have shortcuts too. Example: A, B, C with A linked to C
		// becomes A, C.
		if (hasEdgeLink(_points[i].nodeIndex, _points[i + 2].nodeIndex)) {
			for (int16 k = i + 1; k < n - 1; k++)
				_points[k] = _points[k + 1];
			n--;
			i = 0;
		} else {
			_points[i].direction = calcDirection(_points[i].x, _points[i].y, _points[i + 1].x, _points[i + 1].y);
			i++;
		}
	}
	// Two points at the same spot collapse to one with no direction.
	if (n == 2 && _points[0].x == _points[1].x && _points[0].y == _points[1].y) {
		n = 1;
		_points[0].direction = -1;
	} else {
		if (n >= 2)
			_points[n - 2].direction =
			    calcDirection(_points[n - 2].x, _points[n - 2].y, _points[n - 1].x, _points[n - 1].y);
		// The last point has no direction to face.
		_points[n - 1].direction = -1;
	}
	_pointCount = n;
}

void PathSystem::findClosestPointOnEdge(int16 x, int16 y, bool startSide, int16 excludedNode) {
	for (int16 i = 0; i < kPathEdgeCount && _helperCount < kPathHelperCount; i++) {
		const PathEdge &e = _edges[i];
		// Only scene edges are used. On the start side even disabled edges can catch the point,
		// while edges ending at excludedNode are skipped.
		if (!e.used || e.type != 0 || (!e.enabled && !startSide) || e.nodeA == excludedNode ||
		    e.nodeB == excludedNode)
			continue;
		const PathNode &a = _nodes[e.nodeA];
		const PathNode &b = _nodes[e.nodeB];
		int16 cx = x, cy = y;
		const uint16 distance = (uint16)adjustToClosestPointOnLine(cx, cy, e.nodeA, e.nodeB);
		const bool onA = pathDistance(cx, cy, a.x, a.y) == 0;
		const bool onB = pathDistance(cx, cy, b.x, b.y) == 0;
		// An enabled edge reached strictly between its ends gives a point on the edge, snapped
		// back onto its line.
		if (e.enabled && !onA && !onB) {
			calcPathHelperEdge(a.x, a.y, cx, cy, b.x, b.y);
			PathHelper &h = _helpers[_helperCount++];
			h = {i, -1, cx, cy, distance};
		} else if (!startSide) {
			for (int16 end : {e.nodeA, e.nodeB}) {
				if (_helperCount >= kPathHelperCount)
					break;
				const PathNode &node = _nodes[end];
				_helpers[_helperCount++] = {-1, end, node.x, node.y, (uint16)pathDistance(x, y, node.x, node.y)};
			}
		} else {
			// On the start side, the end the projection reached becomes the candidate, B when it
			// reached neither; its distance is measured to the node itself.
			const int16 end = onA ? e.nodeA : e.nodeB;
			const PathNode &node = _nodes[end];
			_helpers[_helperCount++] = {-1, end, cx, cy, (uint16)pathDistance(x, y, node.x, node.y)};
		}
	}
	Common::sort(_helpers, _helpers + _helperCount, ComparePathHelperByDistance0);
}

int16 PathSystem::addTemporaryNode(int16 x, int16 y, int16 scale) {
	// Takes the first free slot, and error() stops when none is left. The count lets
	// clearPathSystem skip its scan when no temporary nodes exist.
	for (int16 i = 0; i < kPathNodeCount; i++) {
		PathNode &n = _nodes[i];
		if (n.used)
			continue;
		n = PathNode();
		n.used = 1;
		n.temporary = 1;
		n.x = x;
		n.y = y;
		n.scale = scale;
		_temporaryNodeCount++;
		return i;
	}
	error("%s", kNoFreeSlots);
}

void PathSystem::linkToCorners(int16 node, int16 polygon) {
	for (int16 corner : _polygons[polygon].nodes)
		insertPathEdge(node, corner);
}

void PathSystem::linkToEdge(int16 node, int16 edge) {
	const PathEdge &e = _edges[edge];
	// A free-standing line links only to its two ends; a side links to every corner of each
	// enabled triangle it belongs to.
	if (e.polygonCount < 1) {
		insertPathEdge(node, e.nodeA);
		insertPathEdge(node, e.nodeB);
		return;
	}
	for (int16 i = 0; i < kPathPolygonCount; i++)
		if (isEnabledPolygon(i) && isPolygonSide(i, edge))
			linkToCorners(node, i);
}

void PathSystem::detachTemporaryEnds(int16 node, int16 edge) {
	if (_pointCount == 0)
		return;
	// Only the first and last points are checked; clearing the node index keeps the result from
	// naming a slot that gets freed.
	for (PathPoint *p : {&_points[0], &_points[_pointCount - 1]})
		if (p->nodeIndex == node) {
			p->nodeIndex = -1;
			p->edgeIndex = edge;
		}
}

bool PathSystem::findPath(int16 startX, int16 startY, int16 targetX, int16 targetY) {
	debugC(kDebugPath, "PathSystem::findPath(%d, %d, %d, %d)", startX, startY, targetX, targetY);
	// Cleared first, so every failure leaves zero points.
	_pointCount = 0;
	if (_edgeCount == 0)
		return false;
	int16 polygon = findPathPolygonAtPos(startX, startY);
	if (!isEnabledPolygon(polygon))
		polygon = -1;
	const int16 node = findNodeAt(startX, startY);
	if (node != -1) {
		// A node with no links can only stay put: success with no points.
		if (_nodes[node].linkCount == 0)
			return true;
		return findPathCore(node, -1, polygon, targetX, targetY);
	}
	int16 edge = -1;
	// Outside every enabled triangle, the start snaps to the nearest place on a scene edge; a node
	// found there is searched from directly.
	if (polygon == -1) {
		_helperCount = 0;
		findClosestPointOnEdge(startX, startY, true, -1);
		if (_helperCount == 0)
			return false;
		const PathHelper nearest = _helpers[0];
		if (nearest.nodeIndex != -1)
			return findPathCore(nearest.nodeIndex, -1, -1, targetX, targetY);
		startX = nearest.x;
		startY = nearest.y;
		edge = nearest.edgeIndex;
	}
	const int16 start =
	    addTemporaryNode(startX, startY, edge != -1 ? edgeScaleAt(edge, startY) : polygonScaleAt(polygon, startY));
	if (edge != -1)
		linkToEdge(start, edge);
	else
		linkToCorners(start, polygon);
	// The temporary start is removed only after the search, and its result ends are detached from
	// it first.
	const bool found = findPathCore(start, edge, polygon, targetX, targetY);
	detachTemporaryEnds(start, edge);
	removeTemporaryNode(start);
	return found;
}

bool PathSystem::connectStartAndGoal(int16 start, int16 startEdge, int16 startPolygon, int16 goal,
                                     int16 goalEdge) {
	bool direct;
	// Start and goal sharing a triangle or an edge are linked unconditionally; otherwise
	// addWorkPathEdge checks the line, ignoring the edges the two sit on.
	if (startPolygon != -1) {
		direct = (goalEdge != -1 && isPolygonSide(startPolygon, goalEdge)) ||
		         (goalEdge == -1 && isPolygonCorner(startPolygon, goal));
	} else {
		direct = (startEdge != -1 && startEdge == goalEdge) ||
		         (startEdge != -1 && goalEdge != -1 && areSidesOfOnePolygon(startEdge, goalEdge)) ||
		         findPathPolygonByNodes(start, goal) != -1 || isEdgeEnd(goalEdge, start) ||
		         findPathPolygonByNodeAndEdge(start, goalEdge) != -1 ||
		         findPathPolygonByNodeAndEdge(goal, startEdge) != -1;
	}
	if (direct)
		return insertPathEdge(start, goal);
	return addWorkPathEdge(start, goal, 1, startEdge, goalEdge);
}

void PathSystem::linkToVisibilityGraph(int16 start, int16 startEdge, int16 startPolygon, int16 goal,
                                       int16 goalEdge, int16 goalPolygon) {
	// Used when the direct link fails. The corners of each node's own triangle are skipped because
	// linkToCorners already joined them, and the loop stops once the edge table is full.
	for (int16 j = 0; j < kPathPolygonCount && _edgeCount < kPathEdgeCount; j++) {
		if (!isEnabledPolygon(j))
			continue;
		for (int16 v : _polygons[j].nodes) {
			if (j != startPolygon && v != -1 && v != start)
				addWorkPathEdge(v, start, 1, startEdge, -1);
		}
		for (int16 v : _polygons[j].nodes) {
			if (j != goalPolygon && v != -1 && v != goal)
				addWorkPathEdge(v, goal, 1, goalEdge, -1);
		}
	}
}

bool PathSystem::findPathCore(int16 start, int16 startEdge, int16 startPolygon, int16 targetX, int16 targetY) {
	const PathNode &s = _nodes[start];
	int16 target = findPathPolygonAtPos(targetX, targetY);
	if (!isEnabledPolygon(target))
		target = -1;
	// Start and target in one triangle: a straight result of two points, or one if the target is
	// the start itself.
	if (target != -1 && target == startPolygon) {
		PathPoint p;
		p.x = s.x;
		p.y = s.y;
		p.polygonIndex = target;
		p.direction = calcDirection(s.x, s.y, targetX, targetY);
		p.scale = polygonScaleAt(target, s.y);
		appendPoint(p);
		if (s.x == targetX && s.y == targetY)
			return true;
		p.x = targetX;
		p.y = targetY;
		p.direction = -1;
		p.scale = polygonScaleAt(target, targetY);
		appendPoint(p);
		return true;
	}
	_helperCount = 0;
	int16 excluded = -1;
	// Unless a linked node sits exactly on the target, the target point itself is the first
	// candidate at distance 0; a node there with no links is kept out of the edge candidates.
	if (target != -1) {
		const int16 node = findNodeAt(targetX, targetY);
		if (node == -1 || _nodes[node].linkCount == 0) {
			excluded = node;
			_helpers[_helperCount++] = {-1, -1, targetX, targetY, 0};
		}
		// A start edge that is a side of the target triangle is dropped, so later tests treat the
		// start as a plain node.
		if (startEdge != -1 && startPolygon != -1 && isPolygonSide(target, startEdge))
			startEdge = -1;
	}
	findClosestPointOnEdge(targetX, targetY, false, excluded);
	if (_helperCount == 0)
		return false;

	const int16 candidateCount = _helperCount;
	// Candidates are tried nearest first, and the first one that yields a path wins.
	for (int16 c = 0; c < candidateCount; c++) {
		const PathHelper candidate = _helpers[c];
		_pointCount = 0;
		int16 goal;
		int16 goalEdge = candidate.edgeIndex;
		int16 goalPolygon = -1;
		bool temporary = true;
		bool linked;
		if (candidate.edgeIndex == -1 && candidate.nodeIndex == -1) {
			goal = addTemporaryNode(targetX, targetY, polygonScaleAt(target, targetY));
			linkToCorners(goal, target);
			goalPolygon = target;
			// A start that is a corner of the target triangle, and lies on no triangle or edge of
			// its own, links to the goal directly.
			if (startPolygon == -1 && startEdge == -1 && isPolygonCorner(target, start))
				linked = insertPathEdge(start, goal);
			else
				linked = addWorkPathEdge(start, goal, 1, startEdge, -1);
		} else {
			if (candidate.edgeIndex == -1) {
				goal = candidate.nodeIndex;
				temporary = false;
				// The nearest reachable node is the start itself: a one-point result.
				if (goal == start) {
					PathPoint p;
					p.x = s.x;
					p.y = s.y;
					p.edgeIndex = startEdge;
					p.nodeIndex = start;
					p.polygonIndex = startPolygon;
					appendPoint(p);
					return true;
				}
			} else {
				goal = addTemporaryNode(candidate.x, candidate.y, edgeScaleAt(candidate.edgeIndex, candidate.y));
				linkToEdge(goal, candidate.edgeIndex);
			}
			linked = connectStartAndGoal(start, startEdge, startPolygon, goal, goalEdge);
		}
		if (!linked)
			linkToVisibilityGraph(start, startEdge, startPolygon, goal, goalEdge, goalPolygon);

		// The goal is reached when it has a previous node; the chain up to that node is appended,
		// then the goal.
		calcPathSegment(start, 0, -1, -1);
		const int16 previous = _search[goal].previous;
		if (previous != -1) {
			processResultNode(previous);
			appendNodePoint(goal, previous);
			cleanupPathResult();
		}
		// A temporary goal is removed after every attempt, so a failed candidate leaves no extra
		// node or edges. Its result end is detached only on success.
		if (temporary)
			removeTemporaryNode(goal);
		if (_pointCount > 0) {
			if (temporary)
				detachTemporaryEnds(goal, goalEdge);
			return true;
		}
	}
	return false;
}

// ---- saved form ----

bool PathSystem::syncState(Common::Serializer &s) {
	// Loading starts from empty tables, so unused slots, which store only their used byte, come
	// back as defaults.
	if (s.isLoading())
		clearPathWalker();
	bool valid = true;
	// Links may name no edge (-1), but triangles must name valid nodes and edges.
	const auto checkNode = [&](int16 n, bool noneAllowed) {
		if (!(isValidNode(n) || (noneAllowed && n == -1)))
			valid = false;
	};
	const auto checkEdge = [&](int16 e, bool noneAllowed) {
		if (!(isValidEdge(e) || (noneAllowed && e == -1)))
			valid = false;
	};
	s.syncAsByte(_built);
	s.syncAsSint16LE(_temporaryNodeCount);
	for (PathNode &n : _nodes) {
		s.syncAsByte(n.used);
		if (!n.used)
			continue;
		s.syncAsByte(n.temporary);
		s.syncAsSint16LE(n.x);
		s.syncAsSint16LE(n.y);
		s.syncAsSint16LE(n.scale);
		s.syncAsSint16LE(n.linkCount);
		for (PathNodeLink &link : n.links) {
			s.syncAsByte(link.used);
			if (!link.used)
				continue;
			s.syncAsSint16LE(link.otherNode);
			s.syncAsSint16LE(link.edgeIndex);
			s.syncAsSint16LE(link.length);
			s.syncAsByte(link.enabled);
			checkNode(link.otherNode, false);
			checkEdge(link.edgeIndex, true);
		}
	}
	s.syncAsSint16LE(_edgeCount);
	for (PathEdge &e : _edges) {
		s.syncAsByte(e.used);
		if (!e.used)
			continue;
		// The enabled flag is stored as a 16-bit word and read back as 0 or 1.
		uint16 enabled = e.enabled;
		s.syncAsUint16LE(enabled);
		e.enabled = enabled ? 1 : 0;
		s.syncAsSint16LE(e.type);
		s.syncAsSint16LE(e.polygonCount);
		s.syncAsSint16LE(e.nodeA);
		s.syncAsSint16LE(e.nodeB);
		s.syncAsSint16LE(e.length);
		checkNode(e.nodeA, false);
		checkNode(e.nodeB, false);
	}
	// Only the graph is saved. Helpers, search records and result points are reset by the next
	// findPath before they are read.
	s.syncAsSint16LE(_polygonCount);
	for (PathPolygon &p : _polygons) {
		s.syncAsByte(p.used);
		if (!p.used)
			continue;
		s.syncAsByte(p.enabled);
		for (int16 &n : p.nodes) {
			s.syncAsSint16LE(n);
			checkNode(n, false);
		}
		for (int16 &e : p.edges) {
			s.syncAsSint16LE(e);
			checkEdge(e, false);
		}
	}
	// A load that names an out-of-range index leaves empty tables rather than partial ones.
	if (s.isLoading() && !valid)
		clearPathWalker();
	return valid;
}

} // namespace Brimlock
