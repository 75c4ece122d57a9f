/*
 * Holds the first game's whole story state: new-game defaults, two owners' inventory lists, their
 * reverse index and panel page, little-endian words stored inside the scene flags, and the panel
 * tile codes. Adding goes through appendInventoryItem. It either refreshes a held item's index
 * entry or appends at count + 1 and moves the page to show the new last item. Removing blanks the
 * item's slot, then compacts the list and rebuilds the reverse index from it. repairInventoryList
 * restores the same invariants after a load and reports whether it changed anything.
 * resetInventoryItemCodes rebuilds one owner's tile row from the fixed tables and scene flag 6.
 */
#include "gameplay_state.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Velmora {

// resetToDefaults zeroes the object with memset and a load copies it as raw bytes, which is only
// defined for a trivially copyable type; a member with a constructor or a virtual method stops the
// build here.
static_assert(std::is_trivially_copyable<GameplayState>::value,
              "GameplayState is copied whole to take a load back");

namespace {

// One sceneFlags entry and its new-game value, written by resetToDefaults after the zeroing.
struct SceneFlagDefault {
	uint16 index;
	uint8 value;
};

// Story facts that do not start at 0 in a new game. 18..25 are the travel
// slots: destination 0 and 5 unlocked, the other six empty.
const SceneFlagDefault kSceneFlagDefaults[] = {
	{19, 5}, {20, 0xFF}, {21, 0xFF}, {22, 0xFF}, {23, 0xFF}, {24, 0xFF}, {25, 0xFF},
	{39, 3}, {127, 1}, {137, 1}, {138, 1}, {143, 1}, {208, 42}, {214, 2},
	{246, 1}, {254, 1}, {255, 1}, {275, 1}, {292, 1}, {295, 1}, {353, 1},
	{385, 1}, {387, 1}, {389, 1}, {391, 4}, {396, 1}, {399, 1}, {401, 1}
};

// One item id and its panel tile code. resetInventoryItemCodes applies these in order onto a row
// first filled with kNoInventoryItemCode; Vuv's table skips 45 and 95, which that function writes
// separately.
struct ItemCode {
	uint8 item;
	uint8 code;
};

// Tile codes of the inventory panel art per item; every item not listed
// cannot be held by that character. Vuv's item 45 and Raz's item 26 are the
// one changing item, whose tile follows the story (changingItemCode).
const ItemCode kVuvItemCodes[] = {
	{1, 9}, {2, 92}, {3, 3}, {4, 4}, {5, 10}, {6, 13}, {7, 71}, {8, 72}, {9, 6}, {10, 7},
	{11, 79}, {12, 80}, {13, 79}, {14, 81}, {15, 80}, {16, 97}, {17, 23}, {18, 106}, {19, 1}, {20, 89},
	{21, 105}, {22, 22}, {23, 94}, {24, 103}, {25, 2}, {26, 83}, {27, 93}, {28, 95}, {29, 5}, {30, 11},
	{31, 51}, {32, 46}, {33, 4}, {34, 0}, {35, 76}, {36, 96}, {37, 21}, {38, 26}, {39, 28}, {40, 38},
	{41, 35}, {42, 40}, {43, 44}, {44, 12}, {46, 39}, {47, 15}, {48, 90}, {49, 34}, {50, 49},
	{51, 25}, {52, 86}, {53, 84}, {54, 43}, {55, 47}, {56, 88}, {57, 33}, {58, 57}, {59, 80}, {60, 58},
	{61, 91}, {62, 68}, {63, 18}, {64, 98}, {65, 63}, {66, 55}, {67, 48}, {68, 66}, {69, 16}, {70, 36},
	{71, 27}, {72, 20}, {73, 56}, {74, 59}, {75, 31}, {76, 102}, {77, 65}, {78, 87}, {79, 67}, {80, 37},
	{81, 29}, {82, 77}, {83, 17}, {84, 32}, {85, 61}, {86, 41}, {87, 73}, {88, 62}, {89, 99}, {90, 74},
	{91, 78}, {92, 100}, {93, 69}, {94, 53}, {96, 82}, {97, 101}, {98, 52}, {99, 107}, {100, 85},
	{101, 75}, {102, 110}, {103, 109}, {104, 108}, {105, 60}, {106, 8}, {107, 54}, {108, 70}
};

// Raz's table skips item 26, whose code resetInventoryItemCodes takes from changingItemCode.
const ItemCode kRazItemCodes[] = {
	{1, 111}, {2, 124}, {5, 122}, {6, 120}, {7, 6}, {8, 118}, {9, 119}, {11, 116}, {12, 113}, {13, 114},
	{15, 112}, {16, 117}, {17, 115}, {19, 121}, {20, 101}, {21, 107}, {22, 85}, {23, 3}, {24, 97}, {25, 38},
	{27, 47}, {28, 63}, {29, 20}, {30, 41}, {31, 74}, {32, 82}, {33, 75}, {34, 123}
};

// The changing item's tile for story states 1..9; every other state shows 104.
const uint8 kChangingItemCodes[9] = {30, 104, 45, 104, 125, 104, 14, 104, 24};

const uint8 kVuvChangingItem = 45;
const uint8 kRazChangingItem = 26;
// Vuv's item 95 swaps to its alternate tile during the story and keeps it.
const uint8 kVuvAlternateTileItem = 95;
// resetInventoryItemCodes reads this value back from Vuv's row before resetting it, and keeps it
// if found.
const uint8 kAlternateTileCode = 64;
// Item 95's tile whenever the row did not already hold 64 at the reset.
const uint8 kStandardTileCode = 50;

bool isOwner(uint8 owner) {
	return owner < kInventoryOwnerCount;
}

// Id 0 is the dead entry of every table, so it is never a real item.
bool isItemId(uint8 item) {
	return item >= 1 && item <= kInventoryMaxItemId;
}

/** The list position holding `item` among 1..count, or 0. */
uint findListPosition(const GameplayState &s, uint8 owner, uint8 item) {
	// The clamp keeps a corrupt count above 120 from reading past the 121-entry row; positions
	// start at 1, so 0 can mean "not found".
	const uint last = std::min<uint>(s.inventoryCounts[owner], kInventoryMaxItemId);
	for (uint pos = 1; pos <= last; ++pos) {
		if (s.inventorySlots[owner][pos] == item)
			return pos;
	}
	return 0;
}

/** Steps 2-4 of adding; true when the item is held afterwards. */
bool appendInventoryItem(GameplayState &s, uint8 owner, uint8 item) {
	// An item already in the list only gets its reverse index refreshed: nothing is appended, the
	// page stays and the changed flag is untouched.
	if (uint pos = findListPosition(s, owner, item)) {
		s.inventorySlotOfItem[owner][item] = (uint8)pos;
		return true;
	}
	// A full list of 120 refuses the item and the caller sees false.
	if (s.inventoryCounts[owner] >= kInventoryMaxItemId)
		return false;
	const uint8 count = (uint8)(s.inventoryCounts[owner] + 1);
	s.inventorySlots[owner][count] = item;
	s.inventoryCounts[owner] = count;
	s.inventorySlotOfItem[owner][item] = count;
	// The page jumps to show the new last item, e.g. the 17th item gives start 9.
	s.inventoryPageStart[owner] = inventoryPageStartForCount(count);
	// Flag 5 makes the panel redraw.
	s.sceneFlags[kFlagInventoryChanged] = 1;
	return true;
}

/** Whether `start` is a page the panel can show for `count` items. */
bool isValidPageStart(uint8 start, uint count) {
	// An empty list accepts either 0 (what resetToDefaults leaves) or 1.
	if (count == 0)
		return start == 0 || start == 1;
	// Only starts one past a multiple of 8 (1, 9, 17, ...) pass. A later page then needs an item
	// at start + 8. For example, with 17 items, 9 passes (9 + 7 < 17) and 17 fails.
	if (start % kInventoryPanelRowLength != 1)
		return false;
	// The panel scrolls down only while the page after it still has items,
	// so a later page always starts on a row that holds one.
	return start == 1 || start + kInventoryPanelRowLength - 1 < count;
}

} // namespace

