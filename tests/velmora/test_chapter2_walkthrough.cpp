// Chapter 2 from the title card's hand-over to the treasure room, headless,
// on the synthetic test room saved under every chapter-2 archive: each step
// enters the room that owns the current state, runs the room's actions,
// answers its conversation menus and checks the flags, inventory, money and
// state it leaves. Items and flags other chapters give are seeded where the
// story needs them; the mural is found solved, as the puzzle has its own
// tests.

#include "chapter_room_fixture.h"

#include "chapter2/scene2010.h"
#include "chapter2/scene2020.h"
#include "chapter2/scene2030.h"
#include "chapter2/scene2040.h"
#include "chapter2/scene2050.h"
#include "chapter2/scene2060.h"
#include "chapter2/scene2070.h"
#include "chapter2/scene2080.h"
#include "chapter2/scene2090.h"
#include "chapter2/scene2100.h"
#include "chapter2/scene2110.h"
#include "rooms/room_skeleton.h"
#include "scene_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

const uint32 kBuyingChoice = 71;

class ChapterTwoWalkthrough : public ChapterWalkthroughTest {
protected:
	void SetUp() override {
		ChapterRoomTest::SetUp();
		std::vector<uint32> stages;
		for (uint16 r = 2110; r >= 2010; r -= 10) {
			installChapterRoom(folder, r, chapterRoomFiles(r));
			stages.push_back(chapterRoomConfig(r).stageIndex);
		}
		folder.write("RESOURCE.003", conversationStageText(stages, {99, 7}));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = 2030; // the title card's hand-over
	}
	uint16 money() { return (uint16)(flag(12) | flag(13) << 8); }
};

