#ifndef VELMORA_MAIN_FLOW_H
#define VELMORA_MAIN_FLOW_H

#include "common/array.h"
#include "common/language.h"
#include "common/types.h"

namespace Velmora {

struct GameplayState;

/** Boot parameters that enter the intro chain at their own scene. */
bool isIntroEntryPoint(int bootParam);

/**
 * The intro scenes an entry point plays, in order: the entry's own scene and
 * every later one (0 or any other value: the whole chain). 9010 stands for
 * 9010 followed by 9030; 9110 belongs to the full game only.
 */
Common::Array<uint16> introChainScenes(int entry, bool demo);
/** The state the intro chain hands over to: the chapter-7 bootstrap, or the demo's chapter 4. */
uint16 introChainFinalState(bool demo);

/** How a new game starts. */
enum BootStartKind {
	kBootIntroChain,  ///< the intro chain from `value` (0 = its first scene)
	kBootTableState,  ///< a debug start in the table state `value`
	kBootDemoEnding   ///< the Spanish demo's ending alone; `endCardOnly` picks the end card
};

struct BootStart {
	BootStartKind kind;
	int value;
	bool endCardOnly;
};

/**
 * Decides the start of a new game from the "boot_param" value, warning about
 * values it cannot honour and tracing the ones it can.
 */
BootStart planBootStart(int bootParam, bool demo, Common::Language language);

/**
 * Gives the first player character the items a new game starts with (one
 * more in the demo), replacing whatever the list held, and marks them given.
 */
void giveStartingInventory(GameplayState &state, bool demo);

/**
 * Gives a debug start the first player character's possessions and the
 * story facts the chosen place needs.
 */
void prepareGameplayStateForBootParam(GameplayState &state, int bootParam, bool demo);

/**
 * Where the flow goes after the travel screen closed with `selected`
 * (0xFFFF: nothing chosen, back to the room the trip started from). False
 * when there is nowhere to go; the state is then unchanged.
 */
bool applyTravelSelection(GameplayState &state, uint16 selected);

} // namespace Velmora

#endif
