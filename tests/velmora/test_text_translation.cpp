/*
 * Tests for TextTranslation, which loads a velmora.dat archive of per-language text catalogues and
 * an image index. The load fails unless the index names the MD5 of RESOURCE.003. Only catalogue
 * codes that carry the "grumlets-" prefix followed by more text are offered, listed without the
 * prefix in catalogue order. Selecting a language registers its picture archive with SearchMan and
 * serves converted texts. Selecting "" restores the game's own texts. The fixture writes the stage
 * file first because its digest goes into the index. The tests then cover listing, damaged
 * archives, switching, character conversion, whole-table row overrides and SceneTextStore applying
 * translations as it loads.
 */
#include <gtest/gtest.h>

#include "stage_text.h"
#include "text_fixtures.h"
#include "text_translation.h"

#include "common/archive.h"
#include "support/warning_capture.h"

#include <cstring>
#include <functional>
#include <string>

using TextFixtures::Bytes;
using TextFixtures::CatalogueLanguage;
using TextFixtures::StageTextFileBuilder;
using TestSupport::WarningCapture;
using Velmora::SceneTextStore;
using Velmora::TextTranslation;

namespace {

// Fills a whole 321-byte large row; the Italian catalogue gives it to record 502, which the
// translation rejects.
const std::string kOverlong(321, 'L');

Bytes stageFile() {
	StageTextFileBuilder builder;
	// The small table gets the "Small" row at index 1, after the empty row 0, and large records
	// 500..502 read "Hello", "Second" and "Third".
	builder.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"Lamp", "Rope"}, {"Static one"})
		.stage(107, {{{0, 0}, {500, 1, 1}}}, {"Small"}, {"Hello", "Second", "Third"});
	return builder.build();
}

// Languages in catalogue order; "grumlets-" alone and codes without the
// prefix are not subtitle languages.
std::vector<CatalogueLanguage> catalogueLanguages() {
	// Keys are "<table>.<record>" or "interface.<name>". "grumlets-" and "other" must be skipped,
	// German has an empty catalogue, and the French name falls back to its code.
	return {
		{"grumlets-en",
	     "English",
	     {{"interface.action1", "Stroll to"},
	      {"stage107-large.500", "Hi"},
	      {"stage107-small.1", "Small hi"},
	      {"static0-small.2", "Rope EN"},
	      {"static0-large.1", "\xE2\x80\x9CQuoted\xE2\x80\x9D"},
	      {"test.apostrophe", "It's"},
	      {"test.controls", "a\tb\x0B" "c"},
	      {"test.accent", "Caf\xC3\xA9"}}},
		{"grumlets-", "Nothing", {{"stage107-large.500", "Never"}}},
		{"grumlets-it", "Italiano", {{"stage107-large.501", "Ciao"}, {"stage107-large.502", kOverlong}}},
		{"other", "Other", {{"stage107-large.500", "Never"}}},
		{"grumlets-de", "Deutsch", {}},
		{"grumlets-fr", "Fran\xC3\xA7" "ais", {{"stage107-large.500", "Salut"}}},
	};
}

void writeDat(VelmoraFixtures::GameFolder &folder, const std::vector<CatalogueLanguage> &languages,
              const Bytes &index) {
	folder.write("velmora.dat", TextFixtures::buildVelmoraDat(languages, index));
}

class TextTranslationTest : public testing::Test {
protected:
	void SetUp() override {
		_stage = stageFile();
		_folder.write("RESOURCE.003", _stage);
		// The index names this stage file's MD5, so the load accepts it.
		writeDat(_folder, catalogueLanguages(), TextFixtures::buildImageIndex(TextFixtures::md5Hex(_stage), {}));
	}
	bool load(TextTranslation &translation) { return translation.load("velmora.dat", "RESOURCE.003"); }

	VelmoraFixtures::GameFolder _folder;
	Bytes _stage;
};

