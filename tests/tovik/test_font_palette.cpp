// Fonts and the palette with its fades.

#include "common/textconsole.h"
#include "graphics/surface.h"

#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace TovikFixtures;

TEST(TovikFonts, WidthsAndUnprintableCharacters) {
	Tovik::Font cd;
	Tovik::FloppyDialogueFont dialogue;
	Tovik::FloppySentenceFont sentence;
	EXPECT_EQ(cd.getStringWidth("A b"), 18);
	EXPECT_EQ(dialogue.getStringWidth("A b"), 19);
	EXPECT_EQ(cd.getStringWidth("A\tb"), 13);
	EXPECT_EQ(cd.getCharWidth('@'), 6);
	EXPECT_EQ(dialogue.getCharWidth('@'), 0);
	EXPECT_EQ(cd.getCharWidth(0x1234), 0);
	EXPECT_EQ(cd.getMaxCharWidth(), 9);
	EXPECT_EQ(sentence.getMaxCharWidth(), 7);
	EXPECT_EQ(cd.glyphRow(0, 3), 0xA55Au);
}

// The buffer is 205 rows of 320 bytes, so the clipping calls below are checked only by not writing
// out of bounds.
TEST(TovikFonts, DrawingStopsAtTheRightEdgeAndSkipsShadows) {
	Tovik::Font cd;
	std::vector<uint8> buffer(320 * 205, 0);
	// A second glyph starting at x 313 would pass column 320, so it is dropped and columns 313-319
	// of the 11 glyph rows stay 0.
	cd.drawString(buffer.data(), "BB", 313, 0, 1, 2, 3); // an 8-pixel glyph from 313 would pass 320
	for (int y = 0; y < 11; y++)
		for (int x = 313; x < 320; x++)
			EXPECT_EQ(buffer[y * 320 + x], 0);
	// A second colour of -1 skips the first shadow: no pixel gets 2, while the third colour 3
	// still appears.
	cd.drawString(buffer.data(), "A", 0, 0, 1, -1, 3);
	bool shadow2 = false, shadow1 = false;
	for (int i = 0; i < 11 * 320; i++) {
		shadow1 |= buffer[i] == 2;
		shadow2 |= buffer[i] == 3;
	}
	EXPECT_FALSE(shadow1);
	EXPECT_TRUE(shadow2);
	// Strings drawn at the buffer's edges are clipped.
	cd.drawString(buffer.data(), "WWW", -5, 200, 1, 2, 3);
	Tovik::FloppySentenceFont sentence;
	sentence.drawString(buffer.data(), "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 300, 198, 1, 2, 3);
	Graphics::Surface wide;
	wide.create(10, 10, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	cd.drawChar(&wide, 'A', 0, 0, 1); // not 8-bit: nothing drawn
	wide.free();
}

class TovikPalette : public EngineFixture {};

TEST_F(TovikPalette, FadesRestoreWhatTheyTookAway) {
	Tovik::TovikEngine &e = startEngine();
	for (int i = 0; i < 768; i++)
		e._currentPalette[i] = (uint8)(i % 64);
	e._currentPalette[3 * 250] = 40;
	const std::vector<uint8> before(e._currentPalette, e._currentPalette + 768);
	// Fading the first 624 bytes (208 colours) leaves entry 250, at byte 750, untouched.
	e.fadeOut(624);
	for (int i = 0; i < 624; i++)
		ASSERT_EQ(e._currentPalette[i], 0) << i;
	EXPECT_EQ(e._currentPalette[3 * 250], 40); // the panels stay bright
	EXPECT_EQ(memcmp(e._targetPalette, before.data(), 624), 0);
	e.fadeIn(624);
	EXPECT_EQ(memcmp(e._currentPalette, before.data(), 768), 0);
	e.scrollPalette(0xC0, 0xCF);
	EXPECT_EQ(e._currentPalette[0xC0 * 3], before[0xCF * 3]);
	uint8 dark[6] = {5, 10, 63, 0, 1, 2};
	// Subtracting 7 floors at 0, so 5 becomes 0 and 63 becomes 56.
	e.darkenPalette(dark, 0, 1, 7);
	EXPECT_EQ(dark[0], 0);
	EXPECT_EQ(dark[2], 56);
	e.setPaletteRange(0, 255);
	// Colour 256 and byte count 769 lie past the 256-entry, 768-byte palette and are fatal.
	EXPECT_THROW(e.setPaletteRange(0, 256), Common::FatalError);
	EXPECT_THROW(e.updatePalette(769), Common::FatalError);
}

} // namespace
