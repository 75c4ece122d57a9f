// The dialogue box: names, lines a frame, boxes closed with select, button letters.

#include "engine_fixture.h"

#include "gfx/graphics.h"
#include "logic/logic.h"

#include <string>

namespace {

using namespace GlimmarkTest;
using Glimmark::UI;

const uint16 kSelect = 0x20;
const uint16 kTrigger = 0x100;

class DialogueTest : public StartedEngine {
protected:
	void setText(const std::string &t) {
		text.assign(t.begin(), t.end());
		ui().setScriptText(text.data(), (uint32)text.size(), 0);
	}
	UI &ui() { return *engine->ui(); }
	/** One frame of the dialogue; the text renderer prints what it was given (the box itself is not drawn). */
	bool frame(uint16 speaker, uint16 pad = 0) {
		const bool done = ui().displayDialog(speaker, 0, pad | kTrigger);
		engine->gfx()->updateText();
		return done;
	}
	/** Frames until the box waits for select; their number, or -1. */
	int untilWaiting(uint16 speaker) {
		for (int n = 1; n < 200; n++) {
			frame(speaker);
			if (ui().dialogState() == 5)
				return n;
		}
		return -1;
	}
	/** The characters of the last print job, behind its 9-byte header. */
	std::string printed() const {
		const byte *job = engine->ui()->dialogPrintJob() + 9;
		std::string out;
		while (*job != 0xFF)
			out += (char)*job++;
		return out;
	}
	Bytes text;
};

TEST_F(DialogueTest, LinesPrintOneAFrameThenSelectClosesTheBox) {
	setText("AB\xF2"
	        "CD\xF2"
	        "EF\xFF");
	ASSERT_GT(untilWaiting(0), 0);
	EXPECT_EQ(printed(), "EF");
	EXPECT_FALSE(frame(0)) << "waits for select";
	EXPECT_FALSE(frame(0, kSelect));
	EXPECT_TRUE(frame(0));
	EXPECT_EQ(ui().dialogState(), -1);
}

TEST_F(DialogueTest, AFullBoxContinuesInTheNextOne) {
	std::string t;
	for (int n = 0; n < 8; n++)
		t += std::string(1, (char)('a' + n)) + "\xF2";
	setText(t + "i\xFF");
	ASSERT_GT(untilWaiting(0), 0);
	EXPECT_EQ(printed(), "g") << "seven lines fill the box";
	frame(0, kSelect);
	ASSERT_GT(untilWaiting(0), 0);
	EXPECT_EQ(printed(), "i");
	frame(0, kSelect);
	EXPECT_TRUE(frame(0));
}

TEST_F(DialogueTest, ButtonLettersFollowTheLayout) {
	struct Case {
		int16 conf;
		const char *letters;
	} cases[] = {{0, "ABC"}, {3, "CAB"}, {4, "CBA"}, {7, "ABC"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.conf);
		ui()._controllerLayout = c.conf;
		setText("\xEC\xEE\xF0\xFF");
		ASSERT_GT(untilWaiting(0), 0);
		EXPECT_EQ(printed(), c.letters);
		frame(0, kSelect);
		frame(0);
	}
}

TEST_F(DialogueTest, ALongSpeakerNameIsCut) {
	// The fixture's name table points at 0x11 bytes without an end code.
	setText("x\xFF");
	for (int n = 0; n < 20 && ui().dialogState() != 3; n++)
		frame(2);
	const byte *job = ui().dialogPrintJob();
	EXPECT_EQ(job[8], 1) << "the colour in the name's first byte";
	EXPECT_EQ(printed(), std::string(24, '\x11'));
}

TEST_F(DialogueTest, ATextOutsideTheScriptIsRefused) {
	setText("");
	ui().setScriptText(nullptr, 0, 0);
	std::string message;
	for (int n = 0; n < 20 && message.empty(); n++)
		message = fatalMessage([&] { frame(0); });
	EXPECT_EQ(message, "printDialogStringBody(): Offset 0 is out of bounds (data size 0)");
}

} // namespace