// Up to 16 items fit a single page starting at 1; beyond that the page is the row pair ending in
// the row that holds the last item.
uint8 inventoryPageStartForCount(uint count) {
	if (count <= kInventoryPanelPositions)
		return 1;
	// For 20 items: (20 - 1 - 8) / 8 * 8 + 1 = 9, so the page shows positions 9..24 and its second
	// row holds 17..20.
	const uint rowPairEnd = count - 1 - kInventoryPanelRowLength;
	return (uint8)(rowPairEnd / kInventoryPanelRowLength * kInventoryPanelRowLength + 1);
}

uint8 changingItemCode(uint8 state) {
	// States 1..9 index the table at state - 1, so state 3 gives 45 and state 2 gives 104; 0 and
	// values above 9 also give 104.
	if (state >= 1 && state <= ARRAYSIZE(kChangingItemCodes))
		return kChangingItemCodes[state - 1];
	return 104;
}

void GameplayState::resetToDefaults() {
	// The zeroing gives every field not set below a value of 0, including counts, lists, page
	// starts and the action tables.
	std::memset(static_cast<void *>(this), 0, sizeof(*this));
	savedActorFacing = 1;
	scene9140NextState = 1000;
	// Every item starts as one the owner cannot hold until resetInventoryItemCodes fills that
	// owner's row.
	std::memset(inventoryItemCodes, kNoInventoryItemCode, sizeof(inventoryItemCodes));
	// Applied after the memset, so these are the only nonzero scene flags of a new game.
	for (const SceneFlagDefault &d : kSceneFlagDefaults)
		sceneFlags[d.index] = d.value;
	musicEnabled = true;
	sfxEnabled = true;
	musicVolume = 200;
	sfxVolume = 200;
	speechVolume = 200;
	textSpeed = 200;
	speechTextMode = 1;
}

