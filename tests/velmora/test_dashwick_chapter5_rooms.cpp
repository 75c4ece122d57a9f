// The rooms of chapter 5: the first room with its finds and its way on,
// the climbing room with Gina, the descent, the crypt and the side chamber.

#include "dashwick_town_fixture.h"

#include "dashwick_hero_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene7010;
using Dashwick::Scene7020;
using Dashwick::Scene7030;
using Dashwick::Scene7040;
using Dashwick::Scene7050;

/** Clicks the top-left square of the room with the use verb and no item, as the interface hands a click over. */
void useCorner(DashwickRoomScene &room) {
	// The camera goes to 0 first so the screen point lands on the room's own top-left square,
	// whatever the camera was left at by the room's entry.
	room.setCameraX(0);
	// Screen rows start at kViewTop, so this is row 5 of the room view; in the first room that
	// square is inside the 10 by 10 bones region, hotspot 2.
	room.click(Common::Point(5, DashwickRoomScene::kViewTop + 5), kDashwickVerbUse, 0);
}

// --- Room 7010 --------------------------------------------------------------------------

const uint kOpeningSeen = 0;
// Each constant is an index into the story's chapter5 bytes; the tests set these bytes before
// entry and read them back after each step.
const uint kHotspot6Stage = 2;
const uint kFindStage = 3;
const uint kBoneTaken = 4;

// Room 7010 on small built chunks; enter() starts past the opening film, and run() executes one
// action and returns every line said until the room settles.
class FirstRoomTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		// Written in SetUp, so each test's start finds the room's chunks already in place.
		writeRoom(7010, chunks());
	}
	static std::map<uint, Bytes> chunks() {
		// Chunks 4 to 10 become empty animations of the paired sizes; the room needs them present
		// to load.
		std::map<uint, Bytes> out = emptyAnimations({{4, 50}, {5, 2}, {6, 45}, {7, 54}, {8, 1}, {9, 200}, {10, 56}});
		out[11] = Bytes{0, 0};
		// Patches 12 to 14 each use their own chunk number for all three arguments, so each one is
		// told apart by its value.
		for (uint patch : {12, 13, 14})
			out[patch] = pixelPatch((uint16)patch, 1, (uint16)patch);
		// The floor: rows 300 to 500 only; the bones (hotspot 2) in the top-left corner.
		RegionMap map(1400, 760, 0);
		map.fill(0, 300, 1400, 500, 1);
		map.fill(0, 0, 10, 10, 2);
		// Region 1 is the floor fill and region 2 the bones square; the two entries differ only in
		// their third value, 0 against 2.
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		table.region(2, 1, 2, 1, 3);
		// Chunk 1 holds the region map as runs and chunk 2 the region table, the two pieces the
		// room reads its floor and hotspots from.
		out[1] = map.runs();
		out[2] = table.bytes;
		return out;
	}
	std::unique_ptr<Scene7010> enter(DashwickRoomStory story = DashwickRoomStory()) {
		// Marking the opening as seen keeps the film from being requested; a fresh entry with no
		// film files throws, as the first test shows.
		story.chapter5[kOpeningSeen] = 1;
		auto room = start<Scene7010>(7010, story);
		// On a failed start the null pointer is returned unsettled, so each test's ASSERT_TRUE
		// stops it.
		if (room)
			settle(*room);
		return room;
	}
	std::vector<std::string> run(DashwickRoomScene &room, uint16 action) {
		// Passing true runs the action as though it were chosen now; settle() then plays until the
		// room is idle and collects the lines.
		room.execute(action, true);
		return settle(room);
	}
};

