// The view's drawing: the sprite drawers (scaling, mirroring, depth,
// shading, the Amiga line remap), the object pass and the text boxes.

#include "world_fixture.h"

#include "graphics/screen.h"

#include "amiga/amiga_archive.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2ViewDraw = WorldFixture;

/** The rows of `s` inside (0, 0, w, h) as text, '.' for colour 0. */
std::string picture(const Graphics::ManagedSurface &s, int w, int h) {
	// Each pixel prints as its colour modulo 10, so colours 10 and 50 both show as '0'. Each row
	// ends with a newline.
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
	// The depth map has the same 8 x 8 size as each case's surface.
	e._depthMap.create(8, 8);
	e._depthMap.clear(0);
	View1 &v = view();
	// Pixels 1 to 4 let every source pixel be told apart in the picture.
	const byte two[4] = {1, 2, 3, 4};
	// At scale 200 the 2 x 2 sprite becomes 5 x 5, with three rows and columns from the first
	// source pixel and two from the second. Drawn at (-1, 4), column -1 is clipped and row 5 falls
	// below the compared area, leaving only pixel 2 at (0, 4).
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
	// Each case draws on a fresh 8 x 8 surface cleared to 0, and only the top-left 5 x 5 is
	// compared.
	for (const Case &c : cases) {
		Graphics::ManagedSurface s(8, 8);
		s.clear(0);
		c.draw(s);
		EXPECT_EQ(picture(s, 5, 5), c.expected) << c.name;
	}
}

TEST_F(Qorv2ViewDraw, FittedSpritesKeepTheirAspectInsideTheMargin) {
	world(false);
	struct Case {
		const char *name;
		uint16 width, height;
		Common::Rect box;
		uint16 margin;
		Common::Rect drawn; ///< empty: nothing drawn
	};
	// Worked numbers: 10 x 20 into 40 x 40 scales by 2 to 20 x 40, centred at x 10. A margin of 1
	// in 22 x 12 leaves 20 x 10 at (1, 1); the 10 x 10 sprite fills that height and centres at 1 +
	// 5 = 6. 40 x 10 into 20 x 20 halves to 20 x 5 at y 7, and 600 x 4 into 2 x 2 scales the
	// height below one pixel.
	const Case cases[] = {
	    {"10 x 20 into 40 x 40", 10, 20, Common::Rect(0, 0, 40, 40), 0, Common::Rect(10, 0, 30, 40)},
	    {"a small sprite is enlarged", 4, 4, Common::Rect(5, 5, 25, 15), 0, Common::Rect(10, 5, 20, 15)},
	    {"with a margin of 1", 10, 10, Common::Rect(0, 0, 22, 12), 1, Common::Rect(6, 1, 16, 11)},
	    {"a wide sprite shrinks", 40, 10, Common::Rect(0, 0, 20, 20), 0, Common::Rect(0, 7, 20, 12)},
	    {"a margin that leaves no room", 4, 4, Common::Rect(0, 0, 6, 6), 3, Common::Rect()},
	    {"a sprite too big for one pixel of factor", 600, 4, Common::Rect(0, 0, 2, 2), 0, Common::Rect()},
	};
	for (const Case &c : cases) {
		AnimFrame sprite;
		sprite.width = c.width;
		sprite.height = c.height;
		// Every pixel has colour 7, so any non-zero pixel on the surface belongs to the drawing.
		sprite.pixels.resize((uint32)c.width * c.height, 7);
		Graphics::ManagedSurface s(64, 48);
		s.clear(0);
		view().drawSpriteFitted(c.box, sprite, s, c.margin);
		// drawn grows to the bounding box of all non-zero pixels, and any records whether one was
		// found at all.
		Common::Rect drawn;
		bool any = false;
		for (int y = 0; y < s.h; y++)
			for (int x = 0; x < s.w; x++)
				if (pixelAt(s, x, y)) {
					const Common::Rect p(x, y, x + 1, y + 1);
					drawn = any ? Common::Rect(MIN(drawn.left, p.left), MIN(drawn.top, p.top),
					                           MAX(drawn.right, p.right), MAX(drawn.bottom, p.bottom))
					            : p;
					any = true;
				}
		if (c.drawn.isEmpty()) {
			EXPECT_FALSE(any) << c.name;
			continue;
		}
		EXPECT_EQ(drawn, c.drawn) << c.name;
	}
	// Nearest source pixels: a 2 x 1 sprite of colours 3 and 5 drawn 8 x 4.
	AnimFrame pair;
	pair.width = 2;
	pair.height = 1;
	pair.pixels = Common::Array<byte>({3, 5});
	Graphics::ManagedSurface s(8, 4);
	s.clear(0);
	// The factor is min(8 / 2, 4 / 1) = 4, so each source pixel covers a 4 x 4 block.
	view().drawSpriteFitted(Common::Rect(0, 0, 8, 4), pair, s, 0);
	EXPECT_EQ(picture(s, 8, 4), "33335555\n33335555\n33335555\n33335555\n");
}

