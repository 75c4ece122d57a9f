#ifndef TESTS_VELMORA_CHAPTER4_FIXTURE_H
#define TESTS_VELMORA_CHAPTER4_FIXTURE_H

// Helpers of the chapter-4 room tests: scripted keys, clips whose frames
// mark one pixel each, and palette chunks of a single value.

#include "chapter_room_fixture.h"
#include "delta_clip_fixture.h"

namespace Chapter4Fixtures {

using VelmoraFixtures::Bytes;

/** A key press. */
inline Common::Event keyEvent(Common::KeyCode code) {
	Common::Event e;
	e.type = Common::EVENT_KEYDOWN;
	e.kbd.keycode = code;
	return e;
}

/** The colour frame f of a marking clip paints. */
inline uint8 markColour(uint32 f) {
	return (uint8)(100 + f % 100);
}

/** A delta clip of `frames` frames; frame f paints pixel (f, row) in markColour(f). */
inline Bytes markingClip(uint32 frames, uint16 row) {
	namespace DC = DeltaClipFixtures;
	std::vector<DC::Bytes> records;
	for (uint32 f = 0; f < frames; f++)
		records.push_back(DC::frame(row, row, {{DC::Run::fill((uint16)f, markColour(f), 1)}}));
	return DC::clip(records);
}

} // namespace Chapter4Fixtures

#endif
