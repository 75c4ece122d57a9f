// The engine object: construction, restart, start-up and the hand-over to
// the part dispatcher.

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"

#include "console.h"
#include "support/warning_capture.h"
#include "story_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

// Adds nothing to EngineFixture and only gives these engine tests their own suite name.
class TovikEngineTest : public EngineFixture {};

// Each field is first moved away from its new-game value, so the checks below pass only if
// restart() really resets it: verb 1, no hovered verb (-1), cursor shown, object images back to
// their start values, talk speed 0 and part 900.
TEST_F(TovikEngineTest, RestartGivesANewGame) {
	Tovik::TovikEngine &e = makeEngine();
	e._currentAction.verb = 5;
	e._hoverVerb = 3;
	e._cursorVisible = false;
	e._objectImages[0] = 99;
	e._gameState.talkSpeed = 4;
	e.restart();
	EXPECT_EQ(e._currentAction.verb, 1);
	EXPECT_EQ(e._hoverVerb, -1);
	EXPECT_TRUE(e._cursorVisible);
	EXPECT_EQ(e._objectImages[0], 1);
	EXPECT_EQ(e._objectImages[35], 3);
	EXPECT_EQ(e._gameState.talkSpeed, 0);
	EXPECT_EQ(e._currentPart, 900);
	EXPECT_EQ(e._roomClickFix.yLimit, 143);
	EXPECT_EQ(e._roomScriptState.part34Flag, 1);
	// The tail pointer must sit 10500 elements past the start of the first frame buffer.
	EXPECT_EQ(e._tovikFramesTail, e._tovikFrames[0] + 10500);
}

// Only edition 3 gets the two floppy fonts; editions 0-2, 4 and 5 use _cdFont for both dialogue
// and sentences, and the streamed edition names the failing case.
TEST_F(TovikEngineTest, EditionChoosesTheFonts) {
	for (int edition : {0, 1, 2, 3, 4, 5}) {
		Tovik::TovikEngine &e = makeEngine(edition);
		if (edition == 3) {
			EXPECT_EQ(e._dialogueFont, &e._floppyDialogueFont);
			EXPECT_EQ(e._sentenceFont, &e._floppySentenceFont);
		} else {
			EXPECT_EQ(e._dialogueFont, &e._cdFont) << edition;
			EXPECT_EQ(e._sentenceFont, &e._cdFont) << edition;
		}
	}
}

TEST_F(TovikEngineTest, RunStartsUpAndEndsOnAQuitInTheIntro) {
	TableFileBuilder game = standardGame();
	addLaterParts(game, 0);
	writeGame(game, 10);
	Tovik::TovikEngine &e = makeEngine();
	QuitAtOnce quit;
	// Passing false leaves the source owned by the test, so it must be unregistered before it goes
	// out of scope.
	g_system->getEventManager()->registerSource(&quit, false);
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	g_system->getEventManager()->unregisterSource(&quit);
	// The quit ends the run in the intro with part 255, and start-up has already loaded the verbs,
	// object names, dialogue lines, prepositions and inventory, and set talk speed 3.
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_EQ(e._gameState.talkSpeed, 3);
	EXPECT_EQ(e._dialogueState.phase, 5);
	EXPECT_STREQ(e._verbsName[2], "Look");
	EXPECT_STREQ(e._globalObjectNames[3], "object 3");
	EXPECT_STREQ(e._globalDialogueTexts[249], "Line 249");
	EXPECT_STREQ(e._verbPrepositions[1], "to");
	EXPECT_EQ(e._inventoryInfo.count(), 3);
	EXPECT_FALSE(e.midiPlayer());
}

// The floppy edition with the Adlib flag loads its own verb texts and sentence colours and, unlike
// the default start-up, gets a MIDI player.
TEST_F(TovikEngineTest, FloppyEditionLoadsItsOwnTexts) {
	Tovik::TovikEngine &e = startEngine(3, Tovik::kGameFlagAdlib);
	EXPECT_STREQ(e._verbsName[1], "Verb");
	EXPECT_EQ(e._floppySentenceColors[2], 0xF3);
	EXPECT_TRUE(e.midiPlayer());
}

