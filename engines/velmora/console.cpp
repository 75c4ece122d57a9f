/*
 * Debugger commands that edit the live GameplayState in place. cmdGet normalises the active owner,
 * resets that owner's item codes, then hands off to one of four give paths. Two of those paths
 * rebuild or extend the inventory tables. The other two pick item sets from scene flags, giving an
 * item only while its flag still has its unset or early value. cmdSolve turns the current gameplay
 * state into a scene number and sets the flags that finish that scene's puzzle, or asks the engine
 * to replay the room.
 */
#include "console.h"

#include "common/str.h"

#include "gameplay_state.h"
#include "scene_table.h"
#include "velmora.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Velmora {

const uint8 kFrankensteinPartItems[3] = {48, 66, 76};
// Order matters: giveFrankensteinItems fills missing ceremony items in this order and stops at
// five.
const uint8 kCeremonyItems[5] = {68, 62, 56, 93, 87};

namespace {

// Story facts the item sets depend on, named after the room that owns them.
const uint kFlagRoom3010Lab = 32;
const uint kFlagRoom3040 = 34;
const uint kFlagRoom2050Scarab = 15;
const uint kFlagRoom3070Shared = 16;
const uint kFlagRoom3070PartsStage = 54;   // 0 .. 2
const uint kFlagRoom3070CeremonyCount = 58; // counts towards the five ceremony items
const uint kFlagRoom2040Stage = 151;       // 0 .. 3
const uint kFlagRoom2040 = 150;
const uint kFlagSphinxEntrance = 153;      // 2 = the entrance is open
const uint kFlagRoom2020 = 134;

// Scenes with a puzzle solver.
const int kGlobeScene = 3060;
const uint kFlagGlobeSolved = 37;
const int kInterruptionScene = 6090;
const int kMuralScene = 2050;

// Writes the solved permutation over kMuralTileCount + 1 bytes from kFlagMuralPermutation: byte 0
// is 0 and each place p holds p, so with four tiles the bytes read 0,1,2,3,4.
void writeSolvedMural(GameplayState &st) {
	uint8 *mural = &st.sceneFlags[kFlagMuralPermutation];
	mural[0] = 0;
	for (uint place = 1; place <= kMuralTileCount; ++place)
		mural[place] = (uint8)place;
}

} // namespace

bool parseConsoleItemNumber(const char *text, int64 &value) {
	if (!text || !*text)
		return false;
	// strtoll sets errno only on a range error, so a stale ERANGE left from earlier would
	// otherwise reject a valid number.
	errno = 0;
	char *end = nullptr;
	const long long parsed = std::strtoll(text, &end, 0);
	// Examples: "0x10" gives 16, "010" gives 8, "12abc" fails because end stops at 'a', "-1" fails
	// on the sign check, and an empty string was rejected above.
	if (end == text || *end != '\0' || errno == ERANGE || parsed < 0)
		return false;
	value = parsed;
	return true;
}

Console::Console(VelmoraEngine *engine) : _engine(engine) {
	registerCmd("get", WRAP_METHOD(Console, cmdGet));
	registerCmd("solve", WRAP_METHOD(Console, cmdSolve));
}

Console::~Console() {}

bool Console::cmdGet(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Usage: %s <item id|all|frankie|karnak>\n", argv[0]);
		return true;
	}
	GameplayState &st = _engine->gameplayState();
	// An owner out of range is read as Vuv, as the gameplay loop reads it, and
	// written back so that the panel and the rooms agree.
	if (st.inventoryOwner > kOwnerRaz)
		st.inventoryOwner = kOwnerVuv;
	const uint8 owner = st.inventoryOwner;
	// giveAllItems and giveOneItem read inventoryItemCodes after this call, so it must come before
	// the dispatch.
	resetInventoryItemCodes(st, owner);

	const Common::String what(argv[1]);
	if (what.equalsIgnoreCase("all"))
		giveAllItems(owner);
	else if (what.equalsIgnoreCase("frankie"))
		giveFrankensteinItems(owner);
	else if (what.equalsIgnoreCase("karnak") || what.equalsIgnoreCase("karnac"))
		giveKarnakItems(owner);
	else
		giveOneItem(owner, argv[1], argv[0]);
	return true;
}

