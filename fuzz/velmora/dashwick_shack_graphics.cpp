// Lays arbitrary chunks over a shack archive whose pictures are sound, then
// rebuilds the room in one of its states: damaged patches and animations
// must be refused, never read past their chunks.

#include "common/endian.h"
#include "common/textconsole.h"

#include "dashwick/rooms/chapter3/scene5030.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "../fuzz_support.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Chunks = std::vector<std::vector<uint8_t>>;
using Scene5030 = Velmora::Dashwick::Scene5030;

const uint32 kEntries = Scene5030::kArchiveChunks;

/** The chunks of a quiet shack: plain pictures, empty patches and animations. */
Chunks baseline() {
	Chunks chunks(kEntries, std::vector<uint8_t>{0, 0});
	const std::pair<uint32, uint32> animations[] = {{39, 59}, {40, 59}, {43, 33}, {44, 5}, {45, 33}, {46, 5}};
	for (const auto &a : animations)
		chunks[a.first].assign(14 * a.second, 0);
	return chunks;
}

/**
 * The archive: the table, the two pictures (built once and kept, as they are
 * large), then the other chunks.
 */
const std::vector<uint8_t> &archive(const Chunks &chunks) {
	static const size_t kPicture = (size_t)Scene5030::kRoomWidth * Scene5030::kRoomHeight * 2;
	static std::vector<uint8_t> out = [] {
		std::vector<uint8_t> bytes(8 * kEntries + 2 * kPicture, 0);
		bytes.reserve(bytes.size() + (1 << 17) + 2 * kEntries);
		return bytes;
	}();
	out.resize(8 * kEntries + 2 * kPicture);
	for (uint32 i = 0; i < kEntries; ++i) {
		uint32 offset = (uint32)out.size(), size = (uint32)chunks[i].size();
		if (i == 0 || i == 4) {
			offset = 8 * kEntries + (i == 0 ? 0 : kPicture);
			size = kPicture;
		} else {
			out.insert(out.end(), chunks[i].begin(), chunks[i].end());
		}
		WRITE_LE_UINT32(&out[4 * i], offset);
		WRITE_LE_UINT32(&out[4 * (kEntries + i)], size);
	}
	return out;
}

} // namespace

/**
 * Input: a byte choosing the room's state, then records {uint8 chunk, uint16
 * length, bytes} replacing chunks 5..49 of the baseline (not the pictures).
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	static const Chunks kBaseline = baseline();
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size < 1 || size > 1 << 16)
		return 0;
	Chunks chunks = kBaseline;
	for (size_t at = 1; at + 3 <= size;) {
		const uint32 chunk = data[at] % kEntries;
		const size_t length = MIN<size_t>(READ_LE_UINT16(data + at + 1), size - at - 3);
		at += 3;
		if (chunk >= 5)
			chunks[chunk].assign(data + at, data + at + length);
		at += length;
	}
	const std::vector<uint8_t> &bytes = archive(chunks);
	VelmoraFuzz::ScopedInputArchive files("shack", bytes.data(), (uint32)bytes.size(), {"RESOURCE.E03"});

	// One scene for every run, as its room surface is large; each run opens the archive anew.
	static Velmora::DashwickStrings strings(Common::EN_ANY);
	static Velmora::DashwickAudio audio(nullptr, false);
	static Velmora::DashwickInventory inventory(strings, Velmora::kDashwickShackDemo);
	static Scene5030 scene(nullptr, audio, inventory, strings, Velmora::kDashwickShackDemo);
	FuzzSupport::check(scene.openRoom(5030));

	struct {
		bool cleaned, coolerMoved;
		uint8 drain, hatch;
	} const states[] = {{false, false, 0, 0}, {true, false, 2, 0}, {false, true, 2, 1}, {true, true, 2, 3}};
	const auto &s = states[data[0] % 4];
	Velmora::DashwickSaveState state;
	state.room = 5030;
	state.scene5030Flags[0] = 1;
	state.scene5030Flags[1] = 1;
	state.scene5030Flags[2] = s.cleaned;
	state.scene5030Flags[3] = s.coolerMoved;
	state.scene5030Stage = s.drain;
	state.scene5030Outcome = s.hatch;
	for (uint h = 0; h < Scene5030::kHotspots; ++h)
		state.scene5030TableA[h] = (data[0] >> 2) & 1;
	scene.restoreState(state, 0, false);
	return 0;
}
