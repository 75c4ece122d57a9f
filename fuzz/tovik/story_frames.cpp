// The story parts' lookups of animation frames: a fuzzed animation buffer,
// bank origin, table position and frame number go through the bank frame
// lookup, the papyrus frame table and the frame decoder, which must stay
// inside their buffers whatever the tables hold.

#include "common/endian.h"

#include "tovik.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < 8 || size > 70000)
		return 0;
	// Header: data base, table position (signed 16-bit), frame number, split.
	const int dataBase = (int16)READ_LE_UINT16(data);
	const int table = (int16)READ_LE_UINT16(data + 2);
	const int k = READ_LE_UINT16(data + 4);
	const int split = READ_LE_UINT16(data + 6);
	const uint8 *body = data + 8;
	const int n = (int)size - 8;

	const uint8 *frame = Tovik::lookupBankFrame(body, n, dataBase, table, k);
	TovikFuzz::check(!frame || (frame >= body && frame < body + n));

	std::vector<uint8> screen(320 * 205, 0);
	static Tovik::TovikGameDescription desc = {};
	static Tovik::TovikEngine *engine = new Tovik::TovikEngine(nullptr, &desc);
	if (frame)
		engine->decodeAnimFrameBounded(frame, (int)(body + n - frame), screen.data(), k & 1);

	// The papyrus: the body split into frames and a frame table.
	const int cut = n ? split % (n + 1) : 0;
	for (int i = 1; i <= 20; i++) {
		const uint8 *p = Tovik::papyrusFrame(body, cut, body + cut, n - cut, i);
		TovikFuzz::check(!p || (p >= body && p < body + cut));
		if (p)
			engine->decodeAnimFrameBounded(p, (int)(body + cut - p), screen.data(), true);
	}
	return 0;
}
