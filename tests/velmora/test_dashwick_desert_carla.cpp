// Carla's camp (room 5160): the patches room 5170's changes call for, the
// hotspot-2 sequence that gives item 4 once, her conversation and item 9,
// and hotspot 4 covered during her gesture.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Camp = Dashwick::Scene5160;

// Indices into story().desert for room 5160. The tests set some of them as inputs and check others
// as results, such as kItem4Obtained at 1 after the hotspot-2 sequence.
const uint kDoorState = 37, kLipstickStage = 38, kItem20Taken = 40, kItem4Obtained = 45, kItem9Obtained = 46,
           kChoice2Taken = 47, kItem16Stage = 48, kHotspot2Examined = 49, kGestureSeen = 51;

// SetUp writes the room once. The patch test calls writeCamp again after changing layout, so that
// the archive carries the altered floor.
class DashwickDesertCarlaTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		writeCamp();
	}
	void writeCamp() {
		// Stage cues up to 22 are joined with talk cues for 80 and 90, the stages that line(80,
		// ...) and line(90, ..., 24) read in the conversation test.
		Cues cues = cuesUpTo(22, 4);
		const Cues talk = cuesOf({80, 90}, 14);
		cues.insert(cues.end(), talk.begin(), talk.end());
		writeRoom(5160, desertRoomChunks(5160), cues, 4);
	}
	// Defaults desert[kLipstickStage] to 2 so that no lipstick patch appears. The given pairs are
	// applied after this default, so a case wanting patch 10 can override it with 1 or 0.
	static DashwickRoomStory story(const std::vector<std::pair<uint, uint8>> &bytes = {}) {
		DashwickRoomStory s;
		s.desert[kLipstickStage] = 2; // no lipstick patch unless asked
		for (const auto &b : bytes)
			s.desert[b.first] = b.second;
		return s;
	}
	// Draws the room and lists which patches show. Patch n counts as shown when pixel (100 + n,
	// kViewTop + 40) equals 0x1000 + n; for example, patch 8 is 0x1008 at x 108. The result keeps
	// the order 8, 9, 10, 11, 13, 14.
	static std::vector<uint> patches(DashwickRoomScene &room) {
		room.draw();
		std::vector<uint> out;
		for (uint patch : {8u, 9u, 10u, 11u, 13u, 14u}) {
			if (room.screen().getPixel(100 + patch, DashwickRoomScene::kViewTop + 40) == 0x1000u + patch)
				out.push_back(patch);
		}
		return out;
	}
};

TEST_F(DashwickDesertCarlaTest, ThePatchesFollowTheBytesOfBothRooms) {
	const struct {
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<uint> patches;
		uint8 hotspot9;
	} cases[] = {
	    {{}, {}, 9},
	    {{{kItem16Stage, 2}}, {8}, 0},
	    {{{kItem20Taken, 1}}, {9}, 9},
	    {{{kLipstickStage, 1}}, {10}, 9},
	    {{{kLipstickStage, 0}, {kDoorState, 1}}, {10, 11, 13}, 9},
	    {{{kDoorState, 2}}, {14}, 9},
	};
	// A hotspot-9 region beside hotspot 4.
	layout = [](RegionMap &map, RegionTable &table) {
		// Region 3 covers (20, 0)-(30, 10) with hotspot 9, so regionTable()[256 + 3] shows whether
		// hotspot 9 is kept (9) or removed (0). In these cases only kItem16Stage at 2 removes it.
		map.fill(20, 0, 30, 10, 3);
		table.region(3, 1, 9, 1, 3);
	};
	// The archive is rewritten so that the new layout is in place before any room starts.
	writeCamp();
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::PrintToString(c.patches));
		auto room = start<Camp>(5160, story(c.bytes));
		ASSERT_TRUE(room);
		EXPECT_EQ(patches(*room), c.patches);
		EXPECT_EQ(room->regionTable()[256 + 3], c.hotspot9);
		// Every start marks spot 8 as visited, whatever the bytes are.
		EXPECT_EQ(room->story().desertSpots[8], 1);
	}
}

