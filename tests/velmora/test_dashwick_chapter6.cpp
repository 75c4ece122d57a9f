// The last chapter of the second game: its story bytes and its rooms, on
// small built archives, stages and films.

#include "common/textconsole.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick/state/save_state.h"
#include "dashwick_film_fixture.h"
#include "dashwick_chapter6_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Seq = DashwickSequence;

// --- The story bytes ------------------------------------------------------------------

TEST(DashwickChapter6Story, EveryByteTakesItsRangeAndRefusesTheValueAbove) {
	// One entry for each named story byte of chapter 6: where it lives, and the highest value the
	// save state accepts.
	const struct {
		const char *name;
		uint index;
		uint8 max;
		int block; // 0 finale, 1 its inventory, 2 the town
	} cases[] = {
	    {"seanceStage", kSeanceStage, 3, 0},
	    {"workshopStage", kWorkshopStage, 2, 0},
	    {"ginaStage", kGinaStage, 3, 0},
	    {"room8410Progress", kRoom8410Progress, 2, 0},
	    {"saturnHint", kSaturnHint, 2, 0},
	    {"houseOutcomeMarks", kHouseOutcomeMarks, 3, 0},
	    {"newsHeard", kNewsHeard, 31, 0},
	    {"item13State", kItem13State, 3, 0},
	    {"room8380Progress", kRoom8380Progress, 3, 0},
	    {"recordingsDelivered", kRecordingsDelivered, 2, 0},
	    {"phoneCallDone", kPhoneCallDone, 2, 0},
	    {"rutgerGreeting", kRutgerGreeting, 3, 0},
	    {"room8260Stage", kRoom8260Stage, 3, 0},
	    {"room8370Hotspot9Stage", kRoom8370Hotspot9Stage, 2, 0},
	    {"room8370Hotspot7Count", kRoom8370Hotspot7Count, 4, 0},
	    {"sushiItem13Stage", kSushiItem13Stage, 2, 0},
	    {"room8400OverheardRound", kRoom8400OverheardRound, 2, 0},
	    {"leftSeanceHouse", kLeftSeanceHouse, 1, 0},
	    {"ginaSeanceLineSaid", kGinaSeanceLineSaid, 1, 0},
	    {"item19Stage", kItem19Stage, 2, 1},
	    {"item20Combined", kItem20Combined, 1, 1},
	    {"room6210RemarkCount", kRoom6210RemarkCount, 2, 2},
	    {"room6263Hotspot3Identified", kRoom6263Hotspot3Identified, 2, 2},
	    {"room6240Hotspot5Searched", kRoom6240Hotspot5Searched, 2, 2},
	    {"vivevHasItem22", kVivevHasItem22, 1, 2},
	    {"wateringCanTaken", kWateringCanTaken, 1, 2},
	};
	// A fresh state is valid; each byte is then set to its maximum and must stay valid, and to one
	// more and must fail.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickSaveState state;
		ASSERT_TRUE(state.valid());
		// The reference picks the byte in its block, so the same writes below reach the state.
		uint8 &byte = c.block == 0 ? state.finale[c.index] : c.block == 1 ? state.finaleInventory[c.index] : state.town[c.index];
		byte = c.max;
		EXPECT_TRUE(state.valid());
		// The maxima go up to 31, so max + 1 never wraps in uint8: 31 becomes 32.
		byte = (uint8)(c.max + 1);
		EXPECT_FALSE(state.valid());
	}
}

TEST(DashwickChapter6Story, TheBlockEndsAtTheLastByteOfTheFinale) {
	// The last named byte of each block is its last element, so the names cover every byte.
	EXPECT_EQ((uint)kGinaSeanceLineSaid + 1, sizeof(DashwickSaveState().finale));
	EXPECT_EQ((uint)kItem20Combined + 1, sizeof(DashwickSaveState().finaleInventory));
}

// --- Room 8100 ----------------------------------------------------------------------------

class DashwickRoom8100Test : public DashwickChapter6Test {
protected:
	// Room 8100: five empty animations, patch 7 at (5, 6), and cues for the stage lines the room
	// may say.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{4, 110}, {5, 23}, {6, 21}, {8, 22}, {9, 26}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		chunks[7] = pixelPatch(5, 6, 0x4321);
		Cues cues;
		// Texts 80 and 90 get values 0 to 43 so every line of the greeting, menu and seances can
		// be said.
		for (uint32 v = 0; v <= 43; ++v) {
			cues.push_back({80, v});
			cues.push_back({90, v});
		}
		for (uint32 v = 0; v <= 26; ++v)
			cues.push_back({20, v});
		cues.push_back({21, 4});
		writeRoom(8100, chunks, cues);
	}
};

// On the first visit Dorita and the hero exchange six lines; after leaving the seance house only
// two; the menu is the same in both.
TEST_F(DashwickRoom8100Test, TheGreetingByVisitThenDoritasMenu) {
	const struct {
		bool left;
		std::vector<std::string> said;
		std::vector<std::string> menu;
	} cases[] = {
	    {false, stageLines({{90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}, {80, 4}}),
	     stageLines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	    {true, stageLines({{80, 3}, {90, 3}}), stageLines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.left);
		// storyWith sets the seance-house byte from the case's bool, 0 or 1.
		auto room = start<Dashwick::Scene8100>(8100, storyWith({{kLeftSeanceHouse, c.left}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(playToMenu(*room), c.said);
		EXPECT_EQ(menuOf(*room), c.menu);
		// Only the return entry moves the hero, to (332, 470).
		if (c.left) {
			EXPECT_EQ(room->heroPosition(), Common::Point(332, 470));
		}
	}
}

// Entry 8101 with each story; the third start argument chooses between a restored game and a plain
// entry.
TEST_F(DashwickRoom8100Test, TheMenuFollowsTheSeancesTheHintAndTheNews) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		bool restored;
		std::vector<std::string> menu;
	} cases[] = {
	    {"asked", storyWith({{kSeanceAsked, 1}}), false, stageLines({{80, 6}, {80, 7}, {80, 8}, {80, 10}})},
	    {"all seances, no hint", storyWith({{kSeanceStage, 3}}), false, stageLines({{80, 7}, {80, 8}, {80, 9}, {80, 10}})},
	    {"all seances, hint", storyWith({{kSeanceStage, 3}, {kSaturnHint, 1}}), false,
	     stageLines({{80, 7}, {80, 8}, {80, 10}})},
	    {"left knowing", storyWith({{kNewsHeard, kLeftKnowingOutcome}}), true, stageLines({{80, 5}, {80, 8}, {80, 10}})},
	    {"left knowing, plain", storyWith({{kNewsHeard, kLeftKnowingOutcome}}), false,
	     stageLines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8100>(8101, c.story, c.restored);
		ASSERT_TRUE(room);
		playToMenu(*room);
		EXPECT_EQ(menuOf(*room), c.menu);
	}
}

// Choosing 7 takes the goodbye and 10 the plain end; the room picks the door from the story and
// the restored flag.
TEST_F(DashwickRoom8100Test, LeavingPicksTheDoorByStoryAndLeavesTheRemark) {
	const struct {
		const char *name;
		bool goodbye; // the "go" choice rather than the plain end
		DashwickRoomStory story;
		bool restored;
		uint16 target;
		uint8 remark;
		uint8 news;
		Common::Point exitPoint;
	} cases[] = {
	    {"plain end", false, storyWith({{kSeanceStage, 1}}), false, 8091, 0, 0, {0, 599}},
	    {"goodbye before the seances", true, storyWith({{kSeanceStage, 2}}), false, 8420, 0, 0, {0, 428}},
	    {"goodbye after, plain", true, storyWith({{kSeanceStage, 3}}), false, 8091, 1, 0, {0, 428}},
	    {"goodbye after, restored, nothing due", true, storyWith({{kSeanceStage, 3}}), true, 8420, 0, 0, {0, 428}},
	    {"goodbye after, news due", true, storyWith({{kSeanceStage, 3}, {kSaturnHint, 1}}), true, 8091, 1, 0,
	     {0, 428}},
	    {"outcome known", true, storyWith({{kSeanceStage, 3}, {kHouseOutcome, 1}}), false, 8422, 0, 0, {0, 428}},
	    {"nightmare over, restored", true,
	     storyWith({{kSeanceStage, 3}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, kNightmareOver}}), true, 8091, 1,
	     kLeftKnowingOutcome, {0, 428}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8100>(8101, c.story, c.restored);
		ASSERT_TRUE(room);
		playToMenu(*room);
		// The menu must offer the chosen line, or choose() fails.
		ASSERT_TRUE(choose(*room, c.goodbye ? 7 : 10));
		playToExit(*room);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->heroPosition(), c.exitPoint);
		// Every way out marks the seance house as left.
		EXPECT_EQ(room->story().finale[kLeftSeanceHouse], 1);
		EXPECT_EQ(room->story().finale[kReturnRemarkPending], c.remark);
		// Only the left-knowing bit of the news byte is compared, so other bits in it cannot fail
		// the check.
		EXPECT_EQ(room->story().finale[kNewsHeard] & kLeftKnowingOutcome, c.news);
		// Dorita has stopped moving by the time the room is left.
		EXPECT_FALSE(room->doritaMoving());
	}
}

TEST_F(DashwickRoom8100Test, DoritaStepsEvery80MsAndRestsAtTheMovesEnd) {
	auto room = start<Dashwick::Scene8100>(8101);
	ASSERT_TRUE(room);
	play(*room, 1);
	// Dorita moves from 40 to 43 and rests on 80, the third argument, at the move's end.
	room->moveDorita(40, 43, 80);
	std::vector<uint> seen;
	for (int i = 0; i < 12; ++i) {
		// Each update adds 40 ms, so Dorita's index changes on every second one: 41 at 80 ms, 42
		// at 160, 43 at 240, then 80 at 320.
		room->update(now += 40, 0, false);
		seen.push_back(room->doritaIndex());
	}
	EXPECT_EQ(seen, (std::vector<uint>{40, 41, 41, 42, 42, 43, 43, 80, 80, 80, 80, 80}));
	EXPECT_FALSE(room->doritaMoving());
	// doritaFrame maps an index to a frame: 0 and 14 give themselves, 118 gives 8, and 186 and 500
	// both give 15.
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(0), 0);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(14), 14);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(118), 8);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(186), 15);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(500), 15);
}

TEST_F(DashwickRoom8100Test, ShortSeanceFilmsPlayTheirFramesThenDoritasLine) {
	const uint16 lastFrames[] = {32, 55, 40};
	// Seance s gets a six-command film: load film s, play up to its last frame, show that frame as
	// a still, Dorita's line, and end.
	for (uint8 s = 1; s <= 3; ++s) {
		SCOPED_TRACE(s);
		Common::Array<Seq::Command> film;
		Dashwick::Scene8100::buildShortSeanceFilm(film, s);
		ASSERT_EQ(film.size(), 6u);
		EXPECT_EQ(film[0].op, (uint32)Seq::kLoadFilm);
		EXPECT_EQ(film[0].a, s);
		EXPECT_EQ(film[1].b, lastFrames[s - 1]);
		EXPECT_EQ(film[2].op, (uint32)Seq::kShowStill);
		EXPECT_EQ(film[2].a, lastFrames[s - 1]);
		EXPECT_EQ(film[3].op, (uint32)Seq::kSpeak);
		// The line's value is 3 s + 13: 16, 19 and 22 for seances 1 to 3.
		EXPECT_EQ(film[3].b, 3 * s + 13);
		EXPECT_EQ(film[3].e, 34);
		EXPECT_EQ(film[5].op, (uint32)Seq::kEnd);
	}
}

