#include "dashwick/actor/walk_map.h"

#include "common/debug.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "debug_channels.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Velmora {

namespace {

const uint32 kZoneRows = 21;
const uint32 kBoundaryListSize = 80;
const uint32 kBoundaryPoints = 20;
const uint32 kRoutesOffset = kZoneRows * kZoneRows * kBoundaryListSize;
const uint32 kRouteSize = 19;
const int32 kFarAway = 0xFFFFFF;

int32 squaredDistance(int x0, int y0, int x1, int y1) {
	const int64 dx = x1 - x0, dy = y1 - y0;
	const int64 d = dx * dx + dy * dy;
	return d > INT_MAX ? INT_MAX : (int32)d;
}

/** The squared distance the zone route compares; far-apart points count as very far. */
int32 boundaryDistance(Common::Point a, Common::Point b) {
	const int dx = b.x - a.x, dy = b.y - a.y;
	if (std::abs(dx) > 4095 || std::abs(dy) > 4095)
		return kFarAway;
	return dx * dx + dy * dy;
}

bool routedZone(uint8 zone) {
	return zone >= 1 && zone <= DashwickWalkMap::kMaxRoutedZone;
}

} // namespace

bool loadDashwickWalkMap(ChunkArchive &archive, int width, int height, Common::Array<byte> &mask,
                         Common::Array<byte> &regionTable, Common::Array<byte> &zones, uint maskChunk,
                         uint zonesChunk) {
	zones.clear();
	if (!loadDashwickMask(archive, width, height, mask, regionTable, maskChunk))
		return false;
	if (archive.chunkSize(zonesChunk) != kDashwickWalkZoneSize)
		return true;
	return archive.readVariableChunk(zonesChunk, zones);
}

bool DashwickWalkMap::usable() const {
	return _width > 0 && _height > 0 && (uint64)_mask.size() == (uint64)_width * (uint64)_height &&
	       _regionTable.size() >= 256;
}

uint8 DashwickWalkMap::zoneAt(int x, int y) const {
	if (x < 0 || y < 0 || x >= _width || y >= _height || !usable())
		return 0;
	return _regionTable[_mask[(uint32)y * (uint32)_width + (uint32)x]];
}

bool DashwickWalkMap::clearPath(Common::Point a, Common::Point b) const {
	const int dx = b.x - a.x, dy = b.y - a.y;
	int n = std::max(std::abs(dx), std::abs(dy));
	if (n < 1)
		n = 1;
	for (int k = 0; k <= n; ++k) {
		if (!zoneAt(a.x + k * dx / n, a.y + k * dy / n))
			return false;
	}
	return true;
}

bool DashwickWalkMap::projectToFloor(Common::Point &p) const {
	if (!usable())
		return false;
	p.x = (int16)CLIP<int>(p.x, 0, _width - 1);
	p.y = (int16)CLIP<int>(p.y, 0, _height - 1);
	for (int d = 0; d < _width; ++d) {
		for (int side = 0; side < (d == 0 ? 1 : 2); ++side) {
			const int x = side == 0 ? p.x - d : p.x + d;
			if (x < 0 || x >= _width)
				continue;
			for (int y = p.y; y < _height; ++y) {
				if (zoneAt(x, y)) {
					p = Common::Point((int16)x, (int16)y);
					return true;
				}
			}
			for (int y = p.y - 1; y >= 0; --y) {
				if (zoneAt(x, y)) {
					p = Common::Point((int16)x, (int16)y);
					return true;
				}
			}
		}
	}
	return false;
}

uint8 DashwickWalkMap::nearestZone(Common::Point p) const {
	if (const uint8 own = zoneAt(p.x, p.y))
		return own;
	if (!usable())
		return 0;
	uint8 best = 0;
	int32 bestDistance = INT_MAX;
	for (int y = 0; y < _height; ++y) {
		for (int x = 0; x < _width; ++x) {
			const uint8 zone = zoneAt(x, y);
			if (!routedZone(zone))
				continue;
			const int32 d = squaredDistance(x, y, p.x, p.y);
			if (d < bestDistance) {
				bestDistance = d;
				best = zone;
			}
		}
	}
	return best;
}

