// The work screen: text, translucency, and elements, commands and cels.

#include "fixtures.h"

#include "support/warning_capture.h"

#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;
using Brimlock::Screen;

namespace {

/** The screen rows y0 .. y0 + h - 1, columns x0 .. x0 + w - 1, as text rows of hex digits ('.' for 0). */
std::vector<std::string> grab(Screen &screen, int x0, int y0, int w, int h) {
	std::vector<std::string> rows;
	for (int y = y0; y < y0 + h; y++) {
		std::string row;
		for (int x = x0; x < x0 + w; x++) {
			const byte p = screen.getPixel(x, y);
			row += p ? "0123456789ABCDEF"[p & 15] : '.';
		}
		rows.push_back(row);
	}
	return rows;
}

/** A w x h cel whose pixel (x, y) is 1 + (x + y * w) % 15. */
CelSpec numberedCel(int w, int h) {
	Bytes pixels(w * h);
	for (int i = 0; i < w * h; i++)
		pixels[i] = (uint8_t)(1 + i % 15);
	return {w, h, encodeCel(w, h, pixels)};
}

} // namespace

TEST(BrimlockScreen, TextWidthAndGlyphClipping) {
	Screen screen(nullptr);
	Brimlock::FontResource font;
	// 'A': 2 x 2 with pixel values 1, 2 / 3, 0; 'B' has no pixels.
	loadResource(font, buildFont('A', {{2, 2, 0, 1, 3, {1, 2, 3, 0}}, {0, 0, 0, 0, 5, {}}}));
	EXPECT_EQ(screen.getTextWidth(&font, ""), 0);
	EXPECT_EQ(screen.getTextWidth(&font, "zz"), 0);
	EXPECT_EQ(screen.getTextWidth(&font, "A"), 3);
	EXPECT_EQ(screen.getTextWidth(&font, "AB"), 3 + 1 + 5);
	EXPECT_EQ(screen.getTextWidth(&font, "AzB"), 9);

	screen.setFontColorTable(1, 9);
	screen.setFontColorTable(2, 0); // maps to 0: leaves the screen alone
	screen.fillRect(0, 0, 20, 20, 4);
	screen.drawText(&font, "AzA", 2, 3); // y offset 1: the glyph's top row is 2
	EXPECT_EQ(grab(screen, 2, 2, 7, 2), (std::vector<std::string>{"9444944", "3444344"}));
	// The game view clip: a glyph reaching the last view row loses it.
	screen.clear();
	screen.setClipRect(0, 82, 639, 397);
	screen.drawText(&font, "A", 0, 397);
	EXPECT_EQ(grab(screen, 0, 396, 2, 2), (std::vector<std::string>{"9.", ".."}));
	screen.drawText(&font, "A", 0, 82);
	EXPECT_EQ(grab(screen, 0, 81, 2, 2), (std::vector<std::string>{"..", "3."}));
}

TEST(BrimlockScreen, TranslucencyTable) {
	Screen screen(nullptr);
	byte palette[768] = {};
	palette[3 * 1 + 0] = palette[3 * 1 + 1] = palette[3 * 1 + 2] = 255; // white
	palette[3 * 2 + 0] = palette[3 * 2 + 1] = palette[3 * 2 + 2] = 90;  // nearest to 89
	palette[3 * 3 + 0] = palette[3 * 3 + 1] = palette[3 * 3 + 2] = 88;  // just as near, higher index
	palette[3 * 4 + 0] = 200;
	screen.initPaletteTransTable(65);
	screen.initPaletteTransTable(65);
	screen.buildPaletteTransTable(palette, 0);
	const byte *table = screen.getPaletteTransTable();
	EXPECT_EQ(table[1], 2);
	EXPECT_EQ(table[0], 0);
	// The table is kept while the palette stays, and follows a change of it or of the percentage.
	palette[3 * 2 + 0] = palette[3 * 2 + 1] = palette[3 * 2 + 2] = 10;
	screen.buildPaletteTransTable(palette, 0);
	EXPECT_EQ(table[1], 3);
	screen.initPaletteTransTable(100);
	screen.buildPaletteTransTable(palette, 0);
	EXPECT_EQ(table[1], 0);
	screen.initPaletteTransTable(65);
	palette[3 * 2 + 0] = palette[3 * 2 + 1] = palette[3 * 2 + 2] = 90;
	screen.buildPaletteTransTable(palette, 0);
	EXPECT_EQ(table[1], 2);

	screen.fillRect(0, 0, 640, 480, 1);
	screen.setClipRect(10, 10, 700, 500);
	screen.drawTransparentRect(630, 470, 900, 900);
	EXPECT_EQ(screen.getPixel(639, 479), 2);
	EXPECT_EQ(screen.getPixel(629, 479), 1);
	screen.drawTransparentRect(5, 5, 9, 20); // entirely left of the clip
	EXPECT_EQ(screen.getPixel(9, 15), 1);
}

