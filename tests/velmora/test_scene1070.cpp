// Room 1070: Ruraduv's topic chain and destination 6, Quasimodo's grate
// topic, the three pickups, the way to the kitchen, Ruraduv's absence and
// the characters' machines, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter1/scene1070.h"
#include "rooms/room_skeleton.h"

#include <algorithm>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;

// Builds room 1070 with chosen door and high-item entries; load() also empties the travel
// destination slots.
class Scene1070Test : public ChapterRoomTest {
protected:
	// doorItem and highItem land at offset 256 of chunk 3 for the door and high-item colours;
	// roomState is written before the scene is built.
	Scene1070 &load(uint8 doorItem = 3, uint8 highItem = 10, uint16 roomState = 1070) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1070);
		files.chunks[3][256 + kDoorColour] = doorItem;
		files.chunks[3][256 + kHighItemColour] = highItem;
		installChapterRoom(folder, 1070, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		// Every slot is filled with 0xFF, so slotsHolding(6) starts at 0 and counts only what
		// Ruraduv's effects add.
		for (uint8 s = 0; s < kTravelDestinationSlotCount; s++)
			state().travelDestinationSlots()[s] = 0xFF;
		room = std::make_unique<Scene1070>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// Counts slots equal to destination, so 1 after an effect means it was added exactly once and
	// not duplicated.
	int slotsHolding(uint8 destination) {
		const uint8 *slots = state().travelDestinationSlots();
		return (int)std::count(slots, slots + kTravelDestinationSlotCount, destination);
	}
	std::unique_ptr<Scene1070> room;
};

// Flag 120 counts the topics: effects 2, 3 and 4 must come in that order, each raising it by one
// and opening the next record, e.g. effect 4 at 0 leaves it 0, but at 2 it reaches 3 and puts
// destination 6 in one slot. Effect 5 sets flag 121.
TEST_F(Scene1070Test, RuraduvsTopicsRunInOrderAndHandOutDestination6Once) {
	Scene1070 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializeRuraduvDialogueRecords(records);
	EXPECT_EQ(records[2].isAvailable, 0);
	EXPECT_EQ(records[3].isAvailable, 0);
	EXPECT_EQ(records[81].isAvailable, 1);
	r.runRuraduvEffect(4, records, 2);
	EXPECT_EQ(flag(120), 0) << "out of order";
	r.runRuraduvEffect(2, records, 1);
	EXPECT_EQ(flag(120), 1);
	EXPECT_EQ(records[3].isAvailable, 1);
	EXPECT_EQ(records[1].isAvailable, 0);
	r.runRuraduvEffect(3, records, 80);
	EXPECT_EQ(flag(120), 2);
	EXPECT_EQ(records[2].isAvailable, 1);
	r.runRuraduvEffect(4, records, 2);
	EXPECT_EQ(flag(120), 3);
	EXPECT_EQ(slotsHolding(6), 1);
	r.runRuraduvEffect(5, records, 81);
	EXPECT_EQ(flag(121), 1);

	// Rebuilding the records after the chain hides records 2 and 81 for good and gives record 70 a
	// reply text of 0xFF.
	r.initializeRuraduvDialogueRecords(records);
	EXPECT_EQ(records[2].isAvailable, 0) << "never offered again";
	EXPECT_EQ(records[3].isAvailable, 1);
	EXPECT_EQ(records[81].isAvailable, 0);
	EXPECT_EQ(dialogueReplyTextId(records[70]), 0xFF);
}

// With slot 3 already holding destination 6, effect 4 still raises flag 120 from 2 to 3 but adds
// no second copy.
TEST_F(Scene1070Test, Destination6AlreadyHeldOnlyAdvancesTheTopics) {
	Scene1070 &r = load();
	state().travelDestinationSlots()[3] = 6;
	flag(120) = 2;
	Common::Array<DialogueChoiceRecord> records;
	r.initializeRuraduvDialogueRecords(records);
	r.runRuraduvEffect(4, records, 2);
	EXPECT_EQ(flag(120), 3);
	EXPECT_EQ(slotsHolding(6), 1);
	flag(120) = 2;
	state().travelDestinationSlots()[3] = 0xFF;
	// A quit 100 ms in interrupts effect 4's gesture before any slot is written.
	quitAfter(100);
	r.runRuraduvEffect(4, records, 2);
	EXPECT_EQ(slotsHolding(6), 0) << "a quit during the gesture unlocks nothing";
}

// Record 78 is offered only for flag 89 == 2, flag 90 == 1 and flag 91 == 0; changing any one of
// them, as the later cases do, hides it, while record 210 keeps effect 2 throughout.
TEST_F(Scene1070Test, QuasimodosGrateTopicOnlyAtTheRightLeverStage) {
	struct Case {
		uint8 level, mechanism, grate;
		bool offered;
	};
	const Case cases[] = {{2, 1, 0, true}, {1, 1, 0, false}, {2, 0, 0, false}, {2, 1, 1, false}, {3, 1, 0, false}};
	Scene1070 &r = load();
	for (const Case &c : cases) {
		flag(89) = c.level;
		flag(90) = c.mechanism;
		flag(91) = c.grate;
		Common::Array<DialogueChoiceRecord> records;
		r.initializeQuasimodoDialogueRecords(records);
		EXPECT_EQ(records[78].isAvailable != 0, c.offered) << (int)c.level << (int)c.mechanism << (int)c.grate;
		EXPECT_EQ(dialogueEffect(records[210]), 2);
	}
}

