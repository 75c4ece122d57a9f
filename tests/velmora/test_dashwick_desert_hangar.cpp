// The desert hangar (room 5100): the stud's table and clock, hotspot 12's
// switch, the camera held at the right end, the walk targets, the entry
// scene of sub-room 5101 with the wanderers, and item 9 handed to the stud.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;
using Hangar = Dashwick::Scene5100;

// Desert byte indices for the hangar. kStage takes the values 0, 1 and 2 in these tests, and
// kInside is 1 while the hero is in the interior.
const uint kDoor = 27, kItem21Stage = 28, kStage = 29, kInside = 30, kItem19Stage = 32, kTalkHeard = 35,
           kItem9Tried = 36;

/** A floor of the hangar's size: region 1 everywhere (floor code `code`), region 2 in the corner (hotspot). */
std::pair<Bytes, Bytes> hangarFloor(byte code, byte hotspot) {
	RegionMap map(1880, 700, 1);
	map.fill(0, 0, 10, 10, 2);
	RegionTable table;
	table.region(1, code, 0, 1, 3);
	table.region(2, code, hotspot, 1, 3);
	return {map.runs(), table.bytes};
}

class DashwickDesertHangarTest : public DashwickDesertRoomTest {
protected:
	// Chunk 5 is the door's patch at x 1500. Chunks 23/24 hold the interior floor (code 2) and
	// chunks 26/27 the stage-2 floor (code 3), so actorWalkZone tells which of them is loaded.
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		std::map<uint, Bytes> chunks = desertRoomChunks(5100);
		chunks[5] = pixelPatch(1500, 40, 0x0505);
		const auto inside = hangarFloor(2, 6), stage2 = hangarFloor(3, 12);
		chunks[23] = inside.first;
		chunks[24] = inside.second;
		chunks[26] = stage2.first;
		chunks[27] = stage2.second;
		Cues cues = cuesUpTo(28, 12);
		// Talk cues for stages 81, 94 and 95, the three speaker stages of the entry scene.
		const Cues talk = cuesOf({81, 94, 95}, 6);
		cues.insert(cues.end(), talk.begin(), talk.end());
		writeRoom(5100, chunks, cues, 12);
	}
	static DashwickRoomStory visited(const std::vector<std::pair<uint, uint8>> &bytes = {}) {
		DashwickRoomStory s;
		s.desertSpots[6] = 1;
		for (const auto &b : bytes)
			s.desert[b.first] = b.second;
		return s;
	}
};

// Speaker ids for line(): the stud and the visitor of the entry scene.
const uint8 kStud = 26, kVisitor = 28;

// studFrame rises one per tick from 0 to 55 and holds 55 through 75. It rises again to 92 at 112
// and holds to 129, then falls back symmetrically to 55 at 166, holds to 186 and falls to 52 at
// 189. It jumps to 99 at 190, reaches 150 at 241, and is still 150 at 259 and 300.
TEST(DashwickDesertHangarTables, TheStudTableCoversTheWholeCycle) {
	const struct {
		uint32 clock;
		uint8 frame;
	} cases[] = {{0, 0},    {54, 54},   {55, 55},   {75, 55},   {76, 56},   {111, 91},  {112, 92},
	             {129, 92}, {130, 91},  {165, 56},  {166, 55},  {186, 55},  {187, 54},  {189, 52},
	             {190, 99}, {240, 149}, {241, 150}, {259, 150}, {300, 150}};
	for (const auto &c : cases)
		EXPECT_EQ(Hangar::studFrame(c.clock), c.frame) << c.clock;
}

// In stage 0 or 1 outside, any asked x gives 856, the right end. In stage 2 or inside, the request
// is kept within 0..856: 300 stays 300, 5000 gives 856, and -20 gives 0.
TEST_F(DashwickDesertHangarTest, TheCameraStaysAtTheRightEndOutsideUntilTheStudHasMoved) {
	const struct {
		std::vector<std::pair<uint, uint8>> bytes;
		int asked, camera;
	} cases[] = {
	    {{}, 0, 856}, {{{kStage, 1}}, 300, 856}, {{{kStage, 2}}, 300, 300}, {{{kInside, 1}}, 300, 300},
	    {{{kStage, 2}}, 5000, 856}, {{{kInside, 1}}, -20, 0},
	};
	for (const auto &c : cases) {
		auto room = start<Hangar>(5100, visited(c.bytes));
		ASSERT_TRUE(room);
		room->setCameraX(c.asked);
		EXPECT_EQ(room->cameraX(), c.camera) << c.asked;
	}
}

