// The last chapter's town rooms around the jail and Rutger's place: the broad
// street, the jail with its gangsters, the yard behind it, the back room and
// Rutger's visits, on small built archives and stages.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_chapter6_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;

// --- Room 8190 ----------------------------------------------------------------------------

class DashwickRoom8190Test : public DashwickChapter6Test {
protected:
	// Fixture for room 8190: patches in chunks 5, 8 and 9 one pixel apart, a 24-frame animation in
	// chunk 7, and one cue each for stages 2, 7 and 12. The room is written with hotspot 5.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[5] = pixelPatch(20, 20, 0x1111);
		chunks[8] = pixelPatch(21, 20, 0x2222);
		chunks[9] = pixelPatch(22, 20, 0x3333);
		chunks[7] = emptyAnimation(24);
		writeRoom(8190, chunks, {{2, 1}, {7, 2}, {12, 2}}, 5);
	}
};

// The room is written with hotspot 5, yet the point inside that region reports 4. Actions 303, 308
// and 313 then give variants 1, 2 and 2 of stages 2, 7 and 12.
TEST_F(DashwickRoom8190Test, Hotspot5AnswersAsHotspot4AndTheRemarksTakeTheirVariants) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->setCameraX(0);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 4);
	play(*room, 400);
	const std::pair<uint16, std::pair<uint32, uint32>> cases[] = {{303, {2, 1}}, {308, {7, 2}}, {313, {12, 2}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		room->execute(c.first, true);
		EXPECT_EQ(play(*room, 5), stageLines({c.second}));
	}
}

// Both the first patch (chunk 5, x 20) and the last (chunk 9, x 22) must show after one draw.
TEST_F(DashwickRoom8190Test, ThePatchesAreAllApplied) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->setCameraX(0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(20, DashwickRoomScene::kViewTop + 20), 0x1111u);
	EXPECT_EQ(room->screen().getPixel(22, DashwickRoomScene::kViewTop + 20), 0x3333u);
}

// Entry 8190 walks in and stops at (669, 413) facing 7. Entry 8191 places the hero at the doorway
// and runs animation 400, which hides him for its 24 frames of 80 ms. After 23 frames the
// animation is still shown; two more frames end it, leaving him facing 4.
TEST_F(DashwickRoom8190Test, EntriesWalkInOrArriveHiddenAtTheDoorway) {
	auto street = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(street);
	EXPECT_TRUE(street->walking());
	play(*street, 600);
	EXPECT_EQ(street->heroPosition(), Common::Point(669, 413));
	EXPECT_EQ(street->heroFacing(), 7);

	auto doorway = start<Dashwick::Scene8190>(8191);
	ASSERT_TRUE(doorway);
	EXPECT_EQ(doorway->heroPosition(), Common::Point(561, 288));
	EXPECT_EQ(doorway->animationAction(), 400);
	EXPECT_TRUE(doorway->busy());
	wait(*doorway, 23 * 80);
	EXPECT_TRUE(doorway->roomAnimationShown()) << "the hero stays hidden for the 24 frames";
	wait(*doorway, 2 * 80);
	EXPECT_EQ(doorway->animationAction(), 0);
	EXPECT_FALSE(doorway->busy());
	EXPECT_EQ(doorway->heroPosition(), Common::Point(561, 288));
	EXPECT_EQ(doorway->heroFacing(), 4);
}

TEST_F(DashwickRoom8190Test, TheExitLeavesForTheSquareAndTheHeightFollowsBothAxes) {
	auto room = start<Dashwick::Scene8190>(8190);
	ASSERT_TRUE(room);
	room->execute(302, true);
	play(*room, 600);
	EXPECT_EQ(room->nextRoom, 8224);

	// At the doorway the y term is 139.39 and the x term 96.76, so the height is about 118.08.
	auto doorway = start<Dashwick::Scene8190>(8191);
	ASSERT_TRUE(doorway);
	// At (561,288): ((288 * 35/82 + 1350/82) + (561 * 5/51 + 2130/51)) / 2.
	EXPECT_NEAR(doorway->actorHeight(), 118.077f, 0.01f);
}

// --- Room 8200 ----------------------------------------------------------------------------

