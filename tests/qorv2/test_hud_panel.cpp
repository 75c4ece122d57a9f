// The generation-2 panel: its pages, its buttons found by their opaque
// pixels, the effects of the button ids, the inventory grid, the save-slot
// list, the dialogue-choice list, drawing, and the view's size and bar.

#include "world_fixture.h"

#include "names.h"
#include "view/action_bar.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Top row of the panel on screen; inPanel adds it to panel-relative coordinates, and panelWorld
// sets it as _panelTop.
constexpr int kTop = 300;

// A frame filled with one value; the hit tests treat value 0 as a transparent pixel, as the holed
// buttons below show.
AnimFrame solid(uint16 w, uint16 h, byte value) {
	AnimFrame f;
	f.width = w;
	f.height = h;
	f.pixels.resize((uint32)w * h, value);
	return f;
}

// The button's x and y are relative to the panel, its normal image is an 8 x 8 square of `value`
// and its animation blob is 16 zero bytes.
HudButton button(uint16 id, uint16 page, int16 x, uint16 y, byte value = 9) {
	HudButton b;
	b.id = id;
	b.page = page;
	b.x = x;
	b.y = y;
	b.normalImage = solid(8, 8, value);
	b.animationBlob.resize(16, 0);
	return b;
}

class Qorv2HudPanel : public WorldFixture {
protected:
	/** A generation-2 world whose panel starts at row 300, 100 rows high, with actor 1 in scene 1. */
	Qorv2Engine &panelWorld() {
		Qorv2Engine &e = world(true, false);
		e._panelTop = kTop;
		e._panelHeight = 100;
		actor(1, 1, Common::Point(100, 200));
		// Setting the game view creates the action bar that bar() reaches through view().
		e.setGameView(new View1(&e));
		return e;
	}
	ActionBar &bar() { return *view()._actionBar; }
	/** Carries `count` items (objects 2, 3, ...) by actor 1 and shows its inventory. */
	void carry(uint count) {
		for (uint i = 0; i < count; i++)
			actor((uint16_t)(2 + i), 0x401, Common::Point(0, 0));
		view().setInventorySource(GameObjects::getObjectByIndex(1));
	}
	/** Presses the only button, id `id`, on the shown page. */
	void press(uint16 id) {
		// Each press replaces the whole button list with one button on the shown page and clicks
		// inside its image at (601, 81), so only that id's effect is tested.
		engine->_hudButtons.clear();
		engine->_hudButtons.push_back(button(id, engine->_panelPage, 600, 80));
		ASSERT_TRUE(bar().handleClickNative(Common::Point(601, kTop + 81)));
		EXPECT_EQ(bar()._pressedButton, id);
	}
	static Common::Point inPanel(int x, int y) { return Common::Point((int16)x, (int16)(kTop + y)); }
};

// On page 0 the panel is hidden: no hit, no click taken on any row, and drawing leaves the
// surface's colour 5 untouched; on page 1 the panel starts exactly at kTop.
TEST_F(Qorv2HudPanel, AHiddenPanelTakesNothing) {
	Qorv2Engine &e = panelWorld();
	e._hudButtons.push_back(button(2, 1, 10, 10));
	e._panelPage = 0;
	EXPECT_FALSE(bar().isPointInUI(inPanel(12, 12)));
	EXPECT_EQ(bar().findHudButtonAt(inPanel(12, 12)), nullptr);
	for (int y : {0, 12, 99})
		EXPECT_FALSE(bar().handleClickNative(inPanel(12, y)));
	Graphics::ManagedSurface s(640, 400);
	s.clear(5);
	bar().drawNative(s);
	EXPECT_EQ(pixelAt(s, 12, kTop + 12), 5);
	e._panelPage = 1;
	EXPECT_FALSE(bar().isPointInUI(Common::Point(12, kTop - 1)));
	EXPECT_TRUE(bar().isPointInUI(inPanel(12, 0)));
	EXPECT_EQ(bar().gameAreaBottomY(), kTop);
}

