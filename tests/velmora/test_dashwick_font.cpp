/*
 * These tests cover the game font. They check which glyph-table sizes load and from which source,
 * the limits on glyph size, and how characters (including code-page bytes per language) map to
 * glyph indices. They also check widths and kerning derived from glyph pixels, and how single
 * glyphs and menu strings blend ink levels up to 16 into an RGB565 screen. Each test builds a font
 * from fixture data with buildFont and checks pixels on a Screen filled with one colour. scaled()
 * gives the expected colour for a partial ink level.
 */
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include "dashwick/text/strings.h"
#include "dashwick/ui/font.h"
#include "dashwick_font_fixture.h"

#include <vector>

namespace Velmora {
namespace {

using namespace DashwickFontFixture;

// kClear is the pixel value the kerning cases treat as no ink. kLine is the value the drawing
// tests show as an outline: it is skipped for single glyphs and drawn darkened in menu strings.
const byte kClear = 18;
const byte kLine = 17;

/** The character that byte `code` stands for in the game's texts in `language`. */
uint32 highChar(Common::Language language, byte code) {
	// The byte is decoded through the language's code page as a one-byte string, and the first
	// decoded character is returned.
	const char c = (char)code;
	return Common::decodeCodePage(&c, 1, DashwickStrings::codePage(language))[0];
}

// Each RGB565 channel is multiplied by level/16 with rounding. For example, with 0xF81F at level
// 8, red is (31*8+8)>>4 = 16, green is 0 and blue is 16, which gives 0x8010 (checked below).
uint16 scaled(uint16 color, uint level) {
	const uint r = (((color >> 11) & 0x1F) * level + 8) >> 4;
	const uint g = (((color >> 5) & 0x3F) * level + 8) >> 4;
	const uint b = ((color & 0x1F) * level + 8) >> 4;
	return (uint16)(r << 11 | g << 5 | b);
}

// The surface is created as RGB565 and every pixel is set to fill. The destructor frees it, and
// at() returns a writable reference to one 16-bit pixel.
struct Screen {
	Graphics::Surface surface;
	Screen(int w, int h, uint16 fill) {
		surface.create((uint16)w, (uint16)h, Graphics::PixelFormat::createFormatRGB565());
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				at(x, y) = fill;
	}
	~Screen() { surface.free(); }
	uint16 &at(int x, int y) { return *(uint16 *)surface.getBasePtr(x, y); }
};

// A 117-glyph table loads only from files. A 119-glyph table loads only from the other source, as
// do 150, 156, 161 and 181. 118 loads from neither source, and 180 and 182 are refused.
TEST(DashwickFont, LoadAcceptsOnlyItsSourcesTableSizes) {
	struct Case {
		uint count;
		bool fromFiles;
		bool loads;
	} cases[] = {
	    {117, true, true},   {117, false, false}, {118, true, false},  {119, true, false},
	    {119, false, true},  {150, false, true},  {156, false, true},  {161, false, true},
	    {181, false, true},  {180, false, false}, {182, false, false},
	};
	for (const Case &c : cases) {
		DashwickFont font;
		EXPECT_EQ(buildFont(font, fontData(c.count), Common::EN_ANY, c.fromFiles), c.loads)
		    << c.count << " glyphs, from files " << c.fromFiles;
	}
}

// As the cases read, a glyph 28 wide loads and one 29 wide does not. Top plus height may reach 28
// but not 29 (8+20 loads, 9+20 does not). An empty glyph with top 27 loads, while one with top 29
// does not.
TEST(DashwickFont, LoadRefusesGlyphsPastTheirLimits) {
	struct Case {
		Glyph glyph;
		bool loads;
	} cases[] = {
	    {block(28, 28), true},    {block(29, 1), false},    {block(2, 8, 20), true},
	    {block(2, 9, 20), false}, {Glyph{27, 4, {}}, true}, {Glyph{29, 4, {}}, false},
	};
	for (const Case &c : cases) {
		DashwickFont font;
		EXPECT_EQ(buildFont(font, fontData(119, {{118, c.glyph}})), c.loads)
		    << "width " << (int)c.glyph.width << " top " << (int)c.glyph.top;
	}
	// A bitmap one byte shorter than the glyph table needs makes the load fail.
	FontData shortBitmap = fontData(119);
	shortBitmap.bitmap.pop_back();
	DashwickFont font;
	EXPECT_FALSE(buildFont(font, shortBitmap));
}

// Glyph 254 stands for a space and 255 for no glyph. In the 181-glyph fonts, characters without a
// glyph map to 180 instead of 255. The mapped index of a character depends on both the table size
// and the language.
TEST(DashwickFont, CharactersReachTheirGlyphs) {
	struct Case {
		uint count;
		Common::Language language;
		uint32 chr;
		uint glyph;
	} cases[] = {
	    {117, Common::EN_ANY, 'A', 0},
	    {117, Common::EN_ANY, 'z', 52},
	    {117, Common::EN_ANY, '@', 255}, // its glyph 118 is beyond the font
	    {117, Common::EN_ANY, '{', 255},
	    {117, Common::EN_ANY, ' ', 254},
	    {117, Common::EN_ANY, 0x4E00, 255},
	    {119, Common::EN_ANY, '\'', 90},
	    {119, Common::EN_ANY, '"', 81},
	    {119, Common::EN_ANY, 0x201D, 81},
	    {119, Common::EN_ANY, 0x201C, 92},
	    {119, Common::EN_ANY, 0x201E, 92},
	    {150, Common::EN_ANY, '{', 149},
	    {150, Common::EN_ANY, 0x153, 149},
	    {156, Common::EN_ANY, 0x153, 154},
	    {156, Common::EN_ANY, '{', 155},
	    {161, Common::EN_ANY, '{', 160},
	    {181, Common::ES_ESP, '{', 180},
	    {181, Common::ES_ESP, 0x153, 180},
	    {181, Common::ES_ESP, 0x4E00, 180},
	    {181, Common::ES_ESP, highChar(Common::ES_ESP, 0xA4), 40},
	    {181, Common::FR_FRA, 0x153, 154},
	    {181, Common::FR_FRA, 0x152, 153},
	    {181, Common::FR_FRA, highChar(Common::FR_FRA, 0x83), 148},
	    {181, Common::FR_FRA, highChar(Common::FR_FRA, 0x8C), 150},
	    {181, Common::ES_ESP, highChar(Common::ES_ESP, 0x8C), 180},
	    {181, Common::IT_ITA, highChar(Common::IT_ITA, 0xEB), 159},
	    {181, Common::HU_HUN, highChar(Common::HU_HUN, 0xFB), 162},
	    {181, Common::PL_POL, highChar(Common::PL_POL, 0xA4), 164},
	    {181, Common::CS_CZE, highChar(Common::CS_CZE, 0x9F), 119},
	    {181, Common::CS_CZE, highChar(Common::CS_CZE, 0x89), 149}, // stays 149 while the rest move
	    {181, Common::CS_CZE, '{', 180},
	};
	for (const Case &c : cases) {
		DashwickFont font;
		// Only the 117-glyph font is built from files, which matches the first test.
		ASSERT_TRUE(buildFont(font, fontData(c.count), c.language, c.count == 117));
		EXPECT_EQ(font.glyphIndex(c.chr), c.glyph) << c.count << " glyphs, language " << (int)c.language
		                                            << ", U+" << std::hex << c.chr;
	}
}

// A glyph's width comes from its block (7). A space is 8 wide and a character without a glyph is 0
// wide. Height and maximum width are both 28.
TEST(DashwickFont, WidthsOfSpacesGlyphsAndNothing) {
	DashwickFont font;
	ASSERT_TRUE(buildFont(font, fontData(117, {{0, block(7, 3)}}), Common::EN_ANY, true));
	EXPECT_EQ(font.getCharWidth('A'), 7);
	EXPECT_EQ(font.getCharWidth(' '), 8);
	EXPECT_EQ(font.getCharWidth('@'), 0);
	EXPECT_EQ(font.getFontHeight(), 28);
	EXPECT_EQ(font.getMaxCharWidth(), 28);
}

// The kerning offset pulls the right glyph left over the left glyph's pixels. How far it goes
// depends on where their inks meet (touching gives -1, never touching goes as far as -5). Outline
// pixels count differently on each side, and ink level 0 counts as ink on the right.
TEST(DashwickFont, KerningFromTheGlyphShapes) {
	const std::vector<byte> halfClear = {16, 16, kClear, kClear, 16, 16, kClear, kClear};
	struct Case {
		const char *what;
		Glyph left, right;
		int kerning;
	} cases[] = {
	    {"touching blocks", block(4, 2), block(3, 2), -1},
	    {"left glyph clear in its last two columns", Glyph{0, 4, halfClear}, block(5, 2), -3},
	    {"never touching, wide right glyph", block(4, 2, 0, kClear), block(5, 2), -5},
	    {"never touching, right glyph one column", block(4, 2, 0, kClear), block(1, 2), -1},
	    {"never touching, right glyph three columns", block(4, 2, 0, kClear), block(3, 2), -1},
	    {"rows apart", block(4, 4), block(5, 4, 10), -5},
	    {"right ink over left outline", block(4, 2, 0, kLine), block(5, 2), -1},
	    {"right outline over left ink", block(4, 2), block(5, 2, 0, kLine), -5},
	    {"right ink level 0 counts", block(4, 2), block(5, 2, 0, 0), -1},
	    {"empty left glyph", Glyph{0, 4, {}}, block(5, 2), -5},
	};
	for (const Case &c : cases) {
		DashwickFont font;
		ASSERT_TRUE(buildFont(font, fontData(119, {{0, c.left}, {1, c.right}})));
		EXPECT_EQ(font.getKerningOffset('A', 'B'), c.kerning) << c.what;
	}
	DashwickFont font;
	ASSERT_TRUE(buildFont(font, fontData(119, {{0, block(4, 2)}, {1, block(3, 2)}})));
	// No kerning applies when either side is 0, a space, or a character without a glyph.
	EXPECT_EQ(font.getKerningOffset(0, 'B'), 0);
	EXPECT_EQ(font.getKerningOffset(' ', 'B'), 0);
	EXPECT_EQ(font.getKerningOffset('A', ' '), 0);
	EXPECT_EQ(font.getKerningOffset('A', '{'), 0); // no glyph in 119
	// "AB" is 4 + 3 minus a kerning of 1, which gives 6. In "A B" the space is 8 wide and no
	// kerning is applied around it, which gives 15.
	EXPECT_EQ(font.getStringWidth(Common::String("AB")), 4 + 3 - 1);
	EXPECT_EQ(font.getStringWidth(Common::String("A B")), 4 + 8 + 3);
}

TEST(DashwickFont, SingleGlyphsLightenTheScreen) {
	const uint16 background = 0x0841;
	DashwickFont font;
	// This glyph has top 1 and width 2, with rows (16, 8) and (kLine, 0). Drawn at y 0, its first
	// row lands on screen row 1.
	ASSERT_TRUE(buildFont(font, fontData(119, {{0, Glyph{1, 2, {16, 8, kLine, 0}}}})));
	{
		Screen s(4, 4, background);
		font.drawChar(&s.surface, 'A', 1, 0, 0xF81F);
		// Level 16 gives the full colour, and level 8 gives the colour scaled by half.
		EXPECT_EQ(s.at(1, 1), 0xF81F);
		EXPECT_EQ(s.at(2, 1), scaled(0xF81F, 8));
		EXPECT_EQ(scaled(0xF81F, 8), 0x8010);
		EXPECT_EQ(s.at(1, 2), background); // outline is not drawn
		EXPECT_EQ(s.at(2, 2), background); // ink 0 is darker
		EXPECT_EQ(s.at(0, 1), background);
		EXPECT_EQ(s.at(1, 0), background);
	}
	{
		Screen s(4, 4, background);
		// Drawing in black leaves the background as it is, because a glyph only lightens a pixel
		// and never darkens it.
		font.drawChar(&s.surface, 'A', 0, 0, 0x0000);
		EXPECT_EQ(s.at(0, 1), background);
	}
	{
		Screen s(2, 2, background);
		// At x -1 the first column is clipped, and the half-ink column lands on column 0.
		font.drawChar(&s.surface, 'A', -1, 0, 0xFFFF);
		EXPECT_EQ(s.at(0, 1), scaled(0xFFFF, 8));
		// At y -2 the ink row falls on row -1, and at y 1 it falls on row 2. On this 2-pixel-high
		// screen both are clipped, so row 0 keeps the background.
		font.drawChar(&s.surface, 'A', 1, -2, 0xFFFF);
		font.drawChar(&s.surface, 'A', 1, 1, 0xFFFF);
		EXPECT_EQ(s.at(1, 0), background);
	}
}

TEST(DashwickFont, MenuStringsOutlineClipAndKeepTheStrongerInk) {
	const uint16 white = 0xFFFF, ink = 0x07E0;
	// darkWhite is RGB565 (20, 42, 20). It is the colour that outline pixels take in a menu string
	// drawn on a white screen.
	const uint16 darkWhite = (uint16)(20 << 11 | 42 << 5 | 20);
	DashwickFont font;
	ASSERT_TRUE(buildFont(font, fontData(119, {
	                                              {0, Glyph{0, 3, {kLine, 16, kLine}}},      // A
	                                              {1, block(20, 1)},                        // B
	                                              {2, Glyph{0, 3, {16, 16, kLine}}},         // C
	                                              {3, Glyph{0, 2, {kLine, 16}}},             // D
	                                              {4, block(2, 1)},                         // E
	                                              {5, block(2, 1, 0, 8)},                   // F
	                                          })));
	struct Case {
		const char *text;
		int x, w;
		Graphics::TextAlign align;
		// Each case gives the text, the band's x and width, the alignment, and the expected first
		// pixels of row 0.
		std::vector<uint16> row; // the first pixels of row 0
	} cases[] = {
	    {"A", 0, 10, Graphics::kTextAlignLeft, {darkWhite, ink, darkWhite, white}},
	    {"A", 0, 9, Graphics::kTextAlignCenter, {white, white, white, darkWhite, ink, darkWhite, white}},
	    {"A", 0, 5, Graphics::kTextAlignRight, {white, white, darkWhite, ink, darkWhite, white}},
	    {"CC", 0, 10, Graphics::kTextAlignLeft, {ink, ink, ink, ink, darkWhite, white}},
	    {"ED", 0, 10, Graphics::kTextAlignLeft, {ink, ink, white}},
	    {"EF", 0, 10, Graphics::kTextAlignLeft, {ink, ink, scaled(ink, 8), white}},
	    {"FE", 0, 10, Graphics::kTextAlignLeft, {scaled(ink, 8), ink, ink, white}},
	    {"A", 0, 2, Graphics::kTextAlignLeft, {darkWhite, ink, white}},
	    {"A", -1, 10, Graphics::kTextAlignLeft, {ink, darkWhite, white}},
	    {"", 0, 10, Graphics::kTextAlignLeft, {white}},
	    {"A", 0, 0, Graphics::kTextAlignLeft, {white}},
	};
	// Where glyphs overlap, each pixel keeps the stronger of the inks: full ink wins over half ink
	// ("EF", "FE") and over an outline ("CC", "ED"). A band of width 2 clips "A" after two
	// columns, and an empty text or a zero width draws nothing.
	for (const Case &c : cases) {
		Screen s(12, 2, white);
		font.drawMenuString(&s.surface, Common::U32String(c.text), c.x, 0, c.w, ink, c.align);
		for (size_t i = 0; i < c.row.size(); i++)
			EXPECT_EQ(s.at((int)i, 0), c.row[i]) << '"' << c.text << "\" at x " << c.x << ", pixel " << i;
	}

	// A band from -10, 100 wide, clips to columns 0..89 and centres on its full width.
	Screen s(120, 1, white);
	// The band covers columns -10 to 89, so the repeated 20-wide glyph fills columns 0 to 89 and
	// stops at 90.
	font.drawMenuString(&s.surface, Common::U32String("BBBBBBB"), -10, 0, 100, ink, Graphics::kTextAlignLeft);
	EXPECT_EQ(s.at(0, 0), ink);
	EXPECT_EQ(s.at(89, 0), ink);
	EXPECT_EQ(s.at(90, 0), white);
	Screen centred(120, 1, white);
	// Centring uses the whole band width. The offset is (100-2)/2 = 49, so the glyph starts at
	// -10+49 = 39 and covers columns 39 and 40.
	font.drawMenuString(&centred.surface, Common::U32String("E"), -10, 0, 100, ink, Graphics::kTextAlignCenter);
	EXPECT_EQ(centred.at(38, 0), white);
	EXPECT_EQ(centred.at(39, 0), ink);
	EXPECT_EQ(centred.at(40, 0), ink);
	EXPECT_EQ(centred.at(41, 0), white);
}

TEST(DashwickFont, InterfaceColours) {
	// These pairs map an interface colour index to the RGB565 value that getColor returns.
	const std::pair<uint, uint16> cases[] = {{0, 0xFFFF}, {1, 0x0000}, {13, 0x9D20}, {38, 0xFB45}};
	for (const auto &c : cases)
		EXPECT_EQ(DashwickFont::getColor(c.first), c.second) << c.first;
}

} // namespace
} // namespace Velmora