TEST_F(Qorv2ViewDraw, Shading) {
	// Entry i holds i / 32 + i % 32, so row r and column c read back r + c, and each result shows
	// which row and shade were used.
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
	// An empty table leaves the colour unchanged.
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
	// Bit 0x8000 in the second argument keeps this object from being drawn and from being sorted.
	GameObject *hidden = actor(3, 1 | 0x8000, Common::Point(10, 10));
	hidden->orientation = 1;
	// This object stands at x 160, where the depth map holds 255.
	GameObject *behind = actor(4, 1, Common::Point(160, 60));
	behind->orientation = 1;
	behind->hasShading = true;
	Graphics::ManagedSurface s(320, 200);
	s.clear(0);
	view().drawAllCharacters(&s, false);
	// Sprites hang from the object's position: the 4 x 4 frame at (100, 50) covers x 98 to 101 and
	// y 46 to 49.
	EXPECT_EQ(pixelAt(s, 98, 46), 10) << "the back object's top-left pixel";
	EXPECT_EQ(pixelAt(s, 99, 49), 50) << "the front object is drawn over it";
	EXPECT_EQ(pixelAt(s, 9, 8), 0) << "a hidden object is not drawn";
	EXPECT_EQ(pixelAt(s, 159, 58), 0) << "the depth map hides the shaded object";
	// Three of the four objects are sorted. Slots 2 and 3 hold objects 2 and 4, whose foot lines
	// are y 51 and 60.
	EXPECT_EQ(view()._sortedObjectCount, 3);
	EXPECT_EQ(view()._sortedObjects[2], 2);
	EXPECT_EQ(view()._sortedObjects[3], 4) << "the lowest object comes last";
	// A double-size, depth-scaled object at base scale 50 is drawn at 100 with its anchors doubled.
	front->hasScaling = true;
	front->displayFlag = true;
	e._perspectiveBaseScale = 50;
	s.clear(0);
	view().drawAllCharacters(&s, false);
	// Pixels 50, 51 and 53 at columns 99 and 101 show that each source pixel now spans two columns
	// and rows.
	EXPECT_EQ(pixelAt(s, 99, 49), 50);
	EXPECT_EQ(pixelAt(s, 101, 49), 51);
	EXPECT_EQ(pixelAt(s, 101, 51), 53);
}

TEST_F(Qorv2ViewDraw, ObjectsKeepTheirDrawnAndRefreshRectangles) {
	Qorv2Engine &e = world(false);
	e._depthMap.create(320, 200);
	e._depthMap.clear(0);
	view()._sceneBackground.create(320, 200);
	view()._sceneBackground.clear(33);
	GameObject *o = actor(1, 1, Common::Point(100, 50));
	const Bytes blob = makeBlob({11}, {patternFrame(4, 4, 10)});
	o->animSlotBlobs[0] = Common::Array<byte>(blob.data(), blob.size());
	o->orientation = 1;
	Graphics::ManagedSurface s(320, 200);
	s.clear(0);
	view().drawAllCharacters(&s, true);
	EXPECT_EQ(o->lastDrawnRect.left, 98);
	EXPECT_EQ(o->lastDrawnRect.top, 46);
	EXPECT_EQ(o->lastDrawnRect.width, 4);
	EXPECT_EQ(o->lastDrawnRect.height, 4);
	// Set from the empty last rectangle (0, 0, 1, 1), then grown around the drawing.
	EXPECT_EQ(o->refreshRect.left, 0);
	EXPECT_EQ(o->refreshRect.top, 0);
	// The right and bottom edges lie one past the drawing: 98 + 4 + 1 = 103 and 46 + 4 + 1 = 51.
	EXPECT_EQ(o->refreshRect.right, 103);
	EXPECT_EQ(o->refreshRect.bottom, 51);

	// The next frame repaints the background under the last drawing before drawing again.
	o->position = Common::Point(200, 50);
	s.clear(0);
	*(byte *)s.getBasePtr(99, 47) = 5;
	view().drawAllCharacters(&s, true);
	EXPECT_EQ(pixelAt(s, 99, 47), 33) << "background restored";
	EXPECT_EQ(pixelAt(s, 103, 51), 33) << "the refresh rectangle and one more pixel to the right and below";
	EXPECT_EQ(pixelAt(s, 104, 52), 0);
	// The refresh rectangle now spans both the old drawing at x 98 and the new one, ending at 198
	// + 4 + 1 = 203.
	EXPECT_EQ(o->refreshRect.left, 98);
	EXPECT_EQ(o->refreshRect.top, 45) << "grown to one row above the new drawing";
	EXPECT_EQ(o->refreshRect.right, 203);
	EXPECT_EQ(o->refreshRect.bottom, 51);
	EXPECT_EQ(o->lastDrawnRect.left, 198);

	// A rectangle that cannot be restored is forgotten when it lies off the background or is larger than
	// 400 x 300; one that can is restored (clipped), whatever its size.
	struct Case {
		ObjectDrawnRect last;
		bool kept;
	};
	// A kept rectangle sets the refresh right edge to left + width + 1, for example 10 + 401 + 1 =
	// 412. A forgotten one zeroes both the width and that edge.
	for (const Case &c : {Case{{400, 10, 5, 5}, false}, Case{{-30, -30, 10, 10}, false}, Case{{10, 10, 500, 0xFFFD}, false},
	                      Case{{10, 10, 401, 5}, true}, Case{{-3, -3, 10, 10}, true}, Case{{10, 10, 0xFFFB, 5}, false}}) {
		o->lastDrawnRect = c.last;
		view().restoreObjectBackground(*o, &s);
		EXPECT_EQ(o->lastDrawnRect.width, c.kept ? c.last.width : 0) << c.last.left << "," << c.last.width;
		EXPECT_EQ(o->refreshRect.right, c.kept ? c.last.left + c.last.width + 1 : 0) << c.last.left;
	}
	o->lastDrawnRect = ObjectDrawnRect{400, 10, 5, 5};
	view().restoreObjectBackground(*o, nullptr);
	EXPECT_EQ(o->refreshRect.left, 400) << "without a surface only the refresh rectangle is set";
	EXPECT_EQ(o->lastDrawnRect.left, 400);
}

