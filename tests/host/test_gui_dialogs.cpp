/*
 * Checks modal message dialogs driven by scripted answers, the parser for those answers, the
 * theme's variables and layout recording, and pop-up and container widgets. Answers are queued on
 * the fixture before a dialog runs, runModal consumes them, and shown() records each presented
 * dialog with its kind, result and answers.
 */
#include "gui_test_support.h"

#include "common/textconsole.h"
#include "gui/message.h"
#include "gui/theme.h"
#include "gui/widgets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GuiTest::GuiFixture;

// --- Message dialogs -----------------------------------------------------------

struct MessageCase {
	const char *name;
	// Text of the second button; an empty string makes a one-button dialog.
	const char *altButton;
	std::vector<const char *> answers;
	// The expected runModal result: 0 for the default Quit button, 1 for the alternative.
	int expected;
};

class MessageDialogAnswers : public GuiFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageDialogAnswers, ResultFollowsTheScriptedAnswer) {
	const MessageCase &c = GetParam();
	for (const char *text : c.answers) {
		Common::String problem;
		// A refused answer fails here with the parser's message.
		ASSERT_TRUE(answers_().pushAnswer(text, problem)) << problem.c_str();
	}
	GUI::MessageDialog dialog("Quit the game?", "Quit", c.altButton);
	EXPECT_EQ(dialog.runModal(), c.expected);
	EXPECT_FALSE(dialog.isOpen());
	ASSERT_EQ(shown().size(), 1u);
	EXPECT_EQ(shown()[0].kind, GUI::Dialog::kMessage);
	// No answers are left queued, so answers the dialog dropped were still consumed.
	EXPECT_EQ(answers_().pendingAnswers(), 0u);
}

// With no answer the default button wins; cancel picks the alternative, or the only button when
// there is one. A button that does not exist, or an answer a message dialog cannot use such as
// choose 3, is dropped, and the next answer, or else the default, decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDialogAnswers,
    ::testing::Values(MessageCase{"NoAnswerIsTheDefaultButton", "Cancel", {}, 0},
                      MessageCase{"EscapeIsTheAlternative", "Cancel", {"cancel"}, 1},
                      MessageCase{"EscapeWithOneButtonIsThatButton", "", {"cancel"}, 0},
                      MessageCase{"ReturnIsTheDefault", "Cancel", {"ok"}, 0},
                      MessageCase{"ButtonByIndex", "Cancel", {"button 1"}, 1},
                      MessageCase{"ButtonByName", "Cancel", {"button cancel"}, 1},
                      MessageCase{"AMissingButtonIsDroppedThenDefault", "", {"button 1"}, 0},
                      MessageCase{"ADroppedAnswerDoesNotEndTheDialog", "Cancel", {"choose 3", "button 1"}, 1}),
    [](const ::testing::TestParamInfo<MessageCase> &info) { return std::string(info.param.name); });

TEST_F(GuiFixture, ErrorDialogWaitsForItsOnlyButton) {
	// The dialog's only button is button 0; the record keeps the answer's text as it was given.
	answer({"button 0"});
	GUI::displayErrorDialog("Sound driver initialization failed.");
	ASSERT_EQ(shown().size(), 1u);
	EXPECT_EQ(shown()[0].result, 0);
	EXPECT_EQ(shown()[0].answers, std::vector<Common::String>{"button 0"});
}

TEST(GuiDialogNoPresenter, ADialogNobodyCanAnswerIsCancelled) {
	OSystem *previous = g_system;
	// With no system there is nothing to present the dialog, and runModal returns 1, the
	// alternative button.
	g_system = nullptr;
	GUI::MessageDialog dialog("Remind me?", "Understood", "Remind me later", Graphics::kTextAlignCenter);
	EXPECT_EQ(dialog.runModal(), 1);
	// The check above is an EXPECT, not an ASSERT, so g_system is restored even when it fails.
	g_system = previous;
}

// --- Scripted answers ------------------------------------------------------------

