/*
 * Tests GameplayState's new-game defaults and its inventory bookkeeping. Each owner has a slot
 * list, a reverse index and a page start. The slot list keeps position 0 empty and holds items at
 * positions 1 to count. The reverse index maps an item to its 1-based position, and the page start
 * moves in rows of 8. Adding, removing and repairing must keep these consistent, and must mark the
 * panel changed only when the list really changes. Owners above 1 and items outside 1 to 120 are
 * ignored, which byte-wise comparison with another state proves.
 */
#include <gtest/gtest.h>

#include "gameplay_state.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Velmora {
namespace {

// Default-constructed state on the heap, treated by every test as a new game.
std::unique_ptr<GameplayState> freshState() {
	return std::unique_ptr<GameplayState>(new GameplayState());
}

/** Owner `o` holds exactly `items`, in order, with a consistent reverse index. */
void expectList(const GameplayState &s, uint8 o, const std::vector<uint8> &items) {
	// Position 0 must stay 0 and positions past the list must be zero. Each item's reverse entry
	// must be its 1-based position, or 0 when not held; for example, {40, 7} requires 1 for item
	// 40 and 2 for item 7.
	ASSERT_EQ(s.inventoryCounts[o], items.size());
	EXPECT_EQ(s.inventorySlots[o][0], 0);
	for (uint p = 1; p < kInventoryTableSize; ++p) {
		const uint8 expected = p <= items.size() ? items[p - 1] : 0;
		EXPECT_EQ(s.inventorySlots[o][p], expected) << "position " << p;
	}
	for (uint item = 0; item < kInventoryTableSize; ++item) {
		uint8 expected = 0;
		for (uint p = 0; p < items.size(); ++p) {
			if (items[p] == item)
				expected = (uint8)(p + 1);
		}
		EXPECT_EQ(s.inventorySlotOfItem[o][item], expected) << "item " << item;
	}
}

// Appends items 1 to count in order, so position p holds item p.
void fill(GameplayState &s, uint8 o, uint count) {
	for (uint i = 1; i <= count; ++i)
		s.addInventoryItem(o, (uint8)i);
}

TEST(VelmoraGameplayState, DefaultsOfANewGame) {
	auto s = freshState();
	EXPECT_EQ(s->gameplayState, 0);
	EXPECT_EQ(s->savedActorFacing, 1);
	EXPECT_EQ(s->scene9140NextState, 1000);
	EXPECT_EQ(s->inventoryCounts[0], 0);
	EXPECT_EQ(s->inventoryPageStart[0], 0);
	for (uint o = 0; o < kInventoryOwnerCount; ++o) {
		for (uint i = 0; i < kInventoryTableSize; ++i)
			EXPECT_EQ(s->inventoryItemCodes[o][i], kNoInventoryItemCode);
	}
	// The travel view's seven non-zero bytes are the extra seven counted among the scene flags
	// below.
	const uint8 travel[8] = {0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	EXPECT_EQ(std::memcmp(s->travelDestinationSlots(), travel, 8), 0);
	EXPECT_TRUE(s->musicEnabled);
	EXPECT_TRUE(s->sfxEnabled);
	EXPECT_FALSE(s->audioTestEnabled);
	EXPECT_EQ(s->musicVolume, 200);
	EXPECT_EQ(s->sfxVolume, 200);
	EXPECT_EQ(s->speechVolume, 200);
	EXPECT_EQ(s->textSpeed, 200);
	EXPECT_EQ(s->speechTextMode, 1);

	const struct { uint index; uint8 value; } nonZero[] = {
		{39, 3}, {127, 1}, {137, 1}, {138, 1}, {143, 1}, {208, 42}, {214, 2}, {246, 1}, {254, 1}, {255, 1},
		{275, 1}, {292, 1}, {295, 1}, {353, 1}, {385, 1}, {387, 1}, {389, 1}, {391, 4}, {396, 1}, {399, 1}, {401, 1}};
	// Counts every non-zero scene flag, so any unlisted non-zero default also fails the test.
	uint nonZeroFlags = 0;
	for (uint i = 0; i < kSceneFlagCount; ++i)
		nonZeroFlags += s->sceneFlags[i] != 0;
	EXPECT_EQ(nonZeroFlags, ARRAYSIZE(nonZero) + 7); // plus the seven travel slots 19..25
	for (const auto &d : nonZero)
		EXPECT_EQ(s->sceneFlags[d.index], d.value) << "entry " << d.index;
}

// resetToDefaults must leave the object byte-identical to a new one, across the inventory, scene
// flags and relation tables. memcmp compares every byte of the object.
TEST(VelmoraGameplayState, ResetForgetsEverything) {
	auto s = freshState();
	fill(*s, 1, 30);
	s->gameplayState = 4010;
	s->sceneFlags[300] = 9;
	s->inventoryRelationActions2[14640] = 77;
	s->resetToDefaults();
	auto fresh = freshState();
	EXPECT_EQ(std::memcmp(static_cast<const void *>(s.get()), static_cast<const void *>(fresh.get()), sizeof(GameplayState)), 0);
}

// The start is 1 for up to 16 items, then the first item of the second-to-last row of 8. For
// example, 33 items fill rows starting at 1, 9, 17, 25 and 33, so the start is 25.
TEST(VelmoraGameplayState, PageStartFollowsTheCount) {
	const struct { uint count; uint8 start; } cases[] = {
		{0, 1}, {1, 1}, {16, 1}, {17, 9}, {24, 9}, {25, 17}, {32, 17}, {33, 25}, {120, 105}};
	for (const auto &c : cases)
		EXPECT_EQ(inventoryPageStartForCount(c.count), c.start) << c.count << " items";

	auto s = freshState();
	// addInventoryItem recomputes the page start after every add.
	for (uint n = 1; n <= 120; ++n) {
		s->addInventoryItem(0, (uint8)n);
		EXPECT_EQ(s->inventoryPageStart[0], inventoryPageStartForCount(n));
	}
}

// Items append in call order and set the panel-changed flag.
TEST(VelmoraGameplayState, AddingAppendsOnceAndMarksThePanel) {
	auto s = freshState();
	s->addInventoryItem(1, 40);
	s->addInventoryItem(1, 7);
	expectList(*s, 1, {40, 7});
	EXPECT_EQ(s->inventoryPageStart[1], 1);
	EXPECT_EQ(s->sceneFlags[kFlagInventoryChanged], 1);
	EXPECT_TRUE(s->holdsInventoryItem(1, 7));
	EXPECT_FALSE(s->holdsInventoryItem(0, 7));

	// Adding a held item only repairs its reverse index.
	s->sceneFlags[kFlagInventoryChanged] = 0;
	// A wrong reverse entry for a held item is rewritten to its real position. No slot moves and
	// the flag stays clear.
	s->inventorySlotOfItem[1][7] = 99;
	s->addInventoryItem(1, 7);
	expectList(*s, 1, {40, 7});
	EXPECT_EQ(s->sceneFlags[kFlagInventoryChanged], 0);
}

// Adding 120 down to 1 fills the list with every item id, and 60, once removed and re-added, sits
// last at slot 120. Zeroing that slot erases 60 from the list, yet the full count alone still
// blocks adding it.
TEST(VelmoraGameplayState, FullListTakesNothingMore) {
	auto s = freshState();
	// Items 1..120 in a different order so a full list holds every id.
	for (uint n = 120; n >= 1; --n)
		s->addInventoryItem(0, (uint8)n);
	ASSERT_EQ(s->inventoryCounts[0], 120);
	s->removeInventoryItem(0, 60);
	EXPECT_TRUE(addInventoryItemIfMissing(*s, 0, 60));
	EXPECT_FALSE(addInventoryItemIfMissing(*s, 0, 60));
	s->inventorySlots[0][120] = 0; // a full count whose last slot is damaged
	EXPECT_FALSE(addInventoryItemIfMissing(*s, 0, 60));
	EXPECT_EQ(s->inventoryCounts[0], 120);
}

// Removal shifts later items down one position and recomputes the start. For example, 17 items
// have start 9, and after a removal 16 items give 1.
TEST(VelmoraGameplayState, RemovingClosesTheGap) {
	auto s = freshState();
	s->addInventoryItem(0, 5);
	s->sceneFlags[kFlagInventoryChanged] = 0;
	s->removeInventoryItem(0, 5);
	expectList(*s, 0, {});
	EXPECT_EQ(s->inventoryPageStart[0], 1);
	EXPECT_EQ(s->sceneFlags[kFlagInventoryChanged], 1);

	fill(*s, 0, 17);
	s->removeInventoryItem(0, 3);
	expectList(*s, 0, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
	EXPECT_EQ(s->inventoryPageStart[0], 1);

	// Not held: nothing moves and the panel is not marked.
	s->sceneFlags[kFlagInventoryChanged] = 0;
	s->removeInventoryItem(0, 3);
	EXPECT_EQ(s->inventoryCounts[0], 16);
	EXPECT_EQ(s->sceneFlags[kFlagInventoryChanged], 0);
}

// Positions 1 to 6 hold 9, 0, 14, 200, 21, 0. Removing 14 must compact the list to {9, 21},
// dropping zeros and the out-of-range 200, and must not rely on the wrong reverse entry.
TEST(VelmoraGameplayState, RemovingFromADamagedListLeavesItDense) {
	auto s = freshState();
	const uint8 raw[] = {0, 9, 0, 14, 200, 21, 0};
	std::memcpy(s->inventorySlots[1], raw, sizeof(raw));
	s->inventoryCounts[1] = 6;
	s->inventorySlotOfItem[1][14] = 77; // a stale index is not trusted
	s->removeInventoryItem(1, 14);
	expectList(*s, 1, {9, 21});
}

// Each bad pair goes through add, add-if-missing, remove and holds on a state where both owners
// hold item 5. The object must stay byte-identical afterwards.
TEST(VelmoraGameplayState, OutOfRangeArgumentsAreIgnored) {
	const struct { uint8 owner; uint8 item; } cases[] = {{2, 5}, {255, 5}, {0, 0}, {0, 121}, {1, 255}};
	for (const auto &c : cases) {
		auto s = freshState();
		s->addInventoryItem(0, 5);
		s->addInventoryItem(1, 5);
		s->sceneFlags[kFlagInventoryChanged] = 0;
		auto before = freshState();
		*before = *s;
		s->addInventoryItem(c.owner, c.item);
		EXPECT_FALSE(addInventoryItemIfMissing(*s, c.owner, c.item));
		s->removeInventoryItem(c.owner, c.item);
		EXPECT_FALSE(s->holdsInventoryItem(c.owner, c.item));
		EXPECT_EQ(std::memcmp(static_cast<const void *>(s.get()), static_cast<const void *>(before.get()), sizeof(GameplayState)), 0)
		    << "owner " << (int)c.owner << " item " << (int)c.item;
	}
}

// Repair drops zeros, later duplicates and items above 120, and rebuilds the reverse index,
// clearing the stale entry for 50. A start past the items becomes 1, while an empty list keeps 0.
TEST(VelmoraGameplayState, RepairRebuildsListIndexAndPage) {
	const struct {
		const char *name;
		std::vector<uint8> raw; // positions 1..
		uint8 count;
		uint8 pageStart;
		std::vector<uint8> expected;
		uint8 expectedPageStart;
	} cases[] = {
		{"intact list keeps its page", {3, 4}, 2, 1, {3, 4}, 1},
		{"duplicates and strays go", {3, 0, 3, 121, 8}, 5, 1, {3, 8}, 1},
		{"count past the list end", {1, 2}, 250, 1, {1, 2}, 1},
		{"empty list keeps page 0", {}, 0, 0, {}, 0},
		{"impossible page start", {1, 2, 3}, 3, 9, {1, 2, 3}, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto s = freshState();
		for (uint p = 0; p < c.raw.size(); ++p)
			s->inventorySlots[0][p + 1] = c.raw[p];
		s->inventoryCounts[0] = c.count;
		s->inventoryPageStart[0] = c.pageStart;
		s->inventorySlotOfItem[0][50] = 3;
		s->repairInventoryList(0);
		expectList(*s, 0, c.expected);
		EXPECT_EQ(s->inventoryPageStart[0], c.expectedPageStart);
	}

	// A page the player scrolled to survives; one past the items does not.
	auto s = freshState();
	fill(*s, 0, 40);
	s->inventoryPageStart[0] = 17;
	EXPECT_FALSE(s->repairInventoryList(0));
	EXPECT_EQ(s->inventoryPageStart[0], 17);
	s->inventoryPageStart[0] = 41;
	EXPECT_TRUE(s->repairInventoryList(0));
	EXPECT_EQ(s->inventoryPageStart[0], 25);
}

// currentInventoryOwner reads 0 as 0 and any other stored byte as owner 1.
TEST(VelmoraGameplayState, OwnerOutOfRangeReadsAsRaz) {
	auto s = freshState();
	const struct { uint8 stored; uint8 read; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {255, 1}};
	for (const auto &c : cases) {
		s->inventoryOwner = c.stored;
		EXPECT_EQ(s->currentInventoryOwner(), c.read);
	}
}

// resetInventoryItemCodes fills one owner's row from the stage in kFlagChangingItemState, and
// items it does not code keep kNoInventoryItemCode. Item 95's changed code 64 survives a later
// reset, while item 45 follows the stage. At stage 9, owner 1 gets exactly 29 coded items, and
// owner 2 is ignored.
TEST(VelmoraGameplayState, ItemCodesFollowTheStory) {
	auto s = freshState();
	s->sceneFlags[kFlagChangingItemState] = 5;
	resetInventoryItemCodes(*s, 0);
	EXPECT_EQ(s->inventoryItemCodes[0][1], 9);
	EXPECT_EQ(s->inventoryItemCodes[0][34], 0);
	EXPECT_EQ(s->inventoryItemCodes[0][45], 125);
	EXPECT_EQ(s->inventoryItemCodes[0][95], 50);
	EXPECT_EQ(s->inventoryItemCodes[0][108], 70);
	EXPECT_EQ(s->inventoryItemCodes[0][109], kNoInventoryItemCode);
	EXPECT_EQ(s->inventoryItemCodes[0][0], kNoInventoryItemCode);
	EXPECT_EQ(s->inventoryItemCodes[1][1], kNoInventoryItemCode) << "the other row is left alone";

	s->inventoryItemCodes[0][95] = 64;
	s->sceneFlags[kFlagChangingItemState] = 12;
	resetInventoryItemCodes(*s, 0);
	EXPECT_EQ(s->inventoryItemCodes[0][95], 64) << "the alternate tile stays once earned";
	EXPECT_EQ(s->inventoryItemCodes[0][45], 104);

	s->sceneFlags[kFlagChangingItemState] = 9;
	resetInventoryItemCodes(*s, 1);
	uint codable = 0;
	for (uint i = 0; i < kInventoryTableSize; ++i)
		codable += s->inventoryItemCodes[1][i] != kNoInventoryItemCode;
	EXPECT_EQ(codable, 29u);
	EXPECT_EQ(s->inventoryItemCodes[1][26], 24);
	EXPECT_EQ(s->inventoryItemCodes[1][34], 123);
	resetInventoryItemCodes(*s, 2); // no such owner: no write anywhere
}

// Two-byte values are stored low byte first in consecutive flags, so 0x1234 puts 0x34 at 332 and
// 0x12 at 333. A word starting at the last flag has no second byte and reads 0.
TEST(VelmoraGameplayState, PairedEntriesAreLittleEndian) {
	auto s = freshState();
	s->setMineStationVisitMask(0x1234);
	EXPECT_EQ(s->sceneFlags[332], 0x34);
	EXPECT_EQ(s->sceneFlags[333], 0x12);
	s->setSceneFlagWord(314, 5100);
	EXPECT_EQ(s->sceneFlagWord(314), 5100);
	EXPECT_EQ(s->sceneFlagWord(kSceneFlagCount - 1), 0) << "a pair cannot start at the last entry";
}

} // namespace
} // namespace Velmora
