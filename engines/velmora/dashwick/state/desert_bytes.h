#ifndef VELMORA_DASHWICK_STATE_DESERT_BYTES_H
#define VELMORA_DASHWICK_STATE_DESERT_BYTES_H

#include "common/types.h"

namespace Velmora {

// Bytes of the `desert` story part that more than one place reads or writes.

/**
 * The passage of room 5020 (hotspot 6) was taken once. Room 5020 sets it;
 * the exit skipping of room 5020's hotspot 6 and of the shack's hatch reads it.
 */
static const uint kDesertPassageUsed = 1;

/** The hero has reviewed his plan (item 23) once; the desert's plan review sets it. */
static const uint kDesertPlanReviewed = 52;

} // namespace Velmora

#endif
