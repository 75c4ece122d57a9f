// The inventory panels: their buttons, item clicks by cursor mode, giving an
// item away ("Ablegen"), taking one out of a container, the close button, and
// the rebuild after a load.

#include "world_fixture.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Each test starts from panel(), which builds a small world, opens a panel and draws it once; the
// drawing fills in the button rectangles and grid origin that buttonAt() and cell() read. `chest`
// is the last object panel() created.
class Qorv2InventoryPanel : public WorldFixture {
protected:
	/** Actor 1 in scene 1 carrying objects 2 to 1 + `carried`; object `carried` + 2 is a chest in the scene. */
	View1 &panel(uint carried, bool container = false) {
		world(false);
		actor(1, 1, Common::Point(100, 150), 19); // no icon: the actor takes no items given away
		// Owner 0x401 puts each item in object 1's inventory; the later tests show an item taken
		// back gets the same value. With carried = 3 the items are objects 2, 3 and 4, and the
		// chest is object 5.
		for (uint i = 0; i < carried; i++)
			actor((uint16_t)(2 + i), 0x401, Common::Point(0, 0));
		// The chest keeps the default last argument, unlike the actor's 19, so it is the object
		// that GivingAwayAndTakingOut finds as the taker.
		chest = actor((uint16_t)(2 + carried), 1, Common::Point(200, 150));
		View1 &v = view();
		// With `container` set, the chest is opened and the container panel results; otherwise
		// object 1's own inventory opens.
		v.openInventory(container ? chest : GameObjects::getObjectByIndex(1));
		// Without this draw the layout fields are unset, so clicks made before any drawing would
		// miss every button and cell.
		draw();
		return v;
	}
	/** Draws the panel, which lays out its buttons and grid. */
	void draw() {
		// The surface is thrown away; only the layout that drawing leaves in the view matters
		// here.
		Graphics::ManagedSurface s(320, 200);
		view().drawInventory(s);
	}
	Common::Point buttonAt(uint position) {
		// Positions as the tests use them: 0 Look, 1 Use, 2 and 3 scroll, 4 give away or take out,
		// 5 close. The top-left corner is returned because a Common::Rect includes its left and
		// top edges.
		const Common::Rect &r = view()._inventoryButtonRects[position];
		return Common::Point(r.left, r.top);
	}
	// Cells run five to a row with a 4-pixel gap. For k = 7 with 38-pixel cells at (57, 55):
	// column 2 and row 1 give (57 + 2 * 42, 55 + 42) = (141, 97).
	Common::Point cell(uint k) {
		const View1 &v = view();
		return Common::Point((int16)(v._inventoryGridX + (k % 5) * (v._inventoryCellWidth + 4)),
		                     (int16)(v._inventoryGridY + (k / 5) * (v._inventoryCellHeight + 4)));
	}
	/** A press and its release. */
	bool click(const Common::Point &p) {
		// The press decides what is handled, but button actions also need the release, so both are
		// sent. Only the press's result is returned.
		const bool handled = view().handleInput(MouseDownMessage(0, p));
		view().handlePanelRelease(MouseUpMessage(0, p));
		return handled;
	}
	GameObject *chest = nullptr;
};

TEST_F(Qorv2InventoryPanel, ButtonsSetModesAndScroll) {
	View1 &v = panel(11);
	EXPECT_EQ(v._panelState, View1::kUiPanelInventory);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse);
	// A mode button takes effect on the press itself. _pressedPanelButton counts from 1, so button
	// 0 is recorded as 1.
	EXPECT_TRUE(v.handleInput(MouseDownMessage(0, buttonAt(0))));
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook);
	EXPECT_EQ(v._pressedPanelButton, 1);
	v.handleInput(MouseDownMessage(0, buttonAt(1)));
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook) << "a second press waits for the release";
	// Releasing a mode button leaves the panel open.
	v.handlePanelRelease(MouseUpMessage(0, buttonAt(0)));
	EXPECT_EQ(v._panelState, View1::kUiPanelInventory);
	click(buttonAt(1));
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse);
	// One scroll step is a row of five items.
	click(buttonAt(3));
	EXPECT_EQ(v._inventoryScroll, 5);
	click(buttonAt(3));
	EXPECT_EQ(v._inventoryScroll, 5) << "11 items: 5 + 9 is not below 11";
	click(buttonAt(2));
	// The second press starts from 0 and does not go below it.
	click(buttonAt(2));
	EXPECT_EQ(v._inventoryScroll, 0);
}

