// The frame timer, the event pump and a room's input: verbs, objects, the
// action sentence, walking to the object and running its action.

#include "common/events.h"

#include "support/warning_capture.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

class TovikFrameLoop : public EngineFixture {
protected:
	/** The standard room with its action data: object 1 (left half) answers verb 3 with action 120, walking there. */
	Tovik::TovikEngine &playableRoom() {
		Tovik::TovikEngine &e = startEngine();
		enterRoom(100, 120);
		int32 *col = e._roomDataOffsets.col;
		col[4] = 100; // walk-to positions
		col[5] = 200; // facings
		col[6] = 300; // object x verb actions
		col[7] = 1000;
		col[8] = 1500;
		col[9] = 2000;
		col[10] = 2100;
		col[11] = 10;
		WRITE_LE_UINT16(e._roomActionTable + col[4] + 2 * 1, 120 * 320 + 60);
		e._roomActionTable[col[5] + 1] = 4;
		e._roomActionTable[col[6] + 20 * 1 + 2 * 3] = 120;
		e._roomActionTable[col[6] + 20 * 1 + 2 * 3 + 1] = 1;  // walk mode 1: walk to the object
		e._roomActionTable[col[6] + 20 * 2 + 2 * 3] = 130;    // object 2: at once
		e._roomActionTable[col[4] + col[5] - col[6] + 2] = 6; // default verb of object 2
		e._roomActionTable[col[6] + 2 * 1] = 101;             // the floor with the walk verb:
		e._roomActionTable[col[6] + 2 * 1 + 1] = 2;           // walk to the clicked point
		e.partMainSetExecuteAction(1, &Tovik::TovikEngine::partMainExecuteAction);
		return e;
	}
	void click(int x, int y) {
		Common::Event ev(Common::EVENT_LBUTTONDOWN);
		ev.mouse = Common::Point(x, y);
		engine->handleEvent(ev);
	}
};

TEST_F(TovikFrameLoop, TicksAndFrames) {
	Tovik::TovikEngine &e = startEngine();
	uint32 start = g_system->getMillis();
	e.waitForTimer(291, false, 0);
	EXPECT_EQ(g_system->getMillis() - start, 1000u);
	e._speedFactor = 4;
	start = g_system->getMillis();
	e.waitForTimer(291, false, 0);
	EXPECT_EQ(g_system->getMillis() - start, 250u);
	e._speedFactor = 1;
	e.waitForTimer(-1, false, 0);
	start = g_system->getMillis();
	e.waitForTimer(-1, false, 0);
	EXPECT_EQ(g_system->getMillis() - start, 27u);
	e._gameTicks = 56;
	e.waitForTimer(-1, false, 0);
	EXPECT_EQ(e._gameTicks, 0);
	e._gameTicks = 3;
	e.waitForTimer(-1, false, 0);
	EXPECT_EQ(e._gameTicks, 8);
	e._gameTicks = 200; // a script's value past the cycle comes back to 0
	e.waitForTimer(-1, false, 0);
	EXPECT_EQ(e._gameTicks, 0);
	EXPECT_EQ(e.ticksSince(g_system->getMillis() - 1000), 291u);
}