TEST_F(DashwickDesertCarlaTest, TheHotspot2SequenceGivesItem4OnlyOnce) {
	inventory.add(26, false);
	auto room = start<Camp>(5160, story());
	ASSERT_TRUE(room);
	room->execute(319, true);
	EXPECT_EQ(play(*room, 600),
	          (std::vector<std::string>{stageLine(17, 0), stageLine(17, 1), stageLine(17, 2), stageLine(17, 3)}));
	EXPECT_TRUE(inventory.contains(4));
	EXPECT_EQ(room->story().desert[kItem4Obtained], 1);
	EXPECT_EQ(room->animationAction(), 0);
	inventory.remove(4);
	room->execute(319, true);
	EXPECT_EQ(play(*room, 600), std::vector<std::string>{stageLine(17, 4)});
	EXPECT_FALSE(inventory.contains(4));
}

TEST_F(DashwickDesertCarlaTest, HerConversationOffersTheWayToItem9) {
	const struct {
		std::vector<std::pair<uint, uint8>> bytes;
		bool hotspot2Topic, item9Topic;
	} cases[] = {
	    {{}, false, true},
	    {{{kHotspot2Examined, 1}}, true, true},
	    {{{kHotspot2Examined, 1}, {kItem4Obtained, 1}}, false, true},
	    {{{kItem9Obtained, 1}}, false, false},
	};
	for (const auto &c : cases) {
		auto room = start<Camp>(5160, story(c.bytes));
		ASSERT_TRUE(room);
		room->execute(306, true);
		// Action 306 opens conversation 4. Topic (0,2) is offered only once hotspot 2 was examined
		// and item 4 is not yet obtained; topic (10,1) is offered until item 9 is obtained.
		EXPECT_EQ(room->conversation(), 4);
		EXPECT_EQ(room->dialogueTopic(0, 2).available != 0, c.hotspot2Topic);
		EXPECT_EQ(room->dialogueTopic(10, 1).available != 0, c.item9Topic);
	}

	inventory.add(22, false);
	auto room = start<Camp>(5160, story());
	ASSERT_TRUE(room);
	room->execute(320, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(18, 0)});
	room->execute(306, true);
	EXPECT_EQ(talk(*room, 50), (std::vector<std::string>{line(80, 0), line(90, 0, 24)}));
	// The first topic leads to the second menu, whose second choice (id 2) tells the way.
	ASSERT_FALSE(room->dialogueChoices().empty());
	// chooseDialogue takes an index into dialogueChoices(). Index 0 here is the first topic, and
	// index 1 on the second menu is the choice with id 2, which sets kChoice2Taken.
	room->chooseDialogue(0);
	EXPECT_EQ(talk(*room, 50), (std::vector<std::string>{line(80, 1), line(90, 1, 24)}));
	ASSERT_GE(room->dialogueChoices().size(), 2u);
	room->chooseDialogue(1);
	EXPECT_EQ(talk(*room, 50), (std::vector<std::string>{line(80, 7), line(90, 7, 24)}));
	EXPECT_EQ(room->story().desert[kChoice2Taken], 1);

	room->execute(320, true);
	EXPECT_EQ(play(*room, 800), (std::vector<std::string>{stageLine(18, 1), stageLine(18, 2), stageLine(18, 3)}));
	EXPECT_TRUE(inventory.contains(9));
	EXPECT_EQ(inventory.desertStates[7], 1);
	EXPECT_EQ(room->story().desert[kItem9Obtained], 1);
	room->execute(320, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(18, 4)});
}

TEST_F(DashwickDesertCarlaTest, HerGestureCoversHotspot4AndCounts) {
	auto room = start<Camp>(5160, story());
	ASSERT_TRUE(room);
	bool coveredSeen = false;
	// Steps up to 40000 frames of 20 ms, stopping once the gesture byte is set. On every frame,
	// region 2 must carry no hotspot exactly while Carla's state is 2 with her counter in 15..43,
	// and must carry hotspot 4 otherwise.
	for (int i = 0; i < 40000 && !room->story().desert[kGestureSeen]; ++i) {
		room->update(now += 20, 0, false);
		const bool gesture = room->carla().state() == 2 && room->carla().counter() >= 15 && room->carla().counter() <= 43;
		ASSERT_EQ(room->regionTable()[256 + 2], gesture ? 0 : 4) << i;
		coveredSeen = coveredSeen || gesture;
	}
	// At least one covered frame must come before the gesture counts as seen.
	EXPECT_TRUE(coveredSeen);
	EXPECT_EQ(room->story().desert[kGestureSeen], 1);
}

} // namespace
} // namespace Velmora
