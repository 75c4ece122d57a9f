// The view's drawing: the sprite drawers (scaling, mirroring, depth,
// shading, the Amiga line remap), the object pass and the text boxes.

#include "world_fixture.h"

#include "graphics/screen.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2ViewDraw = WorldFixture;

/** The rows of `s` inside (0, 0, w, h) as text, '.' for colour 0. */
std::string picture(const Graphics::ManagedSurface &s, int w, int h) {
	std::string out;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const uint8_t p = pixelAt(s, x, y);
			out += p ? (char)('0' + p % 10) : '.';
		}
		out += '\n';
	}
	return out;
}

TEST_F(Qorv2ViewDraw, SpriteDrawers) {
	Qorv2Engine &e = world(false);
	e._depthMap.create(8, 8);
	e._depthMap.clear(0);
	View1 &v = view();
	const byte two[4] = {1, 2, 3, 4};
	struct Case {
		const char *name;
		std::function<void(Graphics::ManagedSurface &)> draw;
		const char *expected;
	} cases[] = {
	    {"scale 100 doubles the first row and column",
	     [&](Graphics::ManagedSurface &s) { v.drawSpriteTransparent(0, 9, 100, 0, 0, 2, 2, two, s, false); },
	     "112..\n112..\n334..\n.....\n.....\n"},
	    {"scale 200",
	     [&](Graphics::ManagedSurface &s) { v.drawSpriteTransparent(0, 9, 200, 0, 0, 2, 2, two, s, false); },
	     "11122\n11122\n11122\n33344\n33344\n"},
	    {"scale 0 draws nothing",
	     [&](Graphics::ManagedSurface &s) { v.drawSpriteTransparent(0, 9, 0, 0, 0, 2, 2, two, s, false); },
	     ".....\n.....\n.....\n.....\n.....\n"},
	    {"a scale above 32,667 draws nothing",
	     [&](Graphics::ManagedSurface &s) { v.drawSpriteTransparent(0, 9, 40000, 0, 0, 2, 2, two, s, false); },
	     ".....\n.....\n.....\n.....\n.....\n"},
	    {"depth 0 draws nothing",
	     [&](Graphics::ManagedSurface &s) { v.drawSpriteScaled(0, 0, 0, 0, 2, 2, two, s, false); },
	     ".....\n.....\n.....\n.....\n.....\n"},
	    {"mirrored", [&](Graphics::ManagedSurface &s) { v.drawSprite(1, 1, 2, 2, two, s, true, false, 0, false); },
	     ".....\n.21..\n.43..\n.....\n.....\n"},
	    {"off the surface's edge",
	     [&](Graphics::ManagedSurface &s) { v.drawSprite(-1, 4, 2, 2, two, s, false, false, 0, false); },
	     ".....\n.....\n.....\n.....\n2....\n"},
	    {"depth outside the depth map",
	     [&](Graphics::ManagedSurface &s) { v.drawSprite(7, 0, 2, 2, two, s, false, false, 9, true); },
	     ".....\n.....\n.....\n.....\n.....\n"},
	};
	for (const Case &c : cases) {
		Graphics::ManagedSurface s(8, 8);
		s.clear(0);
		c.draw(s);
		EXPECT_EQ(picture(s, 5, 5), c.expected) << c.name;
	}
}

TEST_F(Qorv2ViewDraw, Shading) {
	Common::Array<byte> table(256 * 32);
	for (uint i = 0; i < table.size(); i++)
		table[i] = (byte)(i / 32 + i % 32);
	struct Case {
		byte colour;
		int shade;
		byte background;
		bool full;
		byte expected;
	} cases[] = {
	    {100, 5, 0, false, 100},      // limited shading leaves colours below 192
	    {200, 5, 0, false, 8 + 5},    // entry (200 - 192) x 32 + 5
	    {200, 0, 0, false, 200},      // shade 0
	    {1, 3, 40, true, 40 + 3},     // colour 1 darkens what lies below
	    {50, 40, 0, true, 50 + 31},   // the shade is capped at 31
	    {50, 0, 0, true, 50},
	};
	for (const Case &c : cases)
		EXPECT_EQ(applyShadingTable(table, c.colour, c.shade, c.background, c.full), c.expected)
		    << int(c.colour) << " " << c.shade;
	EXPECT_EQ(applyShadingTable(Common::Array<byte>(), 200, 5, 0, false), 200);
}