TEST_F(Qorv2HudPanel, ButtonsAreFoundByOpaquePixelsInListOrder) {
	Qorv2Engine &e = panelWorld();
	HudButton holed = button(2, 1, 10, 10);
	holed.normalImage.pixels[0] = 0;          // (10, 10) is transparent in the normal image,
	holed.hoverImage = solid(1, 1, 4);        // but the hover image covers it
	HudButton imageless = button(4, 1, 50, 10);
	imageless.normalImage = AnimFrame();
	imageless.activeImage = solid(8, 8, 9);
	HudButton holedOnly = button(5, 1, 70, 10);
	holedOnly.normalImage.pixels[0] = 0;
	e._hudButtons.push_back(std::move(holed));
	e._hudButtons.push_back(button(3, 1, 10, 10));
	e._hudButtons.push_back(std::move(imageless));
	e._hudButtons.push_back(button(1, 2, 10, 10));
	e._hudButtons.push_back(std::move(holedOnly));
	e._hudButtons.push_back(button(6, 1, 70, 10));
	struct Case {
		int x, y, index;
	} cases[] = {{10, 10, 0}, {14, 14, 0}, {18, 10, -1}, {52, 12, -1}, {70, 10, 5}, {71, 10, 4}, {9, 10, -1}};
	for (const Case &c : cases) {
		int index = 99;
		const HudButton *b = bar().findHudButtonAt(inPanel(c.x, c.y), &index);
		EXPECT_EQ(index, c.index) << c.x << "," << c.y;
		EXPECT_EQ(b, c.index < 0 ? nullptr : &e._hudButtons[c.index]) << c.x << "," << c.y;
	}
	// On page 2 only the button listed for page 2 answers at the same spot.
	e._panelPage = 2;
	EXPECT_EQ(bar().findHudButtonAt(inPanel(12, 12))->id, 1);
	EXPECT_TRUE(bar().handleClickNative(inPanel(200, 50))) << "a press on the background is swallowed";
}

TEST_F(Qorv2HudPanel, ButtonIdsAct) {
	Qorv2Engine &e = panelWorld();
	Script::ScriptExecutor &x = exec();
	struct Case {
		uint16 id;
		Script::MouseMode mode;
	} verbs[] = {{2, Script::kMouseLook}, {3, Script::kMouseTalk}, {4, Script::kMouseUse}, {1, Script::kMouseWalk}};
	for (const Case &c : verbs) {
		// The held item is set again before every verb; Walk comes last in the list so the check
		// after the loop sees that only Walk clears it.
		x._interactionTarget2 = 0x405;
		press(c.id);
		EXPECT_EQ(x._cursorMode, c.mode) << c.id;
	}
	EXPECT_EQ(x._interactionTarget2, 0) << "the Walk button drops the held item";
	// Ids 0x42 to 0x45 set the panel option to 1 to 4.
	for (uint16 id = 0x42; id <= 0x45; id++) {
		press(id);
		EXPECT_EQ(e._panelOption, id - 0x41);
	}
	press(0x3d);
	EXPECT_FALSE(x._musicEnabled);
	press(0x3c);
	EXPECT_TRUE(x._musicEnabled);
	press(0x3f);
	EXPECT_FALSE(x._soundEnabled);
	press(0x3e);
	EXPECT_TRUE(x._soundEnabled);
	press(0x41);
	EXPECT_FALSE(x._talkFlag);
	press(0x40);
	EXPECT_TRUE(x._talkFlag);
	// The mode stays at Walk, left by the last verb press above.
	press(0x99);
	EXPECT_EQ(x._cursorMode, Script::kMouseWalk) << "an unknown id only traces";
}

