// The rooms of the town and the college, from Tobias's room to the
// staircase hall, played on a synthetic game.

#include "college_fixtures.h"
#include "parts/college_doors.h"
#include "support/warning_capture.h"

#include "backend/system.h"
#include "common/endian.h"
#include "common/events.h"

#include <cstring>

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// --- Tobias's room ---

TEST_F(TovikCollege, TobiasTakesBothItemsOnlyWhenExpected) {
	// Each case pairs an edition and the part code the room is entered at with that edition's
	// action codes for handing over the project and the money: 115 and 116 on edition 0, 108 and
	// 109 on edition 3.
	struct Case {
		int edition;
		int entry;
		int giveProject, giveMoney;
	};
	// Edition 3 is tried from both entries, 150 and 151, so both entry paths must accept the
	// hand-over.
	for (const Case &c : {Case{0, 150, 115, 116}, Case{3, 151, 108, 109}, Case{3, 150, 108, 109}}) {
		// Folds edition and entry into one number for the failure message, e.g. edition 3 at entry
		// 151 reads 3151.
		SCOPED_TRACE(c.edition * 1000 + c.entry);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		// The three steps run in order on one engine. With state 38 at 0 the project is refused
		// and state 47 stays 0. With state 38 at 1 the project is taken, and the room stays at the
		// entry code. Only after that does the money step set state 48 and move on to code 780.
		play(e, c.entry,
		     {
		         {150, 151, c.giveProject, seedStates({{38, 0}}, {35, 25}), expectStates({{47, 0}}, {35}),
		          "refused"},
		         {150, 151, c.giveProject, seedStates({{38, 1}}), expectStates({{47, 1}, {48, 0}}, {25}, {35}, c.entry),
		          "the project"},
		         {150, 151, c.giveMoney, nullptr, expectStates({{48, 1}}, {}, {25}, 780), "the money"},
		     });
		EXPECT_EQ(e._currentPart, 255); // the professor's scene is not in this build
	}
}

// Each case gives the exit action, the seeded state 112 and the part code the hero must reach. On
// edition 3 at entry 151, action 105 leads to 171 or 771 depending on state 112 alone.
TEST_F(TovikCollege, TobiasRoomExits) {
	struct Case {
		int edition, entry, action, state112, code;
	};
	const Case cases[] = {
	    {0, 150, 101, 0, 271}, {3, 150, 107, 0, 302}, {3, 151, 105, 0, 171}, {3, 151, 105, 1, 771},
	};
	for (const Case &c : cases) {
		// Folds action and state 112 into one number, e.g. action 105 with state 1 reads 1051.
		SCOPED_TRACE(c.action * 10 + c.state112);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		int reached = -1;
		// A single step seeds states 112 and 74 before the action and records the part code that
		// holds once the step is done.
		std::vector<StoryStep> steps = {{c.entry, c.entry, c.action, seedStates({{112, c.state112}, {74, 1}}),
		                                 [&](TovikEngine &e) { reached = e._currentPart; }, "leave"}};
		// Codes 171 and 271 are rooms with their own loop. A quitAt step over the range code−1 to
		// code (e.g. 170–171) is added so that the run ends there.
		if (c.code == 171 || c.code == 271)
			steps.push_back(quitAt(c.code - 1, c.code));
		play(e, c.entry, steps);
		EXPECT_EQ(reached, c.code);
	}
}

// The clock is driven by calling its step directly. States 49=0 and 50=1 set up a visit that has
// not yet seen the run. counter[3]=1 asks for a run, and the bird starts at frame 2.
TEST_F(TovikCollege, CuckooClockRunsOncePerVisit) {
	TovikEngine &e = startCollege();
	e._objectStates[49 - 1] = 0;
	e._objectStates[50 - 1] = 1;
	e._gameState.counter[3] = 1;
	e._gameState.counter[4] = 0;
	e._gameState.roomAnimCounter = 2;
	std::vector<int> frames;
	// The cap of 200 calls makes a run that never clears counter[3] fail rather than loop forever.
	for (int i = 0; i < 200 && e._gameState.counter[3] == 1; i++) {
		// Ticks alternate between 32 and 56 on each call, so both tick values the step may test
		// are met.
		e._gameTicks = i % 2 ? 56 : 32;
		e.part15StepCuckooClock();
		frames.push_back(e._gameState.roomAnimCounter);
	}
	// A finished run clears its request, marks state 49 so the visit remembers it, and leaves
	// counter[4] at the sixteen calls spent at the outer frame.
	EXPECT_EQ(e._gameState.counter[3], 0);
	EXPECT_EQ(e._objectStates[49 - 1], 1);
	EXPECT_EQ(e._objectStates[50 - 1], 1);
	EXPECT_EQ(e._gameState.counter[4], 16);
	// Out from 2 to 6, sixteen calls from 7, back in from 6 to 1, and the run's end.
	ASSERT_EQ(frames.size(), 5u + 16u + 6u + 1u);
	// These indices are the boundaries of the phases. Index 4 is the last of the first five calls,
	// indices 5 and 20 are the first and last of the sixteen, and index 26 is the sixth call of
	// the way back.
	EXPECT_EQ(frames[0], 3);
	EXPECT_EQ(frames[4], 7);
	EXPECT_EQ(frames[5], 6);
	EXPECT_EQ(frames[20], 6);
	EXPECT_EQ(frames[26], 0);
	// No further run starts in this visit.
	e._gameState.counter[3] = 1;
	e._gameTicks = 32;
	e.part15StepCuckooClock();
	// The request stays pending and the frame is left at 1, so no second run starts.
	EXPECT_EQ(e._gameState.counter[3], 1);
	EXPECT_EQ(e._gameState.roomAnimCounter, 1);
}

