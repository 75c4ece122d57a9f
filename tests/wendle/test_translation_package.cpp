/*
 * Checks how translation packages are found, loaded and consulted for on-screen text. Discovery
 * tests write archives named olm-translation-<code>.dat and loose strings_<code>.yml tables into
 * the fixture's game folder, and sometimes an extra folder. They then compare the language codes
 * listed, their order, their archive paths and their descriptions. Loading tests layer the same
 * kinds of sources and read back which one won for the table, for plain members and for fonts. The
 * lookup, format and clock tests drive the Olm display functions through FakeTextSource, whose
 * table each test sets, using parameterised case tables that also supply the gtest case names.
 */
#include "test_translation_fixtures.h"

#include "common/archive.h"
#include "common/stream.h"
#include "common/language.h"
#include "support/stream_text.h"
#include "support/warning_capture.h"
#include "translation/olm_translation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using OlmTranslationFixtures::storedZip;
using OlmTranslationFixtures::TranslationTest;

// Builds a one-entry table whose system.source key holds the value, so a test can tell which file
// a loaded table came from.
std::string tableWith(const std::string &value) {
	return "system:\n\tsource: " + value + "\n";
}

// Keeps the codes in list order, so comparing vectors checks both which languages were found and
// in what order.
std::vector<std::string> languagesOf(const Olm::TranslationPackageList &list) {
	std::vector<std::string> out;
	for (const Olm::TranslationPackageDefinition &package : list)
		out.push_back(package.language.c_str());
	return out;
}

class OlmPackageDiscovery : public TranslationTest {};

TEST_F(OlmPackageDiscovery, FindsPackagesByTheirFileNamesAndFolders) {
	// Accepted here: an archive name in any case with a .dat ending whose member matches its code
	// (pt), strings_fr.yml inside translation/fr, and strings_it.yml directly in translation.
	// Refused: an empty code, a .zip ending, an archive whose member names another code (de
	// holding strings_fr.yml), a file that is no ZIP, a table for another code inside a language
	// folder, and readme.txt.
	game.write("OLM_Translation_PT.dat", storedZip({{"strings_pt.yml", tableWith("zip")}}));
	game.write("olm-translation-.dat", storedZip({{"strings_.yml", tableWith("none")}}));
	game.write("olm-translation-es.zip", storedZip({{"strings_es.yml", tableWith("wrong ending")}}));
	game.write("olm-translation-de.dat", storedZip({{"strings_fr.yml", tableWith("wrong member")}}));
	game.write("olm-translation-nl.dat", "not a zip");
	game.write("translation/fr/strings_fr.yml", tableWith("fr"));
	game.write("translation/fr/strings_de.yml", tableWith("de in fr"));
	game.write("translation/strings_it.yml", tableWith("it"));
	game.write("translation/strings_.yml", tableWith("empty code"));
	game.write("translation/readme.txt", "");

	Olm::TranslationPackageList list;
	{
		TestSupport::WarningCapture quiet; // the broken ZIP is warned about by the host
		Olm::listAvailableTranslationPackages(gameNode(), list, OlmTranslationFixtures::kTestDomain);
	}
	// Archives come first, then tables directly in translation, then tables in language folders,
	// which gives pt, it, fr.
	EXPECT_EQ(languagesOf(list), (std::vector<std::string>{"pt", "it", "fr"}));
	EXPECT_NE(list[0].archivePath.find("OLM_Translation_PT.dat"), Common::String::npos);
	// A language found only from a loose table has no archive path.
	EXPECT_TRUE(list[1].archivePath.empty());
	// A known code is described by the host's name for that language.
	EXPECT_STREQ(list[1].description.c_str(), Common::getLanguageDescription(Common::parseLanguage("it")));
}

TEST_F(OlmPackageDiscovery, ALanguageIsListedOnceAtItsFirstDiscovery) {
	TestSupport::TempDir extra;
	// Makes a second folder, which discovery searches after the game folder.
	setExtraPath(extra);
	game.write("translation/strings_qq.yml", tableWith("loose"));
	game.write("olm-translation-qq.dat", storedZip({{"strings_qq.yml", tableWith("game zip")}}));
	// The upper-case QQ in the name still yields the code qq, so this archive is a duplicate and
	// is not listed again.
	extra.write("olm-translation-QQ.dat", storedZip({{"strings_qq.yml", tableWith("extra zip")}}));
	extra.write("translation/strings_zz.yml", tableWith("extra only"));

	Olm::TranslationPackageList list;
	Olm::listAvailableTranslationPackages(gameNode(), list, OlmTranslationFixtures::kTestDomain);
	ASSERT_EQ(languagesOf(list), (std::vector<std::string>{"qq", "zz"}));
	// The game folder's archive is found before its loose table, and before the extra folder's archive.
	EXPECT_NE(list[0].archivePath.find(game.str()), Common::String::npos);
	// A code the host has no name for is described by itself.
	EXPECT_STREQ(list[0].description.c_str(), "qq");
}

