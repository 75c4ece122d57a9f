// Room 5010: the destination table, departures and returns with their
// remarks, readying the transport, the switch panel's lever moves and label,
// and the slope rules of its walks.

#include "chapter5_fixture.h"

#include "chapter5/scene5010.h"

#include <set>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;
namespace C5 = Velmora::Chapter5;

using Hub = LeavingRoom<Scene5010>;

// Room chunk 17 is replaced by a 1024 x 480 click mask in which only row 100 carries regions.
const uint32 kMaskChunk = 17;
const int kMaskRow = 100;

/** Screen x of the click-mask region `v` (room x 200 + 20 v at the initial viewport 168). */
int16 regionScreenX(uint8 v) {
	return (int16)(200 + 20 * v - 168 + 2);
}

class Scene5010Test : public Chapter5RoomTest {
protected:
	VelmoraEngine &start(uint16 roomState, bool withMask = true) {
		RoomFixtures::RoomFiles files = roomFiles(5010);
		if (withMask) {
			// Regions 1 to 7 are each ten pixels wide on one row, with ten zero pixels between
			// neighbours.
			Bytes mask(1024 * 480, 0);
			for (uint8 v = 1; v <= 7; v++)
				for (int x = 0; x < 10; x++)
					mask[(size_t)kMaskRow * 1024 + 200 + 20 * v + x] = v;
			files.chunks[kMaskChunk] = mask;
		}
		return startChapter5Room(5010, roomState, files);
	}
	// This is the destination stored for lever combination 3 * A + B, which runs from 0 to 8.
	uint16 destination(uint8 combination) { return C5::mineDestination(state(), combination); }
	void setLevers(uint8 a, uint8 b) {
		flag(C5::kFlagLeverA) = a;
		flag(C5::kFlagLeverB) = b;
	}
	Common::Event click(uint8 region) {
		return mouseEvent(Common::EVENT_LBUTTONDOWN, regionScreenX(region), kMaskRow);
	}
};

TEST_F(Scene5010Test, LeverMovesRunThroughReachGrabTugPushSpringHoldAndRelease) {
	struct Case {
		uint8 from, to;
		uint32 length, grab, release;
	};
	// Each case is {from, to, frame count, grab step, release step}. From position 0 the grab
	// comes at step 36, from 1 at step 20 and from 2 at step 6.
	const Case cases[] = {{0, 1, 104, 36, 84}, {0, 2, 104, 36, 99}, {1, 0, 103, 20, 68},
	                      {1, 2, 73, 20, 68},  {2, 0, 104, 6, 69},  {2, 1, 74, 6, 54}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.from << " -> " << (int)c.to);
		const SwitchPanelMove move = buildSwitchPanelAnimation(c.from, c.to);
		ASSERT_EQ(c.length, move.frames.size());
		EXPECT_EQ(c.grab, move.grabStep);
		EXPECT_EQ(c.release, move.releaseStep);
		// Every move starts and ends on image 34.
		EXPECT_EQ(34, move.frames[0]);
		EXPECT_EQ(34, move.frames.back());
		// Lever positions 0, 1 and 2 show images 35, 50 and 65. The grab step shows the start
		// position, and the step just before release shows the end position.
		const uint8 leverImage[3] = {35, 50, 65};
		EXPECT_EQ(leverImage[c.from], move.frames[c.grab]);
		EXPECT_EQ(leverImage[c.to], move.frames[c.release - 1]);
		// Outside the grab and release steps the image changes by at most one per step, so the
		// only jumps are where the lever is taken and let go.
		for (uint32 i = 1; i < move.frames.size(); i++) {
			if (i != c.grab && i != c.release) {
				ASSERT_LE(std::abs((int)move.frames[i] - (int)move.frames[i - 1]), 1) << "a jump at step " << i;
			}
		}
	}
	// The 0 -> 1 move opens with 34, 34, 33 and shows image 15 at its release step, 84.
	const uint8 start01[] = {34, 34, 33};
	const SwitchPanelMove move = buildSwitchPanelAnimation(0, 1);
	EXPECT_TRUE(std::equal(start01, start01 + 3, move.frames.begin()));
	EXPECT_EQ(15, move.frames[84]);
	// A move to the same position, or from or to a position above 2, yields no frames.
	for (auto pair : {std::pair<uint8, uint8>(1, 1), {0, 3}, {7, 0}})
		EXPECT_TRUE(buildSwitchPanelAnimation(pair.first, pair.second).frames.empty());
}