// Frames 8 and 255 lie past frame 7, the last frame the run itself reaches.
TEST_F(TovikCollege, CuckooFrameFromADamagedSaveStaysInItsBank) {
	for (int frame : {8, 255}) {
		TovikEngine &e = startCollege();
		TestSupport::WarningCapture warnings;
		e._objectStates[49 - 1] = 0;
		e._objectStates[50 - 1] = 1;
		e._gameState.counter[3] = 1;
		e._gameState.roomAnimCounter = (uint8)frame;
		// Each step is checked on its own. A single out-of-bank frame at any call fails the test,
		// and the run must still come to its end within 200 calls.
		for (int i = 0; i < 200 && e._gameState.counter[3] == 1; i++) {
			e._gameTicks = 32;
			e.part15StepCuckooClock();
			EXPECT_LE(e._gameState.roomAnimCounter, 7);
		}
		EXPECT_EQ(e._gameState.counter[3], 0) << frame;
	}
}

// The bank bytes from offset 20294 (53×18 of them) are filled with 0x33, so every pixel frame 1
// draws is 0x33. Screen offsets are y*320+x.
TEST_F(TovikCollege, CuckooFrameKeepsTheTextOnTop) {
	TovikEngine &e = startCollege();
	memset(e._animFramesBuffer + 20294, 0x33, 53 * 18);
	// 0xF0 marks a text pixel at (18,23). 0x10 at (20,24) is an ordinary background pixel for
	// contrast.
	e._screenLayer[23 * 320 + 18] = 0xF0;
	e._screenLayer[24 * 320 + 20] = 0x10;
	e.part15DrawCuckooFrame(1);
	// The text pixel survives on screen while the room layer under it still takes the frame. The
	// ordinary pixel is overwritten.
	EXPECT_EQ(e._screenLayer[23 * 320 + 18], 0xF0);
	EXPECT_EQ(e._screenLayer[24 * 320 + 20], 0x33);
	EXPECT_EQ(e._roomLayer[23 * 320 + 18], 0x33);
}

TEST_F(TovikCollege, LaurasSceneIsRebuiltOverTheTextOnlyOnTheFloppy) {
	// Every opening frame draws one pixel over a text pixel: the CD redraw
	// keeps the text, the floppy one draws the opening over it.
	struct Case {
		int edition, table, frames;
		bool textKept;
	};
	// The table offset and frame count differ per edition: 41 words at 48790 on edition 0, 32 at
	// 40882 on edition 3.
	for (const Case &c : {Case{0, 48790, 41, true}, Case{3, 40882, 32, false}}) {
		SCOPED_TRACE(c.edition);
		TovikEngine &e = startCollege(c.edition);
		// One frame, two pixels of 0x37 at (10,20), is placed at bank offset 100 and serves as
		// every opening frame.
		const Bytes frame = rowFrame(10, 20, 2, 0x37);
		std::copy(frame.begin(), frame.end(), e._animFramesBuffer + 100);
		// Table words hold the frame offset plus one. The frame at 100 is written as 101, the same
		// convention the Margaret scene table uses.
		for (int n = 1; n <= c.frames; n++)
			WRITE_LE_UINT16(e._animFramesBuffer + c.table + 2 * (n - 1), 101);
		// (10,20) holds the first dialogue colour and counts as text. (11,20) holds a plain 0x12,
		// which both editions must overwrite.
		e._screenLayer[20 * 320 + 10] = e._dialogueColors[0];
		e._screenLayer[20 * 320 + 11] = 0x12;
		TestSupport::WarningCapture warnings;
		e.part30RebuildScene();
		EXPECT_EQ(e._screenLayer[20 * 320 + 10], c.textKept ? e._dialogueColors[0] : 0x37);
		EXPECT_EQ(e._screenLayer[20 * 320 + 11], 0x37);
		// The frame must fall inside the screen, so no "lies outside" warning may appear.
		EXPECT_FALSE(warnings.has("lies outside")) << warnings.all();
	}
}