TEST_F(Qorv2ViewDraw, AmigaTextBoxFrameIsACheckerboardWithAFourColourOutline) {
	Qorv2Engine &e = world(false, true, true);
	const auto frame = [&]() {
		Graphics::ManagedSurface s(16, 12);
		s.clear(0);
		view().drawBorder(Common::Point(0, 0), Common::Point(10, 8), s);
		std::vector<uint8_t> out;
		for (int y = 0; y < 12; y++)
			for (int x = 0; x < 16; x++)
				out.push_back(pixelAt(s, x, y));
		return out;
	};
	struct Point {
		int x, y;
		uint8_t colour; ///< 'A'-'D': that outline colour
	};
	// w' = 9, h' = 7: halves meet at column 4 and row 3.
	const std::vector<Point> points = {
	    {2, 0, 'A'}, {4, 0, 'B'}, {6, 0, 'B'}, {9, 0, 'C'}, {0, 0, 'A'}, {0, 1, 'A'}, {0, 3, 'B'}, {0, 7, 'B'},
	    {2, 7, 'C'}, {6, 7, 'D'}, {9, 1, 'C'}, {9, 3, 'D'}, {9, 7, 'D'}, {2, 1, 229}, {2, 2, 230}, {8, 6, 230},
	    {3, 5, 230}, {10, 0, 0},  {0, 8, 0},
	};
	// Letters A to D stand for the four outline colours of the pass, and other values are literal
	// colours. Inside the frame, pixels alternate by parity: x + y odd gives 229 and even gives
	// 230, as at (2, 1) and (2, 2). Pixels at (10, 0) and (0, 8) lie outside the frame and stay 0.
	const auto check = [&](const std::vector<uint8_t> &pixels, const uint8_t colours[4], const char *what) {
		for (const Point &p : points) {
			const uint8_t expected = p.colour >= 'A' && p.colour <= 'D' ? colours[p.colour - 'A'] : p.colour;
			EXPECT_EQ(pixels[p.y * 16 + p.x], expected) << what << " at " << p.x << "," << p.y;
		}
	};
	const uint8_t defaults[4] = {242, 243, 245, 246};
	check(frame(), defaults, "default colours");

	// The Info record's pens 0, 1, 3 and 4 replace them, each unless it is 0.
	e._amigaArchive = new Qorv2AmigaArchive();
	Qorv2::AmigaInfo &info = e._amigaArchive->_info;
	// Only each pen's low byte is used, so 0x1107 gives 7. Pen 1 is 0 and keeps the default 243,
	// and pen 2 is not one of the four pens read.
	const uint16 pens[5] = {0x1107, 0, 0x55, 0x0109, 0x10A};
	for (int k = 0; k < 5; k++)
		info.pens[k] = pens[k];
	check(frame(), defaults, "a record that is not loaded");
	info.loaded = true;
	const uint8_t fromInfo[4] = {7, 243, 9, 10};
	check(frame(), fromInfo, "the record's pens");

	// Too small to draw.
	Graphics::ManagedSurface s(4, 4);
	s.clear(0);
	// A corner at (1, 5) gives a frame one column wide, which is not drawn.
	view().drawBorder(Common::Point(0, 0), Common::Point(1, 5), s);
	EXPECT_EQ(pixelAt(s, 0, 0), 0);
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
	// The first line starts 9 below the box and lines are 10 apart. A click at 29 + 2 x 10 + 1 =
	// 50 lands one pixel into the third line, so choice 2 is selected.
	const int firstLine = 20 + 9, lineHeight = 10;
	// Without glyphs the lines measure 0: the box is 18 wide, its inner area one column at x 19.
	EXPECT_FALSE(view().handleDialogueChoiceClick(firstLine - 1, 19)) << "the inset margin";
	EXPECT_TRUE(view().handleDialogueChoiceClick(firstLine + 2 * lineHeight + 1, 19));
	EXPECT_EQ(exec()._selectedDialogueChoice, 2u);
}

} // namespace
