// Reads a lip-sync recording from arbitrary bytes: the first two bytes pick
// the recording, the rest is the file, its table padded out so that the
// recordings themselves are reached.

#include "common/endian.h"
#include "common/memstream.h"

#include "dashwick/actor/lip_sync.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || size > 1 << 16)
		return 0;
	const uint16 n = READ_LE_UINT16(data) % 8;
	// The fuzzed table entries go first; the rest of the 36,000-byte table is
	// zero, and the fuzzed tail follows it so offsets can point at it.
	std::vector<byte> file(36000, 0);
	const size_t tableBytes = std::min<size_t>(size - 2, 48);
	std::copy(data + 2, data + 2 + tableBytes, file.begin());
	file.insert(file.end(), data + 2 + tableBytes, data + size);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Common::Array<byte> out;
	if (Velmora::readDashwickLipRecording(in, n, out) && (out.empty() || out.size() > 400))
		__builtin_trap();
	return 0;
}