TEST_F(TovikCollege, EdgeEntriesShowHalfTheHeroAndDoorEntriesAllOfHim) {
	// Edition, entry, part code; the clip of walk-data entry 0 the hero starts from.
	struct Case {
		int edition;
		void (TovikEngine::*enter)();
		int code;
		int clipStart, clipWidth;
	};
	const Case cases[] = {
	    {3, &TovikEngine::part20FloppyEnter, 200, 15, 15}, {3, &TovikEngine::part20FloppyEnter, 201, 1, 15},
	    {0, &TovikEngine::part21Enter, 210, 15, 15},       {0, &TovikEngine::part21Enter, 211, 1, 15},
	    {0, &TovikEngine::part21Enter, 212, 1, 30},        {3, &TovikEngine::part21FloppyEnter, 210, 15, 15},
	    {3, &TovikEngine::part21FloppyEnter, 211, 1, 15},  {3, &TovikEngine::part21FloppyEnter, 212, 1, 30},
	    {0, &TovikEngine::part31Enter, 310, 15, 15},       {0, &TovikEngine::part31Enter, 313, 1, 15},
	    {3, &TovikEngine::part31FloppyEnter, 310, 15, 15}, {3, &TovikEngine::part31FloppyEnter, 311, 1, 30},
	    {3, &TovikEngine::part31FloppyEnter, 313, 1, 15},
	};
	// One engine per edition is reused across that edition's cases. Each case sets its own part
	// code before the entry call, so earlier cases do not decide the result.
	for (int edition : {0, 3}) {
		TovikEngine &e = startCollege(edition);
		e._gameState.enableLight = 2;
		for (const Case &c : cases) {
			if (c.edition != edition)
				continue;
			SCOPED_TRACE(c.code);
			e._currentPart = (int16)c.code;
			(e.*c.enter)();
			EXPECT_EQ(e._walkData[0].clipStart, c.clipStart);
			EXPECT_EQ(e._walkData[0].clipWidth, c.clipWidth);
		}
	}
}

} // namespace

namespace {

// --- The path with Philip and Jimmy ---

std::function<void(TovikEngine &)> code(int expected) {
	// A checker for the part code only, with no state or object lists.
	return expectStates({}, {}, {}, expected);
}

TEST_F(TovikCollege, PhilipAndJimmyFromTheSecondVisitUntilAfterTheSwap) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// Builds a check that the room animation flag, which marks Philip and Jimmy as present, equals
	// the given value.
	auto present = [](bool there) {
		return [there](TovikEngine &e) {
			EXPECT_EQ(e._gameState.roomAnimFlag, there);
		};
	};
	std::vector<int> stages;
	// Records counter[4] after a step. The talk stage is read from there.
	auto stage = [&](TovikEngine &e) { stages.push_back(e._gameState.counter[4]); };
	play(e, 170,
	     {
	         {170, 171, 0, present(false), nullptr, "first visit"},
	         {170, 171, 105, nullptr, expectStates({{55, 0}}, {}, {}, 40), "to the map"},
	         {40, 40, 0, [](TovikEngine &e) { e._currentPart = 171; }, nullptr, "back from the college"},
	         {170, 171, 0, present(true), stage, "second visit"},
	         {170, 171, 103, nullptr, stage, "talk 1", {{160, 150}}},
	         {170, 171, 103, nullptr, stage, "talk 2", {{160, 150}}},
	         {170, 171, 103, nullptr, stage, "talk 3", {{160, 150}}},
	         {170, 171, 106, nullptr, expectStates({{56, 1}, {4, 1}, {57, 0}}), "swap"},
	         {170, 171, 106, nullptr, expectStates({{56, 1}}), "swap again"},
	         {170, 171, 0, present(true), nullptr, "still there"},
	         {170, 171, 101, seedStates({{74, 1}}), expectStates({{57, 0}}, {}, {}, 302), "into the college"},
	     });
	// One value comes from the second visit and one after each talk. Stages 1, 2 and 3 are
	// followed by 1, so the third talk wraps the count from 3 back to 1.
	EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 1}));
	EXPECT_EQ(e._objectStates[57 - 1], 1);
	// After the swap, action-table byte 2698 is cleared and global object name 22 is replaced.
	EXPECT_EQ(e._roomActionTable[2698], 0);
	EXPECT_STREQ(e._globalObjectNames[22], "name 399");
}

