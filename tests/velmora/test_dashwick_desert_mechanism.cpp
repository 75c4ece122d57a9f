// The mechanism room (room 5170): the hotspots the door and the fitted
// mechanism rewrite, the door's frames through a use of the mechanism, and
// the small finds.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Mechanism = Dashwick::Scene5170;

// Indices into the story's desert bytes. The door byte is 0 before the door was ever worked, 1
// when closed and 2 when open again, and the mechanism byte reaches 2 once item 21 is fitted.
const uint kDoorState = 37, kLipstickStage = 38, kItem26Taken = 39, kItem20Taken = 40, kItem22Stage = 41,
           kMechanismStage = 42, kHotspot2Examined = 49;

class DashwickDesertMechanismTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		// The cues reach stage 19, the highest stage whose lines the cases below expect.
		Cues cues = cuesUpTo(19, 5);
		// Regions 3, 4 and 5 hold hotspots 5, 11 and 12 (the doorway and the two halves of the way back).
		layout = [](RegionMap &map, RegionTable &table) {
			// Region 3 + i covers the 10-by-10 square from x = 20 + 20i, so region 3 spans x 20 to
			// 30, region 4 spans 40 to 50 and region 5 spans 60 to 70, each answering the hotspot
			// at the same position in this array.
			const byte hotspots[] = {5, 11, 12};
			for (byte i = 0; i < 3; ++i) {
				map.fill(20 + 20 * i, 0, 30 + 20 * i, 10, (byte)(3 + i));
				table.region((byte)(3 + i), 1, hotspots[i], 1, 3);
			}
		};
		writeRoom(5170, desertRoomChunks(5170), cues, 6);
	}
	// Every room starts with desert spot 9 set, the byte its first entry sets, so the two arrival
	// remarks of the last case never mix into the lines the other cases expect.
	static DashwickRoomStory story(const std::vector<std::pair<uint, uint8>> &bytes = {}) {
		DashwickRoomStory s;
		s.desertSpots[9] = 1;
		for (const auto &b : bytes)
			s.desert[b.first] = b.second;
		return s;
	}
	/** Hotspots of regions 2 (6), 3 (5), 4 (11) and 5 (12) as the room answers them. */
	static std::vector<uint8> hotspots(DashwickRoomScene &room) {
		// The room's table keeps the hotspot of region n at offset 256 + n.
		return {room.regionTable()[256 + 2], room.regionTable()[256 + 3], room.regionTable()[256 + 4],
		        room.regionTable()[256 + 5]};
	}
};

// Against the first row, a closed door returns the doorway (5) to region 3 and clears the cursor.
// A fitted, closed door changes region 5 to 4, a fitted, open door changes region 4 to 4, and
// taking item 20 empties region 2.
TEST_F(DashwickDesertMechanismTest, TheDoorAndTheMechanismRewriteTheHotspots) {
	const struct {
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<uint8> hotspots;
		uint8 cursor;
		const char *caption;
	} cases[] = {
	    {{}, {6, 1, 10, 2}, 4, nullptr},                                       // open, never operated
	    {{{kDoorState, 1}}, {6, 5, 10, 2}, 0, "closed"},                       // closed: the doorway stays
	    {{{kDoorState, 1}, {kMechanismStage, 2}}, {6, 5, 10, 4}, 0, "closed"}, // fitted and closed
	    {{{kDoorState, 2}, {kMechanismStage, 2}}, {6, 1, 4, 2}, 4, nullptr},   // fitted and open again
	    {{{kItem20Taken, 1}}, {0, 1, 10, 2}, 4, nullptr},
	};
	for (const auto &c : cases) {
		// The expected hotspots label each case, since the rows have no names.
		SCOPED_TRACE(::testing::PrintToString(c.hotspots));
		auto room = start<Mechanism>(5170, story(c.bytes));
		ASSERT_TRUE(room);
		EXPECT_EQ(hotspots(*room), c.hotspots);
		EXPECT_EQ(room->actionCursor(1), c.cursor);
		const char *caption = room->actionCaptionVariant(1, false, 0);
		// A missing caption and an empty one compare equal, so only the closed rows need a string.
		EXPECT_EQ(caption ? std::string(caption) : "", c.caption ? std::string(c.caption) : "");
		// Whatever the bytes, a resting door shows frame 0 when closed and the open frame
		// otherwise.
		EXPECT_EQ(room->doorFrame(), room->doorClosed() ? 0 : Mechanism::kDoorOpenFrame);
	}
}

