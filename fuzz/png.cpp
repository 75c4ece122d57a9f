// Fuzzes the decoder of PNG files through libpng.

#include "image/png.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return ImageFuzz::run<Image::PNGDecoder>(data, size);
}