TEST_F(TovikEngineTest, FloppyMainTextsAreChecked) {
	struct Case {
		size_t size;
		uint8 badLength;
		const char *message;
	};
	// Each case gives a buffer size, a first byte and the expected fatal message, or nullptr when
	// decoding must succeed; for example 2234 + 102 * 301 = 32936 bytes is rejected, as is 2337,
	// while 2336 passes unless its first length byte is 7.
	const Case cases[] = {{2336, 0, nullptr},
	                      {2337, 0, "Invalid main text resource"},
	                      {2234 + 102 * 301, 0, "Invalid main text resource"},
	                      {2336, 7, "Invalid text length in the floppy text table"}};
	Tovik::TovikEngine &e = makeEngine(3);
	for (const Case &c : cases) {
		Bytes data(c.size, 0);
		data[0] = c.badLength;
		try {
			e.decodeMainTexts(data.data(), (int)data.size());
			// Reaching this line means no exception was thrown, which is correct only when the
			// case expects no message.
			EXPECT_EQ(c.message, nullptr) << c.size;
		} catch (const Common::FatalError &err) {
			// ASSERT_NE ends the test here if an error was thrown for a case that should have
			// decoded.
			ASSERT_NE(c.message, nullptr) << err.what();
			EXPECT_STREQ(err.what(), c.message);
		}
	}
}

TEST_F(TovikEngineTest, CdMainTextLengthsBelowTheOffsetAreEmptyAndAreBounded) {
	Tovik::TovikEngine &e = makeEngine();
	Bytes data = mainTexts();
	data[0] = 0x20;     // length 0 after the text offset
	data[2 * 7] = 0x1F; // below the offset: an empty text
	data[4 * 7] = 0x1F + 0x20 + 7; // longer than the record: bounded by it
	e.decodeMainTexts(data.data(), (int)data.size());
	EXPECT_STREQ(e._verbPrepositions[0], "");
	EXPECT_STREQ(e._verbPrepositions[1], "");
	// A length past its 7-byte record is cut to the record, so at most 6 characters remain.
	EXPECT_LE(strlen(e._verbPrepositions[2]), 6u);
}

TEST_F(TovikEngineTest, ConsoleCommands) {
	Tovik::TovikEngine &e = startEngine();
	Tovik::Console console(&e);
	std::string out;
	console.setOutput([&](const char *text) { out += text; });
	// Clears the captured output before each command and returns the keep flag, which a command
	// sets to false to close the console.
	auto run = [&](std::vector<const char *> argv) {
		out.clear();
		bool keep = true;
		console.handleCommand((int)argv.size(), argv.data(), keep);
		return keep;
	};
	EXPECT_TRUE(run({"test"}));
	EXPECT_EQ(out, "Test\n");
	EXPECT_TRUE(run({"fast_mode", "16"}));
	// Factor 16 is the largest accepted and gives 1 ms per tick; 17 is rejected.
	EXPECT_EQ(out, "Speed factor 16 (1 ms per tick)\n");
	EXPECT_TRUE(run({"fast_mode", "17"}));
	EXPECT_EQ(out, "Invalid factor '17' (valid range 1-16)\n");
	for (const char *bad : {"0", "1000", "abc", "12x"}) {
		EXPECT_TRUE(run({"room", bad}));
		EXPECT_EQ(out, std::string("Invalid state code '") + bad + "'\n");
	}
	// A valid room code switches the part at once and closes the console.
	EXPECT_FALSE(run({"room", "120"}));
	EXPECT_EQ(e._currentPart, 120);
	EXPECT_TRUE(run({"give", "5"}));
	EXPECT_EQ(out, "Added object 5 to the inventory\n");
	// Object 5 is now held, so the same give is refused.
	EXPECT_TRUE(run({"give", "5"}));
	EXPECT_EQ(out, "Cannot add object 5 (valid IDs are 1-36, and it must not already be held)\n");
	for (const char *bad : {"200", "-1", "x7"}) {
		EXPECT_TRUE(run({"action", bad}));
		EXPECT_EQ(out, std::string("Invalid action code '") + bad + "' (valid range 0-199)\n");
	}
	// No room runs: the part's action slot is empty and the command refuses.
	EXPECT_TRUE(run({"action", "150"}));
	EXPECT_EQ(out, "No handler for action 150 here\n");
}

} // namespace