TEST_F(TovikCollege, PathAfterTheSwapIsEmptyAndWalkable) {
	for (int edition : {0, 3}) {
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		std::vector<StoryStep> steps = {{170, 171, 105, nullptr, code(40), "to the map"},
		      {40, 40, 0,
		       [](TovikEngine &e) {
			       // This mimics a return after the swap: states 56 and 57 are both set and the
			       // part code is moved back to 170.
			       e._objectStates[56 - 1] = e._objectStates[57 - 1] = 1;
			       e._currentPart = 170;
		       },
		       nullptr, "come back after the swap"},
		      {170, 171, 101,
		       [](TovikEngine &e) {
			       e._objectStates[74 - 1] = 1;
			       EXPECT_FALSE(e._gameState.roomAnimFlag);
			       // Before the exit, path records 18–20 are already switched to area 6.
			       for (int r : {18, 19, 20})
				       EXPECT_EQ(e._roomObjectAreas[r].area, 6) << r;
		       },
		       [edition](TovikEngine &e) {
			       // Edition 3 leads into part 15 at code 150, edition 0 to code 302.
			       EXPECT_EQ(e._currentPart, edition == 3 ? 150 : 302);
			       // The mask pixel at (274,68) selects the record that must now lie in area 8.
			       EXPECT_EQ(e._roomObjectAreas[e._roomMaskLayer[68 * 320 + 274]].area, 8);
		       },
		       "into the college"}};
		if (edition == 3)
			steps.push_back(quitAt(150, 151));
		play(e, 171, steps);
	}
}

TEST_F(TovikCollege, PathAreaSwitches) {
	TovikEngine &e = startCollege();
	// Area and z-order are set to 9 in all 40 records, so each value the calls change stands out.
	for (int r = 0; r < 40; r++)
		e._roomObjectAreas[r].area = e._roomObjectAreas[r].zOrder = 9;
	e.part17ClearEntryAreas();
	// Records 26 and 28 are both cleared. Only 26, 23, 27 and 32 take the new z-order 143; record
	// 28 keeps 9.
	e.part17ChangePathZIndex(143);
	for (int r : {5, 10, 11, 13, 16, 17, 26, 28})
		EXPECT_EQ(e._roomObjectAreas[r].area, 0) << r;
	for (int r : {18, 19, 20, 23, 27, 32})
		EXPECT_EQ(e._roomObjectAreas[r].area, 9) << r;
	for (int r : {23, 26, 27, 32})
		EXPECT_EQ(e._roomObjectAreas[r].zOrder, 143) << r;
	EXPECT_EQ(e._roomObjectAreas[28].zOrder, 9);
	// The scale switch rewrites row table 0 (row 17 becomes 6, rows 85 and 135 become 23), and
	// switching back restores row 17 to 50.
	e.part17SetPathScale(true);
	EXPECT_EQ(e._roomWalkRowTables[0][17], 6);
	EXPECT_EQ(e._roomWalkRowTables[0][85], 23);
	EXPECT_EQ(e._roomWalkRowTables[0][135], 23);
	e.part17SetPathScale(false);
	EXPECT_EQ(e._roomWalkRowTables[0][17], 50);
}

} // namespace

namespace {

// --- The grating, the tap and the women ---

/** Records whether saving was ever allowed while the part code was `code`. */
struct SaveWatch : Common::EventSource {
	TovikEngine &e;
	int code;
	bool sawSaving = false;
	SaveWatch(TovikEngine &engine, int partCode) : e(engine), code(partCode) {}
	// Returning false means the watch never adds events. It only samples the engine on each poll,
	// and the result sticks once saving was seen.
	bool pollEvent(Common::Event &) override {
		sawSaving = sawSaving || (e._currentPart == code && e._canSaveGame);
		return false;
	}
};

TEST_F(TovikCollege, TapAndSlugSceneThenTheWomensRoom) {
	for (int edition : {0, 3}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		SaveWatch watch(e, 191);
		// The second argument false keeps the manager from freeing this stack object. It is
		// unregistered again before it goes out of scope.
		g_system->getEventManager()->registerSource(&watch, false);
		// talkSpeed is captured before the slug scene. The scene must leave it as it found it and
		// restore action handler 1 to part 18's.
		uint8 talkSpeed = 0;
		play(e, 180,
		     {
		         {180, 180, 111, seedStates({{1, 0}}), expectStates({{1, 0}}), "no bottle to fill"},
		         {180, 180, 111, seedStates({{1, 1}}, {23}), expectStates({{1, 2}}), "fill the bottle"},
		         {180, 180, 111, nullptr, expectStates({{1, 2}}), "filled already"},
		         {180, 180, 109,
		          [&](TovikEngine &e) {
			          seedStates({}, {18})(e);
			          talkSpeed = e._gameState.talkSpeed;
		          },
		          [&](TovikEngine &e) {
			          expectStates({{60, 1}}, {}, {18}, 180)(e);
			          EXPECT_EQ(e._gameState.talkSpeed, talkSpeed);
			          EXPECT_EQ(e._executeActionHandler[1], &TovikEngine::part18ExecuteAction);
		          },
		          "the slug scene"},
		         {180, 180, 110, nullptr, code(252), "back to the corridor"},
		         quitAt(250, 252),
		     });
		g_system->getEventManager()->unregisterSource(&watch);
		// While the engine was in part 191, saving must never have been allowed.
		EXPECT_FALSE(watch.sawSaving);
	}
}

TEST_F(TovikCollege, WomenTurnTheHeroBackUntilTheSlugScene) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// The women's room never runs its loop: the next idle moment is in part 23.
	play(e, 190, {{230, 232, 0, nullptr, expectStates({{60, 0}, {67, 0}}, {}, {}, 232), "back in the corridor"},
	              quitAt(230, 232)});
}