TEST(GuiDialogAnswer, ParsesEveryFormAndRefusesMalformedOnes) {
	struct Case {
		const char *text;
		bool ok;
		GUI::DialogAnswer::Kind kind;
		int number;
		const char *key;
		const char *value;
	};
	// Verbs ignore case (CANCEL), ok means confirm, a button name is lowercased, text keeps the
	// rest of the line after the spaces that separate it, and set needs both a key and a value.
	// Refusals cover an empty line, a missing or non-numeric number, 99999999999 which is too
	// large for an int, a set without a value, and an unknown verb.
	const Case cases[] = {
	    {"default", true, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"CANCEL", true, GUI::DialogAnswer::kCancel, 0, "", ""},
	    {"ok", true, GUI::DialogAnswer::kConfirm, 0, "", ""},
	    {"button 2", true, GUI::DialogAnswer::kButton, 2, "", ""},
	    {"button Load", true, GUI::DialogAnswer::kButton, 0, "load", ""},
	    {"choose 3", true, GUI::DialogAnswer::kChoose, 3, "", ""},
	    {"select 12", true, GUI::DialogAnswer::kSelect, 12, "", ""},
	    {"delete 4", true, GUI::DialogAnswer::kDelete, 4, "", ""},
	    {"text  My first save", true, GUI::DialogAnswer::kText, 0, "", "My first save"},
	    {"set music_volume 100", true, GUI::DialogAnswer::kSet, 0, "music_volume", "100"},
	    {"", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"choose", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"choose x3", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"choose 99999999999", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"set mute", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	    {"jump 3", false, GUI::DialogAnswer::kDefault, 0, "", ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		GUI::DialogAnswer answer;
		Common::String problem;
		ASSERT_EQ(GUI::DialogAnswer::parse(c.text, answer, problem), c.ok);
		if (!c.ok) {
			// Every refusal must come with an explanation.
			EXPECT_FALSE(problem.empty());
			continue;
		}
		EXPECT_EQ(answer.kind, c.kind);
		EXPECT_EQ(answer.number, c.number);
		EXPECT_STREQ(answer.key.c_str(), c.key);
		EXPECT_STREQ(answer.text.c_str(), c.value);
	}
}

// --- Theme ------------------------------------------------------------------------

TEST(GuiTheme, KnownVariablesAndTheFatalMissingOne) {
	GUI::ThemeEval *eval = g_gui.xmlEval();
	EXPECT_EQ(eval->getVar("Globals.Line.Height"), 16);
	EXPECT_EQ(eval->getVar("Globals.OptionsLabel.Width"), 110);
	EXPECT_EQ(eval->getVar("Globals.GameOptionsLabel.Width"), 90);
	EXPECT_EQ(eval->getVar("Globals.GameOptions.Spacing"), 8);
	EXPECT_FALSE(eval->hasVar("Globals.Nothing"));
	// A missing variable with a default gives the default; without one the call is fatal, thrown
	// here as Common::FatalError.
	EXPECT_EQ(eval->getVar("Globals.Nothing", 7), 7);
	try {
		eval->getVar("Globals.Nothing");
		FAIL() << "a missing variable must be fatal";
	} catch (const Common::FatalError &e) {
		EXPECT_NE(std::string(e.what()).find("CRITICAL: Missing variable: 'Globals.Nothing'"), std::string::npos);
	}
	EXPECT_FLOAT_EQ(g_gui.getScaleFactor(), 1.0f);
	EXPECT_GE(g_gui.getBaseWidth(), 320);
}

TEST(GuiTheme, RecordsALayoutInReadingOrder) {
	GUI::ThemeEval eval;
	// The calls an engine with a label, a pop-up and three boxes makes.
	eval.addDialog("LayoutTest", "GameOptions_Engine", -1, -1, 0)
	    .addLayout(GUI::ThemeLayout::kLayoutVertical, -1, 0)
	    .addLayout(GUI::ThemeLayout::kLayoutHorizontal, -1, 0)
	    .addPadding(0, 30, 0, 0)
	    .addWidget("ButtonRemapLabel", "OptionsLabel")
	    .addPadding(10, 0, 0, 0)
	    .addSpace(10)
	    .addWidget("ButtonRemapPopup", "PopupWidget")
	    .closeLayout();
	// The three checkboxes come after the horizontal row is closed, so they sit in the vertical
	// layout, which the closeLayout below then ends.
	for (const char *box : {"MonoSoundBox", "EnableLightgunBox", "MouseControlBox"})
		eval.addPadding(0, 0, 10, 0).addWidget(box, "Checkbox", -1, -1, Graphics::kTextAlignStart, true);
	eval.closeLayout().closeDialog();

	// widgetOrder lists widgets in the order they were added, across nested layouts; padding and
	// spaces do not appear.
	const Common::Array<Common::String> order = eval.widgetOrder("LayoutTest");
	const char *expected[] = {"ButtonRemapLabel", "ButtonRemapPopup", "MonoSoundBox", "EnableLightgunBox",
	                          "MouseControlBox"};
	ASSERT_EQ(order.size(), 5u);
	for (uint i = 0; i < 5; i++)
		EXPECT_STREQ(order[i].c_str(), expected[i]);
	EXPECT_TRUE(GUI::ThemeEval::isPopUpType("PopUp"));
	EXPECT_TRUE(GUI::ThemeEval::isPopUpType("PopupWidget"));
	EXPECT_FALSE(GUI::ThemeEval::isPopUpType("Checkbox"));
	EXPECT_TRUE(eval.widgetOrder("Unknown").empty());
}

// --- Widgets ------------------------------------------------------------------------

TEST(GuiWidgets, PopUpSelectionByIndexAndTag) {
	GUI::GuiObject boss("boss");
	GUI::PopUpWidget *popUp = new GUI::PopUpWidget(&boss, "boss.popup");
	// 0xFFFFFFFF is the tag reported while nothing is selected.
	EXPECT_EQ(popUp->getSelectedTag(), 0xFFFFFFFFu);
	for (uint32 tag = 0; tag < 6; tag++)
		popUp->appendEntry(Common::U32String(Common::String::format("entry %u", tag)), tag * 10);
	popUp->setSelected(2);
	EXPECT_EQ(popUp->getSelectedTag(), 20u);
	// Out of range (an engine hands on a stored value as it is): nothing selected.
	popUp->setSelected(6);
	EXPECT_EQ(popUp->getSelected(), -1);
	EXPECT_EQ(popUp->getSelectedTag(), 0xFFFFFFFFu);
	popUp->setSelectedTag(50);
	EXPECT_EQ(popUp->getSelected(), 5);
	popUp->setSelectedTag(7);
	// Tag 7 belongs to no entry, and the selection stays at index 5.
	EXPECT_EQ(popUp->getSelected(), 5);
	popUp->clearEntries();
	EXPECT_EQ(popUp->getSelected(), -1);
	EXPECT_EQ(popUp->numEntries(), 0);
}

TEST(GuiWidgets, ContainersOwnTheirChildrenAndFindThemByShortName) {
	GUI::GuiObject boss("dialog");
	auto *container = new GuiTest::TestOptionsWidget(&boss, "GameOptions_Engine", GuiTest::kTarget);
	new GUI::StaticTextWidget(container, "TestOptionsWidget.Label", "Label:");
	// TestOptionsWidget adds two children of its own, so the label is the third.
	EXPECT_EQ(container->getChildren().size(), 3u);
	EXPECT_EQ(container->findWidget(".Box"), container->getChildren()[0]);
	EXPECT_EQ(container->findWidget("Mode"), container->getChildren()[1]);
	EXPECT_EQ(container->findWidget("TestOptionsWidget.Label")->getType(), GUI::Widget::kStaticText);
	// Lookups by the short names .Box and Mode and by the full name succeed; the fragment ox finds
	// nothing.
	EXPECT_EQ(container->findWidget("ox"), nullptr);
	// A child deleted by its engine leaves its container.
	delete container->getChildren()[2];
	EXPECT_EQ(container->getChildren().size(), 2u);
	// Deleting the child leaves the boss alone, which still holds only the container.
	EXPECT_EQ(boss.getChildren().size(), 1u);
	// The rest goes with the boss (the sanitizer build checks for leaks).
}

} // namespace
