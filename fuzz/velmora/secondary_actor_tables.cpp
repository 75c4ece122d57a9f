// Fuzzes the reader of the office cut-scene's actor tables in RESOURCE.000:
// the input is the file. Entries that pass their limits, record sizes or the
// file's end must be refused; accepted tables keep their fixed sizes.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "scenes/secondary_actor_tables.h"

#include "velmora_fuzz.h"

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0x200000)
		return 0;
	Common::MemoryReadStream stream(data, (uint32)size);
	// Kept across runs: every load resets the tables it fills.
	static Velmora::SecondaryActorTables tables;
	Common::Array<byte> palette(768, 0);
	if (Velmora::loadSecondaryActorTables(stream, tables, palette)) {
		check(tables.body.pixels.size() == 6 * 160000);
		check(tables.body.descriptors.size() == 78);
		check(tables.speechPixels.size() == 6 * 16000);
		check(tables.speechFrames.size() == 30);
	}
	check(palette.size() == 768);
	return 0;
}
