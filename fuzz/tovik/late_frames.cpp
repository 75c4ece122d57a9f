// The frame lookups of the observatory, Harrison's room and the old lady's
// place over a fuzzed bank: the observatory's scene and girl frames, and
// frame tables at the rooms' offsets in a 65,535-byte animation buffer. Every
// frame found must lie inside its bank and decode inside the screen.

#include "common/endian.h"

#include "tovik.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Lookup {
	int dataBase, table, frames;
};

// Harrison's body, the old lady and Laura, and the Margaret pictures.
const Lookup kLookups[] = {{2253, 21077, 25}, {23039, 53416, 31}, {23039, 63662, 57}, {-1, 10853, 8}, {10868, 55433, 40}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < 2 || size > 70000)
		return 0;
	static Tovik::TovikGameDescription desc = {};
	static Tovik::TovikEngine *engine = new Tovik::TovikEngine(nullptr, &desc);
	std::vector<uint8> screen(320 * 205, 0);
	const uint8 which = data[0];
	const uint8 *body = data + 1;
	const int n = (int)size - 1;
	auto decode = [&](const uint8 *frame, const uint8 *bank, int bankSize) {
		TovikFuzz::check(!frame || (frame >= bank && frame < bank + bankSize));
		if (frame)
			engine->decodeAnimFrameBounded(frame, (int)(bank + bankSize - frame), screen.data(), which & 1);
	};
	// The observatory's banks are whole room layers.
	std::vector<uint8> room(Tovik::kRoomSize, 0);
	memcpy(room.data() + 1, body, (size_t)MIN(n, Tovik::kRoomSize - 1));
	for (int k = 1; k <= 13; k++)
		decode(Tovik::observatorySceneFrame(room.data(), Tovik::kRoomSize, k), room.data(), Tovik::kRoomSize);
	for (int i = 1; i <= 5; i++)
		decode(Tovik::observatoryGirlFrame(body, n, i), body, n);
	// The animation buffer with the fuzzed bytes at the start of a table.
	std::vector<uint8> anim(Tovik::kAnimFramesBufferSize, 0);
	const Lookup &l = kLookups[which % ARRAYSIZE(kLookups)];
	const int at = MAX(0, MIN(l.table, Tovik::kAnimFramesBufferSize - n));
	memcpy(anim.data() + at, body, (size_t)MIN(n, Tovik::kAnimFramesBufferSize));
	for (int k = 1; k <= l.frames; k++)
		decode(Tovik::lookupBankFrame(anim.data(), Tovik::kAnimFramesBufferSize, l.dataBase, l.table, k), anim.data(),
		       Tovik::kAnimFramesBufferSize);
	return 0;
}
