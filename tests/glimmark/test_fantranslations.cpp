// The fan-translation file: parsing, listing, per-file texts and the handler.

#include "engine_fixture.h"

#include "common/config-manager.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"

#include "translations/fantranslations.h"
#include "engine/engine.h"
#include "metaengine.h"

#include <string>

namespace {

using namespace GlimmarkTest;
using Glimmark::FanTranslationHandler;
using Glimmark::PerFileTranslateableData;
using Detection = Glimmark::FanTranslationHandlerDetection;

// The sample file exercises several forms. It has a CRLF comment line, a version line, and groups
// with DEFAULT, CODEPAGE, RTL and FONTFILE options. Entries appear with and without a colon or a
// 0x prefix. There is an unclosed quote, a comment after an unclosed quote, a repeated address,
// escaped quotes and an unknown escape. It also has a section numbered 120, a section for file 96,
// and an empty trailing IT group.
const char kTranslations[] =
    "; Translations for testing\r\n"
    "[ VERSION: 0001 ]\n"
    "\n"
    "[[ PLATFORM: SEGACD ] [ LANGUAGE: EN [ DEFAULT ] ]]\n"
    "\n"
    "*** FILE: 05 ***\n"
    "001000: \"Hello\\xF2World\\xFF\"\n"
    "0x000800 \"Open\n"
    "\n"
    "[[ PLATFORM: PC ] [ LANGUAGE: DE [ DEFAULT ] ]]\n"
    "[[ PLATFORM: SEGACD ] [ LANGUAGE: FR_FRA [ CODEPAGE: 1252 ] [ RTL: yes ] [ FONTFILE: f.ttf ] ]]\n"
    "\n"
    "*** FILE: 05 ***\n"
    "001000: \"Bonjour ; comment\n"
    "001000: \"Twice\"\n"
    "000900: \"Say \\\"hi\\\"\\q!\"\n"
    "*** FILE: 120 ***\n"
    "000100: \"Nowhere\"\n"
    "*** FILE: 96 ***\n"
    "00D500: \"Sous-code\"\n"
    "\n"
    "[[ PLATFORM: SEGACD ] [ LANGUAGE: IT ]]\n";

// Exactly size() bytes are copied, so texts compare byte for byte, including their 0xFF marks.
std::string textOf(const Common::String &s) {
	return std::string(s.c_str(), s.size());
}

class FanTranslationTest : public HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		// The sample is written without the array's terminating NUL.
		writeGameFile(Detection::kFileName, Bytes(kTranslations, kTranslations + sizeof(kTranslations) - 1));
	}
};

TEST_F(FanTranslationTest, ListsTheLanguagesOfAPlatform) {
	Common::Language def = Common::UNK_LANG;
	// Given a pointer for the default, the list holds only the platform's non-default languages in
	// file order, and the DEFAULT language comes back through def. Without the pointer all three
	// are listed. A platform with no group gives an empty list and leaves def unchanged.
	const Common::List<Common::Language> segacd = Detection::listTranslations(Common::kPlatformSegaCD, &def);
	EXPECT_EQ(def, Common::EN_ANY);
	EXPECT_EQ(std::vector<Common::Language>(segacd.begin(), segacd.end()),
	          (std::vector<Common::Language>{Common::FR_FRA, Common::IT_ITA}));
	const Common::List<Common::Language> all = Detection::listTranslations(Common::kPlatformSegaCD);
	EXPECT_EQ(all.size(), 3u);
	Common::Language none = Common::UNK_LANG;
	EXPECT_TRUE(Detection::listTranslations(Common::kPlatformAmiga, &none).empty());
	EXPECT_EQ(none, Common::UNK_LANG);
}

