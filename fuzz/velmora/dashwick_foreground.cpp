// Reads arbitrary bytes as a foreground layer of a room whose size and pixel
// flag come from the first three bytes.

#include "dashwick/resources/loaders.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3 || size > 1 << 16)
		return 0;
	const int width = 1 + data[0] * 8;
	const int height = 1 + data[1] * 4;
	const bool withPixels = (data[2] & 1) != 0;
	Common::Array<byte> layer;
	layer.resize((uint32)size - 3);
	if (size > 3)
		memcpy(layer.data(), data + 3, size - 3);
	Common::Array<Common::Rect> runs;
	Velmora::readDashwickForeground(layer, width, height, withPixels, runs);
	for (const Common::Rect &r : runs)
		VelmoraFuzz::check(r.left >= 0 && r.right <= width && r.top >= 0 && r.bottom <= height && !r.isEmpty());
	return 0;
}