TEST_F(Qorv2InventoryPanel, AHeldButtonIsStillDrawnRaised) {
	View1 &v = panel(1);
	// Distinct edge textures: dark 7, side 5, light 9.
	engine->_cursorImages.resize(33);
	// Images 30, 31 and 32 each become a single pixel of one colour, so every edge of the bevel
	// can be told apart by its value.
	const byte colours[3] = {7, 5, 9};
	for (uint k = 0; k < 3; k++) {
		AnimFrame &t = engine->_cursorImages[30 + k];
		t.width = t.height = 1;
		t.pixels = Common::Array<byte>(1, colours[k]);
	}
	Graphics::ManagedSurface s(320, 200);
	v.drawInventory(s);
	const Common::Rect r = v._inventoryButtonRects[0];
	ASSERT_EQ(pixelAt(s, r.left + 1, r.top + 1), 9) << "raised: the light edge at the top left";
	// Rect right and bottom are exclusive, so right - 1 and bottom - 1 are the last pixels inside
	// the button.
	ASSERT_EQ(pixelAt(s, r.right - 1, r.bottom - 1), 7);
	// The press marks button 0 as held (recorded as 1) before the second drawing.
	v.handleInput(MouseDownMessage(0, buttonAt(0)));
	ASSERT_EQ(v._pressedPanelButton, 1);
	s.clear(0);
	v.drawInventory(s);
	EXPECT_EQ(pixelAt(s, r.left + 1, r.top + 1), 9) << "the held button keeps its raised frame";
	EXPECT_EQ(pixelAt(s, r.right - 1, r.bottom - 1), 7);
}

