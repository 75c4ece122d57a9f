/*
 * Keeps a copy of the colour-to-item half of the loaded palette mask (bytes 256..511) and later
 * rewrites the working mask from it. set() only touches colours whose remembered item matches, and
 * does nothing unless both maps are whole.
 */
#include "chapter4/remembered_items.h"

#include "rooms/playable_scene.h"

#include <cstring>

namespace Velmora {

namespace RememberedItems {

void remember(const PlayableScene &room, Common::Array<byte> &map) {
	const Common::Array<byte> &loaded = room.surfaces().loadedPaletteMask;
	// Taking the copy only once keeps later edits to the mask from overwriting the remembered map.
	if (!map.empty() || loaded.size() < 512)
		return;
	map.resize(256);
	memcpy(&map[0], &loaded[256], 256);
}

void set(PlayableScene &room, const Common::Array<byte> &map, uint8 from, uint8 to) {
	Common::Array<byte> &working = room.surfaces().workingPaletteMask;
	if (map.size() != 256 || working.size() < 512)
		return;
	for (uint32 c = 0; c < 256; c++)
		if (map[c] == from)
			working[256 + c] = to;
}

} // namespace RememberedItems

} // namespace Velmora
