// The last chapter of the second game: its story bytes and its rooms, on
// small built archives, stages and films.

#include "common/textconsole.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick/state/save_state.h"
#include "dashwick_film_fixture.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Seq = DashwickSequence;

// --- The story bytes ------------------------------------------------------------------

TEST(DashwickChapter6Story, EveryByteTakesItsRangeAndRefusesTheValueAbove) {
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
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickSaveState state;
		ASSERT_TRUE(state.valid());
		uint8 &byte = c.block == 0 ? state.finale[c.index] : c.block == 1 ? state.finaleInventory[c.index] : state.town[c.index];
		byte = c.max;
		EXPECT_TRUE(state.valid());
		byte = (uint8)(c.max + 1);
		EXPECT_FALSE(state.valid());
	}
}

TEST(DashwickChapter6Story, TheBlockEndsAtTheLastByteOfTheFinale) {
	EXPECT_EQ((uint)kGinaSeanceLineSaid + 1, sizeof(DashwickSaveState().finale));
	EXPECT_EQ((uint)kItem20Combined + 1, sizeof(DashwickSaveState().finaleInventory));
}

// --- Room 8100 ----------------------------------------------------------------------------

class DashwickRoom8100Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{4, 110}, {5, 23}, {6, 21}, {8, 22}, {9, 26}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		chunks[7] = pixelPatch(5, 6, 0x4321);
		Cues cues;
		for (uint32 v = 0; v <= 43; ++v) {
			cues.push_back({80, v});
			cues.push_back({90, v});
		}
		for (uint32 v = 0; v <= 26; ++v)
			cues.push_back({20, v});
		cues.push_back({21, 4});
		writeRoom(8100, chunks, cues);
	}

	DashwickRoomStory storyWith(std::initializer_list<std::pair<uint, uint8>> bytes) {
		DashwickRoomStory story;
		for (const auto &b : bytes)
			story.finale[b.first] = b.second;
		return story;
	}

	/** Plays until the conversation offers its menu (or `frames` pass); the lines said on the way. */
	std::vector<std::string> playToMenu(DashwickRoomScene &room, int frames = 400) {
		std::vector<std::string> said;
		for (int i = 0; i < frames && room.dialogueChoices().empty(); ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}

	/** Chooses the menu line of the hero's variant `variant`. */
	bool choose(DashwickRoomScene &room, uint32 variant) {
		const Common::Array<Common::U32String> &choices = room.dialogueChoices();
		for (uint i = 0; i < choices.size(); ++i) {
			if (choices[i].encode() == stageLine(80, variant).c_str()) {
				room.chooseDialogue(i);
				return true;
			}
		}
		return false;
	}

	static std::vector<std::string> lines(std::initializer_list<std::pair<uint32, uint32>> cues) {
		std::vector<std::string> out;
		for (const auto &c : cues)
			out.push_back(stageLine(c.first, c.second));
		return out;
	}
};

TEST_F(DashwickRoom8100Test, TheGreetingByVisitThenDoritasMenu) {
	const struct {
		bool left;
		std::vector<std::string> said;
		std::vector<std::string> menu;
	} cases[] = {
	    {false, lines({{90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}, {80, 4}}),
	     lines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	    {true, lines({{80, 3}, {90, 3}}), lines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.left);
		auto room = start<Dashwick::Scene8100>(8100, storyWith({{kLeftSeanceHouse, c.left}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(playToMenu(*room), c.said);
		std::vector<std::string> menu;
		for (const Common::U32String &line : room->dialogueChoices())
			menu.push_back(line.encode().c_str());
		EXPECT_EQ(menu, c.menu);
		if (c.left)
			EXPECT_EQ(room->heroPosition(), Common::Point(332, 470));
	}
}

TEST_F(DashwickRoom8100Test, TheMenuFollowsTheSeancesTheHintAndTheNews) {
	const struct {
		const char *name;
		DashwickRoomStory story;
		bool restored;
		std::vector<std::string> menu;
	} cases[] = {
	    {"asked", storyWith({{kSeanceAsked, 1}}), false, lines({{80, 6}, {80, 7}, {80, 8}, {80, 10}})},
	    {"all seances, no hint", storyWith({{kSeanceStage, 3}}), false, lines({{80, 7}, {80, 8}, {80, 9}, {80, 10}})},
	    {"all seances, hint", storyWith({{kSeanceStage, 3}, {kSaturnHint, 1}}), false,
	     lines({{80, 7}, {80, 8}, {80, 10}})},
	    {"left knowing", storyWith({{kNewsHeard, kLeftKnowingOutcome}}), true, lines({{80, 5}, {80, 8}, {80, 10}})},
	    {"left knowing, plain", storyWith({{kNewsHeard, kLeftKnowingOutcome}}), false,
	     lines({{80, 5}, {80, 7}, {80, 8}, {80, 10}})},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8100>(8101, c.story, c.restored);
		ASSERT_TRUE(room);
		playToMenu(*room);
		std::vector<std::string> menu;
		for (const Common::U32String &line : room->dialogueChoices())
			menu.push_back(line.encode().c_str());
		EXPECT_EQ(menu, c.menu);
	}
}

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
		ASSERT_TRUE(choose(*room, c.goodbye ? 7 : 10));
		for (int i = 0; i < 2000 && !room->nextRoom; ++i)
			play(*room, 1);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->heroPosition(), c.exitPoint);
		EXPECT_EQ(room->story().finale[kLeftSeanceHouse], 1);
		EXPECT_EQ(room->story().finale[kReturnRemarkPending], c.remark);
		EXPECT_EQ(room->story().finale[kNewsHeard] & kLeftKnowingOutcome, c.news);
		EXPECT_FALSE(room->doritaMoving());
	}
}

TEST_F(DashwickRoom8100Test, DoritaStepsEvery80MsAndRestsAtTheMovesEnd) {
	auto room = start<Dashwick::Scene8100>(8101);
	ASSERT_TRUE(room);
	play(*room, 1);
	room->moveDorita(40, 43, 80);
	std::vector<uint> seen;
	for (int i = 0; i < 12; ++i) {
		room->update(now += 40, 0, false);
		seen.push_back(room->doritaIndex());
	}
	EXPECT_EQ(seen, (std::vector<uint>{40, 41, 41, 42, 42, 43, 43, 80, 80, 80, 80, 80}));
	EXPECT_FALSE(room->doritaMoving());
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(0), 0);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(14), 14);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(118), 8);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(186), 15);
	EXPECT_EQ(Dashwick::Scene8100::doritaFrame(500), 15);
}

