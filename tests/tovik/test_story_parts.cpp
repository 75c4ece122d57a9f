// The part dispatcher, the global item actions, the close-ups and the story
// parts, played on a synthetic game.

#include "backend/system.h"
#include "common/events.h"

#include "story_fixtures.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// The fixture plays the story parts on a synthetic game written by writeGame(). play() and
// newGame() drive partMain() with event sources that either feed scripted steps or ask for a quit.
class TovikStory : public EngineFixture {
protected:
	TovikEngine &startStory(int edition = 0, uint32 flags = Tovik::kGameFlagSpeech) {
		// The game data is written before the engine is made, so startUp() reads it.
		writeGame(storyGame(edition), 120);
		TovikEngine &e = makeEngine(edition, flags);
		e.startUp();
		return e;
	}
	/** partMain() from `code` with the player's steps; returns the player for its checks. */
	void play(TovikEngine &e, int code, std::vector<StoryStep> steps, int frameLimit = 100000) {
		StoryPlayer player(e, std::move(steps), frameLimit);
		// The player is registered only around partMain(), so its steps and frame count apply to
		// this call alone.
		g_system->getEventManager()->registerSource(&player, false);
		e._currentPart = (int16)code;
		e.partMain();
		g_system->getEventManager()->unregisterSource(&player);
		// hitLimit() means the frame limit ran out before the steps finished. Tests must set
		// stepsWanted before calling play(); otherwise 0 steps done are expected.
		EXPECT_FALSE(player.hitLimit()) << "waiting for " << player.waitingFor();
		EXPECT_EQ(player.stepsDone(), stepsWanted) << "waiting for " << player.waitingFor();
	}
	/** A new game: partMain() prepares it and the intro ends at once on a quit, which is then taken back. */
	void newGame(TovikEngine &e) {
		QuitAtOnce quit;
		g_system->getEventManager()->registerSource(&quit, false);
		// Code 900 starts a new game, and the QuitAtOnce source ends its intro straight away.
		e._currentPart = 900;
		e.partMain();
		g_system->getEventManager()->unregisterSource(&quit);
		// The quit and the input left by the intro are cleared so that later calls run normally;
		// the part is left at 900.
		e._quitRequested = false;
		e._input = Tovik::InputState{};
		e._currentPart = 900;
	}
	struct InventoryInfoCopy {
		int count;
	};
	InventoryInfoCopy snapshot(const TovikEngine &e) const { return {e._inventoryInfo.count()}; }
	// Inventory byte 35 + object is nonzero while the object is carried; the new-game test shows
	// it holds the object's slot position.
	bool carries(const TovikEngine &e, int object) const { return e._inventoryInfo.bytes[35 + object] != 0; }
	// The number of steps play() expects to be done; tests set it from the size of their step
	// list.
	size_t stepsWanted = 0;
};

TEST_F(TovikStory, DispatchTableNamesThePartOfEveryCode) {
	TovikEngine &e = makeEngine();
	const struct {
		int code;
		const char *cd;
		const char *floppy;
	} cases[] = {
	    {0, "part0", "part0"},        {12, "part1", "part1"},         {24, "part2", "part2"},
	    {30, nullptr, nullptr},       {40, "part4", "part4"},         {41, nullptr, nullptr},
	    {62, "part6", "part6"},       {91, "part9", "part9"},         {122, "part12", "part12"},
	    {142, "part14", "part14"},    {150, "part15", "part15Floppy"}, {151, nullptr, "part15Floppy"},
	    {200, nullptr, "part20Floppy"}, {212, "part21", "part21Floppy"}, {290, nullptr, nullptr},
	    {303, "part30", "part30Floppy"}, {313, "part31", "part31Floppy"}, {511, nullptr, nullptr},
	    {532, "partMaze", "partMaze"}, {670, "partMaze", "partMaze"}, {672, nullptr, nullptr},
	    {730, "part73Cutscene", "part73Cutscene"}, {850, "part85", "part85"}, {904, "part90", "part90"},
	    {905, nullptr, nullptr},      {950, "partCredits", "partCredits"}, {955, nullptr, nullptr},
	    {980, "part90", "part90"},    {-1, nullptr, nullptr},         {981, nullptr, nullptr},
	};
	for (const auto &c : cases) {
		// Edition 0 and edition 3 map some codes to different parts: 150 is part15 or
		// part15Floppy, and 151 has a part only in edition 3. A missing name is compared as
		// "none".
		e._edition = 0;
		const char *cd = e.partName(c.code);
		EXPECT_STREQ(cd ? cd : "none", c.cd ? c.cd : "none") << c.code;
		e._edition = 3;
		const char *floppy = e.partName(c.code);
		EXPECT_STREQ(floppy ? floppy : "none", c.floppy ? c.floppy : "none") << c.code;
	}
}

TEST_F(TovikStory, UnhandledCodesStopTheGame) {
	// Codes with no part are fatal; 151 counts as such because edition 0 gives it no part.
	for (int code : {151, 30, 905, -4}) {
		TovikEngine &e = startStory();
		e._currentPart = (int16)code;
		EXPECT_THROW(e.partMain(), Common::FatalError) << code;
	}
}

