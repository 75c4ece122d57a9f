/*
 * Debugger commands that hand out inventory items and unlock every chapter. cmdGet needs an
 * inventory, lists the current chapter's items when called with no arguments, and adds items only
 * when the engine could save at that moment. Item ids run from 1 to the inventory's highest id.
 * Two chapter-2 variants also set museum-state entries so the item arrives in a particular state.
 * cmdUnlockChapters raises the stored chapter progress to 6, and does so only for the full game.
 */
#include "dashwick/console.h"

#include "common/str.h"

#include "dashwick/dashwick.h"
#include "dashwick/ui/inventory.h"

#include <cerrno>
#include <cstdlib>

namespace Velmora {

DashwickConsole::DashwickConsole(DashwickEngine *engine) : _engine(engine) {
	registerCmd("get", this, &DashwickConsole::cmdGet);
	registerCmd("unlock", this, &DashwickConsole::cmdUnlockChapters);
}

// Base 0 lets strtoll read "0x13" and "023" as well as "19". errno is cleared first so that an
// ERANGE seen afterwards comes from this parse. Empty text, trailing characters such as "5a" and
// out-of-range values are rejected. The caller checks the item range.
bool parseDashwickItemNumber(const char *text, int64 &value) {
	if (!text || !*text)
		return false;
	errno = 0;
	char *end = nullptr;
	const long long parsed = std::strtoll(text, &end, 0);
	if (end == text || *end != '\0' || errno == ERANGE)
		return false;
	value = parsed;
	return true;
}

void DashwickConsole::printUsage(const char *name) {
	debugPrintf("Usage: %s [item id|all]\n       %s 19 filled (chapter 2)\n       %s 5 recorded (chapter 2, cooled "
	            "battery installed)\n",
	            name, name, name);
}

// The argument forms are: none lists the items, "all" adds every item, an id adds one item, and an
// id followed by a variant name sets up a chapter-2 special state. Any more arguments print the
// usage.
bool DashwickConsole::cmdGet(int argc, const char **argv) {
	if (argc > 3) {
		printUsage(argv[0]);
		return true;
	}
	DashwickInventory *inventory = _engine->inventory();
	if (!inventory) {
		debugPrintf("The inventory is not available yet.\n");
		return true;
	}
	const uint chapter = _engine->state().chapter();
	const uint8 highest = inventory->maxItemId();
	// Listing only needs the inventory to exist. Adding items also requires the idle check below.
	if (argc == 1) {
		printUsage(argv[0]);
		debugPrintf("Chapter %u items (* = already in inventory):\n", chapter);
		for (uint8 item = 1; item <= highest; ++item)
			debugPrintf("%2u %c %s\n", item, inventory->contains(item) ? '*' : ' ', inventory->name(item).encode().c_str());
		return true;
	}
	if (!_engine->canSaveGameStateCurrently()) {
		debugPrintf("Items can only be added during idle gameplay.\n");
		return true;
	}
	if (argc == 2 && Common::String(argv[1]).equalsIgnoreCase("all")) {
		uint added = 0;
		for (uint8 item = 1; item <= highest; ++item)
			added += inventory->add(item, false) ? 1 : 0;
		debugPrintf("Added %u items for chapter %u.\n", added, chapter);
		return true;
	}
	int64 number = 0;
	// The range is checked on the wide value before the uint8 cast, so 256 is rejected instead of
	// wrapping to 0.
	if (!parseDashwickItemNumber(argv[1], number) || number <= 0 || number > highest) {
		debugPrintf("Invalid item '%s'; valid IDs for chapter %u are 1..%u.\n", argv[1], chapter, (uint)highest);
		return true;
	}
	const uint8 item = (uint8)number;
	if (argc == 3) {
		const Common::String variant(argv[2]);
		// Sets museum states 2, 4, 6 and 7 to fixed values, removes item 6 and adds item 5. The
		// order of these steps leaves the inventory in the state the message below describes.
		if (chapter == 2 && item == 5 && variant.equalsIgnoreCase("recorded")) {
			inventory->museumStates[2] = 1;
			inventory->museumStates[4] = 1;
			inventory->museumStates[6] = 3;
			inventory->museumStates[7] = 0;
			inventory->remove(6);
			inventory->add(5, false);
			debugPrintf("The tape recorder now has Susan's recording and the cooled battery installed.\n");
		} else if (chapter == 2 && item == 19 && variant.equalsIgnoreCase("filled")) {
			inventory->museumStates[8] = 1;
			inventory->add(19, false);
			debugPrintf("The filled coffee packet is now in the inventory.\n");
		} else {
			debugPrintf("Supported item variants: 'get 19 filled' and 'get 5 recorded' in chapter 2.\n");
		}
		return true;
	}
	if (!inventory->add(item, false))
		debugPrintf("Item %u is already in the inventory.\n", item);
	else
		debugPrintf("Added item %u: %s.\n", item, inventory->name(item).encode().c_str());
	return true;
}

bool DashwickConsole::cmdUnlockChapters(int argc, const char **argv) {
	if (argc > 1) {
		debugPrintf("Usage: %s\n", argv[0]);
		return true;
	}
	if (_engine->getGameType() != kDashwickFullGame) {
		debugPrintf("Chapter selection is only available in the full game.\n");
		return true;
	}
	// unlockChapter returns early when the stored chapter is already 6, so repeating this command
	// changes nothing.
	_engine->unlockChapter(6);
	debugPrintf("All six chapters are unlocked for this game target.\n");
	debugPrintf("The chapter selection menu is shown when starting the game without --boot-param.\n");
	return true;
}

} // namespace Velmora
