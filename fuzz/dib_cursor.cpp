// Fuzzes the DIB cursor decoder: any input is read as the DIB of a cursor
// resource. An accepted cursor keeps its hotspot inside the image, and every
// pixel is either the key colour or an entry of its own palette, which the key
// colour lies outside.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "graphics/wincursor.h"

#include <cstdlib>
#include <memory>

namespace {

void quiet(const char *) {}

void check(bool condition) {
	if (!condition)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0xFFFFFFFFu)
		return 0;

	Common::MemoryReadStream in(data, (uint32)size);
	// A hotspot far outside most images, to exercise the clamping.
	std::unique_ptr<Graphics::Cursor> cursor(Graphics::loadWindowsCursorFromDIB(in, 40, (uint16)size));
	if (!cursor)
		return 0;

	const uint16 w = cursor->getWidth(), h = cursor->getHeight();
	check(w > 0 && h > 0);
	check(cursor->getHotspotX() < w && cursor->getHotspotY() < h);
	check(cursor->getPaletteStartIndex() == 0);
	check(cursor->getKeyColor() >= cursor->getPaletteCount());
	check(cursor->getPaletteCount() == 0 || cursor->getPalette() != nullptr);
	const byte *pixels = cursor->getSurface();
	for (size_t i = 0; i < (size_t)w * h; i++)
		check(pixels[i] == cursor->getKeyColor() || pixels[i] < cursor->getPaletteCount());
	return 0;
}
