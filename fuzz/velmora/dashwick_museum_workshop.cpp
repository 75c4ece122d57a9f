// Reads arbitrary chunks as the picture, foreground layers, patches and
// animations of the museum's mechanism room and workshop, then rebuilds
// their backgrounds and maps and draws every hook over story bytes, a
// region table and a hero's place from the input: damaged chunks must be
// refused, never read past, and no frame drawn outside its picture.

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "dashwick/rooms/chapter2/scene4030.h"
#include "dashwick/rooms/chapter2/scene4050.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "../fuzz_support.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace Velmora;

const uint32 kEntries = 40;
/** The chunk that carries the room's state instead of game data. */
const uint32 kStateChunk = kEntries - 1;

/** The state chunk read front to back; zeros once it is used up. */
struct Input {
	const std::vector<uint8_t> &bytes;
	size_t at = 0;

	uint8 byte() { return at < bytes.size() ? bytes[at++] : 0; }
	uint16 word() { return (uint16)(byte() | byte() << 8); }
	uint32 below(uint32 bound) { return bound ? word() % bound : 0; }
};

/** A museum room over the fuzzed archive, its story and maps from the input. */
template<class Room>
struct FuzzRoom : Room {
	FuzzRoom(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings, uint16 room)
	    : Room(audio, inventory, strings, kDashwickFullGame) {
		this->_room = room;
		this->_record = findDashwickRoom(room);
	}

	void run(const char *file, Input &in) {
		if (!this->_archive.open(Common::Path(file), kEntries))
			return;
		for (uint i = 0; i < 10; ++i)
			this->_story.museum[i] = (uint8)in.below(4);
		this->_story.museum[32] = in.byte() & 1;
		this->_story.museum[33] = in.byte() & 1;
		this->_story.counters[0] = in.below(3);
		this->_story.counters[1] = in.below(3);
		for (bool &flag : this->_story.flags)
			flag = in.byte() & 1;
		this->_inventory.museumStates[3] = (uint8)in.below(3);
		this->_now = in.word() * 13u;
		const int width = this->_record->width, height = this->_record->height;
		this->_mask.resize(in.byte() & 1 ? (uint32)width * height : in.below(64));
		const uint8 region = in.byte();
		for (byte &b : this->_mask)
			b = region;
		this->_baseTable.resize(in.below(1537));
		for (byte &b : this->_baseTable)
			b = in.byte();
		this->_position = Common::Point((int16)(in.below(width + 200) - 100), (int16)(in.below(height + 200) - 100));

		try {
			if (!this->loadCustomResources())
				return;
			// A small picture: patches, frames and foreground spans are all clipped to it.
			static const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
			this->_background.create(1 + in.below(320), 1 + in.below(200), kRgb565);
			if (!this->applyCustomBackgroundPatches())
				return;
			this->updateMaps();
		} catch (const Common::FatalError &) {
			return;
		}
		static Graphics::ManagedSurface view(DashwickRoomScene::kViewWidth, DashwickRoomScene::kViewHeight,
		                                     Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		if (!this->drawCustomComposite(view)) {
			this->drawCustomBackgroundComposite(view);
			this->drawCustomForegroundComposite(view);
		}
		FuzzSupport::check(this->actorHeight() == this->actorHeight());
	}
};

struct Fuzz4050 : FuzzRoom<Dashwick::Scene4050> {
	using FuzzRoom::FuzzRoom;

	/** Susan at any frame, turned or not, at any stage. */
	void pose(Input &in) {
		this->poseSusan(in.byte(), this->_now);
		this->_susanTurned = in.byte() & 1;
	}
};

} // namespace

/** Input: records {uint8 chunk, uint16 length, bytes} filling the archive's chunks; chunk 39 is the state. */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size > 1 << 16)
		return 0;
	const std::vector<std::vector<uint8_t>> chunks = VelmoraFuzz::chunkRecords(data, size, kEntries);
	const std::vector<uint8_t> bytes = VelmoraFuzz::chunkArchive(chunks);
	VelmoraFuzz::ScopedInputArchive files("museum", bytes.data(), (uint32)bytes.size(), {"RESOURCE.D03", "RESOURCE.D05"});

	DashwickStrings strings(Common::EN_ANY);
	DashwickAudio audio(nullptr, false);
	DashwickInventory inventory(strings, kDashwickFullGame);
	Input in{chunks[kStateChunk]};
	FuzzRoom<Dashwick::Scene4030> mechanismRoom(audio, inventory, strings, 4030);
	mechanismRoom.run("RESOURCE.D03", in);
	Fuzz4050 workshop(audio, inventory, strings, 4050);
	workshop.pose(in);
	workshop.run("RESOURCE.D05", in);
	return 0;
}
