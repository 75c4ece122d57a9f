#ifndef TOVIK_PALETTE_DATA_H
#define TOVIK_PALETTE_DATA_H

#include "common/types.h"

namespace Tovik {

// Built-in colours, as 6-bit red, green, blue per entry.

/** The inventory panel, entries 0xD0-0xEF. */
extern const uint8 PAL_96_1[96];
/** The verbs panel and text colours, entries 0xF0-0xFF. */
extern const uint8 PAL_48_1[48];
/** The hero, entries 0xC0-0xCF. */
extern const uint8 PAL_TOVIK_1[48];
/** The hero in his beach clothes. */
extern const uint8 PAL_TOVIK_2[48];

} // namespace Tovik

#endif
