#ifndef TOVIK_WALK_TABLES_H
#define TOVIK_WALK_TABLES_H

#include "common/types.h"

namespace Tovik {

/** The hero's image width (1-30 columns) for scale s at index s - 1. */
extern const uint8 kWalkWidthScaleTable[50];
/** The mean horizontal step of scale s at index s - 1, in pixels. */
extern const float kWalkScaleSpeedTable[50];

/**
 * The scaling tables as one block of 2,356 bytes, laid out as the game
 * addresses it: row maps (0-1275), column maps (1276-1741), the row-map
 * offsets (1742-1843), the column-map offsets (1844-1905), the horizontal
 * steps of scale s at frame f at 1897 + 8 s + f, the vertical steps at 2305 + s.
 */
const uint8 *walkScaleTable();

/** Source row (0-49) of scaled row `row` of scale `scale` (1-50). */
int walkRowMap(int scale, int row);
/** Source column (0-29) of scaled column `column` of width `width` (1-30). */
int walkColumnMap(int width, int column);
/** Horizontal step of scale `scale` at walk frame `frame` (the game's own lookup, frame 0 included). */
int walkHorizontalStep(int scale, int frame);
/** Vertical step of scale `scale`. */
int walkVerticalStep(int scale);

} // namespace Tovik

#endif