// The door colour names item 4 and the high-item colour item 10. Actions 307, 309 and 321 set
// flags 123, 122 and 116 and give items 35, 36 and 30; 307 and 321 also clear their colour's
// hotspot to 0.
TEST_F(Scene1070Test, PickupsAndTheirHotspots) {
	Scene1070 &r = load(4, 10);
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(flag(123), 1);
	EXPECT_TRUE(holds(35));
	EXPECT_EQ(itemOfColour(kDoorColour), 0) << "the microphone's hotspot goes";
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(flag(122), 1);
	EXPECT_TRUE(holds(36));
	EXPECT_TRUE(r.dispatchCustomSceneAction(321));
	EXPECT_EQ(flag(116), 1);
	EXPECT_TRUE(holds(30));
	EXPECT_EQ(itemOfColour(kHighItemColour), 0);
}

// Each pickup is interrupted by a quit after 100 ms or a pending leave request and must add none
// of the three items.
TEST_F(Scene1070Test, InterruptedPickupsAddNoItem) {
	for (uint16 action : {307, 309, 321}) {
		for (bool leaveFlow : {false, true}) {
			SCOPED_TRACE(testing::Message() << action << (leaveFlow ? " load" : " quit"));
			Scene1070 &r = load();
			if (leaveFlow)
				engine->requestLeaveCurrentFlow();
			else
				quitAfter(100);
			EXPECT_TRUE(r.dispatchCustomSceneAction(action));
			EXPECT_EQ(flag(116), 0);
			for (uint8 item : {30, 35, 36})
				EXPECT_FALSE(holds(item));
		}
	}
}

// A leave request pending before 305 or 311 stops the greeting, so flags 118 and 119 stay 0, yet
// the turn still passes on: 3 after 305 and 2 after 311.
TEST_F(Scene1070Test, ConversationsInterruptedWhileGreetingWriteNothing) {
	for (uint16 action : {305, 311}) {
		SCOPED_TRACE(action);
		Scene1070 &r = load();
		engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(action));
		EXPECT_EQ(flag(118), 0);
		EXPECT_EQ(flag(119), 0);
		EXPECT_EQ(r.chatterTurn(), action == 305 ? 3 : 2) << "the other one talks next";
	}
}

// While flag 115 is 0 the door colour keeps its loaded item 9 and 302 leaves the state at 1070;
// setting the flag and re-applying code 0 maps it to item 2 walking to (479, 306), after which 302
// reaches 1080. Exit 301 goes to 1061, and 322 is not handled.
TEST_F(Scene1070Test, TheWayToTheKitchenOpensWithFlag115) {
	Scene1070 &r = load(9);
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(state().gameplayState, 1070) << "closed: nothing at all";
	EXPECT_EQ(itemOfColour(kDoorColour), 9);
	flag(115) = 1;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(itemOfColour(kDoorColour), 2);
	EXPECT_EQ(r.hotspotTable().actionTarget(2).walkTo, ScenePoint(479, 306));
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(state().gameplayState, 1080);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 1061);
	EXPECT_FALSE(r.dispatchCustomSceneAction(322));
}

// Built by hand rather than through load() so flag 117 can be set before the scene exists;
// entering as 1075 clears it, restores Ruraduv as state 5 and puts the actor at x 362 facing 4.
TEST_F(Scene1070Test, EntriesBringRuraduvBackTalking) {
	RoomFixtures::RoomFiles files = chapterRoomFiles(1070);
	files.chunks[3][256 + kDoorColour] = 3;
	installChapterRoom(folder, 1070, files);
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	state().gameplayState = 1075;
	flag(117) = 1;
	Scene1070 r(&e);
	loadForActions(r);
	EXPECT_EQ(flag(117), 0);
	EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 3);
	EXPECT_EQ(r.ruraduvState(), 5);
	EXPECT_EQ(r.activeActorX(), 362);
	EXPECT_EQ(r.activeActorFacing(), 4);
}

// 40000 steps of 10 ms give 400 s; at every step flag 117 must be set exactly when Ruraduv is in
// state 2, and both his absence and Quasimodo's talk (state 2) must occur.
TEST_F(Scene1070Test, TheCharactersTakeTurnsAndRuraduvsAbsenceHidesHim) {
	Scene1070 &r = load();
	bool away = false, quasimodoTalked = false;
	for (int i = 0; i < 40000; i++) {
		r.advanceCustomGameplayLoop(10);
		ASSERT_LE(r.layerStack().activeLayer(1)->sprite.frame, 58);
		ASSERT_LE(r.layerStack().activeLayer(2)->sprite.frame, 47);
		ASSERT_EQ(flag(117) != 0, r.ruraduvState() == 2);
		away |= r.ruraduvState() == 2;
		quasimodoTalked |= r.quasimodoState() == 2;
	}
	EXPECT_TRUE(quasimodoTalked);
	EXPECT_TRUE(away);
}

} // namespace
