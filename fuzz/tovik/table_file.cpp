// Reads arbitrary bytes as TOVIK.TBL for the main data file size its first
// game entry names. A table that is read must be sorted and hold only the
// sources its version allows.

#include "common/endian.h"
#include "common/memstream.h"

#include "resources/resource.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	const int64 mainSize = size >= 17 ? READ_BE_UINT32(data + 13) : 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Tovik::TableFileContents out;
	try {
		Tovik::readTableFileContents(in, mainSize, 10, out);
	} catch (const Common::FatalError &) {
		return 0;
	}
	for (size_t i = 0; i < out.resources.size(); i++) {
		TovikFuzz::check(i == 0 || out.resources[i].id > out.resources[i - 1].id);
		TovikFuzz::check(out.resources[i].source == 0 || (out.resources[i].source == 2 && out.version == 6));
	}
	return 0;
}
