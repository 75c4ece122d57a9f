// The frame lookups of the beach banks and the professor's tables over a
// fuzzed buffer, and the steps of Boris's and the keeper's talks over fuzzed
// conversation data: every frame found lies inside its bank and decodes
// inside the screen, and every question record read lies inside the data.

#include "common/endian.h"

#include "tovik.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Bank {
	int entryBase, add, frames;
};

// The beach banks A-G and the scroll's frames.
const Bank kBanks[] = {{0xF6BA, -1, 100}, {0x594C, -1, 30},    {0x7FF0, 0x5989, 17}, {0xC093, 0x88C7, 7},
                       {0x3CC9, -1, 18},  {0x7ACD, 0x3CEE, 17}, {0x88B8, 0x7AF0, 7},  {0x6DA4, -1, 8}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < 4 || size > 70000)
		return 0;
	static Tovik::TovikGameDescription desc = {};
	static Tovik::TovikEngine *engine = new Tovik::TovikEngine(nullptr, &desc);
	std::vector<uint8> screen(320 * 205, 0);
	const uint8 which = data[0];
	const uint8 *body = data + 1;
	const int n = (int)size - 1;
	auto decode = [&](const uint8 *frame, int left, const uint8 *bank, int bankSize) {
		TovikFuzz::check(!frame || (frame >= bank && frame < bank + bankSize && frame + left == bank + bankSize));
		if (frame)
			engine->decodeAnimFrameBounded(frame, left, screen.data(), false);
	};
	// A bank with the fuzzed bytes over its table.
	std::vector<uint8> anim(Tovik::kAnimFramesBufferSize, 0);
	const Bank &b = kBanks[which % ARRAYSIZE(kBanks)];
	const int at = MAX(0, MIN(b.entryBase, Tovik::kAnimFramesBufferSize - n));
	memcpy(anim.data() + at, body, (size_t)MIN(n, Tovik::kAnimFramesBufferSize));
	for (int k = 0; k <= b.frames + 1; k++) {
		int left = 0;
		decode(Tovik::beachFrame(anim.data(), Tovik::kAnimFramesBufferSize, b.entryBase, b.add, k, &left), left,
		       anim.data(), Tovik::kAnimFramesBufferSize);
	}
	// The professor's background and hero tables point into banks of their own.
	for (int k = 1; k <= 15; k++) {
		int left = 0;
		decode(Tovik::tableFrame(anim.data(), Tovik::kAnimFramesBufferSize, 0xF8B2, body, n, k, which & 1, &left), left,
		       body, n);
	}
	// The talks: fuzzed question records, levels and groups.
	uint8 talk[Tovik::kDialogueDataSize] = {};
	memcpy(talk, body, (size_t)MIN(n, Tovik::kDialogueDataSize));
	int level = 1, group = 1, counter = 1 + which % 15;
	for (int step = 0; step < 64; step++) {
		const int question = 1 + (body[step % n] % 5);
		const int address = Tovik::borisRecordAddress(level, group, question);
		if (address < 0)
			break;
		TovikFuzz::check(address + 6 <= Tovik::kDialogueDataSize);
		const uint8 *rec = talk + address;
		if (rec[5] == 10)
			counter = Tovik::borisRefillList(talk, counter, (rec[1] & 1) != 0);
		TovikFuzz::check(counter >= 1 && counter <= 15);
		const int move = rec[2];
		if (move == 0)
			break;
		if (move == 1 || move == 2 || move == 4) {
			level += move == 1 ? 1 : move == 2 ? -1 : -2;
			group = rec[1];
		}
	}
	// The swarm, from a fuzzed start.
	Tovik::FirefliesState swarm;
	swarm.frame = body[0];
	swarm.place = body[1 % n];
	swarm.secondPlace = body[2 % n];
	swarm.secondFrame = body[3 % n];
	for (int i = 0; i < 300; i++) {
		Tovik::firefliesStep(swarm);
		TovikFuzz::check(swarm.drawnFrame >= 0 && swarm.drawnFrame <= 255);
		TovikFuzz::check(swarm.place >= 1 && swarm.place <= 6);
	}
	return 0;
}
