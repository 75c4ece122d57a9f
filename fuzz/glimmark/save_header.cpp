// Fuzzes the save-file header reader that listing and the slot dialog use:
// any input is read to a header or refused, never past the file.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "saveload.h"

#include <vector>

namespace {

void quiet(const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	Common::setFatalErrorHandler(Common::throwFatalError);
	if (size > 0x100000)
		return 0;
	const std::vector<uint8> bytes(data, data + size);
	Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
	Glimmark::SaveHeader header;
	try {
		Glimmark::SaveLoadManager::readSaveHeader(&stream, header);
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
