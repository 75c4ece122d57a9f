/*
 * Tests TranslationManager on catalogues built in memory by CatalogueWriter, which lays out
 * "HTRN", a version, the languages as code and name, the messages as key and context, then for
 * each language its entries, each pairing a message index with a text; numbers are little-endian
 * and strings are a 16-bit length followed by the bytes. The writer also records where each named
 * field starts, so the damage tests can overwrite exactly one field and check that the warning
 * names that offset and field. Log lines go through a sink into g_log, where tests count warnings.
 * Files are reached through SearchMan by adding the fixture's temporary folder.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/memstream.h"
#include "common/path.h"
#include "common/textconsole.h"
#include "common/translation.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using Common::String;
using Common::TranslationManager;
using Common::U32String;

namespace {

// ---- A catalogue writer, byte for byte the layout the manager reads ----

struct CatEntry {
	// Index into the message list, not an id of its own.
	uint32 message;
	std::string text;
};
struct CatLanguage {
	std::string code;
	std::string name;
	std::vector<CatEntry> entries;
};
struct CatMessage {
	std::string key;
	std::string context;
};

/** The bytes of a catalogue, and where its fields start (for damaging them). */
struct CatImage {
	std::string bytes;
	// Offset of each field's first byte, keyed by the name given when writing; the magic is not
	// recorded and sits at offset 0.
	std::map<std::string, size_t> at;
};

class CatalogueWriter {
public:
	// Starts from an empty image each time, so one writer can produce several catalogues.
	CatImage write(const std::vector<CatLanguage> &languages, const std::vector<CatMessage> &messages) {
		_out = CatImage();
		_out.bytes = "HTRN";
		u16(1, "version");
		u16((uint16)languages.size(), "language count");
		for (size_t i = 0; i < languages.size(); ++i) {
			str(languages[i].code, "language " + std::to_string(i) + " code");
			str(languages[i].name, "language " + std::to_string(i) + " name");
		}
		u32((uint32)messages.size(), "message count");
		for (size_t i = 0; i < messages.size(); ++i) {
			str(messages[i].key, "message " + std::to_string(i) + " key");
			str(messages[i].context, "message " + std::to_string(i) + " context");
		}
		for (size_t i = 0; i < languages.size(); ++i) {
			const std::string lang = "language " + std::to_string(i);
			u32((uint32)languages[i].entries.size(), lang + " entry count");
			for (size_t e = 0; e < languages[i].entries.size(); ++e) {
				u32(languages[i].entries[e].message, lang + " entry " + std::to_string(e));
				str(languages[i].entries[e].text, lang + " entry " + std::to_string(e) + " text");
			}
		}
		return _out;
	}

private:
	// Records the offset before the field's bytes are appended.
	void mark(const std::string &field) { _out.at[field] = _out.bytes.size(); }
	void u16(uint16 v, const std::string &field) {
		mark(field);
		_out.bytes += (char)(v & 0xFF);
		_out.bytes += (char)(v >> 8);
	}
	void u32(uint32 v, const std::string &field) {
		mark(field);
		for (int i = 0; i < 4; ++i)
			_out.bytes += (char)(v >> (8 * i));
	}
	// No terminator follows; the field's recorded offset is that of its length prefix, e.g. "Open"
	// is written as 04 00 and then the four letters.
	void str(const std::string &s, const std::string &field) {
		u16((uint16)s.size(), field);
		_out.bytes += s;
	}

	CatImage _out;
};

// Messages 0-4; "Quit" and "Naïve" are translated nowhere, and German's
// empty text for "Save" counts as untranslated.
const std::vector<CatMessage> kMessages = {
	{"Open", ""}, {"Open", "door"}, {"Quit", ""}, {"Save", "menu"}, {"Na\xC3\xAFve", ""},
};
// German entries are out of message order (1, 0, 3), so lookup cannot rely on entries being
// sorted; message 3 has empty German text.
const std::vector<CatLanguage> kLanguages = {
	{"de", "Deutsch", {{1, "Aufmachen"}, {0, "\xC3\x96" "ffnen"}, {3, ""}}},
	{"fr", "Fran\xC3\xA7" "ais", {{0, "Ouvrir"}, {3, "Sauvegarder"}}},
};

