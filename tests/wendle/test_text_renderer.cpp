#include "test_translation_fixtures.h"

#include "translation/hq_text_renderer.h"
#include "translation/text_lines.h"

#include <gtest/gtest.h>

namespace {

using OlmTranslationFixtures::kRgba;
using OlmTranslationFixtures::kScreen;
using OlmTranslationFixtures::rgbAt;
using Graphics::Surface;
using OlmTranslationFixtures::storedZip;
using OlmTranslationFixtures::systemFontBytes;
using OlmTranslationFixtures::TranslationTest;

const char kFont[] = "Test-Regular.ttf";

struct Coverage {
	int pixels = 0;
	int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};

/** Where the layer has any alpha. */
Coverage coverageOf(const Surface &layer) {
	Coverage c;
	for (int y = 0; y < layer.h; ++y) {
		for (int x = 0; x < layer.w; ++x) {
			if (((const byte *)layer.getBasePtr(x, y))[3] == 0)
				continue;
			++c.pixels;
			c.top = std::min(c.top, y);
			c.bottom = std::max(c.bottom, y);
			c.left = std::min(c.left, x);
			c.right = std::max(c.right, x);
		}
	}
	return c;
}

class OlmTextRenderer : public TranslationTest {
protected:
	void SetUp() override {
		TranslationTest::SetUp();
		layer.create(240, 80, kRgba);
	}
	void TearDown() override {
		layer.free();
		TranslationTest::TearDown();
	}

	bool draw(const Olm::HighQualityTextRenderer &font, const char *text, int y, bool baseline,
	          const Common::Array<Common::Point> &shadows = {}, int outline = 0) {
		return font.drawLine(layer, 32, shadows, Common::U32String(text), 10, y, red, blue, outline, baseline);
	}

	Surface layer;
	const uint32 red = kRgba.RGBToColor(255, 0, 0);
	const uint32 blue = kRgba.RGBToColor(0, 0, 255);
};

TEST_F(OlmTextRenderer, MissingFontIsInvalidAndDrawsNothing) {
	Olm::HighQualityTextRenderer font("Nowhere.ttf");
	EXPECT_FALSE(font.isValid());
	EXPECT_FALSE(draw(font, "A", 0, false));
	EXPECT_EQ(coverageOf(layer).pixels, 0);
}

TEST_F(OlmTextRenderer, EmptyAndBlankLinesSucceedWithoutDrawing) {
	OLM_REQUIRE_FONT(installFont(kFont));
	Olm::HighQualityTextRenderer font(kFont);
	ASSERT_TRUE(font.isValid());
	EXPECT_TRUE(draw(font, "", 0, false, {}, 2));
	EXPECT_TRUE(draw(font, "   ", 0, false));
	EXPECT_EQ(coverageOf(layer).pixels, 0);
}

TEST_F(OlmTextRenderer, CharacterWithoutGlyphRefusesTheLine) {
	OLM_REQUIRE_FONT(installFont(kFont));
	Olm::HighQualityTextRenderer font(kFont);
	const Common::u32char_type_t text[] = {'A', 0x10FFFD, 0};
	EXPECT_FALSE(font.drawLine(layer, 32, {}, Common::U32String(text), 10, 0, red, blue, 0, false));
	EXPECT_EQ(coverageOf(layer).pixels, 0);
}

TEST_F(OlmTextRenderer, TopAndBaselinePlacementAgree) {
	OLM_REQUIRE_FONT(installFont(kFont));
	Olm::HighQualityTextRenderer font(kFont);
	ASSERT_TRUE(draw(font, "Hg", 5, false));
	const Coverage fromTop = coverageOf(layer);
	EXPECT_GE(fromTop.top, 5);
	EXPECT_GE(fromTop.left, 10);
	// A capital reaches close to the ascender, so the text starts just below row y.
	EXPECT_LE(fromTop.top, 5 + 12);

	// The ascender of DejaVu Sans at 32 pixels, rounded: the baseline then lies on the same row.
	layer.fillRect(Common::Rect(0, 0, layer.w, layer.h), 0);
	int baselineY = 5;
	for (; baselineY < 60; ++baselineY) {
		layer.fillRect(Common::Rect(0, 0, layer.w, layer.h), 0);
		ASSERT_TRUE(draw(font, "Hg", baselineY, true));
		if (coverageOf(layer).top == fromTop.top)
			break;
	}
	const Coverage fromBaseline = coverageOf(layer);
	EXPECT_EQ(fromBaseline.pixels, fromTop.pixels);
	EXPECT_EQ(fromBaseline.left, fromTop.left);
	// "H" sits on the baseline; only "g" hangs below it.
	EXPECT_GT(fromBaseline.bottom, baselineY);
	EXPECT_LT(baselineY, 5 + 40);
}

TEST_F(OlmTextRenderer, BlendingCopiesOntoClearPixelsAndCoversFully) {
	OLM_REQUIRE_FONT(installFont(kFont));
	Olm::HighQualityTextRenderer font(kFont);
	ASSERT_TRUE(draw(font, "I", 0, false));
	int solid = 0;
	for (int y = 0; y < layer.h; ++y) {
		for (int x = 0; x < layer.w; ++x) {
			const byte *p = (const byte *)layer.getBasePtr(x, y);
			if (p[3] == 0)
				continue;
			// Onto a clear pixel: the colour as it is, the coverage as alpha.
			EXPECT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 0);
			solid += p[3] == 255;
		}
	}
	ASSERT_GT(solid, 0);
	ASSERT_TRUE(font.drawLine(layer, 32, {}, Common::U32String("I"), 10, 0, blue, red, 0, false));
	for (int y = 0; y < layer.h; ++y) {
		for (int x = 0; x < layer.w; ++x) {
			const byte *p = (const byte *)layer.getBasePtr(x, y);
			if (p[3] == 255 && p[0] == 0) {
				EXPECT_EQ(p[2], 255);
			}
		}
	}
}

