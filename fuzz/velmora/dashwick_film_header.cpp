// Restores a scrambled film header from arbitrary table bytes. The first
// byte picks the table kind, the next 1024 are the scrambled header and the
// rest is the table file.

#include "common/memstream.h"

#include "dashwick/film/video.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const size_t head = 1 + Velmora::kDashwickFilmHeader;
	if (size < head || size > 1 << 20)
		return 0;
	byte header[Velmora::kDashwickFilmHeader];
	memcpy(header, data + 1, sizeof(header));
	Common::MemoryReadStream table(data + head, (uint32)(size - head));
	const bool restored = data[0] & 1 ? Velmora::restoreDashwickHeaderBlocks(table, header)
	                                  : Velmora::restoreDashwickHeaderIndexed(table, "DATAVB04.001", header);
	// A table that restores nothing leaves the header as it was.
	VelmoraFuzz::check(restored || memcmp(header, data + 1, sizeof(header)) == 0);
	return 0;
}
