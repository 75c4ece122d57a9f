// Room 5100: arrivals by cart and by elevator, the rides up, the button, the
// door that closes by itself, the elevator's approach and walk targets.

#include "chapter5_fixture.h"

#include "chapter5/scene5100.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

// Flags read back: the cart arrival's remark, and the one the rides and the button set.
const uint16 kFlagArrival = 361;
const uint16 kFlagButton = 362;

/** The room with a way to set the actor walking away from the door. */
class Elevator : public LeavingRoom<Scene5100> {
public:
	using LeavingRoom<Scene5100>::LeavingRoom;
	// Sets the protected actor fields to walking, with no pending action, facing 5 in region 2,
	// the state under which advanceElevatorDoor starts closing the open door by itself.
	void walkAwayFromTheDoor() {
		_activeActorWalking = true;
		_concurrentPathPendingAction = 0;
		_activeActorFacing = 5;
		_activeActorRegion = 2;
	}
};

class Scene5100Test : public Chapter5RoomTest {
protected:
	// A non-zero metadataBytes resizes metadata chunk 4 to that length, to test a chunk shorter
	// than the room expects.
	VelmoraEngine &start(uint16 roomState, uint32 metadataBytes = 0) {
		RoomFixtures::RoomFiles files = roomFiles(5100);
		if (metadataBytes)
			files.chunks[4].resize(metadataBytes);
		return startChapter5Room(5100, roomState, files);
	}
};

TEST_F(Scene5100Test, ArrivalsByCartAndByElevator) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 remark;
	};
	// State 5100 (cart) ends at (744, 430) with the arrival flag set; state 5101 (elevator) ends
	// at (448, 409) with it clear; both must leave the door open, the overlay not replacing the
	// actor and the rumble off.
	for (const Case &c : {Case{5100, 744, 430, 1}, Case{5101, 448, 409, 0}}) {
		SCOPED_TRACE(c.state);
		VelmoraEngine &e = start(c.state);
		Elevator room(&e);
		loadForActions(room);
		room.runCustomEntrySequence();
		EXPECT_EQ(c.x, room.activeActorX());
		EXPECT_EQ(c.y, room.activeActorY());
		EXPECT_EQ(c.remark, flag(kFlagArrival));
		EXPECT_TRUE(room.doorOpen());
		EXPECT_FALSE(room.overlayPlayer().replacesActor);
		EXPECT_FALSE(room.mineCartRumbleActive());
	}
	VelmoraEngine &e = start(5100);
	Elevator cut(&e);
	loadForActions(cut);
	// Cutting the cart arrival 300 ms in leaves the flag at 0, still places the actor at x 944 and
	// releases the overlay.
	cut.leaveAtMillis = millis() + 300;
	cut.runCustomEntrySequence();
	EXPECT_EQ(0, flag(kFlagArrival));
	EXPECT_EQ(944, cut.activeActorX());
	EXPECT_FALSE(cut.overlayPlayer().replacesActor);
}

TEST_F(Scene5100Test, RidesAndTheButtonMakeStripFiveTheDefault) {
	struct Case {
		uint16 action;
		uint16 state;
	};
	// Each action leads to its own state, 303 to 5120, 304 to 5110 and 305 to 5101; each sets the
	// button flag, after which applying the scene state makes strip 5 the default for items 5, 6
	// and 7.
	for (const Case &c : {Case{303, 5120}, Case{304, 5110}, Case{305, 5101}}) {
		SCOPED_TRACE(c.action);
		VelmoraEngine &e = start(5101);
		Elevator room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(1, flag(kFlagButton));
		room.applySceneStateToHotspotsAndPatches(0);
		for (uint8 item : {5, 6, 7})
			EXPECT_EQ(5, room.hotspotTable().itemDefaultStrip(item)) << (int)item;
	}
	// A ride cut short 300 ms in stays in state 5101 and leaves the button flag at 0.
	for (uint16 action : {303, 305}) {
		SCOPED_TRACE(testing::Message() << action << " cut short");
		VelmoraEngine &e = start(5101);
		Elevator room(&e);
		loadForActions(room);
		room.leaveAtMillis = millis() + 300;
		room.dispatchCustomSceneAction(action);
		EXPECT_EQ(5101, state().gameplayState);
		EXPECT_EQ(0, flag(kFlagButton));
	}
}