TEST_F(OlmPackageDiscovery, AnArchiveCompletesALooseTableFoundEarlier) {
	Olm::TranslationPackageList list;
	// Seeds an entry with no archive, in the state a loose table found first would leave it.
	Olm::findOrAddTranslation(list, "pt");
	game.write("olm-translation-pt.dat", storedZip({{"strings_pt.yml", tableWith("zip")}}));
	// Searching the game folder finds the pt archive and fills in the existing entry instead of
	// adding a second one.
	Olm::findTranslationSources(gameNode(), list);
	ASSERT_EQ(list.size(), 1u);
	EXPECT_FALSE(list[0].archivePath.empty());
}

TEST_F(OlmPackageDiscovery, LanguageDirectoryIgnoresCase) {
	game.write("translation/De/strings_de.yml", "");
	// The match ignores case, and the returned node keeps the folder's own spelling; an unmatched
	// code or a missing parent folder gives a node that does not exist.
	EXPECT_EQ(Olm::findLanguageDirectory(gameNode().getChild("translation"), "DE").getName(), Common::String("De"));
	EXPECT_FALSE(Olm::findLanguageDirectory(gameNode().getChild("translation"), "fr").exists());
	EXPECT_FALSE(Olm::findLanguageDirectory(gameNode().getChild("missing"), "de").exists());
}

class OlmPackageLoading : public TranslationTest {};

TEST_F(OlmPackageLoading, LooseFilesOverrideTheArchiveFromTheExtraFolderDown) {
	TestSupport::TempDir extra;
	setExtraPath(extra);
	// Sources are layered from the archive up: the archive's members, then files directly in the
	// game's translation folder, then the game's language folder, then the extra folder's language
	// folder, each later one replacing a member of the same name.
	game.write("olm-translation-de.dat",
	           storedZip({{"strings_de.yml", tableWith("archive")}, {"patch.txt", "archive"}, {"only.txt", "archive"}}));
	game.write("translation/patch.txt", "game translation");
	game.write("translation/de/patch2.txt", "game language");
	extra.write("translation/de/strings_de.yml", tableWith("extra language"));
	extra.write("translation/de/patch2.txt", "extra language");

	Olm::TextTranslationData data;
	TestSupport::WarningCapture fonts; // the preloaded fonts are not installed here
	// The upper-case code still opens the lower-case de archive and folder.
	ASSERT_TRUE(Olm::loadTranslationPackage(gameNode(), "DE", data));
	EXPECT_STREQ(data.strings.getString("system.source"), "extra language");
	ASSERT_NE(data.archives, nullptr);
	// The game translation folder's patch.txt hides the archive member of the same name.
	EXPECT_EQ(TestSupport::readAll(data.archives->createReadStreamForMember("patch.txt")), "game translation");
	// The extra folder's language folder beats the game's language folder.
	EXPECT_EQ(TestSupport::readAll(data.archives->createReadStreamForMember("patch2.txt")), "extra language");
	// A member that nothing overrides still comes from the archive.
	EXPECT_EQ(TestSupport::readAll(data.archives->createReadStreamForMember("only.txt")), "archive");
	// Loading tries the translation's preloaded font and warns by file name when that font is not
	// installed.
	EXPECT_TRUE(fonts.has("OLM: Could not load translation font 'LiberationSans-Regular.ttf'"));
}

TEST_F(OlmPackageLoading, MissingPackageOrTableLeavesTheDataEmpty) {
	Olm::TextTranslationData data;
	game.write("translation/strings_it.yml", tableWith("old"));
	TestSupport::WarningCapture fonts;
	ASSERT_TRUE(Olm::loadTranslationPackage(gameNode(), "it", data));
	// A failed load of fr after a successful load of it clears what the earlier call left, so the
	// data ends up empty rather than stale.
	EXPECT_FALSE(Olm::loadTranslationPackage(gameNode(), "fr", data));
	EXPECT_EQ(data.archives, nullptr);
	EXPECT_TRUE(data.strings.empty());
	EXPECT_TRUE(data.fonts.empty());

	// Listed (the archive holds the table) but the configured spelling opens nothing else.
	game.write("translation/sv/strings_sv.yml", tableWith("sv"));
	EXPECT_TRUE(Olm::loadTranslationPackage(gameNode(), "SV", data));
}