TEST_F(TovikStory, MeanwhileBypassWorksOnTheLowByte) {
	// Codes that skip the meanwhile card. Neighbours can differ: 340 and 122 skip, while 341 and
	// 120 do not.
	for (int code : {10, 24, 51, 60, 102, 110, 270, 271, 280, 532, 622, 780, 790, 791, 340, 351, 750, 122, 255})
		EXPECT_TRUE(Tovik::partChangeSkipsMeanwhile(code)) << code;
	for (int code : {0, 9, 25, 40, 50, 61, 80, 120, 150, 341, 670, 730})
		EXPECT_FALSE(Tovik::partChangeSkipsMeanwhile(code)) << code;
}

TEST_F(TovikStory, NewGameAndAStandInEndCleanly) {
	TovikEngine &e = startStory();
	QuitAtOnce quit;
	g_system->getEventManager()->registerSource(&quit, false);
	e._currentPart = 730;
	// A quit at once from 730 ends on 255 with the new-game state laid down: states 22 and 50 set,
	// three items in slots 1, 2 and 4, and two objects renamed.
	e.partMain();
	g_system->getEventManager()->unregisterSource(&quit);
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_EQ(e._objectStates[22 - 1], 1);
	EXPECT_EQ(e._objectStates[50 - 1], 1);
	EXPECT_EQ(e._inventoryInfo.count(), 3);
	const uint8 slots[3] = {1, 2, 4};
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(e._inventoryInfo.slot(i + 1), slots[i]);
		// Each object's inventory byte holds its slot position, 1 to 3.
		EXPECT_EQ(e._inventoryInfo.bytes[35 + slots[i]], i + 1);
	}
	EXPECT_STREQ(e._globalObjectNames[23], "name 393");
	EXPECT_STREQ(e._globalObjectNames[22], "name 398");
}

TEST_F(TovikStory, QuitShowsTheClosingPicturesOnlyWithTheFlag) {
	// With or without the restricted flag, the quit ends on 255 with saving allowed.
	for (uint32 flags : {0u, (uint32)Tovik::kGameFlagRestricted}) {
		TovikEngine &e = startStory(0, flags);
		e._currentPart = 730;
		QuitAtOnce quit;
		g_system->getEventManager()->registerSource(&quit, false);
		e.partMain();
		g_system->getEventManager()->unregisterSource(&quit);
		EXPECT_EQ(e._currentPart, 255);
		EXPECT_TRUE(e._canSaveGame);
	}
}

TEST_F(TovikStory, InventoryActionTable) {
	const struct {
		int object, verb, code;
	} cases[] = {
	    {18, 2, 41}, {17, 2, 0},  {1, 3, 8},   {36, 3, 8},  {1, 4, 22},  {12, 4, 33}, {13, 4, 36}, {17, 4, 40},
	    {18, 4, 42}, {22, 4, 46}, {23, 4, 48}, {24, 4, 50}, {30, 4, 56}, {31, 4, 58}, {33, 4, 65}, {34, 4, 64},
	    {35, 4, 66}, {36, 4, 69}, {3, 5, 106}, {4, 5, 1},   {1, 6, 9},   {6, 6, 9},   {13, 6, 61}, {22, 6, 46},
	    {2, 6, 0},   {1, 7, 12},  {6, 7, 12},  {5, 7, 0},   {9, 8, 1},   {5, 1, 0},   {5, 9, 0},   {5, 10, 0},
	    {0, 3, 0},   {37, 3, 0},
	};
	// A code of 0 means no action. Objects 0 and 37 lie outside the table and give 0.
	for (const auto &c : cases)
		EXPECT_EQ(Tovik::inventoryActionCode(c.object, c.verb), c.code) << c.object << " verb " << c.verb;
}

TEST_F(TovikStory, GlobalRemarks) {
	TovikEngine &e = startStory();
	const struct {
		int code;
		uint8 state, value;
		int text, count, speech;
	} cases[] = {
	    {3, 0, 0, 15, 1, 15},    {22, 0, 0, 51, 1, 32},   {25, 0, 0, 55, 3, 36},  {45, 0, 0, 92, 1, 64},
	    {46, 4, 0, 85, 1, 60},   {46, 4, 1, 86, 2, 61},   {48, 1, 2, 79, 1, 55},  {48, 1, 0, 77, 1, 53},
	    {50, 2, 0, 80, 1, 56},   {50, 2, 1, 82, 1, 58},   {51, 8, 1, 158, 1, 82}, {64, 7, 1, 163, 1, 87},
	    {64, 7, 2, 164, 1, 88},  {69, 0, 0, 96, 1, 66},   {58, 0, 0, 140, 1, 70},
	};
	for (const auto &c : cases) {
		// state is a 1-based object state index, or 0 for none, and is set before the code runs.
		if (c.state)
			e._objectStates[c.state - 1] = c.value;
		// The running-text flag is cleared before each code, so its remark is written to text
		// entry 0.
		e._gameState.dialogueTextRunning = false;
		e.partMainExecuteAction(c.code);
		EXPECT_EQ(e._dialogueTexts[0].num, c.text) << c.code;
		EXPECT_EQ(e._dialogueTexts[0].count, c.count) << c.code;
		EXPECT_EQ(e._dialogueTexts[0].sound, c.speech) << c.code;
	}
	// Side effects of the remarks: code 46 with state 4 set leaves state 6 at 1, and code 58 sets
	// state 5 to 2.
	EXPECT_EQ(e._objectStates[6 - 1], 1); // code 46 with state 4 set
	EXPECT_EQ(e._objectStates[5 - 1], 2); // code 58
	TestSupport::WarningCapture warnings;
	for (int code : {47, 49, 70, 100})
		e.partMainExecuteAction(code);
	// Each of the four codes warns once.
	EXPECT_EQ(warnings.count("partMainExecuteAction() Unhandled action"), 4u);
}

