#ifndef VELMORA_DASHWICK_ACTOR_WALK_MAP_H
#define VELMORA_DASHWICK_ACTOR_WALK_MAP_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

namespace Velmora {

class ChunkArchive;

/** Size of a room's walk zone data: 21 x 21 boundary lists, then 21 x 21 routes. */
static const uint32 kDashwickWalkZoneSize = 43659;

/**
 * Loads a room's mask and region table, and its walk zone data when the
 * chunk has exactly the zone data's size (`zones` stays empty otherwise).
 */
bool loadDashwickWalkMap(ChunkArchive &archive, int width, int height, Common::Array<byte> &mask,
                         Common::Array<byte> &regionTable, Common::Array<byte> &zones, uint maskChunk,
                         uint zonesChunk);

/**
 * Where the hero may walk: a view over a room's mask, region table and
 * optional zone data (all owned by the room). A pixel is floor when block 0
 * of the region table gives its region a non-zero zone.
 */
class DashwickWalkMap {
public:
	static const uint8 kMaxRoutedZone = 20;

	DashwickWalkMap(int width, int height, const Common::Array<byte> &mask, const Common::Array<byte> &regionTable,
	                const Common::Array<byte> *zones)
	    : _width(width), _height(height), _mask(mask), _regionTable(regionTable), _zones(zones) {}

	/** Every point of the straight line from `a` to `b`, both ends included, is floor. */
	bool clearPath(Common::Point a, Common::Point b) const;
	/** Moves `p` (clamped into the map) onto the nearest floor pixel, by column distance first. */
	bool projectToFloor(Common::Point &p) const;
	/** The zone under `p`, else the routed zone of the nearest floor pixel; 0 when there is none. */
	uint8 nearestZone(Common::Point p) const;
	/** Appends the border crossings of the zone route from `from` to `to`, then `to`. */
	bool findZonePath(Common::Point from, Common::Point to, Common::Array<Common::Point> &out) const;
	/** The waypoints from `from` towards `to`; empty when none are needed or none lead anywhere. */
	void findPath(Common::Point from, Common::Point to, Common::Array<Common::Point> &out) const;

	/** The zone of the pixel at (x, y), 0 outside the map or the buffers. */
	uint8 zoneAt(int x, int y) const;

private:
	bool usable() const;

	int _width;
	int _height;
	const Common::Array<byte> &_mask;
	const Common::Array<byte> &_regionTable;
	const Common::Array<byte> *_zones;
};

/** The facing 0..7 (0 up, 2 right, 4 down, 6 left) from `from` towards `to`; never 2 or 6. */
uint8 dashwickFacingTo(Common::Point from, Common::Point to);

} // namespace Velmora

#endif
