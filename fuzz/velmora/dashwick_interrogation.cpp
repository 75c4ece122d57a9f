// Reads arbitrary bytes as the interrogation's stage texts and plays every
// phrase of a few runs through, line by line: bad cues must end in the
// fatal error, never in a read outside the rows.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "dashwick/ui/interrogation.h"

#include "../fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size > 1 << 20)
		return 0;
	Velmora::DashwickInterrogation interrogation(nullptr, Common::kWindows1252);
	Common::MemoryReadStream stream(data, (uint32)size);
	if (!interrogation.texts().readDecodeKey(stream, "fuzz") || !interrogation.texts().readStage(stream, "fuzz", 504))
		return 0;
	for (uint32 seed = 1; seed <= 4; ++seed) {
		interrogation.random().setSeed(seed * 0x9E3779B9u);
		try {
			interrogation.start(0);
			uint32 now = 0;
			for (int step = 0; step < 64 && !interrogation.finished(); ++step) {
				interrogation.update(now += 500);
				interrogation.skipSpeech();
			}
		} catch (const Common::FatalError &) {
		}
	}
	return 0;
}
