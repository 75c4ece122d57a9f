// Room 1010: entries, the first-arrival remark, exits, the travel-map exit,
// the floor search and the blinking figure.

#include "chapter_room_fixture.h"

#include "chapter1/scene1010.h"
#include "rooms/room_skeleton.h"
#include "scene_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Uses the chapter-room fixture unchanged; each test starts its own room.
class Scene1010Test : public ChapterRoomTest {};

TEST_F(Scene1010Test, EntryStatesPlaceTheActor) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 facing;
	};
	// Entry 1010 places the actor at (550, 460) facing 1 and 1011 at (775, 443) facing 4. States
	// 1012 and 1015 share (630, 448) facing 5.
	const Case cases[] = {{1010, 550, 460, 1}, {1011, 775, 443, 4}, {1012, 630, 448, 5}, {1015, 630, 448, 5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		// startRoom is called per case, so no state carries over between entries.
		VelmoraEngine &e = startRoom(1010, c.state);
		Scene1010 room(&e);
		loadForActions(room);
		EXPECT_EQ(room.activeActorX(), c.x);
		EXPECT_EQ(room.activeActorY(), c.y);
		EXPECT_EQ(room.activeActorFacing(), c.facing);
	}
}

TEST_F(Scene1010Test, TheFirstArrivalWalksInAndMakesTheRemarkOnce) {
	VelmoraEngine &e = startRoom(1010, 1012);
	// Bounds the room's loop. The first arrival finishes its walk at x 630 facing 5 and sets flag
	// 87.
	quitAfter(30000);
	Scene1010 room(&e);
	EXPECT_TRUE(room.play());
	EXPECT_EQ(flag(87), 1);
	EXPECT_EQ(room.activeActorX(), 630);
	EXPECT_EQ(room.activeActorFacing(), 5);
}

TEST_F(Scene1010Test, AResumedSaveSkipsTheWalkAndTheRemark) {
	VelmoraEngine &e = startRoom(1010, 1012);
	// A saved pose for the same state 1012 places the actor at (500, 400). No walk or remark runs,
	// so flag 87 stays 0 within the short 100 bound.
	state().hasSavedActorPose = true;
	state().savedActorPoseState = 1012;
	state().savedActorX = 500;
	state().savedActorY = 400;
	quitAfter(100);
	Scene1010 room(&e);
	EXPECT_TRUE(room.play());
	EXPECT_EQ(room.activeActorX(), 500);
	EXPECT_EQ(flag(87), 0);
}

TEST_F(Scene1010Test, ActionsLeaveSpeakOrOpenTheTravelMap) {
	struct Case {
		uint16 action;
		uint8 tapePlayed;
		uint16 state;
	};
	// Action 301 leads to 1030 and 304 to 1020. Actions 302 and 306 stay in 1012 while flag 26 is
	// 0. With flag 26 set, 306 switches to 0xFFFF and sets the trip-start flag.
	const Case cases[] = {{301, 0, 1030}, {304, 0, 1020}, {302, 0, 1012}, {306, 0, 1012}, {306, 1, 0xFFFF}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " tape " << (int)c.tapePlayed);
		VelmoraEngine &e = startRoom(1010, 1012);
		flag(26) = c.tapePlayed;
		Scene1010 room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(state().gameplayState, c.state);
		if (c.state == 0xFFFF) {
			EXPECT_EQ(flag(kFlagTripStartChapter), 1);
		}
	}
	VelmoraEngine &e = startRoom(1010, 1012);
	Scene1010 room(&e);
	loadForActions(room);
	// An action the room does not handle returns false.
	EXPECT_FALSE(room.dispatchCustomSceneAction(307));
	EXPECT_EQ(room.hotspotTable().verbActionRecord(4, 5).handler, 306) << "the travel exit is wired at loop start";
}

TEST_F(Scene1010Test, TheChapterStartsHereAndLeavesThroughTheSceneTable) {
	// Boot parameter 1010 maps to state 1012, which the scene table then runs as a played scene.
	VelmoraEngine &e = startRoom(1010, (uint16)gameplayStateForBootParam(1010));
	EXPECT_EQ(state().gameplayState, 1012);
	quitAfter(30000);
	EXPECT_EQ(runGameplayScene(&e, state().gameplayState), kScenePlayed);
	EXPECT_EQ(flag(87), 1);
}

