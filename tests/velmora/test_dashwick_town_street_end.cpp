// The walk-through scene and the street where chapter four ends: the way
// through, item 23, the meeting entered as 6082 and the closing animations
// with items 17, 18 and 19.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6030;
using Dashwick::Scene6080;

// --- The walk-through scene ---------------------------------------------------------------

class WalkThroughTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		writeRoom(6030, {{1, emptyAnimation(41)}}, 0, 1, 608);
	}
};

TEST_F(WalkThroughTest, TheHeroArrivesSaysHisLineAndGoesOnTo6081) {
	const struct {
		uint16 entry;
		bool random;
	} cases[] = {{6030, true}, {6014, true}, {6015, false}, {6031, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entry);
		auto room = start<Scene6030>(c.entry);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->animationAction(), 400);
		EXPECT_EQ(room->hotspotAt(Common::Point(500, DashwickRoomScene::kViewTop + 300)), 0);
		const std::vector<std::string> said = play(*room, 300);
		ASSERT_EQ(said.size(), 1u);
		if (c.random) {
			// rfind from position 0 can only match at the start, so this is a prefix test; the
			// next check keeps the random pick to variants whose text ends no higher than '3'.
			EXPECT_EQ(said[0].rfind("Stage 2/", 0), 0u) << said[0];
			EXPECT_LE(said[0].back(), '3');
		} else {
			EXPECT_EQ(said[0], line(3, 0));
		}
		EXPECT_EQ(room->nextRoom, 6081);
	}
}

// --- The street where the chapter ends ----------------------------------------------------

const uint kSushiTalkDone = 3, kStreetRemarkDone = 31, kItem23Stage = 32, kMeetingDone = 33;
const uint16 kPatch5Colour = 0x0505;

class StreetEndTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		// Hotspot 2 gets two names so a test can watch it switch from "Crate" to "Crate seen"
		// after item 23 is looked at.
		writeDat({}, {{"hotspot.6080.2", "Crate"}, {"hotspot.6080.8", "Crate seen"}});
		std::map<uint, Bytes> chunks;
		chunks[4] = chunks[7] = Bytes{0, 0};
		chunks[5] = pixelPatch(40, 30, kPatch5Colour);
		chunks[6] = emptyAnimation(2);
		chunks[8] = emptyAnimation(90);
		chunks[9] = emptyAnimation(135);
		chunks[10] = emptyAnimation(128);
		writeRoom(6080, chunks, 7);
	}
	// Enters as 6081 with the street remark already made, so no first-visit lines play; each
	// (index, value) pair then overrides one story byte.
	std::unique_ptr<Scene6080> visited(std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory story;
		story.town[kStreetRemarkDone] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return start<Scene6080>(6081, story);
	}
};

// Entering as 6080 on a blank story plays 0/0 and 6/2 and marks the remark made; a later visit
// with that byte set is silent and puts the hero at (483, 318).
TEST_F(StreetEndTest, TheFirstVisitRemarksOnTheWayIn) {
	auto room = start<Scene6080>(6080);
	ASSERT_TRUE(room);
	EXPECT_EQ(play(*room, 400), (std::vector<std::string>{line(0, 0), line(6, 2)}));
	EXPECT_EQ(room->heroPosition(), Common::Point(656, 347));
	EXPECT_EQ(room->story().town[kStreetRemarkDone], 1);
	auto back = visited();
	ASSERT_TRUE(back);
	EXPECT_TRUE(play(*back, 100).empty());
	EXPECT_EQ(back->heroPosition(), Common::Point(483, 318));
	EXPECT_EQ(back->heroFacing(), 0);
}

TEST_F(StreetEndTest, TheMeetingPlaysOnceWhenEnteredAs6082) {
	auto room = start<Scene6080>(6082, town({{kStreetRemarkDone, 1}}));
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->meetingActive());
	EXPECT_EQ(room->heroPosition(), Common::Point(844, 362));
	std::vector<std::string> expected;
	for (uint8 v = 0; v <= 8; ++v)
		expected.push_back(line(20, v));
	EXPECT_EQ(play(*room, 1500), expected);
	EXPECT_EQ(room->story().town[kMeetingDone], 1);
	EXPECT_FALSE(room->meetingActive());
	EXPECT_EQ(room->heroPosition(), Common::Point(734, 402));
	EXPECT_EQ(hotspotShown(*room, 4), 5);
	// Action cursor 5 appears only once the meeting byte is set, as the chapter-end test checks
	// for both values.
	EXPECT_EQ(room->actionCursor(5), 5);
	EXPECT_EQ(hotspotShown(*room, 6), 6); // only the walk zone of 6 closes
	EXPECT_EQ(room->regionTable()[hotspotRegion(6)], 0);
}

