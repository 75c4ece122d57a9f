// Margaret's room with the physics door and the note, the church bell, the
// staircase hall's scene with Laura and the count of solved puzzle steps,
// played on a synthetic game.

#include "college_fixtures.h"
#include "support/warning_capture.h"

#include "backend/system.h"
#include "common/events.h"

#include <cstring>

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// Shorthand for an expectStates check whose three lists are empty, so only the code the step ends
// on is compared.
std::function<void(TovikEngine &)> code(int expected) {
	return expectStates({}, {}, {}, expected);
}

// --- Margaret, the note and the physics door ---

struct MargaretRoom {
	// The edition passed to startCollege; the same table drives each loop below, so adding a row
	// here adds a case to every Margaret test.
	int edition;
	int maskA, maskB; // her two area records
	int verbByte;     // the door's default verb
};
// Editions 0 and 1 share area records 9 and 10 and verb byte 4. Edition 3, the one the tests treat
// as floppy, uses records 5 and 6 and byte 32.
const MargaretRoom kMargaretRooms[] = {{0, 9, 10, 4}, {1, 9, 10, 4}, {3, 5, 6, 32}};

TEST_F(TovikCollege, NoteIntoTheSandwichesThenMargaretTakesItOnTheWayOut) {
	for (const MargaretRoom &m : kMargaretRooms) {
		SCOPED_TRACE(m.edition);
		TovikEngine &e = startCollege(m.edition);
		TestSupport::WarningCapture warnings;
		// Builds a check that both of her area records hold the given object. The records are only
		// clickable while that object is set there.
		auto herAreas = [&m](int object) {
			return [&m, object](TovikEngine &e) {
				EXPECT_EQ(e._roomObjectAreas[m.maskA].object, object);
				EXPECT_EQ(e._roomObjectAreas[m.maskB].object, object);
			};
		};
		play(e, 210,
		     {
		         {210, 212, 111, seedStates({}, {21}), expectStates({{66, 0}}, {21}), "without object 30"},
		         {210, 212, 111,
		          [&m](TovikEngine &e) {
			          // The inventory seed runs first and the areas are set to 7 after it, so the
			          // later "she is still there" and exit checks can see whether the areas were
			          // cleared.
			          seedStates({}, {30})(e);
			          e._roomObjectAreas[m.maskA].object = e._roomObjectAreas[m.maskB].object = 7;
		          },
		          expectStates({{66, 1}, {111, 0}}, {30}, {21}), "the note goes in"},
		         {210, 212, 0, nullptr, herAreas(7), "she is still there"},
		         {210, 212, 110, nullptr,
		          [&](TovikEngine &e) {
			          // Leaving with action 110 moves state 66 from 1 to 2, sets 111 and ends on
			          // code 270. It also clears both area records, so she can no longer be
			          // clicked.
			          expectStates({{66, 2}, {111, 1}}, {}, {}, 270)(e);
			          herAreas(0)(e);
		          },
		          "the note scene on the way out"},
		         quitAt(270, 271),
		     });
		// Only edition 1 counts giving the note as a puzzle step; editions 0 and 3 leave the
		// counter at 0.
		EXPECT_EQ(e._stepCounter, m.edition == 1 ? 1 : 0);
	}
}

TEST_F(TovikCollege, MargaretRoomExitsPlayTheNoteSceneOnlyWhenDue) {
	struct Case {
		int edition, action, margaret, door, code;
	};
	const Case cases[] = {
	    {0, 101, 0, 0, 303}, {0, 101, 1, 0, 303}, {3, 101, 1, 0, 303}, {0, 110, 2, 0, 270}, {3, 110, 1, 0, 270},
	    {0, 113, 1, 1, 370}, {3, 113, 0, 1, 370}, {3, 113, 1, 1, 370}, {0, 113, 1, 0, 210}, {3, 113, 0, 0, 210},
	};
	for (const Case &c : cases) {
		// Packs the case into one number for the trace, e.g. edition 3, action 113, state 1 gives
		// 30000 + 1130 + 1 = 31131.
		SCOPED_TRACE(c.edition * 10000 + c.action * 10 + c.margaret);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		// The scene plays only when state 66 is 1 and the exit really leaves the room. In {0, 113,
		// 1, 0, 210} the door is closed, so the code stays 210 and 66 stays 1. In {0, 110, 2, 0,
		// 270} she is already gone, so 66 stays 2 and 111 stays 0.
		const bool scene = c.margaret == 1 && c.code != 210;
		play(e, 210,
		     {{210, 212, c.action, seedStates({{66, c.margaret}, {65, c.door}, {74, 1}}),
		       expectStates({{66, scene ? 2 : c.margaret}, {111, scene ? 1 : 0}}, {}, {}, c.code), "leave"}});
	}
}

