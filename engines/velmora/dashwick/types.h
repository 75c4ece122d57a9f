#ifndef VELMORA_DASHWICK_TYPES_H
#define VELMORA_DASHWICK_TYPES_H

#include "common/types.h"

namespace Velmora {

/** Which release of the second game runs. */
enum DashwickGameType {
	kDashwickShackDemo = 0,
	kDashwickMuseumDemo = 1,
	kDashwickFullGame = 2
};

// Custom engine actions of the second game's keymap.
enum DashwickAction {
	kDashwickActionScrollLeft = 0,
	kDashwickActionScrollRight = 1,
	kDashwickActionScrollStart = 2,
	kDashwickActionScrollEnd = 3,
	kDashwickActionCancel = 4,
	kDashwickActionSkipLine = 5,
	kDashwickActionInventory = 6,
	kDashwickActionCycle = 7,
	kDashwickActionGameMenu = 8
};

/** The verb a click carries: look, or one of the use forms; walk is what skippable exits answer to. */
enum DashwickVerb : uint32 {
	kDashwickVerbNone = 0,
	kDashwickVerbLook = 1,
	kDashwickVerbUse = 2,
	kDashwickVerbTalk = 3,
	kDashwickVerbWalk = 4
};

} // namespace Velmora

#endif