TEST_F(Qorv2HudPanel, TheGameMenuAndItsSlotList) {
	Qorv2Engine &e = panelWorld();
	Script::ScriptExecutor &x = exec();
	e.setCursorMode(Script::kMouseLook);
	e._firstSaveSlot = 40;
	// Id 0x33 opens page 2, keeps the current mode to restore later, switches to the panel cursor,
	// resets the first shown slot from 40 to 1 and fills nine slot names.
	press(0x33);
	EXPECT_EQ(e._panelPage, 2);
	EXPECT_EQ(e._savedCursorMode, (uint32)Script::kMouseLook);
	EXPECT_EQ(x._cursorMode, Script::kMousePanelCursor);
	EXPECT_EQ(e._firstSaveSlot, 1);
	ASSERT_EQ(e._saveSlotNames.size(), 9u) << "0 rows mean 9";
	EXPECT_EQ(e._saveSlotNames[0], "--- Platz 1 ---");
	EXPECT_EQ(e._saveSlotNames[8], "--- Platz 9 ---");
	press(0x1f);
	EXPECT_EQ(e._saveLoadMode, 2);
	press(0x1e);
	EXPECT_EQ(e._saveLoadMode, 1);
	struct Case {
		uint16 id, from, to;
	} scrolls[] = {{0x2b, 97, 100}, {0x2b, 1, 10}, {0x2a, 5, 1}, {0x2a, 10, 1}, {0x2a, 11, 2}};
	for (const Case &c : scrolls) {
		e._firstSaveSlot = c.from;
		press(c.id);
		EXPECT_EQ(e._firstSaveSlot, c.to) << c.id << " from " << c.from;
	}
	// The last scroll left slot 2 first, and the names were rebuilt from it.
	EXPECT_EQ(e._saveSlotNames[0], "--- Platz 2 ---");
	// Id 0x32 closes the menu: page 1 again, no save or load mode, and the cursor mode kept by
	// 0x33.
	press(0x32);
	EXPECT_EQ(e._panelPage, 1);
	EXPECT_EQ(e._saveLoadMode, 0);
	EXPECT_EQ(x._cursorMode, Script::kMouseLook);
	// A scene change shows page 1 again; a soft restart's reset puts the four words back.
	e._panelPage = 2;
	e._saveLoadMode = 2;
	e.changeScene(1, false);
	EXPECT_EQ(e._panelPage, 1);
	EXPECT_EQ(e._saveLoadMode, 0);
	e._firstInventoryItem = e._firstSaveSlot = e._panelOption = 3;
	e.resetPanelState();
	// After the reset the three values sum to 3.
	EXPECT_EQ(e._firstInventoryItem + e._firstSaveSlot + e._panelOption, 3);
}

TEST_F(Qorv2HudPanel, GridScrolling) {
	Qorv2Engine &e = panelWorld();
	e._panelGridColumns = 4;
	e._panelGridRows = 2;
	struct Case {
		uint items;
		uint16 id, from, to;
	} cases[] = {{9, 0x17, 1, 2}, {9, 0x15, 8, 9}, {9, 0x15, 9, 9}, {9, 0x16, 5, 1}, {9, 0x16, 9, 1},
	             {9, 0x14, 9, 8}, {9, 0x14, 1, 1}, {0, 0x15, 1, 1}, {8, 0x17, 1, 1}, {20, 0x17, 10, 13}};
	uint carried = 0;
	for (const Case &c : cases) {
		if (carried != c.items) {
			for (uint16 n = 2; n < 2 + carried; n++)
				GameObjects::getObjectByIndex(n)->owner = 5;
			carry(c.items);
			carried = c.items;
		}
		e._firstInventoryItem = c.from;
		press(c.id);
		EXPECT_EQ(e._firstInventoryItem, c.to) << c.items << " items, " << c.id << " from " << c.from;
	}
}

