#include "scenes/inventory_action_tables.h"

#include "common/endian.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "gameplay_state.h"

#include <cstring>
#include <vector>

namespace Velmora {

namespace {

const char *const kResourceFile = "RESOURCE.000";
/** The offset table of RESOURCE.000 follows one leading byte; entry 50's word sits at byte 200 of it. */
const uint32 kOffsetTableStart = 1;
const uint32 kActionTableEntryPosition = 200;
const uint32 kOffsetTableBytes = 400;
const uint32 kHeaderBytes = 800;

} // namespace

bool loadInventoryActionTables(GameplayState &state, uint32 tableOffset) {
	Common::File file;
	if (!file.open(kResourceFile)) {
		warning("Failed to open %s inventory action tables", kResourceFile);
		return false;
	}

	// The header holds one leading byte, then 100 offsets and 100 sizes.
	const int64 fileSize = file.size();
	if (fileSize < 0 || (uint64)fileSize <= kHeaderBytes) {
		warning("%s is too small for inventory action tables", kResourceFile);
		return false;
	}
	byte offsets[kOffsetTableBytes] = {};
	if (!file.seek(kOffsetTableStart) || file.read(offsets, kOffsetTableBytes) != kOffsetTableBytes) {
		warning("Failed to read %s offset table", kResourceFile);
		return false;
	}

	// Summed in 64 bits: a crafted entry offset cannot wrap past the test.
	const uint64 start = (uint64)READ_LE_UINT32(offsets + kActionTableEntryPosition) + tableOffset;
	if (start > (uint64)fileSize || (uint64)fileSize - start < kInventoryActionTableBytes) {
		warning("%s inventory action tables are out of range", kResourceFile);
		return false;
	}

	std::vector<byte> bytes(kInventoryActionTableBytes);
	if (!file.seek((int64)start) || file.read(bytes.data(), kInventoryActionTableBytes) != kInventoryActionTableBytes ||
	    file.err()) {
		warning("Failed to read %s inventory action tables", kResourceFile);
		return false;
	}

	// Only a complete read reaches the state. Fixed actions fill from entry 1;
	// entry 0 belongs to no item and stays 0.
	const byte *p = bytes.data();
	state.inventoryFixedActions[0] = 0;
	for (uint i = 1; i < kInventoryFixedActionCount; i++, p += 2)
		state.inventoryFixedActions[i] = READ_LE_UINT16(p);
	for (uint i = 0; i < kInventoryRelationActionCount; i++, p += 2)
		state.inventoryRelationActions1[i] = READ_LE_UINT16(p);
	for (uint i = 0; i < kInventoryRelationActionCount; i++, p += 2)
		state.inventoryRelationActions2[i] = READ_LE_UINT16(p);
	state.sceneFlags[kFlagInventoryTablesLoaded] = 1;
	return true;
}

} // namespace Velmora
