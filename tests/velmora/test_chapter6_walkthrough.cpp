// Chapter 6 from the museum hall to the closing cut-scene, headless, on the
// synthetic test room saved under every room's archive: each step enters the
// room that owns the current state, runs the room's actions and checks the
// flags, both inventories and the state it leaves. What earlier rooms of the
// chapter and other chapters give is seeded: flags 63, 57, 79 and 6, items
// 57, 105 and item 95 in its second form; room 7100 is stood in for by
// writing its results.

#include "chapter_room_fixture.h"

#include "chapter6/scene6050.h"
#include "chapter6/scene6060.h"
#include "chapter6/scene6070.h"
#include "chapter6/scene6080.h"
#include "chapter6/scene6090.h"
#include "chapter6/scene6100.h"
#include "scene_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

class ChapterSixWalkthrough : public ChapterWalkthroughTest {
protected:
	void SetUp() override {
		ChapterWalkthroughTest::SetUp();
		playsEntrySequences = true;
		std::vector<uint32> stages;
		for (uint16 r : {6050, 6060, 6070, 6080, 6090, 6100}) {
			RoomFixtures::RoomFiles files = chapterRoomFiles(r);
			if (r == 6070)
				files.chunks[14] = files.chunks[1]; // the gathering's palette
			if (r == 6090)
				for (uint32 chunk = 19; chunk <= 24; chunk++)
					files.chunks[chunk] = Bytes(1, 0);
			installChapterRoom(folder, r, files);
			stages.push_back(r / 10u);
		}
		folder.write("RESOURCE.003", conversationStageText(stages, {99, 15}));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = 6050;
		for (const auto &[index, value] : {std::pair<uint16, uint8>(63, 1), {143, 0}, {57, 2}, {79, 1}, {6, 1},
		                                   {246, 1}, {254, 1}, {255, 1}})
			flag(index) = value;
		for (uint8 item : {57, 95, 105})
			state().addInventoryItem(0, item);
		state().inventoryItemCodes[0][95] = 64;
	}
};

TEST_F(ChapterSixWalkthrough, FromTheMuseumHallToTheClosingCutScene) {
	// Room 6050: the guard unlocks the interior.
	enter<Scene6050>(6050);
	act(314);
	EXPECT_EQ(1, flag(245));
	act(311);
	expectState(6060);

	// Room 6060 to Charlie; he is greeted, reads the envelope and leaves his briefcase.
	enter<Scene6060>(6060);
	act(304);
	expectState(6100);
	AnsweringRoom<Scene6100> &charlie = enter<AnsweringRoom<Scene6100>>(6100);
	EXPECT_EQ(1, flag(253));
	EXPECT_EQ(2, flag(254));
	EXPECT_EQ(1, charlie.menusShown);
	act(311);
	EXPECT_FALSE(holds(105));
	EXPECT_EQ(0, flag(254));
	act(309);
	EXPECT_TRUE(holds(101));
	EXPECT_EQ(0, flag(255));
	act(307);
	expectState(6061);

	// Back through the passage; the wire in its second form opens the exit.
	enter<Scene6060>(6060);
	act(307);
	expectState(6051);
	enter<Scene6050>(6050);
	act(316);
	EXPECT_EQ(1, flag(247));
	expectState(6070);

	// Room 6070: Raz is found and the first choice sends the story to room 7100.
	AnsweringRoom<Scene6070> &raz = enter<AnsweringRoom<Scene6070>>(6070);
	act(303);
	EXPECT_EQ(1, flag(249));
	raz.answers = {0};
	act(306);
	expectState(7100);

	// What room 7100 leaves behind.
	state().addInventoryItem(0, 100);
	flag(246) = 0;
	flag(249) = 0;
	flag(250) = 1;
	state().gameplayState = 6074;

	// Rescued, to the tableau and its escape, then the gathering.
	enter<Scene6070>(6070);
	act(311);
	expectState(6080);
	enter<Scene6080>(6080);
	act(307);
	expectState(6073);
	enter<Scene6070>(6070);
	expectState(6090);

	// Room 6090: the opening, the interruption, an exchange and the rope rescue.
	Scene6090 &captivity = enter<Scene6090>(6090);
	EXPECT_EQ(0, state().inventoryCounts[0]);
	EXPECT_EQ(1, flag(252));
	EXPECT_EQ(3, captivity.mechanismState());
	engine->setDebugSolveSceneNumber(6090);
	captivity.advanceCustomGameplayLoop(10);
	EXPECT_TRUE(captivity.interruptionDone());
	act(303);
	expectState(6090);
	for (int i = 0; i < 20000 && captivity.exchangeStep() == 0; i++)
		captivity.advanceMechanism(75);
	ASSERT_NE(0, captivity.exchangeStep());
	act(303);
	expectState(9150);
	for (uint8 item : {57, 95, 100, 101})
		EXPECT_FALSE(holds(item)) << "the captivity took everything: " << (int)item;
}

} // namespace
