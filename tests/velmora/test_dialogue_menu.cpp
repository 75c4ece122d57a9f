// The conversation choice menu: building and wrapping its rows, and choosing
// with the mouse and keys against a scripted delegate.

#include "backend/headless/script.h"

#include "engine_fixture.h"

#include "rooms/dialogue_menu.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Velmora;

// Texts are looked up by textId alone, ignoring the group, and an unknown id gives an empty
// string. At most one choice is redirected. Frames drawn and milliseconds advanced are counted so
// tests can see whether the menu ran.
class ScriptedDelegate : public DialogueMenuDelegate {
public:
	Common::String dialogueMenuText(uint8 group, uint8 textId) const override {
		auto it = texts.find(textId);
		return it == texts.end() ? Common::String() : Common::String(it->second.c_str());
	}
	uint8 redirectDialogueMenuChoice(uint8 level, uint8 menu, uint8 choice) const override {
		return choice == redirectFrom ? redirectTo : choice;
	}
	void advanceDialogueMenu(uint32 elapsedMs) override { advanced += elapsedMs; }
	void drawDialogueMenuFrame() override { drawn++; }
	void presentDialogueMenuFrame(const DialogueMenuState &state) override {}

	std::map<uint8, std::string> texts;
	// With both values at 0xFF every choice comes back unchanged.
	uint8 redirectFrom = 0xFF;
	uint8 redirectTo = 0xFF;
	uint32 advanced = 0;
	uint32 drawn = 0;
};

// Every record built here is available. Only its selectable flag varies.
DialogueChoiceRecord choice(uint8 textId, bool selectable = true) {
	DialogueChoiceRecord r;
	r.isAvailable = 1;
	r.textId = textId;
	r.isSelectable = selectable ? 1 : 0;
	return r;
}

class DialogueMenuTest : public VelmoraTest::HostFixture {
protected:
	void SetUp() override {
		VelmoraTest::HostFixture::SetUp();
		makeEngine(VelmoraTest::fullGame());
		// Text id 4 is empty, which makes a choice using it unshowable. The records cover every
		// level, menu and choice.
		delegate.texts = {{1, "First"}, {2, "Second"}, {3, "Third"}, {4, ""}};
		records.resize(DialogueMenu::kLevels * DialogueMenu::kMenus * DialogueMenu::kChoices);
	}
	/** Puts choices into menu (level 1, menu 2). */
	void offer(std::initializer_list<DialogueChoiceRecord> choices) {
		// The index is (level × 10 + menu) × 7, so level 1, menu 2 begins at record 84. All seven
		// slots are cleared first, so an earlier offer leaves nothing behind.
		uint32 i = (1 * 10 + 2) * 7;
		for (uint32 c = 0; c < 7; c++)
			records[i + c] = DialogueChoiceRecord();
		for (const DialogueChoiceRecord &r : choices)
			records[i++] = r;
	}
	uint8 choose() {
		DialogueMenu menu(engine.get(), &delegate);
		return menu.choose(0, records, 1, 2);
	}
	static Common::Event mouse(Common::EventType type, int x, int y) {
		Common::Event e;
		e.type = type;
		e.mouse = Common::Point((int16)x, (int16)y);
		return e;
	}
	static Common::Event key(Common::KeyCode code) {
		Common::Event e;
		e.type = Common::EVENT_KEYDOWN;
		e.kbd.keycode = code;
		return e;
	}
	void script(std::initializer_list<Common::Event> events, uint32 at = 50) {
		InputScript input;
		// Every event gets the same time, `at` ms after now, and the new script replaces any
		// earlier one.
		for (const Common::Event &e : events)
			input.add(system->getMillis() + at, e);
		system->setInputScript(input);
	}
	/** Screen y inside row `row` of `rows` rows. */
	static int rowY(uint8 row, uint8 rows) { return 468 - 21 * (rows - row) + 5; }

	ScriptedDelegate delegate;
	Common::Array<DialogueChoiceRecord> records;
};

TEST_F(DialogueMenuTest, FewerThanTwoSelectableChoicesAnswerAtOnce) {
	// With one selectable choice the menu returns its slot index, 2, not its text id, and draws
	// nothing. With none it returns 0xFF.
	offer({DialogueChoiceRecord(), choice(2, false), choice(3)});
	EXPECT_EQ(choose(), 2);
	EXPECT_EQ(delegate.drawn, 0u);
	// A choice whose text is empty shows nothing and cannot be picked.
	offer({choice(4), choice(2, false), choice(3)});
	EXPECT_EQ(choose(), 2);
	EXPECT_EQ(delegate.drawn, 0u);
	offer({choice(4), choice(4)});
	EXPECT_EQ(choose(), 0xFF);
}

TEST_F(DialogueMenuTest, OutOfRangeMenusAndMissingRecordsChooseNothing) {
	DialogueMenu menu(engine.get(), &delegate);
	uint8 selectable = 0;
	// Level 10 and menu 10 are out of range. A three-record array is too short for level 1. With a
	// null engine choose returns 0xFF.
	EXPECT_FALSE(menu.build(0, records, 10, 0, selectable));
	EXPECT_FALSE(menu.build(0, records, 0, 10, selectable));
	Common::Array<DialogueChoiceRecord> few(3);
	EXPECT_FALSE(menu.build(0, few, 1, 0, selectable));
	EXPECT_EQ(DialogueMenu(nullptr, &delegate).choose(0, records, 0, 0), 0xFF);
}

