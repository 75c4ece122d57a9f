// The desert camp (room 5060): its three speakers, the talks with the pacing
// companion by the story's bytes, the hand-over of item 15, the item-20 road
// to item 12, and the gathering of sub-room 5062 that leads to the plan.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Camp = Dashwick::Scene5060;

// The camp's desert bytes.
const uint kItem20Used = 8, kItem15Taken = 9, kHotspot6Stage = 10, kFirstTalkDone = 11, kSpot6TalkDone = 13,
           kItem9TalkDone = 14, kItem9Tried = 36;

// Before each test, writes room 5060's archive with chunk 9 replaced by a patch whose pixels are
// 0x0909 around (30, 40). The figure test after the hand-over can then detect that patch with a
// single pixel read.
class DashwickDesertCampTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		std::map<uint, Bytes> chunks = desertRoomChunks(5060);
		chunks[9] = pixelPatch(30, 40, 0x0909);
		Cues cues = cuesUpTo(21, 13);
		writeRoom(5060, chunks, cues, 6);
	}

	// Builds a story in which spot 3 already counts as visited, so the room starts without the
	// first-visit opening. Each pair sets one desert byte by index; for example {{kItem9Tried, 1}}
	// sets desert[36] to 1.
	static DashwickRoomStory visited(std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory s;
		s.desertSpots[3] = 1;
		for (const auto &b : bytes)
			s.desert[b.first] = b.second;
		return s;
	}
};

// Speaker ids passed to line(). kSpeaker2 is the one the companion test wraps in s2 for its
// stage-21 lines.
const uint8 kSpeaker1 = 25, kSpeaker2 = 28, kSpeaker3 = 24;

// walkLoopFrom(phase) drops the first phase frames of the loop. Phase 0 gives 110 frames from 120,
// phase 10 gives 100 from 130, and phase 74 gives 36 from 194 (110 - 74 = 36). Phase 75 gives the
// full loop again.
TEST(DashwickDesertCampTables, TheWalkLoopStartsAtItsPhaseAndTheTalkTableMapsLipFrames) {
	const struct {
		uint phase;
		size_t length;
		uint8 first;
	} cases[] = {{0, 110, 120}, {10, 100, 130}, {74, 36, 194}, {75, 110, 120}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.phase);
		const Common::Array<uint8> list = Camp::walkLoopFrom(c.phase);
		ASSERT_EQ(list.size(), c.length);
		EXPECT_EQ(list[0], c.first);
		// The loop closes through 86..94, 94 again and 95..119.
		const size_t tail = c.length - 35;
		EXPECT_EQ(list[tail - 1], 194);
		EXPECT_EQ(list[tail], 86);
		EXPECT_EQ(list[tail + 8], 94);
		EXPECT_EQ(list[tail + 9], 94);
		EXPECT_EQ(list[tail + 10], 95);
		EXPECT_EQ(list.back(), 119);
	}
	// talkFrame sends lip frame 0 to 5 and frame 6 to 11. It shifts the rest down by one: 1..5
	// give 0..4 and 7..11 give 6..10.
	const uint8 talk[] = {5, 0, 1, 2, 3, 4, 11, 6, 7, 8, 9, 10};
	for (uint f = 0; f < 12; ++f)
		EXPECT_EQ(Camp::talkFrame(f), talk[f]) << f;
}

