/*
 * Wrapping fills the overlay's line list from the text. Layout then sets centreX and top from the
 * anchor, the viewport scroll and the width the font measures, keeping the block inside the
 * screen. Drawing paints each line at those positions, 20 pixels apart, with a shadow in colour 0.
 * The font fixture gives every glyph the same advance, so widths and columns can be computed
 * exactly.
 */
#include <gtest/gtest.h>

#include "font.h"
#include "font_fixture.h"
#include "speech_overlay.h"

#include "graphics/surface.h"

#include <string>
#include <vector>

// Subtitle blocks: wrapping by characters, placement on the 640 x 480
// screen, and drawing each line centred with the game font.

using namespace Velmora;

namespace {

// Seeds a stale line to show that the wrapper replaces the list rather than appending to it; empty
// text yields no lines.
std::vector<std::string> wrap(const std::string &text, int screenX, SpeechOverlayWrapStyle style) {
	Common::Array<Common::String> lines;
	lines.push_back("left over");
	wrapSpeechOverlayText(Common::String(text.c_str()), screenX, lines, style);
	std::vector<std::string> out;
	for (const Common::String &line : lines)
		out.push_back(line.c_str());
	return out;
}

std::vector<size_t> lengths(const std::vector<std::string> &lines) {
	std::vector<size_t> out;
	for (const std::string &line : lines)
		out.push_back(line.size());
	return out;
}

struct BudgetCase {
	int screenX;
	SpeechOverlayWrapStyle style;
	size_t textLength;
	std::vector<size_t> lineLengths;
};

// Edge-scaled at x 320: budgets 50, 47, 44 and 41 take 182 of 200 characters, leaving 18. From x
// 160 to 480 the first budget is 50, and it shrinks further out. At x 10, budgets 24 down to 15
// fill ten lines holding 195 of 300 characters, and the rest is dropped. Fixed width starts at 50
// up to x 480 and at 36 from 481.
TEST(VelmoraSpeechWrap, LineLengthFollowsSpeakerPosition) {
	// Text without spaces: every line is cut at exactly its budget.
	const BudgetCase cases[] = {
		{320, kSpeechOverlayWrapEdgeScaled, 200, {50, 47, 44, 41, 18}},
		{160, kSpeechOverlayWrapEdgeScaled, 100, {50, 47, 3}},
		{480, kSpeechOverlayWrapEdgeScaled, 100, {50, 47, 3}},
		{159, kSpeechOverlayWrapEdgeScaled, 100, {49, 46, 5}},
		{490, kSpeechOverlayWrapEdgeScaled, 100, {46, 43, 11}},
		{520, kSpeechOverlayWrapEdgeScaled, 100, {37, 35, 28}},
		{100, kSpeechOverlayWrapEdgeScaled, 100, {31, 30, 29, 10}},
		{10, kSpeechOverlayWrapEdgeScaled, 100, {24, 23, 22, 21, 10}},
		{600, kSpeechOverlayWrapEdgeScaled, 100, {24, 23, 22, 21, 10}},
		{-20, kSpeechOverlayWrapEdgeScaled, 100, {24, 23, 22, 21, 10}},
		{10, kSpeechOverlayWrapEdgeScaled, 300, {24, 23, 22, 21, 20, 19, 18, 17, 16, 15}},
		{320, kSpeechOverlayWrapFixedWidth, 100, {50, 48, 2}},
		{100, kSpeechOverlayWrapFixedWidth, 100, {36, 34, 30}},
		{481, kSpeechOverlayWrapFixedWidth, 100, {36, 34, 30}},
		{480, kSpeechOverlayWrapFixedWidth, 100, {50, 48, 2}},
		{320, kSpeechOverlayWrapEdgeScaled, 50, {50}},
	};
	for (const BudgetCase &c : cases)
		EXPECT_EQ(lengths(wrap(std::string(c.textLength, 'x'), c.screenX, c.style)), c.lineLengths)
		    << "x " << c.screenX << " style " << c.style << " length " << c.textLength;
}

struct BreakCase {
	const char *name;
	std::string text;
	std::vector<std::string> lines;
};

// "aaaa … eeee" is exactly 24 characters and fills the first budget. Adding two characters to the
// fifth word makes it 26, so the break moves back to the previous space. A word longer than 24 is
// cut at 24, and its remaining 6 characters lead the next line.
TEST(VelmoraSpeechWrap, BreaksAtSpaces) {
	// Speaker at x 10: budgets 24, 23, 22, ...
	const BreakCase cases[] = {
		{"empty", "", {}},
		{"break on the budget", "aaaa bbbb cccc dddd eeee ffff gggg hhhh", {"aaaa bbbb cccc dddd eeee", "ffff gggg hhhh"}},
		{"break before the budget", "aaaa bbbb cccc dddd eeeeee ffff",
		 {"aaaa bbbb cccc dddd", "eeeeee ffff"}},
		{"spaces around the break dropped", std::string(20, 'a') + "    " + std::string(10, 'b'),
		 {std::string(20, 'a'), std::string(10, 'b')}},
		{"long word cut hard", std::string(30, 'y') + " zz", {std::string(24, 'y'), "yyyyyy zz"}},
		{"space at the line start is not a break", " " + std::string(30, 'y'),
		 {" " + std::string(23, 'y'), std::string(7, 'y')}},
		{"rest kept as it is", "short  ", {"short  "}},
	};
	for (const BreakCase &c : cases)
		EXPECT_EQ(wrap(c.text, 10, kSpeechOverlayWrapEdgeScaled), c.lines) << c.name;
}

class VelmoraSpeechOverlayFont : public ::testing::Test {
protected:
	// Every glyph advances 8 pixels, so a line of n characters is 8n + 2 wide.
	void SetUp() override {
		folder.write("RESOURCE.000", FontFixture::fontResource(FontFixture::uniformGlyphs()).build());
		ASSERT_TRUE(font.load());
	}

