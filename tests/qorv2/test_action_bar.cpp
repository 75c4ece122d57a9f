// The persistent action bar: its verbs, its sentence line and the strip of
// the items the actor carries.

#include "world_fixture.h"

#include "common/config-manager.h"
#include "view/action_bar.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Every test builds its world through bar() or world(). TearDown puts "enhancements" back to 7,
// the value with which OffWithoutTheOptionAndUiBand finds no bar, so no later test inherits the
// 0x107 that bar() sets.
class Qorv2ActionBar : public WorldFixture {
protected:
	void TearDown() override {
		ConfMan.setInt("enhancements", 7);
		WorldFixture::TearDown();
	}
	/** The engine with the bar switched on and `carried` items held by actor 1 (objects 2, 3, ...). */
	ActionBar &bar(uint carried) {
		// With 0x107 the view creates _actionBar, and the reference taken below relies on that.
		// With 7 the pointer is null.
		ConfMan.setInt("enhancements", 0x107);
		world(false);
		actor(1, 1, Common::Point(100, 50));
		// Carried items are objects 2, 3, ... with owner 0x401. VerbAndItemClicks expects that
		// same value once a container item has moved to the protagonist.
		for (uint i = 0; i < carried; i++)
			actor((uint16_t)(2 + i), 0x401, Common::Point(0, 0));
		ActionBar &b = *view()._actionBar;
		// The sync must come after the actor calls so that _items lists the objects just made.
		// ScrollingAndClamping counts 10 of them.
		b.syncInventory();
		return b;
	}
	static Common::Point centre(const Common::Rect &r) {
		return Common::Point((int16)((r.left + r.right) / 2), (int16)((r.top + r.bottom) / 2));
	}
};

TEST_F(Qorv2ActionBar, StripGeometryFollowsTheScrollImages) {
	struct Case {
		uint16_t width;
		int leftRight, firstSlot, slotWidth, rightLeft;
	} cases[] = {{0, 188, 188, 26, 292}, {15, 188, 188, 26, 292}, {20, 192, 192, 24, 288}, {40, 212, 212, 24, 308}};
	ActionBar &b = bar(0);
	Qorv2Engine &e = *engine;
	e._actionBarInventoryIcons[2] = 1;
	e._actionBarInventoryIcons[3] = 2;
	for (const Case &c : cases) {
		// The images are rebuilt for every case, so each query sees only this case's width. An
		// empty second image follows it.
		e._cursorImages.clear();
		AnimFrame f;
		f.width = c.width;
		f.height = 4;
		f.pixels.resize((size_t)c.width * 4, 1);
		e._cursorImages.push_back(f);
		e._cursorImages.push_back(AnimFrame());
		EXPECT_EQ(b.getInvScrollLeftRect(), Common::Rect(166, 214, (int16)c.leftRight, 264)) << c.width;
		EXPECT_EQ(b.getInvItemRect(0), Common::Rect((int16)c.firstSlot, 214, (int16)(c.firstSlot + c.slotWidth), 239))
		    << c.width;
		// Slot 7 starts at y 239, slot 0's bottom edge, so it lies on a second row whatever the
		// width.
		EXPECT_EQ(b.getInvItemRect(7).top, 239) << c.width;
		EXPECT_EQ(b.getInvScrollRightRect().left, c.rightLeft) << c.width;
		// A point one pixel inside the right scroll, on the band's last row, still counts as part
		// of the strip.
		EXPECT_TRUE(b.isPointInInventoryStrip(Common::Point((int16)(c.rightLeft + 1), 263))) << c.width;
	}
	e._actionBarInventoryIcons[2] = 9; // beyond the table: width 0
	EXPECT_EQ(b.getInvScrollLeftRect().right, 188);
}

TEST_F(Qorv2ActionBar, OffWithoutTheOptionAndUiBand) {
	ConfMan.setInt("enhancements", 7);
	world(false);
	EXPECT_FALSE(view()._actionBar) << "the view makes no bar without the option or a panel";
	ActionBar b(&view());
	EXPECT_FALSE(b.active());
	EXPECT_FALSE(b.handleClick(Common::Point(10, 220), false));
	Graphics::ManagedSurface s(320, 264);
	s.clear(5);
	b.draw(s);
	EXPECT_EQ(pixelAt(s, 10, 220), 5);
	// The band boundary at y 200 holds even when the bar is inactive.
	EXPECT_FALSE(b.isPointInUI(Common::Point(0, 199)));
	EXPECT_TRUE(b.isPointInUI(Common::Point(0, 200)));
}

