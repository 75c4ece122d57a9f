// The virtual keyboard and the flashlight: walks over a layout map, typing,
// erasing, matching the typed text, and the light moving over its field.

#include "engine_fixture.h"
#include "ui_fixture.h"
#include "script_fixture.h"

#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"

#include <string>
#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::MemMapping;
using Glimmark::UI;

// Pad words as the keyboard reads them: the directions come from the engine's constants, and
// cancel, select and start are the mapped button bits 0x10, 0x20 and 0x80.
const uint16 kUp = Glimmark::kPadUp;
const uint16 kDown = Glimmark::kPadDown;
const uint16 kLeft = Glimmark::kPadLeft;
const uint16 kRight = Glimmark::kPadRight;
const uint16 kCancel = 0x10;
const uint16 kSelect = 0x20;
const uint16 kStart = 0x80;

/**
 * The digits keyboard, six cells a row; the cursor starts on index 45 ('2').
 * Row 7: 43 wall, 44 '1', 45 '2', 46 gap, 47 '3'. Row 8: 50 end, 51 erase,
 * 52 a step right, 53 '4'. Row 6: 39 a step up that leads to the wall of row 5.
 */
Bytes digitsMap() {
	// Six columns by nine rows, so an index is row * 6 + column: the start key 45 is row 7, column
	// 3. Zero cells act as walls.
	Bytes map(6 * 9, 0);
	map[44] = '1';
	map[45] = '2';
	map[46] = 1;
	map[47] = '3';
	map[50] = 8;
	map[51] = 9;
	map[52] = 2;
	map[53] = '4';
	map[39] = 5;
	return map;
}

class KeyboardTest : public UITest {
protected:
	// Starts the engine, then writes the digits map into MEM_UIDATA_01 and a fixed byte sequence
	// into MEM_UIDATA_05 before any test offers texts.
	void SetUp() override {
		StartedEngine::SetUp();
		pokeSubcode(*engine, MemMapping::MEM_UIDATA_01, digitsMap());
		pokeSubcode(*engine, MemMapping::MEM_UIDATA_05, {0xFC, 0, 0xF9, 1, 0xFB, 0, 0, 0xFE, 1, 0xFF});
		// The keyboards' palette events change nothing.
		pokeSubcode(*engine, 0x11382, Bytes(0x18, 0));
	}
	/** Offers the texts, each ending with 0xFF. */
	void offer(const std::vector<std::string> &texts) {
		// Each offer entry is the byte offset of its text within `text`, cast to a byte, so the
		// offsets must stay under 256: {"9", "12"} gives offsets 0 and 2 over "9\xFF12\xFF". The
		// buffer is a member so it stays alive across the frames that follow setScriptText.
		text.clear();
		Bytes offers;
		for (const std::string &t : texts) {
			offers.push_back((byte)text.size());
			text.insert(text.end(), t.begin(), t.end());
			text.push_back(0xFF);
		}
		fillArray(*engine->script(), Glimmark::ScriptEngine::kOffers, offers);
		fillArray(*engine->script(), Glimmark::ScriptEngine::kSentence, {});
		ui().setScriptText(text.data(), (uint32)text.size(), 0);
	}
	/** Nine offers of digits, `answers` first. */
	void offerDigits(std::vector<std::string> answers) {
		// Filler offers "99" bring the count to nine, the count that opens the digits keyboard.
		while (answers.size() < 9)
			answers.push_back("99");
		offer(answers);
	}
	/** Presses each pad word in turn, letting the keyboard settle after each. */
	void type(const std::vector<uint16> &pads) {
		for (uint16 pad : pads)
			press(pad);
	}
	std::string typed() {
		std::string out;
		// Reads the 18 cells of the input line and skips zero cells, so an erased cell leaves no
		// mark in the string.
		for (int i = 0; i < 18; i++)
			if (ui().typed()[i])
				out += (char)ui().typed()[i];
		return out;
	}
	Bytes text;
};

TEST_F(KeyboardTest, NineOffersOpenTheDigitsKeyboardAtItsStartKey) {
	offerDigits({"12"});
	settle();
	EXPECT_EQ(ui()._verbInterfaceMode, 2);
	EXPECT_EQ(ui()._inputLineLength, 10);
	EXPECT_EQ(ui().kbdIndex(), 45);
	// The cursor object 0x3F is placed from the key's cell: parameter 3 is 0xC0 plus 8 per column,
	// 3 * 8 + 0xC0 for column 3.
	EXPECT_EQ(engine->gfx()->getAnimParameter(0x3F, 3), 3 * 8 + 0xC0);
	EXPECT_EQ(engine->gfx()->getAnimParameter(0x3F, 4), 0x87 + 8 * 8);
	EXPECT_FALSE(ui().canSaveHere());
}

