// Chapter 4 from its first room to the travel map, headless, on the
// synthetic test room saved under every chapter-4 archive (with the coffin
// close-ups' pictures and clips): each step enters the room that owns the
// current state, runs the room's actions and checks the flags, inventory and
// state it leaves. What other chapters give is seeded: flag 107 and items
// 32, 53, 107, 14, 49, 21, 72 and 85. The poker games run their effect
// directly, as a conversation choice would.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/coffin_close_up.h"
#include "chapter4/scene4010.h"
#include "chapter4/scene4020.h"
#include "chapter4/scene4030.h"
#include "chapter4/scene4040.h"
#include "chapter4/scene4050.h"
#include "chapter4/scene4060.h"
#include "chapter4/scene4070.h"
#include "chapter4/scene4080.h"
#include "chapter4/scene4090.h"
#include "chapter4/scene4100.h"
#include "chapter4/scene4110.h"
#include "scene_table.h"
#include "scenes/travel_screen.h"

#include <algorithm>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter4Fixtures;
namespace C4 = Velmora::Chapter4;

class ChapterFourWalkthrough : public ChapterWalkthroughTest {
protected:
	void SetUp() override {
		ChapterWalkthroughTest::SetUp();
		playsEntrySequences = true;
		std::vector<uint32> stages;
		for (uint16 r = 4110; r >= 4010; r -= 10) {
			RoomFixtures::RoomFiles files = chapterRoomFiles(r);
			if (r == 4010)
				files.chunks[5] = files.chunks[0]; // the alternate look's picture
			if (r == 4080 || r == 4090) {
				const CoffinCloseUpParams &p = r == 4080 ? Scene4080::kCoffinCloseUp : Scene4090::kCoffinCloseUp;
				files.chunks[p.firstClip] = markingClip(CoffinCloseUp::kDeltaClipFrames, 300);
				files.chunks[p.secondClip] = markingClip(CoffinCloseUp::kDeltaClipFrames, 301);
				files.chunks[p.pictureChunk] = Bytes(1024 * 480, 90);
				files.chunks[p.paletteChunk] = Bytes(768, 33);
			}
			installChapterRoom(folder, r, files);
			stages.push_back(r / 10u);
		}
		folder.write("RESOURCE.003", chapterStageText(stages));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = C4::kState4010;
		for (uint8 s = 0; s < kTravelDestinationSlotCount; s++)
			state().travelDestinationSlots()[s] = 0xFF;
		flag(C4::kFlagDestinationAllowed) = 1;
		for (uint8 item : {32, 53, 107, 14, 49, 21, 72, 85})
			state().addInventoryItem(0, item);
	}
};