TEST_F(DashwickDesertCampTest, EachEntryHasItsOwnOpening) {
	// The first visit: a remark, the plan reviewed, a second remark.
	auto room = start<Camp>(5060);
	ASSERT_TRUE(room);
	EXPECT_EQ(talk(*room, 400).front(), line(0, 0));
	EXPECT_EQ(room->story().desertSpots[3], 1);
	EXPECT_TRUE(inventory.contains(23));
	// Starting again with the story the first visit left behind plays no opening, because spot 3
	// is now marked.
	auto again = start<Camp>(5060, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(talk(*again, 400).empty());

	// 5061: the arrival animation, then the visit's two remarks, without the plan.
	inventory.remove(23);
	// Item 23 was removed just before this entry. The false check below therefore shows that the
	// 5061 entry, unlike the first visit, does not hand over the plan.
	auto arrival = start<Camp>(5061);
	ASSERT_TRUE(arrival);
	EXPECT_EQ(arrival->animationAction(), 400);
	EXPECT_EQ(arrival->heroPosition(), Common::Point(679, 448));
	EXPECT_EQ(talk(*arrival, 400), (std::vector<std::string>{line(0, 0), line(0, 1)}));
	EXPECT_EQ(arrival->story().desertSpots[3], 1);
	EXPECT_FALSE(inventory.contains(23));

	// 5062: the gathering of all three, then the plan's room.
	auto gathering = start<Camp>(5062);
	ASSERT_TRUE(gathering);
	EXPECT_EQ(gathering->heroPosition(), Common::Point(870, 525));
	EXPECT_EQ(gathering->cameraX(), 132);
	// Ten lines alternate the hero with the three speakers. Afterwards nextRoom is 5130 and spot 3
	// is cleared back to 0.
	EXPECT_EQ(talk(*gathering),
	          (std::vector<std::string>{line(0, 2), line(0, 3, kSpeaker1), line(0, 4), line(0, 5, kSpeaker2),
	                                    line(0, 6), line(0, 7, kSpeaker2), line(0, 8, kSpeaker1),
	                                    line(0, 9, kSpeaker3), line(0, 10, kSpeaker3), line(0, 11)}));
	EXPECT_EQ(gathering->nextRoom, 5130);
	EXPECT_EQ(gathering->story().desertSpots[3], 0);
}

TEST_F(DashwickDesertCampTest, TheTalkWithThePacingCompanionFollowsTheBytes) {
	const auto s2 = [](uint32 v) { return line(21, v, kSpeaker2); };
	const struct {
		const char *name;
		bool spot6;
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<std::string> said;
		uint16 next;
		std::vector<uint> setBytes;
	} cases[] = {
	    {"new", false, {}, {line(20, 0), line(20, 1), s2(0), line(20, 2), s2(1)}, 0, {}}, // the hero stays put
	    {"hangar seen", true, {}, {line(20, 0), line(20, 3), s2(2), line(20, 4), s2(3), line(20, 5)}, 0,
	     {kSpot6TalkDone}},
	    {"item 9 tried", false, {{kItem9Tried, 1}},
	     {line(20, 0), line(20, 6), s2(4), line(20, 7), s2(8), line(20, 13), s2(9), line(20, 8)}, 0, {kItem9TalkDone}},
	    {"item 9 tried, hangar talk had", true, {{kItem9Tried, 1}, {kSpot6TalkDone, 1}},
	     {line(20, 0), line(20, 6), s2(4), line(20, 7), s2(5), line(20, 8)}, 0, {kItem9TalkDone}},
	    {"after the long talk", false, {{kFirstTalkDone, 1}},
	     {line(20, 0), line(20, 9), s2(6), line(20, 10), s2(7), line(20, 11)}, 5101, {}},
	    {"stud at its place", false, {{29, 2}}, {line(20, 12)}, 0, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts from a fresh visited story. A set spot 6 switches the second line from
		// 20,1 to 20,3.
		DashwickRoomStory story = visited();
		story.desertSpots[6] = c.spot6;
		for (const auto &b : c.bytes)
			story.desert[b.first] = b.second;
		auto room = start<Camp>(5060, story);
		ASSERT_TRUE(room);
		room->execute(304, true);
		EXPECT_EQ(talk(*room), c.said);
		EXPECT_EQ(room->nextRoom, c.next);
		for (uint b : c.setBytes)
			EXPECT_EQ(room->story().desert[b], 1) << b;
		EXPECT_EQ(room->animationAction(), 0);
	}
}

TEST_F(DashwickDesertCampTest, Item15HandedOverLeadsThroughTheLongTalkToTheHangar) {
	const struct {
		uint8 tried;
		uint8 flag5;
		std::string first;
		uint16 next;
	} cases[] = {{0, 2, line(17, 7), 0}, {1, 1, line(17, 8), 0}, {1, 2, line(17, 0), 5101}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		// Item 15 is added in each case, because the accepted case takes it away.
		inventory.add(15, false);
		inventory.desertStates[5] = c.flag5;
		auto room = start<Camp>(5060, visited({{kItem9Tried, c.tried}}));
		ASSERT_TRUE(room);
		room->execute(319, true);
		const std::vector<std::string> said = talk(*room, 3000);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), c.first);
		EXPECT_EQ(room->nextRoom, c.next);
		if (!c.next)
			continue;
		EXPECT_FALSE(inventory.contains(15));
		EXPECT_EQ(room->story().desert[kFirstTalkDone], 1);
		std::vector<std::string> longTalk;
		for (uint v = 1; v <= 5; ++v) {
			longTalk.push_back(line(17, v));
			longTalk.push_back(line(18, v - 1, kSpeaker2));
		}
		longTalk.push_back(line(17, 6));
		const std::vector<std::string> expected = {line(17, 0), line(18, 5, kSpeaker2), line(18, 6, kSpeaker2)};
		ASSERT_EQ(said.size(), expected.size() + longTalk.size());
		EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 3), expected);
		EXPECT_EQ(std::vector<std::string>(said.begin() + 3, said.end()), longTalk);
	}
}