TEST_F(TovikCollege, SinkAndDryerAfterTheWomenLeft) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	play(e, 180,
	     {
	         {180, 180, 109, seedStates({}, {18}), expectStates({{60, 1}}), "the slug scene"},
	         {180, 180, 0, [](TovikEngine &e) { e._currentPart = 190; }, nullptr, "to the women's room"},
	         {190, 190, 107, nullptr, expectStates({{59, 1}}, {12}), "the sink"},
	         {190, 190, 107, [](TovikEngine &e) { e.removeInventoryEntry(12 + 35); },
	          expectStates({{59, 1}}, {}, {12}), "the sink again"},
	         {190, 190, 109, nullptr, expectStates({{3, 1}}), "the dryer"},
	         {190, 190, 106, nullptr, code(232), "out"},
	         quitAt(230, 232),
	     });
}

TEST_F(TovikCollege, SlugSceneAloneLeadsToTheGratingRoom) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// Entered at 191, the scene alone must set state 60 and bring the hero to part 18.
	play(e, 191, {{180, 180, 0, nullptr, expectStates({{60, 1}}, {}, {}, 180), "in part 18"}, quitAt(180, 180)});
}

TEST_F(TovikCollege, SlugSceneEndsAtAForeignCountAndLeavesNoCodeAfterAQuit) {
	// The background count loaded from elsewhere: past the last frame the
	// animation is over, below it runs up to the last frame only.
	for (int count : {-5, 0, 34, 35, 200, 32767}) {
		TovikEngine &e = startCollege();
		e._gameState.counter[1] = (int16)count;
		for (int i = 0; i < 64; i++) {
			e._gameTicks = 0;
			e.part19UpdateBackground();
		}
		// Counts from 0 to 34 run up to 35. Counts below 0 or from 35 on are left as they are,
		// e.g. −5 stays −5 and 200 stays 200.
		EXPECT_EQ(e._gameState.counter[1], count >= 0 && count < 35 ? 35 : count) << count;
	}
	TovikEngine &e = startCollege();
	// A quit is already pending at part code 255 when the slug is used on the grating.
	e._quitRequested = true;
	e._currentPart = 255;
	// Inventory bytes sit at object number plus 35, so slug 18 is at byte 53.
	e.addObjectToInventory(18, 18 + 35);
	e._gameState.enableLight = 1;
	e.part18UseSlugOnGrating();
	// With the quit pending, the use changes nothing: the code stays 255, state 60 stays 0, the
	// slug is still carried and saving is allowed.
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_EQ(e._objectStates[60 - 1], 0);
	EXPECT_NE(e._inventoryInfo.bytes[18 + 35], 0);
	EXPECT_TRUE(e._canSaveGame);
}

} // namespace

