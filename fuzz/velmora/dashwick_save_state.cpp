// Loads arbitrary bytes as a save of the second game. A state that loads is
// valid, writes as a file of the current version, and that file loads back
// into the very same bytes.

#include "common/memstream.h"

#include "dashwick/state/save_state.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	using VelmoraFuzz::check;
	if (size > 4096)
		return 0;
	Velmora::DashwickSaveState state;
	Common::MemoryReadStream in(data, (uint32)size);
	if (!state.read(in))
		return 0;
	check(state.valid());

	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	check(state.write(out));
	check(out.size() == Velmora::DashwickSaveState::fileSize(Velmora::DashwickSaveState::kVersion));

	Velmora::DashwickSaveState again;
	Common::MemoryReadStream back(out.getData(), (uint32)out.size());
	check(again.read(back));
	Common::MemoryWriteStreamDynamic out2(Common::DisposeAfterUse::YES);
	check(again.write(out2));
	check(out2.size() == out.size() && std::memcmp(out.getData(), out2.getData(), out.size()) == 0);
	return 0;
}