TEST_F(FanTranslationTest, TranslationReplacesTextsOfLoadedFiles) {
	FanTranslationHandler handler(Common::kPlatformSegaCD, Common::EN_ANY, Common::FR_FRA, Detection::kTranslate);
	// The FR group's CODEPAGE 1252 becomes code page 3, and its RTL and font file are taken. File
	// 5 has a section, so its offset is nonzero, but its texts are read only by loadFile.
	EXPECT_EQ(handler.fontProperties().codePage, 3);
	EXPECT_TRUE(handler.fontProperties().rightToLeft);
	EXPECT_EQ(handler.fontProperties().fontFile, "f.ttf");
	EXPECT_NE(handler.fileOffset(5), 0u);
	EXPECT_EQ(handler.fileOffset(7), 0u);
	EXPECT_EQ(handler.fileTexts(5), nullptr) << "texts are read when their file is loaded";

	const uint8 own[] = {'x', 0xFF};
	// Before the file is loaded, process hands back the game's own text pointer.
	EXPECT_EQ(handler.process(0x1000, own), own);
	handler.loadFile(5, FanTranslationHandler::kResourceModule);
	const PerFileTranslateableData *texts = handler.fileTexts(5);
	ASSERT_NE(texts, nullptr);
	ASSERT_EQ(texts->addresses.size(), 2u);
	// The addresses ascend, so 0x900 comes before 0x1000. In that text the escaped quotes become
	// plain quotes and the unknown escape \q adds nothing.
	EXPECT_EQ(texts->addresses[0], 0x900u);
	EXPECT_EQ(textOf(texts->texts[0]), "Say \"hi\"!\xFF\xFF\xFF\xFF");
	EXPECT_EQ(textOf(texts->texts[1]), "Bonjour \xFF\xFF\xFF\xFF") << "the first text of an address wins; a comment ends it";
	// At a translated address process returns the stored text; at any other address it returns the
	// original pointer.
	EXPECT_EQ(std::string((const char *)handler.process(0x1000, own)), "Bonjour \xFF\xFF\xFF\xFF");
	EXPECT_EQ(handler.process(0x1234, own), own);

	handler.loadFile(96, FanTranslationHandler::kResourceSubcode);
	ASSERT_NE(handler.fileTexts(96), nullptr);
	EXPECT_EQ(textOf(handler.fileTexts(96)->texts[0]), "Sous-code\xFF\xFF\xFF\xFF");
	// Section 120 is skipped rather than stored under another number, so file 20 has no texts.
	EXPECT_EQ(handler.fileTexts(120 - 100), nullptr) << "a section numbered past 99 is skipped";
}

TEST_F(FanTranslationTest, LoadingTheSameFileAgainReadsNothing) {
	FanTranslationHandler handler(Common::kPlatformSegaCD, Common::EN_ANY, Common::FR_FRA, Detection::kTranslate);
	handler.loadFile(5, FanTranslationHandler::kResourceModule);
	writeGameFile(Detection::kFileName, Bytes());
	// The handler remembers that file 5 was loaded, so loading it again after the translation file
	// is emptied keeps its texts.
	handler.loadFile(5, FanTranslationHandler::kResourceModule);
	EXPECT_NE(handler.fileTexts(5), nullptr);
	handler.loadFile(7, FanTranslationHandler::kResourceModule); // no section: no texts
	EXPECT_EQ(handler.fileTexts(7), nullptr);
}

TEST_F(FanTranslationTest, DefaultTextsForTheTemplate) {
	PerFileTranslateableData *table[Detection::kFiles] = {};
	// Collect mode with UNK_LANG reads the DEFAULT group as raw source, leaving escapes
	// unexpanded. The unclosed "Open gets a written \xFF end escape added.
	Detection::parseTranslations(Common::kPlatformSegaCD, Common::UNK_LANG, Detection::kCollect, -1, table, nullptr,
	                             nullptr, nullptr, nullptr);
	ASSERT_NE(table[5], nullptr);
	ASSERT_EQ(table[5]->addresses.size(), 2u);
	EXPECT_EQ(table[5]->addresses[0], 0x800u);
	EXPECT_EQ(textOf(table[5]->texts[0]), "Open\\xFF") << "an unclosed quote ends at the line end";
	EXPECT_EQ(textOf(table[5]->texts[1]), "Hello\\xF2World\\xFF");
	// The table entries are owned by the caller and deleted here.
	for (PerFileTranslateableData *&data : table)
		delete data;
}