// Rebuilds the list from scratch in ascending item id order. inventorySlots holds the items in
// slots 1..count and inventorySlotOfItem is its inverse. For example, if only items 3 and 7 have
// codes: slots[1]=3, slots[2]=7, slotOfItem[3]=1, slotOfItem[7]=2, count 2.
void Console::giveAllItems(uint8 owner) {
	GameplayState &st = _engine->gameplayState();
	std::fill_n(st.inventorySlots[owner], kInventoryTableSize, 0);
	std::fill_n(st.inventorySlotOfItem[owner], kInventoryTableSize, 0);
	uint count = 0;
	for (uint item = 1; item <= kInventoryMaxItemId; ++item) {
		if (st.inventoryItemCodes[owner][item] == kNoInventoryItemCode)
			continue;
		++count;
		st.inventorySlots[owner][count] = (uint8)item;
		st.inventorySlotOfItem[owner][item] = (uint8)count;
	}
	st.inventoryCounts[owner] = (uint8)count;
	// The panel opens on the first page so the whole list can be scrolled through.
	st.inventoryPageStart[owner] = 1;
	st.sceneFlags[kFlagInventoryChanged] = 1;
	debugPrintf("Added %u inventory items with resource pages to owner %u\n", count, (uint)owner);
}

void Console::giveOneItem(uint8 owner, const char *text, const char *commandName) {
	int64 value = 0;
	if (!parseConsoleItemNumber(text, value)) {
		debugPrintf("Invalid inventory item id '%s'\n", text);
		debugPrintf("Usage: %s <item id|all|frankie|karnak>\n", commandName);
		return;
	}
	// Checked on the full width before it is narrowed to an item id.
	if (value < 1 || value > kInventoryMaxItemId) {
		debugPrintf("Inventory item id %lld is out of range; valid range is 1..%u\n", (long long)value,
		            (uint)kInventoryMaxItemId);
		return;
	}
	GameplayState &st = _engine->gameplayState();
	const uint8 item = (uint8)value;
	if (st.inventoryItemCodes[owner][item] == kNoInventoryItemCode) {
		debugPrintf("Inventory item %u does not belong to owner %u or has no resource page\n", (uint)item, (uint)owner);
		return;
	}
	// A held item is reported and left alone, so it is never added a second time.
	if (st.holdsInventoryItem(owner, item)) {
		debugPrintf("Inventory owner %u already has item %u\n", (uint)owner, (uint)item);
		return;
	}
	st.addInventoryItem(owner, item);
	// addInventoryItem reports nothing here, so success is read back through holdsInventoryItem.
	if (st.holdsInventoryItem(owner, item))
		debugPrintf("Added inventory item %u to owner %u\n", (uint)item, (uint)owner);
	else
		debugPrintf("Could not add inventory item %u to owner %u\n", (uint)item, (uint)owner);
}

void Console::giveFrankensteinItems(uint8 owner) {
	if (owner != kOwnerVuv) {
		debugPrintf("Frankenstein revival items can only be given to Vuv\n");
		return;
	}
	GameplayState &st = _engine->gameplayState();
	const uint8 *flags = st.sceneFlags;
	uint added = 0;
	// Counts only the items that addInventoryItemIfMissing reports as added, so items already held
	// do not inflate the total.
	auto give = [&](uint8 item) {
		if (addInventoryItemIfMissing(st, kOwnerVuv, item))
			++added;
	};

	// Items 91, 5 and 39 are tried whatever the flags say.
	give(91);
	if (flags[kFlagRoom3010Lab] == 0) {
		if (flags[kFlagRoom3040] == 0)
			give(10);
		give(31);
	}
	if (flags[kFlagRoom3070Shared] == 0)
		give(51);
	if (flags[kFlagRoom3070PartsStage] == 0) {
		for (uint8 item : kFrankensteinPartItems)
			give(item);
	}
	if (flags[kFlagRoom3070PartsStage] < 2)
		give(37);

	// Only as many ceremony items as the ceremony still lacks.
	uint have = flags[kFlagRoom3070CeremonyCount] > 4 ? 5 : flags[kFlagRoom3070CeremonyCount];
	for (uint8 item : kCeremonyItems) {
		if (st.holdsInventoryItem(kOwnerVuv, item))
			++have;
	}
	for (uint8 item : kCeremonyItems) {
		if (have >= 5)
			break;
		if (addInventoryItemIfMissing(st, kOwnerVuv, item)) {
			++added;
			++have;
		}
	}

	give(5);
	give(39);
	debugPrintf("Added %u inventory items needed for Frankenstein's revival\n", added);
}

