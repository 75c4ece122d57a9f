// Fuzzes picture conversion and drawing: the first 8 bytes give width,
// height, converted length and a drawing position; the rest is the picture
// in the file encoding, converted to rows, drawn clipped, hit-tested, and
// also decoded as a full-screen run-length picture.

#include "common/endian.h"

#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size < 8 || size > 0x20000)
		return 0;
	static std::unique_ptr<Tumbry::TumbryEngine> engine = makeEngine(1);
	Tumbry::TumbryEngine &e = *engine;
	e._frontBuffer.resize(e.framebufferBytes());
	e._sprites.resize(2);
	e._pictureSlots.resize(2);
	e._pictureSlots[1] = {0, 12};
	Tumbry::TumbryEngine::SpriteResource &res = e._sprites[1];
	memset(&res.header, 0, sizeof(res.header));
	res.id = 1;
	res.header.width = READ_LE_UINT16(data) & 0x3FF;
	res.header.height = READ_LE_UINT16(data + 2) & 0x3FF;
	res.header.convertedLength = READ_LE_UINT16(data + 4);
	const int16 x = (int16)((int8)data[6] * 4), y = (int16)((int8)data[7] * 2);
	e.spriteDecompressTile(res, data + 8, (uint32)size - 8);
	check(res.hostData.size() <= 0xFFFF);
	res.hostValid = true;
	e.spriteBlitClipped(1, x, y);
	e.spriteCoversPoint(1, x, y, (int16)(x + 3), (int16)(y + 1));
	e.spriteBlitRle(e._frontBuffer.data(), data + 8, (uint32)size - 8);
	return 0;
}