TEST(FanTranslationTable, UpdateKeepsAddressesAscendingAndTheFirstText) {
	PerFileTranslateableData *table[Detection::kFiles] = {};
	struct Case {
		uint32 address;
		const char *text;
	};
	// The cases insert addresses out of order, repeat 0x20 with a second text, add address 0, and
	// end with a text that has no 0xFF. The 0x10 text, which already carries three extra 0xFF
	// bytes, is inserted but its stored form is not checked.
	const Case cases[] = {{0x30, "c\xFF"}, {0x10, "a\xFF\xFF\xFF\xFF"}, {0x20, "b\xFF"}, {0x20, "B\xFF"}, {0, "zero\xFF"},
	                      {0x40, "no end"}};
	for (const Case &c : cases)
		Detection::updateDataTable(c.address, (const uint8 *)c.text, table, Detection::kTranslate,
		                           (uint32)strlen(c.text), 3);
	ASSERT_NE(table[3], nullptr);
	// Insertion keeps the list sorted, and address 0 goes to the front of a list that already
	// holds entries. Only the first text given for 0x20, "b", is kept; "B" is dropped.
	EXPECT_EQ(std::vector<uint32>(table[3]->addresses.begin(), table[3]->addresses.end()),
	          (std::vector<uint32>{0x0, 0x10, 0x20, 0x30, 0x40}));
	EXPECT_EQ(textOf(table[3]->texts[2]), "b\xFF\xFF\xFF\xFF")
	    << "the end mark is followed by room for the operands of a control code just before it";
	EXPECT_EQ(textOf(table[3]->texts[4]), "") << "a text without its end mark is empty";

	PerFileTranslateableData *fresh[Detection::kFiles] = {};
	// A fresh table gets its entry created, but address 0 does not go into its empty list.
	Detection::updateDataTable(0, (const uint8 *)"x\xFF", fresh, Detection::kTranslate, 2, 1);
	ASSERT_NE(fresh[1], nullptr);
	EXPECT_TRUE(fresh[1]->addresses.empty()) << "address 0 is never appended";
	for (PerFileTranslateableData **t : {table, fresh})
		for (int i = 0; i < Detection::kFiles; i++)
			delete t[i];
}