TEST_F(Qorv2ActionBar, ScrollingAndClamping) {
	ActionBar &b = bar(10);
	ASSERT_EQ(b._items.size(), 10u);
	const Common::Point left = centre(b.getInvScrollLeftRect()), right = centre(b.getInvScrollRightRect());
	// The second argument says a script is running. Scroll clicks ignore it, while item clicks in
	// VerbAndItemClicks do not. With 10 items a right click moves from 0 to 8, and a second one
	// leaves it at 8.
	EXPECT_TRUE(b.handleClick(right, true)) << "scrolls even while a script runs";
	EXPECT_EQ(b._firstItem, 8);
	b.handleClick(right, false);
	EXPECT_EQ(b._firstItem, 8) << "nothing past the last page";
	// Giving object 11 owner 1 takes it out of the strip. With nine items the sync clamps
	// _firstItem from 8 to 9 - 8 = 1. Further down, eight items clamp it to 0.
	GameObjects::getObjectByIndex(11)->owner = 1;
	b.syncInventory();
	EXPECT_EQ(b._firstItem, 1);
	b.handleClick(left, false);
	EXPECT_EQ(b._firstItem, 0);
	b.handleClick(left, false);
	EXPECT_EQ(b._firstItem, 0);
	b._firstItem = 8;
	GameObjects::getObjectByIndex(10)->owner = 1;
	b.syncInventory();
	EXPECT_EQ(b._firstItem, 0);
}

TEST_F(Qorv2ActionBar, SentenceLines) {
	ActionBar &b = bar(0);
	struct Case {
		Script::MouseMode mode;
		const char *target, *held, *expected;
	} cases[] = {
	    {Script::kMouseUseInventory, "", "Seil", "Benutze Seil"},
	    {Script::kMouseUseInventory, "Tor", "Seil", "Benutze Seil mit Tor"},
	    {Script::kMouseUseInventory, "Tor", "", "Gehe zu Tor"},
	    {Script::kMouseUseInventory, "", "", "Benutze"},
	    {Script::kMouseWalk, "Tor", "", "Gehe zu Tor"},
	    {Script::kMouseLook, "Tor", "", "Schaue an Tor"},
	    {Script::kMouseUse, "Tor", "", "Benutze Tor"},
	    {Script::kMouseTalk, "Wirt", "", "Rede mit Wirt"},
	    {Script::kMouseTalk, "", "", "Rede"},
	    {Script::kMousePanelUse, "", "", "Gehe"},
	    {Script::kMousePanelCursor, "Tor", "", ""},
	    {Script::kMouseDisabled, "Tor", "", ""},
	};
	// Traced from the cases: in the use-inventory mode a held item comes first and is joined to a
	// target with "mit". With nothing held that mode reads like walking. The panel-cursor and
	// disabled modes give an empty line.
	for (const Case &c : cases) {
		exec()._cursorMode = c.mode;
		EXPECT_EQ(b.composeSentenceLine(c.target, c.held), Common::String(c.expected)) << c.expected;
	}
}

TEST_F(Qorv2ActionBar, VerbAndItemClicks) {
	ActionBar &b = bar(2);
	View1 &v = view();
	GameObject *first = GameObjects::getObjectByIndex(2);
	const Common::Point slot0 = centre(b.getInvItemRect(0)), emptySlot = centre(b.getInvItemRect(5));

	// The first click carries the running-script flag and selects nothing. The second selects
	// object 2, switches to kMouseUseInventory and stores its 0x402 in _interactionTarget2.
	engine->setCursorMode(Script::kMouseUse);
	b.handleClick(slot0, true);
	EXPECT_EQ(v._inventorySelection, nullptr) << "no item is used while a script runs";
	b.handleClick(slot0, false);
	EXPECT_EQ(v._inventorySelection, first);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUseInventory);
	EXPECT_EQ(exec()._interactionTarget2, 0x402);

	// HoverAndReset puts verb 0 at (10, 216) and verb 3 at (90, 240). This click picks verb 2,
	// which drops the held item and clears the second target.
	b.handleClick(Common::Point(10, 240), false); // "Benutze"
	EXPECT_EQ(v._inventorySelection, nullptr);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse);
	EXPECT_EQ(exec()._interactionTarget2, 0);
	EXPECT_EQ(b._activeVerb, 2);

	b.handleClick(Common::Point(90, 216), false); // "Schaue"
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook);
	// An empty slot raises no panel request.
	b.handleClick(emptySlot, false);
	EXPECT_EQ(v._pendingPanelRequest, 0);

	// A container's item on the cursor goes to the protagonist on any click in the strip.
	GameObject *chest = actor(20, 1, Common::Point(50, 50));
	// The coin's owner value names chest 20 the same way 0x401 names actor 1.
	GameObject *coin = actor(21, 0x400 + 20, Common::Point(0, 0));
	(void)chest;
	v._panelState = View1::kUiPanelContainer;
	v._inventorySelection = coin;
	engine->setCursorMode(Script::kMouseUseInventory);
	// In the container panel, any strip click hands the held coin to the protagonist. Its owner
	// becomes 0x401, the cursor returns to use, _itemTaken is set and the strip grows from 2 items
	// to 3.
	b.handleClick(emptySlot, false);
	EXPECT_EQ(coin->owner, 0x401);
	EXPECT_EQ(v._inventorySelection, nullptr);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse);
	EXPECT_TRUE(exec()._itemTaken);
	EXPECT_EQ(b._items.size(), 3u);
}

