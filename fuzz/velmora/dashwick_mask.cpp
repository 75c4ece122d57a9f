// Decodes arbitrary bytes as a room mask (the first two bytes give the
// width) and looks up the light zone of every point of a row and a column.

#include "dashwick/resources/loaders.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > 1 << 16)
		return 0;
	const int width = 1 + data[0] % 64;
	const int height = 1 + data[1] % 64;
	Common::Array<byte> table;
	table.resize(Velmora::kDashwickMaskTableSize);
	for (uint32 i = 0; i < table.size(); ++i)
		table[i] = (byte)(i * 7);
	Common::Array<byte> runs;
	runs.resize((uint32)size - 2);
	memcpy(runs.data(), data + 2, size - 2);
	Common::Array<byte> mask;
	if (!Velmora::decodeDashwickMask(runs, width, height, mask))
		return 0;
	VelmoraFuzz::check(mask.size() == (uint32)(width * height));
	for (int x = -1; x <= width; ++x)
		Velmora::findDashwickLight(Common::Point((int16)x, (int16)(height / 2)), width, mask, table);
	for (int y = -1; y <= height; ++y)
		Velmora::findDashwickLight(Common::Point((int16)(width / 2), (int16)y), width, mask, table);
	return 0;
}