CatImage testCatalogue() {
	return CatalogueWriter().write(kLanguages, kMessages);
}

// Filled by captureLog while a fixture's sink is installed, and cleared in each SetUp.
std::vector<std::string> g_log;

void captureLog(const char *line) {
	g_log.push_back(line);
}

bool loadBytes(TranslationManager &manager, const std::string &bytes, const char *name) {
	Common::MemoryReadStream stream((const byte *)bytes.data(), (uint32)bytes.size());
	// The name passed here is what warnings and getCatalogueName report.
	return manager.loadFromStream(stream, name);
}

class TranslationTest : public testing::Test {
protected:
	void SetUp() override {
		g_log.clear();
		Common::setLogSink(captureLog);
	}
	void TearDown() override {
		Common::setLogSink(nullptr);
		// Removing the folder keeps the next test from finding this test's files.
		if (SearchMan.hasArchive("translation-test"))
			SearchMan.remove("translation-test");
	}

	void addFolder() {
		SearchMan.addDirectory("translation-test", Common::Path(String(_dir.str())), 10);
	}

	static int warningsContaining(const std::string &text) {
		int count = 0;
		// rfind at position 0 tests for the "WARNING: " prefix; an empty text therefore counts
		// every warning.
		for (const std::string &line : g_log)
			count += line.rfind("WARNING: ", 0) == 0 && line.find(text) != std::string::npos;
		return count;
	}

	TestSupport::TempDir _dir;
};

TEST_F(TranslationTest, LanguagesInCatalogueOrderWithIdsAndCodes) {
	// The file named here is not written anywhere, so the manager's languages come only from
	// loadBytes.
	TranslationManager manager(String("none.dat"));
	ASSERT_TRUE(loadBytes(manager, testCatalogue().bytes, "test.dat"));
	EXPECT_TRUE(g_log.empty());

	const Common::TLangArray languages = manager.getSupportedLanguageNames();
	ASSERT_EQ(languages.size(), 2u);
	EXPECT_EQ(languages[0].name, U32String(U"Deutsch"));
	EXPECT_EQ(languages[1].name, U32String(U"Français"));
	// Ids map back to codes in catalogue order; ids past the end or negative give an empty code.
	for (uint i = 0; i < languages.size(); ++i)
		EXPECT_EQ(manager.getLangById(languages[i].id), kLanguages[i].code.c_str());
	EXPECT_EQ(manager.getLangById(2), "");
	EXPECT_EQ(manager.getLangById(-1), "");
	EXPECT_EQ(manager.getCatalogueName(), "test.dat");
}

TEST_F(TranslationTest, ParseLanguageIgnoresCaseAndAnswers1000WhenAbsent) {
	TranslationManager manager(String("none.dat"));
	ASSERT_TRUE(loadBytes(manager, testCatalogue().bytes, "test.dat"));
	// Matching ignores case but needs the whole code: a prefix, a longer form or an empty name
	// gives kTranslationNotFound.
	const std::pair<const char *, int> cases[] = {
		{"de", 0}, {"FR", 1}, {"Fr", 1}, {"en", 1000}, {"", 1000}, {"d", 1000}, {"de_DE", 1000}, {"deu", 1000},
	};
	for (const auto &c : cases)
		EXPECT_EQ(manager.parseLanguage(c.first), c.second) << c.first;
	EXPECT_EQ(Common::kTranslationNotFound, 1000);
}

struct Lookup {
	const char *language;
	const char *key;
	const char *context; // null: the one-argument form
	const char32_t *expected;
};

