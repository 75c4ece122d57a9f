/*
 * Exercises the inventory's per-chapter rules: starting items, the highest id each chapter
 * accepts, adding, selecting and removing, names that follow state values, and a round trip
 * through a save state. It also checks the icon and cursor cell each item gets from the chapter's
 * state values. Each test builds an inventory over a strings object for one game type and calls
 * startChapter first, which fixes the starting items and the accepted ids.
 */
#include <gtest/gtest.h>

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"

#include <string>
#include <vector>

namespace Velmora {
namespace {

// Copies the items in their stored order, so comparisons also check that added items are appended.
std::vector<uint8> itemsOf(const DashwickInventory &inventory) {
	return std::vector<uint8>(inventory.items().begin(), inventory.items().end());
}

TEST(DashwickInventory, ItemRulesPerChapter) {
	const DashwickStrings strings(Common::EN_ANY);
	DashwickInventory inventory(strings, kDashwickFullGame);
	// Each row gives a chapter, the items it starts with and the highest id add accepts; chapters
	// 1 and 3 start empty.
	const struct {
		uint8 chapter;
		std::vector<uint8> start;
		uint8 highest;
	} chapters[] = {{1, {}, 19},
	                {2, {1, 2, 3, 4, 7}, 19},
	                {3, {}, 26},
	                {4, {1, 2, 3, 4, 5}, 32},
	                {5, {1, 2, 3, 4, 5, 6, 7}, 16},
	                {6, {1, 2, 3, 5, 6, 7, 8, 9}, 22}};
	for (const auto &c : chapters) {
		// Selecting item 1 first shows that startChapter clears the held and announced items, both
		// reading 0 afterwards.
		inventory.select(1);
		inventory.startChapter(c.chapter);
		EXPECT_EQ(itemsOf(inventory), c.start) << (int)c.chapter;
		EXPECT_EQ(inventory.maxItemId(), c.highest) << (int)c.chapter;
		EXPECT_EQ(inventory.heldItem(), 0) << (int)c.chapter;
		EXPECT_EQ(inventory.announcedItem(), 0) << (int)c.chapter;
		// Id 0 and ids above the highest are refused, the highest id is accepted once and then
		// refused as a duplicate; e.g. chapter 5 takes 16 but not 17.
		EXPECT_FALSE(inventory.add(0, true));
		EXPECT_FALSE(inventory.add(c.highest + 1, true));
		EXPECT_TRUE(inventory.add(c.highest, true));
		EXPECT_FALSE(inventory.add(c.highest, true));
		std::vector<uint8> grown = c.start;
		grown.push_back(c.highest);
		// The new id goes at the end even where smaller ids are absent, as in chapter 6, which
		// lacks 4.
		EXPECT_EQ(itemsOf(inventory), grown) << (int)c.chapter;
	}

	inventory.startChapter(6);
	// Selecting a carried item holds it, and selecting an item that is not carried drops the hold.
	inventory.select(5);
	inventory.select(4); // not carried: nothing held
	EXPECT_EQ(inventory.heldItem(), 0);
	inventory.select(5);
	// Removing the held item also clears the hold.
	inventory.remove(5);
	EXPECT_EQ(itemsOf(inventory), std::vector<uint8>({1, 2, 3, 6, 7, 8, 9}));
	EXPECT_EQ(inventory.heldItem(), 0);
}

TEST(DashwickInventory, StateRoundTripAndStateNames) {
	VelmoraFixtures::GameFolder folder;
	// Only item 13 of chapter 1 has a catalogue text, under the key item.1.13.
	folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"item.1.13", "Glass"}}));
	DashwickStrings strings(Common::EN_ANY);
	ASSERT_TRUE(strings.load());
	DashwickInventory inventory(strings, kDashwickFullGame);
	inventory.startChapter(1);
	// Added out of order, to show that the order survives capture and restore.
	for (uint8 item : {13, 3, 11, 7, 9})
		inventory.add(item, false);
	inventory.select(3);
	EXPECT_EQ(inventory.name(13), Common::U32String("Glass"));
	// Setting the first hospital state switches item 13's name to another key; with no catalogue
	// text for it, the key itself is the expected name.
	inventory.hospitalStates[0] = 1;
	EXPECT_EQ(inventory.name(13), Common::U32String("interface.glassWithWater"));

	DashwickSaveState state;
	// The test sets these game fields itself; with them filled, the captured state passes valid().
	state.gameType = kDashwickFullGame;
	state.room = 2060;
	state.position[0] = 400;
	state.position[1] = 500;
	state.cameraX = 0;
	inventory.captureState(state);
	ASSERT_TRUE(state.valid());
	EXPECT_EQ(state.itemCount, 5);
	EXPECT_EQ(state.hospitalInventory[0], 1);

	DashwickInventory other(strings, kDashwickFullGame);
	// Starting the other inventory in chapter 4 shows that restoreState replaces the chapter,
	// items, held item and states: none of chapter 4's starting items remain.
	other.startChapter(4);
	other.restoreState(state);
	EXPECT_EQ(other.chapter(), 1);
	EXPECT_EQ(itemsOf(other), std::vector<uint8>({13, 3, 11, 7, 9}));
	EXPECT_EQ(other.heldItem(), 3);
	EXPECT_EQ(other.name(13), Common::U32String("interface.glassWithWater"));
}

} // namespace
} // namespace Velmora

