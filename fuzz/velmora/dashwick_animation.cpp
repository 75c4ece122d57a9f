// Loads arbitrary bytes as a frame animation with a frame count from the
// first two bytes and draws every frame it accepts onto a small surface,
// shifted so that clipping runs too.

#include "common/endian.h"
#include "graphics/managed_surface.h"

#include "dashwick/graphics/animation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3 || size > 1 << 16)
		return 0;
	const uint frames = READ_LE_UINT16(data);
	const int shift = (int)(data[2] % 32) - 16;
	Common::Array<byte> bytes;
	bytes.resize((uint32)size - 3);
	if (size > 3)
		memcpy(bytes.data(), data + 3, size - 3);
	Velmora::DashwickAnimation animation;
	if (!animation.load(bytes, frames))
		return 0;
	Graphics::ManagedSurface surface;
	surface.create(64, 48, Graphics::PixelFormat::createFormatRGB565());
	for (uint f = 0; f <= animation.frameCount() && f < 256; ++f)
		animation.draw(surface, f, shift, -shift);
	return 0;
}