// Traced against kMessages: "Open" with no or an empty context is message 0, with "door" message
// 1, and "window" matches no message, so the key comes back rather than message 0's text. German
// "Save" exists only with "menu" and its text is empty, so both forms give the key. The built-in
// "" and "en" give the key decoded from UTF-8.
const Lookup kLookups[] = {
	{"de", "Open", nullptr, U"Öffnen"},
	{"de", "Open", "", U"Öffnen"},
	{"de", "Open", "door", U"Aufmachen"},
	{"de", "Open", "window", U"Open"}, // an unknown context is not the default one
	{"de", "Save", "menu", U"Save"},   // empty text
	{"de", "Save", nullptr, U"Save"},  // only the "menu" message exists
	{"de", "Quit", nullptr, U"Quit"},
	{"de", "Na\xC3\xAFve", nullptr, U"Naïve"},
	{"de", "Unknown", nullptr, U"Unknown"},
	{"fr", "Open", nullptr, U"Ouvrir"},
	{"fr", "Open", "door", U"Open"},
	{"fr", "Save", "menu", U"Sauvegarder"},
	{"", "Open", nullptr, U"Open"},
	{"en", "Open", "door", U"Open"},
	{"en", "Na\xC3\xAFve", nullptr, U"Naïve"},
};

class TranslationLookupTest : public testing::TestWithParam<Lookup> {};

TEST_P(TranslationLookupTest, TranslatesOrGivesTheKeyBack) {
	const Lookup &c = GetParam();
	TranslationManager manager(String("none.dat"));
	ASSERT_TRUE(loadBytes(manager, testCatalogue().bytes, "test.dat"));
	manager.setLanguage(c.language);
	const U32String got = c.context ? manager.getTranslation(c.key, c.context) : manager.getTranslation(c.key);
	EXPECT_EQ(got, U32String(c.expected)) << got.encode().c_str();
}

INSTANTIATE_TEST_SUITE_P(Table, TranslationLookupTest, testing::ValuesIn(kLookups),
                         TestSupport::nameBy([](const Lookup &c) {
	                         // Builds names such as de_Open_door, de_Open_emptyContext for an
	                         // empty context, and none_Open for the built-in language.
	                         std::string name = std::string(*c.language ? c.language : "none") + "_" + c.key;
	                         if (c.context)
		                         name += *c.context ? std::string("_") + c.context : std::string("_emptyContext");
	                         return name;
                         }));

TEST_F(TranslationTest, CurrentLanguageAndContexts) {
	TranslationManager manager(String("none.dat"));
	ASSERT_TRUE(loadBytes(manager, testCatalogue().bytes, "test.dat"));
	// Before any setLanguage the built-in "en" is current and offers no contexts.
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());
	EXPECT_EQ(manager.getCurrentLanguage(), "en");
	EXPECT_TRUE(manager.getContexts().empty());

	// The upper-case request is reported back by getCurrentLanguage as the catalogue's code "de".
	manager.setLanguage("DE");
	EXPECT_FALSE(manager.currentIsBuiltinLanguage());
	EXPECT_EQ(manager.getCurrentLanguage(), "de");
	// German's "menu" text is empty, so "menu" is not among its contexts.
	EXPECT_EQ(manager.getContexts(), (Common::StringArray{"", "door"}));

	manager.setLanguage("fr");
	EXPECT_EQ(manager.getContexts(), (Common::StringArray{"", "menu"}));

	manager.setLanguage("");
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());
	manager.setLanguage("en");
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());
	EXPECT_TRUE(g_log.empty());

	// Switching from French to a code the catalogue lacks falls back to built-in and warns once,
	// naming the catalogue.
	manager.setLanguage("fr");
	manager.setLanguage("it");
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());
	EXPECT_EQ(warningsContaining("test.dat has no language \"it\""), 1);
}

TEST_F(TranslationTest, LanguageWithoutTranslationsHasNoContexts) {
	TranslationManager manager(String("none.dat"));
	const CatImage image = CatalogueWriter().write({{"grumlets-en", "English", {}}}, kMessages);
	ASSERT_TRUE(loadBytes(manager, image.bytes, "empty.dat"));
	// A language with no entries is still a catalogue language, not the built-in one, but it has
	// no contexts.
	manager.setLanguage("grumlets-en");
	EXPECT_FALSE(manager.currentIsBuiltinLanguage());
	EXPECT_TRUE(manager.getContexts().empty());
}

