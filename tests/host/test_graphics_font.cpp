/*
 * Checks the layout code in Graphics::Font through RecordingFont, which has fixed metrics and logs
 * drawChar calls instead of drawing, so widths, kerning, alignment, ellipsis, word wrapping and
 * dirty rects can be compared as numbers. The built-in bitmap fonts are tested separately:
 * FontMan's mapping from usage to font, replacing a usage's font, and glyph drawing compared pixel
 * for pixel with the glyph data, with clipping at every surface edge.
 */
#include <gtest/gtest.h>

#include "graphics/builtin_font.h"
#include "graphics/fontman.h"
#include "graphics/managed_surface.h"
#include "graphics_test_support.h"

#include <vector>

namespace {

using Common::Rect;
using Common::String;
using Common::U32String;
using Graphics::Font;
using Graphics::FontManager;
using Graphics::PixelFormat;
using Graphics::TextAlign;
using GraphicsTest::GuardedSurface;

/**
 * A plug-in style font: 'i' is 1 pixel wide, 'm' 3, everything else 2,
 * "AV" kerns by -1. It records where each character is drawn.
 */
class RecordingFont : public Font {
public:
	struct Drawn {
		uint32 chr;
		int x, y;
		bool operator==(const Drawn &o) const { return chr == o.chr && x == o.x && y == o.y; }
	};

	int getFontHeight() const override { return 4; }
	int getMaxCharWidth() const override { return 3; }
	int getCharWidth(uint32 chr) const override { return chr == 'i' ? 1 : chr == 'm' ? 3 : 2; }
	int getKerningOffset(uint32 left, uint32 right) const override { return left == 'A' && right == 'V' ? -1 : 0; }
	// Records only the character and pen position and ignores dst, so a default Surface is enough
	// as a target.
	void drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const override {
		drawn.push_back({chr, x, y});
	}
	using Font::drawChar;

