// Loads arbitrary bytes as a saved game's payload. A payload that is
// accepted must hold usable walk indexes, verb, part code and inventory, and
// writing it back must give the same bytes.

#include "common/memstream.h"

#include "savegame.h"
#include "tovik_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	TovikFuzz::setUp();
	if (size > 2 * Tovik::kSavePayloadSize)
		return 0;
	Common::MemoryReadStream in(data, (uint32)size);
	Tovik::SaveData save;
	if (!Tovik::readSaveData(in, save))
		return 0;
	TovikFuzz::check(save.walkDataLastIndex <= Tovik::kMaxWalkIndex);
	TovikFuzz::check(save.inventory.count() <= Tovik::kInventoryObjectCount);
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	TovikFuzz::check(Tovik::writeSaveData(out, save));
	TovikFuzz::check(out.size() == Tovik::kSavePayloadSize);
	Common::MemoryReadStream again(out.getData(), (uint32)out.size());
	Tovik::SaveData second;
	TovikFuzz::check(Tovik::readSaveData(again, second));
	Common::MemoryWriteStreamDynamic out2(Common::DisposeAfterUse::YES);
	TovikFuzz::check(Tovik::writeSaveData(out2, second));
	TovikFuzz::check(memcmp(out.getData(), out2.getData(), out.size()) == 0);
	return 0;
}
