// Room 1040, the gorilla room: the cord's three stages, the balloon, the
// door, the entries and the gorilla's idle loop.

#include "chapter_room_fixture.h"
#include "sound_fixture.h"

#include "chapter1/scene1040.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Loads room 1040, whose actions these tests dispatch directly.
class Scene1040Test : public ChapterRoomTest {
protected:
	/** The room; the test room's colours 20 and 30 name items `doorItem` and `highItem`. */
	Scene1040 &load(uint8 doorItem = 3, uint8 highItem = 11) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1040);
		files.chunks[3][256 + RoomFixtures::kDoorColour] = doorItem;
		files.chunks[3][256 + RoomFixtures::kHighItemColour] = highItem;
		installChapterRoom(folder, 1040, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 1040;
		room = std::make_unique<Scene1040>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene1040> room;
};

// Before tying, item 11 shows as 5. 316 ties once, sets flag 102 to 1, shows item 3 and moves walk
// target 3 to (575, 367). 305 then takes item 27, sets flag 2, clears the door colour and moves
// the target to (709, 410).
TEST_F(Scene1040Test, TheCordIsTiedThenTakenBack) {
	Scene1040 &r = load();
	EXPECT_EQ(itemOfColour(RoomFixtures::kHighItemColour), 5) << "item 11 shows as 5 before tying";
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(flag(102), 0) << "nothing to take yet";
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_EQ(flag(102), 1);
	EXPECT_EQ(itemOfColour(RoomFixtures::kHighItemColour), 3);
	EXPECT_EQ(r.hotspotTable().actionTarget(3).walkTo, ScenePoint(575, 367));
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_EQ(flag(102), 1) << "tied once";
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(flag(102), 2);
	EXPECT_TRUE(holds(27));
	EXPECT_EQ(itemOfColour(RoomFixtures::kDoorColour), 0) << "item 3 leaves the colour map";
	EXPECT_EQ(r.hotspotTable().actionTarget(3).walkTo, ScenePoint(709, 410));
	// Given away elsewhere, the cord can be taken again.
	state().removeInventoryItem(0, 27);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_TRUE(holds(27));
}

// Loaded with item 4 on the high colour, 307 sets flag 103, gives item 28 and clears that colour.
TEST_F(Scene1040Test, TheBalloonIsTakenOnce) {
	Scene1040 &r = load(3, 4);
	EXPECT_EQ(itemOfColour(RoomFixtures::kHighItemColour), 4);
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(flag(103), 1);
	EXPECT_TRUE(holds(28));
	EXPECT_EQ(itemOfColour(RoomFixtures::kHighItemColour), 0);
}

// Cord presets put each action where it would commit. 305 needs the cord tied (1), and 302 is the
// door, which would set flag 101 and leave for 1050.
TEST_F(Scene1040Test, InterruptedChainsCommitNothing) {
	struct Case {
		uint16 action;
		uint8 cord;
		bool leaveFlow;
	};
	const Case cases[] = {{316, 0, false}, {316, 0, true}, {305, 1, false}, {305, 1, true},
	                      {307, 0, false}, {307, 0, true}, {302, 0, false}, {302, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.leaveFlow ? " load" : " quit"));
		Scene1040 &r = load();
		flag(102) = c.cord;
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(102), c.cord);
		EXPECT_EQ(flag(101), 0);
		EXPECT_EQ(flag(103), 0);
		EXPECT_FALSE(holds(27));
		EXPECT_FALSE(holds(28));
		EXPECT_EQ(state().gameplayState, 1040);
	}
}

// 302, 303 and 317 lead to 1050, 1060 and 1031; 301 and 312 leave the state at 1040.
TEST_F(Scene1040Test, ExitsAndTheDoor) {
	struct Case {
		uint16 action;
		uint16 state;
	};
	const Case cases[] = {{302, 1050}, {303, 1060}, {317, 1031}, {301, 1040}, {312, 1040}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene1040 &r = load();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(state().gameplayState, c.state);
	}
	EXPECT_EQ(flag(101), 0);
	// A fresh load confirms that only the door action sets flag 101. Action 318 is unhandled.
	Scene1040 &r = load();
	r.dispatchCustomSceneAction(302);
	EXPECT_EQ(flag(101), 1);
	EXPECT_FALSE(r.dispatchCustomSceneAction(318));
}

