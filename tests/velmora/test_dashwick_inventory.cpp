#include <gtest/gtest.h>

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"

#include <string>
#include <vector>

namespace Velmora {
namespace {

std::vector<uint8> itemsOf(const DashwickInventory &inventory) {
	return std::vector<uint8>(inventory.items().begin(), inventory.items().end());
}

TEST(DashwickInventory, ItemRulesPerChapter) {
	const DashwickStrings strings(Common::EN_ANY);
	DashwickInventory inventory(strings, kDashwickFullGame);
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
		inventory.select(1);
		inventory.startChapter(c.chapter);
		EXPECT_EQ(itemsOf(inventory), c.start) << (int)c.chapter;
		EXPECT_EQ(inventory.maxItemId(), c.highest) << (int)c.chapter;
		EXPECT_EQ(inventory.heldItem(), 0) << (int)c.chapter;
		EXPECT_EQ(inventory.announcedItem(), 0) << (int)c.chapter;
		EXPECT_FALSE(inventory.add(0, true));
		EXPECT_FALSE(inventory.add(c.highest + 1, true));
		EXPECT_TRUE(inventory.add(c.highest, true));
		EXPECT_FALSE(inventory.add(c.highest, true));
		std::vector<uint8> grown = c.start;
		grown.push_back(c.highest);
		EXPECT_EQ(itemsOf(inventory), grown) << (int)c.chapter;
	}

	inventory.startChapter(6);
	inventory.select(5);
	inventory.select(4); // not carried: nothing held
	EXPECT_EQ(inventory.heldItem(), 0);
	inventory.select(5);
	inventory.remove(5);
	EXPECT_EQ(itemsOf(inventory), std::vector<uint8>({1, 2, 3, 6, 7, 8, 9}));
	EXPECT_EQ(inventory.heldItem(), 0);
}

TEST(DashwickInventory, StateRoundTripAndStateNames) {
	VelmoraFixtures::GameFolder folder;
	folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"item.1.13", "Glass"}}));
	DashwickStrings strings(Common::EN_ANY);
	ASSERT_TRUE(strings.load());
	DashwickInventory inventory(strings, kDashwickFullGame);
	inventory.startChapter(1);
	for (uint8 item : {13, 3, 11, 7, 9})
		inventory.add(item, false);
	inventory.select(3);
	EXPECT_EQ(inventory.name(13), Common::U32String("Glass"));
	inventory.hospitalStates[0] = 1;
	EXPECT_EQ(inventory.name(13), Common::U32String("interface.glassWithWater"));

	DashwickSaveState state;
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
	other.startChapter(4);
	other.restoreState(state);
	EXPECT_EQ(other.chapter(), 1);
	EXPECT_EQ(itemsOf(other), std::vector<uint8>({13, 3, 11, 7, 9}));
	EXPECT_EQ(other.heldItem(), 3);
	EXPECT_EQ(other.name(13), Common::U32String("interface.glassWithWater"));
}

} // namespace
} // namespace Velmora