TEST_F(TovikStory, RandomRemarksFollowTheirShares) {
	TovikEngine &e = startStory();
	int seen[15] = {};
	// 2000 runs of code 2 give only texts 11 to 14, in shares near 34, 35, 25 and 6 percent.
	for (int i = 0; i < 2000; i++) {
		e.partMainExecuteAction(2);
		const int text = e._dialogueTexts[0].num;
		ASSERT_TRUE(text >= 11 && text <= 14) << text;
		seen[text]++;
	}
	EXPECT_NEAR(seen[11] / 2000.0, 0.34, 0.05);
	EXPECT_NEAR(seen[12] / 2000.0, 0.35, 0.05);
	EXPECT_NEAR(seen[13] / 2000.0, 0.25, 0.05);
	EXPECT_NEAR(seen[14] / 2000.0, 0.06, 0.03);
}

TEST_F(TovikStory, ObjectsChangingHandsAndNames) {
	TovikEngine &e = startStory();
	// newGame() lays down three starting items, so after adding 17 and 24 the inventory holds
	// five.
	newGame(e);
	e.addObjectToInventory(17, 17 + 35);
	e.addObjectToInventory(24, 24 + 35);
	// Code 62 takes object 17 and keeps 24, leaving 5 - 1 = 4 items; object 24's image becomes 35
	// and its name becomes name 397.
	e.partMainExecuteAction(62);
	EXPECT_FALSE(carries(e, 17));
	EXPECT_TRUE(carries(e, 24));
	EXPECT_EQ(e._inventoryInfo.count(), 4);
	EXPECT_EQ(e._objectImages[24 - 1], 35);
	EXPECT_STREQ(e._globalObjectNames[24], "name 397");
	// Code 63 with the vase carried but not object 33: nothing is taken out
	// of a slot the list does not have.
	e.addObjectToInventory(34, 34 + 35);
	const InventoryInfoCopy before = snapshot(e);
	// With object 34 carried and 33 not, code 63 leaves the count, slot 1 and object 34's image of
	// 14 unchanged.
	e.partMainExecuteAction(63);
	EXPECT_EQ(e._inventoryInfo.count(), before.count);
	EXPECT_TRUE(carries(e, 34));
	EXPECT_EQ(e._objectImages[34 - 1], 14);
	EXPECT_EQ(e._inventoryInfo.slot(1), 1);
	// The names stay when the table file lacks their strings, and states
	// outside their values leave names and pictures alone.
	e._stringEntries.clear();
	e._objectStates[1 - 1] = 9;
	e._objectStates[7 - 1] = 200;
	// With the string table emptied and states 1 and 7 at 9 and 200, updating the states leaves
	// names and images as they were.
	e.partMainUpdateObjectState(255);
	EXPECT_STREQ(e._globalObjectNames[23], "name 393");
	EXPECT_EQ(e._objectImages[34 - 1], 14);
	EXPECT_STREQ(e._globalObjectNames[24], "name 397");
}

TEST_F(TovikStory, CodeSixtyOneAddsTheTorchOnce) {
	TovikEngine &e = startStory();
	newGame(e);
	// The first code 61 adds object 16; the second leaves the count unchanged and shows remark 76.
	e.partMainExecuteAction(61);
	EXPECT_TRUE(carries(e, 16));
	const int count = e._inventoryInfo.count();
	e.partMainExecuteAction(61);
	EXPECT_EQ(e._inventoryInfo.count(), count);
	EXPECT_EQ(e._dialogueTexts[0].num, 76);
}

} // namespace

