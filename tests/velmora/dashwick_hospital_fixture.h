#ifndef TESTS_VELMORA_DASHWICK_HOSPITAL_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_HOSPITAL_FIXTURE_H

// The hospital rooms' archives with every chunk each room loads, for tests
// that play or start the first chapter.

#include "dashwick_fixtures.h"

#include <vector>

namespace DashwickHospital {

using DashwickFixtures::Bytes;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;

/** Frame animation data of `count` frames, frame f one pixel at (600 + f, 100). */
inline Bytes frames(uint count) {
	std::vector<std::vector<DashwickFixtures::AnimationRun>> list;
	for (uint16 f = 0; f < count; ++f)
		list.push_back({{(uint16)(600 + f), 100, {(uint16)(0xF000 + f)}}});
	return DashwickFixtures::animation(list);
}

inline const Bytes kNoSpans = {0, 0};
/** One pixel at (0, 0) of colour 0x1234. */
inline const Bytes kDot = {1, 0, 0, 0, 0, 0, 1, 0, 0x34, 0x12};

/** The floor below y 300 and hotspot h (1 to `count`) a square at x `left` + 20 h above it. */
inline void floorAndSpots(RegionMap &map, RegionTable &table, int left, byte count) {
	map.fill(0, 300, map.width, map.height, 100);
	table.region(100, 1, 0, 1, 1);
	for (byte h = 1; h <= count; ++h) {
		map.fill(left + 20 * h, 100, left + 15 + 20 * h, 140, h);
		table.region(h, 0, h);
	}
}

/** The ward's archive: hotspot h a small square in a row above the floor; the floor below y 300. */
inline Bytes wardArchive() {
	RegionMap map(1520, 600, 0);
	RegionTable table;
	floorAndSpots(map, table, 600, 23);
	std::vector<Bytes> chunks(20); // chunks 4 .. 23
	const auto chunk = [&chunks](uint n) -> Bytes & { return chunks[n - 4]; };
	chunk(4) = frames(42);
	chunk(5) = frames(1);
	for (uint patch : {6, 7, 8, 9, 13, 18, 20, 21})
		chunk(patch) = kDot;
	chunk(10) = frames(25);
	for (uint layer : {11, 12, 14, 15})
		chunk(layer) = kNoSpans;
	chunk(16) = frames(29);
	chunk(17) = frames(1);
	chunk(19) = frames(35);
	chunk(22) = frames(19);
	chunk(23) = frames(13);
	return DashwickFixtures::roomArchive(map, table, {}, chunks);
}

/** The storeroom's archive ("RESOURCE.B06"): hotspot h at x 300 + 20 h, region 16 too. */
inline Bytes storeroomArchive() {
	RegionMap map(1024, 600, 0);
	RegionTable table;
	floorAndSpots(map, table, 300, 16);
	std::vector<Bytes> chunks(7); // chunks 4 .. 10
	chunks[0] = frames(44);
	for (uint patch = 5; patch <= 9; ++patch)
		chunks[patch - 4] = kDot;
	chunks[6] = frames(13);
	return DashwickFixtures::roomArchive(map, table, {}, chunks);
}

/** The bathroom's archive ("RESOURCE.B08"): hotspot h at x 300 + 20 h. */
inline Bytes bathroomArchive() {
	RegionMap map(1024, 600, 0);
	RegionTable table;
	floorAndSpots(map, table, 300, 9);
	return DashwickFixtures::roomArchive(map, table, {}, {frames(38), kDot, frames(43), kNoSpans, kNoSpans});
}

} // namespace DashwickHospital

#endif
