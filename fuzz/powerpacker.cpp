// PowerPacker data: whatever unpacks must have the size its trailer claims,
// and the stream over the same bytes must agree with the buffer.

#include "common/compression/powerpacker.h"
#include "common/endian.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void quiet(const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 1024 * 1024)
		return 0;
	// An exact-size copy, so that any read past the end is caught.
	std::unique_ptr<byte[]> input(new byte[size ? size : 1]);
	if (size)
		memcpy(input.get(), data, size);

	uint32 outSize = 0;
	std::unique_ptr<byte[]> out(Common::PowerPackerStream::unpackBuffer(input.get(), (uint32)size, outSize));
	if (out && outSize != READ_BE_UINT24(input.get() + size - 4))
		abort();

	Common::MemoryReadStream source(input.get(), (uint32)size);
	Common::PowerPackerStream stream(source);
	if (out) {
		if (stream.err() || stream.size() != (int64)outSize)
			abort();
		std::unique_ptr<byte[]> again(new byte[outSize ? outSize : 1]);
		if (stream.read(again.get(), outSize) != outSize || memcmp(again.get(), out.get(), outSize) != 0)
			abort();
	}
	return 0;
}