bool GameplayState::holdsInventoryItem(uint8 owner, uint8 item) const {
	return isOwner(owner) && isItemId(item) && findListPosition(*this, owner, item) != 0;
}

// Bad owner or id is ignored, and a full list is ignored too, since the append result is dropped.
void GameplayState::addInventoryItem(uint8 owner, uint8 item) {
	if (!isOwner(owner) || !isItemId(item))
		return;
	appendInventoryItem(*this, owner, item);
}

void GameplayState::removeInventoryItem(uint8 owner, uint8 item) {
	if (!isOwner(owner) || item > kInventoryMaxItemId)
		return;
	// The reverse index is tried first and checked against the list; a stale or out-of-range entry
	// falls back to the linear search.
	uint pos = inventorySlotOfItem[owner][item];
	if (pos > kInventoryMaxItemId || inventorySlots[owner][pos] != item)
		pos = item != 0 ? findListPosition(*this, owner, item) : 0;
	// An item not held changes nothing, and the changed flag is not set.
	if (pos == 0)
		return;
	inventorySlots[owner][pos] = 0;
	inventorySlotOfItem[owner][item] = 0;

	// Compact the list; ids that are 0 or out of range are dropped with the gap.
	const uint oldCount = std::min<uint>(inventoryCounts[owner], kInventoryMaxItemId);
	// The whole reverse index is cleared and rebuilt from the compacted list, so stale entries for
	// other items go too.
	std::memset(inventorySlotOfItem[owner], 0, kInventoryTableSize);
	uint write = 1;
	// For example, with list 4, 7, 9 and 7 removed, slot 2 is already 0. The loop writes 4 at 1
	// and 9 at 2, slot 3 is zeroed below, and the count becomes 2.
	for (uint read = 1; read <= oldCount; ++read) {
		const uint8 id = inventorySlots[owner][read];
		if (!isItemId(id))
			continue;
		inventorySlots[owner][write] = id;
		inventorySlotOfItem[owner][id] = (uint8)write;
		++write;
	}
	for (uint p = write; p <= oldCount; ++p)
		inventorySlots[owner][p] = 0;
	inventoryCounts[owner] = (uint8)(write - 1);
	// The page is always recomputed to show the new last item, not kept where the player left it.
	inventoryPageStart[owner] = inventoryPageStartForCount(inventoryCounts[owner]);
	sceneFlags[kFlagInventoryChanged] = 1;
}

// Out-of-range values are reset to the new-game values 1, 0 and 0, not clipped to the maximum.
void GameplayState::clampSavedPoseFields() {
	if (savedActorFacing > kMaxActorFacing)
		savedActorFacing = 1;
	if (savedActorCel > kMaxActorWalkCel)
		savedActorCel = 0;
	if (savedViewportX > kMaxViewportX)
		savedViewportX = 0;
}

