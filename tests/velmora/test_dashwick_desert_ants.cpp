// Desert spot 5 (room 5080): the walk targets kept off the rocks, the swing
// and the walker, and the ants sequence of item 6 that changes the floor,
// the picture and the hotspots for good and leaves item 5.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Ants = Dashwick::Scene5080;

const uint kAntsDone = 17, kItem5Stage = 18;

/** The floor after the ants: region 3 (hotspot 12) and region 4 (hotspot 5) in the top corner. */
std::pair<Bytes, Bytes> floorAfterTheAnts() {
	RegionMap map(1432, 600, 1);
	map.fill(0, 0, 10, 10, 3);
	map.fill(20, 0, 30, 10, 4);
	RegionTable table;
	table.region(1, 1, 0, 1, 3);
	table.region(3, 1, 12, 1, 3);
	table.region(4, 1, 5, 1, 3);
	return {map.runs(), table.bytes};
}

class DashwickDesertAntsTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		writeAnts(chunks());
	}
	static std::map<uint, Bytes> chunks() {
		std::map<uint, Bytes> out = desertRoomChunks(5080);
		const auto floor = floorAfterTheAnts();
		out[4] = floor.first;
		out[5] = floor.second;
		out[6] = pixelPatch(0, 0, 0x0606);
		out[7] = pixelPatch(50, 40, 0x0707);
		out[8] = pixelPatch(50, 40, 0x0808);
		out[21] = pixelPatch(60, 40, 0x2121);
		return out;
	}
	void writeAnts(const std::map<uint, Bytes> &chunks) {
		Cues cues = cuesUpTo(21, 4);
		writeRoom(5080, chunks, cues, 6);
	}
	static DashwickRoomStory visited(uint8 antsDone = 0, uint8 item5Stage = 0) {
		DashwickRoomStory s;
		s.desertSpots[5] = 1;
		s.desert[kAntsDone] = antsDone;
		s.desert[kItem5Stage] = item5Stage;
		return s;
	}
	static uint32 pixel(DashwickRoomScene &room, int x, int y) {
		room.setCameraX(0);
		room.draw();
		return room.screen().getPixel(x, DashwickRoomScene::kViewTop + y);
	}
};

TEST_F(DashwickDesertAntsTest, WalkTargetsKeepOffTheRocks) {
	auto room = start<Ants>(5080, visited());
	ASSERT_TRUE(room);
	const struct {
		Common::Point in, out;
	} cases[] = {
	    {{700, 400}, {683, 400}}, {{760, 400}, {766, 400}}, {{1200, 300}, {1133, 300}}, {{724, 375}, {683, 375}},
	    {{725, 375}, {766, 375}}, {{700, 374}, {700, 374}}, {{683, 500}, {683, 500}}, {{1132, 500}, {1132, 500}},
	};
	for (const auto &c : cases) {
		Common::Point p = c.in;
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
	}
}

TEST_F(DashwickDesertAntsTest, TheSwingTurnsAtItsAmplitudeAndTheWalkerPacesBackAndForth) {
	auto room = start<Ants>(5080, visited());
	ASSERT_TRUE(room);
	const struct {
		uint8 frame, amplitude;
		bool back, pause;
		std::vector<uint8> frames;
	} cases[] = {
	    {9, 3, false, true, {10, 11, 12, 13, 13, 14, 14}}, // a pause before the top, then the turn
	    {0, 12, false, false, {1, 2, 3}},
	    {22, 12, false, true, {23, 23}},                    // wide swings do not pause
	    {10, 3, true, true, {10, 9, 9}},                    // a pause before the bottom, then the turn
	    {1, 12, true, true, {0, 0, 1}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.frame << "/" << (int)c.amplitude);
		room->setSwing(c.frame, c.amplitude, c.back, c.pause);
		std::vector<uint8> frames;
		for (size_t i = 0; i < c.frames.size(); ++i) {
			room->stepAmbientMotion();
			frames.push_back(room->swingFrame());
		}
		EXPECT_EQ(frames, c.frames);
	}
	// Whatever amplitudes the random source picks, the swing stays within its 24 frames.
	room->setSwing(11, 5, false, true);
	for (int i = 0; i < 2000; ++i) {
		room->stepAmbientMotion();
		ASSERT_LT(room->swingFrame(), 24);
		ASSERT_GE(room->swingAmplitude(), 3);
		ASSERT_LE(room->swingAmplitude(), 12);
	}
	// The walker: 0..46 and back down over 92 steps.
	std::vector<uint8> walker;
	for (int i = 0; i < 92; ++i) {
		walker.push_back(room->walkerFrame());
		room->stepAmbientMotion();
	}
	EXPECT_EQ(*std::max_element(walker.begin(), walker.end()), 46);
	EXPECT_EQ(room->walkerFrame(), walker.front());
	for (int i = 0; i < 2000; ++i) {
		room->stepAmbientMotion();
		for (uint a = 0; a < Ants::kAmbientAnimations; ++a)
			ASSERT_LT(room->ambientFrame(a), 800u);
	}
}

