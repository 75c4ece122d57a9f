// Fuzzes the save screen's thumbnail conversion: the input gives a surface
// (width, height, bytes per pixel, then pixels) and a palette.

#include "graphics/surface.h"

#include "menu/save_thumbnail.h"

#include "brimlock_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	// The input needs a five-byte header and a 768-byte palette; any pixel bytes come after both.
	if (size < 5 + 768)
		return 0;
	// Width is read little-endian from bytes 0-1 and reduced below 700, so bytes BC 02 (700) give
	// a width of zero.
	const uint16 w = (uint16)(data[0] | data[1] << 8) % 700;
	const uint16 h = (uint16)(data[2] | data[3] << 8) % 500;
	const byte bytesPerPixel = (byte)(1 + data[4] % 4);
	const byte *palette = data + 5;
	const byte *pixels = palette + 768;
	const size_t available = size - 5 - 768;
	// Computed in size_t so the product cannot overflow; the largest case is 699 * 499 * 4 bytes.
	if ((size_t)w * h * bytesPerPixel > available)
		return 0;
	const Graphics::PixelFormat formats[] = {Graphics::PixelFormat::createFormatCLUT8(),
	                                         Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0),
	                                         Graphics::PixelFormat(3, 8, 8, 8, 0, 16, 8, 0, 0),
	                                         Graphics::PixelFormat(4, 8, 8, 8, 8, 24, 16, 8, 0)};
	Graphics::Surface surface;
	// The pitch is exactly one row of pixels with no padding, and the format is chosen by bytes
	// per pixel.
	surface.init((int16)w, (int16)h, w * bytesPerPixel, const_cast<byte *>(pixels), formats[bytesPerPixel - 1]);
	byte out[Brimlock::kSaveThumbnailWidth * Brimlock::kSaveThumbnailHeight];
	Brimlock::convertSaveThumbnail(surface, palette, out);
	return 0;
}
