// The town and college rooms' refreshes, background updaters and frame
// drawers over fuzzed story states, counters and animation data: every
// frame they pick must come from inside the animation data and every table
// they index must hold the index.

#include "common/endian.h"

#include "parts/college_doors.h"
#include "tovik.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using Tovik::TovikEngine;

// Room refreshers take one int; the fuzzer calls each with 255, 1, 2 and 3 in turn.
typedef void (TovikEngine::*Refresh)(int);
typedef void (TovikEngine::*Updater)();

// Either member may be null, and then that stage is skipped for the room.
struct Room {
	Refresh refresh;
	Updater updater;
};

// The entry is picked by data[0] modulo the table's 16 entries; for example, 18 picks the third
// entry, the part 17 pair.
const Room kRooms[] = {
    {nullptr, &TovikEngine::part15UpdateBackground},
    {nullptr, &TovikEngine::part15FloppyUpdateBackground},
    {&TovikEngine::part17ApplyObjectState, &TovikEngine::part17UpdateBackground},
    {nullptr, &TovikEngine::part19UpdateBackground},
    {&TovikEngine::part23ApplyObjectState, &TovikEngine::part23UpdateBackground},
    {&TovikEngine::part23FloppyApplyObjectState, nullptr},
    {&TovikEngine::part24ApplyObjectState, &TovikEngine::part24UpdateBackground},
    {&TovikEngine::part24FloppyApplyObjectState, nullptr},
    {&TovikEngine::part25ApplyObjectState, nullptr},
    {&TovikEngine::part25FloppyApplyObjectState, nullptr},
    {&TovikEngine::part26ApplyObjectState, &TovikEngine::part26UpdateBackground},
    {&TovikEngine::part26FloppyApplyObjectState, nullptr},
    {&TovikEngine::part27ApplyObjectState, nullptr},
    {&TovikEngine::part27FloppyApplyObjectState, nullptr},
    {&TovikEngine::part21ApplyObjectState, &TovikEngine::part21UpdateBackground},
    {&TovikEngine::part21FloppyApplyObjectState, &TovikEngine::part21FloppyUpdateBackground},
};

// Sixteen bytes of settings come first, then 112 bytes that are copied straight into
// _objectStates; the animation data follows them.
constexpr size_t kHeader = 16 + 112;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size < kHeader || size > 70000)
		return 0;
	// One engine serves every run, and each run rewrites only the fields assigned below.
	static Tovik::TovikGameDescription desc = {};
	static TovikEngine *e = new TovikEngine(nullptr, &desc);
	const Room &room = kRooms[data[0] % (sizeof(kRooms) / sizeof(kRooms[0]))];
	e->_edition = data[1] & 1 ? 3 : 0;
	e->_gameState.counter[1] = (int16)READ_LE_UINT16(data + 2);
	e->_gameState.counter[3] = (int16)READ_LE_UINT16(data + 4);
	e->_gameState.counter[4] = (int16)READ_LE_UINT16(data + 6);
	e->_gameState.roomAnimState = data[8];
	e->_gameState.roomAnimCounter = data[9];
	e->_gameState.roomAnimFlag = data[10] & 1;
	e->_gameState.dialogueTextRunning = data[10] & 2;
	e->_dialogueDirtyRectY = (int16)READ_LE_UINT16(data + 11) * 8;
	e->_dialogueDirtyRectSize = (int16)READ_LE_UINT16(data + 13) * 8;
	// The byte is read as signed, so 0xFF gives frame -1 and the drawers also see negative frames.
	const int frame = (int8)data[15];
	memcpy(e->_objectStates, data + 16, 112);
	// The animation data: the rest of the input, repeated over the buffer.
	const uint8 *body = data + kHeader;
	const size_t n = size - kHeader;
	// For example, a three-byte body a, b, c fills the buffer as a, b, c, a, b, c and so on; an
	// empty body fills it with zeros.
	for (int i = 0; i < Tovik::kAnimFramesBufferSize; i++)
		e->_animFramesBuffer[i] = n ? body[i % n] : 0;
	// Seeding from the input makes each run repeatable.
	e->_rnd.setSeed(data[1]);
	e->_sandwichStripAnimated = e->_sandwichStripAnimatedFloppy = data[10] & 4;

	if (room.refresh)
		for (int which : {255, 1, 2, 3})
			(e->*room.refresh)(which);
	if (room.updater)
		for (int t = 0; t < 64 * 12; t += 8) {
			e->_gameTicks = t % 64;
			(e->*room.updater)();
		}
	// Every drawer runs with the same frame, whichever room was picked.
	e->part15DrawCuckooFrame(frame);
	e->part17PhilipToJimmyAnimFrame(frame);
	e->part17PhilipToTovik(frame);
	e->part19DrawWomen(frame);
	e->part23DrawLucasFrame(frame);
	e->part24DrawSharonTalkingFrame(frame);
	e->part24DrawMichaelTalkingFrame(frame);
	e->part26DrawMissSullivanFrame(frame);
	const bool margaret = room.updater == &TovikEngine::part21UpdateBackground ||
	                      room.updater == &TovikEngine::part21FloppyUpdateBackground;
	// Object numbers start at 1, so object 66 is at index 65. In the two part 21 rooms, unless
	// that object's state is at least 2, roomAnimState must end between 1 and 5.
	TovikFuzz::check(!margaret || e->_objectStates[66 - 1] >= 2 ||
	                 (e->_gameState.roomAnimState >= 1 && e->_gameState.roomAnimState <= 5));
	// In the part 15 room (not the floppy one), when object 49 is not 1 and counter[3] is 1,
	// roomAnimCounter must stay at 7 or below.
	TovikFuzz::check(e->_gameState.roomAnimCounter <= 7 || room.updater != &TovikEngine::part15UpdateBackground ||
	                 e->_objectStates[49 - 1] == 1 || e->_gameState.counter[3] != 1);
	return 0;
}