TEST_F(Scene5010Test, TheFirstDepartureFillsTheTableAndAlwaysRidesTo5060) {
	// Each of the nine combinations gets a fresh engine; combination 7, for example, sets lever A
	// to 2 and lever B to 1.
	for (uint8 combination = 0; combination < 9; combination++) {
		SCOPED_TRACE(combination);
		VelmoraEngine &e = start(5010);
		Scene5010 room(&e);
		loadForActions(room);
		// Only a ready transport departs; the destination table is still unfilled at this point.
		flag(C5::kFlagTransportReady) = 1;
		setLevers(combination / 3, combination % 3);
		room.enterMineTransport();
		EXPECT_EQ(5060, state().gameplayState);
		EXPECT_EQ(1, flag(C5::kFlagReturnRemark));
		EXPECT_EQ(1, flag(C5::kFlagCartAway));
		EXPECT_EQ(1, flag(C5::kFlagDestinationsFilled));
		// Whatever the levers, the first departure stores 5060 under the chosen combination and
		// fills all nine entries with distinct mine stations.
		EXPECT_EQ(5060, destination(combination));
		std::set<uint16> stations;
		for (uint8 i = 0; i < 9; i++) {
			EXPECT_TRUE(C5::isMineStation(destination(i))) << destination(i);
			stations.insert(destination(i));
		}
		EXPECT_EQ(9u, stations.size());
	}
}

TEST_F(Scene5010Test, LaterDeparturesFollowTheLeversAndKeepTheTable) {
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	flag(C5::kFlagTransportReady) = 1;
	flag(C5::kFlagDestinationsFilled) = 1;
	flag(C5::kFlagReturnRemark) = 2;
	// This is a known table in which combination i leads to 5100 - 10 i.
	for (uint8 i = 0; i < 9; i++)
		C5::setMineDestination(state(), i, (uint16)(5100 - 10 * i));
	setLevers(7, 1); // a damaged lever reads as 2
	room.enterMineTransport();
	// Levers 7 and 1 read as combination 3 * 2 + 1 = 7, so the ride goes to 5100 - 70 = 5030. The
	// remark flag and entry 0 stay as they were.
	EXPECT_EQ(5100 - 10 * 7, state().gameplayState);
	EXPECT_EQ(2, flag(C5::kFlagReturnRemark));
	EXPECT_EQ(5100, destination(0));

	// An emptied entry (a repaired save) still rides to 5060.
	state().gameplayState = 5010;
	C5::setMineDestination(state(), 8, 0);
	// Levers 2 and 2 select combination 8, the entry just set to 0.
	setLevers(2, 2);
	room.enterMineTransport();
	EXPECT_EQ(5060, state().gameplayState);
}

TEST_F(Scene5010Test, BoardingBeforeTheTransportIsReadyGoesNowhere) {
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	// Without kFlagTransportReady, boarding changes neither the state nor any of the three flags.
	room.enterMineTransport();
	EXPECT_EQ(5010, state().gameplayState);
	EXPECT_EQ(0, flag(C5::kFlagCartAway));
	EXPECT_EQ(0, flag(C5::kFlagDestinationsFilled));
	EXPECT_EQ(0, flag(C5::kFlagReturnRemark));
}

