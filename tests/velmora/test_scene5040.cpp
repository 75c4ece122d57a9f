// Room 5040: Karl's hotspots by his place, his idle machine and talking
// frames, the spot with the sock and the key, the dowsing-rod swap, the
// pillbox exit and the special return.

#include "chapter5_fixture.h"

#include "chapter5/scene5040.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5040>;

/** Karl stays paused once paused: his random return to work cannot race the walk to the pillbox. */
class PausedKarl : public Scene5040 {
public:
	using Scene5040::Scene5040;
	// After the base step runs, any idle state other than 8 is forced back to 8 at frame 73 with
	// no loops left, but only once holdPause is set. Each tick therefore ends with Karl pausing,
	// while dispatches made before the flag is raised still see the real machine.
	void advanceCustomGameplayLoop(uint32 elapsedMs) override {
		Scene5040::advanceCustomGameplayLoop(elapsedMs);
		if (karlIdleState() != 8 && holdPause)
			setKarlIdle(8, 73, 0);
	}
	// Stays false until the test raises it, so the first pillbox attempt runs against Karl's
	// ordinary idle state.
	bool holdPause = false;
};

// Game flag numbers that Scene5040 reads and writes, used through the fixture's flag() accessor.
const uint16 kFlagRod = 80;
const uint16 kFlagArrival = 339;
const uint16 kFlagPlace = 340;
const uint16 kFlagHere = 341;
const uint16 kFlagWorking = 342;
const uint16 kFlagSpot = 343;
const uint16 kFlagTalked = 344;
const uint16 kFlagReturn = 345;
/** Colour 40 + i of the test room's mask is loaded as hotspot item i. */
const uint8 kFirstItemColour = 40;

class Scene5040Test : public Chapter5RoomTest {
protected:
	// Maps mask entries 256 + 40 + item to item for items 1 to 20, so colours 41 to 60 each load
	// as one hotspot item. The default room state 5040 is the one the entry test treats as the
	// first cart arrival.
	VelmoraEngine &start(uint16 roomState = 5040) {
		RoomFixtures::RoomFiles files = roomFiles(5040);
		// The loop runs from 1 so that colour 40 itself stays unmapped.
		for (uint8 item = 1; item <= 20; item++)
			files.chunks[3][256 + kFirstItemColour + item] = item;
		return startChapter5Room(5040, roomState, files);
	}
	// Reads the working mask at the same index start() filled, so it returns the item that loaded
	// colour shows now. A value of 0 means the colour is switched off; for example, loaded item 12
	// reads 4 while Karl is at the station.
	static uint8 itemNow(Scene5040 &room, uint8 loadedItem) {
		return room.surfaces().workingPaletteMask[256 + kFirstItemColour + loadedItem];
	}
	/** Karl pausing at his second post, ready for the pillbox. */
	static void pauseAtSecondPost(Scene5040 &room) { room.setKarlIdle(8, 73, 0); }
};