TEST_F(Scene1010Test, FloorTargetsAreSearchedInTheColumn) {
	VelmoraEngine &e = startRoom(1010, 1012);
	Scene1010 room(&e);
	loadForActions(room);
	struct Case {
		int x, y;
		int wantX, wantY;
	};
	// The test room's floor lies from row 200 down; region 2 (right of 512) counts too.
	const Case cases[] = {{100, 50, 463, 200}, {600, 300, 600, 300}, {700, 10, 700, 200}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.wantX);
		EXPECT_EQ(y, c.wantY);
	}
	// With every region cleared no floor remains. The call still reports true, but the target row
	// becomes 0.
	for (byte &region : room.surfaces().regionTable)
		region = 0;
	int x = 600, y = 300;
	EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y)) << "a column without floor";
	EXPECT_EQ(y, 0);
}

TEST_F(Scene1010Test, RoutesFromTheLowerRegionBorrowStepsAndTheDoorFacesUp) {
	VelmoraEngine &e = startRoom(1010, 1012);
	Scene1010 room(&e);
	loadForActions(room);
	ActorPathBuildState build;
	int facing = -1;
	bool restore = false;
	// A segment from region 1 to 2 is left alone. A segment from 3 to 2 is handled: it faces 1,
	// asks to restore the step table and borrows entry 12 from kActorPathStepDeltaTableSet87.
	EXPECT_FALSE(room.customizeRouteSegment(1, 2, build, ScenePoint(), facing, restore));
	EXPECT_TRUE(room.customizeRouteSegment(3, 2, build, ScenePoint(), facing, restore));
	EXPECT_EQ(facing, 1);
	EXPECT_TRUE(restore);
	EXPECT_EQ(room.pathController().stepDeltas()[12], kActorPathStepDeltaTableSet87[12]);

	struct Case {
		uint8 region;
		int x, y;
		bool handled;
		int facing;
	};
	// Region 3 faces 4 at (100, 100). At (948, 428), both regions face 1. Region 1 elsewhere is
	// unhandled, so facing keeps its -1.
	const Case cases[] = {{3, 100, 100, true, 4}, {3, 948, 428, true, 1}, {1, 948, 428, true, 1},
	                      {1, 100, 100, false, -1}};
	for (const Case &c : cases) {
		facing = -1;
		restore = false;
		EXPECT_EQ(room.customizeRouteFinal(c.region, 1, build, c.x, c.y, facing, restore), c.handled);
		EXPECT_EQ(facing, c.facing);
	}
}

TEST_F(Scene1010Test, TheBlinkStepsOnceEvery75MillisecondsAndReturnsToRest) {
	VelmoraEngine &e = startRoom(1010, 1012);
	Scene1010 room(&e);
	loadForActions(room);
	// 74 ms is under one 75 ms period, so no step happens.
	room.advanceSceneActorBlinkAnimation(74);
	EXPECT_EQ(room.blinkStep(), 0);
	bool sawLong = false, sawRest = false;
	for (int i = 0; i < 20000; i++) {
		const uint8 before = room.blinkStep();
		// Even 750 ms, ten periods, advances at most one step per call. The step stays below 32,
		// and the long sequence 2 eventually returns to rest.
		room.advanceSceneActorBlinkAnimation(750);
		ASSERT_LT(room.blinkStep(), 32);
		if (before != 0 && room.blinkStep() > before) {
			ASSERT_EQ(room.blinkStep(), before + 1) << "one step per call";
		}
		sawLong |= room.blinkSequence() == 2;
		sawRest |= sawLong && room.blinkSequence() == 0 && room.blinkStep() == 0;
	}
	EXPECT_TRUE(sawLong);
	EXPECT_TRUE(sawRest);
}

