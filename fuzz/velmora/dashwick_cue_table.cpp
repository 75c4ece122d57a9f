// Looks up cues in arbitrary bytes taken as a sound file, with and without
// a size table; a cue that passes lies wholly inside the file.

#include "common/memstream.h"

#include "dashwick/sound/cue_table.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16)
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	for (uint32 count : {1u, 2u, 8u, 100u}) {
		for (bool withSizes : {false, true}) {
			for (uint32 cue = 0; cue < count; ++cue) {
				uint32 offset = 0, length = 0;
				if (Velmora::findDashwickCue(in, cue, count, withSizes, 2, offset, length) ==
				    Velmora::DashwickCueCheck::kOk)
					VelmoraFuzz::check(length > 0 && offset <= size && size - offset >= length);
			}
		}
	}
	return 0;
}