TEST_F(Qorv2HudPanel, GridClicksUseOrHoldTheItem) {
	Qorv2Engine &e = panelWorld();
	Script::ScriptExecutor &x = exec();
	e._panelGridX = 100;
	e._panelGridY = 10;
	e._panelGridColumns = 4;
	e._panelGridRows = 2;
	e._panelCellWidth = e._panelCellHeight = 20;
	carry(3);
	e._firstInventoryItem = 2;
	// Without a 23rd cursor image the held item's icon goes nowhere.
	e._cursorImages.clear();
	// Cells are 20 wide from x 100, so x 125 is cell 1; with the first shown item at 2, cell 0
	// holds object 3 and cell 1 object 4.
	ASSERT_TRUE(bar().handleClickNative(inPanel(125, 15)));
	EXPECT_EQ(view()._inventorySelection, GameObjects::getObjectByIndex(4)) << "cell 1 from the second item";
	EXPECT_EQ(x._interactionTarget2, 0x404);
	EXPECT_EQ(x._cursorMode, Script::kMouseUseInventory);
	EXPECT_TRUE(e._cursorImages.empty());
	// With the table the icon (the items' 2 x 2 frame) becomes the UseInventory image.
	e._cursorImages.resize(33);
	ASSERT_TRUE(bar().handleClickNative(inPanel(105, 15)));
	EXPECT_EQ(view()._inventorySelection, GameObjects::getObjectByIndex(3));
	EXPECT_EQ(e._cursorImages[22].width, 2);
	// Look runs the scripts with the plain object number and clears it afterwards.
	e.setCursorMode(Script::kMouseLook);
	ASSERT_TRUE(bar().handleClickNative(inPanel(105, 15)));
	EXPECT_EQ(x._interactionTarget1, 0);
	// An empty cell falls through to a button under it; outside the grid too.
	e._hudButtons.push_back(button(3, 1, 140, 10));
	ASSERT_TRUE(bar().handleClickNative(inPanel(145, 15)));
	EXPECT_EQ(x._cursorMode, Script::kMouseTalk);
}

TEST_F(Qorv2HudPanel, ChoiceListClicks) {
	Qorv2Engine &e = panelWorld();
	View1 &v = view();
	e._panelPage = 4;
	e._choiceListX = 20;
	e._choiceListY = 10;
	e._hudButtons.push_back(button(2, 4, 0, 40));
	e._hudButtons.push_back(button(3, 4, 20, 50));
	v._choiceLineCounts = {2, 0, 1};
	v._stringBoxLines = {"a", "b", "c"};
	v._dialogueChoiceCount = 3;
	v._dialogueChoiceActive = true;
	exec()._dialogueChoiceIds.clear();
	// Left of the list and below its last line the press goes to the buttons.
	ASSERT_TRUE(bar().handleClickNative(inPanel(1, 41)));
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook);
	ASSERT_TRUE(bar().handleClickNative(inPanel(21, 51)));
	EXPECT_EQ(exec()._cursorMode, Script::kMouseTalk);
	EXPECT_TRUE(v._dialogueChoiceActive);
	// Line 2 belongs to the third choice (the second has no lines).
	ASSERT_TRUE(bar().handleClickNative(inPanel(20, 35)));
	EXPECT_FALSE(v._dialogueChoiceActive);
	// The selected choice is counted from 1.
	EXPECT_EQ(exec()._selectedDialogueChoice, 3u);
}

TEST_F(Qorv2HudPanel, DrawsBackgroundButtonsAndGrid) {
	Qorv2Engine &e = panelWorld();
	e._pageBackgrounds[0].create(640, 100);
	e._pageBackgrounds[0].clear(7);
	e._pageHasBackground[0] = true;
	HudButton look = button(2, 1, 10, 10, 20);
	look.activeImage = solid(8, 8, 21);
	HudButton talk = button(3, 1, 30, 10, 30);
	talk.hoverImage = solid(8, 8, 31);
	HudButton use = button(4, 1, 50, 10, 40);
	use.activeImage = solid(8, 8, 41);
	e._hudButtons.push_back(std::move(look));
	e._hudButtons.push_back(std::move(talk));
	e._hudButtons.push_back(std::move(use));
	e._panelGridX = 100;
	e._panelGridColumns = 4;
	e._panelGridRows = 2;
	e._panelCellWidth = e._panelCellHeight = 20;
	carry(1);
	e.setCursorMode(Script::kMouseLook);
	bar()._hoveredButton = 4;
	Graphics::ManagedSurface s(640, 400);
	s.clear(5);
	bar().drawNative(s);
	// The page picture fills the panel below kTop, and the row above it keeps the surface's colour
	// 5.
	EXPECT_EQ(pixelAt(s, 5, kTop + 90), 7);
	EXPECT_EQ(pixelAt(s, 5, kTop - 1), 5);
	EXPECT_EQ(pixelAt(s, 12, kTop + 12), 21) << "the button of the cursor mode is active";
	EXPECT_EQ(pixelAt(s, 32, kTop + 12), 30);
	EXPECT_EQ(pixelAt(s, 52, kTop + 12), 41) << "hovered without a hover image: the active image";
	// Cell 0 spans x 100 to 119 and y 0 to 19 of the panel, so the 2 x 2 icon centred in it covers
	// (109, 9) to (110, 10), and (111, 11) still shows the background.
	EXPECT_EQ(pixelAt(s, 109, kTop + 9), 1) << "the item's 2 x 2 icon centred in cell 0";
	EXPECT_EQ(pixelAt(s, 111, kTop + 11), 7);
	// A page without a picture is a band of colour 0.
	e._panelPage = 3;
	bar().drawNative(s);
	EXPECT_EQ(pixelAt(s, 5, kTop + 90), 0);
	EXPECT_EQ(pixelAt(s, 12, kTop + 12), 0);
}