TEST_F(Qorv2ActionBar, HoverAndReset) {
	ActionBar &b = bar(1);
	struct Case {
		Common::Point pos;
		int verb, slot, scroll;
	} cases[] = {{{10, 216}, 0, -1, -1},  {{90, 240}, 3, -1, -1}, {{170, 230}, -1, -1, 0},
	             {{300, 230}, -1, -1, 1}, {{190, 216}, -1, 0, -1}, {{220, 216}, -1, -1, -1}};
	// Each position sets at most one of verb, slot and scroll, and leaves the other two at -1.
	// (220, 216) hits no verb, no carried item and no scroll.
	for (const Case &c : cases) {
		b.handleMouseMove(c.pos);
		EXPECT_EQ(b._hoveredVerb, c.verb) << c.pos.x;
		EXPECT_EQ(b._hoveredSlot, c.slot) << c.pos.x;
		EXPECT_EQ(b._hoveredScroll, c.scroll) << c.pos.x;
	}
	// Object 30 is put on the cursor without being among the carried items.
	// resetInventoryAfterLoad drops it and rewinds the strip to its first item.
	view()._inventorySelection = actor(30, 1, Common::Point(0, 0));
	b._firstItem = 3;
	b.resetInventoryAfterLoad();
	EXPECT_EQ(view()._inventorySelection, nullptr) << "an item the actor does not carry is dropped";
	EXPECT_EQ(b._firstItem, 0);
}

TEST_F(Qorv2ActionBar, DrawsTheBandInTheFrame) {
	ActionBar &b = bar(1);
	Graphics::ManagedSurface s(320, 264);
	s.clear(0);
	b.draw(s);
	// Only rows 200 to 263 are counted. Row 199 must keep the cleared colour 0, so drawing stays
	// inside the band. A colour-1 pixel inside slot 0 is taken as the carried item's icon.
	int drawn = 0;
	for (int y = 200; y < 264; y++)
		for (int x = 0; x < 320; x++)
			drawn += pixelAt(s, x, y) != 0;
	const Common::Rect slot = b.getInvItemRect(0);
	bool icon = false;
	for (int y = slot.top; y < slot.bottom; y++)
		for (int x = slot.left; x < slot.right; x++)
			icon |= pixelAt(s, x, y) == 1;
	EXPECT_GT(drawn, 0);
	EXPECT_TRUE(icon) << "the carried item's icon in slot 0";
	EXPECT_EQ(pixelAt(s, 0, 199), 0);
}

} // namespace

TEST_F(Qorv2ActionBar, TakingAContainerItemOnTheCursorResyncsTheStrip) {
	ActionBar &b = bar(12);
	GameObject *chest = actor(20, 1, Common::Point(200, 150));
	actor(21, 0x400 + 20, Common::Point(0, 0));
	// Clearing the owner of objects 2-11 leaves the actor with objects 12 and 13.
	for (uint16 n = 2; n <= 11; n++)
		GameObjects::getObjectByIndex(n)->owner = 0; // the actor now carries two items
	View1 &v = view();
	v.openInventory(chest);
	Graphics::ManagedSurface s(320, 264);
	v.drawInventory(s);
	// For two items, _firstItem 4 is out of range. The click on the container's first grid cell
	// puts object 21 on the cursor and must resync the strip by itself.
	b._firstItem = 4; // as the strip stood while the actor carried twelve
	engine->setCursorMode(Script::kMouseUse);
	const Common::Point cell((int16)v._inventoryGridX, (int16)v._inventoryGridY);
	v.handleInput(MouseDownMessage(0, cell));
	EXPECT_EQ(v._inventorySelection, GameObjects::getObjectByIndex(21));
	EXPECT_EQ(b._firstItem, 0) << "the strip follows what the actor carries";
}