// Outside in stage 0 the target's x moves to 1053 from 100 and to 1471 from 1800. In stage 2, 100
// becomes 141 and (600, 650) is left alone. Inside, (900, 500) becomes (253, 418) and the call
// returns true.
TEST_F(DashwickDesertHangarTest, WalkTargetsAndTheFloorUnderTheHero) {
	auto room = start<Hangar>(5100, visited());
	ASSERT_TRUE(room);
	const struct {
		uint8 stage, inside;
		Common::Point in, out;
		bool result;
	} cases[] = {
	    {0, 0, {100, 300}, {1053, 300}, false}, {0, 0, {1800, 500}, {1471, 500}, false},
	    {2, 0, {100, 300}, {141, 300}, false},  {2, 0, {600, 650}, {600, 650}, false},
	    {1, 1, {900, 500}, {253, 418}, true},
	};
	for (const auto &c : cases) {
		room->story().desert[kStage] = c.stage;
		room->story().desert[kInside] = c.inside;
		Common::Point p = c.in;
		EXPECT_EQ(room->adjustCustomWalkTargetToFloorMask(p), c.result);
		EXPECT_EQ(p, c.out);
	}
	room->story().desert[kStage] = 0;
	room->story().desert[kInside] = 0;
	play(*room, 300);
	EXPECT_EQ(room->actorWalkZone(), 1);
	// Beyond the room's edge the column has no floor.
	room->walkTo(Common::Point(-40, 403), 3, true);
	play(*room, 300);
	ASSERT_EQ(room->heroPosition().x, -40);
	EXPECT_EQ(room->actorWalkZone(), 0);
	const struct {
		Common::Point at;
		float height;
	} heights[] = {{{470, 449}, 385.0f}, {{470, 450}, 0.66801620f * 450 + 87.591095f}, {{900, 551}, 455.0f}};
	for (const auto &h : heights) {
		room->walkTo(h.at, 3, true);
		play(*room, 400);
		ASSERT_EQ(room->heroPosition(), h.at);
		EXPECT_FLOAT_EQ(room->actorHeight(), h.height);
	}
}

TEST_F(DashwickDesertHangarTest, TheStudsClockRunsItsCycleAndSwitchesHotspot12) {
	// Entered in stage 0 the clock starts at 130; with no lines of its own it never waits.
	auto room = start<Hangar>(5100, visited());
	ASSERT_TRUE(room);
	// Entering in stage 0 sets the clock to 130.
	EXPECT_EQ(room->studClock(), 130u);
	play(*room, 400); // the walk in: 8 s, 100 steps
	const uint32 at = room->studClock();
	EXPECT_EQ(at, 230u);
	play(*room, 1040); // 20.8 s: one whole cycle
	// 1040 steps bring the clock back to its earlier value, so after a whole cycle it starts over.
	EXPECT_EQ(room->studClock(), at);

	const struct {
		uint8 stage;
		uint32 clock;
		uint8 hotspot;
	} cases[] = {{0, 120, 12}, {0, 135, 12}, {0, 140, 14}, {0, 100, 14}, {0, 200, 14}, {1, 10, 12}, {2, 170, 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.stage << "/" << c.clock);
		auto r = start<Hangar>(5100, visited({{kStage, c.stage}}));
		ASSERT_TRUE(r);
		play(*r, 1);
		// The update after setStudClock makes the room derive region 2 from the new clock.
		r->setStudClock(c.clock);
		r->update(now += 1, 0, false);
		EXPECT_EQ(r->regionTable()[256 + 2], c.hotspot);
	}
	// Stage 1 holds the clock; stage 2 runs 161..251 and back.
	auto held = start<Hangar>(5100, visited({{kStage, 1}}));
	ASSERT_TRUE(held);
	play(*held, 1);
	held->setStudClock(10);
	play(*held, 200);
	EXPECT_EQ(held->studClock(), 10u);
	// While stage 1 holds the clock, the room does not allow saving.
	EXPECT_FALSE(held->canSave());
	auto moved = start<Hangar>(5100, visited({{kStage, 2}}));
	ASSERT_TRUE(moved);
	// Over 600 single steps, the stage-2 clock never leaves 161..251.
	for (int i = 0; i < 600; ++i) {
		play(*moved, 1);
		ASSERT_GE(moved->studClock(), 161u);
		ASSERT_LE(moved->studClock(), 251u);
	}
}

