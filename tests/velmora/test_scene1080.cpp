// Room 1080, the kitchen: the distraction that sends Vovezodi away and opens
// room 1090, his floor and hotspots before and after, the conversation's
// records, and interruptions.

#include "chapter_room_fixture.h"

#include "chapter1/scene1080.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;
using RoomFixtures::kLeftFloorColour;

// Builds the kitchen with the door colour on item 8, the high-item colour on item 2 and the
// left-floor entry of chunk 3 set to 6.
class Scene1080Test : public ChapterRoomTest {
protected:
	// vovezodi goes into flag 125 after the engine exists but before the scene is built;
	// spokenLines installs a conversation stage text so the lines take time to say.
	Scene1080 &load(uint8 vovezodi = 0, uint16 roomState = 1080, bool spokenLines = false) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1080);
		if (spokenLines)
			files.resource003 = conversationStageText({chapterRoomConfig(1080).stageIndex}, {99});
		files.chunks[3][256 + kDoorColour] = 8;
		files.chunks[3][256 + kHighItemColour] = 2;
		files.chunks[3][kLeftFloorColour] = 6;
		installChapterRoom(folder, 1080, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		flag(125) = vovezodi;
		room = std::make_unique<Scene1080>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene1080> room;
};

// Before the distraction Vovezodi blocks exit 303, (100, 300) is not walkable, the door colour
// names item 3 and the high-item colour nothing. Action 178 with item 77 sets flag 125 to 2, swaps
// 77 for 28, frees that floor and moves the hotspots: door to 0, high item back to 2 walking to
// (697, 291).
TEST_F(Scene1080Test, TheDistractionSendsVovezodiAwayAndOpensTheWayOn) {
	Scene1080 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(state().gameplayState, 1080) << "Vovezodi blocks the way";
	EXPECT_EQ(r.walkableMaskAt(100, 300), 0) << "his place is no floor";
	EXPECT_EQ(itemOfColour(kDoorColour), 3);
	EXPECT_EQ(itemOfColour(kHighItemColour), 0);
	state().addInventoryItem(0, 77);
	EXPECT_TRUE(r.dispatchCustomSceneAction(178));
	EXPECT_EQ(flag(125), 2);
	EXPECT_FALSE(holds(77));
	EXPECT_TRUE(holds(28));
	EXPECT_EQ(r.walkableMaskAt(100, 300), 1);
	EXPECT_EQ(itemOfColour(kDoorColour), 0);
	EXPECT_EQ(itemOfColour(kHighItemColour), 2);
	EXPECT_EQ(r.hotspotTable().actionTarget(2).walkTo, ScenePoint(697, 291));
	EXPECT_TRUE(r.dispatchCustomSceneAction(314));
	EXPECT_TRUE(holds(28)) << "once gone, only a remark";
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(state().gameplayState, 1090);
}

// quitMs 0 means a pending leave request instead of a quit; in every case flag 125 stays 0 and
// item 77 is not traded for 28.
TEST_F(Scene1080Test, InterruptionsCommitNothing) {
	struct Case {
		uint16 action;
		uint32 quitMs; ///< 0: a loaded game before the action
	};
	const Case cases[] = {{314, 100}, {314, 0}, {305, 50}, {305, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " at " << c.quitMs);
		// The lines take time, so a quit can fall inside the greeting.
		Scene1080 &r = load(0, 1080, true);
		state().addInventoryItem(0, 77);
		if (c.quitMs)
			quitAfter(c.quitMs);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(125), 0);
		EXPECT_TRUE(holds(77));
		EXPECT_FALSE(holds(28));
	}
}

// The table holds 700 records; record 71 starts hidden, and record 5 is hidden yet still
// selectable, so it can be shown later without changing its selectability.
TEST_F(Scene1080Test, TheRestoredChoiceStartsHidden) {
	Scene1080 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializeVovezodiDialogueRecords(records);
	ASSERT_EQ(records.size(), 700u);
	EXPECT_EQ(records[70].isAvailable, 1);
	EXPECT_EQ(records[71].isAvailable, 0);
	EXPECT_EQ(records[72].isAvailable, 1);
	EXPECT_EQ(dialogueNavigation(records[3]), 1);
	EXPECT_EQ(dialogueNextMenu(records[3]), 1);
	EXPECT_EQ(dialogueEffect(records[72]), 0);
	EXPECT_EQ(records[5].isAvailable, 0);
	EXPECT_EQ(records[5].isSelectable, 1);
}

// Entering as 1081 with flag 125 at 2 places the actor at (509, 333) facing 4 and hides layer 0.
TEST_F(Scene1080Test, BackFromRoom1090TheActorStandsAtTheDoor) {
	Scene1080 &r = load(2, 1081);
	EXPECT_EQ(r.activeActorX(), 509);
	EXPECT_EQ(r.activeActorY(), 333);
	EXPECT_EQ(r.activeActorFacing(), 4);
	EXPECT_FALSE(r.layerStack().activeLayer(0)->sprite.visible) << "Vovezodi has gone";
}

// Calls the two layer steppers directly, 60 ms each for 20000 steps, i.e. 1200 s; rested only
// counts a phase 0 seen after phase 3, so Vovezodi must return to rest after working.
TEST_F(Scene1080Test, VovezodiWorksAndRests) {
	Scene1080 &r = load();
	bool worked = false, rested = false;
	for (int i = 0; i < 20000; i++) {
		r.advanceVovezodiLayer(60);
		r.advanceForegroundLayer(60);
		ASSERT_LE(r.layerStack().activeLayer(0)->sprite.frame, 20);
		ASSERT_LE(r.layerStack().activeLayer(1)->sprite.frame, 8);
		worked |= r.vovezodiPhase() == 3;
		rested |= worked && r.vovezodiPhase() == 0;
	}
	EXPECT_TRUE(worked);
	EXPECT_TRUE(rested);
}

} // namespace
