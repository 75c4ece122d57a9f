#ifndef VELMORA_ROOMS_SHARED_ACTIONS_H
#define VELMORA_ROOMS_SHARED_ACTIONS_H

#include "common/types.h"

#include "rooms/gameplay_loop.h"

namespace Velmora {

class VelmoraEngine;

/*
 * The responses every room shares: the player characters' remarks about
 * their items and verbs, item combinations, and the item uses that open the
 * travel map, a still or the tape recording. A room handles its own ids
 * (from 301) first; whatever it leaves comes here. Each entry point answers
 * true when it took the action. Inventory owner 0 is Vuv, 1 is Raz; any
 * other owner is never handled.
 */

/** Owner 0 goes through the owner-0 action and remark tables, owner 1 through its own table. */
bool dispatchSharedAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId, uint8 owner);
/** The owner-0 item combinations and item uses (ids 55..239); other ids go on to the remarks. */
bool dispatchRonAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId, uint8 owner);
/** The owner-0 remarks (ids 0..238, without the ids of the action table). */
bool dispatchRonSpeechAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate, uint16 actionId);
/** An inventory-panel click without a held item. */
bool dispatchInventoryFixedAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate,
                                  const GameplayLoopCursorState &state);
/** An inventory-panel click with a held item. */
bool dispatchInventoryRelationAction(VelmoraEngine *engine, GameplayLoopDelegate *delegate,
                                     const GameplayLoopCursorState &state);

} // namespace Velmora

#endif
