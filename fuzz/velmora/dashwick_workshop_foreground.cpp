// Paints two arbitrary byte strings as the workshop's scrolling foreground
// patches on a view, for any camera x of the wide room. Input: the camera
// x (two bytes), the first patch's length (two bytes), then both patches.

#include "common/endian.h"
#include "graphics/managed_surface.h"

#include "dashwick/rooms/chapter4/scene6300.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > 1 << 16)
		return 0;
	const int cameraX = READ_LE_UINT16(data) % 700;
	const size_t firstLength = MIN<size_t>(READ_LE_UINT16(data + 2), size - 4);
	Common::Array<byte> patches[2];
	patches[0].resize((uint32)firstLength);
	patches[1].resize((uint32)(size - 4 - firstLength));
	if (firstLength)
		memcpy(patches[0].data(), data + 4, firstLength);
	if (size - 4 - firstLength)
		memcpy(patches[1].data(), data + 4 + firstLength, size - 4 - firstLength);
	Graphics::ManagedSurface view;
	view.create(1024, 600, Graphics::PixelFormat::createFormatRGB565());
	Velmora::Dashwick::drawWorkshopPatches(patches, view, cameraX);
	return 0;
}