TEST_F(Scene5010Test, ADepartureCutShortWritesNothingMore) {
	// Boarding runs 8 x 75 ms, then the departure 63 x 75 ms.
	struct Case {
		const char *name;
		uint32 at;
		bool quit;
		uint8 cartAway;
	};
	// At 300 ms the 600 ms boarding is still running; at 2000 ms the departure clip, which runs
	// from 600 to 5325 ms, is playing. The cart-away flag is written between the two, so only the
	// later cases see it set, and in no case does the state reach a station.
	const Case cases[] = {{"quit while boarding", 300, true, 0},
	                      {"load while boarding", 300, false, 0},
	                      {"quit in the departure clip", 2000, true, 1},
	                      {"load in the departure clip", 2000, false, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5010);
		Hub room(&e);
		loadForActions(room);
		flag(C5::kFlagTransportReady) = 1;
		flag(C5::kFlagDestinationsFilled) = 1;
		// Quit cases end the engine after the given delay; load cases set leaveAtMillis on the
		// LeavingRoom wrapper.
		if (c.quit)
			quitAfter(c.at);
		else
			room.leaveAtMillis = millis() + c.at;
		room.enterMineTransport();
		EXPECT_EQ(5010, state().gameplayState);
		EXPECT_EQ(c.cartAway, flag(C5::kFlagCartAway));
	}
}

TEST_F(Scene5010Test, ReturnsPlayTheRemarkTheStationsLeft) {
	struct Case {
		uint8 remark;
		uint8 after;
		uint8 facing;
	};
	// Each case is {remark due, remark after, facing}. Remarks 1, 3 and 4 become 2 and face 3,
	// remark 2 stays 2 and faces 2, and remark 0 stays 0 and faces 2.
	const Case cases[] = {{0, 0, 2}, {1, 2, 3}, {2, 2, 2}, {3, 2, 3}, {4, 2, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.remark);
		// State 5011 is a return, so loading marks the cart away until the entry sequence clears
		// the flag.
		VelmoraEngine &e = start(5011);
		flag(C5::kFlagReturnRemark) = c.remark;
		Scene5010 room(&e);
		loadForActions(room);
		EXPECT_EQ(1, flag(C5::kFlagCartAway)); // a fresh return: the cart comes in
		room.runCustomEntrySequence();
		EXPECT_EQ(0, flag(C5::kFlagCartAway));
		EXPECT_EQ(c.after, flag(C5::kFlagReturnRemark));
		// Every return leaves the actor at (553, 369).
		EXPECT_EQ(553, room.activeActorX());
		EXPECT_EQ(369, room.activeActorY());
		EXPECT_EQ(c.facing, room.activeActorFacing());
	}
}

TEST_F(Scene5010Test, TheShakeRunsItsFramesWhateverKeysComeAndPutsTheViewBack) {
	VelmoraEngine &e = start(5011);
	Scene5010 room(&e);
	loadForActions(room);
	Common::Event key;
	key.type = Common::EVENT_KEYDOWN;
	key.kbd.keycode = Common::KEYCODE_ESCAPE;
	// An Escape key at time 0 shows that keys do not shorten the shake.
	script({{0, key}});
	const uint16 viewport = room.viewportX();
	const uint32 frames = system->getFrameCount();
	room.runReturnShake();
	// The shake draws kShakeFrames frames plus one, and the viewport ends where it started.
	EXPECT_EQ(Scene5010::kShakeFrames + 1, system->getFrameCount() - frames);
	EXPECT_EQ(viewport, room.viewportX());
}

TEST_F(Scene5010Test, AResumedSaveKeepsTheCartWhereItWas) {
	VelmoraEngine &e = start(5011);
	// A saved pose for state 5011 keeps loading from marking the cart away.
	state().hasSavedActorPose = true;
	state().savedActorPoseState = 5011;
	state().savedActorX = 400;
	state().savedActorY = 300;
	Scene5010 room(&e);
	loadForActions(room);
	EXPECT_EQ(0, flag(C5::kFlagCartAway));
}

TEST_F(Scene5010Test, AReturnCutShortKeepsTheRemarkDue) {
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "load");
		VelmoraEngine &e = start(5011);
		// Remark 4 is due here; a cut at 1000 ms leaves it due and leaves the cart still away.
		flag(C5::kFlagReturnRemark) = 4;
		Hub room(&e);
		loadForActions(room);
		if (quit)
			quitAfter(1000);
		else
			room.leaveAtMillis = millis() + 1000;
		room.runCustomEntrySequence();
		EXPECT_EQ(4, flag(C5::kFlagReturnRemark));
		EXPECT_EQ(1, flag(C5::kFlagCartAway));
	}
}

