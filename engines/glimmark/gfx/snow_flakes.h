#ifndef GLIMMARK_SNOW_FLAKES_H
#define GLIMMARK_SNOW_FLAKES_H

#include "common/types.h"

namespace Glimmark {

/** Where the frame's sprite list stands: the buffer, the next entry's offset and the next link number. */
struct SpriteListCursor {
	uint8 *buffer;
	uint32 size;
	uint32 pos;
	int link;
};

/**
 * Adds the snow flakes of `mode` (graphics variable 12) to the sprite list:
 * falling flakes in modes 1 and 2, drifting ones in modes 3 to 10. Each flake
 * continues from last frame's entry at the same place of the list, so the
 * flakes keep no state of their own. Only links up to 64 are used.
 */
void generateSnowFlakesSpriteData(SpriteListCursor &list, uint8 mode, uint16 frameCounter);

} // namespace Glimmark

#endif