TEST_F(DashwickRoom8100Test, TheBigSeanceFilmMovesItsFramesIntoTheSplitFiles) {
	Common::Array<Seq::Command> plain, split;
	Dashwick::Scene8100::buildSeanceFilm(plain, false);
	Dashwick::Scene8100::buildSeanceFilm(split, true);
	// The single-film layout has 57 commands and ends with kEnd.
	ASSERT_EQ(plain.size(), 57u);
	EXPECT_EQ(plain.back().op, (uint32)Seq::kEnd);
	// Every portrait line gets its still in front; frames move into their files.
	uint portraits = 0, stills = 0;
	std::vector<std::pair<uint16, uint16>> loads;
	for (size_t i = 0; i < split.size(); ++i) {
		const Seq::Command &c = split[i];
		// In the split layout each portrait line follows a still whose number is (c - 1) / 2; a
		// portrait line with c 7, for example, follows still 3.
		if (c.op == Seq::kSpeakWithPortrait) {
			++portraits;
			ASSERT_GT(i, 0u);
			EXPECT_EQ(split[i - 1].op, (uint32)Seq::kShowStill);
			EXPECT_EQ(split[i - 1].a, (c.c - 1) / 2);
			EXPECT_EQ(split[i - 1].b, 1);
		}
		if (c.op == Seq::kShowStill)
			++stills;
		if (c.op == Seq::kLoadFilm)
			loads.emplace_back(c.a, c.b);
	}
	// Equal counts mean stills come only before portrait lines.
	EXPECT_EQ(portraits, stills);
	// The split layout loads file 4 first, with no file part.
	EXPECT_EQ(loads.front(), (std::pair<uint16, uint16>(4, 0)));
	const struct {
		uint16 a, b; // in the single film
		uint16 file, newA, newB;
	} frames[] = {
	    {1266, 1516, 7, 0, 250}, {59, 299, 3, 0, 240}, {300, 344, 1, 58, 102}, {1558, 1615, 1, 502, 559},
	    {750, 1107, 1, 144, 501},
	};
	for (const auto &f : frames) {
		SCOPED_TRACE(f.a);
		bool found = false;
		uint16 file = 1;
		// The run must first be found in the single film at its old start.
		for (size_t i = 0; i < plain.size() && !found; ++i) {
			if (plain[i].op == Seq::kPlayFrames && plain[i].a == f.a)
				found = true;
		}
		ASSERT_TRUE(found);
		found = false;
		for (const Seq::Command &c : split) {
			if (c.op == Seq::kLoadFilm)
				file = c.b ? c.b : 1;
			if (c.op == Seq::kPlayFrames && c.a == f.newA && c.b == f.newB && file == f.file)
				found = true;
		}
		EXPECT_TRUE(found);
	}
}

TEST_F(DashwickRoom8100Test, AReturnForASeanceFadesInHoldsItAndRaisesTheStage) {
	// A film of 56 frames is written for the second seance so the return can play it.
	folder.write("DATAVH02.001", DashwickFilms::aviFilm(56, 8, 8));
	auto room = start<Dashwick::Scene8100>(8102, storyWith({{kSeanceStage, 1}, {kLeftSeanceHouse, 1}}));
	ASSERT_TRUE(room);
	// Entry 8102 after seance 1 fades in and picks seance 2.
	EXPECT_EQ(room->fadeState(), 1);
	EXPECT_EQ(room->seance(), 2);
	// Nothing is said while the fade holds.
	std::vector<std::string> said = play(*room, 20); // the fade holds everything for 500 ms
	EXPECT_TRUE(said.empty());
	bool filmSeen = false;
	for (int i = 0; i < 3000 && room->dialogueChoices().empty(); ++i) {
		filmSeen = filmSeen || room->playingVideo();
		// Lines spoken during the film are read from its subtitle and skipped here, and counted
		// with the other lines.
		if (room->playingVideo() && room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_TRUE(filmSeen);
	EXPECT_EQ(said, stageLines({{80, 18}, {90, 18}, {90, 19}, {90, 20}}));
	// The return raises the seance stage from 1 to 2 and marks the seance asked, then the menu
	// comes back.
	EXPECT_EQ(room->story().finale[kSeanceStage], 2);
	EXPECT_EQ(room->story().finale[kSeanceAsked], 1);
	EXPECT_FALSE(room->dialogueChoices().empty());
}

TEST_F(DashwickRoom8100Test, TheCloseUpQuestionsCountAndTheRepeatAnswersByThatCount) {
	auto room = start<Dashwick::Scene8100>(8101);
	ASSERT_TRUE(room);
	playToMenu(*room);
	// Action 1424 opens the close-up questions: 90/30, 80/30, and a closing answer 90/32.
	room->execute(1424, true);
	EXPECT_EQ(playToMenu(*room), stageLines({{90, 30}, {80, 30}, {90, 32}}));
	const struct {
		uint32 choice;
		std::vector<std::string> said;
	} steps[] = {
	    {31, stageLines({{80, 31}, {90, 31}, {80, 30}, {90, 32}})},
	    {32, stageLines({{80, 32}, {90, 33}})},
	    {31, stageLines({{80, 31}, {90, 31}, {80, 30}, {90, 33}})},
	    {33, stageLines({{80, 33}, {90, 34}})},
	    {31, stageLines({{80, 31}, {90, 31}, {80, 30}, {90, 34}})},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.choice);
		ASSERT_TRUE(choose(*room, s.choice));
		EXPECT_EQ(playToMenu(*room), s.said);
	}
	EXPECT_EQ(room->questionsAsked(), 2);
	// Choice 34 raises the count from 2 to 3 and starts animation 422.
	ASSERT_TRUE(choose(*room, 34));
	play(*room, 10);
	EXPECT_EQ(room->questionsAsked(), 3);
	EXPECT_EQ(room->animationAction(), 422);
}

TEST_F(DashwickRoom8100Test, AMissingPictureRefusesTheRoom) {
	// Each of chunks 4, 7 and 8 is broken by turn, with three zero bytes; start then returns no
	// room.
	for (uint chunk : {4u, 7u, 8u}) {
		SCOPED_TRACE(chunk);
		std::map<uint, Bytes> chunks;
		for (const auto &a : std::vector<std::pair<uint, uint>>{{4, 110}, {8, 22}})
			chunks[a.first] = emptyAnimation(a.second);
		chunks[7] = pixelPatch(5, 6, 0x4321);
		chunks[chunk] = Bytes(3, 0);
		writeRoom(8100, chunks, {});
		EXPECT_FALSE(start<Dashwick::Scene8100>(8100));
	}
}

// --- Room 8220 ----------------------------------------------------------------------------

class DashwickRoom8220Test : public DashwickChapter6Test {
protected:
	// Room 8220, the square, with stage 609 written.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeSquare(true);
	}

	/** The square with Vivev's place at hotspot 9; `withTobacco` adds stage 609 with its two lines. */
	void writeSquare(bool withTobacco) {
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{7, 107}, {8, 33}, {9, 161}, {10, 106}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		Cues cues = {{0, 10}, {0, 20}, {12, 0}, {12, 1}, {40, 3}};
		for (uint32 v = 0; v <= 14; ++v)
			cues.push_back({14, v});
		std::map<uint32, Cues> others;
		// Stage 609 carries the two tobacco lines only when asked for.
		if (withTobacco)
			others[609] = {{12, 0}, {12, 1}};
		writeRoom(8220, chunks, cues, 9, 3, others);
	}

};

