// Loads arbitrary bytes as a save body of the first game. A load that
// succeeds must leave a state that keeps every inventory and pose invariant,
// and saving that state and loading it again must give the same state back.
// A load that fails must leave the previous state untouched.

#include "common/memstream.h"

#include "gameplay_state.h"
#include "savegame.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using VelmoraFuzz::check;

bool sameState(const Velmora::GameplayState &a, const Velmora::GameplayState &b) {
	return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(a)) == 0;
}

void checkInvariants(Velmora::GameplayState &s) {
	for (uint8 owner = 0; owner < Velmora::kInventoryOwnerCount; ++owner)
		check(!s.repairInventoryList(owner));
	check(!(s.inventoryOwner > 1 || s.savedActorX >= Velmora::kRoomWidth || s.savedActorY >= Velmora::kRoomHeight ||
	        s.savedActorFacing > Velmora::kMaxActorFacing || s.savedActorCel > Velmora::kMaxActorWalkCel ||
	        s.savedViewportX > Velmora::kMaxViewportX || (s.mineStationVisitMask() >> 9) != 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 2 * Velmora::kSaveBodyBytes)
		return 0;
	static std::unique_ptr<Velmora::GameplayState> state(new Velmora::GameplayState());
	static std::unique_ptr<Velmora::GameplayState> before(new Velmora::GameplayState());
	state->resetToDefaults();
	state->gameplayState = 1012;
	state->addInventoryItem(0, 9);
	*before = *state;

	Common::MemoryReadStream in(data, (uint32)size);
	if (Velmora::readSaveBody(in, *state).getCode() != Common::kNoError) {
		check(sameState(*state, *before));
		return 0;
	}
	checkInvariants(*state);

	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	check(Velmora::writeSaveBody(*state, out).getCode() == Common::kNoError);
	Common::MemoryReadStream again(out.getData(), (uint32)out.size());
	check(Velmora::readSaveBody(again, *before).getCode() == Common::kNoError && sameState(*state, *before));
	return 0;
}
