// Fuzzes a command-queue batch: the input is big-endian words appended as one
// batch and run for a few frames. Unknown commands may stop the run (a fatal
// error comes back as an exception), never read or write past the queue.

#include "../fuzz_support.h"
#include "engine_start.h"
#include "gamestate.h"
#include "logic/logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	static Glimmark::GlimmarkEngine *engine = GlimmarkFuzz::startEngine();
	if (size > 0x4000)
		return 0;
	Glimmark::CmdQueue queue(engine);
	for (size_t i = 0; i + 1 < size; i += 2)
		queue.writeUInt16((uint16)(data[i] << 8 | data[i + 1]));
	queue.commit();
	Glimmark::GameState state;
	state.input.pressed = size & 1 ? 0x80 : 0;
	try {
		for (int frame = 0; frame < 8 && queue.pending(); frame++)
			queue.run(state);
	} catch (const Common::FatalError &) {
		// Refused.
	}
	return 0;
}