TEST_F(DashwickDesertHangarTest, TheEntrySceneLeavesTheWanderersWhoSendTheHeroOutAfterFiveSegments) {
	for (bool heard : {false, true}) {
		SCOPED_TRACE(heard);
		auto room = start<Hangar>(5101, visited({{kTalkHeard, (uint8)heard}}));
		ASSERT_TRUE(room);
		EXPECT_TRUE(room->entryScene());
		EXPECT_EQ(room->story().desert[kInside], 1);
		EXPECT_EQ(room->heroPosition(), Common::Point(253, 418));
		std::vector<std::string> said;
		// Steps one frame at a time until both the entry scene and any speech have ended,
		// collecting each line.
		for (int i = 0; i < 3000 && (room->entryScene() || room->speaking()); ++i) {
			const std::vector<std::string> more = talk(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		const std::vector<std::string> first = {line(94, 0, kStud),    line(95, 0, kVisitor), line(81, 0),
		                                        line(95, 1, kVisitor), line(94, 1, kStud),    line(81, 1),
		                                        line(95, 2, kVisitor), line(94, 2, kStud),    line(95, 3, kVisitor),
		                                        line(94, 3, kStud),    line(95, 4, kVisitor), line(94, 4, kStud),
		                                        line(14, 0)};
		const std::vector<std::string> again = {line(95, 5, kVisitor), line(94, 5, kStud), line(95, 6, kVisitor),
		                                        line(94, 6, kStud), line(14, 0)};
		EXPECT_EQ(said, heard ? again : first);
		EXPECT_EQ(room->story().desert[kStage], 1);
		EXPECT_EQ(room->story().desert[kTalkHeard], 1);
		EXPECT_TRUE(room->wanderActive());
		EXPECT_FALSE(room->canSave());

		// Five segments later the hero is sent out of the hangar and the stud returns.
		said = talk(*room, 3000);
		ASSERT_FALSE(said.empty());
		// The last two lines are 13,2 then 13,1. The hero is back outside at (1322, 339), with
		// kStage and kInside reset to 0 after five wander segments.
		EXPECT_EQ(said[said.size() - 2], line(13, 2));
		EXPECT_EQ(said.back(), line(13, 1));
		EXPECT_EQ(room->wanderCount(), 5);
		EXPECT_EQ(room->story().desert[kStage], 0);
		EXPECT_EQ(room->story().desert[kInside], 0);
		EXPECT_EQ(room->heroPosition(), Common::Point(1322, 339));
	}
}

TEST_F(DashwickDesertHangarTest, TheOpenInventoryPanelHoldsTheStudAndTheWanderers) {
	// Steps the room at 20 ms per frame with the last update argument true, which these tests
	// treat as the inventory panel being open.
	const auto held = [this](DashwickRoomScene &room, int frames) {
		for (int i = 0; i < frames; ++i)
			room.update(now += 20, 0, true);
	};
	// Stage 0: the stud's clock stands while the panel is open and runs on once it closes.
	auto room = start<Hangar>(5100, visited());
	ASSERT_TRUE(room);
	play(*room, 400);
	const uint32 clock = room->studClock();
	held(*room, 100);
	EXPECT_EQ(room->studClock(), clock) << "2 s with the panel open";
	play(*room, 10);
	EXPECT_NE(room->studClock(), clock);

	// Stage 1: the wanderers stand too, and never send the hero out while the panel is open.
	auto inside = start<Hangar>(5101, visited({{kTalkHeard, 1}}));
	ASSERT_TRUE(inside);
	for (int i = 0; i < 3000 && (inside->entryScene() || inside->speaking()); ++i)
		talk(*inside, 1);
	ASSERT_TRUE(inside->wanderActive());
	const uint8 frame = inside->wanderFrame(), count = inside->wanderCount();
	// 1000 frames, 20 s with the panel open, must change neither the wander frame nor the count,
	// and must not send the hero out.
	held(*inside, 1000);
	EXPECT_EQ(inside->wanderFrame(), frame) << "20 s with the panel open";
	EXPECT_EQ(inside->wanderCount(), count);
	EXPECT_EQ(inside->story().desert[kInside], 1);
	EXPECT_EQ(inside->nextRoom, 0);
}

TEST_F(DashwickDesertHangarTest, Item9RefusedInStage0AndTakenInStage1OpensTheDoorForThePlan) {
	inventory.add(9, false);
	auto refused = start<Hangar>(5100, visited());
	ASSERT_TRUE(refused);
	play(*refused, 400);
	refused->execute(328, true);
	EXPECT_EQ(play(*refused, 50), std::vector<std::string>{stageLine(9, 0)});
	EXPECT_EQ(refused->story().desert[kItem9Tried], 1);
	auto done = start<Hangar>(5100, visited({{kStage, 2}}));
	ASSERT_TRUE(done);
	play(*done, 400);
	done->execute(328, true);
	// In stage 2 the same action says nothing.
	EXPECT_TRUE(play(*done, 50).empty());

	auto room = start<Hangar>(5100, visited({{kStage, 1}, {kInside, 1}, {kTalkHeard, 1}}));
	ASSERT_TRUE(room);
	// In stage 1 inside with the talk heard, item 9 is taken. The stage and the door byte become
	// 2, the hero leaves the interior to (1259, 354), desertStates[11] becomes 1 and item 23 is
	// given.
	room->execute(328, true);
	const std::vector<std::string> said = talk(*room, 6000);
	const std::vector<std::string> expected = {line(9, 1), line(9, 2),       line(9, 3), line(9, 4), line(12, 6, kStud),
	                                           line(9, 5), line(12, 5, kStud), line(9, 6), line(9, 7)};
	ASSERT_GE(said.size(), expected.size());
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + expected.size()), expected);
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_EQ(room->story().desert[kStage], 2);
	EXPECT_EQ(room->story().desert[kDoor], 2);
	EXPECT_EQ(room->story().desert[kInside], 0);
	EXPECT_EQ(inventory.desertStates[11], 1);
	EXPECT_TRUE(inventory.contains(23));
	EXPECT_EQ(room->heroPosition(), Common::Point(1259, 354));
	// The stage-2 floor without the stud's hotspot; the door's patch shows.
	EXPECT_EQ(room->actorWalkZone(), 3);
	// Region 2 carries no hotspot in stage 2, even though chunk 27 names hotspot 12.
	EXPECT_EQ(room->regionTable()[256 + 2], 0);
	room->setCameraX(856);
	room->draw();
	// With the camera at 856, the door patch at world x 1500 appears at screen x 1500 - 856 = 644.
	EXPECT_EQ(room->screen().getPixel(1500 - 856, DashwickRoomScene::kViewTop + 40), 0x0505u);
}