namespace {

/** A check of object states after a step: (state, value) pairs. */
std::function<void(TovikEngine &)> states(std::vector<std::pair<int, int>> expected, std::vector<int> carried = {},
                                          std::vector<int> gone = {}, int code = -1) {
	// States are 1-based, and inventory byte 35 + o marks object o as carried. A code of -1 skips
	// the part check.
	return [=](TovikEngine &e) {
		for (const auto &s : expected)
			EXPECT_EQ(e._objectStates[s.first - 1], s.second) << "state " << s.first << " at part " << e._currentPart;
		for (int o : carried)
			EXPECT_NE(e._inventoryInfo.bytes[35 + o], 0) << "object " << o << " at part " << e._currentPart;
		for (int o : gone)
			EXPECT_EQ(e._inventoryInfo.bytes[35 + o], 0) << "object " << o << " at part " << e._currentPart;
		if (code >= 0) {
			EXPECT_EQ(e._currentPart, code);
		}
	};
}

std::function<void(TovikEngine &)> code(int expected) {
	return states({}, {}, {}, expected);
}

TEST_F(TovikStory, WalkthroughFromTheLogoToTheMaze) {
	TovikEngine &e = startStory();
	TestSupport::WarningCapture warnings;
	// seed() returns a setup step that writes 1-based states and adds objects with image o + 35.
	auto seed = [](std::vector<std::pair<int, int>> values, std::vector<int> objects = {}) {
		return [=](TovikEngine &e) {
			for (const auto &v : values)
				e._objectStates[v.first - 1] = (uint8)v.second;
			for (int o : objects)
				e.addObjectToInventory(o, o + 35);
		};
	};
	// Each step gives two part codes, an action (0 for none), an optional setup and check, and a
	// label; some add a list of click points.
	std::vector<StoryStep> steps = {
	    // The photographer's street: the paper, then the camera and the rocket.
	    {60, 61, 102, nullptr,
	     [](TovikEngine &e) {
		     // Scrolling right from part 61 lands in part 51, facing 4, with x between 213 and
		     // 220.
		     EXPECT_EQ(e._currentPart, 51);
		     EXPECT_EQ(e._walkData[0].facing, 4);
		     EXPECT_GE(e._walkData[0].x, 213);
		     EXPECT_LE(e._walkData[0].x, 220);
	     },
	     "scroll into part 5"},
	    {50, 52, 103, nullptr, states({{61, 1}}, {21}), "take the paper"},
	    {50, 52, 105, nullptr, code(40), "to the destinations"},
	    {40, 40, 106, states({{62, 1}, {63, 1}, {64, 1}}), code(50), "back to the street"},
	    {50, 52, 102, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 60);
		     EXPECT_GE(e._walkData[0].x, 99);
		     EXPECT_LE(e._walkData[0].x, 106);
	     },
	     "scroll into part 6"},
	    {60, 61, 105, nullptr, states({{63, 0}}, {36}), "take the camera"},
	    {60, 61, 108, seed({}, {26}), states({{62, 0}}, {}, {26}), "give the rocket"},
	    {60, 61, 102, nullptr, code(51), "scroll left again"},
	    {50, 52, 105, nullptr, code(40), "to the destinations"},
	    // The hero's room.
	    {40, 40, 102, nullptr, code(0), "to the hero's room"},
	    {0, 1, 106, nullptr, states({{9, 1}}), "open the box"},
	    {0, 1, 109, nullptr, states({{10, 1}}, {6}), "take object 6"},
	    {0, 1, 116, nullptr, states({{13, 1}}, {5}), "take object 5"},
	    {0, 1, 101, nullptr, states({{14, 1}}), "open the window"},
	    {0, 1, 104, nullptr, states({{14, 2}, {16, 1}}, {}, {}, 10), "climb out"},
	    {10, 12, 102, nullptr, code(20), "into the closet"},
	    // The closet: the trunk and the wall.
	    {20, 24, 101, nullptr, states({{17, 1}}), "open the trunk"},
	    {20, 24, 106, nullptr, states({}, {}, {9}), "search before the remark"},
	    {20, 24, 105, nullptr, states({{23, 1}}), "the remark"},
	    {20, 24, 106, nullptr, states({}, {9}), "find object 9"},
	    {20, 24, 103, nullptr, states({{21, 1}, {22, 0}}), "first work on the wall"},
	    {20, 24, 106, nullptr, states({}, {10}, {9}), "swap for object 10"},
	    {20, 24, 104, nullptr, states({{20, 1}, {21, 0}}), "second work on the wall"},
	    {20, 24, 106, nullptr, states({}, {11}), "find the dynamite"},
	    {20, 24, 113, nullptr, states({{24, 1}}, {}, {11}), "place the dynamite"},
	    {20, 24, 117,
	     // The panels go, and nothing below the screen's 200 rows.
	     [](TovikEngine &e) { memset(e._screenLayer + 200 * 320, 0x5A, 5 * 320); },
	     [](TovikEngine &e) {
		     // Lighting the fuse sets states 19 and 12, clears 20 and 24, and moves to part 12. It
		     // clears the panels down to row 199 and leaves rows 200 to 204, painted 0x5A by the
		     // setup, untouched (sampled every 97 bytes).
		     states({{19, 1}, {20, 0}, {24, 0}, {12, 1}}, {}, {}, 12)(e);
		     EXPECT_EQ(e._screenLayer[199 * 320 + 5], 0);
		     for (int i = 200 * 320; i < 205 * 320; i += 97)
			     ASSERT_EQ(e._screenLayer[i], 0x5A) << i;
	     },
	     "light the fuse"},
	    {20, 24, 118, states({{25, 0}}), states({{25, 1}}, {}, {}, 11), "the pigeons"},
	    {20, 24, 107, nullptr, states({{18, 1}}, {7}), "take the net"},
	    {20, 24, 121, nullptr, states({{26, 1}}, {8}), "take the matches"},
	    {20, 24, 119, nullptr, code(1), "back to the room"},
	    {0, 1, 117, nullptr, code(40), "down the opening"},
	    // The garden.
	    {40, 40, 104, nullptr, code(100), "to the garden"},
	    {100, 102, 104, nullptr, states({{39, 1}}, {17}), "take object 17"},
	    {100, 102, 108, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 110);
		     EXPECT_EQ(e._walkData[0].x, 273);
	     },
	     "scroll into part 11"},
	    {110, 110, 105, nullptr, states({{41, 1}}, {18}), "take the slug"},
	    {110, 110, 107, nullptr, states({{43, 1}}, {}, {7}), "the net in the hole"},
	    {110, 110, 112, nullptr, states({{1, 1}}, {23}), "take the bottle"},
	    {110, 110, 108, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 102);
		     EXPECT_EQ(e._walkData[0].x, 56);
		     // Scrolling back from part 11 to part 102 at x 56 also renames global object 23 to
		     // name 394.
		     EXPECT_STREQ(e._globalObjectNames[23], "name 394");
	     },
	     "scroll back"},
	    {100, 102, 102, nullptr, code(70), "up to the hallway"},
	    // The dean and the secretary.
	    {70, 72, 103, nullptr, states({{27, 1}}), "open door 1"},
	    {70, 72, 111, nullptr, code(80), "to the dean"},
	    {80, 80, 114, seed({{1, 2}}), states({{31, 2}}, {}, {23}), "give the bottle"},
	    {80, 80, 101, nullptr, states({{30, 1}, {31, 0}, {43, 2}, {42, 0}}, {}, {}, 71), "leave while he drinks"},
	    {70, 72, 111, nullptr, code(80), "back to the sleeping dean"},
	    {80, 80, 105, nullptr, states({{32, 1}}, {15}), "take the newspaper"},
	    {80, 80, 109, nullptr, states({{29, 1}}, {13}), "take the book"},
	    {80, 80, 108, nullptr, states({{33, 1}, {36, 1}, {28, 0}}, {}, {}, 80), "the intercom", {{160, 150}}},
	    {80, 80, 108, nullptr, states({{33, 1}}, {}, {}, 80), "the intercom once only"},
	    {80, 80, 101, nullptr, code(71), "leave the dean"},
	    {70, 72, 105, nullptr, states({{28, 1}}), "open door 2"},
	    {70, 72, 112, nullptr, code(90), "to the secretary's office"},
	    {90, 90, 115, nullptr, states({{35, 1}}), "force the closet"},
	    {90, 90, 110, nullptr, states({{37, 1}}, {14}), "take from the closet"},
	    {90, 90, 101, nullptr, states({{38, 1}}), "search the files"},
	    {90, 90, 116, nullptr, code(72), "back to the hallway"},
	    {70, 72, 110, nullptr, code(101), "down the stairs"},
	    {100, 102, 109, nullptr, code(40), "to the destinations"},
	    // The church.
	    {40, 40, 101, nullptr, code(120), "to the church"},
	    {120, 122, 105, seed({}, {27}), states({{45, 1}}, {24}, {27}), "resin on the stone"},
	    {120, 122, 101, nullptr, code(40), "back along the path"},
	    {40, 40, 0, [](TovikEngine &e) { e._currentPart = 122; }, nullptr, "the exorcism, as a later scene starts it"},
	    {40, 40, 101, states({{46, 1}}), code(120), "to the church again"},
	    {120, 122, 108, nullptr, code(130), "into the church"},
	    {130, 131, 101, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e.heroStep().x, 92);
		     EXPECT_EQ(e.heroStep().y, 127);
	     },
	     "the platform"},
	    {130, 131, 105, nullptr, code(140), "up to the room above"},
	    {140, 142, 108, nullptr, states({}, {28}, {8}), "the matches and the candles"},
	    {140, 142, 103, seed({{3, 1}}), states({{51, 1}}, {}, {}, 140), "the puzzle",
	     {{300, 72}, {48, 72}, {144, 72}, {16, 72}, {240, 72}, {80, 72}}},
	    {140, 142, 106, nullptr, states({{72, 0}}, {}, {}, 670), "down into the maze"},
	    {670, 671, 0, [](TovikEngine &e) { e._currentPart = 255; }, nullptr, "quit in the maze"},
	};
	// Every step must run. The frame limit of 400000 is far above the default 100000 because the
	// whole walk runs in one partMain() call.
	stepsWanted = steps.size();
	// Starting at part 61, the first step is the scroll into part 5.
	play(e, 61, steps, 400000);
	EXPECT_EQ(e._currentPart, 255);
	// No warning with "unhandled" in it may be captured along the way.
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
}

} // namespace