TEST_F(DashwickRoom8220Test, TheCarArrivesByStagesThenVivevStandsByItAndTheHeroGoesIn) {
	// Entry 8229 clears Vivev's outside byte, hides the actor and shows hotspot 4 where Vivev
	// stands.
	auto room = start<Dashwick::Scene8220>(8229, storyWith({{kVivevOutside, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(room->story().finale[kVivevOutside], 0);
	EXPECT_FALSE(room->shouldDrawActor());
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 4); // Vivev gone
	EXPECT_TRUE(wait(*room, 1980).empty());
	EXPECT_EQ(room->carState(), 1u);
	EXPECT_EQ(wait(*room, 40), stageLines({{12, 0}}));
	EXPECT_EQ(room->carState(), 2u);
	// The car rolls on while the hero speaks; his getting out waits for the line.
	wait(*room, 800);
	// The car reaches frame 10 while the line is said, but the arrival stays at frame 0 until it
	// ends.
	EXPECT_EQ(room->carFrame(), 10u);
	EXPECT_EQ(room->arrivalFrame(), 0u);
	room->skipSpeech();
	wait(*room, 20);
	EXPECT_EQ(room->carState(), 3u);
	// 1280 ms after the line is skipped, the arrival is at frame 21 and says 12/1.
	EXPECT_EQ(wait(*room, 1280), stageLines({{12, 1}}));
	EXPECT_EQ(room->arrivalFrame(), 21u);
	EXPECT_EQ(room->carState(), 4u);
	room->skipSpeech();
	// The car parks at frame 58, 2000 + 58 * 80 ms after the start.
	wait(*room, 6600 - now);
	EXPECT_EQ(room->carState(), 4u);
	EXPECT_EQ(room->carFrame(), 57u);
	EXPECT_EQ(room->nextRoom, 0);
	// At 6660, past 6640, the car parks: Vivev is outside, item 13's state is 1 and his place is
	// hotspot 9.
	wait(*room, 60);
	EXPECT_EQ(room->carState(), 0u);
	EXPECT_TRUE(room->shouldDrawActor());
	EXPECT_EQ(room->story().finale[kVivevOutside], 1);
	EXPECT_EQ(room->story().finale[kItem13State], 1);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 9);
	wait(*room, 40);
	// 40 ms later the room asks for 8375 with the hero at (209, 527).
	EXPECT_EQ(room->nextRoom, 8375);
	EXPECT_EQ(room->heroPosition(), Common::Point(209, 527));
}

TEST_F(DashwickRoom8220Test, OnlyTheMiddleFloorZonesStayAndVivevsPlaceFollowsHim) {
	// Only zones 2 to 4 of the floor stay walkable, and Vivev's place is hotspot 9 when he is
	// outside and 4 when not.
	const struct {
		uint8 zone;
		bool vivevOutside;
		uint8 keptZone;
		uint8 hotspot;
	} cases[] = {
	    {1, true, 0, 9}, {2, true, 2, 9}, {3, false, 3, 4}, {4, true, 4, 9}, {5, false, 0, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.zone);
		std::map<uint, Bytes> chunks;
		for (const auto &a : std::vector<std::pair<uint, uint>>{{7, 107}, {8, 33}, {9, 161}})
			chunks[a.first] = emptyAnimation(a.second);
		// The floor zone is the last writeRoom argument here; table byte 2 shows whether it was
		// kept.
		writeRoom(8220, chunks, {}, 9, c.zone);
		auto room = start<Dashwick::Scene8220>(8223, storyWith({{kVivevOutside, c.vivevOutside}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->regionTable()[2], c.keptZone);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.hotspot);
	}
}

TEST_F(DashwickRoom8220Test, EntriesPlaceTheHeroAtTheirEdgeAndWalkHimIn) {
	const struct {
		uint16 entered;
		Common::Point end;
		uint8 facing;
	} cases[] = {
	    {8220, {275, 530}, 1}, {8221, {686, 474}, 7}, {8222, {209, 527}, 3},
	    {8223, {470, 330}, 3}, {8224, {652, 209}, 3}, {8225, {718, 194}, 5},
	};
	// Each entry walks the hero in from his edge; after 200 frames he stands at the end point and
	// faces its way without leaving.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entered);
		auto room = start<Dashwick::Scene8220>(c.entered);
		ASSERT_TRUE(room);
		play(*room, 200);
		EXPECT_EQ(room->heroPosition(), c.end);
		EXPECT_EQ(room->heroFacing(), c.facing);
		EXPECT_EQ(room->nextRoom, 0);
	}
}

TEST_F(DashwickRoom8220Test, TheHotelSendsTheHeroBackInByStory) {
	const struct {
		const char *name;
		uint16 entered;
		DashwickRoomStory story;
		uint16 target;
		std::vector<std::string> said;
		std::vector<std::pair<uint, uint8>> after;
	} cases[] = {
	    {"to Sushi after the seance", 8220, storyWith({{kSeanceFilmSeen, 1}}), 8380, stageLines({{0, 10}}), {}},
	    {"Sushi met", 8220, storyWith({{kSeanceFilmSeen, 1}, {kSushiMet, 1}}), 0, {}, {}},
	    {"recordings", 8222, storyWith({{kRecordingsDelivered, 1}, {kSushiFinalTopicDone, 1}}), 8383,
	     stageLines({{0, 20}}), {{kRecordingsDelivered, 2}, {kSushiFinalTopicDone, 1}}},
	    {"final topic", 8222, storyWith({{kRecordingsDelivered, 2}, {kSushiFinalTopicDone, 1}}), 8382,
	     stageLines({{0, 20}}), {{kSushiFinalTopicDone, 0}}},
	    {"nothing due", 8222, storyWith({{kRecordingsDelivered, 2}}), 0, {}, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8220>(c.entered, c.story);
		ASSERT_TRUE(room);
		const std::vector<std::string> said = playToExit(*room, 2000);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(said, c.said);
		// Each sending out starts the hero at (125, 441).
		if (c.target) {
			EXPECT_EQ(room->heroPosition(), Common::Point(125, 441));
		}
		for (const auto &b : c.after)
			EXPECT_EQ(room->story().finale[b.first], b.second) << b.first;
	}
}

TEST_F(DashwickRoom8220Test, VivevsTalkWaitsForHisFrameHoldsHimAndLetsHimGo) {
	// Once for the first talk and once for a repeat.
	for (bool talked : {false, true}) {
		SCOPED_TRACE(talked);
		auto room = start<Dashwick::Scene8220>(8223, storyWith({{kVivevOutside, 1}, {kVivevStreetTalkDone, talked}}));
		ASSERT_TRUE(room);
		play(*room, 100);
		// Action 319 asks Vivev to talk.
		room->execute(319, true);
		std::vector<std::string> said;
		bool heldWhileVivevSpoke = true;
		// Vivev may be in one of his longer sequences: the talk waits until he is back at his frame.
		for (int i = 0; i < 1500; ++i) {
			if (room->speaking()) {
				said.push_back(room->subtitle().encode().c_str());
				// The first line is not checked: the talk may wait for Vivev's frame, and only
				// then is he held.
				if (said.size() > 1)
					heldWhileVivevSpoke = heldWhileVivevSpoke && room->vivevHeld();
				room->skipSpeech();
			}
			// Updates move 20 ms at a time, for 30 s in all.
			room->update(now += 20, 0, false);
		}
		play(*room, 1);
		EXPECT_EQ(said, talked ? stageLines({{14, 7}, {14, 8}})
		                       : stageLines({{14, 0}, {14, 1}, {14, 2}, {14, 3}, {14, 4}, {14, 5}, {14, 6}}));
		EXPECT_TRUE(heldWhileVivevSpoke);
		// After the talk Vivev is let go, no longer talking, and the talk is marked done.
		EXPECT_FALSE(room->vivevHeld());
		EXPECT_FALSE(room->vivev().talking);
		EXPECT_EQ(room->story().finale[kVivevStreetTalkDone], 1);
	}
}

TEST_F(DashwickRoom8220Test, ComingOutWhileVivevWaitsStartsTheFirstTalkByItself) {
	auto room = start<Dashwick::Scene8220>(8222, storyWith({{kVivevOutside, 1}}));
	ASSERT_TRUE(room);
	std::vector<std::string> said;
	// Frames are played until the first line, at most 3000.
	for (int i = 0; i < 3000 && said.empty(); ++i)
		said = play(*room, 1);
	ASSERT_FALSE(said.empty());
	// Coming out of 8222 with Vivev waiting starts the first talk, with the hero at (450, 345).
	EXPECT_EQ(said.front(), stageLine(14, 0));
	EXPECT_EQ(room->heroPosition(), Common::Point(450, 345));
}

TEST_F(DashwickRoom8220Test, ExitsMarkTheHubVisitAfterSushisItem) {
	const struct {
		uint16 action;
		uint16 target;
		uint8 progressAfter; // from 1
	} cases[] = {
	    {302, 8350, 1}, {323, 8350, 1}, {304, 8180, 2}, {306, 8370, 1}, {308, 8200, 2}, {312, 8190, 2}, {314, 8260, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		auto room = start<Dashwick::Scene8220>(8223, storyWith({{kRoom8380Progress, 1}}));
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		playToExit(*room, 200);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->story().finale[kRoom8380Progress], c.progressAfter);
	}
}

TEST_F(DashwickRoom8220Test, ShowingVivevItem22SaysTheTobaccoLinesOrTheGenericReply) {
	for (bool stage : {true, false}) {
		SCOPED_TRACE(stage);
		// The square is rewritten each time, with or without stage 609.
		writeSquare(stage);
		// The third start argument true makes this a restored game.
		auto room = start<Dashwick::Scene8220>(8223, storyWith({{kVivevOutside, 1}}), true);
		ASSERT_TRUE(room);
		play(*room, 100);
		room->execute(324, true);
		const std::vector<std::string> said = play(*room, 600);
		// With stage 609, Vivev says its two lines and takes item 22; the town byte turns 1.
		if (stage) {
			EXPECT_EQ(said, (std::vector<std::string>{otherStageLine(609, 12, 0), otherStageLine(609, 12, 1)}));
		} else {
			// The generic reply is drawn at random, and some of its remarks are beyond the fixture's texts.
			EXPECT_LE(said.size(), 1u);
			for (const std::string &line : said)
				EXPECT_EQ(line.rfind("Remark", 0), 0u) << line;
		}
		EXPECT_EQ(room->story().town[kVivevHasItem22], stage ? 1 : 0);
		EXPECT_FALSE(room->vivevHeld());
	}
}

TEST_F(DashwickRoom8220Test, TheEndingFilmInBothLayouts) {
	for (bool portraits : {false, true}) {
		SCOPED_TRACE(portraits);
		Common::Array<Seq::Command> film;
		Dashwick::Scene8220::buildEndingFilm(film, portraits);
		std::vector<uint32> ops;
		for (const Seq::Command &c : film)
			ops.push_back(c.op);
		// The single-film layout plays one run, three portrait lines and a closing run; the split
		// layout puts a still before each portrait line.
		const std::vector<uint32> plain = {Seq::kLoadFilm, Seq::kPlayFrames, Seq::kSpeakWithPortrait,
		                                   Seq::kSpeakWithPortrait, Seq::kSpeakWithPortrait, Seq::kPlayFrames,
		                                   Seq::kEnd};
		const std::vector<uint32> split = {Seq::kLoadFilm, Seq::kPlayFrames, Seq::kShowStill, Seq::kSpeakWithPortrait,
		                                   Seq::kShowStill, Seq::kSpeakWithPortrait, Seq::kShowStill,
		                                   Seq::kSpeakWithPortrait, Seq::kPlayFrames, Seq::kEnd};
		EXPECT_EQ(ops, portraits ? split : plain);
		const Seq::Command &closing = film[film.size() - 2];
		// The closing run in the split layout is the single film's run shifted down by 15: 63 to
		// 120 becomes 48 to 105.
		EXPECT_EQ(closing.a, portraits ? 48 : 63);
		EXPECT_EQ(closing.b, portraits ? 105 : 120);
		const uint8 colours[] = {30, 31, 35};
		uint line = 0;
		for (const Seq::Command &c : film) {
			if (c.op != Seq::kSpeakWithPortrait)
				continue;
			// Portrait line n has b n, c 2 n + 1 and colour 30, 31 or 35.
			EXPECT_EQ(c.b, line);
			EXPECT_EQ(c.c, 2 * line + 1);
			EXPECT_EQ(c.e, colours[line]);
			++line;
		}
	}
}

TEST_F(DashwickRoom8220Test, ThePhoneCallsEndDrivesOffThroughTheFilmToTheEndScene) {
	// A 121-frame film is written for the ending.
	folder.write("DATAVH09.001", DashwickFilms::aviFilm(121, 8, 8));
	auto room = start<Dashwick::Scene8220>(
	    8222, storyWith({{kVivevOutside, 1}, {kPhoneCallDone, 1}, {kRecordingsDelivered, 1}, {kSushiFinalTopicDone, 1}}));
	ASSERT_TRUE(room);
	// Entry 8222 with the phone call done moves its byte from 1 to 2.
	EXPECT_EQ(room->story().finale[kPhoneCallDone], 2);
	bool filmSeen = false, departureSeen = false;
	std::vector<std::string> said;
	for (int i = 0; i < 6000 && !room->nextRoom; ++i) {
		// The film's own commands are checked above; here it only has to start and end.
		if (room->playingVideo()) {
			filmSeen = true;
			// Films are skipped as soon as they start.
			room->skipVideo();
		}
		// Animation 414 is the drive-off; it must be seen in some frame.
		departureSeen = departureSeen || room->animationAction() == 414;
		if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		room->update(now += 20, 0, false);
	}
	EXPECT_TRUE(departureSeen);
	EXPECT_TRUE(filmSeen);
	EXPECT_EQ(room->nextRoom, 9020);
	EXPECT_TRUE(room->screenBlack());
	ASSERT_GE(said.size(), 2u);
	EXPECT_EQ(said.front(), stageLine(14, 9));
	EXPECT_EQ(said.back(), stageLine(40, 3));
	EXPECT_EQ(room->story().finale[kRecordingsDelivered], 1); // the ending goes first
	EXPECT_EQ(room->heroPosition(), Common::Point(456, 271));
}

TEST_F(DashwickRoom8220Test, ClickedFloorPointsAreKeptBetweenTheSquaresEdges) {
	auto room = start<Dashwick::Scene8220>(8223);
	ASSERT_TRUE(room);
	// x is kept within 114 to 722 and the call returns false each time: 0 and 113 become 114, 900
	// becomes 722.
	for (const auto &c : std::vector<std::pair<int16, int16>>{{0, 114}, {113, 114}, {400, 400}, {722, 722}, {900, 722}}) {
		Common::Point p(c.first, 400);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p.x, c.second);
	}
}

TEST_F(DashwickRoom8220Test, AMissingAnimationRefusesTheRoom) {
	// Each of chunks 7, 8 and 9 broken by turn, with five zero bytes, refuses the room.
	for (uint chunk : {7u, 8u, 9u}) {
		SCOPED_TRACE(chunk);
		std::map<uint, Bytes> chunks;
		for (const auto &a : std::vector<std::pair<uint, uint>>{{7, 107}, {8, 33}, {9, 161}})
			chunks[a.first] = emptyAnimation(a.second);
		chunks[chunk] = Bytes(5, 0);
		writeRoom(8220, chunks, {});
		EXPECT_FALSE(start<Dashwick::Scene8220>(8220));
	}
}

// --- Room 8090 ----------------------------------------------------------------------------

class DashwickRoom8090Test : public DashwickChapter6Test {
protected:
	// Room 8090, the street by Vivev's house, with region 2 as hotspot 0.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeStreet(0, {});
	}

	/** The street with its region 2 as hotspot `hotspot`; `without` leaves those chunks out. */
	void writeStreet(uint8 hotspot, std::initializer_list<uint> without) {
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{7, 113}, {8, 15}, {9, 16}, {10, 7},
		                                            {11, 33}, {12, 36}, {13, 100}, {14, 53}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		chunks[4] = Bytes(2, 0);
		chunks[5] = pixelPatch(20, 30, 0x1111);
		chunks[6] = pixelPatch(20, 30, 0x2222);
		// A chunk left out is written as one zero byte.
		for (uint chunk : without)
			chunks[chunk] = Bytes(1, 0);
		Cues cues;
		for (uint32 v = 0; v <= 24; ++v)
			cues.push_back({20, v});
		for (uint32 v = 0; v <= 5; ++v)
			cues.push_back({40, v});
		for (uint32 v = 0; v <= 4; ++v) {
			cues.push_back({82, v});
			cues.push_back({92, v});
		}
		for (const auto &c : Cues{{0, 20}, {0, 21}, {3, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}, {6, 2}, {8, 0}, {8, 1},
		                          {12, 0}, {12, 1}, {41, 0}, {41, 1}, {81, 3}, {91, 3}})
			cues.push_back(c);
		writeRoom(8090, chunks, cues, hotspot);
	}

	/** Plays until nothing is said, nothing is deferred or animated and the hero stands, or the room is left. */
	std::vector<std::string> playToRest(Dashwick::Scene8090 &room, int frames = 3000) {
		// Lines said are gathered until the room rests or asks for another room.
		std::vector<std::string> said;
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// A rest ends the loop only after at least three frames have played.
			if (!room.speaking() && !room.animationAction() && !room.walking() && room.dialogueChoices().empty() &&
			    !room.conversation() && i > 2)
				break;
		}
		return said;
	}
};

