// The gameplay loop's panels over a room stand-in: the inventory grid, the
// inventory panel opening and closing, relations started from it, the verb
// strip keys and scrolling.

#include "engine_fixture.h"

#include "gameplay_state.h"
#include "rooms/gameplay_loop.h"
#include "rooms/hotspot_table.h"
#include "velmora.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Velmora;

/** A room with no hotspots that records what the loop hands it. */
class StandInRoom : public GameplayLoopDelegate {
public:
	// An empty hotspot table and a zero viewport offset leave only the panels to react to the
	// cursor.
	const SceneHotspotTable &hotspots() const override { return table; }
	const Graphics::Surface &savedFramebuffer() const override { return surface; }
	uint16 viewportXOffset() const override { return 0; }
	void advanceGameplayLoop(uint32) override {}
	void drawGameplayFrame() override { frames++; }
	// Records each presented frame's scroll direction, so tests can count the frames drawn and
	// check their direction.
	void presentGameplayFrame(const SceneHoverCaption &, const GameplayPanelState &panel) override {
		scrollDirections.push_back(panel.inventoryScrollDirection);
	}
	// Names are a space followed by the item number, so item 7 gives " item7" and captions built
	// by the loop can be compared exactly.
	Common::String inventoryItemName(uint8 owner, uint8 item) const override {
		return Common::String::format(" item%u", item);
	}
	// Each dispatched click is kept whole so tests can inspect its item, owner, action id and
	// caption.
	void handleInventoryItemClick(const GameplayLoopCursorState &state) override { clicks.push_back(state); }
	void refreshTranslatedText() override { translationRefreshes++; }

	SceneHotspotTable table;
	Graphics::Surface surface;
	int frames = 0;
	int translationRefreshes = 0;
	std::vector<uint32> scrollDirections;
	std::vector<GameplayLoopCursorState> clicks;
};

class GameplayLoopTest : public VelmoraTest::HostFixture {
protected:
	// Owner 0 gets items 1 to 20 appended in order. Its page start is stored as 0 to check that
	// the grid reads it as 1. Fixed actions are indexed item*8+strip and first relation actions
	// item*121+other item, so these lines give Use on item 7, Look at on item 3, and item 7 with
	// item 9 their own entries.
	void SetUp() override {
		HostFixture::SetUp();
		makeEngine(VelmoraTest::fullGame());
		GameplayState &state = engine->gameplayState();
		state.inventoryOwner = 0;
		for (uint8 item = 1; item <= 20; item++)
			state.addInventoryItem(0, item);
		state.inventoryPageStart[0] = 0;
		state.inventoryFixedActions[7 * 8 + 5] = 1;   // "Use" on item 7 starts a relation
		state.inventoryFixedActions[3 * 8 + 4] = 450; // "Look at" item 3
		state.inventoryRelationActions1[7 * 121 + 9] = 460;
		// Built after the inventory is prepared so the loop starts from that state.
		loop = std::make_unique<GameplayLoop>(engine.get(), &room);
	}
	// Moves the cursor and then lets the loop update its panels from the new position, as a real
	// mouse move would.
	void moveTo(int16 x, int16 y) {
		engine->cursor().updatePosition(Common::Point(x, y));
		loop->updatePanelFromMousePosition();
	}
	// Stores the string in the member array and returns a reference into it, so the reference
	// stays valid for the rest of the test. The index must be below 32.
	const Common::String &string(uint index) { return strings[index] = gameString(engine->gameStrings(), index); }

	StandInRoom room;
	std::unique_ptr<GameplayLoop> loop;
	Common::String strings[32];
};

// The grid starts at x 50, y 338, with 68-pixel cells in 8 columns and 2 rows. Offset 64 inside a
// cell falls in the gap. Offsets 54 to 63 select the next cell's item, except in the last column,
// which has no next cell.
TEST_F(GameplayLoopTest, InventoryGridCellsAndTheirRightEdges) {
	const GameplayState &state = engine->gameplayState();
	struct Case {
		uint16 x, y;
		uint8 item;
	};
	const Case cases[] = {
	    {50, 338, state.inventorySlots[0][1]},        // first cell, page start 0 read as 1
	    {49, 338, 0},                                 // left of the grid
	    {50 + 68 + 53, 340, state.inventorySlots[0][2]}, // not yet the right ten pixels
	    {50 + 68 + 54, 340, state.inventorySlots[0][3]}, // the right ten pixels: the next item
	    {50 + 7 * 68 + 60, 340, state.inventorySlots[0][8]}, // last column: no next cell
	    {50 + 64, 340, 0},                            // the gap between cells
	    {50, 338 + 68, state.inventorySlots[0][9]},   // second row
	    {50, 338 + 2 * 68, 0},                        // below the grid
	};
	for (const Case &c : cases) {
		EXPECT_EQ(loop->inventoryItemAtPanelPosition(c.x, c.y), c.item) << c.x << "," << c.y;
	}
}