TEST_F(TextTranslationTest, LoadListsSubtitleLanguages) {
	TextTranslation translation;
	ASSERT_TRUE(load(translation));
	EXPECT_TRUE(translation.isLoaded());
	EXPECT_FALSE(translation.isActive());
	EXPECT_EQ(translation.languageCode(), "");

	const struct {
		const char *code;
		const char *name;
	} expected[] = {{"en", "English"}, {"it", "Italiano"}, {"de", "Deutsch"}, {"fr", "fr"}};
	ASSERT_EQ(translation.languages().size(), ARRAYSIZE(expected));
	for (uint i = 0; i < ARRAYSIZE(expected); ++i) {
		EXPECT_EQ(translation.languages()[i].code, expected[i].code);
		EXPECT_EQ(translation.languages()[i].name, expected[i].name) << "a name the font cannot show falls back";
	}
	// Loading alone registers no text archive with SearchMan.
	EXPECT_FALSE(SearchMan.hasArchive(TextTranslation::kTextSearchName));
	EXPECT_EQ(translation.findText("stage107-large.500"), nullptr) << "no language active yet";
}

struct LoadFailure {
	const char *name;
	std::function<void(VelmoraFixtures::GameFolder &, const Bytes &)> prepare;
	std::vector<const char *> warnings;
};

class TextTranslationLoadFailure : public TextTranslationTest, public testing::WithParamInterface<LoadFailure> {};

// Every damaged archive leaves the translation unloaded, with no languages, and unable to select
// one.
TEST_P(TextTranslationLoadFailure, GameKeepsItsOwnTexts) {
	const LoadFailure &c = GetParam();
	c.prepare(_folder, _stage);
	TextTranslation translation;
	WarningCapture warnings;
	EXPECT_FALSE(load(translation));
	for (const char *text : c.warnings)
		EXPECT_TRUE(warnings.saw(text)) << text << "\n" << warnings.all();
	// A failure with no listed warning must also log nothing mentioning translation.
	if (c.warnings.empty()) {
		EXPECT_FALSE(warnings.saw("translation")) << warnings.all();
	}
	EXPECT_FALSE(translation.isLoaded());
	EXPECT_TRUE(translation.languages().empty());
	EXPECT_FALSE(translation.setLanguage("en"));
	EXPECT_FALSE(SearchMan.hasArchive(TextTranslation::kTextSearchName));
}

INSTANTIATE_TEST_SUITE_P(
	Damaged, TextTranslationLoadFailure,
	testing::Values(
		LoadFailure{"missing_zip", [](VelmoraFixtures::GameFolder &f, const Bytes &) { f.remove("velmora.dat"); },
	                {"Unable to open text translation: velmora.dat"}},
		LoadFailure{"no_catalogue",
	                [](VelmoraFixtures::GameFolder &f, const Bytes &) {
		                f.write("velmora.dat", TextFixtures::buildStoredZip({{"readme.txt", {'h', 'i'}}}));
	                },
	                {"Unable to open text translation: velmora.dat"}},
		LoadFailure{"not_a_zip",
	                [](VelmoraFixtures::GameFolder &f, const Bytes &) {
		                f.write("velmora.dat", std::string("definitely not an archive"));
	                },
	                {"Unable to open text translation: velmora.dat"}},
		LoadFailure{"index_for_other_text",
	                [](VelmoraFixtures::GameFolder &f, const Bytes &) {
		                // A 32-character digest that is not the stage file's MD5, so both the
		                // mismatch and the invalid image warnings are expected.
		                writeDat(f, catalogueLanguages(),
		                           TextFixtures::buildImageIndex(std::string(32, 'a'), {}));
	                },
	                {"Text translation does not match RESOURCE.003", "Invalid image translation in velmora.dat"}},
		LoadFailure{"no_index",
	                [](VelmoraFixtures::GameFolder &f, const Bytes &) {
		                writeDat(f, catalogueLanguages(), {});
	                },
	                {"Invalid image translation in velmora.dat"}},
		LoadFailure{"no_subtitle_language",
	                [](VelmoraFixtures::GameFolder &f, const Bytes &stage) {
		                // Neither code has text after the "grumlets-" prefix, so no language is
		                // found and the load fails without a warning.
		                writeDat(f, {{"grumlets-", "x", {{"a", "b"}}}, {"en", "English", {{"a", "b"}}}},
		                           TextFixtures::buildImageIndex(TextFixtures::md5Hex(stage), {}));
	                },
	                {}}),
	[](const testing::TestParamInfo<LoadFailure> &info) { return std::string(info.param.name); });