namespace Velmora {
namespace {

TEST(DashwickInventory, IconsAndCursorCellsFollowTheItemStates) {
	const DashwickStrings strings(Common::EN_ANY);
	// Each case sets at most one state value, then reads the icon and cursor cell of a single
	// item.
	struct Case {
		DashwickGameType type;
		uint8 chapter;
		uint8 item;
		int state;  ///< index into the chapter's states, -1 the cloth state, -2 none
		uint8 value;
		uint8 icon, cursor;
	} cases[] = {
	    {kDashwickFullGame, 1, 5, -2, 0, 5, 49},
	    {kDashwickFullGame, 1, 13, 0, 1, 23, 85},
	    {kDashwickFullGame, 1, 15, 2, 1, 20, 77},
	    {kDashwickFullGame, 1, 16, -2, 0, 16, 81},
	    {kDashwickFullGame, 1, 16, 3, 1, 22, 83},
	    {kDashwickFullGame, 1, 17, 4, 1, 21, 79},
	    {kDashwickFullGame, 1, 18, -2, 0, 18, 73},
	    {kDashwickFullGame, 1, 20, -2, 0, 20, 0},
	    {kDashwickFullGame, 2, 14, 3, 2, 22, 83},
	    {kDashwickFullGame, 2, 19, 8, 1, 26, 91},
	    {kDashwickMuseumDemo, 2, 3, -2, 0, 3, 17},
	    {kDashwickFullGame, 3, 1, -1, 1, 34, 107},
	    {kDashwickFullGame, 3, 1, -1, 2, 35, 109},
	    {kDashwickFullGame, 3, 6, 1, 3, 36, 117},
	    {kDashwickFullGame, 3, 14, 4, 2, 28, 71},
	    {kDashwickFullGame, 3, 15, 5, 2, 15, 73},
	    {kDashwickFullGame, 3, 15, 5, 1, 30, 77},
	    {kDashwickFullGame, 3, 19, 1, 3, 38, 121},
	    {kDashwickFullGame, 3, 23, 10, 1, 39, 97},
	    {kDashwickFullGame, 3, 26, -2, 0, 26, 111},
	    {kDashwickFullGame, 3, 27, -2, 0, 27, 0},
	    {kDashwickFullGame, 4, 25, 4, 2, 37, 113},
	    {kDashwickFullGame, 4, 29, 1, 2, 45, 129},
	    {kDashwickFullGame, 4, 32, -2, 0, 32, 103},
	    {kDashwickFullGame, 5, 15, 0, 1, 17, 73},
	    {kDashwickFullGame, 6, 22, -2, 0, 25, 89},
	    {kDashwickFullGame, 6, 19, 0, 1, 22, 83},
	};
	for (const Case &c : cases) {
		DashwickInventory inventory(strings, c.type);
		inventory.startChapter(c.chapter);
		// Indexed by chapter, so slot 0 is empty; chapter 5 has a single state byte, passed by
		// address.
		uint8 *states[] = {nullptr, inventory.hospitalStates, inventory.museumStates, inventory.desertStates,
		                   inventory.townStates, &inventory.chapter5State, inventory.finaleStates};
		if (c.state == -1)
			inventory.clothState = c.value;
		else if (c.state >= 0)
			states[c.chapter][c.state] = c.value;
		// Items with no state keep their id as icon, except item 22 of chapter 6, which gets 25.
		// Ids past the chapter's highest, such as 20 in chapter 1, get cursor cell 0. Chapter 3's
		// item 15 gets icon 30 for state value 1 but its plain icon 15 for value 2.
		EXPECT_EQ(inventory.icon(c.item), c.icon) << "chapter " << (int)c.chapter << " item " << (int)c.item;
		EXPECT_EQ(inventory.cursor(c.item), c.cursor) << "chapter " << (int)c.chapter << " item " << (int)c.item;
	}

	// In the finale, item 7's icon depends on whether item 20 is carried rather than on a state
	// array: 7 without it, 24 with cursor 87 once it is added.
	DashwickInventory finale(strings, kDashwickFullGame);
	finale.startChapter(6);
	EXPECT_EQ(finale.icon(7), 7);
	finale.add(20, false);
	EXPECT_EQ(finale.icon(7), 24);
	EXPECT_EQ(finale.cursor(7), 87);
}

} // namespace
} // namespace Velmora
