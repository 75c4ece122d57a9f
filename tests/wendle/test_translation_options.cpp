/*
 * Tests the engine options pane that picks the text language: which translation packages it lists
 * from the game folder and the extra path, how load maps the stored "olm_text_language" value to a
 * pop-up entry, how save writes or removes it, that the meta engine offers the pane only to "olm"
 * targets, and how it lays out a label and pop-up. Each pane is built through the factory against
 * the fixture's game domain; tests call load before reading the selection and save before checking
 * the configuration.
 */
#include "test_translation_fixtures.h"

#include "gui/theme.h"
#include "metaengine.h"
#include "translation/options_widget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using OlmTranslationFixtures::kTestDomain;
using OlmTranslationFixtures::storedZip;
using OlmTranslationFixtures::TranslationTest;

class OlmOptionsPane : public TranslationTest {
protected:
	// The factory returns a base pointer; the cast reaches the pop-up and package list, and the
	// unique_ptr frees the pane.
	std::unique_ptr<Olm::OlmOptionsWidget> makePane() {
		return std::unique_ptr<Olm::OlmOptionsWidget>(static_cast<Olm::OlmOptionsWidget *>(
		    Olm::createTranslationOptionsWidget(&boss, "GameOptions_Engine", kTestDomain)));
	}
	GUI::GuiObject boss{"boss"};
};

// Only "Original" (tag 0) exists, so a stored "de" with no package loads as tag 0, and saving the
// original deletes the key rather than storing it.
TEST_F(OlmOptionsPane, WithoutPackagesOnlyTheOriginalIsOfferedAndSavingRemovesTheKey) {
	ConfMan.set("olm_text_language", "de", kTestDomain);
	auto pane = makePane();
	ASSERT_EQ(pane->languagePopUp()->numEntries(), 1);
	pane->load();
	EXPECT_EQ(pane->languagePopUp()->getSelectedTag(), 0u);
	EXPECT_TRUE(pane->save());
	EXPECT_FALSE(ConfMan.hasKey("olm_text_language", kTestDomain));
}

TEST_F(OlmOptionsPane, TheMetaEngineOffersThePaneOnlyToOlmTargets) {
	const WendleMetaEngine meta;
	std::unique_ptr<GUI::OptionsContainerWidget> pane(meta.buildEngineOptionsWidget(&boss, "GameOptions_Engine",
	                                                                                kTestDomain));
	EXPECT_NE(dynamic_cast<Olm::OlmOptionsWidget *>(pane.get()), nullptr);
	ConfMan.addGameDomain("other-test");
	ConfMan.set("gameid", "other", "other-test");
	// The fixture's domain has gameid "olm"; a domain with another gameid gets no pane.
	EXPECT_EQ(meta.buildEngineOptionsWidget(&boss, "GameOptions_Engine", "other-test"), nullptr);
}

TEST_F(OlmOptionsPane, StoredValueSelectsItsPackageIgnoringCase) {
	TestSupport::TempDir extra;
	setExtraPath(extra);
	// "de" comes both from an archive in the game folder and from a folder under the extra path;
	// "qq" is a loose file there.
	game.write("olm-translation-de.dat", storedZip({{"strings_de.yml", "a: b\n"}}));
	extra.write("translation/de/strings_de.yml", "a: b\n");
	extra.write("translation/strings_qq.yml", "a: b\n");
	ConfMan.set("olm_text_language", "DE", kTestDomain);

	auto pane = makePane();
	// The duplicate "de" is listed once, and a tag is the index into packageIds.
	ASSERT_EQ(pane->packageIds().size(), 3u); // Original, de (listed once), qq
	EXPECT_STREQ(pane->packageIds()[2].c_str(), "qq");
	EXPECT_EQ(pane->languagePopUp()->getEntries()[2].label, Common::U32String("qq"));
	pane->load();
	// Stored "DE" matches the "de" package ignoring case, which is tag 1.
	EXPECT_EQ(pane->languagePopUp()->getSelectedTag(), 1u);

	pane->languagePopUp()->setSelectedTag(2);
	pane->save();
	// Choosing tag 2 stores its id exactly as listed.
	EXPECT_STREQ(ConfMan.get("olm_text_language", kTestDomain).c_str(), "qq");

	// A package no longer installed reads as the original text.
	ConfMan.set("olm_text_language", "fr", kTestDomain);
	pane->load();
	EXPECT_EQ(pane->languagePopUp()->getSelectedTag(), 0u);
	pane->save();
	EXPECT_FALSE(ConfMan.hasKey("olm_text_language", kTestDomain));
}

TEST_F(OlmOptionsPane, LayoutPlacesLabelThenPopUp) {
	auto pane = makePane();
	GUI::ThemeEval eval;
	// The theme's game-options label width and spacing win over the general ones.
	eval.setVar("Globals.OptionsLabel.Width", 110);
	// Theme values under GameOptions override the general OptionsLabel width of 110.
	eval.setVar("Globals.GameOptionsLabel.Width", 90);
	eval.setVar("Globals.GameOptions.Spacing", 8);
	eval.setVar("Globals.Line.Height", 16);
	pane->defineLayout(eval, "OlmGameOptionsDialog", "GameOptions_Engine");
	const Common::Array<Common::String> order = eval.widgetOrder("OlmGameOptionsDialog");
	ASSERT_EQ(order.size(), 2u);
	EXPECT_STREQ(order[0].c_str(), "text_language_desc");
	EXPECT_STREQ(order[1].c_str(), "text_language");
	const GUI::ThemeEval::Node *dialog = eval.getDialog("OlmGameOptionsDialog");
	ASSERT_NE(dialog, nullptr);
	// The dialog node's first child holds the row with the label and the pop-up.
	const GUI::ThemeEval::Node &row = *dialog->children[0]->children[0];
	EXPECT_EQ(row.spacing, 8);
	EXPECT_EQ(row.children[0]->width, 90);
	EXPECT_EQ(row.children[0]->height, 16);
	// The label sits at the end of its cell, next to the pop-up.
	EXPECT_EQ(row.children[0]->align, Graphics::kTextAlignEnd);
	EXPECT_TRUE(GUI::ThemeEval::isPopUpType(row.children[1]->type));
}

} // namespace
