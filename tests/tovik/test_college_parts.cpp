// The rooms of the town and the college, from Tobias's room to the
// staircase hall, played on a synthetic game.

#include "college_fixtures.h"
#include "support/warning_capture.h"

#include <cstring>

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// --- Tobias's room ---

TEST_F(TovikCollege, TobiasTakesBothItemsOnlyWhenExpected) {
	struct Case {
		int edition;
		int entry;
		int giveProject, giveMoney;
	};
	for (const Case &c : {Case{0, 150, 115, 116}, Case{3, 151, 108, 109}, Case{3, 150, 108, 109}}) {
		SCOPED_TRACE(c.edition * 1000 + c.entry);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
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

TEST_F(TovikCollege, TobiasRoomExits) {
	struct Case {
		int edition, entry, action, state112, code;
	};
	const Case cases[] = {
	    {0, 150, 101, 0, 271}, {3, 150, 107, 0, 302}, {3, 151, 105, 0, 171}, {3, 151, 105, 1, 771},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action * 10 + c.state112);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		int reached = -1;
		play(e, c.entry,
		     {{c.entry, c.entry, c.action, seedStates({{112, c.state112}}),
		       [&](TovikEngine &e) { reached = e._currentPart; }, "leave"}});
		EXPECT_EQ(reached, c.code);
	}
}

TEST_F(TovikCollege, CuckooClockRunsOncePerVisit) {
	TovikEngine &e = startCollege();
	e._objectStates[49 - 1] = 0;
	e._objectStates[50 - 1] = 1;
	e._gameState.counter[3] = 1;
	e._gameState.counter[4] = 0;
	e._gameState.roomAnimCounter = 2;
	std::vector<int> frames;
	for (int i = 0; i < 200 && e._gameState.counter[3] == 1; i++) {
		e._gameTicks = i % 2 ? 56 : 32;
		e.part15StepCuckooClock();
		frames.push_back(e._gameState.roomAnimCounter);
	}
	EXPECT_EQ(e._gameState.counter[3], 0);
	EXPECT_EQ(e._objectStates[49 - 1], 1);
	EXPECT_EQ(e._objectStates[50 - 1], 1);
	EXPECT_EQ(e._gameState.counter[4], 16);
	// Out from 2 to 6, sixteen calls from 7, back in from 6 to 1, and the run's end.
	ASSERT_EQ(frames.size(), 5u + 16u + 6u + 1u);
	EXPECT_EQ(frames[0], 3);
	EXPECT_EQ(frames[4], 7);
	EXPECT_EQ(frames[5], 6);
	EXPECT_EQ(frames[20], 6);
	EXPECT_EQ(frames[26], 0);
	// No further run starts in this visit.
	e._gameState.counter[3] = 1;
	e._gameTicks = 32;
	e.part15StepCuckooClock();
	EXPECT_EQ(e._gameState.counter[3], 1);
	EXPECT_EQ(e._gameState.roomAnimCounter, 1);
}

TEST_F(TovikCollege, CuckooFrameFromADamagedSaveStaysInItsBank) {
	for (int frame : {8, 255}) {
		TovikEngine &e = startCollege();
		TestSupport::WarningCapture warnings;
		e._objectStates[49 - 1] = 0;
		e._objectStates[50 - 1] = 1;
		e._gameState.counter[3] = 1;
		e._gameState.roomAnimCounter = (uint8)frame;
		for (int i = 0; i < 200 && e._gameState.counter[3] == 1; i++) {
			e._gameTicks = 32;
			e.part15StepCuckooClock();
			EXPECT_LE(e._gameState.roomAnimCounter, 7);
		}
		EXPECT_EQ(e._gameState.counter[3], 0) << frame;
	}
}

TEST_F(TovikCollege, CuckooFrameKeepsTheTextOnTop) {
	TovikEngine &e = startCollege();
	memset(e._animFramesBuffer + 20294, 0x33, 53 * 18);
	e._screenLayer[23 * 320 + 18] = 0xF0;
	e._screenLayer[24 * 320 + 20] = 0x10;
	e.part15DrawCuckooFrame(1);
	EXPECT_EQ(e._screenLayer[23 * 320 + 18], 0xF0);
	EXPECT_EQ(e._screenLayer[24 * 320 + 20], 0x33);
	EXPECT_EQ(e._roomLayer[23 * 320 + 18], 0x33);
}

} // namespace