TEST_F(TovikCollege, PhysicsDoorOpensClosesAndLeadsThrough) {
	for (const MargaretRoom &m : kMargaretRooms) {
		SCOPED_TRACE(m.edition);
		TovikEngine &e = startCollege(m.edition);
		TestSupport::WarningCapture warnings;
		// Object states are indexed from object 1, hence 65 - 1. The door's default verb in the
		// room action table reads 6 while it is closed and 7 while it is open.
		auto door = [&m](int state, int verb) {
			return [&m, state, verb](TovikEngine &e) {
				EXPECT_EQ(e._objectStates[65 - 1], state);
				EXPECT_EQ(e._roomActionTable[m.verbByte], verb);
			};
		};
		// Opening twice and closing a closed door must both leave the state as it was. Action 113
		// leads through only while the door is open. State 74 is seeded before the last exit, as
		// in the exit test above.
		play(e, 211,
		     {
		         {210, 212, 0, nullptr, door(0, 6), "closed at first"},
		         {210, 212, 113, nullptr, code(211), "a closed door leads nowhere"},
		         {210, 212, 108, nullptr, door(0, 6), "closing a closed door"},
		         {210, 212, 107, nullptr, door(1, 7), "open"},
		         {210, 212, 107, nullptr, door(1, 7), "open again"},
		         {210, 212, 113, nullptr, code(370), "into the physics room"},
		         {370, 370, 101, nullptr, code(212), "back out"},
		         {210, 212, 108, nullptr, door(0, 6), "closed behind"},
		         {210, 212, 101, seedStates({{74, 1}}), code(303), "to the staircase hall"},
		     });
	}
}

TEST_F(TovikCollege, MargaretDrawnAndClickableByHerState) {
	struct Case {
		int margaret;
		bool drawn, clickable;
	};
	// State 3 is the one case where she is not drawn but can still be clicked; states 2 and 4 are
	// neither drawn nor clickable.
	const Case cases[] = {{0, true, true}, {1, true, true}, {2, false, false}, {3, false, true}, {4, false, false}};
	for (const MargaretRoom &m : kMargaretRooms) {
		const bool floppy = m.edition == 3;
		// Each edition keeps her frame at its own buffer offset and draws it at its own screen
		// spot: row 81, column 70 (25990) on floppy, and row 89, column 40 (28520) otherwise.
		const int block = floppy ? 0x4ECD : 0x14E2, at = floppy ? 81 * 320 + 70 : 89 * 320 + 40;
		for (const Case &c : cases) {
			SCOPED_TRACE(m.edition * 10 + c.margaret);
			TovikEngine &e = startCollege(m.edition);
			// Fills a 49 by 43 block of frame data with 0x44 and marks the target pixel 0x11, so
			// the pixel shows whether the frame was drawn over it.
			memset(e._animFramesBuffer + block, 0x44, 49 * 43);
			e._roomLayer[at] = 0x11;
			e._roomObjectAreas[m.maskA].object = e._roomObjectAreas[m.maskB].object = 7;
			e._objectStates[66 - 1] = (uint8)c.margaret;
			if (floppy)
				e.part21FloppyApplyObjectState(255);
			else
				e.part21ApplyObjectState(255);
			EXPECT_EQ(e._roomLayer[at], c.drawn ? 0x44 : 0x11);
			EXPECT_EQ(e._roomObjectAreas[m.maskA].object, c.clickable ? 7 : 0);
			EXPECT_EQ(e._roomObjectAreas[m.maskB].object, c.clickable ? 7 : 0);
		}
	}
}

TEST_F(TovikCollege, MargaretIdlesAndStaysInHerFrames) {
	for (int edition : {0, 3}) {
		TovikEngine &e = startCollege(edition);
		// Every update sees the same tick value.
		auto step = [&e, edition]() {
			e._gameTicks = 56;
			if (edition == 3)
				e.part21FloppyUpdateBackground();
			else
				e.part21UpdateBackground();
		};
		// The second phase: frames 3, 4, 5, 4, 5, then back to 1.
		e._gameState.roomAnimState = 3;
		// counter[4] counts the repeats of the 4-5 swing. At frame 5 a count of 0 sends the
		// animation back to 4 and sets the count to 1. A count of 1 ends the swing at frame 1 and
		// resets the count to 0.
		e._gameState.counter[4] = 0;
		std::vector<int> frames;
		for (int i = 0; i < 6; i++) {
			frames.push_back(e._gameState.roomAnimState);
			step();
		}
		EXPECT_EQ(frames, (std::vector<int>{3, 4, 5, 4, 5, 1})) << edition;
		EXPECT_EQ(e._gameState.counter[4], 0);
		// Phases and repeat counts from a damaged save.
		for (int phase : {0, 6, 255}) {
			e._gameState.roomAnimState = (uint8)phase;
			for (int i = 0; i < 8; i++) {
				step();
				EXPECT_GE(e._gameState.roomAnimState, 1) << phase;
				EXPECT_LE(e._gameState.roomAnimState, 5) << phase;
			}
		}
		// A negative count acts like 0: -7 at frame 5 goes to 4 and the count becomes 1. Both 2
		// and 32767 count as done: they go to frame 1 and the count resets to 0.
		for (int repeats : {-7, 2, 32767}) {
			e._gameState.roomAnimState = 5;
			e._gameState.counter[4] = (int16)repeats;
			step();
			EXPECT_EQ(e._gameState.roomAnimState, repeats < 0 ? 4 : 1) << repeats;
			EXPECT_EQ(e._gameState.counter[4], repeats < 0 ? 1 : 0) << repeats;
		}
		// Gone from the room: nothing moves.
		e._objectStates[66 - 1] = 2;
		e._gameState.roomAnimState = 3;
		step();
		EXPECT_EQ(e._gameState.roomAnimState, 3);
	}
}

