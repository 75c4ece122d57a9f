// Desert spot 7 (room 5110): the swinging ambient layers, the walk limits,
// and item 25 placed in the object, transformed by item 17 and taken back.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Spot7 = Dashwick::Scene5110;

const uint kObjectStage = 21, kItem7Taken = 23, kPlacedStage = 24, kItem18Taken = 25, kObjectTried = 26;

class DashwickDesertSpot7Test : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		// Chunks 13 and 14 become one-pixel marks at x 20 and 21, so shown() can tell which of the
		// two layers is drawn.
		std::map<uint, Bytes> chunks = desertRoomChunks(5110);
		chunks[13] = pixelPatch(20, 40, 0x1313);
		chunks[14] = pixelPatch(21, 40, 0x1414);
		Cues cues = cuesUpTo(23, 3);
		writeRoom(5110, chunks, cues, 8);
	}
	// Spot 7 is set, so the single arrival remark of the next test does not play.
	static DashwickRoomStory visited(const std::vector<std::pair<uint, uint8>> &bytes = {}) {
		DashwickRoomStory s;
		s.desertSpots[7] = 1;
		for (const auto &b : bytes)
			s.desert[b.first] = b.second;
		return s;
	}
	/** What region 2 (hotspot 8 in the file) answers, and which of the two patches show. */
	static std::pair<uint8, std::vector<uint32>> shown(DashwickRoomScene &room) {
		// The screen is drawn first so the pixels reflect the story as it stands.
		room.draw();
		std::vector<uint32> marks;
		for (int x : {20, 21}) {
			const uint32 p = room.screen().getPixel(x, DashwickRoomScene::kViewTop + 40);
			// Only the two marks count; the background at those pixels is dropped.
			if (p == 0x1313 || p == 0x1414)
				marks.push_back(p);
		}
		return {room.regionTable()[256 + 2], marks};
	}
};

// The cases fit a cycle of 98 steps of 80 clock units. Clock 3999 is step 49, 4000 is step 50 and
// shows 98 − 50 = 48, 7839 is step 97 and shows 1, and 7840 wraps to 0.
TEST(DashwickDesertSpot7Tables, TheAmbientLayersSwingOverTheirFiftyFrames) {
	const struct {
		uint32 clock;
		uint frame;
	} cases[] = {{0, 0}, {79, 0}, {80, 1}, {3999, 49}, {4000, 48}, {7839, 1}, {7840, 0}};
	for (const auto &c : cases)
		EXPECT_EQ(Spot7::ambientFrame(c.clock), c.frame) << c.clock;
}

TEST_F(DashwickDesertSpot7Test, TheArrivalRemarksOnceAndTheExitIsSkippable) {
	auto room = start<Spot7>(5110);
	ASSERT_TRUE(room);
	// The arrival runs as animation 400; its remark sets spot 7.
	EXPECT_EQ(room->animationAction(), 400);
	EXPECT_EQ(play(*room, 200), std::vector<std::string>{stageLine(0, 0)});
	EXPECT_EQ(room->story().desertSpots[7], 1);
	EXPECT_TRUE(room->canSkipExit(1));
	room->skipExit(1);
	EXPECT_EQ(room->animationAction(), 0);
	play(*room, 5);
	EXPECT_EQ(room->nextRoom, 5081);

	// With spot 7 carried over, the second arrival says nothing.
	auto again = start<Spot7>(5110, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 200).empty());
	again->execute(302, true);
	EXPECT_EQ(again->animationAction(), 302);
	play(*again, 100);
	EXPECT_EQ(again->nextRoom, 5081);
	// The walk target is pulled inside x 293 to 801 in place, while the call still answers false.
	for (const auto &[in, out] : std::vector<std::pair<int16, int16>>{{100, 293}, {900, 801}, {500, 500}}) {
		Common::Point p(in, 450);
		EXPECT_FALSE(again->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p.x, out);
	}
}