TEST_F(DialogueMenuTest, LongTextsWrapAtTheLastSpaceAndRowsStopAtTen) {
	std::string text;
	for (int i = 0; i < 60; i++)
		text += "word ";
	delegate.texts[5] = text;
	delegate.texts[6] = std::string(150, 'x');
	DialogueMenu menu(nullptr, &delegate); // no font: only the character limit
	ASSERT_TRUE(menu.appendWrappedChoiceText(0, Common::String(text.c_str()), true));
	const DialogueMenuState &state = menu.state();
	ASSERT_EQ(state.rowCount, 3);
	for (const DialogueMenuLine &line : state.lines) {
		EXPECT_LE(line.text.size(), 100u);
		EXPECT_NE(line.text.lastChar(), ' ');
		EXPECT_EQ(line.choiceId, 0);
	}
	EXPECT_TRUE(state.lines[0].firstRowOfChoice);
	EXPECT_FALSE(state.lines[1].firstRowOfChoice);
	ASSERT_TRUE(menu.appendWrappedChoiceText(1, Common::String(delegate.texts[6].c_str()), true));
	EXPECT_EQ(state.lines[3].text.size(), 100u); // one long word is cut at the limit
	EXPECT_EQ(state.lines[4].text.size(), 50u);
	// Ten more long texts are offered, but the rows stop at 10.
	for (int i = 0; i < 10; i++)
		menu.appendWrappedChoiceText(2, Common::String(text.c_str()), true);
	EXPECT_EQ(state.rowCount, 10);
}

TEST_F(DialogueMenuTest, HitBandsFollowTheDrawnRows) {
	DialogueMenu menu(nullptr, &delegate);
	menu.appendWrappedChoiceText(0, "a", true);
	menu.appendWrappedChoiceText(1, "b", false);
	menu.appendWrappedChoiceText(2, "c", true);
	const DialogueMenuState &state = menu.state();
	// Three one-row choices occupy y 405 to 425, 426 to 446 and 447 to 467. Rows that are not
	// selectable, and y values outside these bands, give 0xFF.
	EXPECT_EQ(state.rowAt(468 - 63), 0);
	EXPECT_EQ(state.rowAt(468 - 64), 0xFF);
	EXPECT_EQ(state.rowAt(468 - 42), 0xFF); // not selectable
	EXPECT_EQ(state.rowAt(467), 2);
	EXPECT_EQ(state.rowAt(468), 0xFF);
	EXPECT_EQ(state.choiceForLine(1), 0xFF);
	EXPECT_EQ(state.choiceForLine(9), 0xFF);
}

TEST_F(DialogueMenuTest, AClickTakesTheRowUnderItEvenWhenTheMouseMovesOn) {
	offer({choice(1), choice(2), choice(3)});
	// The press lands on row 1 and the cursor then moves to row 2, but the row under the press
	// decides.
	script({mouse(Common::EVENT_LBUTTONDOWN, 100, rowY(1, 3)), mouse(Common::EVENT_MOUSEMOVE, 100, rowY(2, 3))});
	EXPECT_EQ(choose(), 1);
	EXPECT_GT(delegate.drawn, 0u);
}

TEST_F(DialogueMenuTest, ClicksOutsideTheRowsAndEnterWithoutHighlightPickNothing) {
	offer({choice(1), choice(2), choice(3)});
	// A click at y 100, above every row, picks nothing. With the cursor at y 50 nothing is
	// highlighted, so RETURN picks nothing either. Escape ends both menus with 0xFF.
	script({mouse(Common::EVENT_MOUSEMOVE, 100, rowY(0, 3)), mouse(Common::EVENT_LBUTTONDOWN, 100, 100),
	        key(Common::KEYCODE_ESCAPE)});
	EXPECT_EQ(choose(), 0xFF);
	script({mouse(Common::EVENT_MOUSEMOVE, 100, 50), key(Common::KEYCODE_RETURN), key(Common::KEYCODE_ESCAPE)});
	EXPECT_EQ(choose(), 0xFF);
	script({mouse(Common::EVENT_MOUSEMOVE, 100, rowY(2, 3)), key(Common::KEYCODE_SPACE)});
	EXPECT_EQ(choose(), 2);
}

TEST_F(DialogueMenuTest, ARedirectedPickGlidesOntoTheOtherChoice) {
	offer({choice(1), choice(2), choice(3)});
	delegate.redirectFrom = 0;
	delegate.redirectTo = 2;
	script({mouse(Common::EVENT_LBUTTONDOWN, 100, rowY(0, 3))});
	const uint32 start = system->getMillis();
	// The glide to the redirected choice takes at least 1000 ms and leaves the cursor at 468 − 21
	// + 11 = 458, inside row 2 of 3.
	EXPECT_EQ(choose(), 2);
	EXPECT_GE(system->getMillis() - start, 1000u);
	EXPECT_EQ(engine->cursor().position().y, 468 - 21 + 11);

	delegate.redirectTo = 6; // no row shows it: the clicked choice stays
	script({mouse(Common::EVENT_LBUTTONDOWN, 100, rowY(0, 3))});
	EXPECT_EQ(choose(), 0);
}

TEST_F(DialogueMenuTest, QuitEndsTheMenuWithNothing) {
	offer({choice(1), choice(2), choice(3)});
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	script({quit});
	EXPECT_EQ(choose(), 0xFF);
	EXPECT_TRUE(engine->shouldQuit());
}

} // namespace
