#include "dashwick/actor/walk_map.h"

#include "common/debug.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "debug_channels.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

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

namespace {

// The pixel search works on a grid with a one-pixel wall around the room, so
// that no step needs a bounds test. A cell holds the step (1..8) by which the
// search first reached it, or the start mark; the high bit marks a pixel that
// is not floor. An unreached floor cell is 0.
const uint8 kUnreached = 0;
const uint8 kStartCell = 9;
const uint8 kWallCell = 0x80;
const uint8 kStepMask = 0x0F;

// The neighbours in the order the search visits them.
const int kStepX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
const int kStepY[8] = {0, 0, 1, -1, 1, -1, 1, -1};

// Every this many points of a straight line come first: a line through a wide
// wall then fails after a few reads instead of walking up to it.
const int kCoarseStride = 16;

/**
 * The straight line of `clearPath` on the search grid: every point from `a`
 * to `b` (both inside the room) lies on floor. The points are the same:
 * k x d / n truncated toward zero, counted up without a division.
 *
 * The order of the tests does not change the answer, so the point where the
 * last line from the same anchor met a wall (`blockedAt`, a point number,
 * 0 none) comes first: the lines to neighbouring trail pixels mostly meet the
 * same wall. Then every `kCoarseStride`-th point, then all of them. A line
 * that meets a wall stores the number of that point in `blockedAt`.
 */
bool lineOnFloor(const uint8 *grid, int32 pitch, Common::Point a, Common::Point b, int &blockedAt) {
	const int dx = b.x - a.x, dy = b.y - a.y;
	const int adx = std::abs(dx), ady = std::abs(dy);
	const int32 stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -pitch : pitch;
	// One coordinate moves by one at every point; the other carries a remainder.
	const bool alongX = adx >= ady;
	const int n = alongX ? adx : ady;
	const int minor = alongX ? ady : adx;
	const int32 majorStep = alongX ? stepX : stepY, minorStep = alongX ? stepY : stepX;
	const int32 first = (a.y + 1) * pitch + a.x + 1;
	if (grid[first] & kWallCell)
		return false;
	if (n == 0)
		return true;
	// Point k lies k steps along and k x minor / n across.
	const auto across = [n, minor](int k) { return (int)((int64)k * minor / n); };
	if (blockedAt > 0) {
		const int k = MIN(blockedAt, n);
		if (grid[first + k * majorStep + across(k) * minorStep] & kWallCell)
			return false;
	}
	if (n >= 2 * kCoarseStride) {
		const int carryEvery = across(kCoarseStride);
		const int rest = (int)((int64)kCoarseStride * minor % n);
		const int32 jump = kCoarseStride * majorStep + carryEvery * minorStep;
		int32 cell = first;
		int sum = 0;
		for (int k = kCoarseStride; k <= n; k += kCoarseStride) {
			sum += rest;
			const int carry = sum >= n ? 1 : 0;
			sum -= n & -carry;
			cell += jump + (minorStep & -carry);
			if (grid[cell] & kWallCell) {
				blockedAt = k;
				return false;
			}
		}
	}
	int32 cell = first;
	int sum = 0;
	for (int k = 1; k <= n; ++k) {
		sum += minor;
		const int carry = sum >= n ? 1 : 0;
		sum -= n & -carry;
		cell += majorStep + (minorStep & -carry);
		if (grid[cell] & kWallCell) {
			blockedAt = k;
			return false;
		}
	}
	return true;
}

/**
 * Doubles the search's ring of packed pixels, which holds `count` pixels
 * from `head` on; they move to the front of the bigger ring.
 */
void growRing(std::unique_ptr<uint32[]> &ring, uint32 &capacity, uint32 &head, uint32 count) {
	std::unique_ptr<uint32[]> bigger(new uint32[capacity * 2]);
	for (uint32 i = 0; i < count; ++i)
		bigger[i] = ring[(head + i) & (capacity - 1)];
	ring = std::move(bigger);
	capacity *= 2;
	head = 0;
}

} // namespace

