#ifndef VELMORA_DASHWICK_STARTUP_H
#define VELMORA_DASHWICK_STARTUP_H

#include "common/types.h"

#include "dashwick/dashwick.h"

namespace Velmora {

/** The room a new game of `type` starts in. */
uint16 dashwickFirstRoom(DashwickGameType type);

/**
 * A whole decimal integer with an optional sign, parsed 64 bits wide; false
 * when nothing was parsed, characters are left over or it overflows.
 */
bool parseDashwickNumber(const char *text, int64 &value);

/** The room that a debug start "boot_param" value `b` selects; `room` when it selects none. */
uint16 dashwickBootRoom(DashwickGameType type, int64 b, uint16 room);

} // namespace Velmora

#endif