TEST_F(FirstRoomTest, TheOpeningFilmPlaysOnTheFirstEntryOnly) {
	std::string failure;
	// A story with nothing set requests the opening film, and with no film files written the load
	// fails with a FatalError naming the file.
	try {
		start<Scene7010>(7010);
	} catch (const Common::FatalError &e) {
		failure = e.what(); // no film files here: the request shows which film
	}
	EXPECT_EQ(failure, "Cannot load Dashwick film DATAVG01.001");
	// With the opening marked seen, no film plays on entry.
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
	// The second find gives item 15 and jumps the stage from 1 straight to 3.
	EXPECT_EQ(room->story().chapter5[kFindStage], 3);
	// With item 15 in the bag, action 304 gives a bone, item 14, and sets the bone-taken byte.
	EXPECT_EQ(run(*room, 304), (std::vector<std::string>{stageLine(4, 1), stageLine(4, 2)}));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(room->story().chapter5[kBoneTaken], 1);
	EXPECT_EQ(run(*room, 315), std::vector<std::string>{stageLine(13, 0)}); // 14 and 15 not combined
	// With the inventory's chapter5State at 1, the same action now gives item 16.
	inventory.chapter5State = 1;
	EXPECT_EQ(run(*room, 315), (std::vector<std::string>{stageLine(13, 1), stageLine(13, 2)}));
	EXPECT_TRUE(inventory.contains(16));
	// Action 316 uses item 16 up and moves hotspot 6 to stage 2.
	EXPECT_EQ(run(*room, 316), (std::vector<std::string>{stageLine(14, 0), stageLine(14, 1)}));
	EXPECT_FALSE(inventory.contains(16));
	EXPECT_EQ(room->story().chapter5[kHotspot6Stage], 2);
	// At stage 2 hotspot 6 is approached at (1180, 308), whatever point is passed in.
	EXPECT_EQ(room->customizeSceneActionPosition(6, 6, Common::Point(1, 1)), Common::Point(1180, 308));
	inventory.add(6, false);
	EXPECT_EQ(run(*room, 317), (std::vector<std::string>{stageLine(15, 0), stageLine(15, 1)}));
	// Three played frames pass before the room change is requested: item 6 is gone, the next room
	// is 7020 and the camera is at y 160.
	play(*room, 3);
	EXPECT_FALSE(inventory.contains(6));
	EXPECT_EQ(room->nextRoom, 7020);
	EXPECT_EQ(room->cameraY(), 160);
}

TEST_F(FirstRoomTest, ABoneIsTakenByUsingTheBonesWithItem15InTheBag) {
	// The interface puts a held item down before the room gets a click, so a
	// plain use of the bones is the way to them once item 15 has been found.
	const struct {
		uint8 find, boneTaken;
		std::vector<std::string> said;
		bool walks, bone;
	} cases[] = {
	    {0, 0, {stageLine(4, 0)}, false, false},
	    {3, 0, {stageLine(4, 1), stageLine(4, 2)}, true, true},
	    {3, 1, {stageLine(4, 3)}, true, false},
	};
	// Each case starts a fresh room from its own story, so nothing carries over between cases.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "find stage " << (int)c.find << ", bone taken " << (int)c.boneTaken);
		DashwickRoomStory story;
		story.chapter5[kFindStage] = c.find;
		story.chapter5[kBoneTaken] = c.boneTaken;
		auto room = enter(story);
		ASSERT_TRUE(room);
		// Item 15 is in the bag only in the stage-3 cases, the state the second find leaves.
		if (c.find == 3)
			inventory.add(15, false);
		useCorner(*room);
		EXPECT_EQ(settle(*room), c.said);
		// The hero walks to the bones at (249, 411) in both stage-3 cases, even when a bone was
		// already taken; at stage 0 he only remarks where he stands.
		EXPECT_EQ(room->heroPosition() == Common::Point(249, 411), c.walks);
		EXPECT_EQ(inventory.contains(14), c.bone);
		// The bone byte ends at 1 if it already was or if this click gave the bone; for example,
		// find 3 with bone taken 0 gives item 14 and the byte goes 0 to 1.
		EXPECT_EQ(room->story().chapter5[kBoneTaken], c.boneTaken || c.bone ? 1 : 0);
	}
}

TEST_F(FirstRoomTest, Item6TooEarlyOnlyGetsARemark) {
	auto room = enter();
	ASSERT_TRUE(room);
	inventory.add(6, false);
	// Using item 6 on the way on before the finds only gives remark 1/2, and the item stays in the
	// bag.
	EXPECT_EQ(run(*room, 317), std::vector<std::string>{DashwickFixtures::remarkText(1, 2)});
	EXPECT_TRUE(inventory.contains(6));
}

// The floor in the map is rows 300 to 499, because the fill ends before row 500, so each target
// here is moved onto it.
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
		// Each case returns true. Worked: (500, 100) moves down to row 300 and (500, 550) up to
		// row 499; (1300, 400) stops at x 1180; (100, 700) ends at (189, 499).
		EXPECT_TRUE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
	}
}

