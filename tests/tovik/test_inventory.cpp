// The inventory list and its panels.

#include "support/warning_capture.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace TovikFixtures;

// Fixture for the inventory tests; each test starts its engine through the inherited startEngine.
class TovikInventory : public EngineFixture {
protected:
	// Adds objects 1 to count, each with the value o + 35 that removeObjectFromInventory also
	// takes. ASSERT_TRUE stops the test at the first refused add, and a count of 0 adds nothing.
	void fill(Tovik::TovikEngine &e, int count) {
		for (int o = 1; o <= count; o++)
			ASSERT_TRUE(e.addObjectToInventory(o, o + 35));
	}
};

TEST_F(TovikInventory, CdPagesFollowTheCount) {
	Tovik::TovikEngine &e = startEngine();
	fill(e, 8);
	// With eight objects the shown page starts at the eighth, so position 20 maps to object 8 and
	// position 19 to none.
	EXPECT_EQ(e._inventoryInfo.firstVisible(), 8);
	EXPECT_EQ(e.getObjectFromInventory(20), 8);
	EXPECT_EQ(e.getObjectFromInventory(19), 0);
	// Removing the last object leaves seven, and the shown page returns to the first.
	e.removeObjectFromInventory(8 + 35);
	EXPECT_EQ(e._inventoryInfo.firstVisible(), 1);
	EXPECT_EQ(e._inventoryInfo.count(), 7);
}

TEST_F(TovikInventory, RemovingPacksTheList) {
	Tovik::TovikEngine &e = startEngine();
	fill(e, 5);
	// Taking object 3 from the middle moves objects 4 and 5 down one slot. bytes[35 + o] holds the
	// slot of object o, so object 5 now reads 4.
	e.removeObjectFromInventory(3 + 35);
	EXPECT_EQ(e._inventoryInfo.count(), 4);
	EXPECT_EQ(e._inventoryInfo.slot(3), 4);
	EXPECT_EQ(e._inventoryInfo.slot(4), 5);
	EXPECT_EQ(e._inventoryInfo.slot(5), 0);
	EXPECT_EQ(e._inventoryInfo.bytes[5 + 35], 4);
	// A script that clears two neighbouring slots itself: one pack closes both gaps.
	e._inventoryInfo.slot(1) = 0;
	e._inventoryInfo.slot(2) = 0;
	e.packInventory();
	EXPECT_EQ(e._inventoryInfo.count(), 2);
	EXPECT_EQ(e._inventoryInfo.slot(1), 4);
	EXPECT_EQ(e._inventoryInfo.slot(2), 5);
}

TEST_F(TovikInventory, AddingIsRefusedWhenHeldOrFull) {
	Tovik::TovikEngine &e = startEngine();
	fill(e, 36);
	TestSupport::WarningCapture warnings;
	// Object 5 is already held and object 37 finds all 36 slots taken, so neither call changes the
	// count.
	EXPECT_FALSE(e.addObjectToInventory(5, 5 + 35));
	EXPECT_FALSE(e.addObjectToInventory(37, 37 + 35));
	EXPECT_EQ(e._inventoryInfo.count(), 36);
	EXPECT_FALSE(e.debugAddObjectToInventory(0));
	EXPECT_FALSE(e.debugAddObjectToInventory(37));
}

TEST_F(TovikInventory, FloppyPaging) {
	Tovik::TovikEngine &e = startEngine(3, Tovik::kGameFlagAdlib);
	fill(e, 9);
	EXPECT_EQ(e._inventoryInfo.firstVisible(), 2);
	struct Case {
		int count, first;
		bool forward;
		int want;
	};
	// Each case sets the count and the first shown item, then pages once. Twelve items move
	// forward from 1 to 5 but not past 5, and twenty also move from 1 to 5. Paging back from 3
	// stops at 1, and eight items do not move from 1.
	const Case cases[] = {{12, 1, true, 5}, {12, 5, true, 5}, {20, 1, true, 5}, {20, 3, false, 1}, {8, 1, true, 1}};
	for (const Case &c : cases) {
		e._inventoryInfo.count() = (uint8)c.count;
		e._inventoryInfo.firstVisible() = (uint8)c.first;
		e.pageFloppyInventory(c.forward);
		EXPECT_EQ(e._inventoryInfo.firstVisible(), c.want) << c.count << " " << c.first;
	}
}

TEST_F(TovikInventory, PanelsDrawTheirSlots) {
	Tovik::TovikEngine &e = startEngine();
	// The inventory starts empty, and the pixel checks after fill show that adding draws the
	// slots.
	e._inventoryInfo = Tovik::InventoryInfo{};
	fill(e, 2);
	// Slot 0 shows object 1's picture from column 19; the empty slot 2 is cleared from column 100.
	const int picture = e._objectImages[0];
	// Indices are row * 320 + column in the 320-pixel-wide screen layer.
	EXPECT_EQ(e._screenLayer[170 * 320 + 19], 0xD0 + (picture - 1) % 32);
	EXPECT_EQ(e._screenLayer[170 * 320 + 99], 0x80);
	EXPECT_EQ(e._screenLayer[170 * 320 + 100], 0);
	e.drawVerbsPanel();
	e.redrawVerb(3, true);
	EXPECT_EQ(e._screenLayer[156 * 320 + 46], 0x98);
	e.redrawVerb(1, true); // the walk verb has no CD button
	EXPECT_EQ(e._screenLayer[156 * 320], 0x90);
	// Scrolling to the next page takes a few steps of the room loop.
	fill(e, 0);
	for (int o = 3; o <= 9; o++)
		e.addObjectToInventory(o, o + 35);
	// Nine objects with the page at 8; drawing from 8 with direction 1 starts a scroll instead of
	// drawing at once.
	e._inventoryInfo.firstVisible() = 8;
	e.drawInventory(8, 1);
	EXPECT_TRUE(e._inventoryScrolling);
	// The bound of ten steps stops a scroll that never ends from hanging the test.
	for (int i = 0; i < 10 && e._inventoryScrolling; i++)
		e.scrollInventory();
	EXPECT_FALSE(e._inventoryScrolling);
}

} // namespace
