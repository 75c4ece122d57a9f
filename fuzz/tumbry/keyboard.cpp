// Fuzzes KEYBOARD.DAT: every map that loads names contacts 0 to 23 only.

#include "common/memstream.h"

#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size > 0x10000)
		return 0;
	// Built once and kept across inputs, so the check below also covers whatever map an earlier
	// input left behind.
	static std::unique_ptr<Tumbry::TumbryEngine> engine = makeEngine(1);
	Common::MemoryReadStream stream(data, (uint32)size);
	const bool loaded = engine->hostKeyboardParseDatMap(stream);
	// Every entry must be 0xFF, or a contact from 0 to 23 after a successful parse.
	for (uint8 contact : engine->_hostKeyMap)
		check(contact == 0xFF || (loaded && contact <= 23));
	return 0;
}