TEST_F(Scene5100Test, AShortMetadataChunkKeepsItsStrips) {
	// A 13803-byte metadata chunk; applying the state with the button flag set must not grow it,
	// and a load that refuses the chunk also passes.
	VelmoraEngine &e = start(5101, 13803);
	Elevator room(&e);
	if (!room.load())
		return; // a loader that refuses the short chunk is as good
	room.initializePreviewState();
	flag(kFlagButton) = 1;
	room.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(13803u, room.resources().metadata.size());
}

TEST_F(Scene5100Test, TheOpenDoorClosesBehindAPlayerWalkingAway) {
	VelmoraEngine &e = start(5101);
	Elevator room(&e);
	loadForActions(room);
	ASSERT_TRUE(room.doorOpen());
	room.walkAwayFromTheDoor();
	// The first call with 0 ms starts the close at frame 0; frames come from elapsed time rounded
	// down, so 1374 ms reaches frame 10 and one more millisecond reaches the closed frame.
	room.advanceElevatorDoor(0);
	EXPECT_TRUE(room.doorClosing());
	EXPECT_FALSE(room.doorOpen());
	EXPECT_EQ(0, room.doorFrame());
	room.advanceElevatorDoor(1374);
	EXPECT_EQ(10, room.doorFrame());
	EXPECT_TRUE(room.doorClosing());
	room.advanceElevatorDoor(1);
	EXPECT_EQ(Scene5100::kDoorClosedFrame, room.doorFrame());
	EXPECT_FALSE(room.doorClosing());
}

TEST_F(Scene5100Test, ARideTakesOverADoorClosingByItself) {
	VelmoraEngine &e = start(5101);
	Elevator room(&e);
	loadForActions(room);
	room.walkAwayFromTheDoor();
	room.advanceElevatorDoor(0);
	room.advanceElevatorDoor(500);
	EXPECT_EQ(4, room.doorFrame());
	// A ride met at frame 4 of a self-closing door finishes the close itself and clears
	// doorClosing, so the door never runs two closes at once.
	EXPECT_TRUE(room.runElevatorDoorClose());
	EXPECT_EQ(Scene5100::kDoorClosedFrame, room.doorFrame());
	EXPECT_FALSE(room.doorClosing());
}

TEST_F(Scene5100Test, TheElevatorsApproachFollowsTheVerb) {
	VelmoraEngine &e = start(5101);
	Elevator room(&e);
	loadForActions(room);
	struct Case {
		uint8 strip;
		int16 x, y;
		uint8 facing;
	};
	// Strip 5 sends the actor to (355, 371) facing 2, and strip 1 to (342, 401) facing 1, for each
	// of items 5, 6 and 7.
	for (const Case &c : {Case{5, 355, 371, 2}, Case{1, 342, 401, 1}}) {
		room.setElevatorApproach(c.strip);
		for (uint8 item : {5, 6, 7}) {
			const SceneActionTarget target = room.hotspotTable().actionTarget(item);
			EXPECT_EQ(c.x, target.walkTo.x);
			EXPECT_EQ(c.y, target.walkTo.y);
			EXPECT_EQ(c.facing, target.facing);
		}
	}
	int x = 100, y = 100;
	// A target at (100, 100) becomes (342, 200) and the call returns true; x 1000 is pulled back
	// to 944.
	EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(342, x);
	EXPECT_EQ(200, y);
	x = 1000;
	y = 100;
	room.adjustCustomWalkTargetToFloorMask(x, y);
	EXPECT_EQ(944, x);
	EXPECT_EQ(0, room.walkableMaskAt(600, 300)); // region 2 is not walkable here
}

} // namespace