TEST(BrimlockScreen, CelPlacementClippingAndScaling) {
	struct Case {
		const char *name;
		int width, height, scale;
		int x, y;
		uint16 flags;
		int clipX1, clipY1, clipX2, clipY2;
		std::vector<std::string> expected; // screen rows 0..3, columns 0..5
	} cases[] = {
	    {"bottom-left placement", 3, 2, 100, 1, 2, 0, 0, 0, 639, 479, {"......", ".123..", ".456..", "......"}},
	    {"scale above 100 is full size", 3, 2, 150, 1, 2, 0, 0, 0, 639, 479, {"......", ".123..", ".456..", "......"}},
	    {"top rows clipped", 3, 2, 100, 1, 2, 0, 0, 2, 639, 479, {"......", "......", ".456..", "......"}},
	    {"inclusive right and bottom clip", 3, 2, 100, 1, 2, 0, 0, 0, 2, 1, {"......", ".12...", "......", "......"}},
	    {"left clip", 3, 2, 100, -1, 1, 0, 0, 0, 639, 479, {"23....", "56....", "......", "......"}},
	    {"mirrored lands one column right", 3, 2, 100, 1, 2, Brimlock::kDrawMirrorX, 0, 0, 639, 479,
	     {"......", "..321.", "..654.", "......"}},
	    {"scaled to half", 4, 4, 50, 0, 1, 0, 0, 0, 639, 479, {"13....", "9B....", "......", "......"}},
	    {"scaled to nothing", 4, 4, 5, 0, 3, 0, 0, 0, 639, 479, {"......", "......", "......", "......"}},
	    {"clip past the surface", 3, 2, 100, 4, 1, 0, -50, -50, 9999, 9999, {"123...", "456...", "......", "......"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Screen screen(nullptr);
		Brimlock::AnimationResource anim;
		loadResource(anim, buildCelAnimation({numberedCel(c.width, c.height)}));
		anim._cels[0]->_scale = (uint16)c.scale;
		screen.setClipRect(c.clipX1, c.clipY1, c.clipX2, c.clipY2);
		if (c.clipX2 > 1000) {
			// Drawn at the surface's right edge: columns 636..639 hold the cel's left part.
			screen.drawAnimationCelSprite(*anim._cels[0], 637, c.y, c.flags);
			EXPECT_EQ(grab(screen, 637, 0, 3, 2), (std::vector<std::string>{"123", "456"}));
			continue;
		}
		screen.drawAnimationCelSprite(*anim._cels[0], (int16)c.x, (int16)c.y, c.flags);
		EXPECT_EQ(grab(screen, 0, 0, 6, 4), c.expected);
	}
}

TEST(BrimlockScreen, ScaledColumnsFollowTheErrorTerm) {
	Screen screen(nullptr);
	Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	Brimlock::AnimationResource anim;
	loadResource(anim, buildCelAnimation({{10, 1, encodeCel(10, 1, row)}}));
	anim._cels[0]->_scale = 70;
	// Ten pixels at 70 % show source columns 0, 1, 2, 3, 5, 6, 8; one row at 70 % is none.
	screen.drawAnimationCelSprite(*anim._cels[0], 0, 0, 0);
	EXPECT_EQ(grab(screen, 0, 0, 8, 1)[0], "........");
	Bytes tall(20);
	for (int i = 0; i < 20; i++)
		tall[i] = row[i % 10];
	Brimlock::AnimationResource two;
	loadResource(two, buildCelAnimation({{10, 2, encodeCel(10, 2, tall)}}));
	two._cels[0]->_scale = 70;
	screen.drawAnimationCelSprite(*two._cels[0], 0, 0, 0);
	EXPECT_EQ(grab(screen, 0, 0, 8, 1)[0], "1234679.");
}

TEST(BrimlockScreen, TransparencyAndDamagedCels) {
	Screen screen(nullptr);
	screen.fillRect(0, 0, 10, 10, 5);
	// A literal pixel of 0 inside a run leaves the screen alone; a row with no runs is two bytes.
	Bytes data = {1, 0, 0, 3, 7, 0, 8, 0, 0, 3};
	Brimlock::AnimationCel cel;
	cel._width = 3;
	cel._height = 2;
	cel._data = Common::Array<byte>(data.data(), data.size());
	screen.drawAnimationCelSprite(cel, 0, 1, 0);
	EXPECT_EQ(grab(screen, 0, 0, 4, 2), (std::vector<std::string>{"7585", "5555"}));

	// Data that ends early, and runs wider than the cel, stay inside the cel.
	Bytes wide = {1, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8};
	Brimlock::AnimationCel damaged;
	damaged._width = 3;
	damaged._height = 4;
	damaged._data = Common::Array<byte>(wide.data(), wide.size());
	screen.clear();
	screen.drawAnimationCelSprite(damaged, 0, 3, 0);
	EXPECT_EQ(grab(screen, 0, 0, 5, 4), (std::vector<std::string>{"123..", ".....", ".....", "....."}));
}

TEST(BrimlockScreen, ElementsCommandsAndBadIndices) {
	TestSupport::WarningCapture warnings;
	// Element 0 draws cel 0 at (1, 1) and element 1 at (3, 0); element 1 draws cel 0 at (0, 2).
	// Element 2 references itself; element 3 holds a kind-2 command and bad indices.
	Brimlock::AnimationResource anim;
	loadResource(anim, buildAnimation({{0, {{1, 0, {{1, 1}}}, {0, 1, {{3, 0}}}}},
	                                   {0, {{1, 0, {{0, 2}}}}},
	                                   {0, {{0, 2, {{0, 0}}}}},
	                                   {0, {{2, 0, {{0, 0}}}, {1, 9, {{0, 0}}}, {0, 0x0A07, {{0, 0}}}, {1, 0, {}}}}},
	                                  {numberedCel(1, 1)}, {}));
	Screen screen(nullptr);
	screen.drawAnimationElement(&anim, 0, 0, 0, 0);
	EXPECT_EQ(grab(screen, 0, 0, 5, 3), (std::vector<std::string>{".....", ".1...", "...1."}));

	screen.drawAnimationElement(&anim, 2, 0, 0, 0);
	EXPECT_TRUE(warnings.saw("nests deeper than 16"));
	screen.drawAnimationElement(&anim, 3, 0, 0, 0);
	EXPECT_TRUE(warnings.has("Screen::drawAnimationCommand() Unknown command 2"));
	EXPECT_TRUE(warnings.saw("cel 9 outside the 1 cels"));
	EXPECT_TRUE(warnings.saw("element 2567 outside")); // 0x0A07: flag bits never enter the index
	EXPECT_TRUE(warnings.saw("command without a point"));
	screen.drawAnimationElement(&anim, 4, 0, 0, 0);
	EXPECT_TRUE(warnings.saw("element 4 outside the 4 elements"));
}

TEST(BrimlockScreen, OneDrawDecodesAtMostFourScreens) {
	TestSupport::WarningCapture warnings;
	// Element 0 draws the full-screen cel 0 five times, then the one-pixel cel 1 in the corner.
	std::vector<CommandSpec> commands(5, CommandSpec{1, 0, {{0, 479}}});
	commands.push_back({1, 1, {{0, 0}}});
	Brimlock::AnimationResource anim;
	loadResource(anim, buildAnimation({{0, commands}, {0, {{1, 1, {{0, 0}}}}}},
	                                  {{640, 480, encodeCel(640, 480, Bytes(640 * 480, 1))}, {1, 1, encodeCel(1, 1, {2})}},
	                                  {}));
	Screen screen(nullptr);
	screen.drawAnimationElement(&anim, 0, 0, 0, 0);
	EXPECT_EQ(screen.getPixel(0, 0), 1);
	EXPECT_EQ(screen.getPixel(639, 479), 1);
	EXPECT_EQ(warnings.count("decodes more than"), 1u);
	// The next draw has its own budget.
	screen.drawAnimationElement(&anim, 1, 0, 0, 0);
	EXPECT_EQ(screen.getPixel(0, 0), 2);
}

TEST(BrimlockScreen, CelDecodedToABitmap) {
	Brimlock::AnimationResource anim;
	loadResource(anim, buildCelAnimation({{3, 2, encodeCel(3, 2, {0, 4, 0, 5, 5, 5})}}));
	Graphics::Surface surface;
	Brimlock::decodeAnimationCel(*anim._cels[0], surface);
	ASSERT_EQ(surface.w, 3);
	EXPECT_EQ(((const byte *)surface.getBasePtr(1, 0))[0], 4);
	EXPECT_EQ(((const byte *)surface.getBasePtr(0, 0))[0], 0);
	EXPECT_EQ(((const byte *)surface.getBasePtr(2, 1))[0], 5);
	surface.free();
}