TEST_F(TextTranslationTest, SetLanguageSwitchesCatalogueAndPictures) {
	TextTranslation translation;
	ASSERT_TRUE(load(translation));

	ASSERT_TRUE(translation.setLanguage("en"));
	EXPECT_TRUE(translation.isActive());
	EXPECT_TRUE(SearchMan.hasArchive(TextTranslation::kGraphicsSearchName)) << "English brings its pictures";
	const Common::String *hi = translation.findText("stage107-large.500");
	ASSERT_NE(hi, nullptr);
	EXPECT_EQ(*hi, "Hi");
	// Lookups ignore the key's case and return the same cached string.
	EXPECT_EQ(translation.findText("STAGE107-LARGE.500"), hi) << "the cache ignores case";

	ASSERT_TRUE(translation.setLanguage("en"));
	EXPECT_EQ(translation.findText("stage107-large.500"), hi) << "re-selecting keeps the cache";

	const struct {
		const char *code;
		bool accepted;
		const char *active;
		bool pictures;
		const char *warning;
	} steps[] = {
		{"it", true, "it", false, nullptr},
		{"zz", false, "it", false, nullptr},  // not in the catalogue
		{"de", false, "it", false, "Unable to load Velmora subtitles for de"},
		{"en", true, "en", true, nullptr},
		{"", true, "", false, nullptr},
	};
	for (const auto &step : steps) {
		WarningCapture warnings;
		EXPECT_EQ(translation.setLanguage(step.code), step.accepted) << step.code;
		EXPECT_EQ(translation.languageCode(), step.active) << step.code;
		EXPECT_EQ(translation.isActive(), *step.active != 0) << step.code;
		EXPECT_EQ(SearchMan.hasArchive(TextTranslation::kGraphicsSearchName), step.pictures) << step.code;
		if (step.warning) {
			EXPECT_TRUE(warnings.saw(step.warning)) << warnings.all();
		}
		EXPECT_FALSE(SearchMan.hasArchive(TextTranslation::kTextSearchName));
	}
	// With no active language the game's own texts come back: findText gives null and
	// interfaceText returns the caller's default.
	EXPECT_EQ(translation.findText("stage107-large.500"), nullptr) << "the game's own texts again";
	EXPECT_STREQ(translation.interfaceText("action1", "Walk to"), "Walk to");
}

TEST_F(TextTranslationTest, DestructionWithdrawsPictures) {
	{
		TextTranslation translation;
		ASSERT_TRUE(load(translation));
		ASSERT_TRUE(translation.setLanguage("en"));
		ASSERT_TRUE(SearchMan.hasArchive(TextTranslation::kGraphicsSearchName));
	}
	// Leaving the scope destroys the translation, which is expected to take its pictures off
	// SearchMan.
	EXPECT_FALSE(SearchMan.hasArchive(TextTranslation::kGraphicsSearchName));
}

TEST_F(TextTranslationTest, LookupsConvertToTheGameCharacterSet) {
	TextTranslation translation;
	ASSERT_TRUE(load(translation));
	ASSERT_TRUE(translation.setLanguage("en"));

	const struct {
		const char *key;
		const char *expected;  // null: no translation
		const char *warning;
	} cases[] = {
		{"static0-large.1", "\xF0Quoted\xF1", nullptr},
		{"test.apostrophe", "It%s", nullptr},
		{"test.controls", "a\tb\x0B" "c", nullptr},
		{"test.accent", nullptr, "Invalid translated text: test.accent"},
		{"no.such.record", nullptr, nullptr},
	};
	for (const auto &c : cases) {
		WarningCapture warnings;
		const Common::String *text = translation.findText(c.key);
		if (c.expected) {
			ASSERT_NE(text, nullptr) << c.key;
			EXPECT_EQ(*text, c.expected) << c.key;
		} else {
			EXPECT_EQ(text, nullptr) << c.key;
		}
		EXPECT_EQ(warnings.saw("Invalid translated text"), c.warning != nullptr) << warnings.all();
		if (c.warning) {
			EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		}
	}
	// interfaceText looks up "interface.<name>" and falls back to the given default when there is
	// no such entry.
	EXPECT_STREQ(translation.interfaceText("action1", "Walk to"), "Stroll to");
	EXPECT_STREQ(translation.interfaceText("action2", "Talk with"), "Talk with");

	Common::String out("stale");
	// Decoding an empty string succeeds and overwrites the output, so "stale" does not survive.
	EXPECT_TRUE(translation.decodeText(Common::U32String(""), out));
	EXPECT_EQ(out, "");
}