TEST_F(TranslationTest, FirstOfDuplicateMessagesAndEntriesCounts) {
	const CatImage image = CatalogueWriter().write(
		{{"de", "Deutsch", {{1, "zweite"}, {0, "erste"}, {0, "wieder"}}}}, {{"Key", ""}, {"Key", ""}});
	TranslationManager manager(String("none.dat"));
	ASSERT_TRUE(loadBytes(manager, image.bytes, "dup.dat"));
	manager.setLanguage("de");
	// Message indices 0 and 1 share key and context, and index 0 has two entries; the first
	// message and its first entry win, giving "erste" over "zweite" and "wieder".
	EXPECT_EQ(manager.getTranslation("Key"), U32String(U"erste"));
}

TEST_F(TranslationTest, MissingFileIsSilentlyBuiltinOnly) {
	addFolder();
	// No such file is written, so nothing is loaded, and the test checks that not even a warning
	// is logged.
	TranslationManager manager(String("absent.dat"));
	EXPECT_TRUE(manager.getSupportedLanguageNames().empty());
	EXPECT_EQ(manager.parseLanguage("de"), Common::kTranslationNotFound);
	manager.setLanguage("de");
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());
	EXPECT_EQ(manager.getTranslation("Open"), U32String(U"Open"));
	EXPECT_EQ(warningsContaining(""), 0);
}

TEST_F(TranslationTest, TwoManagersOnTwoFilesAtOnce) {
	_dir.write("translations.dat", testCatalogue().bytes);
	// Written in upper case but opened below as "grumlets.dat", so the name is matched regardless
	// of case.
	_dir.write("GRUMLETS.DAT", CatalogueWriter()
	                                  .write({{"grumlets-en", "English", {{0, "Hello"}}},
	                                          {"grumlets-de", "Deutsch", {{0, "Hallo"}}}},
	                                         {{"stage107-small.1", ""}})
	                                  .bytes);
	addFolder();

	// The default constructor opens translations.dat, as the damaged-file test further down also
	// relies on.
	TranslationManager host;
	TranslationManager oldGame(String("grumlets.dat"));
	// Both managers load the same file but keep separate current languages.
	TranslationManager newGame(String("grumlets.dat"));
	host.setLanguage("fr");
	oldGame.setLanguage("grumlets-en");
	newGame.setLanguage("grumlets-de");

	EXPECT_EQ(host.getSupportedLanguageNames().size(), 2u);
	EXPECT_EQ(oldGame.getLangById(0), "grumlets-en");
	EXPECT_EQ(host.getTranslation("Open"), U32String(U"Ouvrir"));
	EXPECT_EQ(oldGame.getTranslation("stage107-small.1"), U32String(U"Hello"));
	EXPECT_EQ(newGame.getTranslation("stage107-small.1"), U32String(U"Hallo"));
	// Each manager sees only its own catalogue's messages.
	EXPECT_EQ(host.getTranslation("stage107-small.1"), U32String(U"stage107-small.1"));
	EXPECT_EQ(oldGame.getTranslation("Open"), U32String(U"Open"));
	EXPECT_TRUE(g_log.empty());
}