void DashwickWalkMap::findPath(Common::Point from, Common::Point to, Common::Array<Common::Point> &out) const {
	out.clear();
	if (!usable())
		return;
	if (_zones && findZonePath(from, to, out))
		return;
	out.clear();
	if (from.x < 0 || from.y < 0 || from.x >= _width || from.y >= _height)
		return;
	// Waypoints are 16-bit points and the queue packs x and y into 16 bits each.
	if (_width > 0x8000 || _height > 0x8000)
		return;

	const int32 pitch = _width + 2;
	const uint32 cells = (uint32)pitch * (uint32)(_height + 2);
	std::unique_ptr<uint8[]> grid(new uint8[cells]);
	uint8 *const g = grid.get();
	memset(g, kWallCell, (size_t)pitch);
	memset(g + cells - (uint32)pitch, kWallCell, (size_t)pitch);
	const byte *mask = _mask.data();
	uint8 cellOfRegion[256];
	for (uint32 region = 0; region < 256; ++region)
		cellOfRegion[region] = _regionTable[region] ? kUnreached : kWallCell;
	for (int y = 0; y < _height; ++y) {
		uint8 *row = g + (uint32)(y + 1) * (uint32)pitch;
		const byte *source = mask + (uint32)y * (uint32)_width;
		row[0] = kWallCell;
		row[_width + 1] = kWallCell;
		for (int x = 0; x < _width; ++x)
			row[x + 1] = cellOfRegion[source[x]];
	}

	int32 stepCell[8];
	uint32 stepPacked[8];
	for (int k = 0; k < 8; ++k) {
		stepCell[k] = kStepY[k] * pitch + kStepX[k];
		stepPacked[k] = (uint32)kStepX[k] + ((uint32)kStepY[k] << 16);
	}

	// The queue of packed pixels (x | y << 16) is a ring that starts with 8
	// entries and doubles when full: it holds the search's front, not the room.
	uint32 capacity = 8, head = 0, count = 0;
	std::unique_ptr<uint32[]> ring(new uint32[capacity]);
	const uint32 start = (uint32)from.x | ((uint32)from.y << 16);
	g[(from.y + 1) * pitch + from.x + 1] |= kStartCell;
	ring[count++] = start;
	uint32 best = start;
	int32 bestDistance = INT_MAX;
	while (count) {
		const uint32 packed = ring[head];
		head = (head + 1) & (capacity - 1);
		--count;
		const int x = (int)(packed & 0xFFFF), y = (int)(packed >> 16);
		const int32 d = squaredDistance(x, y, to.x, to.y);
		if (d < bestDistance) {
			bestDistance = d;
			best = packed;
			if (d == 0)
				break;
		}
		if (capacity - count < 8)
			growRing(ring, capacity, head, count);
		uint32 *const slots = ring.get();
		const uint32 wrap = capacity - 1;
		uint8 *const here = g + (y + 1) * pitch + x + 1;
		uint32 tail = head + count;
		// The eight neighbours, spelt out in search order so that each offset is at hand.
		const auto visit = [&](int32 offset, uint32 move, uint8 step) {
			uint8 &next = here[offset];
			if (next != kUnreached)
				return;
			next = step;
			slots[tail & wrap] = packed + move;
			++tail;
		};
		visit(stepCell[0], stepPacked[0], 1);
		visit(stepCell[1], stepPacked[1], 2);
		visit(stepCell[2], stepPacked[2], 3);
		visit(stepCell[3], stepPacked[3], 4);
		visit(stepCell[4], stepPacked[4], 5);
		visit(stepCell[5], stepPacked[5], 6);
		visit(stepCell[6], stepPacked[6], 7);
		visit(stepCell[7], stepPacked[7], 8);
		count = tail - head;
	}
	ring.reset();
	if (best == start)
		return;

	// The pixels from the best one back to the one next to the start.
	Common::Array<Common::Point> trail;
	const int bx = (int)(best & 0xFFFF), by = (int)(best >> 16);
	for (int x = bx, y = by;;) {
		const uint8 step = g[(y + 1) * pitch + x + 1] & kStepMask;
		if (step == kStartCell)
			break;
		trail.push_back(Common::Point((int16)x, (int16)y));
		x -= kStepX[step - 1];
		y -= kStepY[step - 1];
	}

	// Straightening: from each anchor, the reachable trail pixel nearest the end.
	Common::Point anchor = from;
	int i = (int)trail.size() - 1;
	while (i > 0) {
		int j = 0, blockedAt = 0;
		while (j < i && !lineOnFloor(g, pitch, anchor, trail[j], blockedAt))
			++j;
		out.push_back(trail[j]);
		anchor = trail[j];
		i = j - 1;
	}
	if (i == 0)
		out.push_back(trail[0]);
	debugC(1, kDebugWalking, "Dashwick floor search: walk to %d,%d, reachable %d,%d, %u waypoints", to.x, to.y, bx,
	       by, (uint)out.size());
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
