// Fuzzes the decoder of Macintosh pictures (opcodes, colour tables, packed rows).

#include "image/pict.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return ImageFuzz::run<Image::PICTDecoder>(data, size);
}
