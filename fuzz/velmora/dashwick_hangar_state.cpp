// Rebuilds the desert hangar's background state on fuzzed chunks: the walk
// map of its interior, of its final stage or of the default floor, the door's
// and item 19's patches and its own hotspot table, then finds the floor under
// the hero (from any column, inside the room or not), sets up his depth and
// draws the stud, the wanderers and the visitor over a few frames.
//
// Input: inside the hangar, the stage, the door, item 19's and item 21's
// stages, the hero's x and y (16 bits each); the rest is the room's chunks.

#include "desert_room_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::engineSetUp();
	const size_t header = 9;
	if (size < header || size > 1 << 22)
		return 0;
	Velmora::DashwickRoomStory story;
	story.desert[30] = data[0] & 1;
	story.desert[29] = data[1] % 3;
	story.desert[27] = data[2] % 3;
	story.desert[32] = data[3] % 3;
	story.desert[28] = data[4] % 3;
	const Common::Point hero((int16)(VelmoraFuzz::readWord(data, 5) % 2200 - 160),
	                         (int16)(VelmoraFuzz::readWord(data, 7) % 800 - 50));
	VelmoraFuzz::ScopedInputArchive input("fuzz-input", data + header, (uint32)(size - header), {"RESOURCE.E10"});
	static VelmoraFuzz::FuzzDesertRoom<Velmora::Dashwick::Scene5100> room;
	if (!room.open(5100, "RESOURCE.E10", story, hero))
		return 0;
	const uint8 zone = room.actorWalkZone();
	if (hero.x < 0 || hero.x >= 1880)
		VelmoraFuzz::check(zone == 0);
	Velmora::DashwickActor::RenderParams params;
	room.setupActorDepth(params);
	for (uint8 h = 0; h < 20; ++h)
		room.hotspot(h);
	room.play(30, 80);
	return 0;
}