class DashwickRoom8200Test : public DashwickChapter6Test {
protected:
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeJail(8);
	}

	/** The jail, its region 2 in hotspot `hotspot`; without chunk `missing` when given. */
	void writeJail(uint8 hotspot, uint missing = 0) {
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(30, 30, 0x1111);
		chunks[10] = pixelPatch(31, 30, 0x2222);
		chunks[11] = pixelPatch(31, 30, 0x3333);
		chunks[6] = emptyAnimation(26);
		chunks[7] = emptyAnimation(50);
		// Chunks 8 and 9 are two 125-frame animations. Blanking chunk 9 makes start() fail
		// (AMissingGangsterRefusesTheRoom).
		chunks[8] = chunks[9] = emptyAnimation(125);
		Cues cues = {{2, 0}, {3, 0}, {20, 0}, {21, 0}, {21, 1}};
		for (uint32 v = 2; v <= 12; ++v)
			cues.push_back({0, v});
		for (uint32 v = 0; v <= 5; ++v) {
			cues.push_back({15, v});
			cues.push_back({16, v});
			cues.push_back({24, v});
		}
		// A non-zero `missing` replaces that chunk with an empty one after all the others are set.
		if (missing)
			chunks[missing] = Bytes();
		writeRoom(8200, chunks, cues, hotspot);
	}

	// kVivevOutside is set after `more` is applied, so `more` cannot clear it.
	static DashwickRoomStory jailed(std::initializer_list<std::pair<uint, uint8>> more = {}) {
		DashwickRoomStory story = storyWith(more);
		story.finale[kVivevOutside] = 1;
		return story;
	}

	/** Plays until the room has nothing more to do; the lines said on the way. */
	std::vector<std::string> playOut(Dashwick::Scene8200 &room, int frames = 4000) {
		// Unlike the 8370 helper there is no warm-up: the loop ends on the first frame where the
		// room is not busy, not walking and gangsterMode is 0.
		std::vector<std::string> said;
		for (int i = 0; i < frames; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			if (!room.busy() && !room.walking() && !room.gangsterMode())
				break;
		}
		return said;
	}
};

// Region 2's hotspot depends on the story. Hotspot 8 reads as 2 unless Vivev is outside. Hotspot 4
// reads as 3 only with Vivev outside and item 13 at 1 or 2, otherwise 6. Hotspot 3 reads as 0
// unless item 13 is at 1.
TEST_F(DashwickRoom8200Test, HotspotsFollowVivevAndTheObject) {
	const struct {
		uint8 hotspot;
		uint8 outside;
		uint8 item13;
		uint8 expected;
	} cases[] = {
	    {8, 0, 0, 2}, {8, 1, 0, 8}, {4, 1, 1, 3}, {4, 1, 2, 3}, {4, 1, 0, 6}, {4, 0, 3, 6}, {3, 1, 0, 0}, {3, 1, 1, 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "hotspot " << (int)c.hotspot << " outside " << (int)c.outside
		                                << " item13 " << (int)c.item13);
		writeJail(c.hotspot);
		auto room = start<Dashwick::Scene8200>(8200, storyWith({{kVivevOutside, c.outside}, {kItem13State, c.item13}}));
		ASSERT_TRUE(room);
		room->setCameraX(0);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.expected);
	}
}

// By default the door (action 305) opens with cursor 5 and no caption, leading to 8210. Once
// jailed with the talk done it shows cursor 0 and the caption "locked", says 3/0 and stays. Entry
// 8201 starts in the doorway at (258, 445) and walks to (211, 506).
TEST_F(DashwickRoom8200Test, TheDoorOpensOnlyWhileTheGangstersAreOut) {
	auto open = start<Dashwick::Scene8200>(8200);
	ASSERT_TRUE(open);
	EXPECT_EQ(open->actionCursor(2), 5);
	EXPECT_EQ(open->actionCaptionVariant(2, false, 0), nullptr);
	open->execute(305, true);
	play(*open, 600);
	EXPECT_EQ(open->nextRoom, 8210);
	EXPECT_EQ(open->heroPosition(), Common::Point(258, 445));

	auto locked = start<Dashwick::Scene8200>(8200, jailed({{kGangsterTalkDone, 1}}));
	ASSERT_TRUE(locked);
	EXPECT_EQ(locked->actionCursor(2), 0);
	EXPECT_STREQ(locked->actionCaptionVariant(2, false, 0), "locked");
	locked->execute(305, true);
	EXPECT_EQ(play(*locked, 10), stageLines({{3, 0}}));
	EXPECT_EQ(locked->nextRoom, 0);

	auto back = start<Dashwick::Scene8200>(8201);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->heroPosition(), Common::Point(258, 445));
	play(*back, 300);
	EXPECT_EQ(back->heroPosition(), Common::Point(211, 506));
	EXPECT_EQ(back->heroFacing(), 5);
}

// Each gangster has a frame table by position. Past the end, gangster 0 gives 0 from 218 on and
// gangster 1 gives 35 from 281 on.
TEST_F(DashwickRoom8200Test, GangsterFramesFollowTheirRuns) {
	const struct {
		uint gangster;
		uint position;
		uint8 frame;
	} cases[] = {
	    {0, 0, 0},    {0, 49, 49},   {0, 61, 60},   {0, 65, 49},   {0, 85, 78},  {0, 86, 89},   {0, 87, 80},
	    {0, 120, 83}, {0, 140, 63},  {0, 160, 106}, {0, 170, 48},  {0, 218, 0},  {0, 219, 0},   {0, 500, 0},
	    {1, 36, 35},  {1, 60, 34},   {1, 94, 0},    {1, 100, 48},  {1, 171, 119}, {1, 172, 108}, {1, 194, 94},
	    {1, 213, 108}, {1, 221, 107}, {1, 222, 106}, {1, 280, 48}, {1, 281, 35}, {1, 900, 35},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Dashwick::Scene8200::gangsterFrame(c.gangster, c.position), c.frame)
		    << c.gangster << " at " << c.position;
}