TEST_F(OlmPackageLoading, FontsNamedByTheTableAreLoadedOnceAndWarnedOnce) {
	// The table names one font under a key ending in .font and another under .Font.
	game.write("translation/strings_it.yml", "menu:\n\tfont: Missing.ttf\nother:\n\tFont: Other.ttf\n");
	Olm::TextTranslationData data;
	TestSupport::WarningCapture warnings;
	ASSERT_TRUE(Olm::loadTranslationPackage(gameNode(), "it", data));
	// The missing font is warned about once, during loading.
	EXPECT_EQ(warnings.count("OLM: Could not load translation font 'Missing.ttf'"), 1u);
	// "other.Font" does not end in ".font" as stored.
	EXPECT_EQ(warnings.count("Other.ttf"), 0u);
	// A renderer for a font that failed to load is still kept, marked invalid, and a later lookup
	// returns the same object without loading it or warning again.
	Olm::HighQualityTextRenderer *font = data.getImageFont("Missing.ttf");
	ASSERT_NE(font, nullptr);
	EXPECT_FALSE(font->isValid());
	EXPECT_EQ(data.getImageFont("Missing.ttf"), font);
	EXPECT_EQ(warnings.count("Missing.ttf"), 1u);
}

/** The engine's side of the lookups, with an executable decoder that marks what it decoded. */
class FakeTextSource : public Olm::TranslatedTextSource {
public:
	// When false, the translate functions return the untranslated text without reading data, as
	// the second half of the lookup test checks.
	bool isTextTranslationActive() const override { return active; }
	const Olm::TextTranslationData &textTranslationData() const override { return data; }
	// The exe: prefix appears in an expected string only when the result went through the
	// executable-text decoder rather than the table.
	Common::U32String decodeExecutableTextForDisplay(const Common::String &text) const override {
		return Common::U32String("exe:" + text);
	}
	// Loads a table text into the data the functions read; a test that skips this leaves the table
	// empty.
	void setTable(const std::string &table) { data.strings.load(OlmTranslationFixtures::streamOf(table)); }

	Olm::TextTranslationData data;
	bool active = true;
};

// Encodes to UTF-8 so gtest can compare and print plain strings.
std::string utf8(const Common::U32String &text) {
	return text.encode().c_str();
}

struct LookupCase {
	const char *name;
	// Kept as int so that a value outside the enum (9) can be cast and passed.
	int type;
	// The numeric parts of the key; which of them are used depends on the type.
	uint a, b;
	const char *expected;
	// Whether the table supplies the text; when false, the caller's "original" comes back.
	bool translated;
};

// Scene choices read scene_choices.<a>.<b>, the map reads map.<a>, game over reads game_over.<a>
// and the move label reads system.scene_choice_move. An empty stored value (map.8) counts as
// missing, and an unknown type looks up the empty key and finds nothing.
const LookupCase kLookupCases[] = {
    {"SceneChoice", Olm::kTextTranslationSceneChoice, 3, 2, "Open", true},
    {"Map", Olm::kTextTranslationMap, 7, 0, "Harbour", true},
    {"GameOver", Olm::kTextTranslationGameOver, 1, 0, "The end", true},
    {"SceneChoiceMove", Olm::kTextTranslationSceneChoiceMove, 0, 0, "Move", true},
    {"EmptyTextCountsAsMissing", Olm::kTextTranslationMap, 8, 0, "original", false},
    {"MissingKey", Olm::kTextTranslationSceneChoice, 3, 9, "original", false},
    {"UnknownTypeLooksUpTheEmptyKey", 9, 0, 0, "original", false},
};

class OlmTextLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(OlmTextLookup, FallsBackToTheUntranslatedText) {
	const LookupCase &c = GetParam();
	FakeTextSource source;
	source.setTable("scene_choices:\n\t3:\n\t\t2: Open\nmap:\n\t7: Harbour\n\t8: \"\"\ngame_over:\n\t1: The end\n"
	                "system:\n\tscene_choice_move: Move\n");
	// Starting the flag at the opposite of the expected value shows that the call writes it on
	// both the translated path and the fallback path.
	bool translated = !c.translated;
	const Common::U32String text = Olm::translateTextForDisplay(source, (Olm::TextTranslationType)c.type, c.a, c.b,
	                                                            Common::U32String("original"), &translated);
	// The fallback comes back exactly as it was passed in, without the exe: prefix.
	EXPECT_EQ(utf8(text), c.expected);
	EXPECT_EQ(translated, c.translated);

	// While no package is active the data is never consulted.
	source.active = false;
	EXPECT_EQ(utf8(Olm::translateTextForDisplay(source, (Olm::TextTranslationType)c.type, c.a, c.b,
	                                            Common::U32String("original"), &translated)),
	          "original");
	EXPECT_FALSE(translated);
}