TEST_F(Qorv2HudPanel, TheViewsSizeAndWhenTheBarShows) {
	Qorv2Engine &e = panelWorld();
	View1 &v = view();
	e._panelTop = 400;
	e._panelHeight = 80;
	v.ensureActionBar();
	// The view's height is the panel's top plus its height: 400 + 80 = 480.
	EXPECT_EQ(v._bounds, Common::Rect(0, 0, 640, 480));
	EXPECT_TRUE(v.shouldShowActionBar());
	EXPECT_EQ(v.actionBarTopY(), 400);
	GameObjects::getObjectByIndex(1)->owner = 2;
	EXPECT_FALSE(v.shouldShowActionBar()) << "the actor stands in another scene";
	EXPECT_EQ(v.actionBarTopY(), 400) << "the panel still ends the game area";
	GameObjects::getObjectByIndex(1)->owner = 1;
	v._speechBoxVisible = true;
	EXPECT_TRUE(v.shouldShowActionBar()) << "the panel stays under speech";
	// Each pass sets one field, either the map view mode or the save/load panel, checks that the
	// bar hides, then sets it back to 0.
	for (uint16 View1::*field : {&View1::_viewMode, &View1::_panelState}) {
		v.*field = field == &View1::_viewMode ? 1 : View1::kUiPanelSaveLoad;
		EXPECT_FALSE(v.shouldShowActionBar());
		v.*field = 0;
	}
	// Hiding the bottom HUD shows page 0; showing it again returns to page 1.
	e.setBottomHudVisible(false);
	EXPECT_FALSE(v.shouldShowActionBar());
	EXPECT_EQ(e._panelPage, 0);
	EXPECT_EQ(v.actionBarTopY(), 400) << "generation-2 data without a shown panel end at 400";
	e.setBottomHudVisible(true);
	EXPECT_EQ(e._panelPage, 1);
}

TEST_F(Qorv2HudPanel, GenerationTwoCannotSaveOrLoad) {
	Qorv2Engine &e = panelWorld();
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	// Generation-2 data refuse to save, and nothing is written to the stream.
	EXPECT_EQ(e.saveGameStream(&out).getCode(), Common::kUnsupported);
	EXPECT_EQ(out.size(), 0u);
	const byte bytes[16] = {'K', 'V', 'R', 'D', 'M', 'S', 'G', 'M', '0', '1', '0', '0'};
	Common::MemoryReadStream in(bytes, sizeof(bytes));
	// Loading is refused as well, even for a stream that begins with these header bytes.
	EXPECT_EQ(e.loadGameStream(&in).getCode(), Common::kUnsupported);
}

TEST_F(Qorv2HudPanel, DisplayNames) {
	panelWorld();
	EXPECT_EQ(lookupInteractionDisplayName(0x3FF), "");
	EXPECT_EQ(lookupObjectHotspotName(0), "");
	EXPECT_EQ(lookupObjectHotspotName(5), "") << "generation-2 data have no object names";
	// Hotspot 40 is not listed for scene 1, so it answers with the type 1.
	EXPECT_EQ(lookupSceneHotspotType(1, 40), 1u) << "an unlisted hotspot is of type 1";
	EXPECT_FALSE(isNpcIndex(3));
}

} // namespace