TEST_F(Scene5010Test, TheFirstVisitDrawsTheLeversAndRemarksOnce) {
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	// The first visit sets the visited flag, leaves each lever within 0 to 2, and shows their
	// combination 3 A + B on the indicator layer.
	room.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C5::kFlagHubVisited));
	EXPECT_LE(flag(C5::kFlagLeverA), 2);
	EXPECT_LE(flag(C5::kFlagLeverB), 2);
	EXPECT_EQ(611, room.activeActorX());
	EXPECT_EQ(370, room.activeActorY());
	EXPECT_EQ(3 * flag(C5::kFlagLeverA) + flag(C5::kFlagLeverB),
	          room.layerStack().activeLayer(Scene5010::kIndicatorLayer)->sprite.frame);

	// A quit on the way in leaves the first visit to come.
	VelmoraEngine &e2 = start(5010);
	Scene5010 again(&e2);
	loadForActions(again);
	// A quit after 200 ms cuts the entry before the visited flag is written.
	quitAfter(200);
	again.runCustomEntrySequence();
	EXPECT_EQ(0, flag(C5::kFlagHubVisited));
}

TEST_F(Scene5010Test, ReadyingTheTransportOnceWithOrWithoutThePicture) {
	struct Case {
		uint16 action;
		uint32 minMillis;
	};
	// Action 306 readies the transport in at least 3000 ms and action 304 in at least 7000 ms.
	// Once the flag is set, a second call takes under 3000 ms.
	const Case cases[] = {{306, 3000}, {304, 7000}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		VelmoraEngine &e = start(5010);
		Scene5010 room(&e);
		loadForActions(room);
		const uint32 begin = millis();
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_GE(millis() - begin, c.minMillis);
		EXPECT_EQ(1, flag(C5::kFlagTransportReady));
		EXPECT_FALSE(room.showsPreparationPicture());
		const uint32 again = millis();
		room.dispatchCustomSceneAction(c.action);
		EXPECT_LT(millis() - again, 3000u);
	}
	// Cutting action 304 at 3000 ms leaves the transport not ready and the picture hidden.
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "load");
		VelmoraEngine &e = start(5010);
		Hub room(&e);
		loadForActions(room);
		if (quit)
			quitAfter(3000);
		else
			room.leaveAtMillis = millis() + 3000;
		room.dispatchCustomSceneAction(304);
		EXPECT_EQ(0, flag(C5::kFlagTransportReady));
		EXPECT_FALSE(room.showsPreparationPicture());
	}
}

TEST_F(Scene5010Test, ExitsAndRemarks) {
	// Each of these remark actions is handled and keeps the room's state.
	const uint16 remarks[] = {301, 303, 305, 307, 308, 310};
	for (uint16 action : remarks) {
		SCOPED_TRACE(action);
		VelmoraEngine &e = start(5010);
		Scene5010 room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(action));
		EXPECT_EQ(5010, state().gameplayState);
	}
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	// 313 is not one of the room's actions. 312 leaves for state 0xFFFF and records chapter 5 in
	// kFlagTripStartChapter.
	EXPECT_FALSE(room.dispatchCustomSceneAction(313));
	EXPECT_TRUE(room.dispatchCustomSceneAction(312));
	EXPECT_EQ(0xFFFF, state().gameplayState);
	EXPECT_EQ(5, flag(kFlagTripStartChapter));
}