	// mutable because drawChar is const.
	mutable std::vector<Drawn> drawn;
};

TEST(GraphicsFont, WidthsComeFromTheVirtualMetrics) {
	RecordingFont font;
	// Kerning applies between adjacent characters: 2 + 2 - 1 + 3 = 6. Since RecordingFont does not
	// override the ascent, it is the full height 4, and the bounding box of 'm' is its width 3 by
	// that height.
	EXPECT_EQ(font.getStringWidth(String("AVm")), 2 + 2 - 1 + 3);
	EXPECT_EQ(font.getStringWidth(U32String("AVm")), 6);
	EXPECT_EQ(font.getStringWidth(String()), 0);
	EXPECT_EQ(font.getFontAscent(), 4);
	EXPECT_EQ(font.getBoundingBox('m'), Rect(0, 0, 3, 4));
}

struct AlignCase {
	const char *name;
	TextAlign align;
	int deltax;
	std::vector<int> xs; // pen position of each character drawn
};

class FontAlignment : public ::testing::TestWithParam<AlignCase> {};

// 'm' advances the pen by 3. Left gives 10 and 13. Center adds (12-4)/2 = 4, giving 14 and 17.
// Right adds 12-4 = 8, giving 18 and 21. deltax shifts the start: right with 3 starts at 21, and
// 'i' would then start at 24, past the box end at 22, so it is not drawn.
TEST_P(FontAlignment, PlacesThePenAsAligned) {
	// "mi" is 4 wide, drawn in a box from x = 10, 12 wide.
	RecordingFont font;
	Graphics::Surface dst;
	font.drawString(&dst, String("mi"), 10, 5, 12, 1, GetParam().align, GetParam().deltax);
	std::vector<int> xs;
	for (const auto &d : font.drawn) {
		xs.push_back(d.x);
		EXPECT_EQ(d.y, 5);
	}
	EXPECT_EQ(xs, GetParam().xs);
}

const AlignCase kAlignCases[] = {
	{"Left", Graphics::kTextAlignLeft, 0, {10, 13}},
	{"Start", Graphics::kTextAlignStart, 0, {10, 13}},
	{"Invalid", Graphics::kTextAlignInvalid, 0, {10, 13}},
	{"LeftWithDelta", Graphics::kTextAlignLeft, 3, {13, 16}},
	{"Center", Graphics::kTextAlignCenter, 0, {14, 17}},
	{"Right", Graphics::kTextAlignRight, 0, {18, 21}},
	{"End", Graphics::kTextAlignEnd, 0, {18, 21}},
	{"DeltaPushesPastTheBox", Graphics::kTextAlignRight, 3, {21}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FontAlignment, ::testing::ValuesIn(kAlignCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicsFont, DrawingWalksKerningAndStopsAtTheBoxEdge) {
	RecordingFont font;
	Graphics::Surface dst;
	// AV kerns by -1 and VA does not, so the pens are 0, 1, 3, 4 and 6. The next V would start at
	// 7, the box end, so drawing stops there, even though the A at 6 already overhangs the box.
	font.drawString(&dst, U32String("AVAVAV"), 0, 0, 7, 1);
	const std::vector<RecordingFont::Drawn> expected = {{'A', 0, 0}, {'V', 1, 0}, {'A', 3, 0}, {'V', 4, 0},
	                                                     {'A', 6, 0}};
	EXPECT_EQ(font.drawn, expected);
}

// Text that does not fit is cut and "..." (6 pixels) is added so the total fits. In 10 and in 11
// this gives "ab" plus "..." = 10, since "abc..." would need 12. In 4 only two dots fit. "m..." is
// 3 + 6 = 9.
TEST(GraphicsFont, EllipsisCutsTheTextToFit) {
	const struct {
		const char *text;
		int w;
		const char *drawn;
	} cases[] = {
		{"abcdefgh", 16, "abcdefgh"}, // fits: untouched
		{"abcdefgh", 10, "ab..."},
		{"abcdefgh", 11, "ab..."},
		{"abcdefgh", 4, ".."},
		{"mmmm", 9, "m..."},
	};
	for (const auto &c : cases) {
		RecordingFont font;
		Graphics::Surface dst;
		font.drawString(&dst, String(c.text), 0, 0, c.w, 1, Graphics::kTextAlignLeft, 0, true);
		String drawn;
		for (const auto &d : font.drawn)
			drawn += (char)d.chr;
		EXPECT_EQ(drawn, String(c.drawn)) << c.text << " in " << c.w;
	}
}

struct WrapCase {
	const char *name;
	const char *text;
	int maxWidth;
	std::vector<const char *> lines;
	// The width of the widest line, which wordWrapText returns.
	int widest;
};

class FontWordWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(FontWordWrap, BreaksAtSpacesNewLinesAndInsideLongWords) {
	RecordingFont font; // 2 pixels per character here except 'i' and 'm'
	const WrapCase &c = GetParam();
	Common::Array<String> lines;
	EXPECT_EQ(font.wordWrapText(String(c.text), c.maxWidth, lines), c.widest);
	std::vector<String> got(lines.begin(), lines.end()), expected(c.lines.begin(), c.lines.end());
	EXPECT_EQ(got, expected);

	Common::Array<U32String> wide;
	// Both string types must give the same lines and the same widest width.
	EXPECT_EQ(font.wordWrapText(U32String(c.text), c.maxWidth, wide), c.widest);
	ASSERT_EQ(wide.size(), lines.size());
	for (uint i = 0; i < wide.size(); i++)
		EXPECT_EQ(wide[i].encode(), lines[i]);
}

// ExactWidth: "ab cd" is 10 wide, over 9, so it breaks at the space, which is dropped, and the
// widest line is 4. LongWordSplit: "abcdefg" is cut into pieces 6 wide, and "g i" is 2+2+1 = 5. A
// width of 0 still takes one character per line, so wrapping ends. A trailing new line adds an
// empty last line.
const WrapCase kWrapCases[] = {
	{"Fits", "ab cd", 10, {"ab cd"}, 10},
	{"BreaksAtSpace", "ab cd ef", 10, {"ab cd", "ef"}, 10},
	{"ExactWidth", "ab cd", 9, {"ab", "cd"}, 4},
	{"ExplicitNewLines", "ab\ncd ef\n\ng", 20, {"ab", "cd ef", "", "g"}, 10},
	{"LongWordSplit", "abcdefg i", 6, {"abc", "def", "g i"}, 6},
	{"TinyWidthStillProgresses", "ab", 0, {"a", "b"}, 2},
	{"Empty", "", 10, {}, 0},
	{"TrailingNewLine", "ab\n", 10, {"ab", ""}, 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, FontWordWrap, ::testing::ValuesIn(kWrapCases),
                         [](const auto &info) { return std::string(info.param.name); });

class DirtyRecorder : public Graphics::ManagedSurface {
public:
	using ManagedSurface::ManagedSurface;
	// Logs each rect instead of passing it on, so the test sees exactly which areas drawString
	// marks.
	void addDirtyRect(const Rect &r) override { dirty.push_back(r); }
	std::vector<Rect> dirty;
};

TEST(GraphicsFont, ManagedSurfaceDrawingMarksTheGlyphBoxes) {
	RecordingFont font;
	DirtyRecorder dst(10, 3);
	// The surface is 10 by 3. 'm' at x 8 has the box (8,1)-(11,5), which is clipped to
	// (8,1)-(10,3). 'i' at x 11 lies wholly off the surface and adds no rect.
	font.drawString(&dst, String("mi"), 8, 1, 20, 1);
	EXPECT_EQ(dst.dirty, (std::vector<Rect>{Rect(8, 1, 10, 3)}));
	EXPECT_EQ(font.drawn.size(), 2u) << "the second glyph lies off the surface but is still asked for";
}

// --- Built-in fonts ---

TEST(GraphicsBuiltinFont, UsagesMapToTheBuiltInSizes) {
	const struct {
		int usage, w, h;
	} cases[] = {{FontManager::kConsoleFont, 8, 16}, {FontManager::kGUIFont, 8, 16}, {FontManager::kBigGUIFont, 10, 20}};
	for (const auto &c : cases) {
		const Font *font = FontMan.getFontByUsage(c.usage);
		ASSERT_NE(font, nullptr);
		EXPECT_EQ(font->getMaxCharWidth(), c.w);
		EXPECT_EQ(font->getCharWidth('W'), c.w);
		EXPECT_EQ(font->getFontHeight(), c.h);
	}
	// Usage 7 gives the same font as kGUIFont.
	EXPECT_EQ(FontMan.getFontByUsage(7), FontMan.getFontByUsage(FontManager::kGUIFont));
}

TEST(GraphicsBuiltinFont, InstalledFontsReplaceAndReturn) {
	RecordingFont *custom = new RecordingFont();
	FontMan.setFont(FontManager::kGUIFont, custom);
	EXPECT_EQ(FontMan.getFontByUsage(FontManager::kGUIFont), custom);
	// Passing nullptr brings back the built-in font for that usage.
	FontMan.setFont(FontManager::kGUIFont, nullptr);
	EXPECT_EQ(FontMan.getFontByUsage(FontManager::kGUIFont), &FontManager::builtinFont(FontManager::kGUIFont));
}

/** The glyph's set pixels as the font data says, at (x, y). */
bool glyphBit(const Graphics::BitmapFont &font, uint32 chr, int col, int row) {
	// Glyph rows are padded to whole bytes, most significant bit first. A 10-wide font uses 2
	// bytes per row, so column 9 is bit 6 of the second byte.
	const int bytesPerRow = (font.getMaxCharWidth() + 7) / 8;
	return (font.glyph(chr)[row * bytesPerRow + col / 8] >> (7 - col % 8)) & 1;
}

TEST(GraphicsBuiltinFont, GlyphsDrawPixelForPixelAndClip) {
	const Graphics::BitmapFont fonts[] = {Graphics::BitmapFont(Graphics::kBuiltinFont8x16),
	                                      Graphics::BitmapFont(Graphics::kBuiltinFont10x20)};
	const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
	for (const auto &font : fonts) {
		const int cw = font.getMaxCharWidth(), ch = font.getFontHeight();
		// Whole at (2, 1), and cut by every edge of a surface one glyph in size.
		const int positions[][2] = {{0, 0}, {-3, -5}, {4, 7}, {-cw + 1, 2}};
		for (const auto &pos : positions) {
			GuardedSurface g(cw, ch, rgb565);
			font.drawChar(&g.surface, 'R', pos[0], pos[1], 0xBEEF);
			for (int y = 0; y < ch; y++)
				for (int x = 0; x < cw; x++) {
					const int col = x - pos[0], row = y - pos[1];
					// A pixel is expected set only when it maps back inside the glyph and its bit
					// is set; every other pixel must stay 0.
					const bool set = col >= 0 && col < cw && row >= 0 && row < ch && glyphBit(font, 'R', col, row);
					ASSERT_EQ(g.surface.getPixel(x, y), set ? 0xBEEFu : 0u) << x << "," << y;
				}
			EXPECT_TRUE(g.guardsIntact());
		}
	}
}

TEST(GraphicsBuiltinFont, CoversAsciiAndLatin1) {
	const Graphics::BitmapFont font(Graphics::kBuiltinFont8x16);
	// Counts the lit pixels of a glyph from the 8x16 font data. The checks below require blank
	// spaces, including 0xA0, lit glyphs for all printable ASCII and Latin-1 characters, and the
	// '?' glyph for characters outside the font such as 0x2603 and the control code 0x85.
	auto pixelCount = [&](uint32 chr) {
		int n = 0;
		for (int row = 0; row < 16; row++)
			for (int col = 0; col < 8; col++)
				n += glyphBit(font, chr, col, row);
		return n;
	};
	EXPECT_EQ(pixelCount(' '), 0);
	EXPECT_EQ(pixelCount(0xA0), 0) << "no-break space";
	for (uint32 c = 33; c <= 126; c++)
		EXPECT_GT(pixelCount(c), 0) << "character " << c;
	for (uint32 c = 0xA1; c <= 0xFF; c++)
		EXPECT_GT(pixelCount(c), 0) << "character " << c;
	EXPECT_NE(pixelCount(0xE9), pixelCount('e')) << "e acute has its accent";
	EXPECT_EQ(font.glyph(0x2603), font.glyph('?'));
	EXPECT_EQ(font.glyph(0x85), font.glyph('?'));
}

} // namespace
