/*
 * Checks how getGameStrings picks one of three built-in string records (Spanish, English or
 * Italian) from the game language and the configured "language" key. It also checks that each
 * record exposes kEntryCount non-null entries through entry(), with names from entryKey().
 * Finally, applyTranslation must overwrite only the entries that a loaded TextTranslation with an
 * active language supplies and that convert without error. Each test runs in its own config
 * domain, made active in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include "game_strings.h"
#include "text_fixtures.h"
#include "text_translation.h"

#include "common/config-manager.h"
#include "support/warning_capture.h"

#include <string>

using Velmora::getGameStrings;
using Velmora::TextTranslation;
using Velmora::VelmoraGameStrings;

namespace {

// Config domain created for each test so that language keys written by the tests stay out of every
// other domain.
const char *const kDomain = "velmora-strings-test";

class GameStringsTest : public testing::Test {
protected:
	void SetUp() override {
		ConfMan.addGameDomain(kDomain);
		ConfMan.setActiveDomain(kDomain);
	}
	// The active domain is cleared before the domain is removed, so a removed domain is never left
	// active.
	void TearDown() override {
		ConfMan.setActiveDomain("");
		ConfMan.removeGameDomain(kDomain);
	}
};

// Which built-in record getGameStrings returned; the tests tell records apart by content alone.
enum Record { kSpanish, kEnglish, kItalian };

// Tells records apart by the second action text: "Walk to" is English, "Andare a" is Italian, and
// any other text counts as Spanish, so an unexpected record would also read as Spanish.
Record recordOf(const VelmoraGameStrings *strings) {
	const std::string walk = strings->action[1];
	return walk == "Walk to" ? kEnglish : walk == "Andare a" ? kItalian : kSpanish;
}

// Every English variant maps to the English record and Italian to the Italian one; every other
// language, unknown included, falls back to Spanish. No language key is set in the fresh domain,
// so passing true for prefer changes nothing here.
TEST_F(GameStringsTest, RecordFollowsLanguage) {
	const struct {
		Common::Language language;
		Record expected;
	} cases[] = {
		{Common::EN_ANY, kEnglish}, {Common::EN_GRB, kEnglish}, {Common::EN_USA, kEnglish},
		{Common::ES_ESP, kSpanish}, {Common::IT_ITA, kItalian}, {Common::FR_FRA, kSpanish},
		{Common::HU_HUN, kSpanish}, {Common::DE_DEU, kSpanish}, {Common::ZH_TWN, kSpanish},
		{Common::UNK_LANG, kSpanish},
	};
	for (const auto &c : cases) {
		const VelmoraGameStrings *strings = getGameStrings(c.language, true);
		ASSERT_NE(strings, nullptr);
		EXPECT_EQ(recordOf(strings), c.expected) << (int)c.language;
	}
	// Compares the exact bytes of one Italian entry, which the record keeps in the game's own
	// character codes.
	EXPECT_STREQ(getGameStrings(Common::IT_ITA, false)->optionsTextSpeed, "Velocit\x85 testo");
}

// The configured key overrides the game language only when prefer is true and the value is us, gb
// or en. Any other value, including an unknown one, leaves the game language in charge.
TEST_F(GameStringsTest, ConfiguredEnglishWinsWhenPreferred) {
	const struct {
		const char *setting;  // null: key absent
		bool prefer;
		Common::Language language;
		Record expected;
	} cases[] = {
		{"us", true, Common::ES_ESP, kEnglish},
		{"gb", true, Common::IT_ITA, kEnglish},
		{"en", false, Common::ES_ESP, kSpanish},
		{"it", true, Common::ES_ESP, kSpanish},  // only English settings count
		{"xx", true, Common::IT_ITA, kItalian},
		{nullptr, true, Common::UNK_LANG, kSpanish},
	};
	for (const auto &c : cases) {
		// The key is set or removed on every round because the domain keeps its values across
		// iterations of one test.
		if (c.setting)
			ConfMan.set("language", c.setting);
		else
			ConfMan.removeKey("language");
		EXPECT_EQ(recordOf(getGameStrings(c.language, c.prefer)), c.expected) << (c.setting ? c.setting : "none");
	}
}

// entry() must give kEntryCount non-null pointers and null one past the end. verb[0] and verb[1]
// are empty strings but still non-null.
TEST_F(GameStringsTest, RecordsAreCompleteInGameCharacters) {
	for (Common::Language language : {Common::ES_ESP, Common::EN_ANY, Common::IT_ITA}) {
		const VelmoraGameStrings *strings = getGameStrings(language, false);
		for (uint i = 0; i < VelmoraGameStrings::kEntryCount; ++i)
			ASSERT_NE(strings->entry(i), nullptr) << i;
		EXPECT_EQ(strings->entry(VelmoraGameStrings::kEntryCount), nullptr);
		EXPECT_STREQ(strings->verb[0], "");
		EXPECT_STREQ(strings->verb[1], "");
		// EXPECT_EQ on char pointers compares addresses, so these lines prove that entry() hands
		// back the record's own field at indices 9, 20 and 56.
		EXPECT_EQ(strings->entry(9), strings->verb[0]);
		EXPECT_EQ(strings->entry(20), strings->inventoryCaption);
		EXPECT_EQ(strings->entry(56), strings->mineDestination[8]);
	}
	const VelmoraGameStrings *spanish = getGameStrings(Common::ES_ESP, false);
	// The literal is split after each hex escape so the escape cannot absorb the letters that
	// follow it.
	EXPECT_STREQ(spanish->optionsQuitPrompt, "\xA8" "Est" "\xA0" "s seguro?");
	EXPECT_STREQ(spanish->wideCoffinName, " ata\xA3" "d ancho");
	EXPECT_STREQ(spanish->mineDestination[0], "T\xA3" "nel deteriorado");
	EXPECT_STREQ(spanish->action[0], " a") << "leading spaces belong to the text";

	// entryKey follows field order, and array fields get their index appended. For example, 48 is
	// mineDestination0 and 56 is mineDestination8, while 57 gives an empty key.
	const struct {
		uint index;
		const char *key;
	} keys[] = {{0, "action0"}, {8, "action8"}, {9, "verb0"}, {18, "relationTo"}, {38, "optionsQuitPrompt"},
	            {47, "stopMakingCocktails"}, {48, "mineDestination0"}, {56, "mineDestination8"}, {57, ""}};
	for (const auto &k : keys)
		EXPECT_EQ(VelmoraGameStrings::entryKey(k.index), k.key) << k.index;
}

TEST_F(GameStringsTest, TranslationReplacesOnlyTranslatedEntries) {
	// The test edits a copy, so the shared English record from getGameStrings must stay unchanged;
	// this is checked at the end.
	VelmoraGameStrings strings = *getGameStrings(Common::EN_ANY, false);
	const VelmoraGameStrings original = strings;

	TextTranslation unloaded;
	strings.applyTranslation(unloaded);
	for (uint i = 0; i < VelmoraGameStrings::kEntryCount; ++i)
		EXPECT_EQ(strings.entry(i), original.entry(i)) << i;

	// Writes a resource file and a velmora.dat with one language, grumlets-xx. Its interface texts
	// are keyed by entryKey names and cover action1, verb2, optionsQuitPrompt, mineDestination8,
	// and an optionsTextSpeed text that fails conversion. The image index is built from the MD5
	// hex of the same bytes written to RESOURCE.003.
	VelmoraFixtures::GameFolder folder;
	const TextFixtures::Bytes stage = TextFixtures::bytesOf("stage texts");
	folder.write("RESOURCE.003", stage);
	folder.write("velmora.dat",
	             TextFixtures::buildVelmoraDat({{"grumlets-xx",
	                                             "Test",
	                                             {{"interface.action1", "Stroll to"},
	                                              {"interface.verb2", "Chat"},
	                                              {"interface.optionsQuitPrompt", "Really?"},
	                                              {"interface.mineDestination8", "Lift"},
	                                              {"interface.optionsTextSpeed", "Vitesse \xC3\xA9"}}}},
	                                           TextFixtures::buildImageIndex(TextFixtures::md5Hex(stage), {})));
	TextTranslation translation;
	ASSERT_TRUE(translation.load("velmora.dat", "RESOURCE.003"));
	// Loaded but with no language selected, applyTranslation still changes nothing.
	strings.applyTranslation(translation);
	EXPECT_EQ(strings.action[1], original.action[1]) << "no language active yet";

	ASSERT_TRUE(translation.setLanguage("xx"));
	TestSupport::WarningCapture warnings;
	strings.applyTranslation(translation);
	EXPECT_STREQ(strings.action[1], "Stroll to");
	EXPECT_STREQ(strings.verb[2], "Chat");
	EXPECT_STREQ(strings.optionsQuitPrompt, "Really?");
	EXPECT_STREQ(strings.mineDestination[8], "Lift");
	// The rejected text keeps the original pointer and logs a warning naming its key. action2,
	// which the translation does not supply, also keeps its original pointer.
	EXPECT_EQ(strings.optionsTextSpeed, original.optionsTextSpeed) << "an unconvertible text is not used";
	EXPECT_TRUE(warnings.saw("Invalid translated text: interface.optionsTextSpeed")) << warnings.all();
	EXPECT_EQ(strings.action[2], original.action[2]);
	EXPECT_STREQ(getGameStrings(Common::EN_ANY, false)->action[1], "Walk to") << "the built-in record stays";
}

} // namespace