TEST_F(Scene5010Test, ThePanelMovesLeversAndClosesWithTheFlag) {
	struct Case {
		const char *name;
		uint8 region;
		uint8 leverA, leverB;
		uint32 minMillis;
	};
	// The move's steps 1..n-1 take 20 ms each and the last one is held once more.
	const Case cases[] = {
	    {"lever A 0 -> 2", 3, 2, 0, 103 * 20},
	    {"lever B 0 -> 1", 5, 0, 1, 103 * 20},
	    {"lever A already at 0", 1, 0, 0, 0},
	    {"the close region", 7, 0, 0, 0},
	};
	// Region 3 moves lever A to 2 and region 5 moves lever B to 1; each is a 104-frame move
	// lasting at least 103 x 20 = 2060 ms. Region 1 asks for the position lever A already has, and
	// region 7 closes the panel.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5010);
		Scene5010 room(&e);
		loadForActions(room);
		setLevers(0, 0);
		const uint32 begin = millis();
		// The close comes after the move (a wait of the move takes the events it sees).
		script({{50, click(c.region)}, {3000, mouseEvent(Common::EVENT_RBUTTONDOWN, 0, 0)}, {9000, quitEvent()}});
		room.runSwitchPanel();
		EXPECT_GE(millis() - begin, c.minMillis);
		EXPECT_EQ(c.leverA, flag(C5::kFlagLeverA));
		EXPECT_EQ(c.leverB, flag(C5::kFlagLeverB));
		// Every case sets the used flag, hides the panel and the hand, and leaves no lever moving.
		EXPECT_EQ(1, flag(C5::kFlagSwitchPanelUsed));
		EXPECT_FALSE(room.switchPanelVisible());
		EXPECT_EQ(0, room.movingLever());
		EXPECT_EQ(3 * c.leverA + c.leverB, room.layerStack().activeLayer(Scene5010::kIndicatorLayer)->sprite.frame);
		EXPECT_FALSE(room.layerStack().activeLayer(Scene5010::kHandLayer)->sprite.visible);
	}
}

TEST_F(Scene5010Test, APanelLeftMidMoveKeepsTheLeverAndTheFlag) {
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "load");
		VelmoraEngine &e = start(5010);
		Hub room(&e);
		loadForActions(room);
		setLevers(0, 0);
		// Region 2 starts a lever A move. The quit or leave at 500 ms falls inside that move, so
		// neither the lever nor the used flag is written.
		if (quit) {
			script({{50, click(2)}, {500, quitEvent()}});
		} else {
			script({{50, click(2)}, {9000, quitEvent()}});
			room.leaveAtMillis = millis() + 500;
		}
		room.runSwitchPanel();
		EXPECT_EQ(0, flag(C5::kFlagLeverA));
		EXPECT_EQ(0, flag(C5::kFlagSwitchPanelUsed));
		EXPECT_FALSE(room.switchPanelVisible());
	}
}

TEST_F(Scene5010Test, TheClickMaskIsReadOnlyInsideItsChunk) {
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	// Region 3 reads 3 on row 100 and 0 twenty rows lower. x -1, screen x 900 (room x 1068, past
	// the 1024 columns) and row 480 all read 0.
	EXPECT_EQ(3, room.switchPanelMaskPixelAt(regionScreenX(3), kMaskRow));
	EXPECT_EQ(0, room.switchPanelMaskPixelAt(regionScreenX(3), kMaskRow + 20));
	EXPECT_EQ(0, room.switchPanelMaskPixelAt(-1, kMaskRow));
	EXPECT_EQ(0, room.switchPanelMaskPixelAt(900, 100));
	EXPECT_EQ(0, room.switchPanelMaskPixelAt(0, 480));

	RoomFixtures::RoomFiles files = roomFiles(5010);
	// This mask has only 50 rows of colour 7, so row 49 reads 7 while row 50 and any point below
	// it read 0.
	files.chunks[kMaskChunk] = Bytes(1024 * 50, 7);
	VelmoraEngine &e2 = startChapter5Room(5010, 5010, files);
	Scene5010 shortMask(&e2);
	loadForActions(shortMask);
	EXPECT_EQ(7, shortMask.switchPanelMaskPixelAt(0, 49));
	EXPECT_EQ(0, shortMask.switchPanelMaskPixelAt(0, 50));
	EXPECT_EQ(0, shortMask.switchPanelMaskPixelAt(600, 470));
}

