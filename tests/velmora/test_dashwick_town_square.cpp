// The chapter-four town square: the six arrivals, the first visit's
// encounter in three layers, the strap that holds item 11 and the exits.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6220;

// Indexes into story().town used by the square.
const uint kRoom6370Visited = 1, kStrapStage = 2, kBackroomItem = 61;
// Colour written by patch chunk 11 and sampled on screen to tell whether the patch was drawn.
const uint16 kPatch11Colour = 0x1111;

class TownSquareTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		// Chunks 7–10 are empty animations with these frame counts. Chunk 11 is the patch at (80,
		// 30).
		chunks[7] = emptyAnimation(170);
		chunks[8] = emptyAnimation(45);
		chunks[9] = emptyAnimation(60);
		chunks[10] = emptyAnimation(22);
		chunks[11] = pixelPatch(80, 30, kPatch11Colour);
		writeRoom(6220, chunks, 9, 2);
	}
	// Sets kRoom6370Visited, so the first-visit encounter doesn't run. Any extra bytes are applied
	// on top.
	std::unique_ptr<Scene6220> visited(uint16 entry = 6220, std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory story;
		story.town[kRoom6370Visited] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return start<Scene6220>(entry, story);
	}
};

TEST_F(TownSquareTest, TheFirstVisitsEncounterTalksThenSendsTheHeroToTheMeeting) {
	// No story is given, so the encounter runs after the arrival from 6221.
	auto room = start<Scene6220>(6221);
	ASSERT_TRUE(room);
	std::vector<std::string> said;
	// Plays until the encounter leaves kIdle. That catches the arrival line and stops on the frame
	// the approach begins.
	for (int i = 0; i < 1000 && room->encounterState() == Scene6220::kIdle; ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_EQ(said, std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->heroPosition(), Common::Point(686, 474)); // the arrival walk came first
	EXPECT_EQ(room->encounterState(), (uint32)Scene6220::kApproach);
	// While approaching, the hero is hidden and the room reports busy.
	EXPECT_FALSE(room->shouldDrawActor());
	EXPECT_TRUE(room->busy());
	// Steps with update alone so it stops on the first frame with speech and the subtitle can be
	// read.
	for (int i = 0; i < 400 && !room->speaking(); ++i)
		room->update(now += 20, 0, false);
	ASSERT_TRUE(room->speaking());
	EXPECT_EQ(room->subtitle().encode(), line(0, 1));
	EXPECT_EQ(room->encounterFrame(), 79u);

	said = play(*room, 1500);
	EXPECT_EQ(said, (std::vector<std::string>{line(0, 1), line(0, 2), line(0, 3), line(0, 4)}));
	EXPECT_EQ(room->encounterState(), (uint32)Scene6220::kIdle);
	// The byte is set by the time the encounter ends, and the room hands over to 6370.
	EXPECT_EQ(room->story().town[kRoom6370Visited], 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(125, 441));
	EXPECT_EQ(room->heroFacing(), 7);
	EXPECT_EQ(room->nextRoom, 6370);
	EXPECT_EQ(room->animationAction(), 0);
}

TEST_F(TownSquareTest, EachEntryWalksInFromItsSide) {
	const struct {
		uint16 entry;
		Common::Point at;
		uint8 facing;
	} cases[] = {{6220, {275, 530}, 1}, {6221, {686, 474}, 7}, {6222, {209, 527}, 3},
	             {6223, {470, 330}, 3}, {6224, {652, 209}, 3}, {6225, {718, 194}, 5}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entry);
		auto room = visited(c.entry);
		ASSERT_TRUE(room);
		// With the visited byte set, none of the six entries says anything while walking in.
		EXPECT_TRUE(play(*room, 400).empty());
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(room->heroFacing(), c.facing);
		EXPECT_EQ(room->encounterState(), (uint32)Scene6220::kIdle);
	}
}

TEST(DashwickTownSquare, TheEncounterLayersFramesByState) {
	const struct {
		uint32 state, frame;
		int talk;
		// In state 1, pair follows the frame, and layer B stays 0 through frame 45 before turning
		// to 1 at 46. State 2 starts pair at 113. State 3 uses 125 + frame: 10 → 135, 44 → 169.
		uint32 pair, layerC, layerB;
	} cases[] = {
	    {1, 0, -1, 0, 59, 0},      {1, 44, -1, 44, 59, 0},   {1, 45, -1, 45, 0, 0},      {1, 46, -1, 46, 1, 1},
	    {1, 80, -1, 80, 35, 33},   {1, 112, -1, 112, 59, 33}, {2, 0, -1, 113, 59, 33},   {2, 7, 4, 117, 59, 33},
	    {3, 0, -1, 125, 59, 33},   {3, 10, -1, 135, 59, 43}, {3, 44, -1, 169, 59, 44},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.state << "/" << c.frame);
		const Scene6220::EncounterFrames f = Scene6220::encounterFrames(c.state, c.frame, c.talk);
		EXPECT_EQ(f.pair, c.pair);
		EXPECT_EQ(f.layerC, c.layerC);
		EXPECT_EQ(f.layerB, c.layerB);
	}
}

