// Fuzzes the map picture reader: the offset comes from the input's first four
// bytes, the picture, palette and region picture from the rest.

#include "common/endian.h"

#include "qorv2_fuzz.h"
#include "resources/picture.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size < 4 || size > 0x100000)
		return 0;
	const uint32 offset = READ_LE_UINT32(data);
	Common::MemoryReadStream stream(data, (uint32)size);
	Graphics::ManagedSurface picture, regions;
	Graphics::Palette palette(16);
	if (readMapPicture(&stream, offset, picture, palette, regions))
		Qorv2Fuzz::check(picture.w == 320 && picture.h == 200 && regions.w == 320 && regions.h == 200 &&
		                 palette.size() == 256);
	else
		Qorv2Fuzz::check(picture.empty() && regions.empty() && palette.size() == 16);
	return 0;
}