// applyCustomHotspotState rewrites hotspot values by the find stage and hotspot 6's stage.
TEST_F(FirstRoomTest, TheHotspotMapFollowsTheFinds) {
	const struct {
		uint8 find, stage6;
		std::vector<std::pair<byte, byte>> values;
	} cases[] = {
	    {0, 0, {{6, 6}, {7, 0}, {8, 8}, {9, 8}, {11, 4}}},
	    {1, 1, {{6, 0}, {8, 0}, {9, 9}, {11, 4}}},
	    {3, 2, {{9, 0}, {11, 6}}},
	};
	// At find 0, 7 becomes 0, 9 becomes 8 and 11 becomes 4. At find 1, 6 and 8 clear and 9 stays.
	// At find 3, 9 clears and 11 becomes 6.
	for (const auto &c : cases) {
		DashwickRoomStory story;
		story.chapter5[kFindStage] = c.find;
		story.chapter5[kHotspot6Stage] = c.stage6;
		auto room = enter(story);
		ASSERT_TRUE(room);
		for (const auto &v : c.values) {
			// Table byte 256 + 40 is the probe: it is set to a hotspot number, the rewrite runs,
			// and the byte is read back.
			room->regionTable()[256 + 40] = v.first;
			room->applyCustomHotspotState();
			EXPECT_EQ(room->regionTable()[256 + 40], v.second) << (int)c.find << ": " << (int)v.first;
		}
	}
}

// --- Room 7020 --------------------------------------------------------------------------

const uint kEntered = 6;
// More chapter-5 byte indices, for the climbing room: the entry mark, the current level, the
// rope's stage, Gina's release and the crypt visit.
const uint kLevel = 7;
const uint kRopeStage = 8;
const uint kGinaFree = 9;
const uint kCryptVisited = 10;

// Room 7020, entered as 7021; enter() fixes the level after the entry settles, and each test then
// drives routes, the rope or the splint.
class ClimbingRoomTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(7020, chunks());
	}
	static std::map<uint, Bytes> chunks() {
		// Ten empty animations of the paired sizes and two small patches; chunk 12's 151 entries
		// are what Gina's idle needs, as the damaged-chunk test shows.
		std::map<uint, Bytes> out = emptyAnimations({{4, 1},  {5, 55}, {6, 40},  {7, 151}, {8, 32},
		                                            {9, 91}, {10, 43}, {11, 34}, {12, 151}, {15, 18}});
		out[13] = pixelPatch(1, 1, 1);
		out[14] = pixelPatch(2, 2, 2);
		return out;
	}
	std::unique_ptr<Scene7020> enter(uint8 level = 0, uint8 rope = 0, uint8 crypt = 0) {
		DashwickRoomStory story;
		story.chapter5[kEntered] = 1;
		story.chapter5[kRopeStage] = rope;
		story.chapter5[kCryptVisited] = crypt;
		// The room is loaded by entry number 7021 from the archive written for 7020.
		auto room = start<Scene7020>(7021, story);
		if (!room)
			return nullptr;
		settle(*room);
		// The level is written after settling, so the entry cannot reset it; updateMaps then
		// brings the room's maps in line with the new level.
		room->story().chapter5[kLevel] = level;
		room->updateMaps();
		return room;
	}
	std::vector<std::string> run(DashwickRoomScene &room, uint16 action) {
		room.execute(action, true);
		return settle(room);
	}
};

// Each route starts from its level and standing point and must end on the target level, at the end
// point and facing, with no route still running.
TEST_F(ClimbingRoomTest, RoutesChangeLevelsAndEndWhereTheyShould) {
	const struct {
		uint16 action;
		uint8 from;
		Common::Point at; ///< where the hero stands before
		uint8 to;
		Common::Point end;
		uint8 facing;
	} cases[] = {
	    {311, 0, {128, 501}, 1, {188, 436}, 3}, {314, 1, {188, 436}, 0, {85, 523}, 5},
	    {315, 1, {233, 440}, 2, {325, 319}, 3}, {317, 2, {275, 315}, 3, {391, 302}, 3},
	    {318, 2, {302, 317}, 0, {85, 523}, 5},  {319, 2, {325, 319}, 1, {233, 440}, 3},
	    {321, 3, {352, 308}, 2, {275, 315}, 3}, {322, 3, {448, 294}, 4, {817, 334}, 4},
	    {309, 4, {609, 291}, 0, {85, 523}, 5},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		auto room = enter(c.from);
		ASSERT_TRUE(room);
		// The hero is put at the case's start point on its level, so the route starts from a known
		// place.
		room->placeHero(c.at, c.from, 3);
		run(*room, c.action);
		EXPECT_EQ(room->level(), c.to);
		EXPECT_EQ(room->heroPosition(), c.end);
		EXPECT_EQ(room->heroFacing(), c.facing);
		EXPECT_FALSE(room->routeRunning());
		// Only level 4 shows the view with no vertical offset; every other level shifts it by 200.
		EXPECT_EQ(room->sceneViewportYOffset(), c.to == 4 ? 0 : 200);
		// The click path plays only on level 0, the floor level.
		EXPECT_EQ(room->shouldPlayGameplayClickPath(), c.to == 0);
	}
}

