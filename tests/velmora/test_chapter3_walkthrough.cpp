// Chapter 3 played from its title card to the chapter's end: every room's
// archive, the card and the machine-room cut-scene on one engine, the story
// carried by the saved state from room to room. Each step dispatches the
// room's actions as the player's clicks would and checks the flags, the
// inventory and the state it leaves. The two conversations whose menus the
// story needs are tested with their rooms; here their outcome is given.

#include "chapter3_fixtures.h"
#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3000.h"
#include "chapter3/scene3010.h"
#include "chapter3/scene3020.h"
#include "chapter3/scene3030.h"
#include "chapter3/scene3040.h"
#include "chapter3/scene3050.h"
#include "chapter3/scene3060.h"
#include "chapter3/scene3070.h"
#include "chapter3/scene3080.h"
#include "chapter3/scene3090.h"
#include "chapter3/scene3100.h"
#include "chapter3/scene3110.h"
#include "rooms/room_skeleton.h"

#include <functional>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

/** Room 3040 with the item the player holds on the cursor. */
class HeldItemRoom3040 : public Scene3040 {
public:
	using Scene3040::Scene3040;
	void hold(uint8 item) { _actionRelationItem = item; }
};

class Chapter3WalkthroughTest : public ChapterRoomTest {
protected:
	void SetUp() override {
		ChapterRoomTest::SetUp();
		std::vector<uint32> stages;
		for (uint16 room = 3010; room <= 3100; room += 10)
			stages.push_back(chapterRoomConfig(room).stageIndex);
		for (uint16 room = 3010; room <= 3100; room += 10) {
			RoomFixtures::RoomFiles files = chapterRoomFiles(room);
			files.resource003 = chapterStageText(stages);
			installChapterRoom(folder, room, files);
		}
		folder.write("RESOURCE.C00", Chapter3Fixtures::cardArchive().build());
		folder.write("RESOURCE.C11", Chapter3Fixtures::machineRoomArchive().build());
		makeEngine(VelmoraTest::fullGame());
	}

	/** Plays the room of the current state: its entry, then `steps`; the state must be `expected` first. */
	template <class Room>
	void inRoom(uint16 expected, const std::function<void(Room &)> &steps) {
		ASSERT_EQ(expected, state().gameplayState);
		Room room(engine.get());
		loadForActions(room);
		room.runCustomEntrySequence();
		steps(room);
	}
	template <class Scene>
	void playScene(uint16 expected) {
		ASSERT_EQ(expected, state().gameplayState);
		Scene scene(engine.get());
		ASSERT_TRUE(scene.play());
	}
	void act(PlayableScene &room, std::initializer_list<uint16> actions) {
		for (uint16 action : actions)
			EXPECT_TRUE(room.dispatchCustomSceneAction(action)) << action;
	}
};

