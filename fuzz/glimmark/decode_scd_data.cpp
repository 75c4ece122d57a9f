// Fuzzes the packed-data decoder: the input's first two bytes give the output
// limit, the rest is the packed block. A block either decodes within both
// buffers or is refused.

#include "common/endian.h"
#include "common/textconsole.h"

#include "resources/util.h"

#include <cstdlib>
#include <vector>

namespace {

void quiet(const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	Common::setFatalErrorHandler(Common::throwFatalError);
	if (size < 2 || size > 0x20000)
		return 0;
	const uint32 outSize = READ_LE_UINT16(data);
	// Exact-size copies, so that ASan sees any access past either buffer.
	const std::vector<uint8> packed(data + 2, data + size);
	std::vector<uint8> out(outSize);
	try {
		const uint32 written = Glimmark::Util::decodeSCDData(packed.data(), (uint32)packed.size(), out.data(), outSize);
		if (written > outSize)
			abort();
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
