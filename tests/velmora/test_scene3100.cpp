// Room 3100: the repeated question and its resolution, the object and the
// exchange with their interruptions, the entry and the palette cycle.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3100.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// Exercises Scene3100 with the door colour mapped to item 2 for the dweller and the high-item
// colour to item 3 for the object. Tests drive the repeated question directly through
// answerRepeatedQuestion on a dialogue record, and run the resolution sequence under a quit. They
// also dispatch the object and exchange actions with and without interruptions, run the entry
// sequence and step the gameplay loop to watch the palette cycle. Each load() builds a fresh
// engine and room, so flags written by one case never reach the next.
const uint8 kCharacterColour = RoomFixtures::kDoorColour;
const uint8 kObjectColour = RoomFixtures::kHighItemColour;

class Scene3100Test : public ChapterRoomTest {
protected:
	/** The door colour is the dweller (item 2), the high colour the object (item 3). */
	Scene3100 &load(uint16 roomState = 3100) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3100);
		files.chunks[3][256 + kCharacterColour] = 2;
		files.chunks[3][256 + kObjectColour] = 3;
		installChapterRoom(folder, 3100, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene3100>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 item(uint8 colour) const { return room->surfaces().workingPaletteMask[256 + colour]; }

	std::unique_ptr<Scene3100> room;
};

TEST_F(Scene3100Test, TheQuestionIsAnsweredTenTimesThenResolved) {
	struct Case {
		uint8 asked;
		uint8 countAfter, replyAfter, navigationAfter, stage;
	};
	// Each answer adds one to the count and sets the reply to 10 plus the new count: 0 gives count
	// 1 and reply 11, 8 gives 9 and 19. From 9 up the count stays, the reply reads 19 and
	// navigation drops from 3 to 0. Stage 2 then makes the object available and swaps the
	// dweller's hotspot for the object's.
	const Case cases[] = {
	    {0, 1, 11, 3, 1}, {1, 2, 12, 3, 1}, {8, 9, 19, 3, 1}, {9, 9, 19, 0, 2}, {200, 200, 19, 0, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.asked);
		Scene3100 &r = load();
		flag(C3::kFlagCabinConversation) = 1;
		flag(C3::kFlagQuestionAnswers) = c.asked;
		Common::Array<DialogueChoiceRecord> records;
		// initializeDialogueRecords is static here, so the records are built without going through
		// the room.
		Scene3100::initializeDialogueRecords(records);
		DialogueChoiceRecord &question = records[2];
		question.reserved4 = 19;
		r.answerRepeatedQuestion(question);
		EXPECT_EQ(c.countAfter, flag(C3::kFlagQuestionAnswers));
		EXPECT_EQ(c.replyAfter, dialogueReplyTextId(question));
		EXPECT_EQ(c.navigationAfter, dialogueNavigation(question));
		EXPECT_EQ(c.stage, flag(C3::kFlagCabinConversation));
		EXPECT_EQ(c.stage == 2 ? 1 : 0, flag(C3::kFlag3100ObjectAvailable));
		EXPECT_EQ(c.stage == 2 ? 0 : 2, item(kCharacterColour));
		EXPECT_EQ(c.stage == 2 ? 3 : 0, item(kObjectColour));
		EXPECT_FALSE(r.resolutionRunning());
	}
}

TEST_F(Scene3100Test, AQuitDuringTheResolutionKeepsTheStage) {
	Scene3100 &r = load();
	flag(C3::kFlagCabinConversation) = 1;
	flag(C3::kFlagQuestionAnswers) = 9;
	// quitAfter(300) cuts the sequence short, so stage 1 must remain and the object must not
	// become available.
	quitAfter(300);
	r.runConversationResolutionSequence();
	EXPECT_EQ(1, flag(C3::kFlagCabinConversation));
	EXPECT_EQ(0, flag(C3::kFlag3100ObjectAvailable));
}

TEST_F(Scene3100Test, TheObjectAndTheExchange) {
	Scene3100 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(305)); // nothing to take yet
	EXPECT_FALSE(holds(C3::kItem3100Object));
	flag(C3::kFlag3100ObjectAvailable) = 1;
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(3, item(kObjectColour));
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_TRUE(holds(C3::kItem3100Object));
	EXPECT_EQ(1, flag(C3::kFlag3100ObjectTaken));
	EXPECT_EQ(0, item(kObjectColour));

	// Serum 8 is traded for the exchanged item by action 310, which also sets the exchange flag.
	state().addInventoryItem(0, C3::kItemSerum8);
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_TRUE(holds(C3::kItemExchanged));
	EXPECT_FALSE(holds(C3::kItemSerum8));
	EXPECT_EQ(1, flag(C3::kFlagExchangeMade));
}

TEST_F(Scene3100Test, InterruptedPickupsGiveNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 quitAt; ///< 0: a loaded game before the action
	};
	// The exchange quit comes at 1500 rather than 300; every case must still leave serum 8 held
	// and both flags at 0.
	const Case cases[] = {{"object, quit", 305, 300}, {"object, load", 305, 0},
	                      {"exchange, quit", 310, 1500}, {"exchange, load", 310, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3100 &r = load();
		flag(C3::kFlag3100ObjectAvailable) = 1;
		state().addInventoryItem(0, C3::kItemSerum8);
		if (c.quitAt)
			quitAfter(c.quitAt);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_FALSE(holds(C3::kItem3100Object));
		EXPECT_FALSE(holds(C3::kItemExchanged));
		EXPECT_TRUE(holds(C3::kItemSerum8));
		EXPECT_EQ(0, flag(C3::kFlag3100ObjectTaken));
		EXPECT_EQ(0, flag(C3::kFlagExchangeMade));
	}
}

TEST_F(Scene3100Test, TheFirstEntryWalksInAndTheExitLeadsBack) {
	Scene3100 &r = load();
	r.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C3::kFlag3100Entered));
	// The first entry walks the actor in to x 630 and records the visit.
	EXPECT_EQ(630, r.activeActorX());
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(3081, state().gameplayState);
}

TEST_F(Scene3100Test, ColoursCycleOnceEvery300Ms) {
	Scene3100 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	// Entries 144 to 159 get distinct red values equal to their index so the rotation can be
	// traced.
	for (uint32 entry = 144; entry <= 159; entry++)
		palette[entry * 3] = (byte)entry;
	// Up to 299 ms nothing moves; the 300th ms rotates the range by one, so 144 takes 159's value
	// and 145 takes 144's.
	r.advanceCustomGameplayLoop(299);
	EXPECT_EQ(144, palette[144 * 3]);
	r.advanceCustomGameplayLoop(1);
	EXPECT_EQ(159, palette[144 * 3]);
	EXPECT_EQ(144, palette[145 * 3]);
	// Fifteen more 300 ms periods make sixteen rotations in all, which returns the sixteen-entry
	// range to its start.
	r.advanceCustomGameplayLoop(15 * 300);
	EXPECT_EQ(144, palette[144 * 3]);
}

} // namespace
