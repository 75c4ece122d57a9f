// Fuzzes the picture readers: RLE pictures, megapic pictures of a size taken
// from the input, palettes and the cursor-image block.

#include "common/endian.h"

#include "qorv2_fuzz.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size < 4 || size > 0x100000)
		return 0;
	// The first two little-endian words give a width of 1 to 700 and a height of 1 to 450; for
	// example, a word of 300 gives 300 % 700 + 1 = 301.
	const int width = 1 + READ_LE_UINT16(data) % 700;
	const int height = 1 + READ_LE_UINT16(data + 2) % 450;
	std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
	Common::MemoryReadStream stream(data + 4, (uint32)(size - 4));

	// The RLE reader must return a 320 x 200 surface whatever bytes it reads.
	Graphics::ManagedSurface rle = engine->readRLEImage(0, &stream);
	Qorv2Fuzz::check(rle.w == 320 && rle.h == 200);
	// Each reader starts again at the start of the same bytes after the size words.
	stream.seek(0);
	Graphics::ManagedSurface mega;
	if (engine->readMegaPicImage(&stream, width, height, mega))
		Qorv2Fuzz::check(mega.w == width && mega.h == height);
	stream.seek(0);
	engine->readImageResources(&stream);
	for (const AnimFrame &frame : engine->_cursorImages)
		Qorv2Fuzz::check(frame.pixels.size() == (uint32)frame.width * frame.height);
	stream.seek(0);
	Graphics::Palette palette(16);
	engine->readPalette(&stream, palette);
	// The palette starts with 16 entries, so the check proves that the reading and the expansion
	// leave 256.
	engine->expandPalette6To8(palette);
	Qorv2Fuzz::check(palette.size() == 256);
	return 0;
}
