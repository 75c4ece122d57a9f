// The yard behind the gate (the container with items 7 and 8, the counted
// remark) and the back room with its three doorways, item 21 and item 30.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6210;
using Dashwick::Scene6226;

// --- The yard -----------------------------------------------------------------------------

const uint kGateStreetSeen = 9, kGateOpen = 12, kCupboardOpened = 13, kHotspot5Talked = 14, kHotspot8Seen = 15,
           kYardRemarkCount = 16, kRoom6250Visited = 17, kItem27Wanted = 18, kItem7Taken = 19, kItem8Taken = 20,
           kYardRestoredRemark = 96;

class YardBehindTheGateTest : public StreetTest {
protected:
	// Room 6210 gets an empty 28-frame animation as chunk 4.
	void SetUp() override {
		StreetTest::SetUp();
		writeRoom(6210, {{4, emptyAnimation(28)}}, 8);
	}
};

TEST_F(YardBehindTheGateTest, TheEntryMarksTheGateAndRemarksOnceWithRestoredContent) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		auto room = start<Scene6210>(6210, town({{kYardRemarkCount, 2}}), restored);
		ASSERT_TRUE(room);
		EXPECT_EQ(play(*room, 50), restored ? std::vector<std::string>{line(0, 0)} : std::vector<std::string>{});
		for (uint b : {kGateStreetSeen, kGateOpen, kYardRestoredRemark})
			EXPECT_EQ(room->story().town[b], 1) << b;
		// The shared remark counts from 0 again.
		EXPECT_EQ(run(*room, 310, 20), std::vector<std::string>{line(7, 0)});
		EXPECT_EQ(run(*room, 312, 20), std::vector<std::string>{line(7, 1)});
		const std::vector<std::string> third = run(*room, 314, 20);
		ASSERT_EQ(third.size(), 1u);
		EXPECT_TRUE(third[0] == line(7, 2) || third[0] == line(7, 3)) << third[0];
		auto again = start<Scene6210>(6210, room->story(), restored);
		ASSERT_TRUE(again);
		EXPECT_TRUE(play(*again, 50).empty());
	}
}

// Action 304 opens the container, and every case says 3/0. A visit to room 6250 gives item 7 with
// 3/3, and wanting item 27 gives item 8 with 3/4. With nothing to give, never earned or already
// taken, it says 3/2 and closes with animation 413. Every case ends with the caption "searched"
// and the cupboard byte set.
TEST_F(YardBehindTheGateTest, TheContainerGivesItems7And8ByTheirConditions) {
	const struct {
		const char *name;
		uint8 visited, wanted, taken7, taken8;
		std::vector<std::string> said;
		std::vector<uint8> items;
		bool closes;
	} cases[] = {
	    {"nothing prepared", 0, 0, 0, 0, {line(3, 0), line(3, 2)}, {}, true},
	    {"item 7", 1, 0, 0, 0, {line(3, 0), line(3, 3)}, {7}, false},
	    {"item 8", 0, 1, 0, 0, {line(3, 0), line(3, 4)}, {8}, false},
	    {"both", 1, 1, 0, 0, {line(3, 0), line(3, 3), line(3, 4)}, {7, 8}, false},
	    {"both given", 1, 1, 1, 1, {line(3, 0), line(3, 2)}, {}, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(4);
		auto room = start<Scene6210>(6210, town({{kRoom6250Visited, c.visited}, {kItem27Wanted, c.wanted},
		                                         {kItem7Taken, c.taken7}, {kItem8Taken, c.taken8}}));
		ASSERT_TRUE(room);
		play(*room, 20);
		EXPECT_EQ(room->actionCaptionVariant(3, false, 0), nullptr);
		room->execute(304, true);
		std::vector<std::string> said;
		std::vector<uint16> animations;
		// 600 single frames, keeping each new animation action so a brief 413 is still seen.
		for (int i = 0; i < 600; ++i) {
			if (room->animationAction() && (animations.empty() || animations.back() != room->animationAction()))
				animations.push_back(room->animationAction());
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(said, c.said);
		for (uint8 item : {7, 8})
			EXPECT_EQ(inventory.contains(item), std::count(c.items.begin(), c.items.end(), item) != 0) << (int)item;
		EXPECT_EQ(std::count(animations.begin(), animations.end(), 413) != 0, c.closes); // the container closes
		EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), "searched");
		EXPECT_EQ(room->story().town[kCupboardOpened], 1);
	}
}

// Hotspot 5 asks for an approach only before its first look. Action 308 then says 6/0, 6/1 and the
// counted remark 7/0 and leaves the hero at (757, 508), and a later 308 says 7/1. Hotspot 8 asks
// for an approach only when the second argument is true. Action 302 leaves for room 6201.
TEST_F(YardBehindTheGateTest, Hotspots5And8AreLookedAtOnceThenOnlyTurnedTo) {
	auto room = start<Scene6210>(6210);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->customizeSceneActionApproach(5, false, 0, 1), 1);
	EXPECT_EQ(run(*room, 308, 400), (std::vector<std::string>{line(6, 0), line(6, 1), line(7, 0)}));
	EXPECT_EQ(room->heroPosition(), Common::Point(757, 508));
	EXPECT_EQ(room->customizeSceneActionApproach(5, false, 0, 1), 0);
	EXPECT_EQ(run(*room, 307, 20), std::vector<std::string>{line(6, 2)});
	EXPECT_EQ(run(*room, 308, 20), std::vector<std::string>{line(7, 1)});
	EXPECT_EQ(run(*room, 313, 20), std::vector<std::string>{line(10, 0)});
	EXPECT_EQ(run(*room, 313, 20), std::vector<std::string>{line(10, 1)});
	EXPECT_EQ(room->customizeSceneActionApproach(8, false, 0, 1), 0);
	EXPECT_EQ(room->customizeSceneActionApproach(8, true, 0, 1), 1);
	EXPECT_EQ(room->story().town[kHotspot5Talked], 1);
	EXPECT_EQ(room->story().town[kHotspot8Seen], 1);
	run(*room, 302, 5);
	EXPECT_EQ(room->nextRoom, 6201);
}

