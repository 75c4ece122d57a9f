// Room 1060: the ticket during a slime drip, the pocket paper, Junior's
// trade, action 318, the item-7 and item-8 hotspots, interruptions and the
// characters' machines.

#include "chapter_room_fixture.h"

#include "chapter1/scene1060.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;

// Builds room 1060 from fixture files for each test; load() must run before drip() or
// itemOfColour(), since both go through the room it creates.
class Scene1060Test : public ChapterRoomTest {
protected:
	// Sets the colour-to-item entries at offset 256 of chunk 3 so the door colour names item 7 and
	// the high-item colour item 8, installs the files, and writes the gameplay state before the
	// scene is built so its entry code sees it; 1061 is used for the arrival from the east.
	Scene1060 &load(uint16 roomState = 1060) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1060);
		files.chunks[3][256 + kDoorColour] = 7;
		files.chunks[3][256 + kHighItemColour] = 8;
		installChapterRoom(folder, 1060, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene1060>(engine.get());
		loadForActions(*room);
		return *room;
	}
	/** A drip running at layer-2 frame `frame`. */
	void drip(uint8 frame) {
		flag(114) = 1;
		room->layerStack().setLayerFrame(2, frame);
		room->applySceneStateToHotspotsAndPatches(6);
	}
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene1060> room;
};

TEST_F(Scene1060Test, TheTicketCanOnlyBeTakenDuringADrip) {
	Scene1060 &r = load();
	EXPECT_EQ(itemOfColour(kDoorColour), 4) << "item 7 belongs to item 4 without a drip";
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_FALSE(holds(34));
	// Frame 31 already maps the colour to item 7, yet taking still fails, so the hotspot alone
	// does not decide; frame 10 is early enough in the drip.
	drip(31);
	EXPECT_EQ(itemOfColour(kDoorColour), 7);
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_FALSE(holds(34)) << "the drip is nearly over";
	drip(10);
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_TRUE(holds(34));
	EXPECT_EQ(flag(109), 2);
	EXPECT_EQ(flag(114), 0);
	EXPECT_EQ(itemOfColour(kDoorColour), 4);
	// Taking the ticket ends the drip (flag 114 back to 0) and records flag 109 as 2; layer 2 then
	// draws from arena chunk 14.
	EXPECT_EQ(r.layerStack().layers()[2].sprite.arenaChunk, 14u);
}

// Record 70 is the pocket-paper offer; flag 111 marks it as given, and removing item 33 afterwards
// shows that a second handover adds nothing.
TEST_F(Scene1060Test, ThePocketPaperIsHandedOverOnce) {
	Scene1060 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializeInvisibleManDialogueRecords(records);
	EXPECT_EQ(records[70].isAvailable, 1);
	EXPECT_EQ(dialogueEffect(records[70]), 2);
	r.handOverPocketPaper();
	EXPECT_EQ(flag(111), 1);
	EXPECT_TRUE(holds(33));
	r.initializeInvisibleManDialogueRecords(records);
	EXPECT_EQ(records[70].isAvailable, 0);
	state().removeInventoryItem(0, 33);
	r.handOverPocketPaper();
	EXPECT_FALSE(holds(33)) << "once only";
}

// Action 317 swaps item 54 for 32 and sets flag 113, which turns the high-item colour from item 8
// to 3 and gives the preview pose frame 41; action 318 swaps 65 for 31.
TEST_F(Scene1060Test, JuniorTradesAndChangesPose) {
	Scene1060 &r = load();
	state().addInventoryItem(0, 54);
	EXPECT_EQ(itemOfColour(kHighItemColour), 8);
	EXPECT_TRUE(r.dispatchCustomSceneAction(317));
	EXPECT_FALSE(holds(54));
	EXPECT_TRUE(holds(32));
	EXPECT_EQ(flag(113), 1);
	EXPECT_EQ(itemOfColour(kHighItemColour), 3);
	r.initializePreviewState();
	EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.frame, 41);
	state().addInventoryItem(0, 65);
	EXPECT_TRUE(r.dispatchCustomSceneAction(318));
	EXPECT_FALSE(holds(65));
	EXPECT_TRUE(holds(31));
}

// Each case reloads the room in a drip with items 54 and 65 held, then interrupts either by a quit
// after 100 ms or by a pending leave request; the action must still report handled while no flag,
// gained item or lost item sticks. Actions 312, 305 and 307 are only tried with the leave request.
TEST_F(Scene1060Test, InterruptionsCommitNothing) {
	struct Case {
		uint16 action;
		bool leaveFlow;
	};
	const Case cases[] = {{311, false}, {311, true}, {317, false}, {317, true}, {318, false},
	                      {318, true},  {312, true}, {305, true},  {307, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.leaveFlow ? " load" : " quit"));
		load();
		drip(10);
		state().addInventoryItem(0, 54);
		state().addInventoryItem(0, 65);
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(room->dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(109), 0);
		EXPECT_EQ(flag(110), 0);
		EXPECT_EQ(flag(112), 0);
		EXPECT_EQ(flag(113), 0);
		for (uint8 item : {31, 32, 34})
			EXPECT_FALSE(holds(item)) << (int)item;
		EXPECT_TRUE(holds(54));
		EXPECT_TRUE(holds(65));
	}
}

// A second 312 keeps flag 109 at 1; 301 and 302 are the exits to 1040 and 1070, and 319 is not
// handled.
TEST_F(Scene1060Test, Action312RenamesOnce) {
	Scene1060 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_EQ(flag(109), 1);
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_EQ(flag(109), 1);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 1040);
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(state().gameplayState, 1070);
	EXPECT_FALSE(r.dispatchCustomSceneAction(319));
}

TEST_F(Scene1060Test, FromTheEastTheActorWalksInFromTheRight) {
	Scene1060 &r = load(1061);
	EXPECT_EQ(r.activeActorX(), 652);
	EXPECT_EQ(r.activeActorFacing(), 4);
}

// 30000 steps of 25 ms run 750 s of game time, long enough for at least one drip and one
// appearance of the invisible man (phase 2), while every step checks each layer's frame ceiling.
TEST_F(Scene1060Test, TheMachinesKeepTheirFramesInRange) {
	Scene1060 &r = load();
	bool dripped = false, appeared = false;
	for (int i = 0; i < 30000; i++) {
		r.advanceCustomGameplayLoop(25);
		ASSERT_LE(r.layerStack().activeLayer(0)->sprite.frame, 83);
		ASSERT_LE(r.layerStack().activeLayer(1)->sprite.frame, 29);
		ASSERT_LE(r.layerStack().activeLayer(2)->sprite.frame, 36);
		ASSERT_LE(r.layerStack().activeLayer(4)->sprite.frame, 7);
		dripped |= flag(114) == 1;
		appeared |= r.invisibleManPhase() == 2;
	}
	EXPECT_TRUE(dripped);
	EXPECT_TRUE(appeared);
}

} // namespace