namespace {

// --- The corridor rooms and their doors ---

TEST_F(TovikCollege, LadiesRoomDoorOpensLeadsThroughAndShutsBehind) {
	struct Case {
		// verbByte is where the door's verb sits in the action table: byte 4 on edition 0 and byte
		// 31 on edition 3.
		int edition, verbByte;
	};
	for (const Case &c : {Case{0, 4}, Case{3, 31}}) {
		SCOPED_TRACE(c.edition);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		// Checks door state 67 together with its verb. A closed door pairs 0 with verb 6, an open
		// one 1 with verb 7.
		auto door = [&c](int state, int verb) {
			return [=](TovikEngine &e) {
				EXPECT_EQ(e._objectStates[67 - 1], state);
				EXPECT_EQ(e._roomActionTable[c.verbByte], verb);
			};
		};
		play(e, 231,
		     {
		         {230, 232, 105, door(0, 6), code(231), "a closed door leads nowhere"},
		         {230, 232, 108, nullptr, door(0, 6), "closing a closed door"},
		         {230, 232, 107, nullptr, door(1, 7), "open"},
		         {230, 232, 107, nullptr, door(1, 7), "open again"},
		         {230, 232, 105, nullptr, code(190), "through the door"},
		         {230, 232, 0, nullptr,
		          [&](TovikEngine &e) {
			          EXPECT_EQ(e._currentPart, 232);
			          door(0, 6)(e);
		          },
		          "turned back, the door shut behind"},
		         {230, 232, 107, nullptr, door(1, 7), "open once more"},
		         {230, 232, 109, seedStates({{74, 1}}), code(300), "to the staircase hall"},
		     });
	}
}

TEST_F(TovikCollege, DoorSequencesDrawTheirFramesAtTheDoor) {
	// Each sequence ends on its last frame, drawn where the door's frames go.
	for (int id = 0; id < Tovik::kCollegeDoorCount; id++) {
		const Tovik::CollegeDoor &d = Tovik::collegeDoor((Tovik::CollegeDoorId)id);
		// Doors with odd ids are tested on edition 3 and even ids on edition 0.
		TovikEngine &e = startCollege(id % 2 ? 3 : 0);
		for (bool open : {true, false}) {
			int last = -1;
			// The last frame step of the sequence gives the bank offset of the frame it finishes
			// on.
			for (const Tovik::DoorStep &s : open ? d.open : d.close)
				if (s.kind == Tovik::DoorStep::kFrame)
					last = s.value;
			ASSERT_GE(last, 0) << id;
			// That frame's frameW×frameH bytes are filled with 1+id, so the colour on screen shows
			// which door drew it.
			for (int i = 0; i < d.frameW * d.frameH; i++)
				e._animFramesBuffer[last + i] = (uint8)(1 + id);
			e.collegeDoorSequence(id, open);
			// The top-left and bottom-right corners are checked, so both the placement and the
			// size of the frame matter.
			EXPECT_EQ(e._screenLayer[d.frameY * 320 + d.frameX], 1 + id) << id;
			EXPECT_EQ(e._screenLayer[(d.frameY + d.frameH - 1) * 320 + d.frameX + d.frameW - 1], 1 + id) << id;
		}
	}
}

TEST_F(TovikCollege, SharonAndMichaelTakeTurns) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	// A turn length the 8-bit count cannot reach ends the turn at once.
	for (int length : {-1, 256, 30000}) {
		// State 7 and a cleared flag stand for a turn in progress. One update must pick a new
		// length from 10 to 99, reset the state to 0 and raise the flag.
		e._gameState.counter[4] = (int16)length;
		e._gameState.roomAnimState = 7;
		e._gameState.roomAnimFlag = false;
		e._gameTicks = 24;
		e.part24UpdateBackground();
		EXPECT_GE(e._gameState.counter[4], 10) << length;
		EXPECT_LE(e._gameState.counter[4], 99) << length;
		EXPECT_EQ(e._gameState.roomAnimState, 0) << length;
		EXPECT_TRUE(e._gameState.roomAnimFlag) << length;
	}
	// A turn of its length in updates, then the other speaker.
	const int length = e._gameState.counter[4];
	int updates = 0;
	for (; e._gameState.roomAnimFlag && updates < 200; updates++) {
		e._gameTicks = updates % 2 ? 56 : 24;
		e.part24UpdateBackground();
	}
	// A turn lasts its length plus one update, e.g. a length of 40 takes 41 updates.
	EXPECT_EQ(updates, length + 1);
}

TEST_F(TovikCollege, FloppyPassageBetweenTheCorridors) {
	TovikEngine &e = startCollege(3);
	TestSupport::WarningCapture warnings;
	play(e, 200,
	     {
	         {200, 201, 106, nullptr, code(240), "to Sharon's corridor"},
	         {240, 242, 101, nullptr, code(201), "back"},
	         {200, 201, 105, nullptr, code(201), "a remark"},
	         {200, 201, 101, nullptr, code(313), "up"},
	     });
}

} // namespace