// Entering from state 1041 places the actor at the cloakroom door, x 644, facing 4.
TEST_F(Scene1040Test, BackFromTheCloakroomTheActorStandsAtTheDoor) {
	VelmoraEngine &e = startRoom(1040, 1041);
	quitAfter(5000);
	Scene1040 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 644);
	EXPECT_EQ(r.activeActorFacing(), 4);
}

// The first arrival, from state 1042, walks to x 403 and sets flag 100 with its remark.
TEST_F(Scene1040Test, TheFirstArrivalWalksInAndRemarks) {
	VelmoraEngine &e2 = startRoom(1040, 1042);
	quitAfter(20000);
	Scene1040 r(&e2);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 403);
	EXPECT_EQ(flag(100), 1);
}

// Over 20000 ticks of 75, frames stay at or below 48. Mode 0 turns to 1 only from frame 13 to 22,
// and mode 1 returns to 0 at frame 6.
TEST_F(Scene1040Test, TheGorillaLeavesItsLoopOnlyAtFrame13AndResumesAt6) {
	Scene1040 &r = load();
	bool sawMove = false;
	uint8 previous = 0;
	uint8 previousMode = 0;
	for (int i = 0; i < 20000; i++) {
		r.advanceGorillaAnimation(75);
		const uint8 frame = r.layerStack().activeLayer(0)->sprite.frame;
		ASSERT_LE(frame, 48);
		if (r.gorillaMode() == 1 && previousMode == 0) {
			ASSERT_EQ(previous, 13);
			ASSERT_EQ(frame, 22);
			sawMove = true;
		}
		if (r.gorillaMode() == 0 && previousMode == 1) {
			ASSERT_EQ(frame, 6);
		}
		previous = frame;
		previousMode = r.gorillaMode();
	}
	EXPECT_TRUE(sawMove);
}

TEST_F(Scene1040Test, TheGorillaGruntsOncePerLoopWhereItMayLeaveIt) {
	Scene1040 &r = load();
	// Writes samples 18 to 20 into a bank so the gorilla's grunt has a sample to play.
	VelmoraFixtures::OffsetTableBuilder bank(1000);
	for (uint32 sample = 18; sample <= 20; sample++)
		bank.body(sample, VelmoraFixtures::Bytes(4000, 0x80));
	folder.write("RESOURCE.S01", bank.build());
	int grunts = 0, loopsGoneOn = 0;
	for (int i = 0; i < 3000; i++) {
		const uint8 before = r.layerStack().activeLayer(0)->sprite.frame;
		const uint8 modeBefore = r.gorillaMode();
		// Stops the player every tick, so isPlaying reports only a grunt started by this tick.
		r.soundPlayer(0).stop();
		r.advanceGorillaAnimation(75);
		// A loop goes on when mode 0 at frame 13 stays in mode 0. Every grunt must fall on such a
		// step, land on frame 14 and match the count of such steps.
		const bool stayedInLoop = modeBefore == 0 && before == 13 && r.gorillaMode() == 0;
		if (stayedInLoop)
			loopsGoneOn++;
		if (r.soundPlayer(0).isPlaying()) {
			grunts++;
			ASSERT_TRUE(stayedInLoop) << "a grunt at frame " << (int)before << " in mode " << (int)modeBefore;
			ASSERT_EQ(14, r.layerStack().activeLayer(0)->sprite.frame);
		}
	}
	EXPECT_GT(grunts, 50);
	EXPECT_EQ(grunts, loopsGoneOn);
}

// A cord value of 7, outside 0 to 2, rebuilds like an untied cord. Item 11 still shows as 5 and
// item 3 stays on the door colour.
TEST_F(Scene1040Test, OutOfRangeCordValuesRebuildWithoutHarm) {
	Scene1040 &r = load();
	flag(102) = 7;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(itemOfColour(RoomFixtures::kHighItemColour), 5);
	EXPECT_EQ(itemOfColour(RoomFixtures::kDoorColour), 3);
}

} // namespace