TEST_F(DashwickDesertSpot7Test, Item25IsPlacedTransformedAndTakenBack) {
	inventory.add(25, false);
	auto room = start<Spot7>(5110, visited());
	ASSERT_TRUE(room);
	play(*room, 50);
	EXPECT_EQ(shown(*room), (std::pair<uint8, std::vector<uint32>>{4, {}})); // hotspot 8 stands for 4 while empty

	// Before action 316 marks the object tried, item 25 only draws a remark and stays in the
	// inventory.
	room->execute(322, true); // not tried yet
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(21, 0)});
	EXPECT_TRUE(inventory.contains(25));
	room->execute(316, true);
	play(*room, 50);
	EXPECT_EQ(room->story().desert[kObjectTried], 1);
	room->execute(322, true);
	EXPECT_EQ(play(*room, 200), std::vector<std::string>{stageLine(21, 1)});
	EXPECT_FALSE(inventory.contains(25));
	EXPECT_EQ(room->story().desert[kPlacedStage], 1);
	EXPECT_EQ(shown(*room).first, 8);
	room->execute(321, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(20, 0)}); // refused while untransformed

	room->execute(310, true);
	EXPECT_EQ(play(*room, 50), (std::vector<std::string>{stageLine(8, 0), stageLine(9, 0)}));
	// The qualified call reads the base class's name, so the room's rename of hotspot 5 is
	// compared with hotspot 9's own name.
	EXPECT_EQ(room->hotspotName(5), room->DashwickRoomScene::hotspotName(9));
	room->execute(317, true);
	EXPECT_EQ(room->animationAction(), 317);
	EXPECT_EQ(play(*room, 5), (std::vector<std::string>{stageLine(17, 1)}));
	bool transformedBeforeTheEnd = false;
	std::vector<std::string> said;
	// The transform's closing remark comes after animation 417, and the placed byte must already
	// read 2 during that animation.
	for (int i = 0; i < 1000 && said.empty(); ++i) {
		said = play(*room, 1);
		if (room->animationAction() == 417 && room->story().desert[kPlacedStage] == 2)
			transformedBeforeTheEnd = true;
	}
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(17, 2)}));
	EXPECT_TRUE(transformedBeforeTheEnd);
	EXPECT_EQ(room->story().desert[kObjectStage], 2);
	EXPECT_EQ(shown(*room), (std::pair<uint8, std::vector<uint32>>{8, {0x1313, 0x1414}}));

	// Taking item 25 back sets inventory flag 8 and returns region 2 to 4, and only the 0x1313
	// layer stays drawn.
	room->execute(321, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(20, 1)});
	EXPECT_TRUE(inventory.contains(25));
	EXPECT_EQ(inventory.desertStates[8], 1);
	EXPECT_EQ(room->story().desert[kPlacedStage], 3);
	EXPECT_EQ(shown(*room), (std::pair<uint8, std::vector<uint32>>{4, {0x1313}}));
	room->execute(317, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(17, 3)});
}

TEST_F(DashwickDesertSpot7Test, Items17And25AnswerToTheItemPlacedNotToTheLook) {
	const struct {
		const char *what;
		uint8 objectStage, placedStage, tried;
		uint16 action;
		std::string line;
		uint16 animation;
	} cases[] = {
	    {"looked at, tried, empty: item 25 goes in", 1, 0, 1, 322, stageLine(21, 1), 322},
	    {"looked at, empty: item 17 finds nothing to set off", 1, 0, 0, 317, stageLine(17, 0), 0},
	    {"not looked at, placed: item 17 transforms", 0, 1, 1, 317, stageLine(17, 1), 317},
	    {"looked at, placed: item 17 transforms", 1, 1, 1, 317, stageLine(17, 1), 317},
	    {"placed: no second item 25", 1, 1, 1, 322, stageLine(17, 3), 0},
	    {"transformed: item 17 again", 2, 2, 1, 317, stageLine(17, 3), 0},
	    {"taken back: item 17 again", 2, 3, 1, 317, stageLine(17, 3), 0},
	    {"taken back: item 25 again", 2, 3, 1, 322, stageLine(17, 3), 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// The inventory outlives each room, so item 25 is offered again for every row.
		inventory.add(25, false);
		auto room = start<Spot7>(
		    5110, visited({{kObjectStage, c.objectStage}, {kPlacedStage, c.placedStage}, {kObjectTried, c.tried}}));
		ASSERT_TRUE(room);
		play(*room, 50);
		room->execute(c.action, true);
		// Animation 0 marks a use that is answered by a line alone.
		EXPECT_EQ(room->animationAction(), c.animation);
		const std::vector<std::string> said = play(*room, 5);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), c.line);
		// Every row ends with the tried byte at 1, including the one that started at 0, so using
		// item 17 marks the object tried too.
		EXPECT_EQ(room->story().desert[kObjectTried], 1);
		EXPECT_EQ(room->story().desert[kObjectStage], c.objectStage);
	}
}

TEST_F(DashwickDesertSpot7Test, Items7And18AreTakenOnce) {
	auto room = start<Spot7>(5110, visited());
	ASSERT_TRUE(room);
	room->execute(312, true);
	// The first pickup of item 7 says three lines; the second only says stage 11's third line.
	EXPECT_EQ(play(*room, 100), (std::vector<std::string>{stageLine(10, 0), stageLine(11, 0), stageLine(11, 1)}));
	EXPECT_TRUE(inventory.contains(7));
	EXPECT_EQ(room->story().desert[kItem7Taken], 1);
	room->execute(312, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(11, 2)});

	room->execute(319, true);
	EXPECT_EQ(play(*room, 300), (std::vector<std::string>{stageLine(18, 0), stageLine(18, 1), stageLine(18, 2)}));
	EXPECT_TRUE(inventory.contains(18));
	EXPECT_EQ(room->story().desert[kItem18Taken], 1);
	room->execute(319, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(18, 3)});
}

} // namespace
} // namespace Velmora