TEST_F(ClimbingRoomTest, TheRopeIsPulledFromTheTopLevelAndGivesItem12) {
	auto low = enter(1);
	ASSERT_TRUE(low);
	// From level 1 the rope cannot be pulled: one line, 14/0, and the rope stage stays 0.
	EXPECT_EQ(run(*low, 327), std::vector<std::string>{stageLine(14, 0)});
	EXPECT_EQ(low->story().chapter5[kRopeStage], 0);

	auto room = enter(4);
	ASSERT_TRUE(room);
	room->placeHero(Common::Point(817, 334), 4, 4);
	// On the top level hotspot 4 stays while the rope hangs.
	room->regionTable()[256 + 40] = 4;
	// On level 4, while the rope hangs, the rewrite keeps value 4.
	room->applyCustomHotspotState();
	EXPECT_EQ(room->regionTable()[256 + 40], 4);
	// Pulling the rope says 14/1 to 14/4, sets the rope stage to 2, gives item 12 and brings the
	// hero down to level 0 at (793, 738).
	EXPECT_EQ(run(*room, 327), (std::vector<std::string>{stageLine(14, 1), stageLine(14, 2), stageLine(14, 3),
	                                                       stageLine(14, 4)}));
	EXPECT_EQ(room->story().chapter5[kRopeStage], 2);
	EXPECT_TRUE(inventory.contains(12));
	EXPECT_EQ(room->level(), 0);
	EXPECT_EQ(room->heroPosition(), Common::Point(793, 738));
	// With the rope pulled, the same probe now clears 4 to 0.
	room->regionTable()[256 + 40] = 4;
	room->applyCustomHotspotState();
	EXPECT_EQ(room->regionTable()[256 + 40], 0);
}

