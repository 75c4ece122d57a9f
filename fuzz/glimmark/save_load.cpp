// Fuzzes loading a save file: the input is a save's contents, checked as a
// container and read into a game state and the engine's components. Damage
// may be refused (a fatal error comes back as an exception), never read or
// written past a buffer.

#include "common/memstream.h"

#include "../fuzz_support.h"
#include "engine_start.h"
#include "gamestate.h"
#include "saveload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	static Glimmark::GlimmarkEngine *engine = GlimmarkFuzz::startEngine();
	if (size > 0x100000)
		return 0;
	std::unique_ptr<Common::MemoryReadStream> in(FuzzSupport::copyStream(data, size));
	Glimmark::GameState state;
	try {
		engine->saveLoad()->loadFromStream(*in, state);
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
