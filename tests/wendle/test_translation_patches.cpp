/*
 * Tests the pieces that redraw translated pictures: the semicolon-separated text line grammar, the
 * shadow-offset and colour settings read from a string table, alpha blending of PNG patches over a
 * surface, and the title menu, cinema title button, configured lines and computer-button atlas
 * drawn from a loaded translation. The picture tests use PictureTranslationTest. There, load fills
 * the translation from a table and optional archive members, and makePicture makes the picture
 * along with a copy in before. sameSurface compares the two to show that a failed step changed
 * nothing.
 */
#include "test_translation_fixtures.h"

#include "support/warning_capture.h"
#include "translation/image_patches.h"
#include "translation/string_table.h"
#include "translation/text_lines.h"
#include "translation/translation_package.h"

#include <gtest/gtest.h>

namespace {

using OlmTranslationFixtures::kRgba;
using OlmTranslationFixtures::kScreen;
using OlmTranslationFixtures::rgbAt;
using Graphics::PixelFormat;
using Graphics::Surface;
using OlmTranslationFixtures::encodePng;
using OlmTranslationFixtures::fillSurface;
using OlmTranslationFixtures::sameSurface;
using OlmTranslationFixtures::solidPng;
using OlmTranslationFixtures::storedZip;
using OlmTranslationFixtures::streamOf;
using OlmTranslationFixtures::TranslationTest;


struct LineCase {
	const char *name;
	const char *value;
	bool accepted;
	int x, y, size, outline;
	uint32 rgb;
};

// Fields are text;x;y;size;outline;r,g,b, each trimmed. An empty field, or one with no leading
// number, keeps its default (x 0, y 0, size 44, outline 0, the line's preset colour), while "7x"
// still reads as 7. Colour components clamp to 0..255, so both 300 and -1 give 255, and missing
// components keep the preset's value. Fields after the sixth are ignored, and an empty text
// refuses the whole line.
const LineCase kLineCases[] = {
    {"TextAloneKeepsTheDefaults", "New game", true, 0, 0, 44, 0, 0x010203},
    {"EveryField", " Load ; 12 ; -3 ; 30 ; 2 ; 10,20,30 ", true, 12, -3, 30, 2, 0x0A141E},
    {"EmptyOrUnreadableNumbersKeepDefaults", "Quit;;abc;7x;;", true, 0, 0, 7, 0, 0x010203},
    {"ColourComponentsClampAndFillFromTheDefault", "Go;1;2;3;4;300,20", true, 1, 2, 3, 4, 0xFF1403},
    {"NegativeColourIsHuge", "Go;;;;;-1,0,0", true, 0, 0, 44, 0, 0xFF0000},
    {"TextBeyondTheSixthFieldIgnored", "Go;1;2;3;4;5,6,7;8;9", true, 1, 2, 3, 4, 0x050607},
    {"EmptyTextRefused", " ;1;2", false, 0, 0, 44, 0, 0x010203},
    {"EmptyLineRefused", "", false, 0, 0, 44, 0, 0x010203},
};

class OlmTextLineGrammar : public ::testing::TestWithParam<LineCase> {};

TEST_P(OlmTextLineGrammar, ReadsTheFields) {
	const LineCase &c = GetParam();
	Olm::ImageTextLine line;
	// The preset colour is the default the parser keeps; the expected 0x010203 comes from it.
	line.color = kRgba.RGBToColor(1, 2, 3);
	// A refused line returns false, and its fields are not checked.
	ASSERT_EQ(Olm::parseImageTextLine(c.value, line, kRgba), c.accepted);
	if (!c.accepted)
		return;
	EXPECT_EQ(line.x, c.x);
	EXPECT_EQ(line.y, c.y);
	EXPECT_EQ(line.size, c.size);
	EXPECT_EQ(line.outline, c.outline);
	byte r, g, b;
	kRgba.colorToRGB(line.color, r, g, b);
	// Packs the components as 0xRRGGBB to compare with the case.
	EXPECT_EQ((uint32)r << 16 | (uint32)g << 8 | b, c.rgb);
}

INSTANTIATE_TEST_SUITE_P(Olm, OlmTextLineGrammar, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(OlmTextLineSettings, ShadowOffsetsSkipUnreadableSegmentsAndColoursFillDefaults) {
	Olm::TextStringTable table;
	// Only "1,1" and "-2, 3" yield points; "x", "4 ,5" and the lone "6" add nothing, and a missing
	// key gives an empty list.
	ASSERT_TRUE(table.load(streamOf("p:\n\tshadow_offsets: 1,1; x ;-2, 3;4 ,5;6\n\ttext_color: 300,20\n")));
	const Common::Array<Common::Point> offsets = Olm::getTranslationShadowOffsets(table, "p.shadow_offsets");
	ASSERT_EQ(offsets.size(), 2u);
	EXPECT_EQ(offsets[0], Common::Point(1, 1));
	EXPECT_EQ(offsets[1], Common::Point(-2, 3));
	EXPECT_TRUE(Olm::getTranslationShadowOffsets(table, "p.missing").empty());
	// 300,20 clamps red to 255 and takes the missing blue from the default {1, 2, 3}; a missing
	// key returns the default colour.
	EXPECT_EQ(Olm::getTranslationColor(table, "p.text_color", kRgba, {1, 2, 3}), kRgba.RGBToColor(255, 20, 3));
	EXPECT_EQ(Olm::getTranslationColor(table, "p.none", kRgba, {1, 2, 3}), kRgba.RGBToColor(1, 2, 3));
}

class OlmPatchImage : public ::testing::Test {
protected:
	// Each test starts from a 4 x 3 white picture in the screen format.
	void SetUp() override { fillSurface(target, 4, 3, kScreen, kScreen.RGBToColor(255, 255, 255)); }
	void TearDown() override { target.free(); }
	Surface target;
};

TEST_F(OlmPatchImage, BlendsByAlphaOverTheOverlap) {
	// 5 x 2 patch over a 4 x 3 picture: column 4 is clipped, row 2 keeps the picture.
	std::vector<uint8_t> samples;
	for (int y = 0; y < 2; ++y) {
		samples.insert(samples.end(), {0, 0, 0, 128});     // half black over white
		samples.insert(samples.end(), {9, 9, 9, 0});       // transparent
		samples.insert(samples.end(), {10, 20, 30, 255});  // opaque
		samples.insert(samples.end(), {200, 100, 0, 64});
		samples.insert(samples.end(), {1, 1, 1, 255});
	}
	ASSERT_TRUE(Olm::applyPatchImage(target, streamOf(encodePng(5, 2, samples)), "test"));
	// Black at alpha 128 over white gives (0 * 128 + 255 * 127) / 255 = 127, which is 0x7F in each
	// channel.
	EXPECT_EQ(rgbAt(target, 0, 0), 0x7F7F7Fu);
	// Alpha 0 leaves the white.
	EXPECT_EQ(rgbAt(target, 1, 1), 0xFFFFFFu);
	// Alpha 255 replaces the pixel outright.
	EXPECT_EQ(rgbAt(target, 2, 0), 0x0A141Eu);
	// Alpha 64 weighs the patch by 64 and the white by 191, and each sum is divided by 255 with
	// truncation.
	const uint32 r = (200 * 64 + 255 * 191) / 255, g = (100 * 64 + 255 * 191) / 255, b = 255 * 191 / 255;
	EXPECT_EQ(rgbAt(target, 3, 1), r << 16 | g << 8 | b);
	// The patch is two rows high, so row 2 keeps the picture.
	EXPECT_EQ(rgbAt(target, 0, 2), 0xFFFFFFu);
}

TEST_F(OlmPatchImage, PalettedPatchKeepsItsPaletteColours) {
	const std::vector<png_color> palette = {{1, 2, 3}, {40, 50, 60}};
	ASSERT_TRUE(Olm::applyPatchImage(target, streamOf(encodePng(2, 1, {1, 0}, palette)), "test"));
	// Index 1 takes palette entry (40, 50, 60) and index 0 takes (1, 2, 3); the patch is two
	// pixels wide, so column 2 stays white.
	EXPECT_EQ(rgbAt(target, 0, 0), 0x28323Cu);
	EXPECT_EQ(rgbAt(target, 1, 0), 0x010203u);
	EXPECT_EQ(rgbAt(target, 2, 0), 0xFFFFFFu);
}

TEST_F(OlmPatchImage, MissingOrUndecodablePatchChangesNothing) {
	Surface before;
	before.copyFrom(target);
	// A null stream returns false and leaves the picture.
	EXPECT_FALSE(Olm::applyPatchImage(target, nullptr, "test"));
	TestSupport::WarningCapture warnings;
	EXPECT_FALSE(Olm::applyPatchImage(target, streamOf("not a png"), "applyTranslatedTitleMenu"));
	// The warning starts with the caller name passed as the last argument.
	EXPECT_TRUE(warnings.has("applyTranslatedTitleMenu: Could not decode image patch"));
	EXPECT_TRUE(sameSurface(before, target));
	before.free();
}

class OlmTranslatedPictures : public OlmTranslationFixtures::PictureTranslationTest {};

TEST_F(OlmTranslatedPictures, TitleMenuNeedsPatchAndBothLineSets) {
	OLM_REQUIRE_FONT(installFont("LiberationSans-BoldItalic.ttf"));
	data.write("data/patches/16mtitle_patch.png", solidPng(8, 8, 0, 0, 0, 255));
	makePicture(64, 32);

	// Without the pressed lines nothing changes, the patch included.
	load("title_menu:\n\tline1: New;1;1;10\n");
	Olm::applyTranslatedTitleMenu(picture, translation);
	EXPECT_TRUE(sameSurface(before, picture));

	// With both line sets present, the solid black patch lands at the corner and the lines are
	// drawn.
	load("title_menu:\n\tline1: New;1;1;10\ntitle_menu_pressed:\n\tline1: New;1;17;10\n");
	Olm::applyTranslatedTitleMenu(picture, translation);
	EXPECT_EQ(rgbAt(picture, 0, 0), 0u);
	EXPECT_FALSE(sameSurface(before, picture));
}

TEST_F(OlmTranslatedPictures, ABrokenLineLeavesThePictureUntouched) {
	OLM_REQUIRE_FONT(installFont("LiberationSans-BoldItalic.ttf"));
	makePicture(64, 32);
	// line2 has empty text and is refused, so the call returns false without drawing; the pressed
	// line1, which has text alone, is accepted with default fields.
	load("cinema_title_button:\n\tline1: Cinema;1;1;10\n\tline2: ;1;1\ncinema_title_button_pressed:\n\tline1: Cinema\n");
	EXPECT_FALSE(Olm::applyTranslatedCinemaTitleButton(picture, translation));
	EXPECT_TRUE(sameSurface(before, picture));

	load("cinema_title_button:\n\tline1: Cinema;1;1;10\n\tscale: 20\ncinema_title_button_pressed:\n\tline1: "
	     "Cinema;1;17;10;1\n\tscale: 0\n");
	// Every line now parses, so the button is drawn and the call returns true.
	EXPECT_TRUE(Olm::applyTranslatedCinemaTitleButton(picture, translation));
	EXPECT_FALSE(sameSurface(before, picture));
}

TEST_F(OlmTranslatedPictures, ConfiguredLinesDrawInTheirColour) {
	OLM_REQUIRE_FONT(installFont("Lines.ttf"));
	makePicture(80, 40);
	load("p:\n\tfont: Lines.ttf\n\tline1: \xe2\x96\x88;10;5;30;0;0,255,0\n");
	// The table's p.font is used over the fallback font name, so Unused.ttf is never needed; the
	// line is a full block at (10, 5), size 30, in green.
	ASSERT_TRUE(Olm::drawConfiguredHighQualityTextLines(picture, translation, "p.", "Unused.ttf", {1, 1, 1}, {2, 2, 2}));
	// Inside the full block glyph the picture takes the line's colour; far away it keeps its own.
	EXPECT_TRUE(OlmTranslationFixtures::rowHasColour(picture, 20, 10, 30, 0x00FF00u));
	EXPECT_EQ(rgbAt(picture, 79, 39), 0x5A5A5Au);
}

TEST_F(OlmTranslatedPictures, ComputerButtonsAreCopiedFromTheAtlas) {
	std::vector<uint8_t> atlas;
	for (int y = 0; y < 290; ++y)
		for (int x = 0; x < 234; ++x)
			atlas.insert(atlas.end(), {(uint8_t)x, (uint8_t)y, 7, 255});
	load("a: b\n", {{"256com_buttons.png", encodePng(234, 290, atlas)}});
	// The picture has the 640 x 738 size the copy accepts.
	makePicture(640, 738);
	Olm::applyTranslatedComputerButtons(picture, translation);
	EXPECT_EQ(rgbAt(picture, 0, 672), 0x010107u);        // (1, 1) of the atlas
	EXPECT_EQ(rgbAt(picture, 231, 737), 0xE84407u);      // (232, 68)
	EXPECT_EQ(rgbAt(picture, 392, 672), 0x014607u);      // (1, 70)
	EXPECT_EQ(rgbAt(picture, 576, 608), 0xA34607u);      // (163, 70)
	EXPECT_EQ(rgbAt(picture, 64 * 8, 528 + 64 * 2), 0x421107u); // cell 28 from (66, 273)
	// The top-left corner lies outside every button and keeps the picture's colour.
	EXPECT_EQ(rgbAt(picture, 0, 0), 0x5A5A5Au);
}

TEST_F(OlmTranslatedPictures, BadComputerButtonAtlasIsWarnedAboutAndLeavesTheArt) {
	const struct {
		std::string atlas;
		int artWidth, artHeight;
		const char *warning;
	} cases[] = {
	    {solidPng(10, 10, 1, 2, 3, 255), 640, 738, "Invalid translated computer button atlas or computer bitmap dimensions"},
	    {"", 640, 700, "Invalid translated computer button atlas or computer bitmap dimensions"},
	    {"broken", 640, 738, "Could not decode translated computer buttons"},
	};
	// The cases are an atlas of the wrong size, a fitting atlas over a picture of the wrong
	// height, and an atlas that is not a PNG.
	for (const auto &c : cases) {
		std::vector<uint8_t> fitting(234 * 290 * 4, 255);
		// An empty atlas string selects a fitting 234 x 290 opaque white atlas.
		load("a: b\n", {{"256com_buttons.png", c.atlas.empty() ? encodePng(234, 290, fitting) : c.atlas}});
		makePicture(c.artWidth, c.artHeight);
		TestSupport::WarningCapture warnings;
		Olm::applyTranslatedComputerButtons(picture, translation);
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
		EXPECT_TRUE(sameSurface(before, picture));
		// Frees the picture before the next case makes a new one.
		picture.free();
	}
}

} // namespace
