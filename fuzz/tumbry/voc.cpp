// Fuzzes VOCFILE.DAT in both flavours ("CV" plain blocks, "CW" coded blocks):
// the input is the file; its table goes to the emulated XMS as the scene
// assets put it there, and each of its first entries is decoded to PCM.

#include "common/memstream.h"

#include "objfile.h"
#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size < 4 || size > 0x40000)
		return 0;
	std::unique_ptr<Tumbry::TumbryEngine> engine = makeEngine(size > 4 ? data[4] % 2 : 1);
	Tumbry::TumbryEngine &e = *engine;
	e.soundAllocBuffers(20000);
	auto *stream = new Common::MemoryReadStream(data, (uint32)size);
	if (!e.soundAttachVocFile(e.objFileOpenStream(stream, Common::Path("VOCFILE.DAT"), 0x8000, 0x40000)))
		return 0;
	const uint8 *table = e.soundReadTiledData();
	if (!table)
		return 0;
	const uint32 tableBytes = (uint32)e._vocEntryCount * 8;
	const int32 handle = e.memAllocTrack((uint16)(tableBytes / 1024 + 1));
	check(handle > 0);
	e._assetXmsHandle = (uint16)handle;
	Tumbry::TumbryEngine::XmsMove move = {tableBytes, 0, 0, (uint16)handle, 0, table, nullptr};
	check(e.xmsTransfer(move) == 0);
	e._soundTilesXmsOffset = 0;
	e._soundTilesXmsSize = tableBytes;
	for (uint16 entry = 0; entry < e._vocEntryCount && entry < 4; entry++) {
		guarded([&] {
			if (e.soundOpenEntry(entry) == 0 && e._soundError)
				return;
			for (int fill = 0; fill < 6 && !e._soundError && !e._soundFinished; fill++)
				e.soundFillPcmBuffer((uint16)(fill & 1), e._soundBufferSize);
			check(e._soundPcmBuffers[0].size() == 20000);
		});
	}
	e.soundShutdown();
	return 0;
}
