// The upper corridor: the laboratory door, the stairs, the exits and Johnny,
// played on the synthetic college game.

#include "college_fixtures.h"
#include "common/endian.h"
#include "support/warning_capture.h"

#include <cstring>

namespace {

using namespace TovikFixtures;
using Tovik::TovikEngine;

// Tests that play the upper-corridor handlers of the synthetic college game. Editions 0 and 3 are
// the two variants, and the part-31 handlers are called directly or through play. labDoor builds
// the check run after a play step: it reads object 73's state at index 72, the door verb at a
// given action-table byte and, when code is not negative, the current part. The floppy walk test
// overwrites the room's mask, walk and action tables by hand. A scripted walk between the two
// areas must then pass through the crossing point those tables give. The Johnny test drives
// part31UpdateBackground tick by tick and checks the pose it leaves in roomAnimState.
std::function<void(TovikEngine &)> labDoor(int state, int verbByte, int verb, int code = -1) {
	return [=](TovikEngine &e) {
		EXPECT_EQ(e._objectStates[73 - 1], state);
		EXPECT_EQ(e._roomActionTable[verbByte], verb);
		if (code >= 0) {
			EXPECT_EQ(e._currentPart, code);
		}
	};
}

TEST_F(TovikCollege, UpperCorridorKeysOpenTheLaboratory) {
	struct Case {
		int edition, verbByte;
	};
	// The editions keep the door's verb at different bytes of the room action table, 74 for
	// edition 0 and 30 for edition 3.
	for (const Case &c : {Case{0, 74}, Case{3, 30}}) {
		SCOPED_TRACE(c.edition);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		play(e, 310,
		     {
		         {310, 313, 102, nullptr, labDoor(0, c.verbByte, 6, 310), "a locked door leads nowhere"},
		         {310, 313, 103, nullptr, labDoor(0, c.verbByte, 6, 310), "tried while locked"},
		         {310, 313, 110, nullptr, labDoor(1, c.verbByte, 7, 310), "the keys open it"},
		         {310, 313, 110, nullptr, labDoor(1, c.verbByte, 7, 310), "the keys again"},
		         {310, 313, 103, nullptr, labDoor(1, c.verbByte, 7, 310), "tried while open"},
		         {310, 313, 102, nullptr, labDoor(1, c.verbByte, 7, 320), "into the laboratory"},
		     });
		// Actions this room does not handle would log "unhandled", so none of these six steps may
		// fall through.
		EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
	}
}

TEST_F(TovikCollege, UpperCorridorStairsAndExits) {
	struct Case {
		int edition, entry, action, code;
	};
	// Each case gives edition, entry, action and expected part. Action 108 from entry 311 leads to
	// part 240 in edition 0 but to 200 in edition 3. Object 74 is seeded to state 1 before each
	// step.
	for (const Case &c : {Case{0, 312, 106, 301}, Case{3, 312, 106, 301}, Case{0, 310, 101, 251},
	                      Case{3, 313, 101, 251}, Case{0, 311, 108, 240}, Case{3, 311, 108, 200}}) {
		SCOPED_TRACE(testing::Message() << c.edition << " " << c.entry << " " << c.action);
		TovikEngine &e = startCollege(c.edition);
		TestSupport::WarningCapture warnings;
		play(e, c.entry, {{310, 313, c.action, seedStates({{74, 1}}), labDoor(0, c.edition ? 30 : 74, 6, c.code), "leave"}});
	}
}

TEST_F(TovikCollege, UpperCorridorRefusesForeignActions) {
	TovikEngine &e = startCollege(3);
	// Each handler must throw for an action outside its own set rather than ignore it.
	EXPECT_THROW(e.part31FloppyExecuteAction(111), std::exception);
	EXPECT_THROW(e.part31ExecuteAction(117), std::exception);
}

TEST_F(TovikCollege, FloppyUpperCorridorWalksGoThroughTheWalkAreas) {
	// The floppy corridor has two walk areas: a scripted walk from one to the
	// other passes the crossing point the room's tables give.
	enum Walk { kEntry, kLab, kDown };
	struct Case {
		const char *name;
		Walk walk;
		int code;
		int x0, y0, x1, y1; // the second area's rectangle
		int px, py;         // the crossing point
	};
	const Case cases[] = {
	    {"entry 310", kEntry, 310, 15, 0, 320, 144, 15, 120},
	    {"entry 311", kEntry, 311, 0, 0, 320, 95, 150, 95},
	    {"entry 312", kEntry, 312, 0, 0, 320, 110, 200, 110},
	    {"entry 313", kEntry, 313, 0, 0, 305, 144, 305, 120},
	    {"into the laboratory", kLab, 310, 0, 0, 320, 95, 150, 95},
	    {"down the stairs", kDown, 310, 0, 0, 320, 110, 200, 110},
	};
	TovikEngine &e = startCollege(3);
	e._gameState.enableLight = 2;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Every table is reset on each pass, so one case's area, links and crossing points cannot
		// leak into the next.
		memset(e._roomWalkColumnTable, 1, 320);
		memset(e._roomWalkRowTables, 50, sizeof(e._roomWalkRowTables));
		for (int y = 0; y < 144; y++)
			for (int x = 0; x < 320; x++)
				e._roomMaskLayer[y * 320 + x] = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? 2 : 1;
		e._roomObjectAreas[1].area = 1;
		e._roomObjectAreas[2].area = 2;
		memset(e._roomActionTable, 0, 64);
		e._roomDataOffsets = {};
		e._roomDataOffsets.col[0] = 20;
		e._roomDataOffsets.col[1] = 2;
		e._roomDataOffsets.col[2] = 2;
		e._roomDataOffsets.col[3] = 1;
		e._roomActionTable[25] = 2; // from area 1 to area 2
		e._roomActionTable[26] = 1; // and back
		// Records at bytes 6 and 12 each hold three little-endian words, and every word is the
		// pixel index py * 320 + px. For entry 310 that is 120 * 320 + 15 = 38415.
		for (int record : {6, 12})
			for (int i = 0; i < 3; i++)
				WRITE_LE_UINT16(e._roomActionTable + record + 2 * i, c.py * 320 + c.px);
		memset(e._walkData, 0, sizeof(e._walkData));
		e.placeHero(127, 113, 2, 0);
		e._walkDataLastIndex = e._walkDataCurrentIndex = 1;
		e._objectStates[73 - 1] = 1;
		e._currentPart = (int16)c.code;
		e._gameState.walkInProgress = false;
		switch (c.walk) {
		case kEntry:
			e.part31FloppyEnter();
			break;
		case kLab:
			e.part31FloppyExecuteAction(102);
			break;
		case kDown:
			e.part31FloppyExecuteAction(106);
			break;
		}
		bool crossed = false;
		// Searches the first 100 walk entries after the start for a step that lands exactly on the
		// crossing point.
		for (int i = 1; i <= 100; i++)
			crossed |= e._walkData[i].x == c.px && e._walkData[i].y == c.py;
		EXPECT_TRUE(crossed);
	}
}