// Traces from the start key 45: right meets the gap at 46 and lands on 47; left twice stops at 44
// because 43 is a wall; down is 45 + 6 = 51; a further down would be 57, past the 54 cells. After
// each case Start closes the keyboard, so the next case reopens it at 45.
TEST_F(KeyboardTest, MovesFollowTheLayoutMap) {
	const struct {
		const char *what;
		std::vector<uint16> pads;
		int index;
	} cases[] = {
	    {"a gap is jumped over", {kRight}, 47},
	    {"left to the next key", {kLeft}, 44},
	    {"a wall keeps the cursor", {kLeft, kLeft}, 44},
	    {"down to the erase key", {kDown}, 51},
	    {"a step right after the move", {kDown, kRight}, 53},
	    {"a step up that meets a wall", {kUp}, 45},
	    {"off the map's bottom is a wall", {kDown, kDown}, 51},
	    {"a wall at the row's end", {kRight, kRight}, 47},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		offerDigits({"12"});
		settle();
		type(c.pads);
		EXPECT_EQ(ui().kbdIndex(), c.index);
		ui()._selectMode = 0;
		answer(kStart);
	}
}

// First case: left to 44 types '1', right to 45 types '2', then down to 51 and left to the end key
// 50, whose Select enters "12", offer 2. Typing "222" matches nothing, so the first offer is
// taken.
TEST_F(KeyboardTest, TypedDigitsAnswerTheMatchingOffer) {
	const struct {
		const char *what;
		std::vector<uint16> pads;
		uint16 enter;
		int answer;
	} cases[] = {
	    {"one then two, then the end key", {kLeft, kSelect, kRight, kSelect, kDown, kLeft}, kSelect, 2},
	    {"two then three, then Start", {kSelect, kRight, kSelect}, kStart, 3},
	    {"nothing typed matches a space", {}, kStart, 4},
	    {"no match answers the first", {kSelect, kSelect, kSelect}, kStart, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		offerDigits({"9", "12", "23", " "});
		settle();
		type(c.pads);
		EXPECT_EQ(answer(c.enter), c.answer);
		EXPECT_EQ(ui()._verbInterfaceMode, 0);
		EXPECT_EQ(ui()._inputLineLength, 0);
	}
}

// The line holds 10 cells, so eleven presses of '2' fill it and the cursor stops on the last cell,
// where the '3' then overwrites.
TEST_F(KeyboardTest, TheLineEndsAtItsLastCellAndEraseStepsBack) {
	offerDigits({"12"});
	settle();
	press(kCancel);
	EXPECT_EQ(typed(), "") << "erasing an empty line does nothing";
	EXPECT_EQ(ui().inputCursor(), 0);
	for (int n = 0; n < 11; n++)
		press(kSelect);
	press(kRight);
	press(kSelect);
	EXPECT_EQ(typed(), "2222222223") << "the tenth cell is replaced";
	EXPECT_EQ(ui().inputCursor(), 9);
	press(kCancel);
	EXPECT_EQ(typed(), "222222222");
	press(kCancel);
	EXPECT_EQ(typed(), "22222222");
	EXPECT_EQ(ui().inputCursor(), 8);
	// The erase key acts like the cancel button.
	type({kLeft, kDown, kSelect});
	EXPECT_EQ(typed(), "2222222");
}

TEST_F(KeyboardTest, ALineOfSpacesIsShownAsTypedAndAnswersAsOneSpace) {
	Bytes map = digitsMap();
	map[45] = ' ';
	pokeSubcode(*engine, MemMapping::MEM_UIDATA_01, map);
	const struct {
		const char *what;
		int spaces;
		std::string shown;
	} cases[] = {
	    {"nothing typed", 0, " \xFF"},
	    {"one space", 1, " \xFF"},
	    {"three spaces", 3, "   \xFF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		offerDigits({"9", "  ", " "});
		settle();
		for (int n = 0; n < c.spaces; n++)
			press(kSelect);
		if (c.spaces) {
			// The test reads the reprinted line from byte 9 of the dialog print job, up to its
			// 0xFF end.
			const byte *line = ui().dialogPrintJob() + 9;
			EXPECT_EQ(std::string((const char *)line, c.shown.size()), c.shown) << "the reprinted line";
		}
		EXPECT_EQ(answer(kStart), 3) << "spaces only answer as one space";
	}
}

// With select mode 1 the typed '3' answers the first question with offer 3, and select mode 2
// keeps the keyboard open, so the next offers, "1" and "3", are matched against the same text,
// giving offer 2 and resetting both modes.
TEST_F(KeyboardTest, AFirstLetterAnswerAnswersTheNextQuestionExactly) {
	offerDigits({"9", "12", "3"});
	ui()._selectMode = 1;
	settle();
	type({kRight, kSelect});
	EXPECT_EQ(answer(kStart), 3) << "3 is in the text of offer 3";
	EXPECT_EQ(ui()._selectMode, 2);
	EXPECT_EQ(ui()._verbInterfaceMode, 2);
	offer({"1", "3"});
	int result = -1;
	for (int n = 0; n < 50 && result < 0; n++)
		if (frame())
			result = ui()._result;
	EXPECT_EQ(result, 2) << "the typed 3 equals offer 2";
	EXPECT_EQ(ui()._selectMode, 0);
	EXPECT_EQ(ui()._verbInterfaceMode, 0);
}

TEST_F(KeyboardTest, TheFlashlightMovesWithinItsFieldAndReportsItsZone) {
	// 36 by 20 zone cells, each holding its index modulo 251, so the reported zone tells the cells
	// apart.
	Bytes zones(36 * 20);
	for (size_t i = 0; i < zones.size(); i++)
		zones[i] = (byte)(i % 251);
	pokeSubcode(*engine, MemMapping::MEM_UIDATA_00, zones);
	offer({"A", "B"});
	ui().setVerbInterfaceMode(1);
	for (int n = 0; n < 120; n++)
		frame(0, kCancel | kRight | kDown);
	// Positions are 16.16 fixed point, so >> 16 gives whole pixels; after 120 frames the light has
	// stopped at 68 and 36, the lower-right limits of its field.
	EXPECT_EQ(ui().flashlightX() >> 16, 68) << "the right edge lies just below 69";
	EXPECT_EQ(ui().flashlightY() >> 16, 36);
	EXPECT_EQ(engine->gfx()->getAnimParameter(0, 13), 3) << "the verb cursor is hidden while the light moves";
	for (int n = 0; n < 150; n++)
		frame(0, kCancel | kLeft | kUp);
	EXPECT_EQ(ui().flashlightX() >> 16, -70);
	EXPECT_EQ(ui().flashlightY() >> 16, -38);
	EXPECT_EQ(ui()._flashlightPad, kCancel | kLeft | kUp);
	frame(kSelect, kCancel);
	EXPECT_EQ(ui()._result, 0) << "a held cancel button blocks the verbs";
	frame();
	EXPECT_EQ(ui()._flashlightZone, (byte)((0 * 36 + 0) % 251));
	for (int n = 0; n < 20; n++)
		frame(0, kCancel | kRight);
	frame();
	// Twenty frames of right moved the light from -70 to -30, 2 pixels a frame; the zone is then
	// row (-38 + 40) / 4 = 0, column (-30 + 72) / 4 = 10, cell 10.
	EXPECT_EQ(ui()._flashlightZone, (byte)((((-38 + 40) / 4) * 36 + (-30 + 72) / 4) % 251));
	EXPECT_EQ(fatalMessage([&] { ui().moveFlashLight(1, 1); }), "moveFlashLight(): Invalid parameters");
	EXPECT_EQ(fatalMessage([&] { ui().moveFlashLight(0, 0); }), "moveFlashLight(): Assertion failed: offsY != 0");
}

} // namespace

namespace {

// The letters map is 26 columns by 7 rows: 'A' at 27 and 'B' at 28 sit in row 1, columns 1 and 2,
// and the images area gives cell 28 the image 0x33.
TEST_F(KeyboardTest, TheLettersKeyboardShowsItsKeysAndWaitsForTheEnterAnimation) {
	Bytes map(26 * 7, 0);
	map[27] = 'A';
	map[28] = 'B';
	pokeSubcode(*engine, MemMapping::MEM_UIDATA_02, map);
	Bytes images(26 * 7, 0);
	images[28] = 0x33;
	pokeSubcode(*engine, MemMapping::MEM_UIDATA_03, images);
	offer({"A", "B", "AB", "C", "D", "E", "F", "G", "H"});
	settle();
	EXPECT_EQ(ui()._verbInterfaceMode, 3);
	EXPECT_EQ(ui()._inputLineLength, 17);
	EXPECT_EQ(ui().kbdIndex(), 27);
	type({kRight});
	ASSERT_FALSE(frame(kSelect));
	ASSERT_FALSE(frame());
	EXPECT_EQ(engine->gfx()->getAnimParameter(0x3E, 16), 0x33) << "the pressed key's image";
	settle();
	EXPECT_EQ(typed(), "B");
	ASSERT_FALSE(frame(kStart));
	for (int n = 0; n < 10; n++)
		ASSERT_FALSE(frame()) << "the answer waits for the enter animation";
	// Setting parameter 13 of object 0x3E to 3 lets the waiting answer through; the frames before
	// it return no result.
	engine->gfx()->setAnimParameter(0x3E, 13, 3);
	int result = -1;
	for (int n = 0; n < 50 && result < 0; n++)
		if (frame())
			result = ui()._result;
	EXPECT_EQ(result, 2);
}

TEST_F(KeyboardTest, TheScriptsInputCompletesAtTheLengthItsFirstCharacterAsks) {
	// The key objects are numbered by the low five bits of the character: '2' & 0x1F is 0x12,
	// object 18.
	pokeSubcode(*engine, MemMapping::MEM_UIDATA_04, {0, 0, 2, 0});
	offerDigits({"2", "22"});
	ui()._textInputMode = 1;
	settle();
	press(kSelect);
	EXPECT_EQ(engine->gfx()->getAnimParameter('2' & 0x1F, 13), 0) << "the key's own object is shown pressed";
	EXPECT_EQ(typed(), "2");
	// With text input mode 1, the Select that types the second '2' also completes "22" and answers
	// offer 2.
	EXPECT_EQ(answer(kSelect), 2) << "the second 2 completes the line";
	EXPECT_EQ(ui()._textInputMode, 0);
}

} // namespace
