// The text renderer: glyphs pixel by pixel, control codes, delays and the buffer's bounds.

#include "glimmark_test.h"

#include "animator_fixture.h"
#include "gfx/text_scd.h"

#include <string>
#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::TextRenderer_SCD;

/** The console animator, recording the text rows it is asked to upload. */
class FakeAnimator : private AnimatorBase, public Glimmark::Animator_SCD {
public:
	// AnimatorBase is the first base listed, so it is constructed before Animator_SCD and its
	// `state` already exists when passed here.
	FakeAnimator() : Animator_SCD(&kAnimatorFormat, state, nullptr, nullptr, false) {}
	// Records each upload and then forwards it, so the real buffer upload still runs while the
	// test can check which rows were sent.
	void renderTextBuffer(uint16 first, uint8 count) override {
		uploads.push_back({first, count});
		Animator_SCD::renderTextBuffer(first, count);
	}
	/** The 4-bit pixel at (x, y) of the tile-layout buffer. */
	int pixel(int x, int y) {
		// Tile layout: each 8x8 tile holds 4 bytes per row (two 4-bit pixels a byte), so 32 bytes
		// per tile and 1024 bytes per tile row. For (11, 3) the index is 0 + 3*4 + 8*4 + 1 = 45.
		const uint8 b = getTextRenderBuffer()[(y - y % 8) * 128 + (y % 8) * 4 + (x - x % 8) * 4 + (x % 8) / 2];
		// Even x is the high nibble and odd x the low one, so (11, 3) reads the low nibble of byte
		// 45.
		return (x & 1) ? (b & 0x0F) : (b >> 4);
	}
	std::vector<uint8> buffer() { return std::vector<uint8>(getTextRenderBuffer(), getTextRenderBuffer() + kTextBufferSize); }
	std::vector<std::pair<uint16, uint8>> uploads;
};

class TextTest : public ::testing::Test {
protected:
	TextTest() : text(&animator) {
		// Glyph g (text byte 0x20 + g): a vertical bar in column g % 8, rows 0-7; width g % 8 + 2.
		for (int g = 0; g < 0x60; g++) {
			for (int row = 0; row < 8; row++)
				font[g * 8 + row] = (uint8)(0x80 >> (g % 8));
			widths[g] = (uint8)(g % 8 + 2);
		}
		// The byte sizes let the renderer bound its lookups; the bounds test later declares a
		// larger font size to move where an invalid code is caught.
		text.setFont(font, sizeof(font));
		text.setCharWidthTable(widths, sizeof(widths));
	}
	// The bytes live on in `job` so the pointer passed to enqueuePrintJob still points at them
	// while the job runs.
	void print(std::vector<uint8> bytes) {
		job = bytes;
		text.enqueuePrintJob(job.data());
	}
	uint8 font[0x60 * 8] = {};
	uint8 widths[0x60] = {};
	std::vector<uint8> job;
	FakeAnimator animator;
	TextRenderer_SCD text;
};

TEST_F(TextTest, GlyphsPixelByPixel) {
	// Position (10, 3), colour 5, glyph 0x21 (column 1) then glyph 0x22 (column 2).
	print({0xFB, 10, 3, 0xFE, 0x15, 0x41, 0x42, 0xFF});
	text.draw();
	// No delay code is given, so the whole job prints in a single draw().
	EXPECT_FALSE(text.needsPrint());
	for (int y = 0; y < 16; y++) {
		for (int x = 8; x < 24; x++) {
			const bool first = x == 11 && y >= 3 && y < 11;          // width of glyph 0x21: 3
			const bool second = x == 10 + 3 + 2 && y >= 3 && y < 11; // the bar of glyph 0x22
			EXPECT_EQ(animator.pixel(x, y), first || second ? 5 : 0) << x << "," << y;
		}
	}
	// The pen ends at 17: start 10 plus widths 3 and 4.
	EXPECT_EQ(text.x(), 10 + 3 + 4);
	EXPECT_EQ(animator.uploads, (std::vector<std::pair<uint16, uint8>>{{0, 2}}));
}

