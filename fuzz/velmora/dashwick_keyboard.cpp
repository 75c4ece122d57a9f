// The music room's keyboard map: arbitrary bytes as its region runs and
// region table, then the keyboard's hotspot lookup over every point of the
// map and beyond it, with some notes already played. Input: width and
// height (one byte each), the number of table bytes (two bytes), the table,
// then the runs.

#include "common/endian.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/chapter4/scene6290.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > 1 << 16)
		return 0;
	const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
	const size_t tableLength = MIN<size_t>(READ_LE_UINT16(data + 2), size - 4);
	Common::Array<byte> table, runs, regions;
	table.resize((uint32)tableLength);
	if (tableLength)
		memcpy(table.data(), data + 4, tableLength);
	runs.resize((uint32)(size - 4 - tableLength));
	if (!runs.empty())
		memcpy(runs.data(), data + 4 + tableLength, runs.size());
	// A map that does not decode is still looked up: the lookup must hold either way.
	Velmora::decodeDashwickMask(runs, width, height, regions);
	const uint8 notes[5] = {0, 4, 2, (uint8)(data[0] % 7), (uint8)(data[1] % 7)};
	for (int y = -1; y <= height; ++y) {
		for (int x = -1; x <= width; ++x)
			Velmora::Dashwick::keyboardHotspotAt(regions, table, width, Common::Point((int16)x, (int16)y), notes,
			                                     data[0] % 6);
	}
	return 0;
}