TEST_F(DashwickDesertAntsTest, Item6WithoutItsFlagsIsRefused) {
	const struct {
		uint8 flag0, flag1;
		std::string said;
	} cases[] = {{0, 3, DashwickFixtures::remarkText(3, 0)}, {1, 2, DashwickFixtures::remarkText(17, 0)},
	             {1, 4, DashwickFixtures::remarkText(17, 0)}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.said);
		inventory.desertStates[0] = c.flag0;
		inventory.desertStates[1] = c.flag1;
		auto room = start<Ants>(5080, visited());
		ASSERT_TRUE(room);
		play(*room, 400); // the walk in
		room->execute(326, true);
		EXPECT_EQ(play(*room, 100), std::vector<std::string>{c.said});
		EXPECT_EQ(room->animationAction(), 0);
		EXPECT_EQ(room->story().desert[kAntsDone], 0);
	}
}

TEST_F(DashwickDesertAntsTest, TheAntsChangeTheSpotForGoodAndLeaveItem5) {
	inventory.desertStates[0] = 1;
	inventory.desertStates[1] = 3;
	auto room = start<Ants>(5080);
	ASSERT_TRUE(room);
	EXPECT_EQ(talk(*room, 400), std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->heroPosition(), Common::Point(128, 526));
	EXPECT_EQ(pixel(*room, 60, 40), 0x2121u); // the cover
	EXPECT_EQ(room->regionTable()[256 + 3], 0);

	room->execute(326, true);
	EXPECT_EQ(room->animationAction(), 326);
	std::vector<std::string> said;
	uint32 waitStart = 0, waited = 0;
	for (int i = 0; i < 3000 && said.size() < 5; ++i) {
		if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			if (said.size() == 2)
				waitStart = now;
			if (said.size() == 3)
				waited = now - waitStart;
			if (said.size() == 4) {
				EXPECT_EQ(room->antsFrame(), 132);
			}
			room->skipSpeech();
		}
		room->update(now += 20, 0, false);
	}
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(21, 0), stageLine(21, 1), stageLine(21, 2), stageLine(21, 3),
	                                          stageLine(21, 4)}));
	EXPECT_GE(waited, 4000u);
	EXPECT_EQ(room->story().desert[kAntsDone], 1);
	EXPECT_EQ(room->story().desert[kItem5Stage], 1);
	EXPECT_EQ(inventory.desertStates[1], 4);
	EXPECT_EQ(room->heroPosition(), Common::Point(301, 478));
	// The other floor: its hotspot 12 is item 5's place now; the cover is gone and patch 7 shows.
	EXPECT_EQ(room->regionTable()[256 + 3], 5);
	EXPECT_EQ(room->hotspotName(3), room->DashwickRoomScene::hotspotName(12));
	EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), "open");
	EXPECT_EQ(pixel(*room, 50, 40), 0x0707u);
	EXPECT_NE(pixel(*room, 60, 40), 0x2121u);

	room->execute(309, true);
	EXPECT_EQ(play(*room, 100), std::vector<std::string>{stageLine(8, 0)});
	EXPECT_TRUE(inventory.contains(5));
	EXPECT_EQ(room->story().desert[kItem5Stage], 2);
	EXPECT_EQ(room->regionTable()[256 + 3], 0);
	EXPECT_EQ(room->regionTable()[256 + 4], 3);
	EXPECT_EQ(pixel(*room, 50, 40), 0x0808u);
}

TEST_F(DashwickDesertAntsTest, MissingOrWrongChunksRefuseTheRoom) {
	const struct {
		uint chunk;
		Bytes bytes;
		uint8 antsDone;
	} cases[] = {
	    {6, Bytes{1, 0, 9}, 0},           // a parallax patch cut short
	    {21, Bytes{}, 0},                 // no cover
	    {18, emptyAnimation(700), 0},     // an ambient animation of the wrong size
	    {15, emptyAnimation(3), 0},       // the swing
	    {13, Bytes{5}, 0},                // a foreground layer
	    {4, Bytes{1, 2, 3}, 1},           // the floor after the ants
	    {7, Bytes{}, 1},                  // patch 7 while item 5 lies ready
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.chunk);
		std::map<uint, Bytes> damaged = chunks();
		damaged[c.chunk] = c.bytes;
		writeAnts(damaged);
		EXPECT_FALSE(start<Ants>(5080, visited(c.antsDone, 1)));
	}
}

} // namespace
} // namespace Velmora