namespace {

TEST_F(TovikCollege, CorridorWalkthrough) {
	for (int edition : {0, 3}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		play(e, 250,
		     {
		         {250, 252, 107, nullptr, expectStates({{69, 1}}), "open the grating room door"},
		         {250, 252, 105, nullptr, code(180), "into the grating room"},
		         {180, 180, 110, nullptr, code(252), "back"},
		         {250, 252, 0, nullptr, expectStates({{69, 1}}, {}, {}, 252), "the door stays open"},
		         {250, 252, 101, nullptr, code(260), "to Miss Sullivan"},
		         {260, 261, 103, nullptr, expectStates({{70, 1}}), "open the laboratory door"},
		         {260, 261, 104, nullptr, expectStates({{70, 0}}), "close it"},
		         {260, 261, 107, nullptr, code(260), "a closed door leads nowhere"},
		         {260, 261, 106, nullptr, code(250), "back"},
		         {250, 252, 109, nullptr, code(310), "up"},
		     });
	}
}

TEST_F(TovikCollege, LockersBottleAndFlask) {
	for (int edition : {0, 3}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		// The two records checked are 4 and 3 on edition 3, and 6 and 5 on edition 0.
		const int first = edition == 3 ? 4 : 6, second = edition == 3 ? 3 : 5;
		auto records = [=](int a, int b) {
			return [=](TovikEngine &e) {
				EXPECT_EQ(e._roomObjectAreas[first].object, a);
				EXPECT_EQ(e._roomObjectAreas[second].object, b);
			};
		};
		play(e, 270,
		     {
		         {270, 271, 0, nullptr, records(2, 2), "before the remark"},
		         {270, 271, 102, nullptr, records(3, 3), "the remark"},
		         {270, 271, 106, nullptr, expectStates({{85, 0}}), "Philip's locker is shut"},
		         {270, 271, 106, seedStates({{6, 1}}), expectStates({{85, 1}, {6, edition == 3 ? 1 : 2}}),
		          "opens"},
		         {270, 271, 0, nullptr, records(4, 3), "open"},
		         {270, 271, 108, seedStates({{43, 2}}), expectStates({}, {}, {23}), "no bottle at stage 2"},
		         {270, 271, 108, seedStates({{43, 0}}), expectStates({}, {23}), "the bottle"},
		         {270, 271, 110, seedStates({}, {20}), expectStates({{108, 1}}, {}, {20}), "the flask"},
		         {270, 271, 107, nullptr, expectStates({{85, 0}}), "close"},
		         {270, 271, 101, nullptr, code(211), "to part 21"},
		     });
	}
}

} // namespace

namespace {

TEST_F(TovikCollege, CarolineTheFolderAndTheGrades) {
	struct Case {
		int edition, take, talk, leave;
	};
	// The take, talk and leave action codes differ between the two editions.
	for (const Case &c : {Case{0, 109, 108, 101}, Case{3, 105, 107, 110}}) {
		SCOPED_TRACE(c.edition);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		play(e, 280,
		     {
		         {280, 281, c.take, nullptr, expectStates({{88, 1}}, {22}), "take the folder"},
		         {280, 281, c.talk, nullptr, expectStates({{88, 1}}), "talk"},
		         {280, 281, c.leave, nullptr, code(230), "out"},
		         {230, 232, 0, [](TovikEngine &e) { e._currentPart = 281; }, expectStates({{88, 2}}),
		          "the grades, after the professor"},
		         {280, 281, c.talk, seedStates({{112, 1}}),
		          [](TovikEngine &e) {
			          // The hero walks off and turns to the viewer.
			          EXPECT_EQ(e.heroStep().facing, 3);
		          },
		          "the long speech"},
		         {280, 281, c.leave, nullptr, code(230), "out again"},
		         quitAt(230, 232),
		     });
	}
}

TEST_F(TovikCollege, CarolineIdleFromAForeignPhase) {
	for (int edition : {0, 3}) {
		TovikEngine &e = startCollege(edition);
		// Phases 0, 7 and 255 lie outside the idle range. One update must bring each into 1–5 on
		// edition 3 or 1–6 on edition 0.
		for (int phase : {0, 7, 255}) {
			e._gameState.roomAnimState = (uint8)phase;
			e._gameTicks = 56;
			if (edition == 3)
				e.part28FloppyUpdateBackground();
			else
				e.part28UpdateBackground();
			EXPECT_GE(e._gameState.roomAnimState, 1) << phase;
			EXPECT_LE(e._gameState.roomAnimState, edition == 3 ? 5 : 6) << phase;
		}
	}
}

} // namespace