TEST_F(ChapterFourWalkthrough, FromTheFirstRoomToChapterFive) {
	// Room 4010: destination 4 unlocked, then the exit remark until it leaves.
	enter<Scene4010>(4010);
	EXPECT_EQ(1, flag(C4::kFlagHeckerMet));
	act(316);
	EXPECT_EQ(1, flag(C4::kFlagDestinationUnlocked));
	for (int i = 0; i < 3; i++)
		act(307);
	expectState(4020);

	// Room 4020: the grate.
	enter<Scene4020>(4020);
	act(308);
	EXPECT_EQ(1, flag(C4::kFlagGrateOpen));
	EXPECT_FALSE(holds(C4::kItemSkullCracker));
	act(306);
	expectState(4030);

	// Room 4030: rope, bone, lever and the mechanism; up the tower.
	enter<Scene4030>(4030);
	for (uint16 action : {319, 324, 325, 327, 323})
		act(action);
	EXPECT_TRUE(holds(C4::kItemRope));
	EXPECT_TRUE(holds(C4::kItemBone));
	EXPECT_FALSE(holds(C4::kItemLeverPart));
	EXPECT_EQ(0, flag(C4::kFlagMechanism)) << "a new game's 1, pulled once";
	act(301);
	expectState(4040);

	// Room 4040: the candle, then the ledge.
	enter<Scene4040>(4040);
	act(310);
	EXPECT_TRUE(holds(C4::kItemCandle));
	act(301);
	expectState(4050);

	// Room 4050: the long rope tied and climbed down.
	enter<Scene4050>(4050);
	act(310);
	act(307);
	EXPECT_EQ(2, flag(C4::kFlagLongRope));
	expectState(4060);

	// Room 4060: the cards, a lost game, the mirror, a won game.
	Scene4060 &cards = enter<Scene4060>(4060);
	act(305);
	act(310);
	EXPECT_TRUE(holds(C4::kItemFirstCard));
	EXPECT_TRUE(holds(C4::kItemSecondCard));
	cards.runDarizuziDialogueTransition();
	EXPECT_EQ(0, flag(C4::kFlagPokerWon));
	act(319);
	EXPECT_FALSE(holds(C4::kItemMirror));
	cards.runDarizuziDialogueTransition();
	EXPECT_EQ(1, flag(C4::kFlagPokerWon));
	EXPECT_TRUE(holds(C4::kItemWinnings));
	EXPECT_EQ(2, flag(C4::kFlagPokerGames));
	act(302);
	expectState(4101);

	// Room 4080, twice: the pills, then the stake, the pickups and the coffin.
	enter<Scene4100>(4100);
	act(304);
	enter<Scene4080>(4080);
	act(324);
	act(302);
	enter<Scene4100>(4100);
	act(304);
	enter<Scene4080>(4080);
	EXPECT_EQ(2, flag(C4::kFlagGwendolyn));
	for (uint16 action : {323, 320, 322, 310, 309, 306})
		act(action);
	EXPECT_EQ(0, flag(C4::kFlagGwendolyn));
	for (uint8 item : {C4::kItemBottle, C4::kItemGominola, C4::kItemSteak})
		EXPECT_TRUE(holds(item)) << (int)item;
	EXPECT_EQ(1, flag(C4::kFlagCoffinSeen));
	act(302);

	// Room 4070: Dracula let out and slimmed.
	enter<Scene4100>(4100);
	act(311);
	enter<Scene4070>(4070);
	act(305);
	act(318);
	EXPECT_EQ(1, flag(C4::kFlagThrownObject));
	EXPECT_FALSE(holds(C4::kItemSlimming));
	act(301);

	// Room 4090: the organ and the final cut-scene, through room 4050 and back.
	enter<Scene4100>(4100);
	act(306);
	enter<Scene4090>(4090);
	act(304);
	act(309);
	expectState(4051);
	enter<Scene4050>(4050);
	expectState(4091);
	enter<Scene4090>(4090);
	EXPECT_EQ(1, flag(C4::kFlagFinalCutSceneClosed));
	EXPECT_EQ(1, flag(C4::kFlagDraculaStage));
	act(302);

	// Room 4070 again: the creature part; the travel map later moves the stage on.
	enter<Scene4100>(4100);
	act(311);
	enter<Scene4070>(4070);
	act(305);
	EXPECT_EQ(2, flag(C4::kFlagDraculaStage));
	EXPECT_TRUE(holds(48));
	flag(C4::kFlagDraculaStage) = 3;
	act(308);
	EXPECT_EQ(4, flag(C4::kFlagDraculaStage));
	act(301);

	// Room 4110: the straw and the bridge, back to room 4010 in its other look.
	enter<Scene4100>(4100);
	act(309);
	enter<Scene4110>(4110);
	act(305);
	act(314);
	EXPECT_TRUE(holds(C4::kItemStraw));
	EXPECT_EQ(1, flag(C4::kFlagBridgeOpen));
	act(301);
	expectState(4011);
	enter<Scene4010>(4010);
	act(314);
	act(313);
	act(317);
	EXPECT_TRUE(holds(C4::kItemHiddenObject));
	EXPECT_TRUE(holds(C4::kItemThrownObject));
	EXPECT_EQ(3, flag(C4::kFlagHiddenObject));

	// The travel map: destination 4 leads on to chapter 5.
	act(319);
	expectState(0xFFFF);
	TravelScreen travel(engine.get());
	EXPECT_EQ(5000, travel.stateForDestination(C4::kTravelDestination, flag(kFlagTripStartChapter)));
}

} // namespace
