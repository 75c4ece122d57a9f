// Loads the museum rooms' own chunks (animations, patches, foreground and
// keypad pictures) from an archive whose chunks the input replaces, then
// applies the pictures and hotspot rules of a story the input gives and
// draws the room: damaged chunks must be refused or drawn as far as they
// are sound, never read past their ends.

#include "common/endian.h"
#include "common/textconsole.h"

#include "dashwick/rooms/chapter2/scene4060.h"
#include "dashwick/rooms/chapter2/scene4070.h"
#include "dashwick/rooms/chapter2/scene4090.h"
#include "dashwick/rooms/chapter2/scene4100.h"
#include "dashwick/rooms/chapter2/scene4140.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "graphics/managed_surface.h"

#include "../fuzz_support.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace Velmora;
using Chunks = std::vector<std::vector<uint8_t>>;

// Every room archive has a table of 40 chunks.
const uint32 kEntries = 40;
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);

/** The input read front to back; zeros once it is used up. */
struct Input {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

	uint8 byte() { return at < size ? data[at++] : 0; }
	uint16 word() { return (uint16)(byte() | byte() << 8); }
};

/** A room's sound chunks: animations of their frame counts, and empty patches and pictures. */
struct RoomPlan {
	uint16 room;
	const char *archive;
	std::vector<std::pair<uint32, uint32>> animations;
	std::vector<uint32> patches;
};

const RoomPlan kPlans[] = {
    {4060, "RESOURCE.D06", {{4, 13}, {8, 22}, {9, 49}, {10, 19}, {11, 21}, {12, 7}, {13, 27}, {16, 216}}, {5, 14, 15}},
    {4070, "RESOURCE.D07", {{4, 188}, {5, 53}, {6, 72}}, {}},
    {4090, "RESOURCE.D09", {}, {4}},
    {4100,
     "RESOURCE.D10",
     {{4, 121}, {5, 121}, {9, 49}, {10, 7}, {11, 7}, {12, 42}, {20, 45}, {21, 13}, {22, 60}, {23, 69},
      {24, 28}, {25, 45}, {26, 46}, {27, 21}, {29, 12}, {30, 5}, {31, 10}, {32, 36}, {33, 36}},
     {6, 7, 8, 13, 14, 15, 16, 17, 18, 28}},
    {4140, "RESOURCE.D14", {{25, 13}, {26, 13}}, {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                  14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
};

Chunks baseline(const RoomPlan &plan) {
	Chunks chunks(kEntries, std::vector<uint8_t>{0, 0});
	for (const auto &a : plan.animations)
		chunks[a.first].assign(14 * a.second, 0);
	return chunks;
}

std::vector<uint8_t> archive(const Chunks &chunks) {
	std::vector<uint8_t> out(8 * kEntries, 0);
	for (uint32 i = 0; i < kEntries; ++i) {
		WRITE_LE_UINT32(&out[4 * i], (uint32)out.size());
		WRITE_LE_UINT32(&out[4 * (kEntries + i)], (uint32)chunks[i].size());
		out.insert(out.end(), chunks[i].begin(), chunks[i].end());
	}
	return out;
}

/** One museum room, made once: its background and screen are large. */
struct MuseumFuzz {
	virtual ~MuseumFuzz() = default;
	virtual void run(Input &in, const char *archive) = 0;
};

template<class Room>
struct FuzzRoom : Room, MuseumFuzz {
	FuzzRoom(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings, uint16 room)
	    : Room(audio, inventory, strings, kDashwickFullGame) {
		this->_record = findDashwickRoom(room);
		this->_room = this->loadedRoom = room;
		this->_screen.create(1024, 768, kRgb565);
		this->_background.create(this->_record->width, this->_record->height, kRgb565);
	}

	void run(Input &in, const char *archive) override {
		for (uint8 &b : this->_story.museum)
			b = in.byte();
		this->_story.museumCounter = in.word();
		this->_story.flags[4] = in.byte() & 1;
		for (uint8 &b : this->_inventory.museumStates)
			b = in.byte();
		this->_floor = in.byte() & 1;
		this->_cameraX = in.word() % 1024;
		this->_now = in.word() * 13u;
		this->_table.resize(in.byte() & 1 ? 1536 : in.byte());
		for (byte &entry : this->_table)
			entry = in.byte();
		if (this->_archive.open(Common::Path(archive), kEntries) && this->loadCustomResources()) {
			this->applyCustomBackgroundPatches();
			this->applyCustomHotspotState();
			drawView();
		}
		this->_archive.close();
	}

	void drawView() {
		Graphics::ManagedSurface view;
		view.create(this->_screen, Common::Rect(0, 84, 1024, 684));
		for (int pass = 0; pass < 2; ++pass) {
			if (!this->drawCustomComposite(view)) {
				this->drawCustomBackgroundComposite(view);
				this->drawCustomForegroundComposite(view);
			}
			this->_now += 4321;
		}
	}
};

} // namespace

/**
 * Input: a byte choosing the room, then records {uint8 chunk, uint16 length,
 * bytes} up to a zero-length record for chunk 0, replacing chunks 1..39 of
 * the room's sound chunks, then the story, states, view and region table.
 */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size < 1 || size > 1 << 16)
		return 0;
	static DashwickStrings strings(Common::EN_ANY);
	static DashwickAudio audio(nullptr, false);
	static DashwickInventory inventory(strings, kDashwickFullGame);
	static MuseumFuzz *rooms[] = {
	    new FuzzRoom<Dashwick::Scene4060>(audio, inventory, strings, 4060),
	    new FuzzRoom<Dashwick::Scene4070>(audio, inventory, strings, 4070),
	    new FuzzRoom<Dashwick::Scene4090>(audio, inventory, strings, 4090),
	    new FuzzRoom<Dashwick::Scene4100>(audio, inventory, strings, 4100),
	    new FuzzRoom<Dashwick::Scene4140>(audio, inventory, strings, 4140),
	};
	const uint index = data[0] % ARRAYSIZE(kPlans);
	const RoomPlan &plan = kPlans[index];
	Chunks chunks = baseline(plan);
	size_t at = 1;
	while (at + 3 <= size) {
		const uint32 chunk = data[at] % kEntries;
		const size_t length = MIN<size_t>(READ_LE_UINT16(data + at + 1), size - at - 3);
		at += 3;
		if (chunk == 0 && length == 0)
			break;
		if (chunk > 0)
			chunks[chunk].assign(data + at, data + at + length);
		at += length;
	}
	const std::vector<uint8_t> bytes = archive(chunks);
	VelmoraFuzz::ScopedInputArchive files("museum", bytes.data(), (uint32)bytes.size(), {plan.archive});
	Input in{data, size, at};
	try {
		rooms[index]->run(in, plan.archive);
	} catch (const Common::FatalError &) {
	}
	return 0;
}
