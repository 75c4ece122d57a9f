// Fuzzes the decoder of Windows bitmaps (headers, palettes, RLE, bit masks).

#include "image/bmp.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return ImageFuzz::run<Image::BitmapDecoder>(data, size);
}