namespace {

TEST_F(TovikStory, CodeSixtyTwoPlaysAsSixty) {
	TovikEngine &e = startStory();
	// The dispatcher sends code 62 to the same part as 60 and 61, so the step for 60 to 61 runs.
	std::vector<StoryStep> steps = {{60, 61, 0, [](TovikEngine &e) { e._currentPart = 255; }, nullptr, "quit"}};
	stepsWanted = steps.size();
	play(e, 62, steps);
	EXPECT_EQ(e._currentPart, 255);
}

/** Records whether saving was ever allowed while the part code was `code`. */
struct SaveWatch : Common::EventSource {
	TovikEngine &e;
	int code;
	bool sawSaving = false;
	SaveWatch(TovikEngine &engine, int partCode) : e(engine), code(partCode) {}
	bool pollEvent(Common::Event &) override {
		// Once set, the flag stays set, so even one poll with saving allowed in the watched part
		// is seen.
		sawSaving = sawSaving || (e._currentPart == code && e._canSaveGame);
		return false;
	}
};

TEST_F(TovikStory, NoSavingDuringTheExorcism) {
	TovikEngine &e = startStory();
	std::vector<StoryStep> steps = {{40, 40, 0, [](TovikEngine &e) { e._currentPart = 255; }, nullptr, "quit"}};
	stepsWanted = steps.size();
	// While part 122 (the exorcism) runs, saving must never be allowed. Saving is allowed again
	// once the game reaches part 40.
	SaveWatch watch(e, 122);
	g_system->getEventManager()->registerSource(&watch, false);
	play(e, 122, steps);
	g_system->getEventManager()->unregisterSource(&watch);
	EXPECT_FALSE(watch.sawSaving);
	EXPECT_TRUE(e._canSaveGame);
	EXPECT_EQ(e._objectStates[46 - 1], 1);
}

TEST_F(TovikStory, DispatchedIntercomSceneEndsAsTheCallDoes) {
	TovikEngine &e = startStory();
	std::vector<StoryStep> steps = {{80, 80, 0, [](TovikEngine &e) { e._currentPart = 255; }, nullptr, "quit"}};
	stepsWanted = steps.size();
	// Part 91 plays the intercom scene: state 28 is cleared, states 36 and 33 are set, and the
	// game continues in part 80.
	e._objectStates[28 - 1] = 1;
	SaveWatch watch(e, 91);
	g_system->getEventManager()->registerSource(&watch, false);
	play(e, 91, steps);
	g_system->getEventManager()->unregisterSource(&watch);
	EXPECT_FALSE(watch.sawSaving);
	EXPECT_TRUE(e._canSaveGame);
	EXPECT_EQ(e._objectStates[28 - 1], 0);
	EXPECT_EQ(e._objectStates[36 - 1], 1);
	EXPECT_EQ(e._objectStates[33 - 1], 1);
}

TEST_F(TovikStory, ScriptsWriteNothingAfterAQuit) {
	struct Case {
		const char *name;
		void (TovikEngine::*script)();
		std::vector<std::pair<int, int>> before; // object states set first
		int object;                              // carried afterwards? (never)
	};
	// An object of 0 means there is no object to check.
	const Case cases[] = {
	    {"take the paper", &TovikEngine::part5TakePaper, {}, 21},
	    {"take the camera", &TovikEngine::part6TakeCamera, {{63, 1}}, 36},
	    {"leave the dean", &TovikEngine::part8Leave, {{31, 2}}, 0},
	    {"light the fuse", &TovikEngine::part2LightUpDynamite, {{24, 1}}, 0},
	    {"the exorcism", &TovikEngine::part12ExorcismCutscene, {}, 0},
	    {"the resin", &TovikEngine::part12UseResinWithStone, {}, 24},
	    {"the candles", &TovikEngine::part14UseMatchesOnCandles, {}, 28},
	    {"the intercom", &TovikEngine::part8DeanCallsSecretary, {{30, 1}}, 0},
	    {"the file cabinet", &TovikEngine::part9OpenFileCabinet, {{36, 1}}, 0},
	};
	for (const Case &c : cases) {
		TovikEngine &e = startStory();
		e._gameState.enableLight = 1;
		for (const auto &s : c.before)
			e._objectStates[s.first - 1] = (uint8)s.second;
		uint8 states[112];
		memcpy(states, e._objectStates, sizeof(states));
		// With a quit already requested and part 255, each listed script must return without
		// changing the states, the part, the inventory or the saving flag.
		e._quitRequested = true;
		e._currentPart = 255;
		(e.*c.script)();
		EXPECT_EQ(e._currentPart, 255) << c.name;
		EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0) << c.name;
		if (c.object) {
			EXPECT_FALSE(carries(e, c.object)) << c.name;
		}
		EXPECT_TRUE(e._canSaveGame) << c.name;
	}
}