TEST_F(OlmTextRenderer, ShadowsAndOutlineDrawUnderTheText) {
	OLM_REQUIRE_FONT(installFont(kFont));
	Olm::HighQualityTextRenderer font(kFont);
	ASSERT_TRUE(draw(font, "O", 10, false));
	const Coverage plain = coverageOf(layer);
	layer.fillRect(Common::Rect(0, 0, layer.w, layer.h), 0);

	const Common::Array<Common::Point> shadows = {Common::Point(1, 1), Common::Point(2, 2)};
	ASSERT_TRUE(draw(font, "O", 10, false, shadows, 2));
	const Coverage full = coverageOf(layer);
	// The outline widens the text by its width on each side; the shadows reach further right and down.
	EXPECT_EQ(full.left, plain.left - 2);
	EXPECT_EQ(full.top, plain.top - 2);
	EXPECT_GE(full.right, plain.right + 2);
	EXPECT_GE(full.bottom, plain.bottom + 2);
	// Outside the glyph only the outline colour shows; the text covers the inner part of the outline.
	const byte *edge = (const byte *)layer.getBasePtr(full.left, (plain.top + plain.bottom) / 2);
	EXPECT_TRUE(edge[2] > 0 && edge[0] == 0);
	int pureText = 0;
	for (int y = plain.top; y <= plain.bottom; ++y)
		for (int x = plain.left; x <= plain.right; ++x) {
			const byte *p = (const byte *)layer.getBasePtr(x, y);
			pureText += p[0] == 255 && p[2] == 0 && p[3] == 255;
		}
	EXPECT_GT(pureText, 0);
}

TEST_F(OlmTextRenderer, FontsComeFromFontsDatBeforeTheCjkArchive) {
	const std::string sans = systemFontBytes();
	const std::string mono = systemFontBytes(OlmTranslationFixtures::kSystemMonoFont);
	OLM_REQUIRE_FONT(!sans.empty() && !mono.empty());
	data.write("fonts.dat", storedZip({{"Both.ttf", sans}}));
	data.write("fonts-cjk.dat", storedZip({{"Both.ttf", mono}, {"Cjk.ttf", mono}}));
	Common::Array<byte> bytes;
	ASSERT_TRUE(Olm::HighQualityTextRenderer::loadFontArchiveMember("Both.ttf", "fonts.dat", bytes));
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sans);
	EXPECT_TRUE(Olm::HighQualityTextRenderer("Cjk.ttf").isValid());

	// An extra folder's fonts.dat without the font hides the one on the search path.
	TestSupport::TempDir extra;
	extra.write("fonts.dat", storedZip({{"Other.ttf", sans}}));
	setExtraPath(extra);
	EXPECT_FALSE(Olm::HighQualityTextRenderer::loadFontArchiveMember("Both.ttf", "fonts.dat", bytes));
	// ... and the CJK archive of the search path is tried next.
	Olm::HighQualityTextRenderer fallback("Both.ttf");
	EXPECT_TRUE(fallback.isValid());
}

} // namespace