TEST_F(TovikCollege, ConversationsResumeAfterALoad) {
	// Tobias, Philip, Margaret and Laura: a game saved inside their talk opens it again.
	const std::pair<int, int> cases[] = {{0, 150}, {0, 171}, {0, 211}, {3, 211}, {0, 302}, {3, 302}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first * 1000 + c.second);
		TovikEngine &e = startCollege(c.first);
		TestSupport::WarningCapture warnings;
		// These fields put the game in the middle of a dialogue, as a save made during the talk
		// would.
		e._gameState.currentDialogue = 1;
		e._gameState.dialogueLevel = 1;
		e._gameState.dialogueChoiceOffset = 1;
		e._gameState.dialogueData[0] = 1;
		e._gameState.dialogueData[3] = 1;
		int menus = 0;
		Hook answer(answerMenus(e, 1, menus));
		// Posts a quit only after at least one menu was answered, the dialogue has closed and the
		// cursor is back, so partMain returns once the talk has played out.
		Hook quit([&](Common::Event &event) {
			if (menus == 0 || e._gameState.currentDialogue != 0 || !e._cursorVisible)
				return false;
			event = Common::Event(Common::EVENT_QUIT);
			return true;
		});
		// With a load pending, partMain enters the part the way it does after loading a game.
		e._loadPending = true;
		e._currentPart = (int16)c.second;
		e.partMain();
		EXPECT_GE(menus, 1);
		EXPECT_EQ(e._gameState.currentDialogue, 0);
		EXPECT_EQ(e._updateDialogueCallback, nullptr);
	}
}

TEST_F(TovikCollege, NoteSceneWritesNothingAfterAQuitOrALoad) {
	for (const MargaretRoom &m : kMargaretRooms) {
		for (bool load : {false, true}) {
			SCOPED_TRACE(m.edition * 10 + load);
			TovikEngine &e = startCollege(m.edition);
			TestSupport::WarningCapture warnings;
			// State 1 means the note is in place, so action 101 (leaving for the staircase hall)
			// starts the note scene.
			e._objectStates[66 - 1] = 1;
			e._currentPart = 210;
			int frames = 0;
			// On the 40th event the scene is cut short. A load is flagged and the event passes
			// through, or else the event is replaced by a quit.
			Hook stop([&](Common::Event &event) {
				if (++frames != 40)
					return false;
				if (load) {
					e._loadPending = true;
					return false;
				}
				event = Common::Event(Common::EVENT_QUIT);
				return true;
			});
			if (m.edition == 3)
				e.part21FloppyExecuteAction(101);
			else
				e.part21ExecuteAction(101);
			// Neither state changes when the scene is cut short. A quit leaves part 255, while a
			// pending load keeps part 210.
			EXPECT_EQ(e._objectStates[66 - 1], 1);
			EXPECT_EQ(e._objectStates[111 - 1], 0);
			EXPECT_EQ(e._currentPart, load ? 210 : 255);
		}
	}
}

TEST_F(TovikCollege, MargaretRoomRefusesAnUnknownAction) {
	for (int edition : {0, 3}) {
		TovikEngine &e = startCollege(edition);
		// The CD and floppy edition reject different action numbers.
		EXPECT_ANY_THROW(edition == 3 ? e.part21FloppyExecuteAction(114) : e.part21ExecuteAction(100));
	}
}

// --- The church bell ---

