// Mouse cursors from "S_CURSOR" and the click-box table.

#include "menu_fixture.h"

#include "graphics/cursorman.h"
#include "resources/animation_resource.h"
#include "scene/click_boxes.h"

using namespace BrimlockTest;

namespace {

// Returns a new resource filled from the given bytes; the caller owns it, and each test below
// holds it in a unique_ptr.
Brimlock::AnimationResource *makeAnimation(const Bytes &data) {
	auto *anim = new Brimlock::AnimationResource();
	loadResource(*anim, data);
	return anim;
}

} // namespace

// On a 16x20 cel the expected hotspots fit X = -px clamped to 0..15 and Y = 19 - py clamped to
// 0..19: (-8, 3) gives (8, 16), while (-30, -4) gives 30 and 23, clamped to (15, 19).
TEST(BrimlockCursorImage, HotspotIsTheElementOriginClampedToTheCel) {
	struct Case {
		int16 px, py;
		int16 hotspotX, hotspotY;
	} cases[] = {{-8, 3, 8, 16}, {5, 0, 0, 19}, {-30, -4, 15, 19}, {0, 25, 0, 0}};
	for (const Case &c : cases) {
		// Element 0 holds one command with cel 0 and one point at the case's coordinates; the only
		// cel is 16 by 20, filled with 320 bytes of value 4.
		std::unique_ptr<Brimlock::AnimationResource> anim(
		    makeAnimation(buildAnimation({{0, {{1, 0, {{c.px, c.py}}}}}}, {{16, 20, encodeCel(16, 20, Bytes(320, 4))}}, {})));
		Brimlock::CursorImage image;
		ASSERT_TRUE(Brimlock::makeCursorImage(*anim, 0, image));
		EXPECT_EQ(image.surface.w, 16);
		EXPECT_EQ(image.hotspotX, c.hotspotX) << c.px << "," << c.py;
		EXPECT_EQ(image.hotspotY, c.hotspotY) << c.px << "," << c.py;
	}
	// An element without a command, a command without a point, or a cel index past the cels makes no cursor.
	const Bytes damaged[] = {
		buildAnimation({{0, {}}}, {{2, 2, encodeCel(2, 2, Bytes(4, 1))}}, {}),
		buildAnimation({{0, {{1, 0, {}}}}}, {{2, 2, encodeCel(2, 2, Bytes(4, 1))}}, {}),
		buildAnimation({{0, {{1, 3, {{0, 0}}}}}}, {{2, 2, encodeCel(2, 2, Bytes(4, 1))}}, {}),
	};
	// Each damaged animation fails for its own element 0 and also for element 5, which none of
	// them defines.
	for (const Bytes &data : damaged) {
		std::unique_ptr<Brimlock::AnimationResource> anim(makeAnimation(data));
		Brimlock::CursorImage image;
		EXPECT_FALSE(Brimlock::makeCursorImage(*anim, 0, image));
		EXPECT_FALSE(Brimlock::makeCursorImage(*anim, 5, image));
	}
}

TEST_F(MenuFixture, CursorFollowsTheMenuAndAnimatesByTicks) {
	// Only entries 0-9 and 13 get a cache slot, which is why zone cursor 11 is refused further
	// down.
	for (int i = 0; i < Brimlock::kMouseCursorCount; i++)
		EXPECT_EQ(engine->_mouseCursors[i].cacheSlot >= 0, i < 10 || i == 13) << i;
	engine->_menuCursorActive = true;
	engine->_menuCursorNumber = Brimlock::kMenuCursor;
	// The menu cursor resolves to entry 13, and -1 in _animatedMouseCursor marks it as not
	// animated.
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 13);
	EXPECT_EQ(engine->_animatedMouseCursor, -1);
	ASSERT_NE(CursorMan.topCursor(), nullptr);
	EXPECT_EQ(CursorMan.topCursor()->w, 4u);
	EXPECT_TRUE(CursorMan.isVisible());

	// The default cursor (frame list 5) alternates its two frames every 5 ticks.
	engine->_menuCursorActive = false;
	system->setVirtualTime(1000);
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 0);
	EXPECT_EQ(engine->_animatedMouseCursor, 0);
	const struct {
		uint32 ms;
		uint w;
	} steps[] = {{1050, 4}, {1060, 2}, {1100, 2}, {1120, 4}};
	// The top cursor's width tells the two frames apart (4 and 2): the frame changes between 1050
	// and 1060 ms and again between 1100 and 1120 ms.
	for (const auto &s : steps) {
		system->setVirtualTime(s.ms);
		engine->updateMouseCursorAnimation();
		EXPECT_EQ(CursorMan.topCursor()->w, s.w) << s.ms;
	}
	// A zone cursor wins over the default; an empty cursor entry is not asked for.
	engine->_zoneCursorRequested = true;
	engine->_zoneCursor = 3;
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 3);
	// Entry 11 has no cache slot, so the cursor stays at 3 and keeps animating.
	engine->_zoneCursor = 11;
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 3);
	EXPECT_EQ(engine->_animatedMouseCursor, 3);
	// The dialogue cursor stands still, as the menu's does.
	engine->_dialogRunning = true;
	engine->updateMouseCursor();
	EXPECT_EQ(engine->_cursorNumber, 8);
	EXPECT_EQ(engine->_animatedMouseCursor, -1);
	engine->_dialogRunning = false;
}

TEST_F(MenuFixture, MainMenuItemsAreClickBoxes) {
	// Before a game the return and save items are not registered.
	EXPECT_EQ(engine->_clickBoxes.findClickBoxAtPos(67 + 200, 77 + 125, -1), -1);
	const int16 box = engine->_clickBoxes.findClickBoxAtPos(67 + 402, 77 + 150, -1);
	ASSERT_GE(box, 0);
	EXPECT_EQ(engine->_clickBoxes.getClickBoxTag(box), 1);
}

TEST(BrimlockClickBoxes, FirstMatchWithInclusiveEdges) {
	Brimlock::ClickBoxTable boxes;
	EXPECT_EQ(boxes.addClickBox(50, 40, 10, 20, 7), 0); // corners swapped
	EXPECT_EQ(boxes.addClickBox(30, 30, 90, 90, 8), 1);
	struct Case {
		int16 x, y, tag, found;
	} cases[] = {{10, 20, -1, 0}, {50, 40, -1, 0}, {51, 40, -1, 1}, {40, 35, -1, 0},
	             {40, 35, 8, 1},  {9, 20, -1, -1}, {95, 95, -1, -1}, {40, 35, 9, -1}};
	// Box 0 covers 10..50 by 20..40 once its corners are ordered, and it wins where both boxes
	// overlap, as at (40, 35); (51, 40) lies just past its edge and falls in box 1, and tag 8
	// skips box 0.
	for (const Case &c : cases)
		EXPECT_EQ(boxes.findClickBoxAtPos(c.x, c.y, c.tag), c.found) << c.x << "," << c.y << " tag " << c.tag;
	EXPECT_TRUE(boxes.isPointInClickBox(1, 90, 90));
	EXPECT_FALSE(boxes.isPointInClickBox(110, 0, 0));
	EXPECT_EQ(boxes.getClickBoxTag(-1), -1);
	// Fills every remaining entry, so the next add overflows the table and raises a fatal error.
	for (int i = 2; i < Brimlock::kClickBoxCount; i++)
		boxes.addClickBox(0, 0, 1, 1, 0);
	EXPECT_THROW(boxes.addClickBox(0, 0, 1, 1, 0), Common::FatalError);
}