TEST_F(DashwickRoom8090Test, VivevsPlaceIsHimOrTheDoorByWhereHeIs) {
	const struct {
		uint8 hotspot;
		bool away;
		uint8 shown;
	} cases[] = {
	    {7, false, 4}, {7, true, 2}, {4, false, 4}, {4, true, 0}, {6, false, 2}, {6, true, 6}, {2, true, 2},
	};
	// Vivev's place by where he is: hotspot 7 shows as 4 at home and 2 away; 4 shows as 0 away; 6
	// shows as 2 at home and 6 away.
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.hotspot << " " << c.away);
		writeStreet(c.hotspot, {});
		auto room = start<Dashwick::Scene8090>(8091, storyWith({{kVivevOutside, c.away}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.shown);
	}
	auto room = start<Dashwick::Scene8090>(8091, storyWith({{kVivevOutside, 1}}));
	ASSERT_TRUE(room);
	for (uint8 h : {2, 6})
		EXPECT_STREQ(room->actionCaptionVariant(h, false, 0), "vivev_away");
	EXPECT_EQ(room->actionCaptionVariant(2, true, 0), nullptr);
	// Hotspot 2 with an item is approached with mode 1, but with 22 as the third argument with 0.
	EXPECT_EQ(room->customizeSceneActionApproach(2, true, 0, 0), 1);
	EXPECT_EQ(room->customizeSceneActionApproach(2, true, 22, 0), 0);
}

TEST_F(DashwickRoom8090Test, GoingInByStoryPicksTheRoomOrComesStraightBackWithTheNews) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		bool restored;
		uint16 target;
		std::vector<std::string> said;
		uint8 newsAfter;
	} cases[] = {
	    {"seances to hold", storyWith({{kVivevOutside, 1}, {kSeanceStage, 2}}), false, 8420, {}, 0},
	    {"outcome, no marks", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kHouseOutcome, 1}}), false, 8422, {},
	     0},
	    {"outcome, gangsters only",
	     storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, 2}}), false, 8422,
	     {}, 0},
	    {"refused", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, 1}}),
	     false, 0, stageLines({{41, 0}}), 0},
	    {"refused, both marks",
	     storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, 3}}), false, 0,
	     stageLines({{41, 1}}), 0},
	    {"restored, nothing due", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}}), true, 8420, {}, 0},
	    {"restored, news due", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kSaturnHint, 1}}), true, 0,
	     stageLines({{40, 3}}), 4},
	    {"plain, no news", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}}), false, 0, stageLines({{40, 0}}), 8},
	    {"plain, remark made", storyWith({{kVivevOutside, 1}, {kSeanceStage, 3}, {kNewsHeard, 8}}), false, 0, {}, 8},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8090>(8091, c.story, c.restored);
		ASSERT_TRUE(room);
		// The entry's own lines are played out first, so only the action's lines are collected.
		playToRest(*room);
		ASSERT_EQ(room->nextRoom, 0);
		room->execute(304, true);
		const std::vector<std::string> said = playToRest(*room);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(room->story().finale[kNewsHeard], c.newsAfter);
		// When the hero comes straight back out, he stands at the door at (696, 510); refusals are
		// left out of the check.
		if (!c.target && c.said != stageLines({{41, 0}}) && c.said != stageLines({{41, 1}})) {
			EXPECT_EQ(room->heroPosition(), Common::Point(696, 510)); // back out at the door
		}
	}
}

TEST_F(DashwickRoom8090Test, ASkippedExitByStoryLeavesAtOnceOrComesBackOut) {
	for (uint8 stage : {2, 3}) {
		SCOPED_TRACE(stage);
		auto room = start<Dashwick::Scene8090>(8091, storyWith({{kVivevOutside, 1}, {kSeanceStage, stage}}));
		ASSERT_TRUE(room);
		playToRest(*room);
		// Skipping exit 2 picks the house at once: stage 2 leads to 8420 on the next frame, stage
		// 3 to no room.
		room->skipExit(2);
		EXPECT_EQ(room->houseTarget(), stage == 2 ? 8420 : 0);
		if (stage == 2) {
			play(*room, 1);
			EXPECT_EQ(room->nextRoom, 8420);
		} else {
			// With no house target, animation 403 brings the hero back out.
			EXPECT_EQ(room->animationAction(), 403);
		}
	}
}

TEST_F(DashwickRoom8090Test, TheComingOutRemarkFollowsTheOutcomeAndTheNews) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		std::vector<std::string> said;
	} cases[] = {
	    {"no remark pending", storyWith({{kSeanceStage, 3}}), {}},
	    {"outcome", storyWith({{kReturnRemarkPending, 1}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, 1}}),
	     stageLines({{40, 4}})},
	    {"outcome, both", storyWith({{kReturnRemarkPending, 1}, {kHouseOutcome, 1}, {kHouseOutcomeMarks, 2}}),
	     stageLines({{40, 5}})},
	    {"news 3", storyWith({{kReturnRemarkPending, 1}, {kSaturnHint, 1}}), stageLines({{40, 3}})},
	    {"news 3 told: the remark without news", storyWith({{kReturnRemarkPending, 1}, {kSaturnHint, 1}, {kNewsHeard, 4}}),
	     stageLines({{40, 0}})},
	    {"everything told", storyWith({{kReturnRemarkPending, 1}, {kSaturnHint, 1}, {kNewsHeard, 12}}), {}},
	    {"news 1", storyWith({{kReturnRemarkPending, 1}, {kGinaStage, 3}}), stageLines({{40, 1}})},
	    {"news 2", storyWith({{kReturnRemarkPending, 1}, {kGinaStage, 3}, {kRoom8410Progress, 2}}),
	     stageLines({{40, 2}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8090>(8091, c.story);
		ASSERT_TRUE(room);
		// The pending remark is cleared on entry, before it is said.
		EXPECT_EQ(room->story().finale[kReturnRemarkPending], 0);
		EXPECT_EQ(playToRest(*room), c.said);
		// The door is shut when the room rests.
		EXPECT_FALSE(room->doorOpen());
	}
}

TEST_F(DashwickRoom8090Test, TheClosingSceneTalksGoesInAndAskForTheSeanceRoom) {
	// Entry 8092 is the closing scene: busy, with no saving, and shown as a film.
	auto room = start<Dashwick::Scene8090>(8092);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->busy());
	EXPECT_FALSE(room->canSave());
	EXPECT_TRUE(room->playingVideo());
	// For 2480 ms nothing is said.
	EXPECT_TRUE(wait(*room, 2480).empty());
	// The scene holds the screen as a film does: its lines are skipped as a film's.
	std::vector<std::string> said;
	// Lines are read from the subtitle and skipped until the scene reaches state 4, with 200 steps
	// as a bound.
	for (int i = 0; i < 200 && room->sequenceState() != 4; ++i) {
		if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		room->update(now += 20, 0, false);
	}
	EXPECT_EQ(said, stageLines({{0, 20}, {0, 21}}));
	EXPECT_EQ(room->sequenceState(), 4u);
	EXPECT_TRUE(room->doorOpen());
	// With the door open, 480 ms later no room is asked for yet; 40 ms more asks for 8100.
	wait(*room, 480);
	EXPECT_EQ(room->nextRoom, 0);
	wait(*room, 40);
	EXPECT_EQ(room->nextRoom, 8100);
}

