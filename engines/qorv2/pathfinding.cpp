// Line tests, the snap onto walkable ground and the route search over the
// scene's node graph.

#include "common/util.h"

#include "world.h"

namespace Qorv2 {

namespace {

int64 squaredDistance(const Common::Point &a, const Common::Point &b) {
	// Differences and squares are taken in int64, because an int16 difference can reach 65535 and
	// its square does not fit in int32.
	const int64 dx = (int64)a.x - b.x;
	const int64 dy = (int64)a.y - b.y;
	return dx * dx + dy * dy;
}

/** The smallest r (at most kBlockedCost) with r * r >= the squared distance. */
uint16 ceilDist(const Common::Point &a, const Common::Point &b) {
	// Binary search over 0 to kBlockedCost. (0,0) to (3,4) gives d2 = 25 and returns 5, and (0,0)
	// to (1,1) gives d2 = 2 and returns 2. Longer distances return kBlockedCost.
	const int64 d2 = squaredDistance(a, b);
	uint16 low = 0, high = Pathfinding::kBlockedCost;
	while (low < high) {
		const uint16 mid = (uint16)((low + high) / 2);
		if ((int64)mid * mid >= d2)
			high = mid;
		else
			low = (uint16)(mid + 1);
	}
	return low;
}

/** The distance estimated by a fixed halving search that starts at `start`. */
uint16 approxDist(int64 d2, int start, const int *steps, uint stepCount) {
	// Each step moves r down when r*r already reaches d2, and up otherwise. The result is
	// therefore an estimate that can be off by one or more.
	int r = start;
	for (uint i = 0; i < stepCount; i++) {
		if (d2 <= (int64)r * r)
			r -= steps[i];
		else
			r += steps[i];
	}
	return (uint16)r;
}

uint16 approx320(const Common::Point &a, const Common::Point &b) {
	static const int kSteps[] = {160, 80, 40, 20, 10, 5, 2, 1};
	const int64 d2 = squaredDistance(a, b);
	// 409600 is 640 squared. From 320 the eight steps reach 2 to 638, and from 960 they reach 642
	// to 1278. For d2 = 25 the path is 320, 160, 80, 40, 20, 10, 5, 3 and ends at 4, one below the
	// true 5.
	return approxDist(d2, d2 <= 409600 ? 320 : 960, kSteps, ARRAYSIZE(kSteps));
}

uint16 approx480(const Common::Point &a, const Common::Point &b) {
	static const int kSteps[] = {80, 40, 20, 10, 5, 2, 1};
	const int64 d2 = squaredDistance(a, b);
	// The steps sum to 158, so the start of 480 covers 322 to 638 and the start of 800 covers 642
	// to 958.
	return approxDist(d2, d2 <= 409600 ? 480 : 800, kSteps, ARRAYSIZE(kSteps));
}

int16 towards(int16 from, int16 to) {
	// Moves one unit toward `to`, and stays put once it is equal.
	return from < to ? (int16)(from + 1) : from > to ? (int16)(from - 1) : from;
}

} // namespace

// Walks from (x2, y2) back to (x1, y1), stepping one axis at a time as the error term e directs.
// The start point itself is never tested. A point is tested only after a step along the major
// axis, and after a step along y when dx equals dy. There is no early exit, so every point on the
// way is still visited after the first blocked one. If both ends are equal, the single point is
// tested once.
bool Pathfinding::isLineWalkable(int16 y1, int16 x1, int16 y2, int16 x2) const {
	const int32 dx = ABS((int32)x2 - x1);
	const int32 dy = ABS((int32)y2 - y1);
	bool result = true;
	int16 cx = x2, cy = y2;
	int32 e = 0;
	do {
		bool test;
		if (e >= dx) {
			cy = towards(cy, y1);
			e -= dx;
			test = dx <= dy;
		} else {
			cx = towards(cx, x1);
			e += dy;
			test = dx > dy;
		}
		if (test && !isWalkable(cx, cy))
			result = false;
	} while (cx != x1 || cy != y1);
	return result;
}

void Pathfinding::nudgeFromEdges(int16 &x, int16 &y) const {
	// The count for one axis gives +1 if v+1 is walkable, -1 if v-1 is walkable, -1 if v+2 is
	// blocked and +1 if v-2 is blocked, so it lies between -2 and 2. For example, +1, +2 and -1
	// walkable with -2 blocked gives +1, which is one step toward +1.
	const auto push = [this](int16 &v, bool alongX, int16 other) {
		const auto walkable = [&](int d) {
			return alongX ? isWalkable((int16)(v + d), other) : isWalkable(other, (int16)(v + d));
		};
		int count = (walkable(1) ? 1 : 0) - (walkable(-1) ? 1 : 0);
		if (!walkable(2))
			count--;
		if (!walkable(-2))
			count++;
		return count;
	};
	int px = push(x, true, y);
	int py = push(y, false, x);
	// Each pass moves each count one toward zero whether or not the step was walkable, so the loop
	// ends within two passes. The y test uses the x already moved.
	while (px || py) {
		if (px < 0) {
			if (isWalkable((int16)(x - 1), y))
				x--;
			px++;
		} else if (px > 0) {
			px--;
			if (isWalkable((int16)(x + 1), y))
				x++;
		}
		if (py < 0) {
			if (isWalkable(x, (int16)(y - 1)))
				y--;
			py++;
		} else if (py > 0) {
			py--;
			if (isWalkable(x, (int16)(y + 1)))
				y++;
		}
	}
}

// Coordinates come in y-then-x order. With an empty walk map, the point is left unchanged.
void Pathfinding::snapToWalkable(int16 *y, int16 *x, int16 fromY, int16 fromX) const {
	const int w = _walkMap.w, h = _walkMap.h;
	if (!w || !h)
		return;
	const int16 x0 = *x, y0 = *y;
	int16 cx = x0, cy = y0;
	const auto value = [this](int16 px, int16 py) { return (int16)walkabilityAt(py, px); };
	// Down to the first walkable row whose elevation reaches the clicked row.
	for (;;) {
		const int16 v = value(cx, cy);
		if ((v <= 199 && cy - v >= y0) || cy >= h - 1)
			break;
		cy++;
	}
	// The last row at or below cy where row minus value equals y0 wins. For example, y0 = 100 and
	// a value of 10 at row 110 gives 110.
	for (int r = cy; r <= h - 1; r++)
		if (r - value(cx, (int16)r) == y0)
			cy = (int16)r;
	// If the downward scan reached an unwalkable bottom row, search upward from the row above it.
	if (cy == h - 1 && !isWalkable(cx, cy)) {
		cy = (int16)(h - 2);
		while (cy > 0 && !isWalkable(cx, cy))
			cy--;
	}
	// Fallback along the clicked row. The search goes left when the origin lies left of the click,
	// and right otherwise, including when the origin is in the same column.
	if (!isWalkable(cx, cy)) {
		cy = y0;
		if (fromX < x0) {
			while (cx > 0 && !isWalkable(cx, cy))
				cx--;
		} else {
			while (cx < w - 1 && !isWalkable(cx, cy))
				cx++;
		}
		// Last resort: the origin point.
		if (!isWalkable(cx, cy)) {
			cx = fromX;
			cy = fromY;
		}
	}
	nudgeFromEdges(cx, cy);
	*x = cx;
	*y = cy;
}

uint Pathfinding::activeNodeCount() const {
	// Clamped by the stored count, by kNodeCount and by the nodes actually held.
	return MIN<uint>(MIN<uint>(_nodeCount, kNodeCount), _nodes.size());
}

Common::Point Pathfinding::nodePosition(uint node) const {
	// Node numbers are 1-based, and 0 or a number past the end gives (0,0).
	if (node == 0 || node > _nodes.size())
		return Common::Point(0, 0);
	return Common::Point(_nodes[node - 1].x, _nodes[node - 1].y);
}

uint16 Pathfinding::edgeCost(const Common::Point &a, const Common::Point &b) const {
	// A blocked line costs kBlockedCost, while an open one costs the coarse approx320 estimate.
	return walkLine(a, b) ? approx320(a, b) : kBlockedCost;
}

void Pathfinding::floodFillConnectedNodes(int node, bool *flags, int n) const {
	// A recursive depth-first marking of node's component over links 1 to n. `flags` must hold n +
	// 1 entries.
	if (node < 1 || node > n || flags[node])
		return;
	flags[node] = true;
	for (byte link : _nodes[node - 1].links)
		if (link >= 1 && link <= n && !flags[link])
			floodFillConnectedNodes(link, flags, n);
}

bool Pathfinding::canNodeConnectSourceToTarget(uint16 node, const Common::Point &target, const Common::Point &start,
                                               const bool *visible, int n) const {
	(void)visible;
	// The candidate must be reachable in a straight line from start. Its connected component must
	// then contain a node seen from start and a node that sees target.
	if (!walkLine(start, nodePosition(node)))
		return false;
	// Indexed from 1 to n, hence the extra entry.
	bool marked[kNodeCount + 1] = {};
	floodFillConnectedNodes(node, marked, n);
	bool fromStart = false, toTarget = false;
	for (int i = 1; i <= n; i++) {
		if (!marked[i])
			continue;
		fromStart = fromStart || walkLine(start, nodePosition(i));
		toTarget = toTarget || walkLine(nodePosition(i), target);
	}
	return fromStart && toTarget;
}

// The line tests behind the costs are the expensive part of the search; the
// costs between nodes and from nodes to the target are kept for its length.
constexpr uint16 kUnknownCost = 0xFFFF;

void Pathfinding::forgetCosts(const Common::Point &target) {
	// The caches hold only for this target, and computeMinCostToReachable compares it with
	// _costTarget to decide whether to clear them.
	_costTarget = target;
	for (auto &row : _edgeCosts)
		for (uint16 &cost : row)
			cost = kUnknownCost;
	for (uint16 &cost : _targetCosts)
		cost = kUnknownCost;
}

uint16 Pathfinding::nodeEdgeCost(uint from, uint to) {
	// Computed on first use and reused until forgetCosts is called.
	uint16 &cost = _edgeCosts[from][to];
	if (cost == kUnknownCost)
		cost = edgeCost(nodePosition(from), nodePosition(to));
	return cost;
}

uint16 Pathfinding::targetCost(uint node, const Common::Point &target) {
	uint16 &cost = _targetCosts[node];
	if (cost == kUnknownCost) {
		const Common::Point here = nodePosition(node);
		// Node-to-target costs use approx480, while node-to-node costs use approx320.
		cost = walkLine(target, here) ? approx480(here, target) : kBlockedCost;
	}
	return cost;
}

// Returns the least cost from node to the target, with each link costed as that link's best plus
// the edge to it. A node that sees the target costs its targetCost. The search never steps back to
// prev, nor, in nested calls, to any node already on the stack. Results of kNoCost or more mean
// unreachable.
uint16 Pathfinding::computeMinCostToReachable(int node, int prev, const bool *visible, int n,
                                              const Common::Point &target) {
	// Links outside the graph are skipped; a search past its budget counts as unreachable.
	if (node < 1 || node > n || _nodeStackDepth >= ARRAYSIZE(_nodeStack) || ++_costSearches > kCostSearchBudget)
		return kNoCost;
	// Only the outermost call clears the caches, and only outside calculateRoute or when the
	// target changed, so a route search reuses them across calls.
	if (_nodeStackDepth == 0 && (!_inRouteSearch || _costTarget != target))
		forgetCosts(target);
	const uint32 bit = 1u << node;
	// The mark is cleared on return only if this call set it, so an outer frame keeps its own
	// mark.
	const bool wasOnStack = (_onStack & bit) != 0;
	_nodeStack[_nodeStackDepth++] = (uint16)node;
	_onStack |= bit;
	uint16 result;
	const Common::Array<byte> &links = _nodes[node - 1].links;
	if (visible[node]) {
		result = targetCost(node, target);
	} else if (links.empty()) {
		result = kNoCost;
	} else {
		uint16 best = kNoCost;
		int bestLink = 0;
		for (byte link : links) {
			if (link == prev || link < 1 || link > n)
				continue;
			if (_nodeStackDepth > 1 && (_onStack & (1u << link)))
				continue;
			const uint16 c = computeMinCostToReachable(link, node, visible, n, target);
			if (c < best) {
				best = c;
				bestLink = link;
			}
		}
		// For example, a best link cost of 30 plus an edge of 12 gives 42.
		result = best >= kNoCost ? kNoCost : (uint16)(best + nodeEdgeCost(node, bestLink));
	}
	_nodeStackDepth--;
	if (!wasOnStack)
		_onStack &= ~bit;
	return result;
}

// Result flow: firstWaypoint is the target unless a route is found. On success, firstWaypoint
// becomes the farthest leading route node that start can walk to in a straight line.
Pathfinding::RouteResult Pathfinding::calculateRoute(const Common::Point &start, const Common::Point &target) {
	RouteResult result;
	result.firstWaypoint = target;
	const int n = (int)activeNodeCount();
	if (n == 0) {
		result.startIndex = 1;
		return result;
	}
	_nodeStackDepth = 0;
	_onStack = 0;
	_costSearches = 0;
	forgetCosts(target);
	_inRouteSearch = true;
	// Entry i is true when node i has a walkable line to the target.
	bool visible[kNodeCount + 1] = {};
	for (int i = 1; i <= n; i++)
		visible[i] = walkLine(nodePosition(i), target);

	uint best = kNoCost;
	uint16 first = 0;
	for (int i = 1; i <= n; i++) {
		// For example, a node 30 from the target and 40 from start scores 70. The costly
		// connection test runs only when the score beats the best so far.
		const uint d = (uint)ceilDist(target, nodePosition(i)) + ceilDist(start, nodePosition(i));
		if (d < best && canNodeConnectSourceToTarget((uint16)i, target, start, visible, n)) {
			best = d;
			first = (uint16)i;
		}
	}
	// No usable first node: firstWaypoint stays the target.
	if (!first) {
		_inRouteSearch = false;
		result.startIndex = 1;
		return result;
	}

	Common::Array<uint16> &route = result.route;
	route.push_back(first);
	// A greedy walk: each step takes the link whose best cost to the target plus its edge cost is
	// least, until a node sees the target or the length limit is reached. Passing 0x7FFF as prev
	// excludes no link. If no link beats kNoCost, next stays cur and that node is appended again.
	while (route.size() < kMaxRouteLength) {
		const uint16 cur = route.back();
		if (visible[cur])
			break;
		uint16 next = cur;
		uint bestCost = kNoCost;
		for (byte link : _nodes[cur - 1].links) {
			if (link < 1 || link > n)
				continue;
			const uint c = (uint)computeMinCostToReachable(link, 0x7FFF, visible, n, target) + nodeEdgeCost(cur, link);
			if (c < bestCost) {
				bestCost = c;
				next = link;
			}
		}
		route.push_back(next);
	}

	_inRouteSearch = false;
	// Every pair of consecutive nodes must be walkable, or else the route is emptied and success
	// is left unset.
	for (uint i = 1; i < route.size(); i++) {
		if (!walkLine(nodePosition(route[i - 1]), nodePosition(route[i]))) {
			route.clear();
			return result;
		}
	}
	uint k = 0;
	// Counts route nodes that start can reach directly, stopping at the first it cannot. For
	// example, if start sees route[1] and route[2] but not route[3], then k is 2 and the walker
	// heads straight for route[2].
	for (uint j = 1; j < route.size() && walkLine(start, nodePosition(route[j])); j++)
		k = j;
	result.startIndex = (uint16)k;
	result.firstWaypoint = nodePosition(route[k]);
	result.success = true;
	return result;
}

} // namespace Qorv2
