// Chapter 1 from its first room to the travel map, headless, on the
// synthetic test room saved under every chapter-1 archive: each step enters
// the room that owns the current state, runs the room's actions (and the
// effects its conversations run on a choice) and checks the flags,
// inventory, state and travel slots it leaves. Items and flags other
// chapters or the shared handlers give are seeded where the story needs
// them.

#include "chapter_room_fixture.h"

#include "chapter1/scene1010.h"
#include "chapter1/scene1020.h"
#include "chapter1/scene1030.h"
#include "chapter1/scene1040.h"
#include "chapter1/scene1050.h"
#include "chapter1/scene1060.h"
#include "chapter1/scene1070.h"
#include "chapter1/scene1080.h"
#include "chapter1/scene1090.h"
#include "scene_table.h"
#include "scenes/travel_screen.h"

#include <algorithm>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

/** Room 1020 with the hotspot an action starts on chosen by the test. */
class LeverRoom : public Scene1020 {
public:
	using Scene1020::Scene1020;
	void onHotspot(uint8 item) { _actionHotspotItem = item; }
};

class ChapterOneWalkthrough : public ChapterWalkthroughTest {
protected:
	void SetUp() override {
		ChapterRoomTest::SetUp();
		std::vector<uint32> stages;
		// Each room's files bring the shared ones along; room 1010's archive is written last.
		for (uint16 r = 1090; r >= 1010; r -= 10) {
			installChapterRoom(folder, r, chapterRoomFiles(r));
			stages.push_back(r / 10u);
		}
		folder.write("RESOURCE.003", chapterStageText(stages));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = (uint16)gameplayStateForBootParam(1010);
		for (uint8 s = 0; s < kTravelDestinationSlotCount; s++)
			state().travelDestinationSlots()[s] = 0xFF;
	}
	/** Rooms 1060, 1040, 1030 and into 1010 through their exits. */
	void walkBackFrom1060To1010() {
		enter<Scene1060>(1060);
		act(301);
		enter<Scene1040>(1040);
		act(317);
		enter<Scene1030>(1030);
		act(313);
		enter<Scene1010>(1010);
	}
	/** Rooms 1010, 1030, 1040, 1060 and on toward 1070 through their exits. */
	void walkFrom1010To1070() {
		enter<Scene1010>(1010);
		act(301);
		enter<Scene1030>(1030);
		act(301);
		enter<Scene1040>(1040);
		act(303);
		enter<Scene1060>(1060);
		act(302);
	}
	bool slotHolds(uint8 destination) {
		const uint8 *slots = state().travelDestinationSlots();
		return std::find(slots, slots + kTravelDestinationSlotCount, destination) != slots + kTravelDestinationSlotCount;
	}
};

TEST_F(ChapterOneWalkthrough, FromTheFirstRoomToChapterTwo) {
	// Room 1010, then the punch bowl in bowl order and the cotton.
	enter<Scene1010>(1010);
	act(301);
	state().addInventoryItem(0, 2); // the cotton's counterpart comes from the shared handlers
	enter<Scene1030>(1030);
	for (uint16 pickup : {309, 315, 311})
		act(pickup);
	EXPECT_EQ(flag(97), 3);
	act(317);
	for (uint8 item : {23, 24, 26, 87})
		EXPECT_TRUE(holds(item)) << (int)item;
	act(301);

	// The gorilla: cord tied and taken back, the balloon, then the cloakroom.
	enter<Scene1040>(1040);
	act(316);
	act(305);
	act(307);
	EXPECT_EQ(flag(102), 2);
	EXPECT_TRUE(holds(27));
	EXPECT_TRUE(holds(28));
	act(303);

	// Room 1060: the ticket during a drip, the pocket paper, Junior's trade.
	Scene1060 &vadiv = enter<Scene1060>(1060);
	flag(114) = 1;
	vadiv.layerStack().setLayerFrame(2, 10);
	act(311);
	EXPECT_TRUE(holds(34));
	vadiv.handOverPocketPaper();
	EXPECT_TRUE(holds(33));
	state().addInventoryItem(0, 54);
	act(317);
	EXPECT_TRUE(holds(32));
	act(301);

	// The cloakroom: destinations 1-3 from the talk, the suitcase and the package.
	enter<Scene1040>(1040);
	act(302);
	Scene1050 &cloakroom = enter<Scene1050>(1050);
	for (uint8 effect : {4, 3, 2})
		cloakroom.handleDialogueEffect(effect);
	act(311);
	act(308);
	EXPECT_TRUE(holds(25));
	EXPECT_TRUE(holds(29));
	EXPECT_FALSE(holds(34));
	act(302);
	enter<Scene1040>(1040);
	act(303);
	enter<Scene1060>(1060);
	act(302);

	// Room 1070: the three pickups and Ruraduv's topics up to destination 6.
	Scene1070 &ruraduv = enter<Scene1070>(1070);
	for (uint16 pickup : {307, 309, 321})
		act(pickup);
	for (uint8 item : {30, 35, 36})
		EXPECT_TRUE(holds(item)) << (int)item;
	Common::Array<DialogueChoiceRecord> records;
	ruraduv.initializeRuraduvDialogueRecords(records);
	ruraduv.runRuraduvEffect(2, records, 1);
	ruraduv.runRuraduvEffect(3, records, 80);
	ruraduv.runRuraduvEffect(4, records, 2);
	EXPECT_EQ(flag(120), 3);
	act(301);

	// Back to room 1010 and on to the levers: 323, lever 7, lever 8, then 322 with the ball and chain.
	walkBackFrom1060To1010();
	act(304);
	LeverRoom &levers = enter<LeverRoom>(1020);
	act(323);
	levers.onHotspot(7);
	act(313);
	levers.onHotspot(8);
	act(313);
	EXPECT_EQ(flag(89), 2);
	act(322);
	EXPECT_EQ(flag(90), 1);
	EXPECT_FALSE(holds(30));

	// Quasimodo's grate topic is offered now; its last record sends the game to 1021.
	act(301);
	walkFrom1010To1070();
	Scene1070 &quasimodo = enter<Scene1070>(1070);
	quasimodo.initializeQuasimodoDialogueRecords(records);
	EXPECT_EQ(records[78].isAvailable, 1);
	state().gameplayState = 1021;
	LeverRoom &grate = enter<LeverRoom>(1020);
	grate.runQuasimodoGrateCutscene();
	EXPECT_EQ(flag(91), 1);
	grate.onHotspot(0);
	act(305);
	EXPECT_TRUE(holds(22));

	// Once a chapter-3 room opens the way: the kitchen's distraction and the brain.
	flag(115) = 1;
	state().addInventoryItem(0, 77);
	act(301);
	enter<Scene1010>(1010);
	state().gameplayState = 1070;
	enter<Scene1070>(1070);
	act(302);
	enter<Scene1080>(1080);
	act(178);
	EXPECT_EQ(flag(125), 2);
	act(303);
	enter<Scene1090>(1090);
	act(304);
	act(307);
	EXPECT_TRUE(holds(37));
	act(305);

	// The tape opened the travel map; destination 1 leads on to chapter 2.
	enter<Scene1070>(1070);
	act(301);
	walkBackFrom1060To1010();
	flag(26) = 1;
	act(306);
	EXPECT_EQ(state().gameplayState, 0xFFFF);
	for (uint8 destination : {1, 2, 3, 6})
		EXPECT_TRUE(slotHolds(destination)) << (int)destination;
	TravelScreen travel(engine.get());
	EXPECT_EQ(travel.stateForDestination(1, flag(kFlagTripStartChapter)), 2000);
}

} // namespace