TEST_F(TranslationTest, HostCatalogueFollowsGuiLanguage) {
	_dir.write("translations.dat", testCatalogue().bytes);
	addFolder();
	ConfMan.setTransient("gui_language", "de");
	// Resetting makes the host catalogue behind _ and _c be set up again with the new
	// gui_language.
	Common::resetHostTranslations();

	EXPECT_EQ(_("Open"), U32String(U"Öffnen"));
	EXPECT_EQ(_c("Open", "door"), U32String(U"Aufmachen"));
	EXPECT_EQ(_("Quit"), U32String(U"Quit"));
	// _s gives the key back untranslated.
	EXPECT_EQ(_s("Open"), U32String(U"Open"));
	EXPECT_EQ(_(nullptr), U32String());

	// Created once, even when the first uses come from several threads at once.
	Common::resetHostTranslations();
	// The French setting is in place before any thread's first call to _, so every thread's result
	// must be French.
	ConfMan.setTransient("gui_language", "fr");
	std::vector<std::thread> threads;
	std::vector<U32String> results(8);
	for (size_t t = 0; t < results.size(); ++t)
		threads.emplace_back([&results, t] {
			for (int i = 0; i < 50; ++i)
				results[t] = _("Open");
		});
	for (std::thread &thread : threads)
		thread.join();
	for (const U32String &result : results)
		EXPECT_EQ(result, U32String(U"Ouvrir"));

	// Dropping the setting and resetting again returns _ to the built-in language; the final reset
	// leaves no host catalogue behind for later tests.
	ConfMan.removeKey("gui_language", Common::ConfigManager::kTransientDomain);
	Common::resetHostTranslations();
	EXPECT_EQ(_("Open"), U32String(U"Open"));
	Common::resetHostTranslations();
}

// ---- Damaged catalogues ----

TEST_F(TranslationTest, EveryTruncationIsRefusedAndLeavesTheManagerAsItWas) {
	const std::string bytes = testCatalogue().bytes;
	TranslationManager loaded(String("none.dat"));
	ASSERT_TRUE(loadBytes(loaded, bytes, "good.dat"));
	loaded.setLanguage("de");

	// Every proper prefix of the catalogue, down to the empty one, must be refused with exactly
	// one damage warning.
	for (size_t cut = 0; cut < bytes.size(); ++cut) {
		g_log.clear();
		TranslationManager fresh(String("none.dat"));
		EXPECT_FALSE(loadBytes(fresh, bytes.substr(0, cut), "cut.dat")) << cut;
		EXPECT_TRUE(fresh.getSupportedLanguageNames().empty()) << cut;
		EXPECT_TRUE(fresh.currentIsBuiltinLanguage()) << cut;
		EXPECT_EQ(warningsContaining("Translation catalogue cut.dat is damaged at offset 0x"), 1) << cut;

		// A refused load into an already loaded manager must leave its catalogue, name and
		// language untouched.
		EXPECT_FALSE(loadBytes(loaded, bytes.substr(0, cut), "cut.dat")) << cut;
		EXPECT_EQ(loaded.getCurrentLanguage(), "de") << cut;
		EXPECT_EQ(loaded.getCatalogueName(), "good.dat") << cut;
		EXPECT_EQ(loaded.getTranslation("Open"), U32String(U"Öffnen")) << cut;
	}
}

struct Damage {
	const char *name;
	const char *field;  // where the patch goes (a writer field name)
	uint32 value;       // written little-endian over the field
	int width;          // 2 or 4 bytes
	const char *report; // the field name the warning gives
	const char *reason;
};

// An empty field means offset 0, the signature. Counts and lengths too large for the bytes left
// are reported as such; index 5 is one past the last of the five messages.
const Damage kDamages[] = {
	{"wrong magic", "", 0x584E5254, 4, "signature", "not \"HTRN\""},
	{"version 0", "version", 0, 2, "version", "version 0 is not supported"},
	{"version 2", "version", 2, 2, "version", "version 2 is not supported"},
	{"language count", "language count", 0xFFFF, 2, "language count", "65535 items cannot fit"},
	{"language name length", "language 1 name", 0xFFFF, 2, "language 1 name", "65535 bytes of text run past the end"},
	{"message count", "message count", 0xFFFFFFFF, 4, "message count", "4294967295 items cannot fit"},
	{"message key length", "message 4 key", 0x8000, 2, "message 4 key", "32768 bytes of text run past the end"},
	{"entry count", "language 0 entry count", 0x10000000, 4, "language 0 entry count", "268435456 items cannot fit"},
	{"entry index", "language 0 entry 1", 5, 4, "language 0 entry 1", "message index 5 is out of range (5 messages)"},
	{"entry index far", "language 1 entry 0", 0xFFFFFFFF, 4, "language 1 entry 0",
	 "message index 4294967295 is out of range"},
	{"entry text length", "language 1 entry 1 text", 12, 2, "language 1 entry 1 text",
	 "12 bytes of text run past the end"},
};

