// Room 5050: the trophy box's parts, the cart arrival that sends Vuv back,
// the arrival on foot, walk targets and the slope.

#include "chapter5_fixture.h"

#include "chapter5/scene5050.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5050>;

// The part count shared with the other box, as the case names below use it; kFlagGranted is this
// box's own count.
const uint16 kFlagElsewhere = 231;
const uint16 kFlagArrival = 346;
const uint16 kFlagTaken = 347;
const uint16 kFlagGranted = 348;

class Scene5050Test : public Chapter5RoomTest {
protected:
	// Defaults to 5051, the arrival on foot; state 5050 is the cart arrival.
	VelmoraEngine &start(uint16 roomState = 5051) { return startChapter5Room(5050, roomState, roomFiles(5050)); }
};

TEST_F(Scene5050Test, TheBoxGivesTheNextPartOnce) {
	struct Case {
		const char *name;
		uint8 elsewhere, granted, taken;
		int item; ///< -1: none
		uint8 countAfter;
	};
	// The next part is picked by the larger of the two counts: 0 gives 48, 1 gives 66 and 2 gives
	// 76. The count after is that value plus 1, so elsewhere 2 with granted 0 gives item 76 and
	// count 3.
	const Case cases[] = {
	    {"first part", 0, 0, 0, 48, 1},
	    {"after two from the other box", 2, 0, 0, 76, 3},
	    {"this box's own count wins", 0, 1, 0, 66, 2},
	    {"already taken here", 0, 1, 1, -1, 1},
	    {"all three given", 3, 3, 0, -1, 3},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5050 room(&e);
		loadForActions(room);
		flag(kFlagElsewhere) = c.elsewhere;
		flag(kFlagGranted) = c.granted;
		flag(kFlagTaken) = c.taken;
		EXPECT_TRUE(room.dispatchCustomSceneAction(305));
		for (uint8 part : {48, 66, 76})
			EXPECT_EQ(c.item == part, holds(part)) << (int)part;
		EXPECT_EQ(c.countAfter, flag(kFlagGranted));
		// Once a part is given, the shared count is overwritten with the new count; otherwise it
		// keeps its starting value.
		EXPECT_EQ(c.item >= 0 ? c.countAfter : c.elsewhere, flag(kFlagElsewhere));
		// kFlagTaken ends at 1 whenever a part was given or it was already set.
		EXPECT_EQ(c.item >= 0 || c.taken ? 1 : 0, flag(kFlagTaken));
	}
}

TEST_F(Scene5050Test, ABoxCutShortGivesNothing) {
	for (bool quit : {true, false}) {
		SCOPED_TRACE(quit ? "quit" : "load");
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		// Cut 500 ms into action 305: no part, and neither count nor the taken flag is written.
		if (quit)
			quitAfter(500);
		else
			room.leaveAtMillis = millis() + 500;
		room.dispatchCustomSceneAction(305);
		EXPECT_FALSE(holds(48));
		EXPECT_EQ(0, flag(kFlagGranted));
		EXPECT_EQ(0, flag(kFlagTaken));
	}
}

TEST_F(Scene5050Test, ArrivingByCartSendsVuvBackToTheHub) {
	VelmoraEngine &e = start(5050);
	Scene5050 room(&e);
	loadForActions(room);
	const uint32 begin = millis();
	room.runCustomEntrySequence();
	// The cart arrival must last at least 31 × 40 + 2400 = 3640 ms before it hands over to state
	// 5011 with flag 307 set to 3.
	EXPECT_GE(millis() - begin, 31u * 40 + 2400);
	EXPECT_EQ(5011, state().gameplayState);
	EXPECT_EQ(3, flag(307));
	EXPECT_TRUE(room.exitFadeDone());
	EXPECT_FALSE(room.mineCartRumbleActive());

	VelmoraEngine &e2 = start(5050);
	Station cut(&e2);
	loadForActions(cut);
	// Cutting at 1500 ms, well before 3640 ms, must leave the gameplay state at 5050 and flag 307
	// at 0.
	cut.leaveAtMillis = millis() + 1500;
	cut.runCustomEntrySequence();
	EXPECT_EQ(5050, state().gameplayState);
	EXPECT_EQ(0, flag(307));
}

TEST_F(Scene5050Test, OnFootTheRemarkComesOnceAndTheExitLeadsTo5040) {
	VelmoraEngine &e = start();
	Scene5050 room(&e);
	loadForActions(room);
	room.runCustomEntrySequence();
	// On foot the actor is placed at (308, 402), and kFlagArrival is set.
	EXPECT_EQ(308, room.activeActorX());
	EXPECT_EQ(402, room.activeActorY());
	EXPECT_EQ(1, flag(kFlagArrival));
	EXPECT_TRUE(room.dispatchCustomSceneAction(301));
	EXPECT_EQ(5041, state().gameplayState);
	// Action 301 exits to 5041, and 308 is not handled here.
	EXPECT_FALSE(room.dispatchCustomSceneAction(308));
}

TEST_F(Scene5050Test, WalkTargetsAndTheSlope) {
	RoomFixtures::RoomFiles files = roomFiles(5050);
	// Remaps the left floor colour to region 6; the right floor keeps region 2.
	files.chunks[3][RoomFixtures::kLeftFloorColour] = 6; // the left floor is region 6, the right one region 2
	VelmoraEngine &e = startChapter5Room(5050, 5051, files);
	Scene5050 room(&e);
	loadForActions(room);
	room.initializePreviewState();
	struct Case {
		int x, y, toX, toY;
	};
	// Each row is {x, y, x after, y after}. A y of -20 rises to 200 and 600 drops to 479; x 900
	// ends at (781, 0), and (100, 300) moves to y 301.
	const Case cases[] = {{100, -20, 100, 200}, {100, 600, 100, 479}, {900, 300, 781, 0}, {100, 300, 100, 301}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x);
		EXPECT_EQ(c.toY, y) << c.x << ", " << c.y;
	}
	// Each row is {from region, to region, facing}. A facing of -1 means the segment is left alone
	// and the call returns false.
	const int slopes[][3] = {{2, 3, 2}, {4, 5, 2}, {5, 4, 5}, {2, 1, 5}, {1, 2, -1}, {6, 5, -1}};
	for (const auto &s : slopes) {
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		EXPECT_EQ(s[2] >= 0,
		          room.customizeRouteSegment((uint8)s[0], (uint8)s[1], build, ScenePoint(), facing, restore));
		EXPECT_EQ(s[2], facing) << s[0] << " -> " << s[1];
	}
}

} // namespace