TEST_F(TovikCollege, JohnnyFollowsTheHero) {
	// Hero position and facing, walking or not, the tick, Johnny's pose before and after.
	struct Case {
		int x, facing;
		bool walking;
		int ticks, pose, expected;
	};
	// The x values 100, 200 and 300 place the hero in both screen halves. The tick values 0 to 48
	// give the pose logic different phases of the game clock, and each case fixes the pose that
	// one update must produce.
	const Case cases[] = {
	    {100, 2, false, 0, 4, 3},  {100, 2, false, 8, 5, 3},  {100, 2, true, 0, 1, 2},   {100, 2, false, 0, 2, 2},
	    {100, 4, false, 0, 1, 3},  {100, 4, false, 0, 3, 4},  {100, 4, true, 0, 3, 3},   {100, 4, false, 4, 3, 3},
	    {200, 4, true, 0, 2, 1},   {200, 4, true, 32, 1, 2},  {200, 4, true, 16, 1, 1},  {300, 2, true, 16, 1, 2},
	    {300, 2, true, 48, 2, 1},  {300, 2, true, 8, 2, 2},
	};
	TovikEngine &e = startCollege();
	e._gameState.enableLight = 2;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << " " << c.facing << " " << c.ticks << " " << c.pose);
		e._gameState.walkInProgress = c.walking;
		e._walkDataCurrentIndex = 1;
		e._walkDataLastIndex = 1;
		e._walkData[0].x = (int16)c.x;
		e._walkData[0].facing = (uint8)c.facing;
		e._gameTicks = c.ticks;
		e._gameState.roomAnimState = (uint8)c.pose;
		e.part31UpdateBackground();
		EXPECT_EQ(e._gameState.roomAnimState, c.expected);
	}
	// Standing in the left half he fidgets now and then, for 20 updates.
	e._gameState.walkInProgress = false;
	e._walkData[0].x = 100;
	e._walkData[0].facing = 4;
	e._gameTicks = 0;
	e._gameState.roomAnimState = 4;
	int updates = 0;
	// The 5000 cap turns a build that never fidgets into an assertion failure instead of an
	// endless loop.
	for (; e._gameState.roomAnimState == 4 && updates < 5000; updates++)
		e.part31UpdateBackground();
	ASSERT_EQ(e._gameState.roomAnimState, 5);
	int fidget = 0;
	for (; e._gameState.roomAnimState == 5 && fidget < 100; fidget++)
		e.part31UpdateBackground();
	// The count includes the update that switches back to pose 4, so 20 updates in pose 5 give 21.
	EXPECT_EQ(fidget, 21);
	EXPECT_EQ(e._gameState.roomAnimState, 4);
}

} // namespace