TEST_F(DashwickRoom8090Test, EnteredFromChapter5TheClosingSceneAsksForTheSeanceRoom) {
	// The engine enters it as a room change from the last room of chapter 5, with that chapter's items.
	inventory.startChapter(5);
	// The state is built by hand as a room change would leave it: full game, chapter-5 items, room
	// 8092 at its start point and camera 0.
	const DashwickRoom *record = findDashwickRoom(8092);
	ASSERT_NE(record, nullptr);
	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	inventory.captureState(state);
	state.room = 8092;
	state.position[0] = (uint16)record->start.x;
	state.position[1] = (uint16)record->start.y;
	state.cameraX = state.cameraY = 0;
	std::unique_ptr<Dashwick::Scene8090> room(static_cast<Dashwick::Scene8090 *>(
	    createDashwickRoomScene(*record, audio, inventory, strings, kDashwickFullGame)));
	// The calls follow the order a change of room needs: options, load, restore, resume.
	room->setOptions(true, false);
	ASSERT_TRUE(room->load(8092));
	ASSERT_TRUE(room->restoreState(state, now, true));
	room->resume();
	EXPECT_TRUE(room->playingVideo());
	EXPECT_FALSE(room->canSave());
	std::vector<std::string> said;
	for (int i = 0; i < 1000 && !room->nextRoom; ++i) {
		if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		room->update(now += 20, 0, false);
	}
	EXPECT_EQ(said, stageLines({{0, 20}, {0, 21}}));
	EXPECT_EQ(room->nextRoom, 8100);
}

TEST_F(DashwickRoom8090Test, SkippingTheClosingSceneAtAnyStepAsksForTheSeanceRoom) {
	// Skipping at the start, at 2600 ms or at 4000 ms asks for 8100 at once, with the scene's
	// state and animation back to 0.
	for (uint32 at : {0u, 2600u, 4000u}) {
		SCOPED_TRACE(at);
		auto room = start<Dashwick::Scene8090>(8092);
		ASSERT_TRUE(room);
		wait(*room, at);
		room->skipVideo();
		EXPECT_EQ(room->nextRoom, 8100);
		EXPECT_EQ(room->sequenceState(), 0u);
		EXPECT_EQ(room->animationAction(), 0);
	}
}