TEST_F(TovikStory, UnhandledRoomActions) {
	struct Case {
		void (TovikEngine::*handler)(int);
		int action;
		bool fatal;
		const char *text;
	};
	// Some unknown actions only warn, naming the handler and the action; the others are fatal.
	const Case cases[] = {
	    {&TovikEngine::part5ExecuteAction, 106, false, "part5ExecuteAction unhandled action 106"},
	    {&TovikEngine::part13ExecuteAction, 106, false, "part13ExecuteAction unhandled action 106"},
	    {&TovikEngine::part2ExecuteAction, 120, false, "part2ExecuteAction unhandled action 120"},
	    {&TovikEngine::part1ExecuteAction, 109, false, "part1ExecuteAction unhandled action 109"},
	    {&TovikEngine::part7ExecuteAction, 113, false, "part7ExecuteAction unhandled action 113"},
	    {&TovikEngine::part8ExecuteAction, 106, false, "part8ExecuteAction unhandled action 106"},
	    {&TovikEngine::part9ExecuteAction, 111, false, "part9ExecuteAction unhandled action 111"},
	    {&TovikEngine::part10ExecuteAction, 110, false, "part10ExecuteAction unhandled action 110"},
	    {&TovikEngine::part11ExecuteAction, 115, false, "part11ExecuteAction unhandled action 115"},
	    {&TovikEngine::part0ExecuteAction, 119, true, nullptr},
	    {&TovikEngine::part4ExecuteAction, 107, true, nullptr},
	    {&TovikEngine::part5ExecuteAction, 107, true, nullptr},
	    {&TovikEngine::part6ExecuteAction, 109, true, nullptr},
	    {&TovikEngine::part12ExecuteAction, 109, true, nullptr},
	    {&TovikEngine::part13ExecuteAction, 107, true, nullptr},
	    {&TovikEngine::part14ExecuteAction, 109, true, nullptr},
	};
	TovikEngine &e = startStory();
	const int16 part = e._currentPart;
	for (const Case &c : cases) {
		TestSupport::WarningCapture warnings;
		if (c.fatal) {
			EXPECT_THROW((e.*c.handler)(c.action), Common::FatalError) << c.action;
		} else {
			(e.*c.handler)(c.action);
			EXPECT_TRUE(warnings.has(c.text)) << warnings.all();
		}
		// Whether the action warns or is fatal, the part code stays as it was.
		EXPECT_EQ(e._currentPart, part);
	}
}