TEST_F(DashwickDesertCampTest, Item20ThenTheFigureGivesItem12AndHotspot6Goes) {
	inventory.add(20, false);
	inventory.desertStates[6] = 1;
	auto room = start<Camp>(5060, visited());
	ASSERT_TRUE(room);
	room->setCameraX(0);
	// With the camera at 0, the screen point (5, kViewTop + 5) lies on hotspot 6 before the
	// hand-over and on no hotspot after it.
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 6);
	room->execute(320, true);
	EXPECT_EQ(room->animationAction(), 320);
	EXPECT_EQ(talk(*room, 400), (std::vector<std::string>{line(16, 1), line(16, 2)}));
	EXPECT_EQ(room->story().desert[kItem20Used], 1);
	EXPECT_EQ(inventory.desertStates[6], 2);
	// Item 20 stays in the inventory after use; the byte kItem20Used records the use instead.
	EXPECT_TRUE(inventory.contains(20));
	EXPECT_TRUE(room->speaker1Variant());

	room->execute(312, true);
	EXPECT_EQ(talk(*room, 800), (std::vector<std::string>{line(7, 0), line(8, 0), line(9, 1, kSpeaker1), line(8, 1),
	                                                     line(8, 2)}));
	EXPECT_EQ(room->story().desert[kHotspot6Stage], 2);
	EXPECT_TRUE(inventory.contains(12));
	room->setCameraX(0);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
	// The right side calls the base class's hotspotName(12) explicitly, bypassing the scene's
	// override.
	EXPECT_EQ(room->hotspotName(6), room->DashwickRoomScene::hotspotName(10));
	room->draw();
	EXPECT_EQ(room->screen().getPixel(30, DashwickRoomScene::kViewTop + 40), 0x0909u);

	// Without item 20 used, the figure talks but gives nothing.
	auto plain = start<Camp>(5060, visited({{kHotspot6Stage, 1}}));
	ASSERT_TRUE(plain);
	plain->execute(312, true);
	EXPECT_EQ(talk(*plain, 800), (std::vector<std::string>{line(8, 0), line(9, 0, kSpeaker1)}));
	EXPECT_EQ(plain->story().desert[kHotspot6Stage], 1);
}

TEST_F(DashwickDesertCampTest, Item15IsTakenOnceAndTheExitLeavesForTheMechanismRoom) {
	auto room = start<Camp>(5060, visited());
	ASSERT_TRUE(room);
	room->execute(310, true);
	EXPECT_EQ(talk(*room, 600), (std::vector<std::string>{line(6, 0), line(6, 1)}));
	EXPECT_TRUE(inventory.contains(15));
	EXPECT_EQ(room->story().desert[kItem15Taken], 1);
	room->execute(310, true);
	EXPECT_EQ(talk(*room, 600), (std::vector<std::string>{line(6, 2), line(6, 3)}));

	// Action 308 runs as an animation and, once its talk has played, sets nextRoom to 5170.
	room->execute(308, true);
	EXPECT_EQ(room->animationAction(), 308);
	talk(*room, 200);
	EXPECT_EQ(room->nextRoom, 5170);
}

} // namespace
} // namespace Velmora