TEST_F(TextTest, DelaysAndControlCodes) {
	struct Case {
		const char *name;
		std::vector<uint8> bytes;
		std::vector<uint16> xAfterCalls;
	};
	const Case cases[] = {
	    {"delay 0 prints all at once", {0x20, 0x20, 0x20, 0xFF}, {6, 6}},
	    {"delay 2 every second call", {0xFC, 2, 0x20, 0x20, 0x20, 0xFF}, {0, 0, 2, 2, 4, 4, 6}},
	    {"delay 1 one a call", {0xFC, 1, 0x20, 0x20, 0xFF}, {0, 2, 4}},
	    {"low codes take no delay step", {0xFC, 1, 0x01, 0x02, 0x20, 0x05, 0x20, 0xFF}, {0, 2, 4}},
	    {"fixed pitch", {0xF7, 1, 0x20, 0x21, 0xFF}, {18}},
	    {"skipped operands", {0xF8, 0x41, 0x41, 0xF9, 0x41, 0x20, 0xFF}, {2}},
	    {"new line", {0x20, 0xFD, 0x00, 0x20, 0xFF}, {26}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		print(c.bytes);
		std::vector<uint16> xs;
		for (size_t i = 0; i < c.xAfterCalls.size(); i++) {
			text.draw();
			xs.push_back(text.x());
		}
		EXPECT_EQ(xs, c.xAfterCalls);
		// All the cases share one renderer, so pitch and position from one case would carry into
		// the next without this reset job.
		text.reset();
		print({0xF7, 0, 0xFB, 0, 0, 0xFF}); // back to proportional pitch at (0, 0)
		text.draw();
	}
}

TEST_F(TextTest, WaitingEndsWithANewJobOrAReset) {
	// 0xFA with its two operands stops printing after the first glyph. Only a new job or reset()
	// ends the wait.
	print({0x20, 0xFA, 0, 0, 0x20, 0xFF});
	text.draw();
	EXPECT_TRUE(text.waiting());
	EXPECT_EQ(text.x(), 2);
	text.draw();
	EXPECT_EQ(text.x(), 2) << "nothing prints while waiting";
	print({0x20, 0xFF});
	// The wait ends as soon as the job is queued, before any draw().
	EXPECT_FALSE(text.waiting());
	text.draw();
	EXPECT_EQ(text.x(), 4);
	print({0xFA, 0, 0, 0xFF});
	text.draw();
	text.reset();
	EXPECT_FALSE(text.waiting());
}

TEST_F(TextTest, AJobKeepsItsOwnText) {
	print({0xFC, 1, 0x20, 0x20, 0xFF});
	text.draw();
	text.draw();
	EXPECT_EQ(text.x(), 2);
	// After two draws the pen is at 2. The second glyph still prints once the caller's bytes are
	// overwritten, so the renderer reads from its own copy of the job.
	std::fill(job.begin(), job.end(), 0xFF); // the game reloads the memory under the text
	text.draw();
	EXPECT_EQ(text.x(), 4);
}

TEST_F(TextTest, BoundsOfTheBufferAndTheFont) {
	// At (250, 60) the glyph would fall outside the buffer, so every byte stays zero.
	print({0xFB, 250, 60, 0x20, 0xFF});
	text.draw();
	const std::vector<uint8> buffer = animator.buffer();
	EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), (long)buffer.size())
	    << "a glyph past the buffer is not drawn";
	print({0xF6, 0xFF});
	// With the font at its real size, the code is rejected while drawing the glyph.
	EXPECT_EQ(fatalMessage([&] { text.draw(); }), "drawGlyph(): Invalid char 00D6");
	// With the declared size widened, the font lookup no longer catches the code, and draw()
	// rejects it instead.
	text.setFont(font, sizeof(font) + 0x100 * 8);
	print({0xF6, 0xFF});
	EXPECT_EQ(fatalMessage([&] { text.draw(); }), "draw(): Invalid char 00D6");
	print({0xFF});
	animator.uploads.clear();
	text.draw();
	// A job that only ends draws nothing and sends no rows.
	EXPECT_TRUE(animator.uploads.empty());
}

} // namespace
