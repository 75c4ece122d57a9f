#ifndef BRIMLOCK_MENU_SAVE_THUMBNAIL_H
#define BRIMLOCK_MENU_SAVE_THUMBNAIL_H

#include "common/types.h"

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Brimlock {

const int kSaveThumbnailWidth = 160;
const int kSaveThumbnailHeight = 80;

/**
 * The save screen's picture of a save: the game band (from row 82) of a
 * thumbnail taken of the whole screen, 160 x 80 pixels, each the nearest
 * colour of `palette` (256 RGB entries). A thumbnail without pixels, or 0
 * wide or high, shows black (all 0).
 */
void convertSaveThumbnail(const Graphics::Surface &thumbnail, const byte *palette,
                          byte out[kSaveThumbnailWidth * kSaveThumbnailHeight]);

} // namespace Brimlock

#endif