TEST_F(ClimbingRoomTest, TheSplintFreesGinaAfterTheCryptAndEndsTheChapter) {
	const struct {
		const char *name;
		bool item12, crypt;
		std::vector<std::string> said;
	} refusals[] = {
	    {"without item 12", false, true, {stageLine(16, 0)}},
	    {"before the crypt", true, false, {stageLine(16, 13)}},
	};
	// Either missing condition only gets a refusal line: 16/0 without item 12, 16/13 before the
	// crypt; Gina stays bound.
	for (const auto &c : refusals) {
		SCOPED_TRACE(c.name);
		auto room = enter(0, 2, c.crypt);
		ASSERT_TRUE(room);
		if (c.item12)
			inventory.add(12, false);
		inventory.add(13, false);
		EXPECT_EQ(run(*room, 329), c.said);
		EXPECT_EQ(room->story().chapter5[kGinaFree], 0);
	}
	auto room = enter(0, 2, 1);
	ASSERT_TRUE(room);
	inventory.add(12, false);
	inventory.add(13, false);
	std::string failure;
	std::vector<std::string> said;
	try {
		// The ending film is requested and fails with no film files, so the loop collects lines
		// frame by frame until the throw.
		room->execute(331, true); // item 12 with item 13 carried
		// The 3000-frame bound keeps the loop finite if no film ever starts.
		for (int i = 0; i < 3000 && !room->playingVideo(); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
	} catch (const Common::FatalError &e) {
		failure = e.what();
	}
	EXPECT_EQ(failure, "Cannot load Dashwick film DATAVG04.001");
	// Gina's byte is already set when the film is requested, so the release is kept even though
	// the film fails.
	EXPECT_EQ(room->story().chapter5[kGinaFree], 1);
	ASSERT_GE(said.size(), 3u);
	EXPECT_EQ(said[0], stageLine(16, 1));
	EXPECT_EQ(said[1], stageLine(16, 2)); // Gina, during the splint
	EXPECT_EQ(said.back(), stageLine(16, 10));

	// A second room stands in the state after the film: Gina freed, and the film ended by hand.
	auto freed = enter(0, 2, 1);
	ASSERT_TRUE(freed);
	freed->story().chapter5[kGinaFree] = 1;
	freed->finishCustomFilm();
	play(*freed, 2);
	// Two frames after the film ends, the room asks for room 8092.
	EXPECT_EQ(freed->nextRoom, 8092);
}

TEST_F(ClimbingRoomTest, HeightsByLevelAndPlace) {
	auto room = enter(4);
	ASSERT_TRUE(room);
	room->placeHero(Common::Point(609, 291), 4, 3);
	// Route 309 brings the hero from level 4 down to level 0.
	run(*room, 309); // to level 0 at (85, 523)
	// On level 0 the height is linear in y: 523 times 1.6980197, minus 831.36633, gives about
	// 56.70.
	EXPECT_NEAR(room->actorHeight(), 523 * 1.6980197f - 831.36633f, 1e-3);
	for (uint8 level : {1, 2, 3}) {
		room->story().chapter5[kLevel] = level;
		// Levels 1 to 3 have fixed heights, 50, 25 and 57, whatever the hero's position.
		EXPECT_FLOAT_EQ(room->actorHeight(), level == 1 ? 50.0f : level == 2 ? 25.0f : 57.0f);
	}
}

TEST_F(ClimbingRoomTest, AFreedGinaWithoutHerAnimationIsFatal) {
	std::map<uint, Bytes> damaged = chunks();
	// Chunk 12 is replaced by a three-frame animation; a freed Gina on entry then throws.
	damaged[12] = emptyAnimation(3);
	writeRoom(7020, damaged);
	DashwickRoomStory story;
	story.chapter5[kEntered] = 1;
	story.chapter5[kGinaFree] = 1;
	try {
		start<Scene7020>(7021, story);
		FAIL() << "no error";
	} catch (const Common::FatalError &e) {
		EXPECT_STREQ(e.what(), "Cannot load Dashwick Gina animation");
	}
}

TEST_F(ClimbingRoomTest, GinasIdleStaysInHerFrames) {
	auto room = enter();
	ASSERT_TRUE(room);
	// In 3000 frames of idling, Gina never goes past frame 150, the last of chunk 12's 151
	// entries, or past state 3.
	for (int i = 0; i < 3000; ++i) {
		play(*room, 1);
		ASSERT_LE(room->ginaFrame(), 150);
		ASSERT_LE(room->ginaState(), 3);
	}
}

TEST_F(ClimbingRoomTest, GinasIdleStepsRunToTheLastFrameOfEachGesture) {
	// One 80 ms step from each state and frame: "up to" frames are shown
	// themselves before the gesture moves on.
	const struct {
		int32 state;
		uint8 frame;
		int32 nextState;
		uint8 nextFrame;
	} cases[] = {
	    {0, 49, 0, 50},   {0, 50, 1, 51},   {1, 64, 1, 65},   {1, 65, 1, 66},   {1, 66, 2, 67},
	    {2, 98, 2, 99},   {2, 99, 2, 100},  {3, 51, 3, 50},   {3, 50, 0, 0},    {4, 136, 4, 137},
	    {4, 137, 4, 138}, {4, 138, 5, 138}, {5, 138, 5, 138}, {6, 103, 6, 102}, {6, 102, 1, 51},
	};
	auto room = enter();
	ASSERT_TRUE(room);
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.state << "/" << (int)c.frame);
		// Whatever step was pending passes before the forced state, so the next play(*room, 4) is
		// the single step being checked.
		play(*room, 4);
		// Worked: state 0 at frame 50 moves to state 1 at 51; state 3 runs back, 51 to 50, then to
		// state 0 at frame 0; state 5 at 138 holds.
		room->setGinaIdle(c.state, c.frame);
		play(*room, 4);
		EXPECT_EQ(room->ginaState(), c.nextState);
		EXPECT_EQ(room->ginaFrame(), c.nextFrame);
	}
	// Above frame 99 the loop starts again at 67 (or turns back by chance).
	room->setGinaIdle(2, 100);
	// At frame 100, past 99, the loop goes back to 67; the expectation assumes the chance of
	// turning back does not come up.
	play(*room, 4);
	EXPECT_EQ(room->ginaFrame(), 67);
}

// --- Rooms 7030 and 7050 ----------------------------------------------------------------

const uint kDescentDone = 12;
// Chapter-5 byte indices for the descent, the side chamber's first visit and the stage of item 11.
const uint kSideSeen = 17;
const uint kItem11Stage = 18;

// Room 7030 on three patches and four empty animations; each test starts it directly.
class DescentTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		std::map<uint, Bytes> chunks = {{4, pixelPatch(0, 0, 0x1111)}, {5, pixelPatch(0, 0, 0x2222)},
		                                {6, pixelPatch(0, 0, 0x3333)}, {8, emptyAnimation(48)},
		                                {9, emptyAnimation(48)},        {10, emptyAnimation(96)},
		                                {11, emptyAnimation(96)}};
		writeRoom(7030, chunks);
	}
};

