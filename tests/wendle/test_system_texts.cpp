// Screen texts and pictures of the running engine: the game's own, and those
// of a translation package standing in for them.

#include "wendle_fixtures.h"

#include "support/warning_capture.h"
#include "test_translation_fixtures.h"

using namespace WendleTest;
using Olm::OlmEngine;

namespace {

// Encodes the engine's UTF-32 text as UTF-8 into a std::string, so EXPECT_EQ compares contents and
// prints readable text on failure.
std::string utf8(const Common::U32String &text) {
	return text.encode().c_str();
}

// Each case gives a format, how many int arguments the caller passes, and whether the check must
// accept it: fewer conversions than ints passes ("no conversion"), "%%" is a literal and counts
// for none, width and zero flags and the h length pass, while a second %d for one int, a fifth for
// four, %s, %n, %*d, %ld and a lone trailing % are all refused.
TEST(SafeFormats, AllowOnlyTheIntsTheCallerPasses) {
	const struct {
		const char *format;
		int ints;
		bool safe;
	} cases[] = {
		{"Slot %d", 1, true},      {"100%% full, slot %03d", 1, true}, {"no conversion", 1, true},
		{"%d and %d", 1, false},   {"%s", 1, false},                   {"%n", 1, false},
		{"%*d", 1, false},         {"%ld", 1, false},                  {"trailing %", 1, false},
		{"%hd", 1, true},          {"%d:%d %d:%02d", 4, true},         {"%d:%d %d:%02d %d", 4, false},
	};
	// Streaming the format names the failing case in the message.
	for (const auto &c : cases)
		EXPECT_EQ(Olm::isIntOnlyPrintfFormat(c.format, c.ints), c.safe) << c.format;
}

/** The engine started with a loose package "xx" in the game's "translation" folder. */
class WendleTranslatedGame : public EngineFixture {
protected:
	// Puts the test's data folder on the global search path at priority 100, four levels deep, so
	// the engine finds "fonts.dat" and "data/patches/..." written there.
	void SetUp() override {
		EngineFixture::SetUp();
		SearchMan.addDirectory("olm-test-data", Common::FSNode(Common::Path(data.str())), 100, 4);
	}

	// The language key is set before startEngine so the engine sees it as it starts.
	OlmEngine &start(const std::string &language) {
		writeGame({assign(0x00, 6)});
		ConfMan.set("olm_text_language", language, kTarget);
		return startEngine();
	}

	TestSupport::TempDir data;
};

TEST_F(WendleTranslatedGame, APackageReplacesTextsAndRepaintsTheTitle) {
	const std::string font = OlmTranslationFixtures::systemFontBytes();
	if (font.empty())
		GTEST_SKIP() << "no system font to build fonts.dat";
	// The member name is the one the engine asks for; its bytes are simply the system font.
	data.write("fonts.dat", OlmTranslationFixtures::storedZip({{"LiberationSans-BoldItalic.ttf", font}}));
	// An opaque black 8x8 patch for the title picture.
	data.write("data/patches/16mtitle_patch.png", OlmTranslationFixtures::solidPng(8, 8, 0, 0, 0, 255));
	write("translation/strings_xx.yml", std::string("system:\n\ttitle_exit_confirm: \"Quitter ?\"\n"
	                                                "\tsave_slot_empty: Vide %d\n"
	                                                "scene_choices:\n\t1:\n\t\t0: Regarder\n"
	                                                "title_menu:\n\tline1: Neu;1;1;10\n"
	                                                "title_menu_pressed:\n\tline1: Neu;1;17;10\n"));
	// Upper-case "XX" still selects the package written as strings_xx.yml.
	OlmEngine &vm = start("XX");
	ASSERT_TRUE(vm.textTranslationActive);

	bool translated = false;
	EXPECT_EQ(utf8(vm.translateTextForDisplay(Olm::kTextTranslationSceneChoice, 1, 0, Common::U32String("Look"),
	                                          &translated)),
	          "Regarder");
	EXPECT_TRUE(translated);
	// Map text 3/0 has no entry in the table, so the original comes back unchanged.
	EXPECT_EQ(utf8(vm.translateTextForDisplay(Olm::kTextTranslationMap, 3, 0, Common::U32String("Park"))), "Park");
	EXPECT_EQ(utf8(vm.translateSystemTextForDisplay("title_exit_confirm", Common::U32String("Quit?"))), "Quitter ?");
	// The package's "Vide %d" wins over the fallback "E%d", and 3 fills its one conversion.
	EXPECT_EQ(utf8(vm.formatSystemTextForDisplay("save_slot_empty", "E%d", 3)), "Vide 3");

	// The patch lies over the title's top-left corner; the rest keeps the game's picture.
	ASSERT_TRUE(vm.showTitleScreen());
	EXPECT_EQ(pixel(0, 0), 0x000000u);
	// (300, 300) lies outside the 8x8 patch, so it keeps the game's own colour there.
	EXPECT_EQ(pixel(300, 300), 0x000040u + (300 & 0x0F));
}

TEST_F(WendleTranslatedGame, AMissingPackageLeavesTheGamesOwnTexts) {
	TestSupport::WarningCapture warnings;
	OlmEngine &vm = start("zz");
	EXPECT_FALSE(vm.textTranslationActive);
	// Missing "zz" falls back with a warning rather than failing the start.
	EXPECT_TRUE(warnings.has("OLM: Translation package 'zz' is unavailable; using original text"));
	EXPECT_EQ(utf8(vm.translateSystemTextForDisplay("title_exit_confirm", Common::U32String("Quit?"))), "Quit?");
	// With no package the fallback format is used: 2 and 3 fill the first two conversions and 1500
	// fills the clock part as 25:00, that is 1500 / 60 = 25 with remainder 0.
	EXPECT_EQ(utf8(vm.formatSystemClockTextForDisplay("save_slot_occupied", "%d %d %d:%02d", 2, 3, 1500)),
	          "2 3 25:00");
	ASSERT_TRUE(vm.showTitleScreen());
	// Without a patch the top-left pixel keeps the game's colour, the same base as at (300, 300)
	// where x & 0x0F is 0.
	EXPECT_EQ(pixel(0, 0), 0x000040u);
}

} // namespace