TEST_F(TovikFrameLoop, EventsBecomeInputFlags) {
	Tovik::TovikEngine &e = startEngine();
	e._gameState.dialogueTextRunning = true;
	click(10, 20);
	EXPECT_EQ(e._input.skipLine, 1);
	EXPECT_EQ(e._input.leftClick, 0);
	e._gameState.dialogueTextRunning = false;
	Common::Event fast(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	fast.customType = 5;
	e.handleEvent(fast);
	EXPECT_EQ(e._speedFactor, 4);
	e.handleEvent(fast);
	EXPECT_EQ(e._speedFactor, 1);
	// The keyboard cursor of the floppy edition is ignored in the CD edition.
	Common::Event up(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	up.customType = 7;
	e._input.mouseY = 50;
	e.handleEvent(up);
	EXPECT_EQ(e._input.mouseY, 50);
	e._currentPart = 120;
	e.handleEvent(Common::Event(Common::EVENT_QUIT));
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_TRUE(e._quitRequested);
	const uint32 start = g_system->getMillis();
	e.waitForTimer(2910, true, 0);
	EXPECT_LE(g_system->getMillis() - start, 10u);
}

TEST_F(TovikFrameLoop, FloppyKeyboardCursorAccelerates) {
	Tovik::TovikEngine &e = startEngine(3, Tovik::kGameFlagAdlib);
	e._input.mouseX = 100;
	e._input.mouseY = 100;
	Common::Event right(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	right.customType = 10;
	e.handleEvent(right);
	e.handleEvent(right);
	EXPECT_EQ(e._input.mouseX, 103);
	Common::Event released(Common::EVENT_CUSTOM_ENGINE_ACTION_END);
	released.customType = 10;
	e.handleEvent(released);
	EXPECT_EQ(e._keyboardCursorStep, 1);
	e._input.mouseX = 318;
	e.handleEvent(right);
	e.handleEvent(right);
	EXPECT_EQ(e._input.mouseX, 319);
}

TEST_F(TovikFrameLoop, VerbsPanelAndSentence) {
	Tovik::TovikEngine &e = playableRoom();
	// Verb buttons of 46 pixels from verb 2; the 2-pixel gap selects verb 0.
	click(46 + 10, 160);
	e.handleRoomInput();
	EXPECT_EQ(e._currentAction.verb, 3);
	click(45, 160);
	e.handleRoomInput();
	EXPECT_EQ(e._currentAction.verb, 0);
	// Hovering an object shows the sentence; the sentence line gets text.
	click(46 + 10, 160);
	e.handleRoomInput();
	e._input.mouseX = 60;
	e._input.mouseY = 100;
	memset(e._screenLayer + 144 * 320, 0, 11 * 320);
	e.handleRoomInput();
	bool drawn = false;
	for (int i = 0; i < 11 * 320; i++)
		drawn |= e._screenLayer[144 * 320 + i] == 0xFD;
	EXPECT_TRUE(drawn);
	EXPECT_EQ(e._currentAction.object1, 1);
}

TEST_F(TovikFrameLoop, ClickWalksToTheObjectThenActs) {
	Tovik::TovikEngine &e = playableRoom();
	e._currentAction.verb = 3;
	click(60, 100);
	TestSupport::WarningCapture warnings;
	e.handleRoomInput();
	EXPECT_TRUE(e._gameState.walkInProgress);
	EXPECT_EQ(e._currentAction.actionCode, 120);
	EXPECT_EQ(e._walkData[e._walkDataLastIndex].x, 60);
	EXPECT_EQ(e._walkData[e._walkDataLastIndex].facing, 4);
	for (int frame = 0; frame < 200 && e._currentAction.actionCode; frame++)
		e.runPartLoop();
	EXPECT_FALSE(e._gameState.walkInProgress);
	EXPECT_EQ(e._currentAction.verb, 1);
	EXPECT_TRUE(warnings.saw("global action 120") || warnings.saw("action 120")) << warnings.all();
}

TEST_F(TovikFrameLoop, ActionsWithoutWalkingRunAtOnce) {
	Tovik::TovikEngine &e = playableRoom();
	e._currentAction.verb = 3;
	click(200, 100);
	TestSupport::WarningCapture warnings;
	e.handleRoomInput();
	EXPECT_FALSE(e._gameState.walkInProgress);
	EXPECT_EQ(e._currentAction.actionCode, 0);
	EXPECT_TRUE(warnings.saw("action 130")) << warnings.all();
	// A click on a spot without an action resets the verb.
	e._currentAction.verb = 5;
	click(200, 20);
	e.handleRoomInput();
	EXPECT_EQ(e._currentAction.verb, 1);
}

TEST_F(TovikFrameLoop, ClickOnTheFloorWalksThere) {
	Tovik::TovikEngine &e = playableRoom();
	click(250, 30); // above the walkable rows: corrected downwards
	e._roomWalkBounds[0] = 0;
	e._roomWalkBounds[1] = 50;
	e._roomWalkBounds[2] = 319;
	e._roomWalkBounds[3] = 143;
	e._roomWalkBounds[4] = e._roomWalkBounds[5] = 50;
	e.handleRoomInput();
	EXPECT_TRUE(e._gameState.walkInProgress);
	EXPECT_EQ(e._walkToY, 50);
	EXPECT_EQ(e._walkData[e._walkDataLastIndex].x, 250);
}

TEST_F(TovikFrameLoop, LeavingTheLoopEmptiesThePartsSlot) {
	Tovik::TovikEngine &e = playableRoom();
	e.enterPartLoop();
	EXPECT_TRUE(e._cursorVisible);
	e.leavePartLoop();
	EXPECT_FALSE(e._cursorVisible);
	TestSupport::WarningCapture warnings;
	EXPECT_FALSE(e.executeAction(150));
	EXPECT_FALSE(e.executeAction(200));
}

} // namespace