TEST_F(DescentTest, TheFirstVisitPansAlongTheWalkAndEndsIn7040InsideTheRoom) {
	auto room = start<Scene7030>(7030);
	ASSERT_TRUE(room);
	// The first visit starts with the camera at (350, 100).
	EXPECT_EQ(room->cameraX(), 350);
	EXPECT_EQ(room->cameraY(), 100);
	std::vector<std::string> said;
	int frames = 0;
	// The 20000-frame bound keeps the loop finite if the room never asks for 7040.
	for (; frames < 20000 && !room->nextRoom; ++frames) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
		ASSERT_GE(room->cameraX(), 0);
		ASSERT_LE(room->cameraX(), 496);
		ASSERT_LE(room->cameraY(), 300);
		// In pan mode the camera belongs to the scripted walk: setting y to 0 must leave it where
		// it was.
		if (room->panMode()) {
			const int y = room->cameraY();
			room->setCameraY(0); // the scripted walk keeps its own camera
			ASSERT_EQ(room->cameraY(), y);
		}
	}
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	// The descent ends by asking for 7040, marks the descent done, leaves the hero at (1169, 728)
	// and the camera at its limits, (496, 300).
	EXPECT_EQ(room->nextRoom, 7040);
	EXPECT_EQ(room->story().chapter5[kDescentDone], 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(1169, 728));
	EXPECT_EQ(room->cameraX(), 496);
	EXPECT_EQ(room->cameraY(), 300);
}

TEST_F(DescentTest, PanningTurnsWhole16MsStepsIntoPixels) {
	auto room = start<Scene7030>(7030);
	ASSERT_TRUE(room);
	// 200 frames cover the opening remark; the loop below then waits for the walk's pan to start.
	settle(*room, 200); // the remark; the walk begins
	while (!room->panMode())
		play(*room, 1);
	const struct {
		uint32 elapsed;
		int moved;
		uint32 kept;
	} cases[] = {{40, 2, 8}, {8, 1, 0}, {15, 0, 15}, {100, 7, 3}};
	const uint32 start = room->panRemainder();
	// Reading the remainder twice gives the same value, so reading it changes nothing.
	ASSERT_EQ(start, room->panRemainder());
	// Adding 16 minus remainder mod 16 makes the sum a whole number of steps, so the remainder is
	// 0 before the cases; when it was already 0 this costs one pixel.
	room->updateActor(16 - start % 16 + 16 * 0, 0, false); // align the remainder to 0
	for (const auto &c : cases) {
		SCOPED_TRACE(c.elapsed);
		const int x = room->cameraX(), y = room->cameraY();
		room->updateActor(c.elapsed, 0, false);
		EXPECT_EQ(room->cameraX(), x - c.moved);
		// The camera moves left and down by the same count, and y stops at 300.
		EXPECT_EQ(room->cameraY(), MIN(y + c.moved, 300));
		EXPECT_EQ(room->panRemainder(), c.kept);
	}
	const int x = room->cameraX();
	// With true, the open inventory, a whole second passes without moving the camera.
	room->updateActor(1000, 0, true); // the open inventory holds the pan
	EXPECT_EQ(room->cameraX(), x);
}

TEST_F(DescentTest, LaterVisitsStartStillWithBothExits) {
	DashwickRoomStory story;
	story.chapter5[kDescentDone] = 1;
	// 7030 and 7031 are both entries to the same room; only the start differs.
	for (uint16 loaded : {7030, 7031}) {
		auto room = start<Scene7030>(loaded, story);
		ASSERT_TRUE(room);
		// Later visits say nothing; 7031 starts at the bottom, camera y 300 and hero at (1169,
		// 728), and 7030 at camera y 161 and hero at (562, 467).
		EXPECT_TRUE(settle(*room).empty());
		EXPECT_EQ(room->cameraY(), loaded == 7031 ? 300 : 161);
		EXPECT_EQ(room->heroPosition(), loaded == 7031 ? Common::Point(1169, 728) : Common::Point(562, 467));
		// Exit 1 can be skipped, and action 302 leads to 7022 from either entry.
		EXPECT_TRUE(room->canSkipExit(1));
		room->execute(302, true);
		play(*room, 2);
		EXPECT_EQ(room->nextRoom, 7022);
	}
}

// Room 7050, the side chamber; enter() marks the first visit seen so its picture is not shown.
class SideChamberTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(7050, {{4, pixelPatch(3, 4, 0x7777)}, {5, pixelPatch(1, 1, 1)}});
		// The hero's action file gets one entry, 147 with 8, which the take in this room uses.
		folder.write("RESOURCE.001", DashwickHero::actionFile({{147, 8}}));
	}
	std::unique_ptr<Scene7050> enter() {
		DashwickRoomStory story;
		story.chapter5[kSideSeen] = 1;
		auto room = start<Scene7050>(7050, story);
		if (room)
			settle(*room);
		return room;
	}
};