TEST_F(Scene5010Test, TheLabelNamesOnlyVisitedStations) {
	struct Case {
		const char *name;
		bool filled;
		uint16 destination;
		uint16 visits;
		int station; ///< -1: "???"
	};
	const Case cases[] = {
	    {"table not filled", false, 5030, 0x1FF, -1},
	    {"visited", true, 5030, 1u << 1, 1},
	    {"not visited", true, 5030, 1u << 2, -1},
	    {"the elevator", true, 5100, 1u << 8, 8},
	    {"a damaged entry", true, 5035, 0x1FF, -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5010);
		Scene5010 room(&e);
		loadForActions(room);
		flag(C5::kFlagDestinationsFilled) = c.filled;
		C5::setMineDestination(state(), 0, c.destination);
		state().setMineStationVisitMask(c.visits);
		EXPECT_STREQ(c.station < 0 ? "???" : e.gameStrings().mineDestination[c.station],
		             room.mineDestinationLabel().c_str());
	}
}

TEST_F(Scene5010Test, SlopesTurnTheActorAndTakeTheirStepWidths) {
	struct Case {
		uint8 current, next;
		bool changed;
		int facing;
		bool restore;
	};
	// Each case is {current, next, changed, facing, restore}; 2 -> 3 and 1 -> 1 are left alone.
	const Case cases[] = {{3, 4, true, 5, false}, {4, 5, true, 5, true},  {6, 7, true, 5, true},
	                      {7, 8, true, 5, false}, {8, 7, true, 4, false}, {7, 6, true, 2, false},
	                      {5, 4, true, 2, true},  {3, 2, true, 2, false}, {2, 3, false, -1, false},
	                      {1, 1, false, -1, false}};
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.current << " -> " << (int)c.next);
		room.resetActorPathStepDeltas();
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		EXPECT_EQ(c.changed, room.customizeRouteSegment(c.current, c.next, build, ScenePoint(), facing, restore));
		EXPECT_EQ(c.facing, facing);
		EXPECT_EQ(c.restore, restore);
		// When restore is set, the 12 live deltas at facing * 12 equal entries 12 to 23 of
		// kActorPathStepDeltaTableSet5A, whatever the facing.
		if (c.restore) {
			const uint8 *live = &room.pathController().stepDeltas()[c.facing * 12];
			EXPECT_TRUE(std::equal(live, live + 12, kActorPathStepDeltaTableSet5A + 12));
		}
	}
	int facing = -1;
	bool restore = false;
	ActorPathBuildState build{};
	// Ending 8 -> 1 turns the actor to facing 1. 3 -> 1 is left alone unless restore is already
	// set; then the call returns true without setting a facing.
	EXPECT_TRUE(room.customizeRouteFinal(8, 1, build, 0, 0, facing, restore));
	EXPECT_EQ(1, facing);
	facing = -1;
	EXPECT_FALSE(room.customizeRouteFinal(3, 1, build, 0, 0, facing, restore));
	restore = true;
	EXPECT_TRUE(room.customizeRouteFinal(3, 1, build, 0, 0, facing, restore));
	EXPECT_EQ(-1, facing);
}

TEST_F(Scene5010Test, TheVerbsAndDefaultStripFollowTheFlags) {
	VelmoraEngine &e = start(5010);
	Scene5010 room(&e);
	loadForActions(room);
	for (uint8 ready : {0, 1}) {
		SCOPED_TRACE(ready);
		flag(C5::kFlagTransportReady) = ready;
		flag(C5::kFlagSwitchPanelUsed) = ready;
		room.applySceneStateToHotspotsAndPatches(0xFF);
		// With both flags 0 or both 1, the cart's verb record follows them.
		EXPECT_EQ(ready, room.hotspotTable().verbActionRecord(1, 5).movementMode); // record 13, the cart
		if (ready) {
			// Once the flags are set, records 25 and 33 drop their movement mode and item 5 takes
			// default strip 5.
			EXPECT_EQ(0, room.hotspotTable().verbActionRecord(3, 1).movementMode); // record 25
			EXPECT_EQ(0, room.hotspotTable().verbActionRecord(4, 1).movementMode); // record 33
			EXPECT_EQ(5, room.hotspotTable().itemDefaultStrip(5));
		}
	}
}

} // namespace