TEST_F(ChapterTwoWalkthrough, FromTheMerchantsToTheTreasure) {
	// What other chapters give.
	for (uint8 item : {17, 69, 73, 63, 82, 60})
		state().addInventoryItem(0, item);
	flag(15) = 1;
	flag(219) = 1;
	flag(220) = 2;
	flag(221) = 0;

	// The merchants buy the two items; on to the gatekeeper.
	enter<Scene2030>(2030);
	act(312);
	act(313);
	EXPECT_EQ(money(), 1100);
	EXPECT_FALSE(holds(73));
	EXPECT_FALSE(holds(63));
	act(303);

	// The princess introduces herself; the tiger takes its food, then the gift, and the tooth comes out.
	enter<Scene2010>(2010);
	act(303);
	enter<AnsweringRoom<Scene2020>>(2020);
	act(301);
	EXPECT_EQ(flag(139), 1);
	act(313);
	act(314);
	act(305);
	EXPECT_TRUE(holds(38));
	EXPECT_FALSE(holds(17));
	EXPECT_FALSE(holds(69));
	act(309);

	// The long way into the tomb, and the mummy's conversation: the merchant's offers and the way into the sphinx.
	enter<Scene2010>(2010);
	act(305);
	auto &mummy = enter<AnsweringRoom<Scene2100>>(2100);
	mummy.answers = {1, 0, 2, 3};
	mummy.runCustomEntrySequence();
	EXPECT_EQ(flag(226), 1);
	EXPECT_EQ(flag(153), 2);
	EXPECT_EQ(flag(141), 1);
	EXPECT_EQ(flag(142), 1);
	expectState(2012);

	// Back at the merchants: both offers bought.
	enter<Scene2010>(2010);
	act(301);
	Scene2030 &merchants = enter<Scene2030>(2030);
	for (const std::pair<uint32, uint8> &offer : {std::pair<uint32, uint8>(0, 43), {1, 42}}) {
		Common::Array<DialogueChoiceRecord> records;
		merchants.initializeMerchantShopDialogueRecords(records);
		uint8 selected = 0;
		merchants.runShopEffect(records, 2, offer.first, selected);
		merchants.runShopEffect(records, 3, kBuyingChoice, selected);
		EXPECT_TRUE(holds(offer.second)) << (int)offer.second;
	}
	EXPECT_EQ(money(), 0);
	EXPECT_EQ(flag(141), 2);
	EXPECT_EQ(flag(142), 2);
	act(301);

	// The sphinx: nose, the item from the merchant, the eye and its flower, then the base with the tooth.
	enter<Scene2040>(2040);
	for (uint16 action : {315, 314, 313, 308})
		act(action);
	EXPECT_EQ(flag(151), 3);
	EXPECT_TRUE(holds(26));
	EXPECT_TRUE(holds(44));
	EXPECT_FALSE(holds(82));
	act(312);
	EXPECT_EQ(flag(150), 1);
	EXPECT_EQ(flag(153), 3);
	EXPECT_FALSE(holds(38));
	act(302);

	// The mural chamber: the mural is solved and shows the seal; into the labyrinth with its key.
	Scene2050 &mural = enter<Scene2050>(2050);
	flag(155) = 2;
	mural.advanceCustomGameplayLoop(10);
	EXPECT_EQ(flag(207), 1);
	mural.setActiveActorPose(300, 300, 4, 0);
	act(307);
	EXPECT_FALSE(holds(60));
	EXPECT_EQ(flag(208), 42);
	expectState(2062);

	// The dark maze along the guide's path, out through the right door of cell 71.
	const uint8 doors[] = {0, 3, 0, 3, 4, 4, 5, 3, 0, 0, 3, 4, 5, 4, 2, 5, 3, 5, 3, 3};
	for (uint8 door : doors) {
		enter<Scene2060>(2060);
		act((uint16)(301 + door));
	}
	expectState(2070);

	// The seal memory opens the passage on to the sarcophagus room.
	Scene2070 &seal = enter<Scene2070>(2070);
	seal.runCustomEntrySequence();
	EXPECT_EQ(flag(207), 2);
	EXPECT_EQ(flag(210), 1);
	act(307);

	// The figure's three questions, its departure, then the search.
	auto &figure = enter<AnsweringRoom<Scene2080>>(2080);
	figure.answers = {1};
	act(303);
	EXPECT_EQ(flag(216), 1);
	figure.answers = {0, 2, 1, 2, 0};
	act(303);
	EXPECT_EQ(flag(218), 1);
	EXPECT_EQ(flag(214), 0);
	EXPECT_EQ(flag(211), 1);
	EXPECT_EQ(flag(212), 1);
	act(313);
	EXPECT_TRUE(holds(46));
	EXPECT_EQ(flag(216), 2);
	act(305);

	// The altar's ceremony sends the princess away; her room hands back to the altar, which takes the items.
	enter<Scene2090>(2090);
	act(306);
	expectState(2021);
	Scene2020 &departure = enter<Scene2020>(2020);
	departure.runPrincessExitCutscene();
	EXPECT_EQ(flag(134), 1);
	expectState(2091);
	Scene2090 &altar = enter<Scene2090>(2090);
	altar.runCustomEntrySequence();
	for (uint8 item : {42, 44, 46})
		EXPECT_FALSE(holds(item)) << (int)item;
	expectState(2090);

	// The item room 2080 left in the seal's room.
	act(304);
	enter<Scene2080>(2080);
	act(301);
	expectState(2071);
	enter<Scene2070>(2070);
	act(313);
	EXPECT_TRUE(holds(45));
	EXPECT_EQ(flag(212), 0);

	// The princess arrives in the mummy's chamber; the staff opens the stone door.
	state().gameplayState = 2010;
	enter<Scene2010>(2010);
	act(305);
	Scene2100 &chamber = enter<Scene2100>(2100);
	chamber.runCustomEntrySequence();
	EXPECT_EQ(flag(225), 1);
	act(308);
	EXPECT_TRUE(holds(47));
	EXPECT_EQ(flag(223), 1);
	act(307);
	EXPECT_EQ(flag(224), 1);
	expectState(2110);

	// The treasure room hands out the next part and leaves by the passage.
	flag(231) = 1;
	flag(348) = 1;
	enter<Scene2110>(2110);
	act(305);
	EXPECT_TRUE(holds(66));
	EXPECT_EQ(flag(231), 2);
	EXPECT_EQ(flag(348), 2);
	EXPECT_EQ(flag(232), 1);
	act(301);
	Scene2100 &passage = enter<Scene2100>(2100);
	passage.runCustomEntrySequence();
	EXPECT_EQ(flag(224), 0);
	expectState(2102);

	// After the trip to the card (the travel map writes 225 = 2), the mummy's late return sends the player back.
	flag(225) = 2;
	state().gameplayState = 2100;
	Scene2100 &late = enter<Scene2100>(2100);
	late.runCustomEntrySequence();
	expectState(2012);

	// The chapter is left by the merchants' travel exit.
	state().gameplayState = 2030;
	enter<Scene2030>(2030);
	act(314);
	expectState(0xFFFF);
}

} // namespace