TEST_F(DashwickRoom8090Test, Item11WithoutTheItemStillEndsInTheWorkshopStage) {
	// Entry 8093 clears Vivev's waiting byte, says 20/20 to 20/22, sets the workshop stage to 2
	// and leads to 8132.
	auto room = start<Dashwick::Scene8090>(8093, storyWith({{kVivevWaiting, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(room->story().finale[kVivevWaiting], 0);
	const std::vector<std::string> said = playToExit(*room, 3000);
	EXPECT_EQ(said, stageLines({{20, 20}, {20, 21}, {20, 22}}));
	EXPECT_EQ(room->nextRoom, 8132);
	EXPECT_EQ(room->story().finale[kWorkshopStage], 2);
}

TEST_F(DashwickRoom8090Test, Item12OpensVivevsLongTalkThenHeWaitsOrSendsTheHeroOn) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		auto room = start<Dashwick::Scene8090>(8091, storyWith({{kRoom8410Progress, 2}}), restored);
		ASSERT_TRUE(room);
		playToRest(*room);
		room->execute(325, true);
		std::vector<std::string> said;
		// The loop stops on a room change or on Vivev waiting, whichever ends the talk.
		for (int i = 0; i < 3000 && !room->nextRoom && !room->story().finale[kVivevWaiting]; ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		std::vector<std::string> expected;
		for (uint32 v = 0; v <= 19; ++v)
			expected.push_back(stageLine(20, v));
		EXPECT_EQ(said, expected);
		// In a restored game Vivev waits and the hero stays; in a plain game the room asks for
		// 8373.
		EXPECT_EQ(room->story().finale[kVivevWaiting], restored ? 1 : 0);
		EXPECT_EQ(room->nextRoom, restored ? 0 : 8373);
	}
	auto early = start<Dashwick::Scene8090>(8091, storyWith({{kRoom8410Progress, 1}}));
	ASSERT_TRUE(early);
	playToRest(*early);
	early->execute(325, true);
	// With 8410 progress 1, action 325 only says 20/24.
	EXPECT_EQ(playToRest(*early), stageLines({{20, 24}}));
}

TEST_F(DashwickRoom8090Test, VivevsTalkOffersTheSeanceTopicAndLeadsIntoTheHouse) {
	const struct {
		DashwickRoomStory story;
		uint32 choice;
		std::vector<std::string> menu;
		uint16 target;
	} cases[] = {
	    {storyWith({{kSeanceStage, 3}}), 82 * 100 + 1,
	     {stageLine(82, 1), stageLine(82, 2), stageLine(81, 3), stageLine(82, 3), stageLine(82, 4)}, 8100},
	    {storyWith({{kSeanceStage, 3}, {kSaturnHint, 1}}), 82 * 100 + 2,
	     {stageLine(82, 1), stageLine(82, 2), stageLine(81, 3), stageLine(82, 4)}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.choice);
		auto room = start<Dashwick::Scene8090>(8091, c.story);
		ASSERT_TRUE(room);
		playToRest(*room);
		// Action 308 opens the talk with 82/0 and 92/0, then the menu.
		room->execute(308, true);
		EXPECT_EQ(playToMenu(*room), stageLines({{82, 0}, {92, 0}}));
		EXPECT_EQ(menuOf(*room), c.menu);
		EXPECT_TRUE(room->vivev().talking);
		// choose() takes the line number first and the text second.
		ASSERT_TRUE(choose(*room, c.choice % 100, c.choice / 100));
		playToExit(*room, 3000);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_FALSE(room->vivev().talking);
	}
}

TEST_F(DashwickRoom8090Test, AMissingPoseIsFatalAndAMissingPictureRefusesTheRoom) {
	// Without chunk 13, entry with Vivev waiting throws.
	writeStreet(0, {13});
	EXPECT_THROW(start<Dashwick::Scene8090>(8091, storyWith({{kVivevWaiting, 1}})), Common::FatalError);
	// Without chunk 4 or chunk 7, the room is refused.
	for (uint chunk : {4u, 7u}) {
		SCOPED_TRACE(chunk);
		writeStreet(0, {chunk});
		EXPECT_FALSE(start<Dashwick::Scene8090>(8091));
	}
	// Without chunk 10, entry 8091 still loads but the closing scene at 8092 is refused.
	writeStreet(0, {10});
	EXPECT_TRUE(start<Dashwick::Scene8090>(8091));
	EXPECT_FALSE(start<Dashwick::Scene8090>(8092));
}

// --- Room 8380 ----------------------------------------------------------------------------

class DashwickRoom8380Test : public DashwickChapter6Test {
protected:
	// Room 8380, Sushi's hotel; the room is written with 3 and 1 as its last two arguments.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		std::map<uint, Bytes> chunks;
		// Chunks 9 to 24 are ambient animations, one per entry of this array.
		const uint ambient[] = {48, 48, 6, 4, 11, 48, 11, 11, 11, 4, 4, 4, 6, 6, 6, 6};
		for (uint i = 0; i < ARRAYSIZE(ambient); ++i)
			chunks[9 + i] = emptyAnimation(ambient[i]);
		for (const auto &a : std::vector<std::pair<uint, uint>>{{4, 173}, {5, 97}, {8, 26}, {25, 953}})
			chunks[a.first] = emptyAnimation(a.second);
		chunks[6] = chunks[7] = Bytes(2, 0);
		// Patches 26 to 29 sit at x 100 plus their number, row 300, in colour 0xF800 plus their
		// number, so each one is found by pixel.
		for (uint patch = 26; patch <= 29; ++patch)
			chunks[patch] = pixelPatch((uint16)(100 + patch), 300, (uint16)(0xF800 + patch));
		Cues cues;
		const std::pair<uint32, uint32> texts[] = {{0, 9},  {3, 1},  {40, 13}, {50, 13}, {60, 2},  {70, 2},
		                                           {80, 38}, {90, 37}, {81, 8},  {91, 8},  {82, 18}, {92, 18},
		                                           {83, 25}, {93, 25}};
		for (const auto &t : texts) {
			for (uint32 v = 0; v <= t.second; ++v)
				cues.push_back({t.first, v});
		}
		writeRoom(8380, chunks, cues, 3, 1);
	}

	/** Lines said until the room rests (nothing said, deferred, animated, walked or summoned) or leaves. */
	std::vector<std::string> playToRest(Dashwick::Scene8380 &room, int frames = 4000) {
		std::vector<std::string> said;
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// A rest is reached only after three frames, with nothing busy, walking, summoned or
			// playing on the phone.
			if (i > 2 && !room.busy() && !room.walking() && !room.sushiSummoned() && !room.phoneFilmPlaying())
				break;
		}
		return said;
	}

	static std::vector<std::string> pairLines(uint32 hero, uint32 sushi, uint32 first, uint32 last) {
		std::vector<std::string> out;
		// The two texts take turns by value: hero 81, Sushi 91, values 0 to 1 give 81/0, 91/0,
		// 81/1, 91/1.
		for (uint32 v = first; v <= last; ++v) {
			out.push_back(stageLine(hero, v));
			out.push_back(stageLine(sushi, v));
		}
		return out;
	}
};

TEST_F(DashwickRoom8380Test, SushisFramesAndTheBackdropsLoops) {
	// sushiFrame maps an index to a frame; worked: 37 gives 10, 90 and 96 give 58, and 279 and 400
	// give 10.
	const std::pair<uint, uint> frames[] = {{0, 0},     {35, 35},   {37, 10},   {40, 9},    {49, 0},   {55, 0},
	                                        {60, 36},   {82, 58},   {90, 58},   {91, 59},   {96, 58},  {101, 63},
	                                        {110, 65},  {124, 79},  {130, 81},  {195, 146}, {196, 96}, {211, 81},
	                                        {220, 147}, {239, 166}, {245, 171}, {246, 166}, {259, 166}, {260, 165},
	                                        {278, 147}, {279, 10},  {400, 10}};
	for (const auto &f : frames)
		EXPECT_EQ(Dashwick::Scene8380::sushiFrame(f.first), f.second) << f.first;
	using S = Dashwick::Scene8380;
	const struct {
		uint32 now;
		uint32 state;
		uint frame;
	} backdrop[] = {
	    {0, S::kSushiIdle, 0},          {80 * 146, S::kSushiIdle, 0},     {80 * 145, S::kSushiOnPhone, 145},
	    {0, S::kSushiFacing, 774},      {80 * 177, S::kSushiTurning, 951}, {80 * 178, S::kSushiFacing, 952},
	    {80 * 355, S::kSushiFacing, 775}, {160 * 347, S::kSushiStretching, 773}, {160 * 348, S::kSushiStretching, 426},
	};
	for (const auto &b : backdrop)
		EXPECT_EQ(S::backdropFrame(b.now, b.state), b.frame) << b.now << " " << b.state;
}

TEST_F(DashwickRoom8380Test, ASummonWaitsForSushisTurnStepByStep) {
	using S = Dashwick::Scene8380;
	const struct {
		const char *name;
		uint32 state, position;
		bool phone;
		// Each count is the sum of the turn's legs plus one step for each leg; idle to the hero
		// takes 26 + 1 + 22 + 1, 50 steps.
		uint steps; // 80-ms steps until the pose
	} cases[] = {
	    {"idle to the hero", S::kSushiIdle, 10, false, 26 + 1 + 22 + 1},
	    {"on the phone to the hero", S::kSushiOnPhone, 240, false, 18 + 1 + 22 + 1},
	    {"idle to the phone", S::kSushiIdle, 10, true, 26 + 1 + 19 + 1},
	    {"facing to the phone", S::kSushiFacing, 90, true, 14 + 1 + 26 + 1 + 19 + 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<S>(8381, storyWith({{kSushiMet, 1}}));
		ASSERT_TRUE(room);
		room->setSushi(c.state, c.position);
		// The gameplay loop is prepared after the forced state, so the summon starts from it.
		room->prepareCustomGameplayLoop();
		if (c.phone)
			room->summonToPhone();
		else
			room->summonToFace();
		const uint32 target = c.phone ? S::kSushiOnPhone : S::kSushiFacing;
		uint steps = 0;
		// Updates of 80 ms each, until Sushi reaches the target pose or 200 steps pass.
		while (room->sushiState() != target && steps < 200) {
			room->update(now += 80, 0, false);
			++steps;
		}
		EXPECT_EQ(steps, c.steps);
		// Sushi ends at 240 on the phone and at 90 facing the hero.
		EXPECT_EQ(room->sushiPosition(), c.phone ? 240u : 90u);
		room->update(now += 20, 0, false);
		// One more update clears the summon.
		EXPECT_FALSE(room->sushiSummoned());
	}
}

TEST_F(DashwickRoom8380Test, EachEntryGreetsTheHeroWithItsExchange) {
	std::vector<std::string> first = stageLines({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}});
	const struct {
		const char *name;
		uint16 entered;
		DashwickRoomStory story;
		std::vector<std::string> said;
		std::vector<std::pair<uint, uint8>> after;
	} cases[] = {
	    {"first visit", 8380, storyWith({}), first, {{kSushiMet, 1}}},
	    {"after the seance", 8380, storyWith({{kSushiMet, 1}, {kSeanceFilmSeen, 1}}), pairLines(81, 91, 0, 8),
	     {{kSushiSeanceTalkDone, 1}}},
	    {"plain", 8380, storyWith({{kSushiMet, 1}, {kSeanceFilmSeen, 1}, {kSushiSeanceTalkDone, 1}}), {}, {}},
	    {"upper door", 8381, storyWith({{kSushiMet, 1}}), {}, {}},
	    {"the watching scenes", 8384, storyWith({{kSushiMet, 1}, {kRoom8380Progress, 2}}), pairLines(40, 50, 3, 13),
	     {{kRoom8380Progress, 3}}},
	    {"after the car", 8385, storyWith({{kSushiMet, 1}}), pairLines(82, 92, 12, 18), {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8380>(c.entered, c.story);
		ASSERT_TRUE(room);
		EXPECT_EQ(playToRest(*room), c.said);
		for (const auto &b : c.after)
			EXPECT_EQ(room->story().finale[b.first], b.second) << b.first;
		EXPECT_EQ(room->nextRoom, 0);
	}
}

TEST_F(DashwickRoom8380Test, TheRecordingsAreTakenOnlyWithBothMarks) {
	// Marks are two bits, and 3 means both; only then is item 16 taken.
	for (uint8 marks : {0, 1, 2, 3}) {
		SCOPED_TRACE(marks);
		auto room = start<Dashwick::Scene8380>(8381, storyWith({{kSushiMet, 1}, {kHouseOutcomeMarks, marks}}));
		ASSERT_TRUE(room);
		ASSERT_TRUE(inventory.add(16, false));
		playToRest(*room);
		room->execute(325, true);
		const std::vector<std::string> said = playToRest(*room);
		if (marks < 3) {
			// Below 3, Sushi refuses after 83/2 and item 16 stays.
			EXPECT_EQ(said, stageLines({{83, 0}, {93, 0}, {83, 1}, {93, 1}, {83, 2}}));
			EXPECT_TRUE(inventory.contains(16));
			EXPECT_EQ(room->nextRoom, 0);
		} else {
			EXPECT_EQ(said, stageLines({{83, 0}, {93, 0}, {83, 3}, {93, 3}, {83, 4}, {93, 4}}));
			EXPECT_FALSE(inventory.contains(16));
			EXPECT_EQ(room->story().finale[kRecordingsDelivered], 1);
			// With both marks, Sushi takes the recordings, marks them delivered and sends the hero
			// to 8222.
			EXPECT_EQ(room->nextRoom, 8222);
		}
	}
}

TEST_F(DashwickRoom8380Test, HandOversChangeTheDeskAndTheStory) {
	const struct {
		uint8 item;
		uint16 action;
		uint firstLine;
		uint patch;
		uint index;
		uint8 value;
	} cases[] = {
	    {14, 324, 0, 28, kRoom8380Progress, 1},
	    {13, 326, 0, 27, kSushiItem13Stage, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.item);
		auto room = start<Dashwick::Scene8380>(8381, storyWith({{kSushiMet, 1}}));
		ASSERT_TRUE(room);
		ASSERT_TRUE(inventory.add(c.item, false));
		playToRest(*room);
		room->execute(c.action, true);
		playToRest(*room);
		EXPECT_FALSE(inventory.contains(c.item));
		EXPECT_EQ(room->story().finale[c.index], c.value);
		room->draw();
		// The patch's colour at x 100 plus its number, row 300 of the view, shows the desk was
		// redrawn.
		EXPECT_EQ(room->screen().getPixel(100 + c.patch, DashwickRoomScene::kViewTop + 300), 0xF800u + c.patch);
	}
}

TEST_F(DashwickRoom8380Test, TheRecorderSceneGivesItem16AndTheOutcome) {
	auto room = start<Dashwick::Scene8380>(8382, storyWith({{kSushiMet, 1}}));
	ASSERT_TRUE(room);
	room->draw();
	// Entry 8382 shows patch 29 from the start.
	EXPECT_EQ(room->screen().getPixel(129, DashwickRoomScene::kViewTop + 300), 0xF800u + 29);
	std::vector<std::string> said = playToRest(*room);
	// The scene says 80 with 90 for 31 to 37, then 80/38, gives item 16 and sets the outcome.
	std::vector<std::string> expected = pairLines(80, 90, 31, 37);
	expected.push_back(stageLine(80, 38));
	EXPECT_EQ(said, expected);
	EXPECT_TRUE(inventory.contains(16));
	EXPECT_EQ(room->story().finale[kHouseOutcome], 1);
}

TEST_F(DashwickRoom8380Test, TalkingToSushiByStory) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		bool carriesRecordings;
		std::vector<std::string> said;
	} cases[] = {
	    {"before item 15", storyWith({{kSushiMet, 1}, {kRoom8380Progress, 3}, {kRoom8410Progress, 1}}), true,
	     pairLines(82, 92, 0, 1)},
	    {"the long talk", storyWith({{kSushiMet, 1}, {kRoom8380Progress, 3}, {kRoom8410Progress, 2}}), false,
	     stageLines({{82, 0}, {92, 0}, {82, 2}, {92, 2}, {82, 3}, {92, 3}, {82, 4}, {92, 4}, {82, 5}, {92, 5}, {82, 6},
	            {92, 6}, {82, 7}, {92, 7}})},
	    {"after the long talk",
	     storyWith({{kSushiMet, 1}, {kRoom8380Progress, 3}, {kRoom8410Progress, 2}, {kSushiLongTalkDone, 1}}), false,
	     stageLines({{82, 8}, {92, 8}, {82, 9}, {92, 9}, {82, 10}, {92, 10}, {82, 11}})},
	    {"the recordings first", storyWith({{kSushiMet, 1}, {kRoom8380Progress, 3}, {kWorkshopStage, 2}}), true,
	     stageLines({{83, 0}, {93, 0}, {83, 1}, {93, 1}, {83, 2}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8380>(8381, c.story);
		ASSERT_TRUE(room);
		if (c.carriesRecordings) {
			ASSERT_TRUE(inventory.add(16, false));
		}
		playToRest(*room);
		// Action 306 talks to Sushi.
		room->execute(306, true);
		EXPECT_EQ(playToRest(*room), c.said);
	}
}

TEST_F(DashwickRoom8380Test, TheConversationsTopicsAndItsLastTopicSendTheHeroOut) {
	auto room = start<Dashwick::Scene8380>(8381, storyWith({{kSushiMet, 1}, {kSushiItem13Stage, 2}}));
	ASSERT_TRUE(room);
	playToRest(*room);
	room->execute(306, true);
	EXPECT_EQ(playToMenu(*room), stageLines({{80, 0}, {90, 0}}));
	// With item 13 at stage 2, the menu offers 80/1, 80/3, 80/4 and 80/5.
	EXPECT_EQ(menuOf(*room), stageLines({{80, 1}, {80, 3}, {80, 4}, {80, 5}}));
	// Topic 4 says its pair and then 11 and 12, and is marked done.
	ASSERT_TRUE(choose(*room, 4));
	std::vector<std::string> expected = pairLines(80, 90, 4, 4);
	const std::vector<std::string> more = pairLines(80, 90, 11, 12);
	expected.insert(expected.end(), more.begin(), more.end());
	EXPECT_EQ(playToMenu(*room), expected);
	EXPECT_EQ(room->story().finale[kSushiTopic4Done], 1);
	ASSERT_TRUE(choose(*room, 17));
	playToMenu(*room);
	ASSERT_TRUE(choose(*room, 21));
	EXPECT_EQ(playToExit(*room), stageLines({{80, 21}, {90, 21}, {80, 25}, {90, 25}, {80, 26}, {90, 26}}));
	EXPECT_EQ(room->nextRoom, 8222);
	EXPECT_EQ(room->heroPosition(), Common::Point(520, 410));
	EXPECT_EQ(room->story().finale[kSushiFinalTopicDone], 1);
}

TEST_F(DashwickRoom8380Test, ThePhoneCallPlaysItsStretchesBetweenTheCallersFace) {
	for (bool alt : {false, true}) {
		SCOPED_TRACE(alt);
		// The phone call is written again for each pass; the other layout adds a four-byte
		// DATAVC00.000.
		DashwickFilms::writePhoneCall(folder, emptyAnimation(12));
		if (alt)
			folder.write("DATAVC00.000", Bytes(4, 0));
		auto room = start<Dashwick::Scene8380>(8383, storyWith({{kSushiMet, 1}}));
		ASSERT_TRUE(room);
		// The extra file makes the phone window 280 wide instead of 288.
		EXPECT_EQ(room->phoneWindow().width(), alt ? 280 : 288);
		std::vector<std::string> said;
		std::vector<uint32> parts;
		bool filmSeen = false;
		for (int i = 0; i < 20000 && !room->nextRoom; ++i) {
			if (room->speaking()) {
				said.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
			filmSeen = filmSeen || room->phoneFilmPlaying();
			// Each part is recorded once when it is first shown; the call must show 0, 1 and 2 in
			// that order.
			if (room->phoneShown() && (parts.empty() || parts.back() != room->phonePart()))
				parts.push_back(room->phonePart());
			room->update(now += 20, 0, false);
			// Drawing every 50th step runs the drawing code during the call.
			if (i % 50 == 0)
				room->draw();
		}
		EXPECT_TRUE(filmSeen);
		EXPECT_EQ(parts, (std::vector<uint32>{0, 1, 2}));
		EXPECT_EQ(room->nextRoom, 8222);
		EXPECT_EQ(room->story().finale[kPhoneCallDone], 1);
		EXPECT_FALSE(room->phoneShown());
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), stageLine(83, 5));
		EXPECT_EQ(said.back(), stageLine(93, 25));
		// The extra file is removed, so the next pass starts without it.
		folder.remove("DATAVC00.000");
	}
	uint first, last;
	// The stretches for each layout; the other layout's stretches follow one another with no gaps:
	// 0 to 27, 28 to 74 and so on.
	const uint plain[4][2] = {{0, 27}, {39, 85}, {97, 125}, {137, 160}};
	const uint other[4][2] = {{0, 27}, {28, 74}, {75, 102}, {103, 126}};
	for (uint s = 0; s < 4; ++s) {
		Dashwick::Scene8380::phoneStretch(s, false, first, last);
		EXPECT_EQ(first, plain[s][0]);
		EXPECT_EQ(last, plain[s][1]);
		Dashwick::Scene8380::phoneStretch(s, true, first, last);
		EXPECT_EQ(first, other[s][0]);
		EXPECT_EQ(last, other[s][1]);
	}
}

TEST_F(DashwickRoom8380Test, AMissingPhoneCallIsFatal) {
	auto room = start<Dashwick::Scene8380>(8381, storyWith({{kSushiMet, 1}}));
	ASSERT_TRUE(room);
	// Action 424 without phone call files throws.
	EXPECT_THROW(room->execute(424, true), Common::FatalError);
}

// --- Room 8420 ----------------------------------------------------------------------------

class DashwickRoom8420Test : public DashwickChapter6Test {
protected:
	// Room 8420, Gina's, with seven empty animations and cues 0 to 21 for texts 40 to 44 and 50 to
	// 54.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		std::map<uint, Bytes> chunks;
		for (const auto &a : std::vector<std::pair<uint, uint>>{{4, 30}, {5, 30}, {6, 18}, {7, 74}, {15, 56}, {16, 56},
		                                                        {17, 53}})
			chunks[a.first] = emptyAnimation(a.second);
		Cues cues;
		for (uint32 text : {40, 41, 42, 43, 44, 50, 51, 52, 53, 54}) {
			for (uint32 v = 0; v <= 21; ++v)
				cues.push_back({text, v});
		}
		writeRoom(8420, chunks, cues);
	}

	/** Lines said (films skipped) until the room is left. */
	std::vector<std::string> playOut(DashwickRoomScene &room, int frames = 20000) {
		std::vector<std::string> said;
		// Play goes on until the room asks for another room or offers a menu; films are skipped as
		// they start.
		for (int i = 0; i < frames && !room.nextRoom && room.dialogueChoices().empty(); ++i) {
			if (room.playingVideo())
				room.skipVideo();
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}
};

TEST_F(DashwickRoom8420Test, GinasGreetingByVisit) {
	std::vector<std::string> firstTime = stageLines({{40, 0}, {50, 0}});
	// Both visits share 40 with 50 for 0 to 8; the first visit ends with 40/9 and 50/10, the asked
	// one with 40/10 and 50/10.
	for (uint32 n = 1; n <= 8; ++n) {
		firstTime.push_back(stageLine(40, n));
		firstTime.push_back(stageLine(50, n));
	}
	std::vector<std::string> asked = firstTime;
	firstTime.push_back(stageLine(40, 9));
	firstTime.push_back(stageLine(50, 10));
	asked.push_back(stageLine(40, 10));
	asked.push_back(stageLine(50, 10));
	const struct {
		const char *name;
		DashwickRoomStory story;
		std::vector<std::string> said;
		std::vector<std::string> menu;
		uint8 seanceLineAfter;
	} cases[] = {
	    {"first", storyWith({}), firstTime, stageLines({{40, 14}, {40, 18}}), 0},
	    {"first, asked", storyWith({{kSeanceAsked, 1}}), asked, stageLines({{40, 14}, {40, 17}}), 0},
	    {"after the film", storyWith({{kSeanceFilmSeen, 1}, {kSeanceStage, 3}}), stageLines({{40, 11}, {50, 11}}),
	     stageLines({{40, 14}, {40, 21}}), 0},
	    {"met, asked", storyWith({{kGinaMet, 1}, {kSeanceAsked, 1}}), stageLines({{40, 11}, {50, 11}, {50, 12}, {40, 12}}),
	     stageLines({{40, 14}, {40, 17}}), 1},
	    {"met, asked again", storyWith({{kGinaMet, 1}, {kSeanceAsked, 1}, {kGinaSeanceLineSaid, 1}}),
	     stageLines({{40, 11}, {50, 11}, {50, 13}, {40, 13}}), stageLines({{40, 14}, {40, 17}}), 1},
	    {"met", storyWith({{kGinaMet, 1}}), stageLines({{40, 11}, {50, 11}}), stageLines({{40, 14}, {40, 18}}), 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8420>(8420, c.story);
		ASSERT_TRUE(room);
		// No saving in Gina's room.
		EXPECT_FALSE(room->canSave());
		EXPECT_EQ(playOut(*room), c.said);
		EXPECT_EQ(menuOf(*room), c.menu);
		EXPECT_EQ(room->story().finale[kGinaMet], 1);
		EXPECT_EQ(room->story().finale[kGinaSeanceLineSaid], c.seanceLineAfter);
		// Every greeting ends with Gina met and the hero at (462, 505).
		EXPECT_EQ(room->heroPosition(), Common::Point(462, 505));
	}
}

TEST_F(DashwickRoom8420Test, TheTopicPicksTheDoorAndTheRemark) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		uint32 topic;
		std::vector<std::string> said;
		uint16 exit;
		uint8 remark;
	} cases[] = {
	    {"asked", storyWith({{kGinaMet, 1}, {kSeanceAsked, 1}, {kGinaSeanceLineSaid, 1}}), 17,
	     stageLines({{40, 17}, {50, 17}, {40, 19}, {50, 19}}), 8091, 0},
	    {"not asked", storyWith({{kGinaMet, 1}}), 18, stageLines({{40, 18}, {50, 18}, {40, 20}, {50, 20}}), 8101, 0},
	    {"after the film", storyWith({{kGinaMet, 1}, {kSeanceFilmSeen, 1}, {kSeanceStage, 3}}), 21,
	     stageLines({{40, 21}, {50, 21}, {40, 20}, {50, 20}}), 8091, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8420>(8420, c.story);
		ASSERT_TRUE(room);
		playOut(*room);
		ASSERT_TRUE(choose(*room, 14, 40));
		EXPECT_EQ(playToMenu(*room), stageLines({{40, 14}, {50, 15}}));
		ASSERT_TRUE(choose(*room, c.topic, 40));
		EXPECT_EQ(playOut(*room), c.said);
		// Topic 17 leads to 8091, topic 18 to 8101; after the film topic 21 leads to 8091 with a
		// remark pending.
		EXPECT_EQ(room->nextRoom, c.exit);
		EXPECT_EQ(room->heroPosition(), Common::Point(1123, 450));
		EXPECT_EQ(room->story().finale[kReturnRemarkPending], c.remark);
	}
}

TEST_F(DashwickRoom8420Test, GinasFirstReplyFollowsTheRestoredContent) {
	const struct {
		DashwickRoomStory story;
		bool restored;
		uint32 reply;
	} cases[] = {
	    {storyWith({{kGinaMet, 1}}), false, 15},
	    {storyWith({{kGinaMet, 1}}), true, 14},
	    {storyWith({{kGinaMet, 1}, {kSeanceStage, 1}}), true, 15},
	    {storyWith({{kGinaMet, 1}, {kSeanceFilmSeen, 1}, {kSeanceStage, 3}}), true, 16},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.reply);
		auto room = start<Dashwick::Scene8420>(8420, c.story, c.restored);
		ASSERT_TRUE(room);
		playOut(*room);
		ASSERT_TRUE(choose(*room, 14, 40));
		EXPECT_EQ(playToMenu(*room), stageLines({{40, 14}, {50, c.reply}}));
	}
}

TEST_F(DashwickRoom8420Test, TheConfessionListsInBothLayouts) {
	for (bool stills : {false, true}) {
		SCOPED_TRACE(stills);
		Common::Array<Seq::Command> film;
		Dashwick::Scene8420::buildConfession(film, stills);
		// The stills layout has 71 commands against 44.
		ASSERT_EQ(film.size(), stills ? 71u : 44u);
		EXPECT_EQ(film.back().op, (uint32)Seq::kEnd);
		std::vector<std::pair<uint16, uint16>> runs;
		uint stillPortraits = 0, portraitLines = 0;
		for (size_t i = 0; i < film.size(); ++i) {
			const Seq::Command &c = film[i];
			if (c.op == Seq::kPlayFrames)
				runs.emplace_back(c.a, c.b);
			if (c.op != Seq::kSpeakWithPortrait)
				continue;
			++portraitLines;
			// The d values of the portrait lines add up to 4.
			stillPortraits += c.d;
			EXPECT_EQ(c.e, c.a == 51 ? 14 : 11);
			if (stills) {
				ASSERT_GT(i, 0u);
				EXPECT_EQ(film[i - 1].op, (uint32)Seq::kShowStill);
				EXPECT_EQ(film[i - 1].a, (c.c - 1) / 2);
				EXPECT_EQ(film[i - 1].b, 1);
			}
		}
		EXPECT_EQ(portraitLines, 29u);
		EXPECT_EQ(stillPortraits, 4u);
		// The first two plain runs, 24 to 24 and 25 to 261, become one, 0 to 237; the rest shift
		// down by 45 or 44.
		const std::vector<std::pair<uint16, uint16>> plain = {{24, 24}, {25, 261}, {282, 289}, {290, 1101}};
		const std::vector<std::pair<uint16, uint16>> split = {{0, 237}, {238, 244}, {245, 1057}};
		EXPECT_EQ(runs, stills ? split : plain);
	}
}

TEST_F(DashwickRoom8420Test, TheConfessionVisitEndsOutsideTheHouse) {
	folder.write("DATAVH05.001", DashwickFilms::aviFilm(164, 8, 8));
	folder.write("DATAVH08.001", DashwickFilms::aviFilm(1102, 8, 8));
	VelmoraFixtures::ChunkArchiveBuilder stills(40);
	// Each of the three stills is a pair: a patch in the even chunk and an animation in the odd
	// one.
	for (uint p = 0; p < 3; ++p) {
		stills.chunk(2 * p, DashwickFilms::patchRun(1, 1, {0xF800}));
		stills.chunk(2 * p + 1, emptyAnimation(12));
	}
	folder.write("DATAVH08.002", stills.build());
	auto room = start<Dashwick::Scene8420>(8421, storyWith({{kSeanceStage, 3}, {kSeanceFilmSeen, 1}}));
	ASSERT_TRUE(room);
	// Entry 8421 hides the hero.
	EXPECT_FALSE(room->heroVisible());
	const std::vector<std::string> said = playOut(*room);
	// 41/0, then 41 with 51 for 1 to 3, then 42 with 52 for 0 to 8; the visit ends at 8091.
	std::vector<std::string> expected = stageLines({{41, 0}, {41, 1}, {51, 1}, {41, 2}, {51, 2}, {41, 3}, {51, 3}});
	for (uint32 n = 0; n <= 8; ++n) {
		expected.push_back(stageLine(42, n));
		expected.push_back(stageLine(52, n));
	}
	EXPECT_EQ(said, expected);
	EXPECT_EQ(room->nextRoom, 8091);
}

TEST_F(DashwickRoom8420Test, TheNightmareCountsItsFiguresWhispersAndMarksTheHouse) {
	folder.write("DATAVH06.001", DashwickFilms::aviFilm(164, 8, 8));
	auto room = start<Dashwick::Scene8420>(8422, storyWith({{kHouseOutcome, 1}, {kHouseOutcomeMarks, 2}}));
	ASSERT_TRUE(room);
	// The figures count up to frame 37 in 60-ms steps before the first line.
	EXPECT_TRUE(wait(*room, 36 * 60).empty());
	EXPECT_EQ(room->figureBFrame(), 36);
	std::vector<std::string> said;
	bool voicesSeen = false, voicesEnded = false;
	uint lastFilmFrame = 0;
	for (int i = 0; i < 30000 && !room->nextRoom; ++i) {
		if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		voicesSeen = voicesSeen || room->voicesOn();
		if (room->playingVideo()) {
			lastFilmFrame = room->film().currentFrame();
			if (voicesSeen && !room->voicesOn() && !voicesEnded) {
				voicesEnded = true;
				// The voices may end only past film frame 144.
				EXPECT_GT(lastFilmFrame, 144u);
			}
		}
		step(*room);
	}
	EXPECT_TRUE(voicesSeen);
	EXPECT_TRUE(voicesEnded);
	EXPECT_EQ(room->nextRoom, 8091);
	// Marks 2 turn into 3, and a return remark is left pending.
	EXPECT_EQ(room->story().finale[kHouseOutcomeMarks], 3);
	EXPECT_EQ(room->story().finale[kReturnRemarkPending], 1);
	ASSERT_GE(said.size(), 3u);
	EXPECT_EQ(said[0], stageLine(44, 0));
	// 43/3 and 53/5 are each said twice.
	EXPECT_EQ(std::count(said.begin(), said.end(), stageLine(43, 3)), 2);
	EXPECT_EQ(std::count(said.begin(), said.end(), stageLine(53, 5)), 2);
	EXPECT_EQ(said.back(), stageLine(53, 8));
}

// --- Room 8180 ----------------------------------------------------------------------------

class DashwickRoom8180Test : public DashwickChapter6Test {
protected:
	// Room 8180, the street by the saloon, with its floor in zone 1.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeStreet(1);
	}

	/** The street, its floor in zone `zone`, region 2 hotspot 4. */
	void writeStreet(uint8 zone) {
		std::map<uint, Bytes> chunks;
		chunks[8] = emptyAnimation(71);
		chunks[6] = pixelPatch(900, 400, 0x1111);
		chunks[7] = pixelPatch(900, 400, 0x2222);
		chunks[4] = chunks[5] = Bytes(2, 0);
		chunks[11] = pixelPatch(10, 10, 0x3333);
		chunks[12] = emptyAnimation(107);
		writeRoom(8180, chunks, {{20, 0}, {7, 0}}, 4, zone);
	}
};

TEST_F(DashwickRoom8180Test, TheDoorsRestOnTheSideTheHeroIsOnAndSwingBackAsHeLeaves) {
	auto inside = start<Dashwick::Scene8180>(8181);
	ASSERT_TRUE(inside);
	// Entry 8181 starts with the doors open; after 400 frames the hero is out at (586, 534) and
	// the doors are back at 0.
	EXPECT_EQ(inside->doors().frame(), Dashwick::SaloonDoors::kOpen);
	play(*inside, 400);
	EXPECT_EQ(inside->heroPosition(), Common::Point(586, 534));
	EXPECT_EQ(inside->doors().frame(), 0);
	auto street = start<Dashwick::Scene8180>(8180);
	ASSERT_TRUE(street);
	EXPECT_EQ(street->doors().frame(), 0);
	// The street entry starts with the doors at 0 and the hero facing 3.
	EXPECT_EQ(street->heroFacing(), 3);
}

TEST_F(DashwickRoom8180Test, ComingFromRutgerTheHeroRemarksAndGoesThroughTheDoors) {
	auto room = start<Dashwick::Scene8180>(8182);
	ASSERT_TRUE(room);
	// Entry 8182 says 20/0 and goes through the doors to 8243, the hero at (1023, 519).
	EXPECT_EQ(playToExit(*room), stageLines({{20, 0}}));
	EXPECT_EQ(room->nextRoom, 8243);
	EXPECT_EQ(room->heroPosition(), Common::Point(1023, 519));
}

TEST_F(DashwickRoom8180Test, TheDoorwayFirstWalksThereThenRemarks) {
	auto room = start<Dashwick::Scene8180>(8180);
	ASSERT_TRUE(room);
	// The first 308 only walks to (780, 527); the second says 7/0.
	room->execute(308, true);
	EXPECT_TRUE(play(*room, 400).empty());
	EXPECT_EQ(room->heroPosition(), Common::Point(780, 527));
	room->execute(308, true);
	EXPECT_EQ(play(*room, 10), stageLines({{7, 0}}));
	// Skipping exit 2 leads to 8240 two frames later with the hero still at the doorway.
	room->skipExit(2);
	play(*room, 2);
	EXPECT_EQ(room->nextRoom, 8240);
	EXPECT_EQ(room->heroPosition(), Common::Point(780, 527));
}

TEST_F(DashwickRoom8180Test, ClicksNearTheSideFloorStayAndOthersAreKeptOnTheStreet) {
	writeStreet(3);
	auto room = start<Dashwick::Scene8180>(8180);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->regionTable()[1], 0); // the zone-3 floor is never walkable
	// Region 2 (zone 3 too) covers (0..9, 0..9); the whole floor is zone 3 here, so every click stays.
	Common::Point p(900, 300);
	// With the whole floor in zone 3 the click stays where it is and the call returns true.
	EXPECT_TRUE(room->adjustCustomWalkTargetToFloorMask(p));
	EXPECT_EQ(p, Common::Point(900, 300));
	writeStreet(1);
	auto plain = start<Dashwick::Scene8180>(8180);
	ASSERT_TRUE(plain);
	// In zone 1 clicks return false and x is kept within 202 to 679.
	for (const auto &c : std::vector<std::pair<int16, int16>>{{0, 202}, {400, 400}, {900, 679}}) {
		Common::Point q(c.first, 300);
		EXPECT_FALSE(plain->adjustCustomWalkTargetToFloorMask(q));
		EXPECT_EQ(q.x, c.second);
	}
}