TEST_F(SideChamberTest, TheFirstVisitShowsThePicture) {
	auto room = start<Scene7050>(7050);
	ASSERT_TRUE(room);
	bool shown = false;
	std::vector<std::string> said;
	// Play goes on while anything is busy, nothing has been said yet, or the picture is up; the
	// 2000-frame bound stops a room that never rests.
	for (int i = 0; i < 2000 && (room->animationAction() || room->speaking() || room->walking() ||
	                             room->headMoving() || !said.size() || room->pictureShown());
	     ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
		if (room->pictureShown()) {
			shown = true;
			room->draw();
			// Chunk 4's patch sits at (3, 4), so it shows at screen row kViewTop + 4 while the
			// picture is up.
			EXPECT_EQ(room->screen().getPixel(3, DashwickRoomScene::kViewTop + 4), 0x7777u);
		}
	}
	EXPECT_TRUE(shown);
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	EXPECT_EQ(room->story().chapter5[kSideSeen], 1);
	EXPECT_FALSE(room->pictureShown());
}

TEST_F(SideChamberTest, Item11IsTakenWithTheHerosOwnAnimation) {
	auto room = enter();
	ASSERT_TRUE(room);
	// Before the take, hotspot 2 is approached with mode 1; after it, with 0.
	EXPECT_EQ(room->customizeSceneActionApproach(2, false, 0, 0), 1);
	room->execute(304, true);
	std::vector<std::string> said;
	bool took = false;
	for (int i = 0; i < 500; ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
		// The taking flag may be set on any frame, so it is gathered over the whole run.
		took = took || room->takingItem();
	}
	EXPECT_TRUE(took);
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(3, 0), stageLine(4, 0), stageLine(4, 1)}));
	// After the take, item 11's stage is 2.
	EXPECT_EQ(room->story().chapter5[kItem11Stage], 2);
	EXPECT_EQ(room->customizeSceneActionApproach(2, false, 0, 0), 0);
	Common::Point far(20, 500);
	// A far point is not on the floor: the call returns false but still moves x from 20 to 60.
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(far));
	EXPECT_EQ(far.x, 60);
}

TEST_F(SideChamberTest, Hotspots4And5AreRemarkedInTheOrderSeen) {
	const struct {
		std::vector<uint16> actions;
		std::vector<std::string> said;
	} cases[] = {
	    {{307, 309, 307}, {stageLine(7, 0), stageLine(7, 1), stageLine(7, 2)}},
	    {{309, 307, 309}, {stageLine(7, 0), stageLine(7, 1), stageLine(7, 2)}},
	};
	// In both orders the lines are 7/0, 7/1, 7/2: the remark follows how many of the two were
	// seen, not which one is used.
	for (const auto &c : cases) {
		auto room = enter();
		ASSERT_TRUE(room);
		std::vector<std::string> said;
		for (uint16 a : c.actions) {
			room->execute(a, true);
			const std::vector<std::string> more = settle(*room);
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(said, c.said);
	}
}

// --- Room 7040 --------------------------------------------------------------------------

const uint kDoorTried = 14;
// Chapter-5 byte indices for the crypt: a door attempt, and the door's state.
const uint kDoorState = 16;

// Room 7040 with five empty animations; enter() sets the door's state and attempt and settles.
class CryptTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(7040,
		          {{4, emptyAnimation(49)}, {5, emptyAnimation(19)}, {6, emptyAnimation(44)}, {7, emptyAnimation(29)},
		           {8, emptyAnimation(27)}},
		          5);
	}
	std::unique_ptr<Scene7040> enter(uint8 doorState = 0, uint8 tried = 0) {
		DashwickRoomStory story;
		// Byte 13 is set to 1 for every crypt entry here.
		story.chapter5[13] = 1;
		story.chapter5[kDoorState] = doorState;
		story.chapter5[kDoorTried] = tried;
		auto room = start<Scene7040>(7040, story);
		if (room)
			settle(*room);
		return room;
	}
	std::vector<std::string> run(DashwickRoomScene &room, uint16 action) {
		room.execute(action, true);
		return settle(room);
	}
};

