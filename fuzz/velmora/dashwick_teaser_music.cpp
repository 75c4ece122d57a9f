// Checks arbitrary bytes as chapter 6's music file for the teaser's cue.

#include "common/memstream.h"

#include "dashwick/rooms/end_scenes.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16)
		return 0;
	Common::MemoryReadStream music(data, (uint32)size);
	Velmora::Dashwick::teaserMusicUsable(music);
	return 0;
}