TEST_F(Qorv2ViewDraw, ObjectsInDepthOrderWithScalingAndMasks) {
	Qorv2Engine &e = world(false);
	e._depthMap.create(320, 200);
	e._depthMap.clear(0);
	// Scenery in front of everything at x >= 150.
	e._depthMap.fillRect(Common::Rect(150, 0, 320, 200), 255);
	e._perspectiveHorizonY = 0;
	e._perspectiveScaleFactor = 0;
	e._perspectiveBaseScale = 100;
	GameObject *back = actor(1, 1, Common::Point(100, 50));
	GameObject *front = actor(2, 1, Common::Point(100, 51));
	const Bytes blobA = makeBlob({11}, {patternFrame(4, 4, 10)});
	const Bytes blobB = makeBlob({11}, {patternFrame(2, 2, 50)});
	back->animSlotBlobs[0] = Common::Array<byte>(blobA.data(), blobA.size());
	front->animSlotBlobs[0] = Common::Array<byte>(blobB.data(), blobB.size());
	back->orientation = front->orientation = 1;
	GameObject *hidden = actor(3, 1 | 0x8000, Common::Point(10, 10));
	hidden->orientation = 1;
	GameObject *behind = actor(4, 1, Common::Point(160, 60));
	behind->orientation = 1;
	behind->hasShading = true;
	Graphics::ManagedSurface s(320, 200);
	s.clear(0);
	view().drawAllCharacters(&s, false);
	EXPECT_EQ(pixelAt(s, 98, 46), 10) << "the back object's top-left pixel";
	EXPECT_EQ(pixelAt(s, 99, 49), 50) << "the front object is drawn over it";
	EXPECT_EQ(pixelAt(s, 9, 8), 0) << "a hidden object is not drawn";
	EXPECT_EQ(pixelAt(s, 159, 58), 0) << "the depth map hides the shaded object";
	EXPECT_EQ(view()._sortedObjectCount, 3);
	EXPECT_EQ(view()._sortedObjects[2], 2);
	EXPECT_EQ(view()._sortedObjects[3], 4) << "the lowest object comes last";
	// A double-size, depth-scaled object at base scale 50 is drawn at 100 with its anchors doubled.
	front->hasScaling = true;
	front->displayFlag = true;
	e._perspectiveBaseScale = 50;
	s.clear(0);
	view().drawAllCharacters(&s, false);
	EXPECT_EQ(pixelAt(s, 99, 49), 50);
	EXPECT_EQ(pixelAt(s, 101, 49), 51);
	EXPECT_EQ(pixelAt(s, 101, 51), 53);
}

TEST_F(Qorv2ViewDraw, HitTestAndDialogueChoiceClicks) {
	Qorv2Engine &e = world(false);
	e._depthMap.create(320, 200);
	e._depthMap.clear(0);
	GameObject *a = actor(1, 1, Common::Point(100, 50));
	a->orientation = 1;
	e.enterSceneCharacters(&view(), 1);
	EXPECT_EQ(view().getHitObjectID(Common::Point(99, 48)), 0x401);
	EXPECT_EQ(view().getHitObjectID(Common::Point(102, 48)), 0);
	*(byte *)e._depthMap.getBasePtr(99, 48) = 50;
	EXPECT_EQ(view().getHitObjectID(Common::Point(99, 48)), 0) << "depth equal to the foot line's low byte";

	e._text._dialogueFont.lineHeight = 8;
	Common::Array<Common::Array<Common::String>> choices(2);
	choices[0].push_back("a");
	choices[0].push_back("b");
	choices[1].push_back("c");
	view().showDialogueChoice(99, choices, Common::Point(10, 20), false);
	EXPECT_EQ(view()._textBoxPos, Common::Point(10, 20));
	const int firstLine = 20 + 9, lineHeight = 10;
	// Without glyphs the lines measure 0: the box is 18 wide, its inner area one column at x 19.
	EXPECT_FALSE(view().handleDialogueChoiceClick(firstLine - 1, 19)) << "the inset margin";
	EXPECT_TRUE(view().handleDialogueChoiceClick(firstLine + 2 * lineHeight + 1, 19));
	EXPECT_EQ(exec()._selectedDialogueChoice, 2u);
}

} // namespace