TEST_F(DashwickDesertMechanismTest, TheFittedMechanismMovesTheDoorThenCommitsItsState) {
	inventory.add(21, false);
	auto room = start<Mechanism>(5170, story({{kMechanismStage, 1}}));
	ASSERT_TRUE(room);
	// Before fitting, the use only speaks stage 7's first line. Action 320 then spends item 21,
	// says two lines of stage 19 and raises the mechanism byte to 2.
	room->execute(308, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(7, 0)});
	room->execute(320, true);
	EXPECT_EQ(play(*room, 400), (std::vector<std::string>{stageLine(19, 0), stageLine(19, 1)}));
	EXPECT_FALSE(inventory.contains(21));
	EXPECT_EQ(room->story().desert[kMechanismStage], 2);

	// Three uses: open (never operated) -> closed -> open -> closed; each movement ends before the state changes.
	const struct {
		uint8 state;
		std::vector<std::string> said;
	} uses[] = {{1, {stageLine(7, 1)}}, {2, {}}, {1, {}}};
	for (const auto &u : uses) {
		SCOPED_TRACE((int)u.state);
		const uint8 before = room->story().desert[kDoorState];
		room->execute(308, true);
		EXPECT_EQ(room->animationAction(), 308);
		std::vector<uint8> frames;
		std::vector<std::string> said;
		// Single steps run until the door byte changes, capped at 600. Each new frame is recorded
		// while the door moves, so every frame of the movement is counted once.
		for (int i = 0; i < 600 && room->story().desert[kDoorState] == before; ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
			if (room->doorMoving() && (frames.empty() || frames.back() != room->doorFrame()))
				frames.push_back(room->doorFrame());
		}
		EXPECT_EQ(room->story().desert[kDoorState], u.state);
		// The byte changed only after the movement stopped, so the state is committed last.
		EXPECT_FALSE(room->doorMoving());
		ASSERT_FALSE(frames.empty());
		// The first use's remark comes after the commit, so speech is gathered for 50 more steps.
		const std::vector<std::string> after = play(*room, 50);
		said.insert(said.end(), after.begin(), after.end());
		EXPECT_EQ(said, u.said);
		// The door ran all the way from one resting frame to the other.
		EXPECT_EQ(frames.front(), before == 1 ? 0 : 24);
		EXPECT_EQ(frames.back(), before == 1 ? 23 : 1);
		EXPECT_EQ(frames.size(), 24u);
		EXPECT_EQ(room->doorFrame(), u.state == 1 ? 0 : Mechanism::kDoorOpenFrame);
	}
}

TEST_F(DashwickDesertMechanismTest, TheSmallFinds) {
	inventory.desertStates[2] = 0;
	auto room = start<Mechanism>(5170, story());
	ASSERT_TRUE(room);
	room->execute(306, true);
	EXPECT_EQ(play(*room, 50), (std::vector<std::string>{stageLine(5, 0), stageLine(5, 1)}));
	EXPECT_TRUE(inventory.contains(10));
	room->execute(306, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(5, 2)});
	inventory.desertStates[2] = 1;
	room->execute(306, true);
	EXPECT_EQ(play(*room, 50), (std::vector<std::string>{stageLine(5, 3), stageLine(5, 4)}));
	EXPECT_TRUE(inventory.contains(11));
	EXPECT_EQ(room->story().desert[kLipstickStage], 3);

	room->execute(314, true);
	EXPECT_EQ(play(*room, 50), (std::vector<std::string>{stageLine(12, 0), stageLine(13, 0)}));
	EXPECT_TRUE(inventory.contains(22));
	EXPECT_EQ(room->story().desert[kItem22Stage], 2);
	room->execute(312, true);
	play(*room, 50);
	EXPECT_TRUE(inventory.contains(20));
	EXPECT_EQ(hotspots(*room)[0], 0);
	room->draw();
	for (uint patch : {7u, 8u, 10u})
		EXPECT_EQ(room->screen().getPixel(100 + patch, DashwickRoomScene::kViewTop + 40), 0x1000u + patch) << patch;

	for (uint8 examined : {0, 1}) {
		auto again = start<Mechanism>(5170, story({{kHotspot2Examined, examined}}));
		ASSERT_TRUE(again);
		inventory.remove(26);
		again->execute(310, true);
		// Without hotspot 2 seen the pickup's remark is a shared line (not in these files).
		EXPECT_EQ(play(*again, 300), examined ? (std::vector<std::string>{stageLine(9, 0), stageLine(9, 1)})
		                                      : std::vector<std::string>{stageLine(9, 0)});
		EXPECT_TRUE(inventory.contains(26));
		EXPECT_EQ(again->story().desert[kItem26Taken], 1);
		EXPECT_EQ(again->customizeSceneActionApproach(5, true, 0, 1), 0);
		EXPECT_EQ(again->heroPosition(), Common::Point(340, 511));
	}
}

TEST_F(DashwickDesertMechanismTest, TheFirstEntryRemarksTwiceAndTheWayFromTheCampStandsTheHeroByIt) {
	auto room = start<Mechanism>(5171);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->heroPosition(), Common::Point(636, 382));
	EXPECT_EQ(room->heroFacing(), 4);
	EXPECT_EQ(play(*room, 100), (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	EXPECT_EQ(room->story().desertSpots[9], 1);
	room->execute(304, true);
	play(*room, 5);
	EXPECT_EQ(room->nextRoom, 5160);
}

} // namespace
} // namespace Velmora