// Owner bytes 2 and 255 read as owner 0 for both grid lookup and click dispatch. This differs from
// currentInventoryOwner, which maps them to 1 in the state tests.
TEST_F(GameplayLoopTest, AnOwnerByteAboveOneReadsAsOwnerZeroInTheGrid) {
	GameplayState &state = engine->gameplayState();
	for (uint8 ownerByte : {uint8(2), uint8(0xFF)}) {
		state.inventoryOwner = ownerByte;
		EXPECT_EQ(loop->inventoryItemAtPanelPosition(50, 338), state.inventorySlots[0][1]) << int(ownerByte);
		EXPECT_EQ(loop->inventoryItemAtPanelPosition(50, 338 + 68), state.inventorySlots[0][9]) << int(ownerByte);
	}
	// A click on the first slot dispatches owner 0's item as owner 0.
	state.inventoryOwner = 2;
	state.inventoryFixedActions[state.inventorySlots[0][1] * 8 + 4] = 470;
	// y 479 opens the inventory panel, and the click at (190,310) picks Look at in its strip row
	// before the item click.
	moveTo(300, 479);
	moveTo(190, 310); // "Look at"
	loop->handleLeftClick();
	moveTo(60, 350);
	loop->handleLeftClick();
	ASSERT_EQ(room.clicks.size(), 1u);
	EXPECT_EQ(room.clicks[0].item, state.inventorySlots[0][1]);
	EXPECT_EQ(room.clicks[0].owner, 0);
	EXPECT_EQ(room.clicks[0].actionId, 470);
}

// Escape runs the options menu. Whatever value the in-menu flag had before must come back, and
// with the language unchanged no translated-text refresh may happen.
TEST_F(GameplayLoopTest, TheOptionsMenuGivesTheInMenuFlagItsOldValueBack) {
	// Without the menu's files the menu ends at once.
	TestSupport::WarningCapture warnings;
	for (bool before : {false, true}) {
		engine->setInGameplayMenu(before);
		loop->handleKeyDown(Common::KeyState(Common::KEYCODE_ESCAPE));
		EXPECT_EQ(before, engine->inGameplayMenu());
		EXPECT_EQ(0, room.translationRefreshes) << "the language did not change";
	}
}

// The panel opens at y 479 with strip 5 selected, stays open down to y 291 and closes at y 290,
// reverting to strip 1.
TEST_F(GameplayLoopTest, InventoryPanelSwitchesToUseAndBack) {
	moveTo(300, 479);
	ASSERT_TRUE(loop->panel().inventoryPanelOpen);
	EXPECT_EQ(loop->currentStrip(), 5);
	moveTo(300, 291);
	EXPECT_TRUE(loop->panel().inventoryPanelOpen);
	moveTo(300, 290);
	EXPECT_FALSE(loop->panel().inventoryPanelOpen);
	EXPECT_EQ(loop->currentStrip(), 1);

	// A strip chosen in the panel's strip row stays after closing.
	moveTo(300, 479);
	moveTo(190, 310);
	loop->handleLeftClick();
	EXPECT_EQ(loop->currentStrip(), 4);
	moveTo(190, 200);
	EXPECT_EQ(loop->currentStrip(), 4);
}

// Finds item 7's column by search and aims 10 pixels into that cell. Use (strip 5) on an item
// whose fixed action is 1 starts relation mode instead of dispatching a click. The caption becomes
// string 5, then the item name, then string 19.
TEST_F(GameplayLoopTest, UseOnAnItemStartsARelationThatSurvivesClosing) {
	const GameplayState &state = engine->gameplayState();
	uint16 x = 0;
	for (uint8 pos = 1; pos <= 8; pos++)
		if (state.inventorySlots[0][pos] == 7)
			x = 50 + 68 * (pos - 1) + 10;
	ASSERT_NE(x, 0);
	moveTo(300, 479);
	moveTo(x, 350);
	loop->handleLeftClick();
	EXPECT_EQ(loop->relationMode(), 1);
	EXPECT_EQ(loop->relationItem(), 7);
	EXPECT_EQ(loop->panel().caption, string(5) + " item7" + string(19));
	EXPECT_TRUE(room.clicks.empty());
	// Moving up to y 100 closes the panel.
	moveTo(300, 100);
	EXPECT_FALSE(loop->panel().inventoryPanelOpen);
	EXPECT_EQ(loop->relationMode(), 1) << "a started relation is carried onto the room";
	EXPECT_EQ(loop->caption().text(), string(5) + " item7" + string(19));
}

