#ifndef VELMORA_SCENES_INVENTORY_ACTION_TABLES_H
#define VELMORA_SCENES_INVENTORY_ACTION_TABLES_H

#include "common/types.h"

namespace Velmora {

struct GameplayState;

/** Where each player character's tables start inside RESOURCE.000 entry 50. */
static const uint32 kFirstCharacterActionTableOffset = 0;
static const uint32 kSecondCharacterActionTableOffset = 60500;
/** Bytes of one character's three tables: 968 + 2 x 14,641 uint16 values. */
static const uint32 kInventoryActionTableBytes = 60500;

/**
 * Reads one player character's inventory action tables from RESOURCE.000
 * (entry 50, plus `tableOffset`) into the gameplay state and marks them
 * loaded (`sceneFlags` entry 1). On any failure it warns, naming the file,
 * returns false and leaves the state as it was.
 */
bool loadInventoryActionTables(GameplayState &state, uint32 tableOffset);

} // namespace Velmora

#endif
