// Chapter 7 from a new game to the presentation that follows it, headless,
// on the synthetic test room saved under every room's archive: the start-up
// hands the game to Raz, then each step enters the room that owns the
// current state, runs the room's actions and checks the flags, Raz's
// inventory and the state it leaves. Item 6 is seeded, as an earlier chapter
// gives it.

#include "chapter7_fixture.h"
#include "text_fixtures.h"

#include "chapter7/scene7010.h"
#include "chapter7/scene7020.h"
#include "chapter7/scene7030.h"
#include "chapter7/scene7040.h"
#include "chapter7/scene7050.h"
#include "chapter7/scene7060.h"
#include "chapter7/scene7070.h"
#include "chapter7/scene7080.h"
#include "chapter7/scene7090.h"
#include "scenes/scene7000.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using TextFixtures::StageTextFileBuilder;

/** Every chapter-7 room's last arena chunk. */
const std::pair<uint16, uint32> kRooms[] = {{7010, 18}, {7020, 7},  {7030, 11}, {7040, 18}, {7050, 11},
                                            {7060, 10}, {7070, 12}, {7080, 8},  {7090, 10}};

/** The stages' conversation lines and remarks, and the owner-0 lines room 7020 closes with. */
Bytes chapterText() {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	for (uint32 text : {3, 6, 12, 98, 99})
		for (uint32 variant = 0; variant < 32; variant++)
			cues[{text, variant}] = {SceneTextStore::kFirstStageRecord, 1, 100};
	StageTextFileBuilder text;
	text.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"One", "Two", "Three", "Four"})
	    .staticRows(50, StageTextFileBuilder::kSecondStaticBlock, std::vector<std::string>(10, ""), {"Static"});
	for (uint16 v = 1; v <= 4; v++)
		text.staticCue(StageTextFileBuilder::kFirstStaticBlock, 81, v, {v, 1, 0});
	for (const auto &[room, last] : kRooms)
		text.stage(room / 10u, cues, {" nothing", " wall", " door"}, {"Hello"});
	return text.build();
}

class ChapterSevenWalkthrough : public ChapterWalkthroughTest {
protected:
	void SetUp() override {
		ChapterWalkthroughTest::SetUp();
		playsEntrySequences = true;
		for (const auto &[number, last] : kRooms) {
			RoomFixtures::RoomFiles files = Chapter7Fixtures::roomFiles(number, 5, last);
			Bytes &mask = files.chunks[3];
			if (number == 7010) {
				// The dog's close-up clip.
				files.chunks[19] = files.chunks[0];
				files.chunks[20] = files.chunks[1];
				files.chunks[21] = Bytes(64, 0);
			}
			if (number == 7040)
				files.chunks[19] = Bytes(768, 0); // the changed room's palette
			if (number == 7060)
				mask[256 + RoomFixtures::kHighItemColour] = 8; // the running machine
			if (number == 7070)
				mask[256 + RoomFixtures::kHighItemColour] = 10; // the switch
			if (number == 7080)
				mask[256 + RoomFixtures::kHighItemColour] = 6; // item 19's spot
			installChapterRoom(folder, number, files);
		}
		folder.write("RESOURCE.003", chapterText());
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = 7000;
	}
	bool razHolds(uint8 item) { return state().holdsInventoryItem(kOwnerRaz, item); }
	/** Room 7060 passed through: back to room 7040, or (from its left part) a ride to room 7070. */
	void passMachineRoom(bool ride) {
		Scene7060 &machine = enter<Scene7060>(7060);
		if (ride)
			machine.setActiveActorPose(500, 300, 4, 0);
		act(ride ? 307 : 308);
		expectState(ride ? 7071 : 7042);
	}
};

