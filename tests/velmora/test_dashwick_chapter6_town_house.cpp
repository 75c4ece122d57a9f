// The town house of the last chapter: the room behind its door, with the
// insect and item 15, on small built archives and stages.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Dashwick::Scene8410;

DashwickRoomStory storyWith(std::initializer_list<std::pair<uint, uint8>> bytes) {
	DashwickRoomStory story;
	for (const auto &b : bytes)
		story.finale[b.first] = b.second;
	return story;
}

std::vector<std::string> lines(std::initializer_list<std::pair<uint32, uint32>> cues) {
	std::vector<std::string> out;
	for (const auto &c : cues)
		out.push_back(stageLine(c.first, c.second));
	return out;
}

// --- Room 8410 ----------------------------------------------------------------------------

class DashwickRoom8410Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {{"hotspot.8410.2", "Shelf"}, {"item.6.15", "Item 15"}});
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(7, 8, 0x5555);
		chunks[5] = emptyAnimation(298);
		writeRoom(8410, chunks, {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}, 2);
		folder.write("RESOURCE.001", DashwickHero::actionFile({{179, 11}}));
	}

	/** The room on a later visit, with the story bytes `bytes`. */
	std::unique_ptr<Scene8410> enter(std::initializer_list<std::pair<uint, uint8>> bytes) {
		inventory.startChapter(6);
		DashwickRoomStory story = storyWith(bytes);
		story.finale[kRoom8410Visited] = 1;
		return start<Scene8410>(8410, story);
	}
};

TEST_F(DashwickRoom8410Test, TheArrivalRemarkIsSaidOnTheFirstVisitOnly) {
	auto room = start<Scene8410>(8410);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->heroFacing(), 5);
	EXPECT_EQ(play(*room, 5), lines({{0, 0}}));
	EXPECT_EQ(room->story().finale[kRoom8410Visited], 1);
	auto again = start<Scene8410>(8410, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 5).empty());
}

TEST_F(DashwickRoom8410Test, LookingAndUsingTheShelfByStory) {
	struct Case {
		uint16 action;
		uint8 allowed;
		uint8 progress;
		std::vector<std::string> said;
		uint8 progressAfter;
	};
	const Case cases[] = {
	    {303, 0, 0, lines({{2, 0}}), 1},         {303, 0, 1, lines({{2, 1}}), 1},
	    {303, 3, 0, lines({{2, 2}}), 0},         {304, 0, 0, lines({{2, 0}, {3, 0}}), 1},
	    {304, 2, 1, lines({{3, 0}}), 1},         {304, 3, 0, lines({{2, 2}, {3, 1}, {3, 2}}), 2},
	    {304, 3, 1, lines({{3, 1}, {3, 2}}), 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action * 100 + c.allowed * 10 + c.progress);
		auto room = enter({{kRoom8380Progress, c.allowed}, {kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		EXPECT_EQ(play(*room, 60), c.said);
		EXPECT_EQ(room->story().finale[kRoom8410Progress], c.progressAfter);
		EXPECT_EQ(inventory.contains(15), c.progressAfter == 2);
	}
}

TEST_F(DashwickRoom8410Test, TheGrabHoldsTheRoomFor660MsShowingTheActionFrames) {
	auto room = enter({{kRoom8380Progress, 3}, {kRoom8410Progress, 1}});
	ASSERT_TRUE(room);
	room->execute(401, true);
	play(*room, 1);
	ASSERT_TRUE(room->grabbing());
	play(*room, 20); // 420 ms
	EXPECT_TRUE(room->grabbing());
	EXPECT_EQ(room->story().finale[kRoom8410Progress], 1);
	play(*room, 20);
	EXPECT_FALSE(room->grabbing());
	play(*room, 5);
	EXPECT_EQ(room->story().finale[kRoom8410Progress], 2);
	EXPECT_TRUE(inventory.contains(15));
}

TEST_F(DashwickRoom8410Test, TheShelfIsNamedAfterItsItemOnceSeenAndGoneOnceTaken) {
	const struct {
		uint8 progress;
		const char *name;
		uint8 hotspot;
		bool patched;
	} cases[] = {{0, "Shelf", 2, false}, {1, "Item 15", 2, false}, {2, "Item 15", 0, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.progress);
		auto room = enter({{kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hotspotName(2), Common::U32String(c.name));
		EXPECT_EQ(room->regionTable()[256 + 2], c.hotspot);
		room->setCameraX(0);
		room->draw();
		EXPECT_EQ(room->screen().getPixel(7, DashwickRoomScene::kViewTop + 8),
		          c.patched ? 0x5555u : DashwickFixtures::roomPixel(7, 8));
	}
}

TEST_F(DashwickRoom8410Test, LeavingPicksTheEntryOfTheDoorRoom) {
	const struct {
		uint8 outside;
		uint8 progress;
		uint16 target;
	} cases[] = {{0, 2, 8402}, {1, 2, 8401}, {0, 1, 8401}};
	for (const auto &c : cases) {
		auto room = enter({{kVivevOutside, c.outside}, {kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		room->execute(302, true);
		play(*room, 2);
		EXPECT_EQ(room->nextRoom, c.target);
	}
}

TEST_F(DashwickRoom8410Test, TheInsectFliesItsRunFrameByFrameThenRestsOnTheOtherSide) {
	auto room = enter({});
	ASSERT_TRUE(room);
	const uint32 route = room->insectRoute();
	ASSERT_EQ(route % 2, 0u);
	const Scene8410::InsectRun &run = Scene8410::kInsectRuns[route];
	EXPECT_EQ(room->insectFrame(), run.first);
	const uint32 steps = run.first < run.last ? run.last - run.first : run.first - run.last;
	for (uint32 i = 1; i <= steps; ++i) {
		room->advanceInsect();
		ASSERT_EQ(room->insectFrame(), run.first < run.last ? run.first + i : run.first - i);
	}
	EXPECT_TRUE(room->insectMoving());
	room->advanceInsect();
	EXPECT_FALSE(room->insectMoving());
	EXPECT_EQ(room->insectSide(), 1);
	for (int i = 0; i < 3000 && !room->insectMoving(); ++i) {
		room->advanceInsect();
		ASSERT_TRUE(room->insectMoving() || room->insectFrame() == 2 || room->insectFrame() == 3);
	}
	ASSERT_TRUE(room->insectMoving());
	EXPECT_EQ(room->insectRoute() % 2, 1u);
	EXPECT_EQ(room->insectFrame(), Scene8410::kInsectRuns[room->insectRoute()].first);
}

TEST_F(DashwickRoom8410Test, ClicksAreKeptBetweenTheWalls) {
	auto room = enter({});
	ASSERT_TRUE(room);
	const std::pair<int16, int16> cases[] = {{10, 144}, {144, 144}, {500, 500}, {678, 678}, {900, 678}};
	for (const auto &c : cases) {
		Common::Point p(c.first, 450);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, Common::Point(c.second, 450));
	}
}

} // namespace
} // namespace Velmora