class TranslationDamageTest : public testing::TestWithParam<Damage> {
protected:
	void SetUp() override {
		g_log.clear();
		Common::setLogSink(captureLog);
	}
	void TearDown() override { Common::setLogSink(nullptr); }
};

TEST_P(TranslationDamageTest, RefusedWithFileOffsetAndField) {
	const Damage &d = GetParam();
	CatImage image = testCatalogue();
	// Offsets come from the writer's record; the signature has no record and lies at 0.
	const size_t at = *d.field ? image.at.at(d.field) : 0;
	for (int i = 0; i < d.width; ++i)
		image.bytes[at + i] = (char)(d.value >> (8 * i));

	TranslationManager manager(String("none.dat"));
	EXPECT_FALSE(loadBytes(manager, image.bytes, "bad.dat"));
	EXPECT_TRUE(manager.getSupportedLanguageNames().empty());
	manager.setLanguage("de");
	EXPECT_TRUE(manager.currentIsBuiltinLanguage());

	char where[64];
	// Expected location text, e.g. "at offset 0x4 (version): " for the version patch, since the
	// version follows the four signature bytes.
	snprintf(where, sizeof(where), "at offset 0x%x (%s): ", (unsigned)at, d.report);
	// Only the damage warning may be logged.
	ASSERT_EQ(g_log.size(), 1u);
	EXPECT_NE(g_log[0].find("Translation catalogue bad.dat is damaged"), std::string::npos) << g_log[0];
	EXPECT_NE(g_log[0].find(where), std::string::npos) << g_log[0];
	EXPECT_NE(g_log[0].find(d.reason), std::string::npos) << g_log[0];
}

INSTANTIATE_TEST_SUITE_P(Table, TranslationDamageTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage> &info) {
	                         std::string name = info.param.name;
	                         // Turns names such as "version 0" into version_0 for use as test
	                         // names.
	                         for (char &c : name)
		                         if (!isalnum((unsigned char)c))
			                         c = '_';
	                         return name;
                         });

TEST_F(TranslationTest, EntryCountOneTooLargeRunsIntoTheEnd) {
	CatImage image = testCatalogue();
	// French has two entries; the count's low byte becomes 3 while its other three bytes stay
	// zero, so the reader expects a third entry whose message index would start exactly at the end
	// of the file.
	image.bytes[image.at.at("language 1 entry count")] = 3;
	TranslationManager manager(String("none.dat"));
	EXPECT_FALSE(loadBytes(manager, image.bytes, "bad.dat"));
	char where[64];
	snprintf(where, sizeof(where), "offset 0x%x (language 1 entry 2 message index)", (unsigned)image.bytes.size());
	EXPECT_EQ(warningsContaining(where), 1);
}

TEST_F(TranslationTest, TrailingBytesAreWarnedAboutButTheCatalogueIsKept) {
	const std::string bytes = testCatalogue().bytes;
	TranslationManager manager(String("none.dat"));
	// Three trailing bytes are warned about, but the load still succeeds.
	EXPECT_TRUE(loadBytes(manager, bytes + "xyz", "tail.dat"));
	EXPECT_EQ(warningsContaining("tail.dat: 3 bytes after the last language"), 1);
	manager.setLanguage("fr");
	EXPECT_EQ(manager.getTranslation("Open"), U32String(U"Ouvrir"));
}

TEST_F(TranslationTest, DamagedFileOpenedByNameIsBuiltinOnly) {
	std::string bytes = testCatalogue().bytes;
	// Byte 4 is the low byte of the version, right after the signature, so the version becomes 9.
	bytes[4] = 9;
	_dir.write("translations.dat", bytes);
	addFolder();
	TranslationManager manager;
	EXPECT_TRUE(manager.getSupportedLanguageNames().empty());
	EXPECT_EQ(warningsContaining("Translation catalogue translations.dat is damaged at offset 0x4 (version)"), 1);
}

} // namespace