// --- Room 8130 ----------------------------------------------------------------------------

class DashwickRoom8130Test : public DashwickChapter6Test {
protected:
	// Room 8130, with region 2 as hotspot 4.
	void SetUp() override {
		DashwickChapter6Test::SetUp();
		writeStreet(4);
	}

	void writeStreet(uint8 hotspot) {
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(10, 10, 0x1111);
		chunks[5] = pixelPatch(11, 10, 0x2222);
		chunks[6] = emptyAnimation(106);
		// The departure has 40 frames; only the first holds a run, 14 red pixels at (403, 254).
		std::vector<std::vector<DashwickFixtures::AnimationRun>> departure(40);
		departure[0] = {{403, 254, std::vector<uint16>(14, 0xF800)}};
		chunks[7] = DashwickFixtures::animation(departure);
		writeRoom(8130, chunks, {{20, 0}, {2, 1}, {2, 2}, {8, 0}, {8, 1}}, hotspot);
	}
};

TEST_F(DashwickRoom8130Test, VivevsDepartureStepsEvery80MsWaitsForTheLineAndSetsHimOut) {
	auto room = start<Dashwick::Scene8130>(8132);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->departureRunning());
	// After 20 steps of 80 ms the departure is at frame 20 and has said 20/0.
	EXPECT_EQ(wait(*room, 20 * 80), stageLines({{20, 0}}));
	EXPECT_EQ(room->departureFrame(), 20);
	// A late frame takes every step it passed.
	room->update(now += 400, 0, false);
	EXPECT_EQ(room->departureFrame(), 25);
	// A line still said when the last frame is reached holds the room there.
	room->say(20, 0, false);
	wait(*room, 14 * 80);
	EXPECT_EQ(room->departureFrame(), 39);
	EXPECT_TRUE(room->departureRunning()) << "the line is still said";
	// The room holds there until the line is skipped.
	EXPECT_EQ(room->nextRoom, 0);
	room->skipSpeech();
	play(*room, 5);
	EXPECT_FALSE(room->departureRunning());
	// Then Vivev is outside and the room asks for 8094.
	EXPECT_EQ(room->story().finale[kVivevOutside], 1);
	EXPECT_EQ(room->nextRoom, 8094);
}

