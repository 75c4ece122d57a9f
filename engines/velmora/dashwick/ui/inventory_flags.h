#ifndef VELMORA_DASHWICK_UI_INVENTORY_FLAGS_H
#define VELMORA_DASHWICK_UI_INVENTORY_FLAGS_H

#include "common/types.h"

namespace Velmora {

// Story bytes of the save state that the inventory's replies and
// combinations read. Rooms set them; the inventory never writes them.

/** `hospital` byte: the hero has learnt what the chapter-1 item 19 is for. */
static const uint kHospitalItem19ReplyFlag = 19;
/**
 * `desert` byte: the line the chapter-3 item 26 is examined with. No room of
 * the desert writes this byte; in particular it is not the byte the plan
 * review sets (`kDesertPlanReviewed`), which says nothing about item 26.
 */
static const uint kDesertItem26ReplyFlag = 50;
/** `town` bytes: the line of the town's item 27, and the three steps of the stone's story. */
static const uint kTownItem27ReplyFlag = 91;
static const uint kTownStoneFlagA = 49;
static const uint kTownStoneFlagB = 50;
static const uint kTownStoneFlagC = 52;

} // namespace Velmora

#endif