	// Visible, in colour 253, with one line of n 'a' characters per length given.
	static SpeechOverlay overlayOf(const std::vector<size_t> &lineLengths) {
		SpeechOverlay overlay;
		overlay.visible = true;
		overlay.colour = 253;
		for (size_t n : lineLengths)
			overlay.lines.push_back(Common::String(std::string(n, 'a').c_str()));
		return overlay;
	}

	VelmoraFixtures::GameFolder folder;
	VelmoraFont font;
};

struct LayoutCase {
	const char *name;
	std::vector<size_t> lines;
	int anchorX, anchorY, viewportX;
	bool withFont;
	uint16 centreX, top;
};

// A 10-character line is 82 wide, so the centre is kept between 42 and 597, which keeps the block
// within columns 1 to 638. Top is anchorY minus 20 per line: 200 - 40 = 160. A top of 0 or less
// becomes 1, and 600 - 20 = 580 becomes 479. Room scroll is added back: anchor 400 at scroll 384
// is screen 16, pushed to 42, so room 426.
TEST_F(VelmoraSpeechOverlayFont, LayoutKeepsTheBlockOnScreen) {
	const LayoutCase cases[] = {
		{"centred on the anchor", {10, 4}, 300, 200, 0, true, 300, 160},
		{"room coordinates", {10}, 500, 200, 200, true, 500, 180},
		{"pushed left from the right edge", {10}, 630, 200, 0, true, 597, 180},
		{"pushed right from the left edge", {10}, 20, 200, 0, true, 42, 180},
		{"pushed right, scrolled room", {10}, 400, 200, 384, true, 426, 180},
		{"wider than the screen starts at column 1", {100}, 300, 200, 0, true, 402, 180},
		{"wider than the screen, scrolled", {100}, 300, 200, 384, true, 786, 180},
		{"three lines near the top", {5, 5, 5}, 300, 30, 0, true, 300, 1},
		{"top exactly 0", {5, 5, 5}, 300, 60, 0, true, 300, 1},
		{"top 1", {5, 5, 5}, 300, 61, 0, true, 300, 1},
		{"below the screen", {5}, 300, 600, 0, true, 300, 479},
		{"last allowed top", {5}, 300, 498, 0, true, 300, 478},
		{"no font: zero width", {10}, 700, 200, 0, false, 638, 180},
		{"no font, left of the screen", {10}, -10, 200, 0, false, 1, 180},
		{"no lines", {}, 300, 200, 0, true, 300, 200},
	};
	for (const LayoutCase &c : cases) {
		SpeechOverlay overlay = overlayOf(c.lines);
		layoutSpeechOverlay(overlay, c.withFont ? &font : nullptr, c.anchorX, c.anchorY, c.viewportX);
		EXPECT_EQ(overlay.centreX, c.centreX) << c.name;
		EXPECT_EQ(overlay.top, c.top) << c.name;
	}
	VelmoraFont unloaded;
	SpeechOverlay overlay = overlayOf({10});
	layoutSpeechOverlay(overlay, &unloaded, 700, 200, 0);
	EXPECT_EQ(overlay.centreX, 638) << "an unloaded font measures 0";
}

/** Where a line landed: the first column in the text colour and the last column touched, on row y. */
struct LineSpan {
	int first = -1, last = -1;
};

// first needs exactly the text colour; last takes any pixel that is not background, so it includes
// the shadow.
LineSpan spanOnRow(const Graphics::Surface &s, int y, byte colour, byte background) {
	LineSpan span;
	for (int x = 0; x < s.w; x++) {
		const byte v = *(const byte *)s.getBasePtr(x, y);
		if (v == colour && span.first < 0)
			span.first = x;
		if (v != background)
			span.last = x;
	}
	return span;
}

struct DrawCase {
	const char *name;
	std::vector<size_t> lines;
	uint16 centreX, top;
	int viewportX, yOffset;
	std::vector<int> lineX; // expected left column of each line
	int firstY;
};

// A 4-character line is 34 wide and is placed at centreX - viewportX - 17: 320 - 17 = 303.
// Scrolled, 700 - 384 - 17 = 299, and yOffset 10 raises top 100 to 90. A line that would cross an
// edge is moved in, to 0 or to 640 - 34 = 606.
TEST_F(VelmoraSpeechOverlayFont, DrawsEachLineCentredOnItsOwn) {
	const byte kBackground = 0xEE;
	const DrawCase cases[] = {
		{"two lines", {4, 2}, 320, 100, 0, 0, {303, 311}, 100},
		{"scrolled and raised", {4}, 700, 100, 384, 10, {299}, 90},
		{"clamped at the left", {4}, 5, 50, 0, 0, {0}, 50},
		{"clamped at the right", {4}, 635, 50, 0, 0, {606}, 50},
	};
	for (const DrawCase &c : cases) {
		Graphics::Surface surface;
		surface.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
		surface.fillRect(Common::Rect(640, 480), kBackground);
		SpeechOverlay overlay = overlayOf(c.lines);
		overlay.centreX = c.centreX;
		overlay.top = c.top;
		// Preset to 9 to show that drawing ends with the shadow colour at 0.
		font.shadowColor = 9;
		drawSpeechOverlayText(overlay, &font, surface, c.viewportX, c.yOffset);
		EXPECT_EQ(font.shadowColor, 0) << c.name;
		for (size_t i = 0; i < c.lines.size(); i++) {
			const int y = c.firstY + 20 * (int)i;
			const int width = 8 * (int)c.lines[i] + 2;
			// Both the first and the last row of each 20-row band must span the whole line.
			for (int row : {y, y + 19}) {
				const LineSpan span = spanOnRow(surface, row, 253, kBackground);
				EXPECT_EQ(span.first, c.lineX[i]) << c.name << " line " << i << " row " << row;
				EXPECT_EQ(span.last, c.lineX[i] + width - 1) << c.name << " line " << i << " row " << row;
				EXPECT_EQ(*(const byte *)surface.getBasePtr(span.last, row), 0) << "shadow in colour 0";
			}
			// The row above a line is the previous band's bottom row, so the bands adjoin with no
			// gap and the first has nothing above it.
			EXPECT_EQ(spanOnRow(surface, y - 1, 253, kBackground).last, i == 0 ? -1 : c.lineX[i - 1] + 8 * (int)c.lines[i - 1] + 1)
			    << c.name;
		}
		// Nothing is drawn below the last band.
		EXPECT_EQ(spanOnRow(surface, c.firstY + 20 * (int)c.lines.size(), 253, kBackground).last, -1) << c.name;
		surface.free();
	}
}

// Each case must leave the newly created surface all zero: hidden, no lines, no font, or a font
// that never loaded.
TEST_F(VelmoraSpeechOverlayFont, DrawsNothingWhenHiddenOrWithoutFont) {
	VelmoraFont unloaded;
	const struct {
		const char *name;
		bool visible;
		std::vector<size_t> lines;
		VelmoraFont *font;
	} cases[] = {
		{"hidden", false, {4}, &font},
		{"no lines", true, {}, &font},
		{"no font", true, {4}, nullptr},
		{"font not loaded", true, {4}, &unloaded},
	};
	for (const auto &c : cases) {
		Graphics::Surface surface;
		surface.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
		SpeechOverlay overlay = overlayOf(c.lines);
		overlay.visible = c.visible;
		overlay.centreX = 320;
		overlay.top = 100;
		drawSpeechOverlayText(overlay, c.font, surface, 0, 0);
		const byte *p = (const byte *)surface.getPixels();
		EXPECT_EQ(std::vector<byte>(p, p + 640 * 480), std::vector<byte>(640 * 480, 0)) << c.name;
		surface.free();
	}
}

} // namespace