// Each case sets Karl's place, presence, work flag and the spot flag, then checks the mask entry
// of every listed loaded item.
TEST_F(Scene5040Test, HotspotsFollowKarlsPlaceAndTheSpot) {
	struct Case {
		const char *name;
		uint8 place, here, working, spot;
		std::vector<std::pair<uint8, uint8>> items; ///< loaded item -> item now
	};
	const std::vector<Case> cases = {
	    {"at the station", 0, 1, 1, 0, {{3, 0}, {11, 0}, {12, 4}, {14, 4}, {5, 0}, {13, 0}, {6, 0}, {18, 8}}},
	    {"away", 0, 0, 1, 1, {{5, 5}, {13, 13}, {18, 9}}},
	    {"second post, pausing", 1, 1, 0, 3, {{4, 0}, {11, 6}, {12, 6}, {6, 6}, {13, 13}, {15, 4}, {18, 10}}},
	    {"second post, working", 1, 1, 1, 2, {{11, 4}, {12, 0}, {6, 0}, {16, 4}, {18, 8}}},
	    {"gone", 2, 1, 1, 4, {{4, 0}, {16, 3}, {17, 4}, {13, 0}, {18, 8}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5040 room(&e);
		loadForActions(room);
		flag(kFlagPlace) = c.place;
		flag(kFlagHere) = c.here;
		flag(kFlagWorking) = c.working;
		flag(kFlagSpot) = c.spot;
		// Pass 0 applies with argument 2 and pass 1 with 2 + 253 = 255. Identical expectations on
		// both passes require the result to depend on neither that argument nor an earlier
		// application.
		for (int pass = 0; pass < 2; pass++) { // applying twice gives the same masks
			room.applySceneStateToHotspotsAndPatches((uint8)(2 + pass * 253));
			for (const auto &item : c.items)
				EXPECT_EQ(item.second, itemNow(room, item.first)) << "loaded item " << (int)item.first;
		}
	}
}

TEST_F(Scene5040Test, KarlsIdleMachine) {
	VelmoraEngine &e = start();
	Scene5040 room(&e);
	loadForActions(room);
	EXPECT_EQ(0, room.karlIdleState());
	EXPECT_EQ(1, flag(kFlagWorking));

	// Going away: state 2 at frame 30 waits away without a new frame.
	room.setKarlIdle(2, 29, 0);
	// State 2 at frame 29 plus one 75 ms step reaches frame 30. The next step changes only the
	// state, to 3, and clears kFlagHere.
	room.advanceKarlLayer(75);
	EXPECT_EQ(30, room.karlFrame());
	room.advanceKarlLayer(75);
	EXPECT_EQ(3, room.karlIdleState());
	EXPECT_EQ(30, room.karlFrame());
	EXPECT_EQ(0, flag(kFlagHere));

	// 250 ms take three steps and keep 25.
	room.setKarlIdle(1, 4, 0);
	// At 75 ms per step, 250 ms gives three steps (225 ms), so frame 4 becomes 7 and 25 ms carry
	// over to the next call.
	room.advanceKarlLayer(250);
	EXPECT_EQ(7, room.karlFrame());
	EXPECT_EQ(25u, room.karlIdleElapsedMillis());

	// Ten passes through the work loop, then the pause.
	struct Case {
		uint8 loops;
		int passes;
	};
	// The loop counts are 10, 1 and 0. A count of 0 still gives one pass, the same as a count of
	// 1.
	for (const Case &c : {Case{10, 10}, Case{1, 1}, Case{0, 1}}) {
		SCOPED_TRACE(c.loops);
		room.setKarlIdle(5, 57, c.loops);
		// Starts at 1 for the pass that setKarlIdle begins at frame 57; each later return to frame
		// 57 in state 5 adds one. The cap of 500 steps ends the loop if the state never leaves 5.
		int passes = 1;
		for (int step = 0; step < 500 && room.karlIdleState() == 5; step++) {
			room.advanceKarlLayer(75);
			passes += room.karlIdleState() == 5 && room.karlFrame() == 57;
		}
		EXPECT_EQ(c.passes, passes);
		EXPECT_EQ(7, room.karlIdleState());
		EXPECT_EQ(71, room.karlFrame());
	}
	// From state 7 at frame 71, three more 75 ms steps reach state 8 and clear kFlagWorking.
	for (int step = 0; step < 3; step++)
		room.advanceKarlLayer(75);
	EXPECT_EQ(8, room.karlIdleState());
	EXPECT_EQ(0, flag(kFlagWorking));
}

TEST_F(Scene5040Test, TalkingFramesStayInTheirRanges) {
	VelmoraEngine &e = start();
	Scene5040 room(&e);
	loadForActions(room);
	const SceneLayerStack::LayerState *karl = room.layerStack().activeLayer(Scene5040::kKarlLayer);
	// Each row is {group, requested frame, frame shown}. Frames inside a group's range pass
	// through; group 0 shows 0 for 5, and group 1 shows 76 for both 80 and 10.
	const uint8 cases[][3] = {{0, 2, 2}, {0, 5, 0}, {1, 78, 78}, {1, 80, 76}, {1, 10, 76}};
	for (const auto &c : cases) {
		room.setPrimarySpeechAnimationFrame(c[0], c[1]);
		EXPECT_EQ(c[2], karl->sprite.frame) << "group " << (int)c[0] << " frame " << (int)c[1];
	}
	// Each row is {frame shown first, frame Karl rests on}. Every case ends on 76 before
	// restoring, so the expected rest frame differs only by the frame shown before it.
	const uint8 rests[][2] = {{77, 49}, {78, 50}, {79, 49}, {76, 48}};
	for (const auto &r : rests) {
		room.setPrimarySpeechAnimationFrame(1, r[0]);
		room.setPrimarySpeechAnimationFrame(1, 76);
		room.primarySpeechAnimationRestored(1, 76);
		EXPECT_EQ(r[1], room.karlFrame()) << "after frame " << (int)r[0];
	}
}

TEST_F(Scene5040Test, TheSpotGivesTheSockThenTheKey) {
	VelmoraEngine &e = start();
	Scene5040 room(&e);
	loadForActions(room);
	// Each row is {action, spot flag after}. Action 312 steps the spot from 0 to 1, 313 moves it
	// to 2, 312 again gives 3, 315 gives 4, and a final 312 at 4 leaves it unchanged.
	const std::pair<uint16, uint8> steps[] = {{312, 1}, {313, 2}, {312, 3}, {315, 4}, {312, 4}};
	for (const auto &step : steps) {
		SCOPED_TRACE(step.first);
		EXPECT_TRUE(room.dispatchCustomSceneAction(step.first));
		EXPECT_EQ(step.second, flag(kFlagSpot));
	}
	EXPECT_TRUE(holds(73));
	EXPECT_TRUE(holds(75));
}

TEST_F(Scene5040Test, ThePillboxExitNeedsKarlPausing) {
	VelmoraEngine &e = start();
	PausedKarl room(&e);
	loadForActions(room);
	// Item 11 is what the pillbox exit takes away, so holding it shows whether the exit ran.
	room.addInventoryItem(11);
	flag(kFlagPlace) = 1;
	// Karl is at his second post but in idle state 0, not pausing, so action 317 leaves the item,
	// the gameplay state and the place unchanged.
	room.dispatchCustomSceneAction(317);
	EXPECT_TRUE(holds(11));
	EXPECT_EQ(5040, state().gameplayState);
	EXPECT_EQ(1, flag(kFlagPlace));

	pauseAtSecondPost(room);
	room.holdPause = true;
	// With Karl paused and held there, 317 runs through. It takes item 11, switches to state 5011,
	// sets the place to 2, sets kFlagReturn to 1 and sets flag 307 to 4.
	room.dispatchCustomSceneAction(317);
	EXPECT_FALSE(holds(11));
	EXPECT_EQ(5011, state().gameplayState);
	EXPECT_EQ(2, flag(kFlagPlace));
	EXPECT_EQ(1, flag(kFlagReturn));
	EXPECT_EQ(4, flag(307));
	EXPECT_FALSE(room.karlBusy());
}

TEST_F(Scene5040Test, APillboxExitCutShortWritesNothing) {
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "load");
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		room.addInventoryItem(11);
		flag(kFlagPlace) = 1;
		pauseAtSecondPost(room);
		// quitAfter and leaveAtMillis each end the sequence 100 ms in; either way none of the
		// writes from the full exit may appear.
		if (quit)
			quitAfter(100);
		else
			room.leaveAtMillis = millis() + 100;
		room.dispatchCustomSceneAction(317);
		EXPECT_EQ(5040, state().gameplayState);
		EXPECT_EQ(1, flag(kFlagPlace));
		EXPECT_EQ(0, flag(kFlagReturn));
		EXPECT_EQ(0, flag(307));
		EXPECT_FALSE(room.karlBusy());
	}
}