bool GameplayState::repairInventoryList(uint8 owner) {
	if (!isOwner(owner))
		return false;
	// Copies of the old row, index, count and start let the rebuild happen in place and still be
	// compared afterwards.
	uint8 oldSlots[kInventoryTableSize];
	uint8 oldIndex[kInventoryTableSize];
	std::memcpy(oldSlots, inventorySlots[owner], sizeof(oldSlots));
	std::memcpy(oldIndex, inventorySlotOfItem[owner], sizeof(oldIndex));
	const uint8 oldCount = inventoryCounts[owner];
	const uint8 oldStart = inventoryPageStart[owner];

	const uint last = std::min<uint>(oldCount, kInventoryMaxItemId);
	uint8 *slots = inventorySlots[owner];
	uint8 *index = inventorySlotOfItem[owner];
	std::memset(index, 0, kInventoryTableSize);
	uint write = 1;
	for (uint read = 1; read <= last; ++read) {
		const uint8 id = oldSlots[read];
		// Only the first occurrence of an id survives, because its index entry is already set when
		// a later copy comes. For example, list 3, 0, 3, 130, 8 with count 5 becomes 3, 8 with
		// count 2.
		if (!isItemId(id) || index[id] != 0)
			continue;
		slots[write] = id;
		index[id] = (uint8)write;
		++write;
	}
	const uint count = write - 1;
	// Zeroes from the first unused position to the row end, which also clears junk that sat past
	// the old count.
	std::memset(&slots[write], 0, kInventoryTableSize - write);
	// The loop never writes entry 0, so it is cleared separately in case a load put a value there.
	slots[0] = 0;
	inventoryCounts[owner] = (uint8)count;
	// A page the panel could have scrolled to stays; anything else shows the last items.
	if (!isValidPageStart(oldStart, count))
		inventoryPageStart[owner] = inventoryPageStartForCount(count);

	// Any difference in count, page, row or index counts as a repair.
	return oldCount != inventoryCounts[owner] || oldStart != inventoryPageStart[owner] ||
	       std::memcmp(oldSlots, slots, kInventoryTableSize) != 0 ||
	       std::memcmp(oldIndex, index, kInventoryTableSize) != 0;
}

uint16 GameplayState::sceneFlagWord(uint index) const {
	// The last usable index is 401, so index + 1 stays within the 403 entries; beyond it reads
	// give 0 and writes do nothing.
	if (index >= kSceneFlagCount - 1)
		return 0;
	// For example, entries 0x34 at index and 0x12 at index + 1 read as 0x1234.
	return (uint16)(sceneFlags[index] | (sceneFlags[index + 1] << 8));
}

void GameplayState::setSceneFlagWord(uint index, uint16 value) {
	if (index >= kSceneFlagCount - 1)
		return;
	sceneFlags[index] = (uint8)(value & 0xFF);
	sceneFlags[index + 1] = (uint8)(value >> 8);
}

bool addInventoryItemIfMissing(GameplayState &state, uint8 owner, uint8 item) {
	// The explicit holds check makes an already held item return false, where appendInventoryItem
	// alone would report true.
	if (!isOwner(owner) || !isItemId(item) || state.holdsInventoryItem(owner, item))
		return false;
	return appendInventoryItem(state, owner, item);
}

void resetInventoryItemCodes(GameplayState &state, uint8 owner) {
	if (!isOwner(owner))
		return;
	uint8 *codes = state.inventoryItemCodes[owner];
	// Read before the row is reset, so once item 95 has tile 64 it keeps it across every later
	// reset.
	const bool hadAlternateTile = codes[kVuvAlternateTileItem] == kAlternateTileCode;
	std::memset(codes, kNoInventoryItemCode, kInventoryTableSize);
	// The story state in flag 6 picks the changing item's tile, which goes to Vuv's 45 or Raz's
	// 26.
	const uint8 changing = changingItemCode(state.sceneFlags[kFlagChangingItemState]);
	if (owner == kOwnerVuv) {
		for (const ItemCode &c : kVuvItemCodes)
			codes[c.item] = c.code;
		codes[kVuvChangingItem] = changing;
		codes[kVuvAlternateTileItem] = hadAlternateTile ? kAlternateTileCode : kStandardTileCode;
	} else {
		// Only owner 1 reaches this branch, since isOwner admits just 0 and 1.
		for (const ItemCode &c : kRazItemCodes)
			codes[c.item] = c.code;
		codes[kRazChangingItem] = changing;
	}
}

} // namespace Velmora
