// The rooms of chapter 5: the first room with its finds and its way on,
// the climbing room with Gina, the descent, the crypt and the side chamber.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene7010;

// --- Room 7010 --------------------------------------------------------------------------

const uint kOpeningSeen = 0;
const uint kHotspot6Stage = 2;
const uint kFindStage = 3;
const uint kBoneTaken = 4;

class FirstRoomTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(7010, chunks());
	}
	static std::map<uint, Bytes> chunks() {
		std::map<uint, Bytes> out;
		const std::pair<uint, uint> animations[] = {{4, 50}, {5, 2}, {6, 45}, {7, 54}, {8, 1}, {9, 200}, {10, 56}};
		for (const auto &a : animations)
			out[a.first] = emptyAnimation(a.second);
		out[11] = Bytes{0, 0};
		for (uint patch : {12, 13, 14})
			out[patch] = pixelPatch((uint16)patch, 1, (uint16)patch);
		// The floor: rows 300 to 500 only.
		RegionMap map(1400, 760, 0);
		map.fill(0, 300, 1400, 500, 1);
		map.fill(0, 0, 10, 10, 2);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		out[1] = map.runs();
		out[2] = table.bytes;
		return out;
	}
	std::unique_ptr<Scene7010> enter(DashwickRoomStory story = DashwickRoomStory()) {
		story.chapter5[kOpeningSeen] = 1;
		auto room = start<Scene7010>(7010, story);
		if (room)
			settle(*room);
		return room;
	}
	std::vector<std::string> run(DashwickRoomScene &room, uint16 action) {
		room.execute(action, true);
		return settle(room);
	}
};

TEST_F(FirstRoomTest, TheOpeningFilmPlaysOnTheFirstEntryOnly) {
	std::string failure;
	try {
		start<Scene7010>(7010);
	} catch (const Common::FatalError &e) {
		failure = e.what(); // no film files here: the request shows which film
	}
	EXPECT_EQ(failure, "Cannot load Dashwick film DATAVG01.001");
	auto room = enter();
	ASSERT_TRUE(room);
	EXPECT_FALSE(room->playingVideo());
	room->finishCustomFilm();
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(0, 6), stageLine(0, 7)}));
	EXPECT_EQ(room->heroFacing(), 4);
}

TEST_F(FirstRoomTest, TheFindsComeInTurnAndEndInRoom7020) {
	auto room = enter();
	ASSERT_TRUE(room);
	EXPECT_EQ(run(*room, 319), (std::vector<std::string>{stageLine(17, 0), stageLine(17, 1)}));
	EXPECT_TRUE(inventory.contains(10));
	EXPECT_EQ(room->story().chapter5[kFindStage], 1);
	// Using hotspot 9 in stage 1 looks at it first.
	EXPECT_EQ(run(*room, 321), (std::vector<std::string>{stageLine(18, 0), stageLine(19, 0), stageLine(19, 1)}));
	EXPECT_TRUE(inventory.contains(15));
	EXPECT_EQ(room->story().chapter5[kFindStage], 3);
	inventory.select(15);
	EXPECT_EQ(run(*room, 304), (std::vector<std::string>{stageLine(4, 1), stageLine(4, 2)}));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(room->story().chapter5[kBoneTaken], 1);
	EXPECT_EQ(run(*room, 315), std::vector<std::string>{stageLine(13, 0)}); // 14 and 15 not combined
	inventory.chapter5State = 1;
	EXPECT_EQ(run(*room, 315), (std::vector<std::string>{stageLine(13, 1), stageLine(13, 2)}));
	EXPECT_TRUE(inventory.contains(16));
	EXPECT_EQ(run(*room, 316), (std::vector<std::string>{stageLine(14, 0), stageLine(14, 1)}));
	EXPECT_FALSE(inventory.contains(16));
	EXPECT_EQ(room->story().chapter5[kHotspot6Stage], 2);
	EXPECT_EQ(room->customizeSceneActionPosition(6, 6, Common::Point(1, 1)), Common::Point(1180, 308));
	inventory.add(6, false);
	EXPECT_EQ(run(*room, 317), (std::vector<std::string>{stageLine(15, 0), stageLine(15, 1)}));
	play(*room, 3);
	EXPECT_FALSE(inventory.contains(6));
	EXPECT_EQ(room->nextRoom, 7020);
	EXPECT_EQ(room->cameraY(), 160);
}

TEST_F(FirstRoomTest, Item6TooEarlyOnlyGetsARemark) {
	auto room = enter();
	ASSERT_TRUE(room);
	inventory.add(6, false);
	EXPECT_EQ(run(*room, 317), std::vector<std::string>{DashwickFixtures::remarkText(1, 2)});
	EXPECT_TRUE(inventory.contains(6));
}

TEST_F(FirstRoomTest, WalkTargetsComeToTheFloor) {
	auto room = enter();
	ASSERT_TRUE(room);
	const struct {
		Common::Point in, out;
	} cases[] = {
	    {{100, 700}, {189, 499}}, {{1300, 400}, {1180, 400}}, {{500, 100}, {500, 300}}, {{500, 550}, {500, 499}},
	};
	for (const auto &c : cases) {
		Common::Point p = c.in;
		EXPECT_TRUE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
	}
}

TEST_F(FirstRoomTest, TheHotspotMapFollowsTheFinds) {
	const struct {
		uint8 find, stage6;
		std::vector<std::pair<byte, byte>> values;
	} cases[] = {
	    {0, 0, {{6, 6}, {7, 0}, {8, 8}, {9, 8}, {11, 4}}},
	    {1, 1, {{6, 0}, {8, 0}, {9, 9}, {11, 4}}},
	    {3, 2, {{9, 0}, {11, 6}}},
	};
	for (const auto &c : cases) {
		DashwickRoomStory story;
		story.chapter5[kFindStage] = c.find;
		story.chapter5[kHotspot6Stage] = c.stage6;
		auto room = enter(story);
		ASSERT_TRUE(room);
		for (const auto &v : c.values) {
			room->regionTable()[256 + 40] = v.first;
			room->applyCustomHotspotState();
			EXPECT_EQ(room->regionTable()[256 + 40], v.second) << (int)c.find << ": " << (int)v.first;
		}
	}
}

} // namespace
} // namespace Velmora
