/*
 * Builds translation packages in memory and checks how the engine lists, validates and applies
 * them. It also checks how the engine options page loads and saves the translation and enhancement
 * settings. package() writes a header, then an eight-byte index entry for each scene and object
 * table, whose offset is patched once that table's strings are written, then the label pairs. Each
 * test writes such files into the fixture folder, sets the per-game config keys, and only then
 * builds an engine or options page. The demo remap test needs no fixture and calls the helpers
 * directly.
 */
#include "qorv2_fixtures.h"

#include "common/config-manager.h"
#include "common/language.h"
#include "common/memstream.h"
#include "gui/theme.h"

#include "metaengine.h"
#include "options_widget.h"

#include <memory>

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// A length-prefixed string: a little-endian 16-bit byte count, then the raw bytes with no
// terminator, so "Hello" becomes 05 00 followed by its five bytes.
Bytes packageString(const std::string &s) {
	return Writer().le16((uint16_t)s.size()).text(s).data;
}

/** A package: scene tables, object tables, then labels. */
Bytes package(const std::vector<std::pair<uint16_t, std::vector<std::string>>> &scenes,
              const std::vector<std::pair<uint16_t, std::vector<std::string>>> &objects,
              const std::vector<std::pair<std::string, std::string>> &overlay,
              const std::vector<std::pair<std::string, std::string>> &ui, uint16_t version = 1) {
	// The header is 14 bytes: the tag, the version and the four counts. The index therefore starts
	// at offset 14, and with no tables the labels start there too.
	Writer w;
	w.text("QRV2").le16(version).le16((uint16_t)scenes.size()).le16((uint16_t)objects.size());
	w.le16((uint16_t)overlay.size()).le16((uint16_t)ui.size());
	// The index is reserved as zeros first because each entry's offset is known only once the
	// strings before it have been written.
	const size_t index = w.size();
	w.fill(8 * (scenes.size() + objects.size()));
	size_t k = 0;
	// Scene tables come before object tables, and k numbers index entries across both lists. With
	// one scene table and one object table, the object entry sits at 14 + 8 = 22.
	for (const auto *list : {&scenes, &objects}) {
		for (const auto &[id, strings] : *list) {
			w.patchLe16(index + 8 * k, id);
			w.patchLe16(index + 8 * k + 2, (uint16_t)strings.size());
			// The offset is absolute from the start of the package and points at the table's first
			// string.
			w.patchLe32(index + 8 * k + 4, (uint32_t)w.size());
			for (const std::string &s : strings)
				w.bytes(packageString(s));
			k++;
		}
	}
	// Overlay pairs come first, then UI pairs, each key before its value; only the header counts
	// separate the two lists.
	for (const auto *labels : {&overlay, &ui})
		for (const auto &[key, value] : *labels)
			w.bytes(packageString(key)).bytes(packageString(value));
	return w.data;
}

} // namespace

class Qorv2Translation : public EngineFixture {};

// Only en and fr survive. The version 2 file, the file with nothing between the prefix and .dat,
// and the file holding only the tag are all dropped, and the rest are sorted by language.
TEST_F(Qorv2Translation, PackagesAreListedSortedAndValidated) {
	writeFile("QORV2-Translation-FR.DAT", package({}, {}, {}, {}));
	writeFile("qorv2-translation-en.dat", package({}, {}, {}, {}));
	writeFile("qorv2-translation-xx.dat", package({}, {}, {}, {}, 2));
	writeFile("qorv2-translation-.dat", package({}, {}, {}, {}));
	writeFile("qorv2-translation-it.dat", Bytes({'Q', 'R', 'V', '2'}));
	const Common::Array<TranslationPackage> list =
	    listTranslationPackages(Common::FSNode(Common::Path(folder.str())), "qorv2");
	ASSERT_EQ(list.size(), 2u);
	// The language is taken from the file name in lower case, while fileName keeps the name as
	// found on disk.
	EXPECT_EQ(list[0].language, "en");
	EXPECT_EQ(list[1].language, "fr");
	EXPECT_EQ(list[1].fileName, "QORV2-Translation-FR.DAT");
	EXPECT_FALSE(list[1].description.empty());
}