void Console::giveKarnakItems(uint8 owner) {
	if (owner != kOwnerVuv) {
		debugPrintf("Sphinx and Karnak ceremony items can only be given to Vuv\n");
		return;
	}
	GameplayState &st = _engine->gameplayState();
	uint8 *flags = st.sceneFlags;
	uint added = 0;
	auto give = [&](uint8 item) {
		if (addInventoryItemIfMissing(st, kOwnerVuv, item))
			++added;
	};

	if (flags[kFlagRoom2040Stage] == 0)
		give(80);
	if (flags[kFlagRoom2040Stage] < 2)
		give(43);
	if (flags[kFlagRoom2040] == 0)
		give(38);
	if (flags[kFlagMuralWorked] == 0) {
		give(60);
		if (flags[kFlagRoom2050Scarab] == 0)
			give(67);
	}
	give(18);
	give(42);
	give(90);
	if (flags[kFlagRoom2020] == 0)
		give(44);

	// Raised only when below 2, so a higher stage is never lowered; the second message appears
	// only when the flag was changed.
	const bool openEntrance = flags[kFlagSphinxEntrance] < 2;
	if (openEntrance)
		flags[kFlagSphinxEntrance] = 2;
	debugPrintf("Added %u inventory items needed for the sphinx and Karnak ceremony\n", added);
	if (openEntrance)
		debugPrintf("Enabled the sphinx entrance without the prerequisite conversations\n");
}

bool Console::cmdSolve(int argc, const char **argv) {
	if (argc != 1) {
		debugPrintf("Usage: %s\n", argv[0]);
		return true;
	}
	GameplayState &st = _engine->gameplayState();
	// A negative result means the state is not a gameplay scene; that case is handled by the
	// branch for scene < 0.
	const int scene = gameplaySceneNumberForState(st.gameplayState);

	if (scene == kGlobeScene) {
		if (st.sceneFlags[kFlagGlobeSolved] == 0) {
			st.sceneFlags[kFlagGlobeSolved] = 1;
			// The room is entered again so that it draws the open passage.
			_engine->requestLeaveCurrentFlow();
			debugPrintf("Solved the scene 3060 globe puzzle; close the debugger to refresh the scene\n");
		} else {
			debugPrintf("The secret passage to Frankie's laboratory is already open\n");
		}
	} else if (scene == kInterruptionScene) {
		// No flag changes here; the engine is given the scene number and plays the sequence once
		// the console closes.
		_engine->setDebugSolveSceneNumber((uint16)kInterruptionScene);
		debugPrintf("Scheduled the scene 6090 interruption; close the debugger to play it\n");
	} else if (scene == kMuralScene) {
		uint8 &progress = st.sceneFlags[kFlagMuralProgress];
		// Read before the mural is rewritten, so it reflects the puzzle as it was before this
		// command.
		const bool alreadySolved = progress >= 2 && st.sceneFlags[kFlagMuralWorked] != 0;
		writeSolvedMural(st);
		// Progress 1 or 3 becomes 3, and any other value becomes 2. Either way it is at least 2,
		// matching the alreadySolved test.
		progress = (progress == 1 || progress == 3) ? 3 : 2;
		if (alreadySolved)
			debugPrintf("The scene 2050 scarab mural is already solved\n");
		else
			debugPrintf("Solved the scene 2050 scarab mural; close the debugger to play the completion sequence\n");
	} else if (scene < 0) {
		debugPrintf("State 0x%04x does not belong to a gameplay scene\n", (uint)st.gameplayState);
	} else {
		debugPrintf("No puzzle solver is available for scene %d\n", scene);
	}
	return true;
}

} // namespace Velmora
