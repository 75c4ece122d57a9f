// Room 1030, the punch bowl: the first-entry conversation (and a resumed
// save that must not start it), the pickups in bowl order, the cotton, the
// walk-target rule and the large figure.

#include "chapter_room_fixture.h"

#include "chapter1/scene1030.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Loads room 1030 in state 1031 by default, the state the bowl and exit tests use.
class Scene1030Test : public ChapterRoomTest {
protected:
	/** The room; the test room's left floor is region 3 here (regions 1 and 5 are never walk targets). */
	Scene1030 &load(uint16 roomState = 1031, uint8 doorItem = 5) {
		installChapterRoom(folder, 1030, files(doorItem));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene1030>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Sets the left floor to region 3, the door colour's item in the second 256-byte table, and
	// the door colour's entry in the third table to 5.
	RoomFixtures::RoomFiles files(uint8 doorItem = 5) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(1030);
		f.chunks[3][RoomFixtures::kLeftFloorColour] = 3;
		f.chunks[3][256 + kDoorColour] = doorItem;
		f.chunks[3][512 + kDoorColour] = 5;
		return f;
	}
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene1030> room;
};

// The bowl flag 97 counts the pickups in order. 309 gives item 26 and clears item 5, 315 gives 24,
// and 311 gives 87. Then 317 trades item 2 for 23.
TEST_F(Scene1030Test, PickupsFollowTheBowlOrder) {
	Scene1030 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(flag(97), 1);
	EXPECT_TRUE(holds(26));
	EXPECT_EQ(itemOfColour(kDoorColour), 0) << "item 5 leaves with the bowl";
	EXPECT_TRUE(r.dispatchCustomSceneAction(315));
	EXPECT_EQ(flag(97), 2);
	EXPECT_TRUE(holds(24));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(97), 3);
	EXPECT_TRUE(holds(87));
	state().addInventoryItem(0, 2);
	EXPECT_TRUE(r.dispatchCustomSceneAction(317));
	EXPECT_FALSE(holds(2));
	EXPECT_TRUE(holds(23));
}

// Bowl state and loaded item decide the door colour's item and depth. For example, bowl 0 shows
// items 6 and 8 as 5 at depth 3, bowl 2 turns 8 into 6, and item 7 passes through at bowl 1.
TEST_F(Scene1030Test, ColourAndDepthMapsFollowTheBowlState) {
	struct Case {
		uint8 bowl, loadedItem, item, depth;
	};
	const Case cases[] = {{0, 6, 5, 3}, {0, 8, 5, 3}, {1, 5, 0, 0}, {2, 8, 6, 0},
	                      {2, 5, 0, 0}, {3, 8, 0, 0}, {4, 6, 0, 0}, {1, 7, 7, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "bowl " << (int)c.bowl << " item " << (int)c.loadedItem);
		load(1031, c.loadedItem);
		flag(97) = c.bowl;
		// Code 0xFF is one the room handles itself.
		EXPECT_TRUE(room->applyCustomSceneStateToHotspotsAndPatches(0xFF));
		EXPECT_EQ(itemOfColour(kDoorColour), c.item);
		EXPECT_EQ(room->surfaces().depthLayerTable[kDoorColour], c.depth);
	}
	EXPECT_FALSE(room->applyCustomSceneStateToHotspotsAndPatches(3)) << "code 3 is the runtime's";
}

// Every pickup under both interruptions must leave flag 97 at 0, give no item and keep item 2.
TEST_F(Scene1030Test, InterruptedPickupsCommitNothing) {
	for (uint16 action : {309, 311, 315, 317}) {
		for (bool leaveFlow : {false, true}) {
			SCOPED_TRACE(testing::Message() << action << (leaveFlow ? " load" : " quit"));
			Scene1030 &r = load();
			// Item 2 is given so that 317 has something it could wrongly take.
			state().addInventoryItem(0, 2);
			if (leaveFlow)
				engine->requestLeaveCurrentFlow();
			else
				quitAfter(100);
			EXPECT_TRUE(r.dispatchCustomSceneAction(action));
			EXPECT_EQ(flag(97), 0);
			for (uint8 item : {23, 24, 26, 87})
				EXPECT_FALSE(holds(item)) << (int)item;
			EXPECT_TRUE(holds(2));
		}
	}
}

