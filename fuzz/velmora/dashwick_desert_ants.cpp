// Opens desert spot 5 (the ants) on fuzzed chunks: the two patches it checks,
// five ambient animations, the swing, the walker, four foreground layers, the
// floor before or after the ants and patch 7 or 8, then plays and draws its
// ambient motion. A refused chunk must refuse the room, never crash it.
//
// Input: ants done, item 5's stage, the hero's x and y (16 bits each, any
// value, inside the room or not); the rest is the room's chunk archive.

#include "desert_room_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::engineSetUp();
	const size_t header = 6;
	if (size < header || size > 1 << 22)
		return 0;
	Velmora::DashwickRoomStory story;
	story.desert[17] = data[0] & 1;
	story.desert[18] = data[1] % 3;
	const Common::Point hero((int16)(VelmoraFuzz::readWord(data, 2) % 1700 - 130),
	                         (int16)(VelmoraFuzz::readWord(data, 4) % 700 - 50));
	VelmoraFuzz::ScopedInputArchive input("fuzz-input", data + header, (uint32)(size - header), {"RESOURCE.E08"});
	static VelmoraFuzz::FuzzDesertRoom<Velmora::Dashwick::Scene5080> room;
	if (!room.open(5080, "RESOURCE.E08", story, hero))
		return 0;
	room.play(40, 37);
	for (uint i = 0; i < 100; ++i) {
		room.stepAmbientMotion();
		VelmoraFuzz::check(room.swingFrame() < 24 && room.walkerFrame() <= 46);
	}
	return 0;
}