TEST_F(ChapterSevenWalkthrough, FromANewGameToThePresentation) {
	quitAfter(36000000);
	ASSERT_TRUE(Scene7000(engine.get()).play());
	expectState(7010);
	EXPECT_EQ(state().inventoryOwner, kOwnerRaz);
	state().addInventoryItem(kOwnerRaz, 6);
	const uint8 vuvItems = state().inventoryCounts[kOwnerVuv];

	// Room 7010: the first interception hands over item 9.
	enter<AnsweringRoom<Scene7010>>(7010);
	act(304);
	EXPECT_TRUE(razHolds(9));
	EXPECT_EQ(0, flag(379));
	act(301);

	// Room 7030: item 12 exchanged for 13, and the bone while cue 15 plays.
	enter<Scene7030>(7030);
	act(315);
	act(313);
	EXPECT_FALSE(razHolds(12));
	EXPECT_TRUE(razHolds(13));
	state().ambientMusicCue = 15;
	act(314);
	EXPECT_TRUE(razHolds(11));
	act(301);

	// Room 7040: Joseph greets; the major hotspot's three uses send the dog out.
	enter<Scene7040>(7040);
	EXPECT_EQ(1, flag(380));
	for (uint8 uses = 1; uses <= 3; uses++) {
		act(303);
		EXPECT_EQ(uses, flag(381));
	}
	EXPECT_EQ(1, flag(377));
	EXPECT_EQ(0, flag(382));
	act(301);
	expectState(7031);
	enter<Scene7030>(7030);
	act(303);

	// Room 7010: the dog takes the bone and leaves.
	enter<Scene7010>(7010);
	act(307);
	EXPECT_FALSE(razHolds(11));
	EXPECT_EQ(0, flag(377));
	EXPECT_EQ(1, flag(376));
	act(301);
	enter<Scene7030>(7030);
	act(301);

	// Room 7040 changed: item 15 on the way out to room 7050, which ends the change.
	enter<Scene7040>(7040);
	act(310);
	EXPECT_TRUE(razHolds(15));
	EXPECT_EQ(2, flag(382));
	expectState(7050);
	room->runExitSideEffectsAfterLoop();
	EXPECT_EQ(0, flag(376));

	// Room 7050: the talk and item 16, then back to 7040 and on to 7060.
	enter<AnsweringRoom<Scene7050>>(7050);
	act(303);
	EXPECT_EQ(1, flag(384));
	act(311);
	EXPECT_TRUE(razHolds(16));
	EXPECT_EQ(0, flag(385));
	act(302);
	expectState(7041);
	enter<Scene7040>(7040);
	act(304);

	// Room 7060: item 13 starts the machine, whose run gives up key 17; its exit leads to 7070.
	Scene7060 &machine = enter<Scene7060>(7060);
	const uint8 delay = flag(391);
	act(316);
	EXPECT_FALSE(razHolds(13));
	EXPECT_EQ(delay + 8, flag(391));
	for (int i = 0; i < 10000 && !(machine.chunk6State() == Scene7060::kMachineRun && machine.chunk6Frame() == 34);
	     i++)
		machine.advanceChunk6IdleAndMachineFrame(10);
	act(312);
	EXPECT_TRUE(razHolds(17));
	act(314);
	expectState(7070);

	// Room 7070: the door opens and leads to room 7080, where item 19 lies.
	enter<Scene7070>(7070);
	act(319);
	act(319);
	expectState(7080);
	enter<Scene7080>(7080);
	act(307);
	EXPECT_TRUE(razHolds(19));
	act(301);
	expectState(7072);

	// Room 7070: item 19 fitted, the switch to its third position, item 16 for 8.
	enter<Scene7070>(7070);
	act(320);
	EXPECT_FALSE(razHolds(19));
	EXPECT_EQ(1, flag(394));
	act(316);
	EXPECT_EQ(3, flag(394));
	EXPECT_EQ(1, flag(378));
	act(317);
	EXPECT_FALSE(razHolds(16));
	EXPECT_TRUE(razHolds(8));
	act(301);

	// Back through 7060 and 7040 to room 7010, where Hannover speaks of the switch.
	passMachineRoom(false);
	enter<Scene7040>(7040);
	act(301);
	enter<Scene7030>(7030);
	act(303);
	enter<AnsweringRoom<Scene7010>>(7010);
	act(304);
	EXPECT_EQ(1, flag(379));
	expectState(7011);

	// On to room 7090 through the door the switch now leads to; its action needs flag 379.
	act(301);
	enter<Scene7030>(7030);
	act(301);
	enter<Scene7040>(7040);
	act(304);
	passMachineRoom(true);
	enter<Scene7070>(7070);
	act(319);
	expectState(7090);
	enter<Scene7090>(7090);
	act(311);
	EXPECT_EQ(1, flag(398));
	EXPECT_EQ(2, flag(378));
	act(301);
	expectState(7072);

	// The switch no longer changes what room 7010 sees.
	enter<Scene7070>(7070);
	act(316);
	EXPECT_EQ(2, flag(378));
	act(301);
	passMachineRoom(false);
	enter<Scene7040>(7040);
	act(301);
	enter<Scene7030>(7030);
	act(303);

	// Room 7010: Hannover leads Raz away to room 7020, which plays through to the presentation.
	enter<AnsweringRoom<Scene7010>>(7010);
	act(304);
	expectState(7020);
	room.reset();
	Scene7020 scene(engine.get());
	EXPECT_TRUE(scene.play());
	expectState(9101);
	EXPECT_EQ(vuvItems, state().inventoryCounts[kOwnerVuv]) << "the chapter is Raz's alone";
}

} // namespace