TEST_F(DashwickRoom8200Test, TheFirstTalkWaitsForBothGangstersToStepOutThenMarksTheStory) {
	auto room = start<Dashwick::Scene8200>(8200, jailed());
	ASSERT_TRUE(room);
	EXPECT_EQ(room->gangster(0).state, 0u);
	EXPECT_EQ(room->gangster(1).state, 0u);
	// The hero walks up and opens the talk; then both are driven to their taunting place.
	for (int i = 0; i < 2000 && room->gangsterMode() == 0; ++i)
		play(*room, 1);
	ASSERT_EQ(room->gangsterMode(), 1u);
	const Common::Point waiting = room->heroPosition();
	EXPECT_EQ(waiting, Common::Point(814, 525));
	// The walk to them waits until both stand at their taunting place (the second needs 95 steps from rest).
	int steps = 0;
	for (; steps < 2000 && room->heroPosition() == waiting; ++steps)
		room->update(now += 20, 0, false);
	EXPECT_EQ(room->gangster(0).state, 5u);
	EXPECT_EQ(room->gangster(1).state, 5u);
	EXPECT_EQ(room->gangsterMode(), 0u);
	EXPECT_GT(steps, 40);
	std::vector<std::string> said = playOut(*room);
	EXPECT_EQ(said, stageLines({{0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}}));
	EXPECT_EQ(room->heroPosition(), Common::Point(901, 538));
	EXPECT_EQ(room->story().finale[kGangsterTalkDone], 1);
	EXPECT_EQ(room->gangster(0).answerPending, 1);
	EXPECT_EQ(room->gangster(1).answerPending, 0);
}

TEST_F(DashwickRoom8200Test, ATauntPlaysOnItsOwnLineAndTheHeroCutsIt) {
	auto room = start<Dashwick::Scene8200>(8200, jailed({{kGangsterTalkDone, 1}}));
	ASSERT_TRUE(room);
	// A taunt by gangster g shows stage 15 + g in colour 22 (g = 0) or 27 (g = 1), with
	// tauntSpeaker g + 1. It leaves the hero's speech queue empty.
	room->startTaunt(1, 3);
	EXPECT_EQ(room->tauntSpeaker(), 2);
	EXPECT_EQ(room->subtitle().encode(), stageLine(16, 3).c_str());
	EXPECT_EQ(room->subtitleColor(), 27);
	EXPECT_FALSE(room->speaking()) << "the hero's queue stays free";
	// A silent line lasts its three seconds; the gangsters may start their next taunt as soon as it ends.
	uint32 shown = 0;
	while (shown < 4000 && room->tauntSpeaker() == 2 && room->subtitle().encode() == stageLine(16, 3).c_str()) {
		wait(*room, 20);
		shown += 20;
	}
	// The silent line stays up about 3000 ms, within 40 ms, since the loop checks every 20 ms.
	EXPECT_NEAR(shown, 3000, 40);
	room->startTaunt(0, 2);
	EXPECT_EQ(room->subtitleColor(), 22);
	// The hero's say() takes over the subtitle and clears the taunt speaker.
	room->say(20, 0, false);
	EXPECT_EQ(room->tauntSpeaker(), 0);
	EXPECT_EQ(room->subtitle().encode(), stageLine(20, 0).c_str());
	room->startTaunt(0, 9); // no such line
	EXPECT_EQ(room->tauntSpeaker(), 0);
}

// 30000 frames of 20 ms cover ten minutes of idle jail. Each newly shown taunt must carry its
// gangster's stage prefix and must not repeat that gangster's last random line. Both gangsters'
// states stay below 10 throughout.
TEST_F(DashwickRoom8200Test, LeftAloneTheGangstersTauntWithoutRepeatingTheirLastRandomLine) {
	auto room = start<Dashwick::Scene8200>(8200, jailed({{kGangsterTalkDone, 1}}));
	ASSERT_TRUE(room);
	room->setCameraX(0);
	std::string last[2];
	uint taunts = 0;
	uint8 speaker = 0;
	for (int i = 0; i < 30000; ++i) {
		room->update(now += 20, 0, false);
		// A taunt is counted only when the speaker changes to a non-zero one. Two taunts in a row
		// by the same gangster with no gap are counted once.
		if (room->tauntSpeaker() && room->tauntSpeaker() != speaker) {
			const std::string line = room->subtitle().encode().c_str();
			const uint g = room->tauntSpeaker() - 1u;
			ASSERT_EQ(line.rfind(g ? "Stage 16/" : "Stage 15/", 0), 0u) << line;
			if (line != stageLine(15 + g, 5)) { // answers are not drawn at random
				EXPECT_NE(line, last[g]) << "a random taunt repeated";
				last[g] = line;
			}
			++taunts;
		}
		speaker = room->tauntSpeaker();
		for (uint g = 0; g < 2; ++g)
			ASSERT_LT(room->gangster(g).state, 10u);
	}
	EXPECT_GT(taunts, 3u);
}

