// The verbs tab: building it line by line, moving the highlight, paging and answering.

#include "engine_fixture.h"
#include "ui_fixture.h"
#include "script_fixture.h"

#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::UI;

const uint16 kUp = Glimmark::kPadUp;
const uint16 kDown = Glimmark::kPadDown;
// Pad bits the interface reads as cancel and select in these tests.
const uint16 kCancel = 0x10;
const uint16 kSelect = 0x20;

class VerbsTabTest : public UITest {
protected:
	/** Offers `count` verbs, verb n's text at offset 4n of the script's texts; `sentence` verbs chosen so far. */
	void offer(int count, int sentence = 0) {
		Glimmark::ScriptEngine *script = engine->script();
		Bytes offers, chosen;
		for (int n = 0; n < count; n++)
			offers.push_back((byte)(4 * n));
		for (int n = 0; n < sentence; n++)
			chosen.push_back(1);
		fillArray(*script, Glimmark::ScriptEngine::kOffers, offers);
		fillArray(*script, Glimmark::ScriptEngine::kSentence, chosen);
		// 0x100 bytes of 0xFF, with verb n's letter at offset 4n.
		text.assign(0x100, 0xFF);
		for (int n = 0; n < count; n++)
			text[4 * n] = (byte)('A' + n);
		// Must come after the arrays are filled, so the interface builds the tab from this offer.
		ui().setScriptText(text.data(), (uint32)text.size(), 0);
	}
	Bytes text;
};

TEST_F(VerbsTabTest, EightVerbsArePagedAndTheSecondPageAnswersPastTheFirst) {
	offer(8);
	settle();
	// Page 1 shows six verbs (highlights 0 to 5). Down from 5 moves to page 2 at highlight 1, past
	// the line that leads to the next page.
	EXPECT_EQ(ui().page(), 1);
	EXPECT_EQ(ui().hilite(), 0);
	for (int n = 1; n <= 5; n++) {
		press(kDown);
		EXPECT_EQ(ui().hilite(), n);
	}
	press(kDown);
	EXPECT_EQ(ui().page(), 2) << "the \"more\" line is skipped";
	EXPECT_EQ(ui().hilite(), 1);
	press(kDown);
	EXPECT_EQ(ui().hilite(), 2);
	// Highlight 2 on page 2 is verb 7, and the answer is that verb plus one.
	EXPECT_EQ(answer(kSelect), 8);
	EXPECT_EQ(ui()._lastVerb, 7);
}

TEST_F(VerbsTabTest, UpFromTheTopWraps) {
	struct Case {
		int offers;
		int page, hilite;
	} cases[] = {{4, 0, 3}, {7, 0, 6}, {8, 2, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offers);
		// Clearing the last verb makes each case start with the highlight at the top.
		ui()._lastVerb = 0;
		offer(c.offers);
		settle();
		press(kUp);
		EXPECT_EQ(ui().page(), c.page);
		EXPECT_EQ(ui().hilite(), c.hilite);
		// Answering closes the question so the next case starts from a fresh offer.
		answer(kSelect);
	}
}

TEST_F(VerbsTabTest, CancelAndTheSingleVerb) {
	offer(3);
	settle();
	ASSERT_FALSE(frame(kCancel));
	EXPECT_EQ(ui()._result, 0) << "nothing to cancel with an empty sentence";
	ASSERT_FALSE(frame(kUp | kSelect));
	EXPECT_EQ(ui()._result, 0) << "two buttons at once are no command";
	// With one verb already in the sentence, cancel answers 0xFF.
	offer(3, 1);
	EXPECT_EQ(answer(kCancel), 0xFF);

	offer(1);
	settle();
	// With a single verb there is nowhere to move, so the highlight stays at 0.
	press(kDown);
	EXPECT_EQ(ui().hilite(), 0);
	EXPECT_EQ(answer(kSelect), 1);
}

TEST_F(VerbsTabTest, AVerbOutsideTheScriptIsRefused) {
	offer(2);
	// Only 2 bytes of text are declared, so verb 1's text at offset 4 lies outside it.
	ui().setScriptText(text.data(), 2, 0);
	std::string message;
	for (int n = 0; n < 10 && message.empty(); n++)
		message = fatalMessage([&] { frame(); });
	EXPECT_EQ(message, "drawVerb(): Offset 4 is out of bounds (data size 2)");
}

TEST_F(VerbsTabTest, SavingIsOfferedWhileTheTabWaits) {
	offer(2);
	EXPECT_FALSE(ui().canSaveHere());
	settle();
	// Saving is offered only once the tab is settled and waiting. Text input mode withdraws the
	// offer.
	EXPECT_TRUE(ui().canSaveHere());
	ui()._textInputMode = 1;
	EXPECT_FALSE(ui().canSaveHere());
}

} // namespace