TEST_F(Scene5040Test, TheDowsingRodSwapNeedsKarlAway) {
	struct Case {
		const char *name;
		uint8 rod;
		uint8 idleState;
		uint8 rodAfter;
		uint8 placeAfter;
	};
	const Case cases[] = {
	    {"no rod yet: the shared action", 0, 3, 0, 0},
	    {"already swapped", 2, 3, 2, 0},
	    {"Karl at the station", 1, 0, 1, 0},
	    {"Karl away", 1, 3, 2, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5040 room(&e);
		loadForActions(room);
		flag(kFlagRod) = c.rod;
		// State 3 at frame 30 is the away wait reached in KarlsIdleMachine; state 0 is Karl at the
		// station.
		room.setKarlIdle(c.idleState, c.idleState == 3 ? 30 : 0, 0);
		// Already at the rod, so that Karl cannot come back during a walk there.
		room.setActiveActorPose(363, 307, 1, 0);
		// All four cases report the action as handled. Only a rod flag of 1 with Karl away swaps
		// the rod to 2 and sets Karl's place to 1.
		EXPECT_TRUE(room.dispatchCustomSceneAction(319));
		EXPECT_EQ(c.rodAfter, flag(kFlagRod));
		EXPECT_EQ(c.placeAfter, flag(kFlagPlace));
		if (c.placeAfter == 1) {
			// After the swap Karl restarts his work loop in state 5 with 10 loops and kFlagWorking
			// set.
			EXPECT_EQ(5, room.karlIdleState());
			EXPECT_EQ(10, room.karlLoopsLeft());
			EXPECT_EQ(1, flag(kFlagWorking));
		}
		EXPECT_FALSE(room.karlBusy());
	}
}

TEST_F(Scene5040Test, EntriesByCartOnFootAndTheSpecialReturn) {
	struct Case {
		const char *name;
		uint16 state;
		uint8 specialReturn;
		int x, y;
	};
	const Case cases[] = {
	    {"first cart arrival", 5040, 0, 536, 353},
	    {"on foot", 5041, 0, 451, 350},
	    {"special return", 5041, 1, 520, 350},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(c.state);
		flag(kFlagReturn) = c.specialReturn;
		Scene5040 room(&e);
		loadForActions(room);
		// A copy taken before the entry, so the check below proves the entry sequence leaves the
		// region table as it found it.
		const Common::Array<byte> regions = room.surfaces().regionTable;
		room.runCustomEntrySequence();
		EXPECT_EQ(c.x, room.activeActorX());
		EXPECT_EQ(c.y, room.activeActorY());
		// kFlagArrival is set only when entering at state 5040; a special return moves kFlagReturn
		// from 1 to 2 and gives item 74.
		EXPECT_EQ(c.state == 5040 ? 1 : 0, flag(kFlagArrival));
		EXPECT_EQ(c.specialReturn ? 2 : 0, flag(kFlagReturn));
		EXPECT_EQ(c.specialReturn != 0, holds(74));
		EXPECT_FALSE(room.mineCartRumbleActive());
		EXPECT_TRUE(room.surfaces().regionTable == regions);
	}
}

TEST_F(Scene5040Test, ConversationsByKarlsPlace) {
	for (uint8 place : {0, 1, 2}) {
		SCOPED_TRACE(place);
		VelmoraEngine &e = start();
		Scene5040 room(&e);
		loadForActions(room);
		flag(kFlagPlace) = place;
		// Action 304 is handled at every place, but kFlagTalked is set only while Karl is at place
		// 0.
		EXPECT_TRUE(room.dispatchCustomSceneAction(304));
		EXPECT_EQ(place == 0 ? 1 : 0, flag(kFlagTalked));
		EXPECT_FALSE(room.karlBusy());
	}
	VelmoraEngine &e = start();
	Scene5040 room(&e);
	loadForActions(room);
	e.requestLeaveCurrentFlow(); // a game loaded while the greeting plays
	room.dispatchCustomSceneAction(304);
	// With the flow already asked to leave, the greeting stops before kFlagTalked is written, and
	// Karl is not left busy.
	EXPECT_EQ(0, flag(kFlagTalked));
	EXPECT_FALSE(room.karlBusy());
}

TEST_F(Scene5040Test, ExitsAndRecords) {
	VelmoraEngine &e = start();
	Scene5040 room(&e);
	loadForActions(room);
	// Action 302 leaves for state 5051; 321 is not handled here and returns false.
	EXPECT_TRUE(room.dispatchCustomSceneAction(302));
	EXPECT_EQ(5051, state().gameplayState);
	EXPECT_FALSE(room.dispatchCustomSceneAction(321));
	Common::Array<DialogueChoiceRecord> records;
	room.initializeKarlDialogueRecords(records);
	// The Karl table holds 700 records. Record 4 has navigation 0 and text 7, record 73 navigation
	// 2 with reply 11, and record 74 starts unavailable.
	ASSERT_EQ(700u, records.size());
	EXPECT_EQ(1, dialogueNavigation(records[0]));
	EXPECT_EQ(0, dialogueNavigation(records[4]));
	EXPECT_EQ(7, records[4].textId);
	EXPECT_EQ(2, dialogueNavigation(records[73]));
	EXPECT_EQ(11, dialogueReplyTextId(records[73]));
	EXPECT_EQ(0, records[74].isAvailable);
}

} // namespace