// Item 16 (action 317) runs the long scene once: 24/0 and 24/1, five taunt pairs, then 24/2 and
// 24/3, ending at (901, 538) with kHouseOutcomeMarks set. A second use only says 24/4.
TEST_F(DashwickRoom8200Test, Item16StartsTheLongSceneOnceAndMarksTheHouse) {
	auto room = start<Dashwick::Scene8200>(8200, jailed({{kGangsterTalkDone, 1}}));
	ASSERT_TRUE(room);
	room->execute(317, true);
	const std::vector<std::string> said = playOut(*room, 8000);
	EXPECT_EQ(said, stageLines({{24, 0}, {24, 1}, {15, 0}, {16, 1}, {15, 3}, {16, 4}, {15, 5}, {16, 5}, {24, 2}, {24, 3}}));
	EXPECT_EQ(room->story().finale[kHouseOutcomeMarks], kGangsterSceneDone);
	EXPECT_EQ(room->heroPosition(), Common::Point(901, 538));
	room->execute(317, true);
	EXPECT_EQ(play(*room, 10), stageLines({{24, 4}}));
}

// With item 13 at state 1, patch chunk 10 shows at (31, 30). Looking (action 315) says 20/0 and
// sets state 2. Taking (action 316) says 21/0 and 21/1, sets state 3, adds item 13, and swaps the
// pixel to chunk 11's.
TEST_F(DashwickRoom8200Test, TheObjectIsLookedAtThenTakenAndItsPatchGoes) {
	auto room = start<Dashwick::Scene8200>(8200, storyWith({{kItem13State, 1}}));
	ASSERT_TRUE(room);
	room->setCameraX(0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(31, DashwickRoomScene::kViewTop + 30), 0x2222u);
	room->execute(315, true);
	EXPECT_EQ(play(*room, 10), stageLines({{20, 0}}));
	EXPECT_EQ(room->story().finale[kItem13State], 2);
	room->execute(316, true);
	EXPECT_EQ(play(*room, 40), stageLines({{21, 0}, {21, 1}}));
	EXPECT_EQ(room->story().finale[kItem13State], 3);
	EXPECT_TRUE(inventory.contains(13));
	room->setCameraX(0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(31, DashwickRoomScene::kViewTop + 30), 0x3333u);
}

// The jail keeps hotspot 8 but loses chunk 9, one of the two 125-frame animations.
TEST_F(DashwickRoom8200Test, AMissingGangsterRefusesTheRoom) {
	writeJail(8, 9);
	EXPECT_EQ(start<Dashwick::Scene8200>(8200), nullptr);
}

// --- Room 8210 ----------------------------------------------------------------------------

class DashwickRoom8210Test : public DashwickChapter6Test {
protected:
	// Fixture for room 8210: a 28-frame animation in chunk 4 and cues for stages 3, 6, 7 and 10.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeRoom(8210, {{4, emptyAnimation(28)}},
		          {{3, 1}, {3, 2}, {3, 5}, {6, 0}, {6, 1}, {6, 2}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {10, 0}, {10, 1}});
	}

	// Returns `said` when it is one of the options. Otherwise it returns it prefixed with
	// "unexpected ", so the comparison fails and shows the line.
	static std::string remark(std::initializer_list<std::string> options, const std::string &said) {
		for (const std::string &o : options)
			if (o == said)
				return o;
		return "unexpected " + said;
	}
};