INSTANTIATE_TEST_SUITE_P(Olm, OlmTextLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

TEST(OlmTextLookupSystem, SystemTextsAreUtf8) {
	FakeTextSource source;
	// The quoted value is stored as UTF-8 bytes, so the result must hold six characters with
	// U+00E9 last, not seven bytes read one by one.
	source.setTable("system:\n\tcinema_title: \"Kino \xc3\xa9\"\n");
	bool translated = false;
	const Common::U32String text =
	    Olm::translateSystemTextForDisplay(source, "cinema_title", Common::U32String("x"), &translated);
	EXPECT_TRUE(translated);
	EXPECT_EQ(text.size(), 6u);
	EXPECT_EQ(text[5], (Common::u32char_type_t)0xE9);
}

struct FormatCase {
	const char *name;
	const char *translated; // null: no translation
	// The format the engine itself would use; when the translation is not used, it is filled in
	// with the value and passed through the decoder.
	const char *executable;
	const char *expected;
};

// A translated format is used only when it has exactly one int conversion. Flags and a width are
// allowed (%03d gives 007), %% is a literal percent, and a format with no conversion is used as it
// stands. %s, two conversions, a length modifier, a * width or a lone trailing % all fall back to
// the executable format, giving exe:exe 7. An executable format that does not itself take one int
// is shown unformatted.
const FormatCase kFormatCases[] = {
    {"TranslatedIntFormat", "Slot %d taken", "exe %d", "Slot 7 taken"},
    {"PercentSignsAreNotConversions", "100%% sure: %03d", "exe %d", "100% sure: 007"},
    {"NoConversionIsFine", "Taken", "exe %d", "Taken"},
    {"StringConversionUsesTheExecutableFormat", "Slot %s", "exe %d", "exe:exe 7"},
    {"TwoConversionsUseTheExecutableFormat", "%d of %d", "exe %d", "exe:exe 7"},
    {"LongConversionUsesTheExecutableFormat", "%ld", "exe %d", "exe:exe 7"},
    {"StarWidthUsesTheExecutableFormat", "%*d", "exe %d", "exe:exe 7"},
    {"DanglingPercentUsesTheExecutableFormat", "50%", "exe %d", "exe:exe 7"},
    {"Untranslated", nullptr, "exe %d", "exe:exe 7"},
    {"BadExecutableFormatIsShownAsItIs", nullptr, "exe %s", "exe:exe %s"},
};

class OlmFormatSystemText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OlmFormatSystemText, UsesAFormatOnlyWhenItTakesOneInt) {
	const FormatCase &c = GetParam();
	FakeTextSource source;
	if (c.translated)
		source.setTable(std::string("system:\n\tsave_slot_occupied: ") + c.translated + "\n");
	// Every case formats the value 7.
	EXPECT_EQ(utf8(Olm::formatSystemTextForDisplay(source, "save_slot_occupied", c.executable, 7)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Olm, OlmFormatSystemText, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

struct ClockCase {
	const char *name;
	const char *translated;
	// The slot, the day, and the time of day in minutes.
	int slot, day, minutes;
	const char *expected;
};

// In the translated format, minutes are taken within one day: 1445 is 24 h 5 min, so {hour12}
// shows 12 AM with {min} 05, and 750 is 12:30, shown as 12 PM. {day} adds ten, so day 3 shows as
// 13, and 1139 minutes give {hour24} 18. A token may repeat. The executable format gets the raw
// numbers instead, so day 3 and hour 24 pass through unchanged.
const ClockCase kClockCases[] = {
    {"TwelveHourAfterMidnight", "{hour12}:{min} {ampm}", 1, 1, 1445, "12:05 AM"},
    {"TwelveHourAfterNoon", "{hour12}:{min} {ampm}", 1, 1, 750, "12:30 PM"},
    {"DayIsShiftedByTen", "{slot}/{day} {hour24}h", 4, 3, 1139, "4/13 18h"},
    {"TokensRepeat", "{min}{min}", 0, 0, 61, "0101"},
    {"ExecutableFormatHasNoReduction", nullptr, 2, 3, 1445, "exe:2 3 24:05"},
};

class OlmClockText : public ::testing::TestWithParam<ClockCase> {};

TEST_P(OlmClockText, FillsTheSaveSlotClock) {
	const ClockCase &c = GetParam();
	FakeTextSource source;
	if (c.translated)
		source.setTable(std::string("system:\n\tsave_slot_clock: ") + c.translated + "\n");
	// The executable format takes the slot, the day, the hour and the minute in that order, as the
	// last case shows.
	EXPECT_EQ(utf8(Olm::formatSystemClockTextForDisplay(source, "save_slot_clock", "%d %d %02d:%02d", c.slot, c.day,
	                                                    c.minutes)),
	          c.expected);
}

INSTANTIATE_TEST_SUITE_P(Olm, OlmClockText, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase> &info) { return std::string(info.param.name); });

} // namespace