TEST(FanTranslationData, EscapesAndDamageNeverReadPastTheFile) {
	struct Case {
		const char *name;
		std::string data;
		std::string text; // of file 1 at 0x10, "" when none
	};
	// A \x escape reads up to two hex digits and accepts a capital X. When fewer than two hex
	// digits follow, the characters after \x are kept as plain text, so \x4 gives "4" and \x4G
	// gives "4G". A negative file number is skipped, and stray brackets do not stop the parse.
	const Case cases[] = {
	    // A text the file ends in is never closed: nothing is stored, nothing read past the end.
	    {"escape at the end", "*** FILE: 01 ***\n10: \"ab\\", ""},
	    {"short hex escape at the end", "*** FILE: 01 ***\n10: \"ab\\x4", ""},
	    {"short hex escape", "*** FILE: 01 ***\n10: \"a\\x4\"\n", "a4\xFF\xFF\xFF\xFF"},
	    {"hex escape", "*** FILE: 01 ***\n10: \"\\x41\\X42\\x4G\"", "AB4G\xFF\xFF\xFF\xFF"},
	    {"file number out of range", "*** FILE: -3 ***\n10: \"a\"", ""},
	    {"unbalanced brackets", "]]]\n*** FILE: 01 ***\n10: \"a\"", "a\xFF\xFF\xFF\xFF"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PerFileTranslateableData *table[Detection::kFiles] = {};
		Detection::parseTranslationData((const byte *)c.data.data(), (uint32)c.data.size(), "t",
		                                Common::kPlatformSegaCD, Common::UNK_LANG, Detection::kTranslate, 1, table,
		                                nullptr, nullptr, nullptr, nullptr);
		// A case with no entry for file 1, or an entry with no texts, counts as "".
		const std::string got = table[1] && !table[1]->texts.empty() ? textOf(table[1]->texts[0]) : "";
		EXPECT_EQ(got, c.text);
		for (PerFileTranslateableData *&data : table)
			delete data;
	}
	// Parsing for kPlatformUnknown is fatal even with no data at all.
	EXPECT_EQ(fatalMessage([] {
		          Detection::parseTranslationData((const byte *)"", 0, "t", Common::kPlatformUnknown,
		                                          Common::UNK_LANG, Detection::kDetect, -1, nullptr, nullptr,
		                                          nullptr, nullptr, nullptr);
	          }),
	          "parseTranslations(): Platform must be specified to load a translation");
}

TEST(FanTranslationData, OutdatedVersionsAreNamed) {
	TestSupport::WarningCapture warnings;
	const std::string data = "[ VERSION: 0000 ]\n";
	Common::List<Common::Language> languages;
	Detection::parseTranslationData((const byte *)data.data(), (uint32)data.size(), "old.dat",
	                                Common::kPlatformSegaCD, Common::UNK_LANG, Detection::kDetect, -1, nullptr,
	                                &languages, nullptr, nullptr, nullptr);
	// The warning names the file and both the version it found and the one expected.
	EXPECT_TRUE(warnings.has("Translation file 'old.dat' is outdated (version 0, expected 1)")) << warnings.all();
}

TEST_F(FanTranslationTest, CollectingGathersTextsUpToTheirEndAndWritesATemplate) {
	// extrapath sends the template into the game folder, where the test reads it back once the
	// handler is gone.
	ConfMan.set("extrapath", (home.path() / "game").string(), kTarget);
	{
		FanTranslationHandler handler(Common::kPlatformSegaCD, Common::EN_ANY, Common::UNK_LANG, Detection::kCollect);
		const uint8 early[] = {'e', 0xFF};
		// In collect mode, a text processed before any file is loaded is dropped.
		handler.process(0x1000, early); // no module loaded yet: nowhere to put it
		handler.loadFile(7, FanTranslationHandler::kResourceModule);
		handler.loadFile(60, FanTranslationHandler::kResourceScript);
		const uint8 quote[] = {'"', 'q', 0x01, 0xFF, 'X', 'X'};
		// Address 0x28010 falls to the loaded module file 7 and 0x1A900 to script file 60. Each
		// text is copied up to its first 0xFF, and process still returns the original pointer.
		EXPECT_EQ(handler.process(0x28010, quote), quote);
		const uint8 script[] = {'s', 0xFF};
		handler.process(0x1A900, script);
		ASSERT_NE(handler.fileTexts(7), nullptr);
		// The quote and byte 0x01 are stored escaped, and the end mark is stored as the written
		// escape \xFF.
		EXPECT_EQ(textOf(handler.fileTexts(7)->texts[0]), "\\\"q\\x01\\xFF");
		ASSERT_NE(handler.fileTexts(60), nullptr);
		EXPECT_EQ(handler.fileTexts(60)->addresses[0], 0x1A900u);
	}
	// The template is written when the handler is destroyed at the end of the block above.
	const std::string written = TestSupport::readFile((home.path() / "game" / FanTranslationHandler::kNewFileName).string());
	EXPECT_EQ(written.rfind("; This file is used for Glimmark fan translations.\n", 0), 0u);
	EXPECT_NE(written.find("[ VERSION: 0001 ]\n"), std::string::npos);
	EXPECT_NE(written.find("\n[[ PLATFORM: SEGACD ] [ LANGUAGE: EN [ DEFAULT ] ]]\n"), std::string::npos);
	EXPECT_NE(written.find("\n*** FILE: 07 ***\n028010: \"\\\"q\\x01\\xFF\"\n"), std::string::npos);
	// The file's other groups are copied into the template; the FR group comes out as a bare [
	// LANGUAGE: FR ] without its options.
	EXPECT_NE(written.find("[[ PLATFORM: SEGACD ] [ LANGUAGE: FR ]]"), std::string::npos);
}

TEST_F(FanTranslationTest, WithoutATranslationFileTheTemplateIsTheCommentsAndTheVersion) {
	writeGameFile(Detection::kFileName, Bytes());
	ConfMan.set("extrapath", (home.path() / "game").string(), kTarget);
	{ FanTranslationHandler handler(Common::kPlatformSegaCD, Common::EN_ANY, Common::UNK_LANG, Detection::kCollect); }
	const std::string written = TestSupport::readFile((home.path() / "game" / FanTranslationHandler::kNewFileName).string());
	const std::string version = "[ VERSION: 0001 ]\n";
	ASSERT_GE(written.size(), version.size());
	EXPECT_EQ(written.substr(written.size() - version.size()), version) << "no language, so no group follows";
	const std::string comments = written.substr(0, written.size() - version.size());
	// With an empty translation file the template is a 1781-byte comment block. Every line in it
	// is empty or starts with "; ", it ends in a blank line, and the version line follows.
	EXPECT_EQ(comments.size(), 1781u);
	EXPECT_EQ(comments.rfind("; This file is used for Glimmark fan translations.\n", 0), 0u);
	EXPECT_EQ(comments.substr(comments.size() - 2), "\n\n") << "the last paragraph is followed by an empty line";
	size_t start = 0;
	for (size_t end; (end = comments.find('\n', start)) != std::string::npos; start = end + 1) {
		const std::string line = comments.substr(start, end - start);
		EXPECT_TRUE(line.empty() || line.rfind("; ", 0) == 0) << line;
	}
}

TEST(FanTranslationHandlerModes, RefusedModes) {
	// The handler refuses kDetect outright, and accepts kCollect only when no fan-translation
	// language is given.
	EXPECT_EQ(fatalMessage([] {
		          FanTranslationHandler h(Common::kPlatformSegaCD, Common::EN_ANY, Common::UNK_LANG, Detection::kDetect);
	          }),
	          "FanTranslationHandler(): Unsupported mode 'kDetect' specified");
	EXPECT_EQ(fatalMessage([] {
		          FanTranslationHandler h(Common::kPlatformSegaCD, Common::EN_ANY, Common::FR_FRA, Detection::kCollect);
	          }),
	          "FanTranslationHandler(): 'kCollect' mode works only with the default language, not with a fan "
	          "translation");
}

} // namespace

namespace {

TEST_F(FanTranslationTest, TheLauncherIsOfferedTheTranslatedLanguages) {
	Glimmark::GlimmarkMetaEngine meta;
	const GlimmarkGameDescription desc = megaCD();
	Engine *engine = nullptr;
	// createInstance writes guioptions into the target's configuration. The engine is deleted at
	// once because only that side effect is checked.
	ASSERT_EQ(meta.createInstance(system, &engine, &desc).getCode(), Common::kNoError);
	delete engine;
	Common::List<Common::Language> offered;
	// The file's languages in file order (its DEFAULT group's too), then the game's own.
	for (Common::Language l : {Common::EN_ANY, Common::FR_FRA, Common::IT_ITA, Common::EN_ANY})
		offered.push_back(l);
	EXPECT_EQ(ConfMan.get("guioptions", kTarget), Common::getGameGUIOptionsDescriptionLanguages(offered) +
	                                                  Common::getGameGUIOptionsDescriptionPlatform(Common::kPlatformSegaCD));
}

} // namespace