TEST_F(DashwickRoom8100Test, ShortSeanceFilmsPlayTheirFramesThenDoritasLine) {
	const uint16 lastFrames[] = {32, 55, 40};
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
		EXPECT_EQ(film[3].b, 3 * s + 13);
		EXPECT_EQ(film[3].e, 34);
		EXPECT_EQ(film[5].op, (uint32)Seq::kEnd);
	}
}

TEST_F(DashwickRoom8100Test, TheBigSeanceFilmMovesItsFramesIntoTheSplitFiles) {
	Common::Array<Seq::Command> plain, split;
	Dashwick::Scene8100::buildSeanceFilm(plain, false);
	Dashwick::Scene8100::buildSeanceFilm(split, true);
	ASSERT_EQ(plain.size(), 57u);
	EXPECT_EQ(plain.back().op, (uint32)Seq::kEnd);
	// Every portrait line gets its still in front; frames move into their files.
	uint portraits = 0, stills = 0;
	std::vector<std::pair<uint16, uint16>> loads;
	for (size_t i = 0; i < split.size(); ++i) {
		const Seq::Command &c = split[i];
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
	EXPECT_EQ(portraits, stills);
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
	folder.write("DATAVH02.001", DashwickFilms::aviFilm(56, 8, 8));
	auto room = start<Dashwick::Scene8100>(8102, storyWith({{kSeanceStage, 1}, {kLeftSeanceHouse, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(room->fadeState(), 1);
	EXPECT_EQ(room->seance(), 2);
	std::vector<std::string> said = play(*room, 20); // the fade holds everything for 500 ms
	EXPECT_TRUE(said.empty());
	bool filmSeen = false;
	for (int i = 0; i < 3000 && room->dialogueChoices().empty(); ++i) {
		filmSeen = filmSeen || room->playingVideo();
		if (room->playingVideo() && room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_TRUE(filmSeen);
	EXPECT_EQ(said, lines({{80, 18}, {90, 18}, {90, 19}, {90, 20}}));
	EXPECT_EQ(room->story().finale[kSeanceStage], 2);
	EXPECT_EQ(room->story().finale[kSeanceAsked], 1);
	EXPECT_FALSE(room->dialogueChoices().empty());
}

TEST_F(DashwickRoom8100Test, TheCloseUpQuestionsCountAndTheRepeatAnswersByThatCount) {
	auto room = start<Dashwick::Scene8100>(8101);
	ASSERT_TRUE(room);
	playToMenu(*room);
	room->execute(1424, true);
	EXPECT_EQ(playToMenu(*room), lines({{90, 30}, {80, 30}, {90, 32}}));
	const struct {
		uint32 choice;
		std::vector<std::string> said;
	} steps[] = {
	    {31, lines({{80, 31}, {90, 31}, {80, 30}, {90, 32}})},
	    {32, lines({{80, 32}, {90, 33}})},
	    {31, lines({{80, 31}, {90, 31}, {80, 30}, {90, 33}})},
	    {33, lines({{80, 33}, {90, 34}})},
	    {31, lines({{80, 31}, {90, 31}, {80, 30}, {90, 34}})},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.choice);
		ASSERT_TRUE(choose(*room, s.choice));
		EXPECT_EQ(playToMenu(*room), s.said);
	}
	EXPECT_EQ(room->questionsAsked(), 2);
	ASSERT_TRUE(choose(*room, 34));
	play(*room, 10);
	EXPECT_EQ(room->questionsAsked(), 3);
	EXPECT_EQ(room->animationAction(), 422);
}

TEST_F(DashwickRoom8100Test, AMissingPictureRefusesTheRoom) {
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

} // namespace
} // namespace Velmora
