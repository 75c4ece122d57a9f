// Draws arbitrary bytes as a save's thumbnail: the first bytes choose the
// pixel format, the picture's size and the target rectangle (which may lie
// partly off the screen), the rest are the pixels.

#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include "dashwick/ui/menu.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const Graphics::PixelFormat kFormats[] = {
    Graphics::PixelFormat::createFormatCLUT8(),     Graphics::PixelFormat::createFormatRGB565(),
    Graphics::PixelFormat::createFormatRGB555(),    Graphics::PixelFormat(3, 8, 8, 8, 0, 16, 8, 0, 0),
    Graphics::PixelFormat::createFormatXRGB8888(),  Graphics::PixelFormat::createFormatARGB8888(),
    Graphics::PixelFormat::createFormatRGBA8888(),  Graphics::PixelFormat::createFormatRGBA32()};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 8 || size > 1 << 16)
		return 0;
	const Graphics::PixelFormat format = kFormats[data[0] % 8];
	const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
	const Common::Rect rect((int16)((int8)data[3] * 4), (int16)((int8)data[4] * 4), (int16)((int8)data[3] * 4 + data[5]),
	                        (int16)((int8)data[4] * 4 + data[6]));
	const bool dimmed = data[7] & 1;

	Graphics::Surface picture;
	picture.create((int16)width, (int16)height, format);
	const size_t bytes = (size_t)picture.pitch * height;
	memcpy(picture.getPixels(), data + 8, size - 8 < bytes ? size - 8 : bytes);

	Graphics::ManagedSurface screen(300, 200, Graphics::PixelFormat::createFormatRGB565());
	Velmora::drawThumbnail(screen, picture, rect, dimmed);
	picture.free();
	return 0;
}