TEST_F(Scene1010Test, TheFigureKeepsItsImageWhileAnActionOrALineHoldsTheLoop) {
	RoomFixtures::RoomFiles files = chapterRoomFiles(1010);
	// Remark 1 (action 302) is a spoken line that takes its time.
	files.resource003 = conversationStageText({101}, {1});
	installChapterRoom(folder, 1010, files);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 1010;
	Scene1010 room(engine.get());
	loadForActions(room);
	// The loop is bounded so that a blink that never reaches sequence 2 fails the next assertion
	// instead of hanging.
	for (int i = 0; i < 100000 && room.blinkSequence() != 2; i++)
		room.advanceSceneActorBlinkAnimation(75);
	ASSERT_EQ(room.blinkSequence(), 2) << "the long blink runs";
	const uint8 step = room.blinkStep();
	ASSERT_LT(step, 20);

	const uint32 start = g_system->getMillis();
	room.runGameplayAction(302);
	ASSERT_GE(g_system->getMillis() - start, 150u) << "the remark took its time";
	// While the action holds the loop, the blink keeps its image. Only advanceCustomGameplayLoop
	// moves it, one step per 75 ms.
	EXPECT_EQ(room.blinkStep(), step);
	// In the loop itself the run goes on.
	room.advanceCustomGameplayLoop(75);
	EXPECT_EQ(room.blinkStep(), step + 1);
}

TEST(ChapterRooms, IntervalTimerTakesWholePeriods) {
	RoomIntervalTimer timer;
	timer.reset(100);
	// 99 ms gives no period. Adding 252 makes 351, which is three whole periods with 51 ms left
	// over. A period of 0 yields none.
	EXPECT_EQ(timer.advance(99), 0u);
	EXPECT_EQ(timer.advance(252), 3u);
	EXPECT_EQ(timer.elapsedMillis, 51u);
	timer.reset(0);
	EXPECT_EQ(timer.advance(1000), 0u);
}

TEST(ChapterRooms, ConfigurationsFollowTheirRows) {
	struct Case {
		uint16 room;
		const char *archive;
		uint32 stage, bank;
		uint8 maxRegion;
		bool skips, depthTest, depthTables;
	};
	// Each row sets the archive, stage, actor bank, highest walkable region and three behaviour
	// flags. The palette entry 204, the speech offset 4405 and the rows offset 0 are shared by all
	// four rooms.
	const Case cases[] = {{1010, "RESOURCE.A01", 101, 0, 1, false, false, false},
	                      {1090, "RESOURCE.A09", 109, 0, 1, true, true, true},
	                      {2040, "RESOURCE.B04", 204, 56, 8, false, true, true},
	                      {2060, "RESOURCE.B06", 205, 208, 1, true, true, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		const PlayableSceneConfig config = chapterRoomConfig(c.room);
		EXPECT_EQ(config.archiveName, c.archive);
		EXPECT_EQ(config.stageIndex, c.stage);
		EXPECT_EQ(config.actorBankTableEntry, c.bank);
		EXPECT_EQ(config.actorPaletteTableEntry, 204u);
		EXPECT_EQ(config.speechCueDescriptorTableOffset, 4405u);
		EXPECT_EQ(config.inventoryRowsOffsetIndex, 0u);
		EXPECT_EQ(config.walkablePaletteMaxRegion, c.maxRegion);
		EXPECT_EQ(config.skipsPreviewBeforeEntry, c.skips);
		EXPECT_EQ(config.usesActorDepthTest, c.depthTest);
		EXPECT_EQ(config.usesActorDepthTables, c.depthTables);
	}
	EXPECT_EQ(chapterRoomConfig(2040).actorPathStepDeltaTable, kActorPathStepDeltaTableSet87);
	// Ambient profiles differ per room: 1050 plays random sounds, 1060 none, 2040 ticks every 125
	// ms and 2050 starts random music at cue 14.
	EXPECT_EQ(chapterRoomAmbientProfile(1050).soundMode, (uint32)AmbientAudioProfile::kRandomSounds);
	EXPECT_EQ(chapterRoomAmbientProfile(1060).soundMode, (uint32)AmbientAudioProfile::kNoSound);
	EXPECT_EQ(chapterRoomAmbientProfile(2040).periodMs, 125u);
	EXPECT_EQ(chapterRoomAmbientProfile(2050).firstRandomMusicCue, 14);
}

} // namespace
