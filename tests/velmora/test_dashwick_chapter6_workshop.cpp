// The workshop of the last chapter: Saturn's frames and steps, the workshop
// variant with his figure, and his conversation.

#include <gtest/gtest.h>

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;

// Fixture that sets up the chapter-6 rooms and, before each test, writes the workshop archive with
// the figure animation in chunks 11, 12 and 13; a test that needs another archive calls
// writeWorkshop again after SetUp.
class DashwickRoom8300Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		// Default archive with all three figure chunks present;
		// AMissingSaturnLeavesAPlayableWorkshop rewrites it with {11, 13}, so chunk 12 is absent.
		writeWorkshop({11, 12, 13});
	}

	/** The workshop's archive with Saturn's figure in the chunks `saturn` only. */
	void writeWorkshop(std::initializer_list<uint> saturn) {
		std::map<uint, Bytes> chunks;
		// Chunks 4 to 7 each get a one-pixel patch with its own colour at a different x, so a
		// drawn patch can be told apart by its pixel.
		chunks[4] = pixelPatch(1, 1, 0x1111);
		chunks[5] = pixelPatch(2, 1, 0x2222);
		chunks[6] = pixelPatch(3, 1, 0x3333);
		chunks[7] = pixelPatch(4, 1, 0x4444);
		// Chunks 8 to 10 get only two zero bytes each.
		for (uint layer = 8; layer <= 10; ++layer)
			chunks[layer] = Bytes{0, 0};
		for (uint c : saturn)
			chunks[c] = emptyAnimation(Dashwick::Scene8300::kSaturnFrames);
		// The pairs are the stage lines the archive holds;
		// CallingSaturnTurnsHimAndTheFirstTalkGreets expects the seven pairs from {91, 0} onward
		// to be spoken in this order.
		writeRoom(8300, chunks, {{81, 0}, {80, 0}, {90, 0}, {91, 0}, {81, 1}, {91, 1}, {81, 2}, {91, 2}, {81, 3}, {91, 3}});
	}
};

// Traced examples from the table: positions 0 to 36 map to the same frame, 37 to 39 give 0, 40
// gives 37 and 72 gives 69, 80 gives 70, 88 to 90 hold at 77, 95 drops to 76, and 117 or anything
// past it gives 0.
TEST(DashwickSaturnFrames, PositionsMapOntoTheFigureTable) {
	const struct {
		uint position;
		uint8 frame;
	} cases[] = {{0, 0},   {36, 36}, {37, 0},  {39, 0},  {40, 37}, {72, 69},  {73, 0},   {79, 0},  {80, 70},
	             {87, 77}, {88, 77}, {90, 77}, {91, 78}, {94, 81}, {95, 76},  {101, 82}, {102, 77}, {109, 77},
	             {110, 76}, {116, 70}, {117, 0}, {200, 0}};
	for (const auto &c : cases)
		EXPECT_EQ(Dashwick::Scene8300::saturnFrame(c.position), c.frame) << c.position;
}

// Variant 0 with an empty story, 1 once kSeanceFilmSeen is set, and 2 when kWorkshopStage is also
// 2; the figure loads in all three cases.
TEST_F(DashwickRoom8300Test, TheWorkshopVariantPicksThePatchAndSaturnsFigure) {
	const struct {
		DashwickRoomStory story;
		uint8 variant;
	} cases[] = {
	    {storyWith({}), 0},
	    {storyWith({{kSeanceFilmSeen, 1}}), 1},
	    {storyWith({{kSeanceFilmSeen, 1}, {kWorkshopStage, 2}}), 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.variant);
		auto room = start<Dashwick::Scene8300>(8300, c.story);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->workshopVariant(), c.variant);
		EXPECT_TRUE(room->saturnLoaded());
	}
}

TEST_F(DashwickRoom8300Test, AMissingSaturnLeavesAPlayableWorkshop) {
	writeWorkshop({11, 13});
	auto room = start<Dashwick::Scene8300>(8300, storyWith({{kSeanceFilmSeen, 1}}));
	ASSERT_TRUE(room) << "the room is built without his figure";
	EXPECT_FALSE(room->saturnLoaded());
	// The warning names chunk 12, the one left out of the archive.
	EXPECT_TRUE(warnings.saw("Cannot load Dashwick Saturn animation 12"));
	room->draw();
	// Even without the figure, drawing and exit action 302 still work and lead to room 8241 within
	// 60 frames.
	room->execute(302, true);
	play(*room, 60);
	EXPECT_EQ(room->nextRoom, 8241);
}

TEST_F(DashwickRoom8300Test, EntriesPlaceTheHeroAndOnlyTheRightEdgeWalksIn) {
	const struct {
		uint16 entry;
		Common::Point at;
		uint8 facing;
	} cases[] = {{8301, {158, 522}, 3}, {8302, {492, 425}, 3}, {8303, {719, 359}, 3}, {8300, {1369, 459}, 5}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entry);
		// Each entry is checked after 60 frames, so a walk-in has time to finish before position
		// and facing are read.
		auto room = start<Dashwick::Scene8300>(c.entry);
		ASSERT_TRUE(room);
		play(*room, 60);
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(room->heroFacing(), c.facing);
	}
}

TEST_F(DashwickRoom8300Test, CallingSaturnTurnsHimAndTheFirstTalkGreets) {
	auto room = start<Dashwick::Scene8300>(8301);
	ASSERT_TRUE(room);
	room->execute(324, true);
	std::vector<std::string> said = play(*room, 2);
	// Plays up to 200 further frames, stopping as soon as the conversation has begun, and keeps
	// every line said meanwhile.
	for (int i = 0; i < 200 && !room->conversation(); ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	// By the time the conversation begins, the summon flag is cleared, the state is 6 and
	// kSaturnMet is 1.
	EXPECT_FALSE(room->saturnSummoned());
	EXPECT_EQ(room->saturnState(), 6u);
	EXPECT_EQ(room->story().finale[kSaturnMet], 1);
	// Lines said before the conversation are dropped, so only the conversation's lines are
	// compared.
	said.clear();
	for (int i = 0; i < 100; ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	const std::vector<std::string> greeting = {stageLine(91, 0), stageLine(81, 1), stageLine(91, 1), stageLine(81, 2),
	                                           stageLine(91, 2), stageLine(81, 3), stageLine(91, 3)};
	ASSERT_GE(said.size(), greeting.size());
	// Only the first seven lines are compared; the conversation may say more within the 100
	// frames.
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 7), greeting);
}

TEST_F(DashwickRoom8300Test, TheFarFloorZonesAreNotWalkable) {
	auto room = start<Dashwick::Scene8300>(8301);
	ASSERT_TRUE(room);
	// Zone 1 is set to 8 and zone 2 to 6; applyCustomHotspotState clears entry 1 and leaves entry
	// 2 as it was.
	room->regionTable()[1] = 8;
	room->regionTable()[2] = 6;
	room->applyCustomHotspotState();
	EXPECT_EQ(room->regionTable()[1], 0);
	EXPECT_EQ(room->regionTable()[2], 6);
}

} // namespace
} // namespace Velmora