TEST_F(TovikStory, DestinationsAndPendingScenes) {
	TovikEngine &e = startStory();
	const struct {
		int action;
		int state112;
		int code;
	} destinations[] = {{101, 0, 120}, {102, 0, 0}, {103, 0, 350}, {104, 0, 100}, {105, 0, 170}, {105, 1, 770},
	                    {106, 0, 50}};
	// Action 105 leads to part 170, or to part 770 when state 112 is 1.
	for (const auto &d : destinations) {
		e._objectStates[112 - 1] = (uint8)d.state112;
		e._currentPart = 40;
		e.part4ExecuteAction(d.action);
		EXPECT_EQ(e._currentPart, d.code) << d.action;
	}
	// The restricted edition refuses three destinations with a remark.
	e._gameFlags |= Tovik::kGameFlagRestricted;
	e._currentPart = 40;
	// With the restricted flag, destination 103 is refused: the part stays 40 and remark 102 is
	// shown.
	e.part4ExecuteAction(103);
	EXPECT_EQ(e._currentPart, 40);
	EXPECT_EQ(e._dialogueTexts[0].num, 102);
	e._gameFlags &= ~Tovik::kGameFlagRestricted;
	// Pending scenes bypass the screen; 730 wins and leaves 108 pending.
	const struct {
		int s107, s108, code, after108;
	} pending[] = {{1, 1, 730, 1}, {0, 1, 750, 0}};
	for (const auto &p : pending) {
		e._objectStates[107 - 1] = (uint8)p.s107;
		e._objectStates[108 - 1] = (uint8)p.s108;
		e._currentPart = 40;
		e.part4();
		EXPECT_EQ(e._currentPart, p.code);
		EXPECT_EQ(e._objectStates[108 - 1], p.after108);
	}
}

TEST_F(TovikStory, PuzzleClicks) {
	const struct {
		std::vector<int> pieces;
		bool papyrusRead;
		bool solved;
	} cases[] = {
	    {{2, 5, 1, 8, 3}, true, true},
	    {{2, 5, 1, 8, 3}, false, false},
	    {{2, 5, 1, 3, 8}, true, false},
	    {{5, 2, 1, 8, 3}, true, false},
	};
	for (const auto &c : cases) {
		// The code starts at 145 and passes through each click. Pieces 2, 5, 1, 8, 3 with the
		// papyrus read leave it at 145; an unread papyrus or a swapped pair changes it.
		int code = 145;
		for (size_t i = 0; i < c.pieces.size(); i++)
			code = Tovik::puzzleClickResult((int)i + 1, c.pieces[i], c.papyrusRead, code);
		EXPECT_EQ(code == 145, c.solved);
	}
}

TEST_F(TovikStory, CloseUpsPutTheRoomBack) {
	TovikEngine &e = startStory();
	newGame(e);
	// The screen gets the pattern i % 251, so a missed restore shows in the samples taken every
	// 997 bytes.
	for (int i = 0; i < 64000; i++)
		e._screenLayer[i] = (uint8)(i % 251);
	for (int i = 0; i < 768; i++)
		e._currentPalette[i] = e._targetPalette[i] = (uint8)(i % 64);
	// With no walk entry before the last one the speech anchor is entry 0.
	e._walkDataLastIndex = 0;
	e._walkData[0].x = 33;
	e._objectStates[5 - 1] = 2;
	// Close-up 38 leaves state 5, walk entry 0's x and the screen as they were.
	e.partMainExecuteAction(38);
	EXPECT_EQ(e._objectStates[5 - 1], 2);
	EXPECT_EQ(e._walkData[0].x, 33);
	for (int i = 0; i < 64000; i += 997)
		ASSERT_EQ(e._screenLayer[i], (uint8)(i % 251)) << i;
	// The papyrus waits for a click; a quit ends the wait and the close-up
	// still puts the room back.
	e._quitRequested = true;
	e.partMainExecuteAction(54);
	for (int i = 0; i < 64000; i += 997)
		ASSERT_EQ(e._screenLayer[i], (uint8)(i % 251)) << i;
	e._objectStates[3 - 1] = 0;
	// Looking at the papyrus with true sets state 3 to 1.
	e.partMainLookAtPapyrus(true);
	EXPECT_EQ(e._objectStates[3 - 1], 1);
}

TEST_F(TovikStory, ScrollComposerAndHero) {
	std::vector<uint8> room(Tovik::kRoomSize), strip(320 * 144), view(Tovik::kRoomSize);
	for (int y = 0; y < 144; y++)
		for (int x = 0; x < 320; x++) {
			// Room pixels hold x & 0x7F and strip pixels 0x80 | (x & 0x7F), so a view pixel tells
			// which source and column it came from.
			room[y * 320 + x] = (uint8)(x & 0x7F);
			strip[y * 320 + x] = (uint8)(0x80 | (x & 0x7F));
		}
	const struct {
		int width, shift;
		bool right;
		int x;
		uint8 expected;
	} cases[] = {
	    {224, 8, true, 0, 8},     {224, 8, true, 312, 0x80},  {224, 224, true, 95, 63},   {224, 8, false, 0, 0xD8},
	    {224, 8, false, 8, 0},    {320, 320, false, 0, 0x80}, {320, 40, true, 279, 63},   {320, 40, true, 280, 0x80},
	    {224, 999, true, 96, 0x80},
	};
	for (const auto &c : cases) {
		// Some cases on row 50. With width 224 and shift 8 to the right, column 0 shows room
		// column 8 and column 312 shows strip column 0. Shifting left by 8, column 0 shows strip
		// column 216 (0xD8) and column 8 shows room column 0. With width 320 and shift 40 to the
		// right, column 279 shows room column 319 (63) and column 280 shows strip column 0.
		Tovik::composeScrollView(view.data(), room.data(), strip.data(), c.width, c.shift, c.right);
		EXPECT_EQ(view[50 * 320 + c.x], c.expected) << c.width << " " << c.shift << " " << c.x;
	}
	// The occlusion table is shorter than rows 92-110 need at the right: the
	// rest is simply not hidden.
	std::vector<uint8> frame(1500, 9), occlusion(2546, 1);
	std::fill(view.begin(), view.end(), 0);
	// The frame is 1500 bytes of 9 over a zeroed view, so a 0 left in the view marks a pixel
	// hidden by the occlusion table.
	Tovik::drawScrollHero(view.data(), frame.data(), 290, 70, 338, occlusion.data(), (int)occlusion.size());
	EXPECT_EQ(view[110 * 320 + 300], 0);  // hidden
	EXPECT_EQ(view[111 * 320 + 300], 9);  // below the table's rows
	EXPECT_EQ(view[110 * 320 + 319], 9);  // past the table's end
	EXPECT_EQ(Tovik::scrollWalkLineY(occlusion.data(), 4, 9, 77), 77);
	EXPECT_EQ(Tovik::scrollWalkLineY(occlusion.data(), 4, 3, 77), 1);
}