TEST_F(TownSquareTest, TheStrapIsLookedAtThenCutWithItem22) {
	inventory.startChapter(4);
	auto room = visited();
	ASSERT_TRUE(room);
	play(*room, 400);
	// Before any strap stage, looking gives a remark instead of a strap line, and item 22 has no
	// special approach or caption.
	EXPECT_EQ(run(*room, 317), std::vector<std::string>{DashwickFixtures::remarkText(25, 0)});
	EXPECT_EQ(run(*room, 316), std::vector<std::string>{line(10, 1)});
	EXPECT_EQ(room->customizeSceneActionApproach(8, true, 22, 1), 0);
	EXPECT_EQ(room->actionCaptionVariant(8, false, 22), nullptr);

	// The first use of 315 sets the strap stage to 1. A second use says the next line and leaves
	// the stage at 1.
	EXPECT_EQ(run(*room, 315), std::vector<std::string>{line(9, 0)});
	EXPECT_EQ(room->story().town[kStrapStage], 1);
	EXPECT_EQ(run(*room, 315), std::vector<std::string>{line(9, 1)});
	EXPECT_EQ(room->story().town[kStrapStage], 1);
	EXPECT_EQ(run(*room, 316), std::vector<std::string>{line(10, 0)});
	// From stage 1, item 22 and the empty hand both use approach 1. The "strap" caption variant
	// applies to item 22 and to looking, but not to item 21.
	EXPECT_EQ(room->customizeSceneActionApproach(8, true, 22, 1), 1);
	EXPECT_EQ(room->customizeSceneActionApproach(8, false, 0, 0), 1);
	EXPECT_STREQ(room->actionCaptionVariant(8, false, 22), "strap");
	EXPECT_STREQ(room->actionCaptionVariant(8, true, 0), "strap");
	EXPECT_EQ(room->actionCaptionVariant(8, false, 21), nullptr);

	inventory.add(22, false);
	inventory.select(22);
	// With 22 held, action 317 cuts the strap: item 11 is added, the hand is emptied and the stage
	// becomes 2, which drops the caption variant.
	EXPECT_EQ(run(*room, 317, 200), (std::vector<std::string>{line(11, 0), line(11, 1)}));
	EXPECT_TRUE(inventory.contains(11));
	EXPECT_EQ(inventory.heldItem(), 0);
	EXPECT_EQ(room->story().town[kStrapStage], 2);
	EXPECT_EQ(room->actionCaptionVariant(8, false, 22), nullptr);
}

TEST_F(TownSquareTest, TheBackRoomsItemAndTheWalkZones) {
	for (uint8 item : {0, 1, 2}) {
		SCOPED_TRACE((int)item);
		auto room = visited(6220, {{kBackroomItem, item}});
		ASSERT_TRUE(room);
		room->draw();
		// The patch is drawn only when kBackroomItem is 2.
		EXPECT_EQ(room->screen().getPixel(80, DashwickRoomScene::kViewTop + 30) == kPatch11Colour, item == 2);
		const Common::Array<byte> &table = room->regionTable();
		for (byte h = 1; h <= 9; ++h)
			EXPECT_EQ(table[hotspotRegion(h)], h >= 2 && h <= 4 ? h : 0) << (int)h;
		EXPECT_EQ(table[1], 2); // the floor
	}
}

TEST_F(TownSquareTest, SixWaysOut) {
	const std::pair<uint16, uint16> exits[] = {{302, 6350}, {319, 6350}, {304, 6180}, {306, 6370},
	                                           {308, 6200}, {312, 6190}, {314, 6260}};
	for (const auto &e : exits) {
		SCOPED_TRACE(e.first);
		auto room = visited(6225);
		ASSERT_TRUE(room);
		play(*room, 100);
		// Each exit runs in a fresh room entered from 6225. Actions 302 and 319 both lead to 6350,
		// so seven actions reach six rooms.
		run(*room, e.first, 20);
		EXPECT_EQ(room->nextRoom, e.second);
	}
}

} // namespace
} // namespace Velmora