TEST_F(Qorv2InventoryPanel, AnEmptyPanelIsLaidOutAtTheSmallestIconSize) {
	View1 &v = panel(0);
	// Only colour 3 darkens, to 4. Because the surface is cleared to 3, any darkened pixel reads 4
	// and any untouched pixel reads 3.
	engine->_darkColourTable = Common::Array<byte>(256, 0);
	engine->_darkColourTable[3] = 4;
	Graphics::ManagedSurface s(320, 200);
	s.clear(3);
	v.drawInventory(s);
	// No button images: cells of 6 x 6, a row 64 wide and 22 high; 32 x 32 icons: cells of 38 x 38,
	// an item area 222 x 84. The panel is 222 x 106 at (49, 47).
	EXPECT_EQ(v._inventoryButtonRects[0], Common::Rect(132, 143, 138, 149));
	// Buttons are 10 apart: a 6-pixel cell plus a 4-pixel gap. Five steps take button 5 from 132
	// to 182.
	EXPECT_EQ(v._inventoryButtonRects[5], Common::Rect(182, 143, 188, 149));
	EXPECT_EQ(v._inventoryGridX, 57);
	EXPECT_EQ(v._inventoryGridY, 55);
	EXPECT_EQ(v._inventoryCellWidth, 38);
	EXPECT_EQ(v._inventoryCellHeight, 38);
	// The darkened item area runs from (54, 52) to (265, 137) inclusive.
	struct Case {
		int x, y;
		byte colour;
	} cases[] = {{54, 52, 4}, {265, 137, 4}, {160, 100, 4}, {53, 52, 3}, {54, 51, 3}, {266, 137, 3}, {265, 138, 3}};
	for (const Case &c : cases)
		EXPECT_EQ(pixelAt(s, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(Qorv2InventoryPanel, ButtonCellsFollowTheLargestImageInBothDirections) {
	View1 &v = panel(1);
	engine->_cursorImages.resize(33);
	AnimFrame wide;
	wide.width = 20;
	wide.height = 8;
	wide.pixels.resize(160, 3);
	// A 20 x 8 image at index 29. Icon number 30 below selects it, as the 26 x 14 cells show.
	engine->_cursorImages[29] = wide;
	for (uint i = 0; i < 6; i++)
		engine->_actionBarInventoryIcons[i] = 30;
	Graphics::ManagedSurface s(320, 200);
	v.drawInventory(s);
	const Common::Rect first = v._inventoryButtonRects[0];
	// Cells are the image plus 6 in each direction: 20 + 6 = 26 and 8 + 6 = 14. The empty panel's
	// 6 x 6 cells are the same rule with no image. The next button starts one cell plus the
	// 4-pixel gap further on: 26 + 4 = 30.
	EXPECT_EQ(first.width(), 26);
	EXPECT_EQ(first.height(), 14) << "the image height, not its width, sets the cell height";
	EXPECT_EQ(v._inventoryButtonRects[1].left, first.left + 30);
}

TEST_F(Qorv2InventoryPanel, ItemClicksByCursorMode) {
	View1 &v = panel(3);
	Script::ScriptExecutor &x = exec();
	GameObject *first = GameObjects::getObjectByIndex(2), *second = GameObjects::getObjectByIndex(3);
	EXPECT_EQ(v.getClickedInventoryItem(cell(1)), second);
	// Only three items are carried, so the fourth cell is empty and returns null.
	EXPECT_EQ(v.getClickedInventoryItem(cell(3)), nullptr);
	// Use picks the item up; without a 23rd cursor image its icon goes nowhere.
	engine->_cursorImages.clear();
	click(cell(0));
	EXPECT_EQ(v._inventorySelection, first);
	// Interaction targets hold 0x400 plus the object index, so object 2 is 0x402.
	EXPECT_EQ(x._interactionTarget1, 0x402);
	EXPECT_EQ(x._cursorMode, Script::kMouseUseInventory);
	EXPECT_TRUE(engine->_cursorImages.empty());
	// Using it on another item runs the scripts with both.
	click(cell(1));
	EXPECT_EQ(x._interactionTarget1, 0x402);
	EXPECT_EQ(x._interactionTarget2, 0x403);
	EXPECT_EQ(v._pendingPanelRequest, 0) << "the run ends the interaction's request";
	// With the image table the held item's icon becomes the UseInventory image.
	engine->_cursorImages.resize(33);
	// Back in Use mode, the next click picks up an item instead of using the held one on it.
	engine->setCursorMode(Script::kMouseUse);
	click(cell(1));
	EXPECT_EQ(v._inventorySelection, second);
	EXPECT_EQ(engine->_cursorImages[22].width, 2);
	// In Look mode a click sets only the first target; the second is cleared to 0.
	engine->setCursorMode(Script::kMouseLook);
	click(cell(2));
	EXPECT_EQ(x._interactionTarget1, 0x404);
	EXPECT_EQ(x._interactionTarget2, 0);
}

TEST_F(Qorv2InventoryPanel, GivingAwayAndTakingOut) {
	View1 &v = panel(2);
	Script::ScriptExecutor &x = exec();
	GameObject *item = GameObjects::getObjectByIndex(2);
	click(cell(0));
	ASSERT_EQ(v._inventorySelection, item);
	// Button 4 with an item held gives it away. The actor was made without an icon, so the chest
	// takes the item.
	click(buttonAt(4));
	EXPECT_EQ(item->owner, 0x400 + chest->index) << "to the first shown object of the scene with an icon";
	EXPECT_TRUE(x._itemGiven);
	EXPECT_EQ(v._inventorySelection, nullptr);
	EXPECT_EQ(x._cursorMode, Script::kMouseUse);
	// Of the two carried items, one is left.
	ASSERT_EQ(v._inventoryItems.size(), 1u);

	// Out of the chest again, through the container panel.
	v.closeInventory();
	v.openInventory(chest);
	EXPECT_EQ(v._panelState, View1::kUiPanelContainer);
	draw();
	// The container panel starts in Use mode, so this first click picks the item up from the
	// chest.
	click(cell(0));
	ASSERT_EQ(v._inventorySelection, item);
	click(cell(0));
	EXPECT_EQ(v._inventorySelection, item) << "an item click in UseInventory does nothing in a container";
	// In the container panel, button 4 returns the held item to object 1.
	click(buttonAt(4));
	EXPECT_EQ(item->owner, 0x401);
	EXPECT_TRUE(x._itemTaken);
	EXPECT_TRUE(v._inventoryItems.empty());
}

TEST_F(Qorv2InventoryPanel, AblegenWithoutATakerDoesNothing) {
	View1 &v = panel(1);
	// Cutting the chest's slot blobs to 19, the count the actor was created with, leaves no object
	// that can take the item.
	chest->animSlotBlobs.resize(19);
	click(cell(0));
	click(buttonAt(4));
	EXPECT_EQ(GameObjects::getObjectByIndex(2)->owner, 0x401);
	EXPECT_EQ(v._inventorySelection, GameObjects::getObjectByIndex(2));
	EXPECT_FALSE(exec()._itemGiven);
}

TEST_F(Qorv2InventoryPanel, AblegenWithoutATakerLeavesAnEarlierGiftStanding) {
	View1 &v = panel(1);
	chest->animSlotBlobs.resize(19);
	click(cell(0));
	// This flag is set by hand to show that a failed give-away does not clear it.
	exec()._itemGiven = true;
	click(buttonAt(4));
	EXPECT_EQ(v._inventorySelection, GameObjects::getObjectByIndex(2));
	EXPECT_TRUE(exec()._itemGiven);
}

TEST_F(Qorv2InventoryPanel, TheCloseButtonKeepsAHeldItem) {
	View1 &v = panel(2);
	// Walk is saved so the test can see the close press overwrite it with the held item's mode.
	v._savedCursorMode = Script::kMouseWalk;
	// In Use mode this click picks up object 3.
	click(cell(1));
	v.handleInput(MouseDownMessage(0, buttonAt(5)));
	EXPECT_EQ(v._savedCursorMode, Script::kMouseUseInventory);
	EXPECT_EQ(exec()._interactionTarget2, 0x403);
	EXPECT_EQ(v._panelState, View1::kUiPanelInventory) << "the release closes";
	v.handlePanelRelease(MouseUpMessage(0, buttonAt(5)));
	EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUseInventory);
	EXPECT_EQ(v._inventorySelection, GameObjects::getObjectByIndex(3));
}

TEST_F(Qorv2InventoryPanel, RebuildAfterALoadKeepsTheShownOrder) {
	View1 &v = panel(3);
	// The shown order lists object 4 before object 2, the reverse of index order.
	v._inventoryItems = {GameObjects::getObjectByIndex(4), GameObjects::getObjectByIndex(2)};
	// Object 2 gets an owner that is not object 1, so it should drop out, and the chest is moved
	// into object 1's inventory.
	GameObjects::getObjectByIndex(2)->owner = 1;
	chest->owner = 0x401;
	v.refreshProtagonistInventoryAfterLoad(1);
	// Items still carried keep their shown order, here object 4. Items not yet shown follow in
	// index order: object 3, then the chest.
	EXPECT_EQ(v._inventoryItems, Common::Array<GameObject *>({GameObjects::getObjectByIndex(4),
	                                                          GameObjects::getObjectByIndex(3), chest}));
}

TEST_F(Qorv2InventoryPanel, TooltipsAndTheChoiceMarker) {
	View1 &v = panel(1);
	GlyphTable &font = engine->_text._dialogueFont;
	font.count = 2;
	font.lineHeight = 4;
	for (uint i = 0; i < 2; i++) {
		// Glyph 0 is 'L' drawn in colour 70 and glyph 1 is '.' drawn in colour 71, so each glyph
		// can be told apart by its pixels.
		font.glyphs[i].code = i ? '.' : 'L';
		font.glyphs[i].width = font.glyphs[i].height = 2;
		font.glyphs[i].pixels = Common::Array<byte>(4, (byte)(70 + i));
	}
	Graphics::ManagedSurface s(320, 200);
	s.clear(0);
	// The save and load panel's first button says "Laden" beside the pointer.
	v._panelState = View1::kUiPanelSaveLoad;
	v._saveLoadButtonRects[0] = Common::Rect(100, 100, 110, 110);
	v.drawTooltips(s, Common::Point(100, 100));
	// The tooltip text is drawn at an offset from the pointer, which is why the pixel is checked
	// 20 to the right and 20 below.
	EXPECT_EQ(pixelAt(s, 120, 120), 70);
	s.clear(0);
	// x = 110 is the button's exclusive right edge, so the pointer here is outside the button and
	// no tooltip is drawn.
	v.drawTooltips(s, Common::Point(110, 100));
	EXPECT_EQ(pixelAt(s, 130, 120), 0) << "right edges are outside";
	// Choices of 2, 0 and 1 lines: the pointer on line 2 marks the third choice's first line.
	v._textBoxPos = Common::Point(10, 20);
	v._choiceLineCounts = {2, 0, 1};
	const int pitch = 6, margin = 9;
	v.drawChoiceMarker(s, Common::Point(50, (int16)(20 + margin + 2 * pitch + 1)));
	EXPECT_EQ(pixelAt(s, 12, 20 + margin + 2 * pitch), 71);
	s.clear(0);
	v.drawChoiceMarker(s, Common::Point(50, (int16)(20 + margin + 3 * pitch)));
	v.drawChoiceMarker(s, Common::Point(50, (int16)(20 + margin - 1)));
	for (int y = 0; y < 200; y++)
		ASSERT_EQ(pixelAt(s, 12, y), 0) << "below the last line and above the first nothing is marked";
}

} // namespace