TEST_F(Chapter3WalkthroughTest, FromTheTitleCardToTheChaptersEnd) {
	state().gameplayState = C3::kStateTitleCard;
	playScene<Scene3000>(3000);
	// What the other chapters give (after the card, which hands out a new game's first items).
	for (uint8 item : {31, 37, 39, 48, 66, 76, 8, 62, 68, 87, 93, 70, 92, 88})
		state().addInventoryItem(0, item);
	flag(C3::kFlagSerumAllowed) = 1;
	inRoom<Scene3010>(3010, [&](Scene3010 &r) { act(r, {305}); });
	inRoom<Scene3020>(3020, [&](Scene3020 &r) {
		act(r, {303, 304});
		EXPECT_TRUE(holds(C3::kItemMace));
	});
	inRoom<Scene3030>(3030, [&](Scene3030 &r) {
		act(r, {312});
		EXPECT_EQ(1, flag(C3::kFlagWindmillTurns));
		EXPECT_EQ(1, flag(C3::kFlagMachineActivated));
		EXPECT_TRUE(holds(C3::kItemMachineResult));
		EXPECT_FALSE(holds(C3::kItemMachinePart));
		act(r, {301});
	});
	inRoom<Scene3020>(3021, [&](Scene3020 &r) { act(r, {301}); });
	inRoom<Scene3010>(3011, [&](Scene3010 &r) { act(r, {311}); });
	inRoom<HeldItemRoom3040>(3040, [&](HeldItemRoom3040 &r) {
		r.hold(C3::kItemMace);
		act(r, {306});
		EXPECT_EQ(1, flag(C3::kFlag3040PatchApplied));
		EXPECT_FALSE(holds(C3::kItemMace));
		act(r, {302});
	});
	inRoom<Scene3010>(3011, [&](Scene3010 &r) { act(r, {302}); });
	inRoom<Scene3050>(3050, [&](Scene3050 &r) {
		EXPECT_EQ(1, flag(C3::kFlag3050FirstRemark));
		act(r, {305});
	});
	inRoom<Scene3060>(3060, [&](Scene3060 &r) {
		for (uint16 press : {316, 316, 316, 316, 316, 317, 317, 316, 316, 316, 317, 317, 317, 317})
			act(r, {press});
		act(r, {318});
		EXPECT_EQ(1, flag(C3::kFlagSecretDoor));
		EXPECT_EQ(29, flag(C3::kFlagGlobePosition));
		act(r, {303});
		EXPECT_EQ(2, flag(C3::kFlagSecretDoor));
	});
	inRoom<Scene3070>(3070, [&](Scene3070 &r) {
		act(r, {310, 309, 312});
		EXPECT_TRUE(holds(C3::kItem3070Object));
		act(r, {319});
		EXPECT_EQ(1, flag(C3::kFlagCreature));
		act(r, {301});
	});
	inRoom<Scene3060>(3061, [&](Scene3060 &r) { act(r, {301}); });
	inRoom<Scene3050>(3051, [&](Scene3050 &r) { act(r, {301}); });
	inRoom<Scene3010>(3012, [&](Scene3010 &r) { act(r, {307}); });
	inRoom<Scene3080>(3080, [&](Scene3080 &r) {
		act(r, {314, 316});
		EXPECT_TRUE(holds(C3::kItemStick));
		EXPECT_TRUE(holds(C3::kItemCoatedFlyer));
		EXPECT_FALSE(holds(C3::kItemFlyer));
		act(r, {303});
	});
	inRoom<Scene3090>(3090, [&](Scene3090 &r) {
		flag(C3::kFlagBlindManStage) = 1; // the key answer of the conversation
		act(r, {315});
		EXPECT_EQ(1, flag(C3::kFlagFireplaceWindow));
		EXPECT_EQ(1, flag(C3::kFlagWindowOpened));
		EXPECT_EQ(1, flag(C3::kFlagWindowSequenceDone));
		act(r, {316});
		EXPECT_EQ(1, flag(C3::kFlagBlindManHasSaxophone));
		// Nine notes, then the open window runs the note layer to its end.
		for (int tick = 0; tick < 4000 && flag(C3::kFlagBlindManStage) < 2; tick++)
			r.advanceCustomGameplayLoop(25);
		EXPECT_EQ(9, flag(C3::kFlagNotesCounted));
		EXPECT_EQ(2, flag(C3::kFlagBlindManStage));
		EXPECT_EQ(1, flag(C3::kFlagDiaryIn3080));
		act(r, {311, 313});
		EXPECT_TRUE(holds(C3::kItemSalt));
		EXPECT_TRUE(holds(C3::kItemRod));
		act(r, {308});
	});
	inRoom<Scene3080>(3082, [&](Scene3080 &r) {
		act(r, {308});
		EXPECT_TRUE(holds(C3::kItemDiary));
		act(r, {302});
	});
	inRoom<Scene3100>(3100, [&](Scene3100 &r) {
		flag(C3::kFlagCabinConversation) = 1; // nine answers heard in the conversation
		flag(C3::kFlagQuestionAnswers) = 9;
		Common::Array<DialogueChoiceRecord> records;
		Scene3100::initializeDialogueRecords(records);
		r.answerRepeatedQuestion(records[2]);
		EXPECT_EQ(2, flag(C3::kFlagCabinConversation));
		EXPECT_EQ(1, flag(C3::kFlag3100ObjectAvailable));
		act(r, {305, 310});
		EXPECT_TRUE(holds(C3::kItem3100Object));
		EXPECT_TRUE(holds(C3::kItemExchanged));
		EXPECT_FALSE(holds(C3::kItemSerum8));
		act(r, {301});
	});
	inRoom<Scene3080>(3081, [&](Scene3080 &r) { act(r, {301}); });
	inRoom<Scene3010>(3011, [&](Scene3010 &r) { act(r, {302}); });
	inRoom<Scene3050>(3050, [&](Scene3050 &r) { act(r, {305}); });
	inRoom<Scene3060>(3060, [&](Scene3060 &r) { act(r, {303}); });
	inRoom<Scene3070>(3070, [&](Scene3070 &r) {
		act(r, {320, 321, 322, 323, 326});
		EXPECT_EQ(5, flag(C3::kFlagSerumIngredients));
		EXPECT_TRUE(holds(C3::kItemSerum8)); // given back for item 56
		act(r, {317});
	});
	// The first revival: the long branch and the interlude.
	playScene<Scene3110>(3110);
	inRoom<Scene3070>(3071, [&](Scene3070 &r) {
		EXPECT_EQ(1, flag(C3::kFlagRevival));
		EXPECT_EQ(1, flag(C3::kFlagInterludeSeen));
		act(r, {317}); // refused without the brain
		EXPECT_EQ(3071, state().gameplayState);
		act(r, {318, 317});
		EXPECT_EQ(2, flag(C3::kFlagCreature));
	});
	// The second: the long branch, the return, the short branch and the end.
	playScene<Scene3110>(3110);
	inRoom<Scene3070>(3071, [&](Scene3070 &) {});
	playScene<Scene3110>(3111);
	inRoom<Scene3070>(3072, [&](Scene3070 &) {});
	EXPECT_EQ(9140, state().gameplayState);
	EXPECT_EQ(2, flag(C3::kFlagRevival));
	EXPECT_EQ(1, flag(C3::kFlagChapter3Ended));
	EXPECT_EQ(0, flag(C3::kFlagChapter6Gate));
	EXPECT_EQ(1, flag(C3::kFlagChapter6Arrival));
	EXPECT_EQ(3, state().scene9140PlayCount);
	EXPECT_EQ(6000, state().scene9140NextState);
}

} // namespace