// visitorFrame is static, so no room is needed: after the meeting talk values -1, 0 and 6 all give
// frame 134, while 5 and 7 give 133 and 129.
TEST(DashwickStreetEnd, TheVisitorsFrameByTheMeetingAndHisMouth) {
	const struct {
		bool done;
		int talk;
		uint frame;
	} cases[] = {{false, -1, 0}, {false, 0, 0}, {false, 4, 4}, {false, 9, 3},
	             {true, -1, 134}, {true, 0, 134}, {true, 6, 134}, {true, 5, 133}, {true, 7, 129}};
	for (const auto &c : cases)
		EXPECT_EQ(Scene6080::visitorFrame(c.done, c.talk), c.frame) << c.done << " " << c.talk;
}

// Before the meeting action 310 only says 9/0; after it a missing item 17 gives 9/1, a missing 18
// or 19 gives 9/2, and all three give 9/3 and 9/4 and end the chapter.
TEST_F(StreetEndTest, Hotspot5EndsTheChapterOnlyAfterTheMeetingWithItems17To19) {
	const struct {
		uint8 meeting;
		std::vector<uint8> items;
		std::vector<std::string> said;
		bool ends;
	} cases[] = {
	    {0, {17, 18, 19}, {line(9, 0)}, false},
	    {1, {18, 19}, {line(9, 1)}, false},
	    {1, {17, 19}, {line(9, 2)}, false},
	    {1, {17, 18}, {line(9, 2)}, false},
	    {1, {17, 18, 19}, {line(9, 3), line(9, 4)}, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::PrintToString(c.items));
		auto room = visited({{kMeetingDone, c.meeting}});
		ASSERT_TRUE(room);
		for (uint8 item : c.items)
			inventory.add(item, false);
		EXPECT_EQ(room->actionCursor(5), c.meeting ? 5 : 0);
		EXPECT_EQ(run(*room, 310, 600), c.said);
		EXPECT_EQ(room->escaped(), c.ends);
		EXPECT_EQ(room->animationAction(), 0);
	}
}

TEST_F(StreetEndTest, Item23IsLookedAtThenTaken) {
	auto room = visited();
	ASSERT_TRUE(room);
	EXPECT_EQ(room->hotspotName(2).encode(), "Crate");
	EXPECT_EQ(run(*room, 305), std::vector<std::string>{line(4, 0)});
	EXPECT_EQ(room->story().town[kItem23Stage], 1);
	EXPECT_EQ(room->hotspotName(2).encode(), "Crate seen");
	EXPECT_EQ(run(*room, 306), std::vector<std::string>{line(5, 0)});
	EXPECT_TRUE(inventory.contains(23));
	EXPECT_EQ(room->story().town[kItem23Stage], 2);
	EXPECT_EQ(hotspotShown(*room, 2), 0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 30), kPatch5Colour);

	auto fresh = visited();
	ASSERT_TRUE(fresh);
	// On a fresh room action 306 plays the look line first, so taking the crate never skips
	// looking at it.
	EXPECT_EQ(run(*fresh, 306), (std::vector<std::string>{line(4, 0), line(5, 0)}));
}

// Action 307's remark follows the sushi talk and meeting bytes; actions 302, 303 and 304 say
// nothing and only set the next room.
TEST_F(StreetEndTest, RemarksAndWaysOut) {
	const struct {
		uint16 action;
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<std::string> said;
		uint16 room;
	} cases[] = {
	    {307, {}, {line(6, 0)}, 0},
	    {307, {{kSushiTalkDone, 1}}, {line(6, 2)}, 0},
	    {307, {{kSushiTalkDone, 1}, {kMeetingDone, 1}}, {line(6, 1)}, 0},
	    {308, {{kMeetingDone, 1}}, {line(7, 1)}, 0},
	    {309, {}, {line(8, 0)}, 0},
	    {302, {}, {}, 6350},
	    {303, {}, {}, 6030},
	    {304, {}, {}, 6031},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		DashwickRoomStory story;
		story.town[kStreetRemarkDone] = 1;
		for (const auto &b : c.bytes)
			story.town[b.first] = b.second;
		auto room = start<Scene6080>(6081, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(run(*room, c.action, 20), c.said);
		EXPECT_EQ(room->nextRoom, c.room);
	}
	auto room = visited();
	ASSERT_TRUE(room);
	Common::Point far(1300, 400);
	// A walk target at x 1300 comes back moved to x 1152, and the call reports false.
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(far));
	EXPECT_EQ(far.x, 1152);
}

} // namespace
} // namespace Velmora