TEST_F(CryptTest, TheDoorOpensWithItem8ThenItem4) {
	auto room = enter();
	ASSERT_TRUE(room);
	// With no key, the first try fails with 11/0 and 11/1 and marks the door as tried; a second
	// try only says 11/5.
	EXPECT_EQ(run(*room, 312), (std::vector<std::string>{stageLine(11, 0), stageLine(11, 1)})); // a failed try
	EXPECT_EQ(room->story().chapter5[kDoorTried], 1);
	EXPECT_EQ(run(*room, 312), std::vector<std::string>{stageLine(11, 5)});
	// Action 310 finds item 8, and using it at 311 moves the door state to 1.
	EXPECT_EQ(run(*room, 310), (std::vector<std::string>{stageLine(8, 0), stageLine(9, 1), stageLine(9, 2)}));
	EXPECT_TRUE(inventory.contains(8));
	EXPECT_EQ(run(*room, 311), (std::vector<std::string>{stageLine(10, 0), stageLine(10, 1)}));
	EXPECT_EQ(room->story().chapter5[kDoorState], 1);
	std::vector<std::string> said = run(*room, 312);
	// The door moves after the next try; frames are played until it stops, with 200 as a bound,
	// then the room settles.
	for (int i = 0; i < 200 && room->doorMoving(); ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	const std::vector<std::string> rest = settle(*room);
	said.insert(said.end(), rest.begin(), rest.end());
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(11, 2), stageLine(11, 3), stageLine(11, 4)}));
	// The door ends at state 2 and frame 48.
	EXPECT_EQ(room->story().chapter5[kDoorState], 2);
	EXPECT_EQ(room->doorFrame(), 48);
	// With the door open, 1 and 2 clear, 4 stays and 6 becomes 1.
	for (const auto &v : std::vector<std::pair<byte, byte>>{{1, 0}, {2, 0}, {4, 4}, {6, 1}}) {
		room->regionTable()[256 + 40] = v.first;
		room->applyCustomHotspotState();
		EXPECT_EQ(room->regionTable()[256 + 40], v.second) << (int)v.first;
	}
}

TEST_F(CryptTest, Item8IsFoundAtHotspot5OnlyWhileTheBagLacksIt) {
	const struct {
		uint8 tried;
		bool carried;
		std::vector<std::string> said;
		bool walks;
	} cases[] = {
	    {0, false, {stageLine(9, 0)}, false},
	    {1, false, {stageLine(8, 0), stageLine(9, 1), stageLine(9, 2)}, true},
	    {1, true, {stageLine(9, 3)}, false},
	};
	// Item 8 turns up only after a failed try and while it is not carried; then the hero walks to
	// (109, 491) and takes it.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "tried " << (int)c.tried << ", carried " << c.carried);
		auto room = enter(0, c.tried);
		ASSERT_TRUE(room);
		if (c.carried)
			inventory.add(8, false);
		useCorner(*room);
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(room->heroPosition() == Common::Point(109, 491), c.walks);
		// The bag holds item 8 if it was carried or just taken.
		EXPECT_EQ(inventory.contains(8), c.carried || c.walks);
	}
}

TEST_F(CryptTest, TheCryptFilmTradesItem4ForItem9AndTheDoorCloses) {
	auto room = enter(2, 1);
	ASSERT_TRUE(room);
	std::string failure;
	// Action 308 requests the crypt film; with no film files it throws, after marking the crypt
	// visited (byte 10) and building 34 commands.
	try {
		run(*room, 308);
	} catch (const Common::FatalError &e) {
		failure = e.what();
	}
	EXPECT_EQ(failure, "Cannot load Dashwick film DATAVG03.001");
	EXPECT_EQ(room->story().chapter5[10], 1);
	ASSERT_EQ(room->filmCommands().size(), 34u);

	// A second room stands after the film, with item 4 in the bag.
	auto after = enter(2, 1);
	ASSERT_TRUE(after);
	inventory.add(4, false);
	after->finishCustomFilm();
	std::vector<std::string> said;
	// What follows the film runs until the still sequence fails to load its picture.
	try {
		for (int i = 0; i < 500; ++i) {
			const std::vector<std::string> more = play(*after, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
	} catch (const Common::FatalError &e) {
		failure = e.what(); // the still sequence's picture is not in these files
	}
	EXPECT_EQ(failure, "Cannot load Dashwick image 147");
	EXPECT_EQ(said, std::vector<std::string>{stageLine(0, 1)});
	// Item 4 is traded for item 9, and the door ends at state 3 and frame 0.
	EXPECT_FALSE(inventory.contains(4));
	EXPECT_TRUE(inventory.contains(9));
	EXPECT_EQ(after->story().chapter5[kDoorState], 3);
	EXPECT_EQ(after->doorFrame(), 0);
}

} // namespace
} // namespace Velmora
