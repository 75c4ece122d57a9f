// The scroll composers of the two-room scenes: fuzzed rooms, strips, hero
// frames, walk-line and occlusion tables of any length, and any step.

#include "common/endian.h"

#include "tovik.h"
#include "tovik_fuzz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < 12 || size > 20000)
		return 0;
	const int stripWidth = READ_LE_UINT16(data) % 400;
	const int shift = (int16)READ_LE_UINT16(data + 2);
	const bool right = data[4] & 1;
	const int left = (int16)READ_LE_UINT16(data + 5);
	const int top = (int16)READ_LE_UINT16(data + 7);
	const int heroX = (int16)READ_LE_UINT16(data + 9);
	const int lineSize = data[11];
	const uint8 *body = data + 12;
	const int n = (int)size - 12;

	// Room, strip and frame are filled from the body, repeated as needed.
	std::vector<uint8> room(Tovik::kRoomSize), strip(320 * 144), frame(1500), view(Tovik::kRoomSize);
	for (size_t i = 0; i < room.size(); i++)
		room[i] = n ? body[i % n] : 0;
	for (size_t i = 0; i < strip.size(); i++)
		strip[i] = n ? body[(i * 7) % n] : 0;
	for (size_t i = 0; i < frame.size(); i++)
		frame[i] = n ? body[(i * 3) % n] : 0;
	Tovik::composeScrollView(view.data(), room.data(), strip.data(), stripWidth, shift, right);

	// The tables are exactly as long as the input says, so reads past them show.
	const int tableSize = std::min(n, lineSize);
	std::vector<uint8> line(body, body + tableSize);
	std::vector<uint8> occlusion(body + tableSize, body + n);
	const int y = Tovik::scrollWalkLineY(line.data(), (int)line.size(), heroX - 205, top);
	Tovik::drawScrollHero(view.data(), frame.data(), left, y - 49, heroX, occlusion.data(), (int)occlusion.size());
	Tovik::drawScrollHero(view.data(), frame.data(), left, top, heroX, nullptr, 0);
	return 0;
}
