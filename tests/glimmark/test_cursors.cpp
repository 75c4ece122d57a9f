// The engine's two cursors: their images and the cross's pulse.

#include "engine_fixture.h"

#include "graphics/cursorman.h"

#include "gfx/graphics.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::GraphicsEngine;

// Fixture giving access to the graphics engine and to the grey the cursor shows: palette entry
// 0xFF of the top cursor palette, or 0 when no palette is set.
class CursorTest : public StartedEngine {
protected:
	GraphicsEngine &gfx() { return *engine->gfx(); }
	uint8 shownGrey() const {
		const byte *palette = CursorMan.topCursorPalette();
		return palette ? palette[0xFF * 3] : 0;
	}
};

TEST_F(CursorTest, Images) {
	struct Case {
		int type;
		int size, x, y;
		bool set;
	};
	// Cursor 0 is 19 pixels wide and cursor 1 is 27, each with its hotspot at width/2 (9 and 13).
	// Pixels are indexed row by row as y*width+x and read 0xFF where set, 0 elsewhere.
	const Case cases[] = {{0, 19, 9, 0, true},   {0, 19, 9, 9, false},  {0, 19, 0, 9, true},   {0, 19, 9, 7, false},
	                      {0, 19, 9, 12, true},  {1, 27, 13, 0, true},  {1, 27, 13, 13, true}, {1, 27, 10, 4, true},
	                      {1, 27, 12, 4, false}, {1, 27, 3, 11, true},  {1, 27, 7, 13, false}, {1, 27, 26, 13, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "cursor " << c.type << " at " << c.x << "," << c.y);
		const GraphicsEngine::MouseCursor &cursor = gfx().mouseCursor(c.type);
		ASSERT_EQ(cursor.width, c.size);
		EXPECT_EQ(cursor.hotspotX, c.size / 2);
		EXPECT_EQ(cursor.pixels.at((size_t)(c.y * c.size + c.x)), c.set ? 0xFF : 0);
	}
}

// The pulse goes from 0xAB up to 0xFF in 28 frames and back in 28 more. Toggling with 0xFF lets
// the cross fade out, and the loop gives it at most 200 frames to hide.
TEST_F(CursorTest, TheCrossPulsesAndRunsDownWhenLeft) {
	gfx().toggleMouseCursor(0);
	EXPECT_TRUE(CursorMan.isVisible());
	std::vector<uint8> greys;
	for (int frame = 0; frame < 60; frame++) {
		gfx().nextFrame();
		greys.push_back(shownGrey());
	}
	EXPECT_EQ(greys[0], 0xAB);
	EXPECT_EQ(greys[28], 0xFF) << "28 frames up";
	EXPECT_EQ(greys[56], 0xAB) << "and 28 down";
	gfx().toggleMouseCursor(0);
	gfx().nextFrame();
	EXPECT_NE(shownGrey(), 0xAB) << "re-selecting the cross does not restart the pulse";

	gfx().toggleMouseCursor(0xFF);
	EXPECT_TRUE(CursorMan.isVisible()) << "it fades first";
	for (int frame = 0; frame < 200 && CursorMan.isVisible(); frame++)
		gfx().nextFrame();
	EXPECT_FALSE(CursorMan.isVisible());
}

// The sight shows full grey at once, keeps it after a frame, and hides on the same call that
// toggles 0xFF.
TEST_F(CursorTest, TheSightIsSteadyAndGoesAtOnce) {
	gfx().toggleMouseCursor(1);
	EXPECT_TRUE(CursorMan.isVisible());
	EXPECT_EQ(shownGrey(), 0xFF);
	gfx().nextFrame();
	EXPECT_EQ(shownGrey(), 0xFF);
	gfx().toggleMouseCursor(0xFF);
	EXPECT_FALSE(CursorMan.isVisible());
}

} // namespace
