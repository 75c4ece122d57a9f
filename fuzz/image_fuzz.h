#ifndef FUZZ_IMAGE_FUZZ_H
#define FUZZ_IMAGE_FUZZ_H

// The check every picture decoder target makes: any input is either refused,
// leaving no picture, or gives a picture whose rows can all be read.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "image/image_decoder.h"

#include <cstdint>
#include <cstdlib>

namespace ImageFuzz {

inline void quiet(const char *) {}

inline void check(bool condition) {
	if (!condition)
		abort();
}

/** Pictures up to 4 MB decoded: larger ones only take longer, not other paths. */
constexpr uint64 kFuzzImageBytes = 4ull * 1024 * 1024;

template<typename Decoder>
int run(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	Image::setImageByteLimit(kFuzzImageBytes);
	if (size > 0xFFFFFFFFu)
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Decoder decoder;
	if (!decoder.loadStream(in)) {
		check(decoder.getSurface() == nullptr);
		return 0;
	}
	const Graphics::Surface *s = decoder.getSurface();
	check(s != nullptr && s->w > 0 && s->h > 0);
	check(s->w <= Image::kMaxImageDimension && s->h <= Image::kMaxImageDimension);
	check(s->pitch >= s->w * s->format.bytesPerPixel);
	check(s->format.isCLUT8() == (decoder.getPalette() != nullptr));
	check(decoder.getPaletteColorCount() <= Image::kMaxPaletteColors);
	// The first and last pixel of every row: enough for the sanitizer to
	// notice a surface smaller than its size says.
	volatile uint32 sink = 0;
	for (int y = 0; y < s->h; y++)
		sink = sink + s->getPixel(0, y) + s->getPixel(s->w - 1, y);
	(void)sink;
	return 0;
}

} // namespace ImageFuzz

#endif
