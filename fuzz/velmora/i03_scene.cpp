// Fuzzes the reader of scene 9030's RESOURCE.I03: the input is the file. It
// is read into a 1024 x 1024 scene buffer and a 768-byte palette; spans that
// do not fit must be refused, never read or written past.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "indexed_buffer.h"
#include "scenes/scene9030.h"

#include "velmora_fuzz.h"

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0x200000)
		return 0;
	static Velmora::IndexedSurfaceBuffer buffer;
	if (buffer.byteSize == 0)
		buffer.resize(1024 * 1024);
	Common::Array<byte> palette(768, 0);
	Common::MemoryReadStream stream(data, (uint32)size);
	const bool loaded = Velmora::loadI03Scene(stream, "RESOURCE.I03", buffer, palette);
	check(palette.size() == 768);
	if (loaded)
		check(size >= Velmora::kI03HeaderBytes);
	return 0;
}
