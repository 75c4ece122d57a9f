// Paints arbitrary bytes as a background patch onto a small surface, at a
// shifted position so that clipping runs too.

#include "graphics/managed_surface.h"

#include "dashwick/resources/loaders.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 1 << 16)
		return 0;
	Common::Array<byte> patch;
	patch.resize((uint32)size - 1);
	if (size > 1)
		memcpy(patch.data(), data + 1, size - 1);
	Graphics::ManagedSurface surface;
	surface.create(64, 48, Graphics::PixelFormat::createFormatRGB565());
	const int shift = (int)(data[0] % 32) - 16;
	Velmora::applyDashwickPatch(patch, surface, shift, -shift);
	return 0;
}