// The search (action 304) ends 3/1, 3/2 unless item 19 is findable and not yet held; only then
// does it end 3/1, 3/5 and add the item.
TEST_F(DashwickRoom8210Test, TheSearchGivesItem19OnlyWhenFindableAndNotYetHeld) {
	const struct {
		uint8 findable;
		bool held;
		std::vector<std::string> said;
	} cases[] = {
	    {0, false, stageLines({{3, 1}, {3, 2}})},
	    {1, false, stageLines({{3, 1}, {3, 5}})},
	    {1, true, stageLines({{3, 1}, {3, 2}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "findable " << (int)c.findable << " held " << c.held);
		auto room = start<Dashwick::Scene8210>(8210, storyWith({{kItem19Findable, c.findable}}));
		ASSERT_TRUE(room);
		if (c.held)
			inventory.add(19, false);
		room->execute(304, true);
		EXPECT_EQ(room->animationAction(), 304);
		EXPECT_EQ(play(*room, 300), c.said);
		EXPECT_EQ(room->animationAction(), 0) << "the search has ended";
		// An item already held stays held when the search gives nothing.
		EXPECT_EQ(inventory.contains(19), c.findable || c.held);
	}
}

// Entering resets the town remark count from 2 to 0. The first use of hotspot 5 (action 308) walks
// to (757, 508) and says 6/0, 6/1 and 7/0, marking it looked at. Later uses only remark: 7/1, then
// 7/2 or 7/3 chosen by the room. Action 313 used twice says 10/0 and then 10/1.
TEST_F(DashwickRoom8210Test, Hotspot5BeforeItsLookWalksTurnsAndRemarksThenOnlyRemarks) {
	DashwickRoomStory story;
	story.town[kRoom6210RemarkCount] = 2;
	auto room = start<Dashwick::Scene8210>(8210, story);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->story().town[kRoom6210RemarkCount], 0) << "every visit counts its remarks anew";
	room->execute(308, true);
	EXPECT_EQ(play(*room, 600), stageLines({{6, 0}, {6, 1}, {7, 0}}));
	EXPECT_EQ(room->heroPosition(), Common::Point(757, 508));
	EXPECT_EQ(room->story().town[kRoom6210Hotspot5Looked], 1);
	room->execute(308);
	EXPECT_EQ(play(*room, 20), stageLines({{7, 1}}));
	room->execute(312);
	// The third remark may be either variant, so the test only checks it is one of the two.
	const std::vector<std::string> third = play(*room, 20);
	ASSERT_EQ(third.size(), 1u);
	EXPECT_EQ(remark({stageLine(7, 2), stageLine(7, 3)}, third[0]), third[0]);
	room->execute(313, true);
	room->execute(313, true);
	EXPECT_EQ(play(*room, 20), stageLines({{10, 0}, {10, 1}}));
	EXPECT_EQ(room->customizeSceneActionApproach(5, false, 0, 1), 0) << "looked at: no walk";
	EXPECT_EQ(room->customizeSceneActionApproach(5, true, 0, 1), 1);
}

// In the yard the sample clicks are clamped into x 67..869 while y stays 500. The exit (action
// 302) goes back to 8201.
TEST_F(DashwickRoom8210Test, ClicksAreKeptInsideTheYardAndBothExitsGoBack) {
	auto room = start<Dashwick::Scene8210>(8210);
	ASSERT_TRUE(room);
	for (const auto &c : std::vector<std::pair<int16, int16>>{{0, 67}, {400, 400}, {1000, 869}}) {
		Common::Point p(c.first, 500);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, Common::Point(c.second, 500));
	}
	room->execute(302, true);
	play(*room, 5);
	EXPECT_EQ(room->nextRoom, 8201);
}

// --- Room 8226 ----------------------------------------------------------------------------

class DashwickRoom8226Test : public DashwickChapter6Test {
protected:
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeBackRoom(5);
	}

	/** The back room, walk map in chunks 4 and 6 with region 2 in hotspot `hotspot`, without chunk `missing`. */
	void writeBackRoom(uint8 hotspot, uint missing = 0) {
		// The walk map marks the 10×10 corner as region 2. The table gives region 1 hotspot 0 and
		// region 2 the chosen hotspot.
		RegionMap map(1024, 600, 1);
		map.fill(0, 0, 10, 10, 2);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		table.region(2, 1, hotspot, 1, 3);
		// The 161-frame overlay is empty except frame 58, which draws four 0xF800 pixels from
		// (500, 300). The Vivev test reads one of them at x 501.
		std::vector<std::vector<DashwickFixtures::AnimationRun>> overlay(161);
		overlay[58] = {{500, 300, std::vector<uint16>(4, 0xF800)}};
		std::map<uint, Bytes> chunks = {{4, map.runs()}, {5, table.bytes}, {6, Bytes()},
		                                {7, emptyAnimation(107)}, {9, DashwickFixtures::animation(overlay)}};
		if (missing)
			chunks[missing] = Bytes();
		writeRoom(8226, chunks, {{20, 0}, {21, 0}, {21, 1}, {22, 0}});
	}
};

// Entries 8226, 8227 and 8228 each place the hero at their own doorway facing 5, with the room
// idle.
TEST_F(DashwickRoom8226Test, EachEntryPlacesTheHeroAtItsDoorway) {
	const std::pair<uint16, Common::Point> cases[] = {
	    {8226, Common::Point(844, 230)}, {8227, Common::Point(836, 263)}, {8228, Common::Point(864, 348)}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		auto room = start<Dashwick::Scene8226>(c.first);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->heroPosition(), c.second);
		EXPECT_EQ(room->heroFacing(), 5);
		EXPECT_FALSE(room->busy());
	}
}