namespace {

// --- The flask and the photo scene ---

TEST_F(TovikCollege, FlaskOnceThenTheRoomIsLeft) {
	for (int edition : {0, 1, 3}) {
		SCOPED_TRACE(edition);
		TovikEngine &e = startCollege(edition);
		TestSupport::WarningCapture warnings;
		play(e, 160,
		     {
		         {160, 160, 101, nullptr, expectStates({{53, 1}}, {20}), "take the flask"},
		         {160, 160, 101, [](TovikEngine &e) { e.removeInventoryEntry(20 + 35); },
		          expectStates({{53, 1}}, {}, {20}), "no second flask"},
		         {160, 160, 102, nullptr, expectStates({{66, 0}}, {}, {19}), "look"},
		         {160, 160, 103, nullptr, code(261), "out"},
		         quitAt(260, 261),
		     });
		// Only edition 1 counts a step here.
		EXPECT_EQ(e._stepCounter, edition == 1 ? 1 : 0);
	}
}

/** From the corridor of part 25 into part 16 with the object states and objects given. */
StoryStep intoPhotoRoom(std::vector<std::pair<int, int>> states, std::vector<int> objects) {
	// From the corridor, the step seeds the given states and objects and jumps straight into part
	// 16 by setting its code.
	return {250, 252, 0,
	        [=](TovikEngine &e) {
		        seedStates(states, objects)(e);
		        e._currentPart = 160;
	        },
	        nullptr, "into part 16"};
}

bool photoSceneDue(const TovikEngine &e) {
	// The scene is due when state 66 is 2, state 77 is 1 and object 36 is carried (inventory byte
	// 71).
	return e._objectStates[66 - 1] == 2 && e._objectStates[77 - 1] == 1 && e._inventoryInfo.bytes[36 + 35] != 0;
}

TEST_F(TovikCollege, PhotoSceneOnlyWhenDueAndOnce) {
	struct Case {
		int state66, state77, state111;
		bool carriesPicture;
		bool plays;
	};
	const Case cases[] = {
	    {2, 1, 0, true, true}, {2, 1, 8, true, true}, {2, 1, 200, true, true},
	    {2, 0, 0, true, false}, {2, 1, 0, false, false}, {3, 1, 0, true, false},
	};
	for (const Case &c : cases) {
		// The flags fold into one number, e.g. states 2, 1 and 8 with the picture read 21017.
		SCOPED_TRACE(c.state66 * 10000 + c.state77 * 1000 + c.state111 * 2 + c.carriesPicture);
		TovikEngine &e = startCollege();
		TestSupport::WarningCapture warnings;
		SaveWatch watch(e, 331);
		g_system->getEventManager()->registerSource(&watch, false);
		std::vector<int> objects;
		if (c.carriesPicture)
			objects.push_back(36);
		int reached = -1;
		play(e, 250,
		     {intoPhotoRoom({{66, c.state66}, {77, c.state77}, {111, c.state111}}, objects),
		      {160, 261, 0, [&](TovikEngine &e) { reached = e._currentPart; }, nullptr, "in or past the room", {},
		       [](const TovikEngine &e) { return e._currentPart != 160 || !photoSceneDue(e); }},
		      quitAt(160, 261)});
		g_system->getEventManager()->unregisterSource(&watch);
		EXPECT_FALSE(watch.sawSaving);
		// A played scene ends in the laboratory at 261. Otherwise the hero stays in part 16.
		EXPECT_EQ(reached, c.plays ? 261 : 160);
		// Back in the corridor from the laboratory, part 26 takes state 3 on to 4.
		EXPECT_EQ(e._objectStates[66 - 1], c.plays ? 4 : c.state66);
		EXPECT_EQ(e._objectStates[54 - 1], c.plays ? 1 : 0);
		EXPECT_EQ(e._inventoryInfo.bytes[19 + 35] != 0, c.plays);
		// The Margaret scenes run at least once and stop at the last one.
		EXPECT_EQ(e._objectStates[111 - 1], !c.plays ? c.state111 : c.state111 < 9 ? 9 : c.state111 + 1);
	}
}

TEST_F(TovikCollege, PhotoSceneStopsAtAQuit) {
	TovikEngine &e = startCollege();
	TestSupport::WarningCapture warnings;
	struct QuitInPart33 : Common::EventSource {
		TovikEngine &e;
		explicit QuitInPart33(TovikEngine &engine) : e(engine) {}
		// A quit is sent only while the part code is 331, so the run gets that far before
		// stopping.
		bool pollEvent(Common::Event &event) override {
			if (e._currentPart != 331)
				return false;
			event = Common::Event(Common::EVENT_QUIT);
			return true;
		}
	} quit(e);
	g_system->getEventManager()->registerSource(&quit, false);
	play(e, 250, {intoPhotoRoom({{66, 2}, {77, 1}}, {36})});
	g_system->getEventManager()->unregisterSource(&quit);
	// The quit ends at 255 with state 66 still 2, object 19 not given and saving allowed again.
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_EQ(e._objectStates[66 - 1], 2);
	EXPECT_EQ(e._inventoryInfo.bytes[19 + 35], 0);
	EXPECT_TRUE(e._canSaveGame);
}

} // namespace