TEST_F(Qorv2Translation, StringsAndLabelsReplaceTheGamesOwn) {
	writeFile("qorv2-translation-en.dat",
	          package({{3, {"Hello", "", "\xF0\xF0"}}}, {{7, {"Obj0", "Obj1"}}},
	                  {{"Tuer", "Door"}, {"", "x"}}, {{"Nehmen", "Take\xF0"}}));
	// The config value is matched regardless of case, so EN selects the en package.
	ConfMan.set("qorv2_translation", "EN", "qorv2test");
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	e.loadTranslation();
	// No warning is raised even though several strings hold stray 0xF0 bytes.
	EXPECT_TRUE(log.warnings().empty()) << log.all();
	EXPECT_EQ(e.translateHotspotLabel("Tuer"), "Door");
	EXPECT_EQ(e.translateHotspotLabel("Fenster"), "Fenster");
	// The 0xF0 byte at the end of the value is not kept.
	EXPECT_EQ(e.translateUiLabel("Nehmen"), "Take");
	EXPECT_EQ(e._overlayLabelTranslations.size(), 1u) << "a pair with an empty key adds nothing";

	const Bytes block = scrambleEntries({"Hallo", "Welt", "Mehr", "Zusatz"});
	Common::MemoryReadStream stream(block.data(), (uint32)block.size());
	// The package strings for scene 3 replace the game's own by position. An empty package string
	// keeps the game's "Welt", a string made only of 0xF0 bytes becomes one space, and the fourth
	// has no package entry, so "Zusatz" stays.
	EXPECT_EQ(e.decodeStrings(&stream, 0, 4, 3, 0),
	          Common::Array<Common::String>({"Hello", "Welt", " ", "Zusatz"}));
	EXPECT_EQ(e.decodeStrings(&stream, 7, 2, 3, 7), Common::Array<Common::String>({"Obj1", "Mehr"}))
	    << "the object entry wins and has no third string";
}

// With no tables the index is empty, so the labels are read straight after the 14-byte header.
TEST_F(Qorv2Translation, LabelsOfAPackageWithoutTablesFollowItsIndex) {
	writeFile("qorv2-translation-de.dat", package({}, {}, {{"A", "B"}}, {}));
	ConfMan.set("qorv2_translation", "de", "qorv2test");
	Qorv2Engine &e = makeEngine();
	e.loadTranslation();
	EXPECT_EQ(e.translateHotspotLabel("A"), "B");
}

TEST_F(Qorv2Translation, MissingOrBrokenPackagesWarn) {
	writeFile("qorv2-translation-fr.dat", package({}, {}, {}, {}));
	// Only an fr package exists but es is requested, so loading must warn.
	ConfMan.set("qorv2_translation", "es", "qorv2test");
	TestSupport::WarningCapture log;
	Qorv2Engine &e = makeEngine();
	e.loadTranslation();
	EXPECT_TRUE(log.has("Cannot open qorv2 translation package for 'es'"));
	Qorv2Engine &amiga = makeEngine(Common::kPlatformAmiga);
	// The log is cleared after the Amiga engine is built, so only its loadTranslation call is
	// judged.
	log.clear();
	amiga.loadTranslation();
	EXPECT_TRUE(log.empty()) << "the Amiga release has no packages";
}

// Pinned demo mappings: objects 2 and 30 move to 85 and 141 while 31 stays. In scene 30, index 250
// moves down one, 300 moves up three and 249 has no counterpart (-1). Scene 29 passes through
// unchanged.
TEST(Qorv2DemoTranslation, RemapsObjectsAndSceneOrdinals) {
	EXPECT_EQ(remapDemoTranslationObjectId(2), 85);
	EXPECT_EQ(remapDemoTranslationObjectId(30), 141);
	EXPECT_EQ(remapDemoTranslationObjectId(31), 31);
	EXPECT_EQ(remapDemoTranslationSceneStringIndex(30, 250), 249);
	EXPECT_EQ(remapDemoTranslationSceneStringIndex(30, 300), 303);
	EXPECT_EQ(remapDemoTranslationSceneStringIndex(30, 249), -1);
	EXPECT_EQ(remapDemoTranslationSceneStringIndex(29, 5), 5);
	EXPECT_EQ(normalizeTranslationString(""), "");
}