// --- The back room ------------------------------------------------------------------------

const uint kBackroomItem = 61, kToolStage = 62, kSaloonItem = 63, kSaloonRemark = 64;
const uint16 kPatch11Colour = 0x1111;

class BackRoomTest : public StreetTest {
protected:
	// Hotspot 5 has one name before its look and another after. Chunk 11 is a 40 by 30 patch of
	// kPatch11Colour, expected in the drawn picture once item 30 is taken.
	void SetUp() override {
		StreetTest::SetUp();
		writeDat({}, {{"hotspot.6226.5", "Shelf"}, {"hotspot.6226.6", "Shelf seen"}});
		const std::pair<Bytes, Bytes> maps = roomMaps(6226, 5, 1);
		writeRoom(6226, {{4, maps.first}, {5, maps.second}, {11, pixelPatch(40, 30, kPatch11Colour)},
		                 {12, emptyAnimation(49)}}, 5);
	}
};

// Entries 6226, 6227 and 6228 each put the hero at their own point facing 5. From 6228, actions
// 302 to 304 lead to rooms 6301 to 6303 in order. A walk target at (100, 400) is moved to x 834,
// and the call returns false.
TEST_F(BackRoomTest, EachEntryHasItsPointAndEachDoorwayItsWorkshopEntry) {
	const std::pair<uint16, Common::Point> entries[] = {{6226, {844, 230}}, {6227, {836, 263}}, {6228, {864, 348}}};
	for (const auto &e : entries) {
		auto room = start<Scene6226>(e.first);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->heroPosition(), e.second);
		EXPECT_EQ(room->heroFacing(), 5);
	}
	for (uint16 action : {302, 303, 304}) {
		auto room = start<Scene6226>(6228);
		ASSERT_TRUE(room);
		run(*room, action, 5);
		EXPECT_EQ(room->nextRoom, 6301 + action - 302);
	}
	auto room = start<Scene6226>(6228);
	ASSERT_TRUE(room);
	Common::Point p(100, 400);
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
	EXPECT_EQ(p.x, 834);
}

// Action 307 places item 21 only with tool stage 1 and the saloon remark made. It then says 23/1
// and 23/2, uses up the item, sets the saloon item byte and raises tool stage to 2. The other
// three cases say 23/0 and change none of these.
TEST_F(BackRoomTest, Item21PlacesItem10OnlyAfterTheSaloonRemark) {
	const struct {
		uint8 tool, remark;
		std::vector<std::string> said;
		bool placed;
	} cases[] = {{0, 0, {line(23, 0)}, false}, {1, 0, {line(23, 0)}, false}, {0, 1, {line(23, 0)}, false},
	             {1, 1, {line(23, 1), line(23, 2)}, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.tool << (int)c.remark);
		inventory.startChapter(4);
		auto room = start<Scene6226>(6228, town({{kToolStage, c.tool}, {kSaloonRemark, c.remark}}));
		ASSERT_TRUE(room);
		inventory.add(21, false);
		EXPECT_EQ(run(*room, 307, 400), c.said);
		EXPECT_EQ(inventory.contains(21), !c.placed);
		EXPECT_EQ(room->story().town[kSaloonItem], c.placed ? 1 : 0);
		EXPECT_EQ(room->story().town[kToolStage], c.placed ? 2 : c.tool);
	}
	auto room = start<Scene6226>(6228, town({{kToolStage, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(run(*room, 308, 20), std::vector<std::string>{line(24, 1)});
}

// Looking (309) says 25/0 and renames the shelf. Taking (310) says 26/0 and 26/1, gives item 30,
// sets the back-room byte to 2, hides hotspot 5 and brings the patch into the drawn picture.
TEST_F(BackRoomTest, Item30IsLookedAtThenTaken) {
	auto room = start<Scene6226>(6228);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->hotspotName(5).encode(), "Shelf");
	EXPECT_EQ(run(*room, 309, 20), std::vector<std::string>{line(25, 0)});
	EXPECT_EQ(room->hotspotName(5).encode(), "Shelf seen");
	EXPECT_EQ(run(*room, 310), (std::vector<std::string>{line(26, 0), line(26, 1)}));
	EXPECT_TRUE(inventory.contains(30));
	EXPECT_EQ(room->story().town[kBackroomItem], 2);
	EXPECT_EQ(hotspotShown(*room, 5), 0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 30), kPatch11Colour);

	auto fresh = start<Scene6226>(6228);
	ASSERT_TRUE(fresh);
	EXPECT_EQ(run(*fresh, 310), (std::vector<std::string>{line(25, 0), line(26, 0), line(26, 1)}));
}

} // namespace
} // namespace Velmora
