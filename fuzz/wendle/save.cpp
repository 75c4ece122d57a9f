// Fuzzes save loading: the input is a save file; a damaged one is refused
// and leaves the state block untouched.

#include "../fuzz_support.h"

#include "resources/save_format.h"
#include "script/script_machine.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x10000)
		return 0;
	std::unique_ptr<Common::MemoryReadStream> in(FuzzSupport::copyStream(data, size));
	uint32 words[Olm::kStateWordCount];
	for (uint32 &w : words)
		w = 0xA5A5A5A5;
	if (!Olm::readSavedState(*in, words)) {
		for (uint32 w : words)
			FuzzSupport::check(w == 0xA5A5A5A5);
	}
	Olm::seekToSavedState(*in);
	return 0;
}