TEST_F(DashwickDesertHangarTest, TheHangarsItemsAndItsDoor) {
	inventory.add(2, false);
	auto room = start<Hangar>(5100, visited());
	ASSERT_TRUE(room);
	play(*room, 400);
	// Item 2 on the object: the remark of hotspot 5 comes first when it was never heard.
	room->execute(327, true);
	EXPECT_EQ(play(*room, 600), (std::vector<std::string>{stageLine(15, 1), stageLine(17, 0), stageLine(17, 1)}));
	EXPECT_EQ(room->story().desert[kItem21Stage], 1);
	room->execute(327, true);
	EXPECT_EQ(play(*room, 50), std::vector<std::string>{stageLine(17, 2)});
	// After the two uses of item 2 set kItem21Stage to 1, action 314 takes item 21 and moves the
	// byte to 2.
	room->execute(314, true);
	play(*room, 100);
	EXPECT_TRUE(inventory.contains(21));
	EXPECT_EQ(room->story().desert[kItem21Stage], 2);

	// The door: looked at, then entered; inside, item 19 and the way out.
	EXPECT_EQ(room->actionCursor(2), 0);
	room->execute(303, true);
	play(*room, 600);
	EXPECT_EQ(room->story().desert[kDoor], 1);
	// Looking at the door sets kDoor to 1, which turns hotspot 2's cursor from 0 to 4 and its
	// caption to "enter".
	EXPECT_EQ(room->actionCursor(2), 4);
	EXPECT_STREQ(room->actionCaptionVariant(2, false, 0), "enter");
	room->execute(304, true);
	play(*room, 600);
	EXPECT_EQ(room->story().desert[kInside], 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(253, 418));
	EXPECT_EQ(room->actorWalkZone(), 2); // the interior's floor
	// Action 306 inside gives item 19, sets kItem19Stage to 2 and desertStates[0] to 1; action 325
	// then leads out to (1348, 332).
	room->execute(306, true);
	const std::vector<std::string> said = talk(*room, 800);
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 4),
	          (std::vector<std::string>{line(10, 0), line(11, 0), line(11, 1), line(12, 0, kStud)}));
	EXPECT_TRUE(inventory.contains(19));
	EXPECT_EQ(room->story().desert[kItem19Stage], 2);
	EXPECT_EQ(inventory.desertStates[0], 1);
	room->execute(325, true);
	play(*room, 600);
	EXPECT_EQ(room->story().desert[kInside], 0);
	EXPECT_EQ(room->heroPosition(), Common::Point(1348, 332));
}

TEST_F(DashwickDesertHangarTest, ADamagedFloorRefusesTheRoomOrStopsTheWayIn) {
	// The interior's floor cut short: the room is refused when the hero stands inside...
	std::map<uint, Bytes> chunks = desertRoomChunks(5100);
	// Chunk 23, the interior floor, is cut to three bytes and written with writeArchive.
	chunks[23] = Bytes{1, 2, 3};
	writeArchive(5100, chunks, 12);
	EXPECT_FALSE(start<Hangar>(5100, visited({{kInside, 1}})));
	// ...and the way in is a fatal error outside.
	auto room = start<Hangar>(5100, visited());
	ASSERT_TRUE(room);
	std::string failure;
	try {
		// Action 404 is the way in. Loading the damaged interior floor throws Common::FatalError,
		// whose message is kept for the comparison below.
		room->execute(404, true);
	} catch (const Common::FatalError &e) {
		failure = e.what();
	}
	EXPECT_EQ(failure, "Cannot load Dashwick hangar interior");
}

} // namespace
} // namespace Velmora