// Though the map is written with hotspot 5, the region reports 0. Vivev's animation moves off
// index 130 and his overlay pixel shows only while he is outside. The look (action 305) says 21/0
// or 21/1 to match.
TEST_F(DashwickRoom8226Test, VivevStandsThereOnlyWhileHeIsOut) {
	for (uint8 outside : {0, 1}) {
		SCOPED_TRACE(outside);
		auto room = start<Dashwick::Scene8226>(8226, storyWith({{kVivevOutside, outside}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0) << "no hotspot 5";
		wait(*room, 400);
		EXPECT_EQ(room->vivev().index() != 130, outside == 1);
		room->draw();
		EXPECT_EQ(room->screen().getPixel(501, DashwickRoomScene::kViewTop + 300) == 0xF800u, outside == 1);
		room->execute(305, true);
		EXPECT_EQ(play(*room, 5), stageLines({{21, outside}}));
	}
}

TEST_F(DashwickRoom8226Test, TheDoorwaysLeadIntoTheWorkshopAndClicksStayBeforeThem) {
	// Actions 302, 303 and 304 lead to 8301, 8302 and 8303 in the same order.
	for (uint16 action : {302, 303, 304}) {
		auto room = start<Dashwick::Scene8226>(8226);
		ASSERT_TRUE(room);
		room->execute(action, true);
		play(*room, 5);
		EXPECT_EQ(room->nextRoom, 8301 + action - 302);
	}
	auto room = start<Dashwick::Scene8226>(8226);
	ASSERT_TRUE(room);
	// Clicks at y 300 are clamped into x 834..908.
	for (const auto &c : std::vector<std::pair<int16, int16>>{{0, 834}, {870, 870}, {1000, 908}}) {
		Common::Point p(c.first, 300);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p.x, c.second);
	}
}

// Hotspot 4, unlike 5, is kept in the region. Blanking the overlay chunk 9 makes start() fail.
TEST_F(DashwickRoom8226Test, Hotspot4StaysAndAMissingOverlayRefusesTheRoom) {
	writeBackRoom(4);
	auto room = start<Dashwick::Scene8226>(8226);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 4);
	writeBackRoom(4, 9);
	EXPECT_EQ(start<Dashwick::Scene8226>(8226), nullptr);
}

// --- Room 8230 ----------------------------------------------------------------------------

class DashwickRoom8230Test : public DashwickChapter6Test {
protected:
	// This room's lines live in stage 624. writeRoom takes them in its last argument, and
	// otherStageLine reads them back.
	static const uint32 kStage = 624;

	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeRutgersPlace(true);
	}

	// `seeds` false leaves chunk 13, the patch drawn at (40, 40) during the sowing, empty.
	void writeRutgersPlace(bool seeds) {
		std::map<uint, Bytes> chunks;
		chunks[4] = Bytes(2, 0);
		const std::pair<uint, uint> animations[] = {{5, 36},  {6, 101}, {7, 26},  {8, 193},
		                                            {9, 109}, {10, 31}, {11, 39}, {12, 39}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		chunks[13] = seeds ? pixelPatch(40, 40, 0x5555) : Bytes();
		Cues cues;
		// Cues 80 and 90 cover variants 0–22, and cues 16 and 17 cover variants 1–13, all in stage
		// 624.
		for (uint32 v = 0; v <= 22; ++v) {
			cues.push_back({80, v});
			cues.push_back({90, v});
		}
		for (uint32 v = 1; v <= 13; ++v) {
			cues.push_back({16, v});
			cues.push_back({17, v});
		}
		writeRoom(8230, chunks, {}, 0, 1, {{kStage, cues}});
	}

	static std::vector<std::string> said(std::initializer_list<std::pair<uint32, uint32>> cues) {
		std::vector<std::string> out;
		for (const auto &c : cues)
			out.push_back(otherStageLine(kStage, c.first, c.second));
		return out;
	}

	// Picks the menu option whose text is stage 624, cue 80 with the given variant, and reports
	// whether it was found.
	static bool pick(DashwickRoomScene &room, uint32 variant) {
		return chooseLine(room, otherStageLine(kStage, 80, variant));
	}
};

