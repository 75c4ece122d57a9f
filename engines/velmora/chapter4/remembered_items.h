#ifndef VELMORA_CHAPTER4_REMEMBERED_ITEMS_H
#define VELMORA_CHAPTER4_REMEMBERED_ITEMS_H

#include "common/array.h"
#include "common/types.h"

namespace Velmora {

class PlayableScene;

/**
 * Rooms whose hotspots are edited from the colour-to-item map as loaded keep
 * a copy of it: bytes 256..511 of the loaded palette mask.
 */
namespace RememberedItems {

/** Takes the copy when `map` is still empty and the loaded mask holds 512 bytes. */
void remember(const PlayableScene &room, Common::Array<byte> &map);
/** Every colour whose remembered item is `from` holds `to` in the working mask (both maps whole). */
void set(PlayableScene &room, const Common::Array<byte> &map, uint8 from, uint8 to);

} // namespace RememberedItems

} // namespace Velmora

#endif