bool DashwickWalkMap::findZonePath(Common::Point from, Common::Point to, Common::Array<Common::Point> &out) const {
	if (!_zones || _zones->size() != kDashwickWalkZoneSize)
		return false;
	const Common::Array<byte> &zones = *_zones;
	const uint8 zFrom = nearestZone(from), zTo = nearestZone(to);
	debugC(2, kDebugWalking, "Dashwick zones: (%d,%d) zone %u -> (%d,%d) zone %u", from.x, from.y, zFrom, to.x, to.y,
	       zTo);
	if (!routedZone(zFrom) || !routedZone(zTo))
		return false;
	if (zFrom == zTo) {
		out.push_back(to);
		return true;
	}
	const uint32 route = kRoutesOffset + (zFrom * kZoneRows + zTo) * kRouteSize;
	uint8 next = zones[route];
	if (!routedZone(next))
		return false;
	uint8 cur = zFrom;
	Common::Point c = from;
	for (uint32 step = 0;;) {
		const uint32 list = (cur * kZoneRows + next) * kBoundaryListSize;
		bool found = false;
		Common::Point best;
		int64 bestCost = 0;
		for (uint32 i = 0; i < kBoundaryPoints; ++i) {
			const uint16 x = readUint16LE(zones, list + i * 4);
			const uint16 y = readUint16LE(zones, list + i * 4 + 2);
			if (x == 0xFFFF)
				break;
			if (x >= _width || y >= _height)
				return false;
			const Common::Point b((int16)x, (int16)y);
			int64 cost = boundaryDistance(c, b);
			if (next == zTo)
				cost += boundaryDistance(b, to);
			if (!found || cost < bestCost) {
				found = true;
				best = b;
				bestCost = cost;
			}
		}
		if (!found)
			return false;
		debugC(2, kDebugWalking, "Dashwick boundary %u: zone %u -> %u at (%d,%d)", step, cur, next, best.x, best.y);
		out.push_back(best);
		++step;
		if (next == zTo) {
			out.push_back(to);
			return true;
		}
		if (step > 18)
			return false;
		cur = next;
		next = zones[route + step];
		if (!routedZone(next))
			return false;
		c = best;
	}
}

void DashwickWalkMap::findPath(Common::Point from, Common::Point to, Common::Array<Common::Point> &out) const {
	out.clear();
	if (!usable())
		return;
	if (_zones && findZonePath(from, to, out))
		return;
	out.clear();
	if (from.x < 0 || from.y < 0 || from.x >= _width || from.y >= _height)
		return;

	static const int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
	const uint32 pixels = (uint32)_width * (uint32)_height;
	std::vector<int32> parent(pixels, -1);
	std::vector<int32> queue;
	queue.reserve(8);
	const int32 start = from.y * _width + from.x;
	parent[start] = start;
	queue.push_back(start);
	int32 best = start;
	int32 bestDistance = INT_MAX;
	for (size_t head = 0; head < queue.size(); ++head) {
		const int32 index = queue[head];
		const int x = index % _width, y = index / _width;
		const int32 d = squaredDistance(x, y, to.x, to.y);
		if (d < bestDistance) {
			bestDistance = d;
			best = index;
			if (d == 0)
				break;
		}
		for (const auto &n : kNeighbours) {
			const int nx = x + n[0], ny = y + n[1];
			if (nx < 0 || ny < 0 || nx >= _width || ny >= _height)
				continue;
			const int32 ni = ny * _width + nx;
			if (parent[ni] != -1 || !_regionTable[_mask[ni]])
				continue;
			parent[ni] = index;
			queue.push_back(ni);
		}
	}
	if (best == start)
		return;

	Common::Array<Common::Point> trail;
	for (int32 i = best; i != start; i = parent[i])
		trail.push_back(Common::Point((int16)(i % _width), (int16)(i / _width)));

	Common::Point anchor = from;
	int i = (int)trail.size() - 1;
	while (i > 0) {
		int j = 0;
		while (j < i && !clearPath(anchor, trail[j]))
			++j;
		out.push_back(trail[j]);
		anchor = trail[j];
		i = j - 1;
	}
	if (i == 0)
		out.push_back(trail[0]);
	debugC(1, kDebugWalking, "Dashwick floor search: walk to %d,%d, reachable %d,%d, %u waypoints", to.x, to.y,
	       best % _width, best / _width, (uint)out.size());
}

uint8 dashwickFacingTo(Common::Point from, Common::Point to) {
	const int dx = to.x - from.x, dy = to.y - from.y;
	if (dx == 0 || std::abs((double)dy) > 1.191754 * std::abs((double)dx))
		return dy > 0 ? 4 : 0;
	if (dy >= 0)
		return dx > 0 ? 3 : 5;
	return dx > 0 ? 1 : 7;
}

} // namespace Velmora