TEST_F(DashwickRoom8130Test, TheFarDoorAndTheWaitingSignFollowVivev) {
	auto room = start<Dashwick::Scene8130>(8130, storyWith({{kVivevWaiting, 1}}));
	ASSERT_TRUE(room);
	// The sign is the departure's first frame around (403,254), shrunk: red on its top row.
	EXPECT_EQ(room->waitingPicture().w, 8);
	EXPECT_EQ(room->waitingPicture().getPixel(0, 0), 0xF800u);
	EXPECT_EQ(room->waitingPicture().getPixel(0, 6), 0u);
	room->draw();
	// While Vivev waits and is not outside, the sign shows red at (456, 215) of the view.
	const uint32 sign = room->screen().getPixel(456, DashwickRoomScene::kViewTop + 215);
	EXPECT_EQ(sign, 0xF800u);
	room->story().finale[kVivevOutside] = 1;
	room->draw();
	// Once Vivev is outside, the sign is not drawn there.
	EXPECT_NE(room->screen().getPixel(456, DashwickRoomScene::kViewTop + 215), 0xF800u);
	const struct {
		uint16 action;
		uint8 away;
		std::vector<std::string> said;
	} cases[] = {{303, 0, stageLines({{2, 1}})}, {303, 1, stageLines({{2, 2}})}, {310, 0, stageLines({{8, 0}})}, {310, 1, stageLines({{8, 1}})}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		room->story().finale[kVivevOutside] = c.away;
		room->execute(c.action, true);
		EXPECT_EQ(play(*room, 5), c.said);
	}
}

TEST_F(DashwickRoom8130Test, Hotspot4IsNoHotspotAndFarClicksStopAtTheEdge) {
	auto room = start<Dashwick::Scene8130>(8131);
	ASSERT_TRUE(room);
	// Hotspot 4 reads as no hotspot.
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
	Common::Point p(1000, 400);
	// A far click returns false and x stops at 946.
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
	EXPECT_EQ(p.x, 946);
	writeStreet(3);
	auto other = start<Dashwick::Scene8130>(8131);
	ASSERT_TRUE(other);
	// Hotspot 3 is kept as it is.
	EXPECT_EQ(other->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 3);
}

} // namespace
} // namespace Velmora