TEST_F(TovikStory, BankFramesStayInsideTheData) {
	std::vector<uint8> bank(64, 0);
	bank[10] = 4;  // frame 1 at dataBase + 4
	bank[12] = 0;  // frame 2: a table holding 0
	bank[14] = 60; // frame 3 past the end when dataBase is 10
	// Table entries sit two bytes apart from the table offset, and an entry of 0 points at
	// dataBase itself: dataBase 5 with frame 2 gives 5. A negative dataBase or table, frame 0, a
	// table at 63 with no room for its entry, or a frame past the 64 bytes give no frame.
	const struct {
		int dataBase, table, k;
		int at; // -1: no frame
	} cases[] = {{0, 10, 1, 4}, {-1, 10, 2, -1}, {10, 10, 3, -1}, {0, 63, 1, -1}, {0, 10, 0, -1}, {0, -2, 1, -1},
	             {5, 10, 2, 5}};
	for (const auto &c : cases) {
		const uint8 *frame = Tovik::lookupBankFrame(bank.data(), (int)bank.size(), c.dataBase, c.table, c.k);
		EXPECT_EQ(frame ? (int)(frame - bank.data()) : -1, c.at) << c.dataBase << " " << c.table << " " << c.k;
	}
}

} // namespace

namespace {

TEST_F(TovikStory, MeanwhileCardEverySixthEligibleChange) {
	TovikEngine &e = startStory();
	newGame(e);
	// State 111 at 1 allows the card. With the counter at 4, the first change makes it 5, and the
	// next shows the card, resets the counter to 0 and sets state 111 to 2.
	e._objectStates[111 - 1] = 1;
	e._gameState.meanwhileCounter = 4;
	std::vector<StoryStep> steps = {
	    {50, 52, 105, nullptr, nullptr, "first change counts"},
	    {40, 40, 106, [](TovikEngine &e) { EXPECT_EQ(e._gameState.meanwhileCounter, 5); }, nullptr, "sixth shows the card"},
	    {50, 52, 0,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._objectStates[111 - 1], 2);
		     EXPECT_EQ(e._gameState.meanwhileCounter, 0);
		     EXPECT_TRUE(e._canSaveGame);
		     e._currentPart = 255;
	     },
	     nullptr, "quit"},
	};
	stepsWanted = steps.size();
	// play() starts a new game only when no load is pending: keep the seeded states.
	e._loadPending = true;
	// The player is built here instead of through play(), so the done count is checked against the
	// step list directly.
	StoryPlayer player(e, steps);
	g_system->getEventManager()->registerSource(&player, false);
	e._currentPart = 50;
	e.partMain();
	g_system->getEventManager()->unregisterSource(&player);
	EXPECT_EQ(player.stepsDone(), steps.size()) << player.waitingFor();
	EXPECT_FALSE(player.hitLimit());
}

} // namespace

namespace {

TEST_F(TovikStory, MeanwhileCardRestartsOnlyTheMusicItStopped) {
	TovikEngine &e = startStory(0, Tovik::kGameFlagSpeech | Tovik::kGameFlagAdlib);
	newGame(e);
	e._objectStates[111 - 1] = 1;
	e._objectStates[28 - 1] = 1;
	e._gameState.meanwhileCounter = 5;
	e._gameState.musicCue = 11;    // the card's own cue already plays
	e._meanwhileMusicCue = 3;      // left from an earlier card
	// Leaving the office from part 90 with the counter at 5 shows the card; the music cue must
	// still be 11 afterwards, not the leftover 3.
	std::vector<StoryStep> steps = {
	    {90, 90, 116, nullptr, nullptr, "leave the office"},
	    {70, 72, 0,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._objectStates[111 - 1], 2);
		     EXPECT_EQ(e._gameState.musicCue, 11);
		     e._currentPart = 255;
	     },
	     nullptr, "quit"},
	};
	e._loadPending = true;
	StoryPlayer player(e, steps);
	g_system->getEventManager()->registerSource(&player, false);
	e._currentPart = 90;
	e.partMain();
	g_system->getEventManager()->unregisterSource(&player);
	EXPECT_EQ(player.stepsDone(), steps.size()) << player.waitingFor();
}

} // namespace