// Look at (strip 4) on item 3 dispatches action 450 with fromInventoryPanel set and a caption of
// string 4 plus the item name. It then closes the panel and resets the strip to 1.
TEST_F(GameplayLoopTest, FixedActionsDispatchAndResetTheVerb) {
	const GameplayState &state = engine->gameplayState();
	uint16 x = 0;
	for (uint8 pos = 1; pos <= 8; pos++)
		if (state.inventorySlots[0][pos] == 3)
			x = 50 + 68 * (pos - 1) + 10;
	moveTo(300, 479);
	moveTo(190, 310); // "Look at"
	loop->handleLeftClick();
	moveTo(x, 350);
	loop->handleLeftClick();
	ASSERT_EQ(room.clicks.size(), 1u);
	EXPECT_EQ(room.clicks[0].actionId, 450);
	EXPECT_EQ(room.clicks[0].item, 3);
	EXPECT_TRUE(room.clicks[0].fromInventoryPanel);
	EXPECT_EQ(room.clicks[0].caption, string(4) + " item3");
	EXPECT_FALSE(loop->panel().inventoryPanelOpen);
	EXPECT_EQ(loop->currentStrip(), 1);
}

// Shift+Left opens the verb panel at strip 4 and steps down, stopping at 2 after five more
// presses. Nine Right presses stop at 8. verbStripAtColumn maps x to strips 2 to 8, with 0 for
// gaps between columns.
TEST_F(GameplayLoopTest, ShiftArrowsMoveTheVerbWithoutWrapping) {
	Common::KeyState left(Common::KEYCODE_LEFT);
	left.flags = Common::KBD_SHIFT;
	loop->handleKeyDown(left);
	EXPECT_TRUE(loop->panel().verbPanelOpen);
	EXPECT_EQ(loop->currentStrip(), 4);
	for (int i = 0; i < 5; i++)
		loop->handleKeyDown(left);
	EXPECT_EQ(loop->currentStrip(), 2);
	Common::KeyState right(Common::KEYCODE_RIGHT);
	for (int i = 0; i < 9; i++)
		loop->handleKeyDown(right);
	EXPECT_EQ(loop->currentStrip(), 8);
	EXPECT_EQ(verbStripAtColumn(96), 0) << "a gap between columns";
	EXPECT_EQ(verbStripAtColumn(8), 2);
	EXPECT_EQ(verbStripAtColumn(632), 8);
}

// The arrow at (610,410) scrolls down one row of 8. The page start, 0 read as 1, becomes 9, and
// exactly one frame is presented with direction 2. The arrow at (610,380) scrolls back to 1.
TEST_F(GameplayLoopTest, ScrollingDownStoresThePageStartAndDrawsOneFrame) {
	moveTo(300, 479);
	moveTo(610, 410);
	loop->handleLeftClick();
	const GameplayState &state = engine->gameplayState();
	EXPECT_EQ(state.inventoryPageStart[0], 9);
	EXPECT_EQ(room.scrollDirections, std::vector<uint32>{2});
	moveTo(610, 380);
	loop->handleLeftClick();
	EXPECT_EQ(state.inventoryPageStart[0], 1);

	// With only 10 items there is nothing to scroll, but the click still writes the start back as
	// 1.
	engine->gameplayState().inventoryPageStart[0] = 0;
	engine->gameplayState().inventoryCounts[0] = 10;
	moveTo(610, 410);
	loop->handleLeftClick();
	EXPECT_EQ(state.inventoryPageStart[0], 1) << "stored as 1 even without a scroll";
}

// fixedHandler returns inventoryFixedActions[item*8+strip] for owner 0, even with gameplayState
// 8020 and scene flag 15 set. It returns 0 for item 121 or owner 2. relationHandler finds the
// 7*121+9 entry only with a third argument of 1.
TEST_F(GameplayLoopTest, RestoredContentHandlers) {
	GameplayState &state = engine->gameplayState();
	state.gameplayState = 8020;
	EXPECT_EQ(loop->fixedHandler(0, 5, 8), state.inventoryFixedActions[5 * 8 + 8]);
	state.sceneFlags[15] = 1;
	EXPECT_EQ(loop->fixedHandler(0, 60, 5), state.inventoryFixedActions[60 * 8 + 5]);
	EXPECT_EQ(loop->relationHandler(19, 71, 1), 0);
	EXPECT_EQ(loop->fixedHandler(0, 121, 1), 0);
	EXPECT_EQ(loop->fixedHandler(2, 1, 1), 0);
	EXPECT_EQ(loop->relationHandler(7, 9, 1), 460);
	EXPECT_EQ(loop->relationHandler(7, 9, 2), 0);
}

} // namespace