// Greetings: the first meeting gives three exchanges (80/90 variants 0–2). Later meetings give
// 80/3 and 90/3, or the special 80/3, 90/4, 80/5, 90/5 when kRutgerGreeting is 2. The menu always
// has options 6, 7, 11 and 13, plus 8 at seance 1 without the pipe hint, 9 with it, 10 at seance 2
// without the second hint, and 12 at seance 3 without the Saturn hint.
TEST_F(DashwickRoom8230Test, TheFirstGreetingThenTheMenuByTheSeancesAndHints) {
	const struct {
		std::initializer_list<std::pair<uint, uint8>> story;
		std::vector<std::string> greeting;
		std::vector<std::string> menu;
	} cases[] = {
	    {{{kSeanceStage, 1}},
	     said({{80, 0}, {90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}}),
	     said({{80, 6}, {80, 7}, {80, 8}, {80, 11}, {80, 13}})},
	    {{{kRutgerMet, 1}, {kSeanceStage, 1}, {kRutgerPipeHint, 1}},
	     said({{80, 3}, {90, 3}}),
	     said({{80, 6}, {80, 7}, {80, 9}, {80, 11}, {80, 13}})},
	    {{{kRutgerMet, 1}, {kSeanceStage, 2}, {kRutgerGreeting, 2}},
	     said({{80, 3}, {90, 4}, {80, 5}, {90, 5}}),
	     said({{80, 6}, {80, 7}, {80, 10}, {80, 11}, {80, 13}})},
	    {{{kRutgerMet, 1}, {kSeanceStage, 2}, {kRutgerSecondHint, 1}}, said({{80, 3}, {90, 3}}),
	     said({{80, 6}, {80, 7}, {80, 11}, {80, 13}})},
	    {{{kRutgerMet, 1}, {kSeanceStage, 3}}, said({{80, 3}, {90, 3}}),
	     said({{80, 6}, {80, 7}, {80, 11}, {80, 12}, {80, 13}})},
	    {{{kRutgerMet, 1}, {kSeanceStage, 3}, {kSaturnHint, 1}}, said({{80, 3}, {90, 3}}),
	     said({{80, 6}, {80, 7}, {80, 11}, {80, 13}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.greeting));
		auto room = start<Dashwick::Scene8230>(8230, storyWith(c.story));
		ASSERT_TRUE(room);
		EXPECT_FALSE(room->canSave());
		EXPECT_EQ(playToMenu(*room), c.greeting);
		EXPECT_EQ(menuOf(*room), c.menu);
		EXPECT_EQ(room->story().finale[kRutgerMet], 1);
		// Whatever kRutgerGreeting was on entry, it is no longer 2 afterwards.
		EXPECT_NE(room->story().finale[kRutgerGreeting], 2) << "the special greeting is given once";
	}
}

// Entering clears kRutgerFinalTopic. The pipe topic (option 8) plays its four exchanges, sets the
// pipe hint and returns to a menu without 8 or 9. Goodbye (option 13) starts Rutger's move, which
// must finish before the room leaves for 8242 with his index at 172.
TEST_F(DashwickRoom8230Test, ThePipeTopicHintsReturnsToTheMenuAndGoodbyeWaitsForRutger) {
	auto room = start<Dashwick::Scene8230>(8230, storyWith({{kRutgerMet, 1}, {kSeanceStage, 1}, {kRutgerFinalTopic, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(room->story().finale[kRutgerFinalTopic], 0);
	playToMenu(*room);
	ASSERT_TRUE(pick(*room, 8));
	EXPECT_EQ(playToMenu(*room), said({{80, 8}, {90, 8}, {80, 14}, {90, 14}, {80, 15}, {90, 15}, {80, 16}, {90, 16}}));
	EXPECT_EQ(room->story().finale[kRutgerPipeHint], 1);
	EXPECT_EQ(menuOf(*room), said({{80, 6}, {80, 7}, {80, 11}, {80, 13}}));
	ASSERT_TRUE(pick(*room, 13));
	play(*room, 2);
	EXPECT_TRUE(room->rutgerMoving());
	wait(*room, 30 * 80);
	EXPECT_EQ(room->nextRoom, 0) << "Rutger's leaving move takes 33 steps";
	playToExit(*room);
	EXPECT_EQ(room->nextRoom, 8242);
	EXPECT_EQ(room->heroPosition(), Common::Point(698, 560));
	EXPECT_FALSE(room->rutgerMoving());
	EXPECT_EQ(room->rutgerIndex(), 172u);
}

// Topic 10 at seance 2 runs six exchanges and leaves for 8242 without a menu, setting both the
// final topic and the second hint.
TEST_F(DashwickRoom8230Test, TheLastTopicIsKeptOnlyWhenItEndsTheTalk) {
	auto room = start<Dashwick::Scene8230>(8230, storyWith({{kRutgerMet, 1}, {kSeanceStage, 2}}));
	ASSERT_TRUE(room);
	playToMenu(*room);
	ASSERT_TRUE(pick(*room, 10));
	EXPECT_EQ(playToExit(*room), said({{80, 10}, {90, 10}, {80, 18}, {90, 18}, {80, 19}, {90, 19}, {80, 20}, {90, 20},
	                                   {80, 21}, {90, 21}, {80, 22}, {90, 22}}));
	EXPECT_EQ(room->nextRoom, 8242);
	EXPECT_EQ(room->story().finale[kRutgerFinalTopic], 1);
	EXPECT_EQ(room->story().finale[kRutgerSecondHint], 1);
}

TEST_F(DashwickRoom8230Test, ThePipeWaitsForRutgerThenBothSmokeAndTheHeroGoesToTheSeance) {
	auto room = start<Dashwick::Scene8230>(8231);
	ASSERT_TRUE(room);
	inventory.add(9, false);
	// The entry sequence is run by hand after item 9 is added, so the item it takes away is the
	// one just given.
	room->runCustomEntrySequence();
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_TRUE(wait(*room, 33 * 80).empty()) << "the scene waits for Rutger's entry move";
	const std::vector<std::string> lines = playToExit(*room, 8000);
	EXPECT_EQ(lines, said({{80, 3}, {90, 3}, {16, 2}, {16, 3}, {16, 4}, {16, 5}, {16, 6}, {16, 7}, {16, 8}, {16, 9},
	                       {16, 10}, {16, 11}, {16, 12}, {16, 13}}));
	EXPECT_EQ(room->nextRoom, 8102);
	EXPECT_TRUE(room->virerPosed());
	EXPECT_FALSE(room->pipe());
	EXPECT_EQ(room->rutgerIndex(), 40u);
}

TEST_F(DashwickRoom8230Test, TheSeedsAreSownAndTheirPatchAppearsAtTheStep) {
	auto room = start<Dashwick::Scene8230>(8232);
	ASSERT_TRUE(room);
	for (int i = 0; i < 8000 && (room->animationAction() != 423 || room->actionDeferred()); ++i)
		play(*room, 1);
	ASSERT_EQ(room->animationAction(), 423);
	EXPECT_EQ(room->heroPosition(), Common::Point(288, 517));
	room->draw();
	EXPECT_NE(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 40), 0x5555u);
	wait(*room, 18 * 60);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 40), 0x5555u);
	const std::vector<std::string> lines = playToExit(*room, 8000);
	EXPECT_EQ(lines, said({{17, 6}, {17, 7}, {17, 8}, {17, 9}}));
	EXPECT_EQ(room->nextRoom, 8182);
	EXPECT_EQ(room->story().finale[kRutgerGreeting], 1);
	EXPECT_EQ(room->rutgerIndex(), 40u);
}

// The room starts without the seed patch and fails only when the sowing reaches it, throwing
// Common::FatalError within 8000 frames.
TEST_F(DashwickRoom8230Test, AMissingSeedPatchIsFatal) {
	writeRutgersPlace(false);
	auto room = start<Dashwick::Scene8230>(8232);
	ASSERT_TRUE(room);
	EXPECT_THROW(
	    {
		    for (int i = 0; i < 8000; ++i)
			    play(*room, 1);
	    },
	    Common::FatalError);
}

// Without the pipe, Rutger's table gives 0 from index 172 on; with the pipe it holds 192 from 226
// on. The Rutger puff list has 175 entries, 106–144 all holding 151. The hero's puff list has 118,
// with its overlay ending 0 from entry 28.
TEST_F(DashwickRoom8230Test, RutgersTablesAndThePuffLists) {
	const struct {
		bool pipe;
		uint index;
		uint8 frame;
	} frames[] = {
	    {false, 33, 33}, {false, 40, 33}, {false, 45, 38}, {false, 46, 33}, {false, 60, 39}, {false, 103, 82},
	    {false, 116, 82}, {false, 137, 100}, {false, 139, 100}, {false, 140, 32}, {false, 172, 0}, {false, 999, 0},
	    {true, 40, 39}, {true, 60, 46}, {true, 194, 180}, {true, 199, 39}, {true, 200, 38}, {true, 216, 22},
	    {true, 217, 183}, {true, 226, 192}, {true, 999, 192},
	};
	for (const auto &f : frames)
		EXPECT_EQ(Dashwick::Scene8230::rutgerFrame(f.pipe, f.index), f.frame) << f.pipe << " " << f.index;

	Common::Array<uint8> list, overlay;
	Dashwick::Scene8230::buildRutgerPuff(list, overlay);
	ASSERT_EQ(list.size(), 175u);
	ASSERT_EQ(overlay.size(), 175u);
	EXPECT_EQ(list[0], 39); // index 59
	EXPECT_EQ(overlay[61], 0);
	EXPECT_EQ(overlay[62], 1); // index 121
	for (uint i = 106; i < 145; ++i)
		EXPECT_EQ(list[i], 151) << i; // index 165, held
	EXPECT_EQ(list[174], 39);
	Dashwick::Scene8230::buildVirerPuff(list, overlay);
	ASSERT_EQ(list.size(), 118u);
	ASSERT_EQ(overlay.size(), 118u);
	const std::pair<uint, uint8> hero[] = {{0, 34},  {6, 34},  {7, 33},   {18, 22},  {19, 36},
	                                       {63, 80}, {64, 81}, {102, 81}, {103, 82}, {117, 96}};
	for (const auto &h : hero)
		EXPECT_EQ(list[h.first], h.second) << h.first;
	EXPECT_EQ(overlay[0], 39);
	EXPECT_EQ(overlay[1], 38);
	EXPECT_EQ(overlay[27], 192);
	EXPECT_EQ(overlay[28], 0);
}

} // namespace
} // namespace Velmora