// Builds fixed-width, zero-padded rows and cuts longer texts to the width, so a text of exactly
// width bytes has no NUL.
Common::Array<byte> rowsOf(const std::vector<std::string> &texts, uint32 width) {
	Common::Array<byte> rows(width * texts.size(), 0);
	for (size_t i = 0; i < texts.size(); ++i)
		memcpy(rows.data() + i * width, texts[i].data(), std::min<size_t>(texts[i].size(), width));
	return rows;
}

TEST_F(TextTranslationTest, ApplyRowsOverridesWholeTablesOnly) {
	TextTranslation translation;
	ASSERT_TRUE(load(translation));
	const Common::Array<byte> small = rowsOf({"zero", "one", "two"}, 41);

	Common::Array<byte> rows = small;
	// Without an active language the rows are left as they were.
	translation.applyRows("stage107-small", rows, 41, 1, 1);
	EXPECT_EQ(rows, small) << "no active language";

	ASSERT_TRUE(translation.setLanguage("en"));
	rows = small;
	translation.applyRows("stage107-small", rows, 41, 1, 1);
	EXPECT_EQ(rows, rowsOf({"zero", "Small hi", "two"}, 41)) << "padded with zeros to the row width";

	const struct {
		const char *name;
		uint32 size;
		uint32 width;
	} badShapes[] = {{"100 bytes of 41", 100, 41}, {"zero width", 82, 0}};
	for (const auto &shape : badShapes) {
		WarningCapture warnings;
		Common::Array<byte> odd(shape.size, 7);
		translation.applyRows("stage107-small", odd, shape.width, 0, 1);
		EXPECT_EQ(odd, Common::Array<byte>(shape.size, 7)) << shape.name;
		EXPECT_TRUE(warnings.saw("Invalid text row size in stage107-small")) << warnings.all();
	}

	ASSERT_TRUE(translation.setLanguage("it"));
	const Common::Array<byte> large = rowsOf({"Hello", "Second", "Third"}, 321);
	rows = large;
	WarningCapture warnings;
	// Record 502 is too long, so no row is replaced, not even the valid Italian 501.
	translation.applyRows("stage107-large", rows, 321, 0, 500);
	EXPECT_TRUE(warnings.saw("Invalid translated record 502 in stage107-large")) << warnings.all();
	EXPECT_EQ(rows, large) << "record 501 fits, but the table is kept whole";
}

TEST_F(TextTranslationTest, StageTextStoreTranslatesWhatItLoads) {
	TextTranslation translation;
	ASSERT_TRUE(load(translation));
	ASSERT_TRUE(translation.setLanguage("en"));

	// The store is given the translation, so every table it loads passes through applyRows.
	SceneTextStore store(&translation);
	ASSERT_TRUE(store.load("RESOURCE.003", "Scene 107", 107, 0, StageTextFileBuilder::kFirstStaticBlock, false));
	EXPECT_EQ(store.largeTextRecord(500), "Hi");
	EXPECT_EQ(store.largeTextRecord(501), "Second");
	EXPECT_EQ(store.largeTextRecord(1), "\xF0Quoted\xF1");
	EXPECT_EQ(store.inventoryItemName(1), "Lamp");
	EXPECT_EQ(store.inventoryItemName(2), "Rope EN");
	EXPECT_EQ(store.stageSmallRows().size(), 2u * 41);
	// Row 1 of the small stage table sits at byte 41 and holds the translated, NUL-padded text.
	EXPECT_STREQ(reinterpret_cast<const char *>(store.stageSmallRows().data() + 41), "Small hi");

	ASSERT_TRUE(translation.setLanguage("it"));
	ASSERT_TRUE(store.loadStage("RESOURCE.003", "Scene 107", 107));
	// After switching to Italian, the reload keeps the game's own stage table because record 502
	// is too long.
	EXPECT_EQ(store.largeTextRecord(500), "Hello") << "an over-long record keeps the game's table";
	EXPECT_EQ(store.largeTextRecord(501), "Second");
}

} // namespace
