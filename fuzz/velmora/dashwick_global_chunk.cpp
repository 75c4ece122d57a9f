// Reads every chunk of arbitrary bytes taken as the second game's global
// resource file; a chunk that reads lies wholly inside the input.

#include "common/memstream.h"

#include "dashwick/resources/loaders.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20)
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Common::Array<byte> out;
	for (uint index = 0; index <= Velmora::kDashwickGlobalChunks; ++index) {
		if (Velmora::readDashwickGlobalChunk(in, index, out))
			VelmoraFuzz::check(out.size() >= 1 && out.size() <= size);
	}
	return 0;
}