// State 1030 is the first entry. quitAfter(60000) leaves time for the conversation to end, set
// flag 96 and leave conversation mode.
TEST_F(Scene1030Test, TheFirstEntryConversationRunsToItsEnd) {
	installChapterRoom(folder, 1030, files());
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	state().gameplayState = 1030;
	quitAfter(60000);
	Scene1030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(96), 1);
	EXPECT_FALSE(r.conversationMode());
}

// quitAfter(150) cuts into the conversation, and flag 96 stays 0, so the next visit plays it
// again.
TEST_F(Scene1030Test, AQuitDuringTheConversationLeavesItForTheNextVisit) {
	installChapterRoom(folder, 1030, files());
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	state().gameplayState = 1030;
	quitAfter(150);
	Scene1030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(96), 0);
}

// A saved pose for state 1030 marks a resumed save. No conversation starts, flag 96 stays 0 and
// layer 2 stays hidden.
TEST_F(Scene1030Test, AResumedSaveDoesNotStartTheConversation) {
	installChapterRoom(folder, 1030, files());
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	state().gameplayState = 1030;
	state().hasSavedActorPose = true;
	state().savedActorPoseState = 1030;
	state().savedActorX = 300;
	state().savedActorY = 300;
	quitAfter(500);
	Scene1030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_FALSE(r.conversationMode());
	EXPECT_EQ(flag(96), 0);
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
}

// Targets are clamped, then scanned for floor. For example, (700, 300) clamps x to 499 and finds
// floor at y 301, and y 478 moves down to 479. With the mask cleared the scan finds nothing, and y
// ends at 0.
TEST_F(Scene1030Test, WalkTargetsAreClampedAndScannedDownThenUp) {
	Scene1030 &r = load();
	struct Case {
		int x, y, wantX, wantY;
	};
	const Case cases[] = {{20, 50, 80, 200}, {700, 300, 499, 301}, {300, 479, 300, 479}, {300, 478, 300, 479}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.wantX);
		EXPECT_EQ(y, c.wantY);
	}
	for (byte &entry : r.surfaces().walkableMask)
		entry = 0;
	int x = 300, y = 300;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(y, 0);
}

// Only at (217, 367) does the figure reach phase 2. One step right or one step up leaves it at
// phase 1.
TEST_F(Scene1030Test, TheLargeFigureTurnsOnlyWhenThePlayerIsNear) {
	struct Case {
		int x, y;
		uint8 phase;
	};
	const Case cases[] = {{217, 367, 2}, {218, 367, 1}, {217, 366, 1}};
	for (const Case &c : cases) {
		Scene1030 &r = load();
		// Prepares the loop before the actor is posed and the figure advanced.
		r.prepareCustomGameplayLoop();
		r.setActiveActorPose(c.x, c.y, 2, 0);
		r.advanceLargeForegroundActor(75 * 28);
		EXPECT_EQ(r.largeFigurePhase(), c.phase) << c.x << "," << c.y;
	}
}

// Exits 301 and 313 lead to 1042 and 1010. Action 318 is not the room's, so dispatch returns
// false.
TEST_F(Scene1030Test, ExitsAndTheCupboardFacing) {
	Scene1030 &r = load();
	EXPECT_EQ(r.customizeSceneActionFacing(310, 1), 1) << "the test room's floor here is region 3";
	EXPECT_EQ(r.customizeSceneActionFacing(302, 1), 1);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 1042);
	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_EQ(state().gameplayState, 1010);
	EXPECT_FALSE(r.dispatchCustomSceneAction(318));
}

} // namespace
