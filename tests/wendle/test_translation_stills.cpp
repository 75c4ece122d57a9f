/*
 * Tests translated still images: the card name a computer-card file maps to, half-to-even
 * rounding, story still headings, ending stills with their font, text colour, width squeeze and
 * shadow, and computer cards redrawn from a patch and lines. Each picture test loads a table and
 * applies one still. It then reads pixels back or compares the picture with the before copy that
 * makePicture took.
 */
#include "test_translation_fixtures.h"

#include "support/warning_capture.h"
#include "translation/translated_stills.h"
#include "translation/translation_package.h"

#include <gtest/gtest.h>

namespace {

using OlmTranslationFixtures::kRgba;
using OlmTranslationFixtures::kScreen;
using OlmTranslationFixtures::rgbAt;
using Graphics::PixelFormat;
using Graphics::Surface;
using OlmTranslationFixtures::fillSurface;
using OlmTranslationFixtures::sameSurface;
using OlmTranslationFixtures::solidPng;
using OlmTranslationFixtures::TranslationTest;


TEST(OlmTranslatedStills, CardNameIsTheBareLowerCaseFileName) {
	const struct {
		const char *file;
		const char *name;
	} cases[] = {
	    {"bmp/Card/16m/Suspect_01.BMP", "suspect_01"},
	    {"plain", "plain"},
	    {"dir.v2/name", "name"},
	    {"a/b.c.d", "b.c"},
	    {"", ""},
	};
	// The name drops every directory and only the last extension, then lowercases, so "a/b.c.d"
	// gives "b.c" and the dot in "dir.v2" does not cut "name".
	for (const auto &c : cases)
		EXPECT_STREQ(Olm::computerCardName(c.file).c_str(), c.name) << c.file;
}

TEST(OlmTranslatedStills, HalvesRoundToTheEvenNeighbour) {
	// Exact halves go to the even integer: 126.5 to 126, 127.5 to 128, 0.5 to 0; 127.49 is not a
	// half and rounds down.
	EXPECT_EQ(Olm::roundHalfToEven(126.5), 126);
	EXPECT_EQ(Olm::roundHalfToEven(127.5), 128);
	EXPECT_EQ(Olm::roundHalfToEven(127.49), 127);
	EXPECT_EQ(Olm::roundHalfToEven(0.5), 0);
}

class OlmTranslatedStillPictures : public OlmTranslationFixtures::PictureTranslationTest {};

// A full block glyph covers whole pixel areas, so coverage 255 is reached inside it.
const char kBlockLine[] = "\xe2\x96\x88";

TEST_F(OlmTranslatedStillPictures, StoryStillHeadingsUsePatchAndLines) {
	OLM_REQUIRE_FONT(installFont("LiberationSerif-BoldItalic.ttf"));
	data.write("data/patches/pstill_2_patch.png", solidPng(4, 4, 0, 0, 255, 255));
	makePicture(60, 40, 0x000000);
	// Still index 1 reads still_headings.2 and pstill_2_patch.png.
	load(std::string("still_headings:\n\t2:\n\t\tline1: ") + kBlockLine + ";20;10;20\n");

	Olm::applyTranslatedStillImage(picture, 0, translation); // still 1 has no lines
	Olm::applyTranslatedStillImage(picture, 7, translation); // staff: never translated
	EXPECT_TRUE(sameSurface(before, picture));

	Olm::applyTranslatedStillImage(picture, 1, translation);
	// The 4 x 4 blue patch covers the corner.
	EXPECT_EQ(rgbAt(picture, 0, 0), 0x0000FFu);
	// With no text_color given, the heading is drawn in white.
	EXPECT_TRUE(OlmTranslationFixtures::rowHasColour(picture, 20, 20, 35, 0xFFFFFFu));
}

TEST_F(OlmTranslatedStillPictures, EndingPaintsTextColourWhereFullyCovered) {
	OLM_REQUIRE_FONT(installFont("Ending.ttf"));
	data.write("data/patches/pgood_patch.png", solidPng(1, 1, 90, 90, 90, 255));
	makePicture(80, 60, 0x808080);
	load(std::string("endings:\n\tpgood:\n\t\tpatch: patches/pgood_patch.png\n\t\tfont: Ending.ttf\n\t\tline1: ") +
	     kBlockLine + ";10;40;30\n\t\tshadow_opacity: 0\n\t\ttext_color: 10,20,30\n");
	// Index 5 reads endings.pgood, whose patch path and font come from the table.
	Olm::applyTranslatedStillImage(picture, 5, translation);
	EXPECT_EQ(rgbAt(picture, 0, 0), 0x5A5A5Au); // the patch
	int exact = 0;
	for (int y = 0; y < 60; ++y)
		for (int x = 0; x < 80; ++x)
			exact += rgbAt(picture, x, y) == 0x0A141Eu;
	EXPECT_GT(exact, 0);
	// Opacity 0: pixels only the shadow would cover keep their value.
	EXPECT_EQ(rgbAt(picture, 79, 59), 0x808080u);
}

TEST_F(OlmTranslatedStillPictures, EndingLinesSqueezeAndCastAShadow) {
	OLM_REQUIRE_FONT(installFont("Ending.ttf"));
	data.write("data/patches/pgood_patch.png", solidPng(1, 1, 128, 128, 128, 255));
	// The width of the run of text colour along row 30, and whether the shadow darkens right of it.
	auto paint = [&](int widthPercent, int &textWidth, bool &shadowed) {
		// Each call draws two block glyphs at size 30, with a shadow 4 pixels to the right, on a
		// grey 0x808080 picture.
		makePicture(120, 60, 0x808080);
		load(std::string("endings:\n\tpgood:\n\t\tpatch: patches/pgood_patch.png\n\t\tfont: Ending.ttf\n\t\tline1: ") +
		     kBlockLine + kBlockLine + ";10;45;30\n\t\twidth_percent: " + std::to_string(widthPercent) +
		     "\n\t\tshadow_x: 4\n\t\tshadow_y: 0\n\t\tshadow_color: 0,0,0\n\t\ttext_color: 255,255,255\n");
		Olm::applyTranslatedStillImage(picture, 5, translation);
		int first = -1, last = -1;
		for (int x = 0; x < 120; ++x)
			if (rgbAt(picture, x, 30) == 0xFFFFFFu) {
				first = first < 0 ? x : first;
				last = x;
			}
		textWidth = last - first + 1;
		// Three pixels past the last text pixel lie inside the 4-pixel shadow; a blue channel
		// below 0x80 means that pixel was darkened.
		shadowed = last >= 0 && last + 3 < 120 && (rgbAt(picture, last + 3, 30) & 0xFF) < 0x80;
		// Frees both surfaces so that the next call's makePicture starts fresh.
		picture.free();
		before.free();
	};
	int full = 0, half = 0;
	bool fullShadowed = false, halfShadowed = false;
	paint(100, full, fullShadowed);
	paint(50, half, halfShadowed);
	ASSERT_GT(full, 8);
	// width_percent 50 halves the text run, to within two pixels.
	EXPECT_NEAR(half, full / 2, 2);
	EXPECT_TRUE(fullShadowed);
	EXPECT_TRUE(halfShadowed);
}

TEST_F(OlmTranslatedStillPictures, EndingNeedsItsFontAndLeavesThePictureOnABrokenLine) {
	OLM_REQUIRE_FONT(installFont("Ending.ttf"));
	data.write("data/patches/pbad_patch.png", solidPng(1, 1, 0, 0, 0, 255));
	makePicture(40, 30, 0x808080);
	// Index 6 reads endings.pbad; with no font entry the ending is not drawn at all, the patch
	// included.
	load("endings:\n\tpbad:\n\t\tpatch: patches/pbad_patch.png\n\t\tline1: Bad\n");
	Olm::applyTranslatedStillImage(picture, 6, translation);
	EXPECT_TRUE(sameSurface(before, picture));

	load("endings:\n\tpbad:\n\t\tpatch: patches/pbad_patch.png\n\t\tfont: Ending.ttf\n\t\tline1: Bad\n\t\tline2: ;1\n");
	Olm::applyTranslatedStillImage(picture, 6, translation);
	// Even with the font present, the empty-text line2 keeps the whole picture untouched.
	EXPECT_TRUE(sameSurface(before, picture));
}

TEST_F(OlmTranslatedStillPictures, ComputerCardIsRedrawnUnderItsBareName) {
	OLM_REQUIRE_FONT(installFont("LiberationSans-Regular.ttf"));
	data.write("data/patches/card.png", solidPng(2, 2, 255, 0, 0, 255));
	makePicture(48, 32, 0x204060);
	load(std::string("computer_cards:\n\tsuspect_01:\n\t\tpatch: patches/card.png\n\t\tline1: ") + kBlockLine +
	     ";10;4;20;0;0,255,0\n");

	// other.bmp has no computer_cards entry, so nothing changes.
	Olm::applyTranslatedComputerCard(picture, "other.bmp", translation);
	EXPECT_TRUE(sameSurface(before, picture));

	// The path reduces to suspect_01 despite its directories and capitals.
	Olm::applyTranslatedComputerCard(picture, "BMP/Card/SUSPECT_01.bmp", translation);
	EXPECT_EQ(rgbAt(picture, 0, 0), 0xFF0000u);
	EXPECT_TRUE(OlmTranslationFixtures::rowHasColour(picture, 15, 10, 25, 0x00FF00u));
	// The opaque layer resamples the whole card: far from the text it stays as it was.
	EXPECT_EQ(rgbAt(picture, 47, 31), 0x204060u);
}

TEST_F(OlmTranslatedStillPictures, MissingPatchLeavesTheCard) {
	makePicture(16, 16, 0x204060);
	load("computer_cards:\n\tcard:\n\t\tpatch: patches/none.png\n\t\tline1: Text\n");
	// The named patch file does not exist, so the card is left as it was even though it has a
	// line.
	Olm::applyTranslatedComputerCard(picture, "card.bmp", translation);
	EXPECT_TRUE(sameSurface(before, picture));
}

} // namespace
