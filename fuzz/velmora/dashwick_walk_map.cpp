// Routes the hero across a small room from arbitrary bytes: two bytes give
// the room size, eight the start and target, then one region byte per pixel
// (regions 1..3 are floor of zones 1..3), and whatever follows is repeated
// to fill the walk zone data (absent when nothing follows).

#include "dashwick/actor/walk_map.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 10 || size > 1 << 17)
		return 0;
	const int width = 1 + data[0] % 64;
	const int height = 1 + data[1] % 64;
	auto coordinate = [&](size_t at) { return (int16)((int)(data[at] | data[at + 1] << 8) % 200 - 60); };
	const Common::Point from(coordinate(2), coordinate(4));
	const Common::Point to(coordinate(6), coordinate(8));
	size_t at = 10;
	Common::Array<byte> mask;
	mask.resize((uint32)(width * height));
	for (uint32 i = 0; i < mask.size(); ++i)
		mask[i] = at < size ? data[at++] % 5 : 0;
	Common::Array<byte> table;
	table.resize(1536);
	for (byte r = 1; r <= 3; ++r)
		table[r] = r;
	table[4] = 30; // floor outside the zone graph
	Common::Array<byte> zones;
	if (at < size) {
		zones.resize(Velmora::kDashwickWalkZoneSize);
		for (uint32 i = 0; i < zones.size(); ++i)
			zones[i] = data[at + i % (size - at)];
	}

	const Velmora::DashwickWalkMap map(width, height, mask, table, zones.empty() ? nullptr : &zones);
	Common::Array<Common::Point> path;
	map.findPath(from, to, path);
	VelmoraFuzz::check(path.size() <= (uint32)(width * height) + 20);
	Common::Point p = to;
	if (map.projectToFloor(p))
		VelmoraFuzz::check(map.zoneAt(p.x, p.y) != 0);
	map.nearestZone(from);
	map.clearPath(from, to);
	return 0;
}