namespace {

class Qorv2OptionsPage : public EngineFixture {
protected:
	// Builds the page as the metaengine does, with no parent. The unique_ptr owns it, and it is
	// null if the widget is of another type, which each test checks before use.
	std::unique_ptr<Qorv2OptionsWidget> makePage() {
		Qorv2MetaEngine meta;
		GUI::OptionsContainerWidget *w = meta.buildEngineOptionsWidget(nullptr, "GameOptions_Engine", "qorv2test");
		return std::unique_ptr<Qorv2OptionsWidget>(dynamic_cast<Qorv2OptionsWidget *>(w));
	}
};

// No guioptions are set, so no translation choice is offered, and saving must leave the stored de
// untouched.
TEST_F(Qorv2OptionsPage, WithoutTheTranslationOptionNoPopUpAndTheKeyStays) {
	writeFile("qorv2-translation-de.dat", package({}, {}, {}, {}));
	ConfMan.set("qorv2_translation", "de", "qorv2test");
	auto page = makePage();
	ASSERT_TRUE(page);
	EXPECT_EQ(page->_translationPopUp, nullptr);
	EXPECT_EQ(page->findWidget("translation"), nullptr);
	page->load();
	EXPECT_TRUE(page->save());
	EXPECT_EQ(ConfMan.get("qorv2_translation", "qorv2test"), "de");
	GUI::ThemeEval eval;
	page->defineLayout(eval, "Qorv2GameOptionsDialog", "GameOptions");
	EXPECT_EQ(eval.widgetOrder("Qorv2GameOptionsDialog"),
	          Common::Array<Common::String>({"originalMenus", "enhancementsLabel", "enhancementGroup1",
	                                         "enhancementGroup2", "enhancementGroup3", "enhancementGroup4"}));
}

TEST_F(Qorv2OptionsPage, TranslationChoiceRoundTrip) {
	writeFile("qorv2-translation-de.dat", package({}, {}, {}, {}));
	writeFile("qorv2-translation-fr.dat", package({}, {}, {}, {}));
	// GUIO_GAMEOPTIONS4 in guioptions is what turns the translation pop-up on.
	ConfMan.set("guioptions", GUIO_GAMEOPTIONS4, "qorv2test");
	ConfMan.set("gameid", "qorv2", "qorv2test");
	ConfMan.set("qorv2_translation", "FR", "qorv2test");
	auto page = makePage();
	ASSERT_NE(page->_translationPopUp, nullptr);
	// Three entries: Original at tag 0, then the packages sorted by language, so de is tag 1 and
	// fr is tag 2.
	ASSERT_EQ(page->_translationPopUp->numEntries(), 3);
	EXPECT_EQ(page->_translationPopUp->getEntries()[0].label, Common::U32String("Original"));
	EXPECT_NE(page->findWidget("Qorv2GameOptionsDialog.translationLabel"), nullptr)
	    << "children are named after the dialog layout";
	page->load();
	// The stored FR selects fr regardless of case.
	EXPECT_EQ(page->_translationPopUp->getSelectedTag(), 2u);
	page->_translationPopUp->setSelectedTag(1);
	page->save();
	EXPECT_EQ(ConfMan.get("qorv2_translation", "qorv2test"), "de");
	page->_translationPopUp->setSelectedTag(0);
	page->save();
	// Choosing Original removes the key rather than storing an empty value.
	EXPECT_FALSE(ConfMan.hasKey("qorv2_translation", "qorv2test"));
	GUI::ThemeEval eval;
	page->defineLayout(eval, "Qorv2GameOptionsDialog", "GameOptions");
	EXPECT_EQ(eval.widgetOrder("Qorv2GameOptionsDialog")[1], "translation");
}

TEST_F(Qorv2OptionsPage, EnhancementGroupsRoundTrip) {
	// In every case the saved value is 1, plus 0x78 when the audio-visual box is ticked, plus
	// 0x100 when the modern one is: 1 + 0x78 + 0x100 = 0x179. In these cases the audio-visual box
	// follows bit 0x08 of the stored value, so 7 and 0x080 load unticked and save as 1.
	struct Case {
		int stored;
		bool audioVisual, modern;
		int saved;
	} cases[] = {{7, false, false, 1}, {0x108, true, true, 0x179}, {0x008, true, false, 0x079},
	             {0x101, false, true, 0x101}, {0x080, false, false, 1}};
	// One page is reused for all cases, and each case sets both keys before load, so the checks
	// depend only on that case's values.
	auto page = makePage();
	ASSERT_EQ(page->_enhancementCheckboxes.size(), 2u);
	for (const Case &c : cases) {
		ConfMan.setInt("enhancements", c.stored, "qorv2test");
		ConfMan.setBool("original_menus", c.modern, "qorv2test");
		page->load();
		EXPECT_EQ(page->_enhancementCheckboxes[0]->getState(), c.audioVisual) << c.stored;
		EXPECT_EQ(page->_enhancementCheckboxes[1]->getState(), c.modern) << c.stored;
		EXPECT_EQ(page->_originalMenusCheckbox->getState(), c.modern);
		page->save();
		EXPECT_EQ(ConfMan.getInt("enhancements", "qorv2test"), c.saved) << c.stored;
	}
}

} // namespace
