// Reads arbitrary bytes as the wide street's can patch member and paints it
// onto a background of the street's size, as the room does once the can is taken.

#include "common/memstream.h"
#include "graphics/managed_surface.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/chapter4/scene6240.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > Velmora::Dashwick::Scene6240::kCanPatchMaxBytes + 16)
		return 0;
	Common::MemoryReadStream member(data, (uint32)size);
	Common::Array<byte> patch;
	if (!Velmora::Dashwick::Scene6240::readCanPatch(member, patch))
		return 0;
	static Graphics::ManagedSurface background;
	if (!background.w)
		background.create(1728, 600, Graphics::PixelFormat::createFormatRGB565());
	Velmora::applyDashwickPatch(patch, background, 0, 0);
	return 0;
}