TEST_F(TovikCollege, ChurchBellGivesItsObjectOnce) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// Code 221 plays as 220.
	play(e, 221,
	     {
	         {220, 220, 101, seedStates({{79, 0}}), expectStates({{106, 0}}, {}, {29}), "nothing yet"},
	         {220, 220, 101, seedStates({{79, 1}}), expectStates({{106, 1}}, {29}), "the bell's gift"},
	         {220, 220, 101, seedStates({{106, 0}}), expectStates({{106, 0}}, {29}), "once only"},
	         {220, 220, 102, nullptr, code(141), "down the ladder"},
	         quitAt(140, 142),
	     });
}

TEST_F(TovikCollege, ChurchBellClimbScrollsAndRisesStepByStep) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	std::vector<int> heights;
	// Records each new scaled height of the first walker while it climbs at x 138 with dyPos 3;
	// repeated heights are skipped.
	Hook watch([&](Common::Event &) {
		const Tovik::WalkData &w = e._walkData[0];
		if (e._currentPart == 220 && e._walkDataCurrentIndex == 0 && w.dyPos == 3 && w.x == 138 &&
		    (heights.empty() || heights.back() != w.scaledHeight))
			heights.push_back(w.scaledHeight);
		return false;
	});
	play(e, 220, {{220, 220, 102, nullptr, code(141), "down again"}, quitAt(140, 142)});
	std::vector<int> expected;
	// The walker rises ten steps from 23 to 50, then comes back down nine steps to 23.
	for (int k = 0; k <= 9; k++)
		expected.push_back(23 + 3 * k);
	for (int k = 8; k >= 0; k--)
		expected.push_back(23 + 3 * k);
	EXPECT_EQ(heights, expected);

	// Each step shows 8 more rows of the room above the picture below it.
	for (int y = 0; y < 144; y++)
		memset(e._roomLayer + y * 320, y + 1, 320);
	for (int y = 0; y < 128; y++)
		memset(e._animFramesBuffer + y * 320, 150 + y / 2, 320);
	for (int s : {0, 5, 15, 16}) {
		SCOPED_TRACE(s);
		e.part22ScrollView(s);
		// For s = 5, 56 screen rows show the room. The top row is room row 88 (value 89), and row
		// 55 is room row 143 (value 144). Row 56 starts the picture (150), and row 143 shows
		// picture row 87, value 193. At s = 16 the room fills all 144 rows and the top shows value
		// 1.
		const int roomRows = (s + 2) * 8;
		EXPECT_EQ(e._screenLayer[0], (16 - s) * 8 + 1);
		EXPECT_EQ(e._screenLayer[(roomRows - 1) * 320 + 319], 144);
		if (s < 16) {
			EXPECT_EQ(e._screenLayer[roomRows * 320], 150);
			EXPECT_EQ(e._screenLayer[143 * 320 + 5], 150 + ((16 - s) * 8 - 1) / 2);
		}
	}
}

// --- Laura in the staircase hall ---

TEST_F(TovikCollege, LauraSceneOnTheFirstVisitOnly) {
	for (int edition : {0, 3}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		int menus = 0;
		Hook answer(answerMenus(e, 1, menus));
		// -1 marks that the first step's check never ran.
		int menusAfterFirstVisit = -1;
		play(e, 302,
		     {
		         {300, 303, 101,
		          [&](TovikEngine &e) {
			          EXPECT_EQ(e._objectStates[74 - 1], 1);
			          menusAfterFirstVisit = menus;
		          },
		          code(231), "after Laura", {}, [](const TovikEngine &e) { return e._objectStates[74 - 1] != 0; }},
		         {230, 232, 109, nullptr, code(300), "back"},
		         {300, 303, 0, expectStates({{74, 1}}), nullptr, "no scene now"},
		     });
		// Laura's scene asked at least one menu on the first visit, and returning to the hall
		// asked none.
		EXPECT_GE(menusAfterFirstVisit, 1);
		EXPECT_EQ(menus, menusAfterFirstVisit);
	}
}

// --- Counting the puzzle steps ---

TEST_F(TovikCollege, TenthPuzzleStepBringsTheRemarkInTheNextRoom) {
	for (int edition : {0, 1}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		bool remark = false;
		play(e, 160,
		     {
		         {160, 160, 101, [](TovikEngine &e) { e._stepCounter = 9; }, nullptr, "the flask"},
		         {160, 160, 103, nullptr, code(261), "out"},
		         {260, 261, 0, nullptr,
		          [&](TovikEngine &e) {
			          // The remark is recognised by the numbers of the first two dialogue texts.
			          remark = e._dialogueTexts[0].num == 0x68 && e._dialogueTexts[1].num == 0x6A;
		          },
		          "the next room"},
		     });
		// Only edition 1 counts the flask as the tenth step, and only it then shows the remark.
		EXPECT_EQ(e._stepCounter, edition == 1 ? 10 : 9);
		EXPECT_EQ(remark, edition == 1);
	}
}

} // namespace
