// Deflate data, raw and with a zlib header: the input is a 32-bit little-endian
// output size (up to 1 MiB) and the compressed bytes. The output buffer has
// exactly that size, so a write past it is caught.

#include "common/compression/inflate.h"
#include "common/endian.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > 1024 * 1024)
		return 0;
	const uint32 outSize = READ_LE_UINT32(data) % (1024 * 1024 + 1);
	std::unique_ptr<byte[]> src(new byte[size - 4 ? size - 4 : 1]);
	if (size > 4)
		memcpy(src.get(), data + 4, size - 4);
	std::unique_ptr<byte[]> out(new byte[outSize ? outSize : 1]);
	Common::inflateZlibHeaderless(out.get(), outSize, src.get(), (uint)(size - 4));
	Common::inflateZlib(out.get(), outSize, src.get(), (uint)(size - 4));
	return 0;
}
