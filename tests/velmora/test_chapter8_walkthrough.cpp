// Chapter 8 from its title card to the transformation, headless, on the
// synthetic test room saved under both rooms' archives: the card hands over
// to room 8010, the fisherman's quiz is won, the departure clip leads to room
// 8020, where the object is carried, put back, transformed with item 79
// (seeded, as an earlier chapter gives it) and item 93 is taken; the way back
// returns to 8010 by its arrival clip.

#include "chapter8_fixture.h"
#include "image_fixture.h"

#include "chapter8/scene8000.h"
#include "scenes/presentation_scene.h"
#include "scene_table.h"

namespace {

using namespace Velmora;
using namespace Chapter8Fixtures;
using VelmoraFixtures::Bytes;

class ChapterEightWalkthrough : public Chapter8RoomTest {
protected:
	void SetUp() override {
		Chapter8RoomTest::SetUp();
		ChapterRoomFixtures::installChapterRoom(folder, 8010, Chapter7Fixtures::roomFiles(8010, 5, 9));
		ChapterRoomFixtures::installChapterRoom(folder, 8020, Chapter7Fixtures::roomFiles(8020, 5, 11));
		VelmoraFixtures::ChunkArchiveBuilder archive;
		archive.chunk(0, VelmoraFixtures::filled(kPresentationBufferBytes, 3));
		archive.chunk(1, VelmoraFixtures::filled(768, 40));
		archive.chunk(2, ImageFixtures::blockList({{200, 100, VelmoraFixtures::filled(20, 77)}}));
		archive.chunk(3, RoomFixtures::layerSpriteChunk());
		archive.chunk(4, RoomFixtures::layerSpriteChunk());
		folder.write("RESOURCE.H00", archive.build());
		folder.write("RESOURCE.003", ChapterRoomFixtures::chapterStageText({801, 802}));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = 8000;
		state().addInventoryItem(0, 79);
	}
	template <class Room> Room &enter(uint16 roomNumber) {
		EXPECT_EQ(roomNumber, gameplaySceneNumberForState(state().gameplayState));
		room.reset();
		auto next = std::make_unique<Room>(engine.get());
		Room &r = *next;
		room = std::move(next);
		loadForActions(r);
		r.runCustomEntrySequence();
		return r;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	void expectState(uint16 expected) { EXPECT_EQ(expected, state().gameplayState); }

	std::unique_ptr<PlayableScene> room;
};

TEST_F(ChapterEightWalkthrough, FromTheTitleCardToTheTransformation) {
	quitAfter(3600000);
	{
		Scene8000 card(engine.get());
		ASSERT_TRUE(card.play());
	}
	expectState(8010);

	// Room 8010: the remark, the first talk and a won quiz, then the clip to 8020.
	Fisherman &shore = enter<Fisherman>(8010);
	EXPECT_EQ(1, flag(256));
	shore.replies = {QuizReply::kRight, QuizReply::kRight, QuizReply::kRight};
	act(301);
	EXPECT_EQ(2, flag(257));
	EXPECT_EQ(3, shore.menusShown);
	act(306);
	expectState(8020);

	// Room 8020: no leaving with the object; put back; carried again and transformed.
	enter<Shore>(8020);
	EXPECT_EQ(1, flag(258));
	act(304);
	EXPECT_TRUE(holds(108));
	EXPECT_EQ(2, flag(259));
	act(301);
	expectState(8020);
	act(311);
	EXPECT_FALSE(holds(108));
	EXPECT_EQ(0, flag(259));
	act(304);
	act(310);
	EXPECT_FALSE(holds(108));
	EXPECT_FALSE(holds(79));
	EXPECT_EQ(1, flag(259));
	EXPECT_EQ(1, flag(260));
	act(308);
	EXPECT_TRUE(holds(93));
	EXPECT_EQ(0, flag(260));

	// Back to the fisherman, who no longer sets the quiz.
	act(301);
	expectState(8011);
	Fisherman &again = enter<Fisherman>(8010);
	act(301);
	EXPECT_EQ(0, again.menusShown);
	EXPECT_EQ(2, flag(257));
}

} // namespace
