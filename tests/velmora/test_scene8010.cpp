// Room 8010: the fisherman's quiz (question data, styles, menu bands, the
// three turns), the conversation around it, the clips and the travel map,
// and interrupted chains.

#include "chapter8_fixture.h"
#include "text_fixtures.h"

#include "stage_text.h"

namespace {

using namespace Velmora;
using namespace Chapter8Fixtures;

// kFlagFisherman is 1 once the fisherman has been met and 2 once the quiz is won.
const uint16 kFlagRemark = 256;
const uint16 kFlagFisherman = 257;

class Scene8010Test : public Chapter8RoomTest {
protected:
	Fisherman &load(uint16 roomState = 8010) { return Chapter8RoomTest::load(room, 8010, roomState, 9); }
	std::unique_ptr<Fisherman> room;
};

TEST_F(Scene8010Test, QuestionsAlternateStylesAndFillOneHalfOfTheEndingPool) {
	Fisherman &r = load();
	for (bool style1 : {true, false}) {
		SCOPED_TRACE(style1);
		// Each call to initializeFishermanQuizData flips the style toggle, so the toggle is set
		// back before every question.
		r.setQuizStyleToggle(style1);
		for (uint8 question = 0; question < 8; question++) {
			r.setQuizStyleToggle(style1);
			r.initializeFishermanQuizData(question);
			EXPECT_EQ(r.quizStyleToggle(), !style1);
			bool firstHalves[16] = {}, endings[16] = {};
			for (uint32 line = 0; line < Scene8010::kPromptLines; line++) {
				const Scene8010::FishermanQuizEntry &e = r.quizPromptEntry(line);
				EXPECT_EQ(e.fragments[2].textId, 86);
				EXPECT_EQ(e.fragments[3].textId, 87);
				const uint8 half = e.fragments[2].variant;
				ASSERT_LT(half, 16);
				EXPECT_FALSE(firstHalves[half]);
				firstHalves[half] = true;
				EXPECT_EQ(half < 8, (line < 8) == style1) << line;
				// Ending variants are compared by their low four bits, so no two lines share an
				// ending.
				EXPECT_FALSE(endings[e.fragments[3].variant & 15]);
				endings[e.fragments[3].variant & 15] = true;
			}
			EXPECT_EQ(r.quizPromptEntry(0).fragments[0].textId, 84);
			EXPECT_EQ(r.quizPromptEntry(3).fragments[0].textId, style1 ? 81 : 83);
			EXPECT_EQ(r.quizPromptEntry(3).fragments[1].textId, style1 ? 82 : 80);
			EXPECT_EQ(r.quizPromptEntry(8).fragments[0].textId, 85);
			EXPECT_EQ(r.quizPromptEntry(8).fragments[1].textId, style1 ? 80 : 82);
			// Menu line `question` is the one right answer: it shows its own prompt line's ending.
			for (uint8 i = 0; i < Scene8010::kAnswers; i++) {
				EXPECT_EQ(r.quizAnswerEntry(i), Scene8010::kQuizAnswerOrder[question][i]);
				EXPECT_EQ(r.quizAnswerEntry(i) == i, i == question);
			}
		}
	}
}

TEST_F(Scene8010Test, PromptSubtitlesJoinTheirFragmentsAsOneRunningSentence) {
	// Variant v of every fragment text names large row v of the stage.
	const std::vector<std::string> rows = {"", "Once", "upon", "a", "time", std::string(30, 'x'), std::string(20, 'y'),
	                                       std::string(21, 'z')};
	// Every text from 80 to 87 at variant v points to stage row v, and row 0 is empty, so a
	// variant of 0 drops its fragment.
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	for (uint32 text = 80; text <= 87; text++)
		for (uint32 v = 0; v < rows.size(); v++)
			cues[{text, v}] = {(uint16)(SceneTextStore::kFirstStageRecord + v), 1, 0};
	RoomFixtures::RoomFiles files = Chapter7Fixtures::roomFiles(8010, 5, 9);
	TextFixtures::StageTextFileBuilder builder;
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, std::vector<std::string>(10, ""),
	                {"Static"})
	    .stage(801, cues, {" nothing"}, rows);
	files.resource003 = builder.build();
	startChapter5Room(8010, 8010, files);
	room = std::make_unique<Fisherman>(engine.get());
	loadForActions(*room);

	const struct {
		uint8 line;
		uint8 v[4]; ///< the rows of fragments 0-3
		std::vector<std::string> expected;
	} cases[] = {
	    {0, {1, 2, 3, 4}, {"Once upon", "a time..."}},
	    {3, {1, 2, 3, 4}, {"...Once upon", "a time..."}},
	    {7, {1, 2, 3, 4}, {"...Once upon", "a time."}},
	    {8, {1, 2, 3, 4}, {"Once upon", "a time."}},
	    {9, {1, 2, 3, 4}, {"Once upon", "a time."}}, // past the last line: line 8
	    {0, {5, 6, 3, 4}, {std::string(30, 'x') + " " + std::string(20, 'y'), "a time..."}},
	    {0, {5, 7, 3, 4}, {std::string(30, 'x'), std::string(21, 'z'), "a time..."}},
	    {0, {0, 2, 0, 4}, {"upon", "time..."}},
	    {0, {0, 0, 3, 0}, {"a..."}},
	    {0, {0, 0, 0, 0}, {}},
	    {4, {0, 0, 0, 0}, {"..."}},
	    {5, {0, 2, 0, 0}, {"... upon"}},
	};
	// Fragments 0 and 1 join into the first line and fragments 2 and 3 into the second, and empty
	// fragments drop out. A joined pair of 30 + 1 + 20 = 51 characters stays on one line, while 30
	// + 1 + 21 = 52 splits in two.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.line << ": " << (int)c.v[0] << (int)c.v[1] << (int)c.v[2] << (int)c.v[3]);
		Scene8010::FishermanQuizEntry entry;
		for (uint32 i = 0; i < 4; i++)
			entry.fragments[i] = {(uint8)(80 + 2 * i), c.v[i]};
		room->setQuizPromptEntry(c.line, entry);
		Common::Array<Common::String> lines;
		// The stale entry shows that the call replaces the list rather than appending to it.
		lines.push_back("stale");
		room->composeFishermanGeneratedPromptLines(c.line, lines);
		ASSERT_EQ(lines.size(), c.expected.size());
		for (uint32 i = 0; i < lines.size(); i++)
			EXPECT_EQ(std::string(lines[i].c_str()), c.expected[i]);
	}
}

// For y in 299..466, row = (y - 299) / 21: 320 gives 21 / 21 = 1 and 466 gives 167 / 21 = 7, while
// 467 would be row 8, past the last row, so it gives 0xFF.
TEST_F(Scene8010Test, AnswerRowsAreBandsOfTwentyOnePixelsAboveTheBottom) {
	const struct {
		int y;
		uint8 row;
	} cases[] = {{298, 0xFF}, {299, 0}, {319, 0}, {320, 1}, {446, 7}, {466, 7}, {467, 0xFF}, {468, 0xFF}, {0, 0xFF}};
	for (const auto &c : cases)
		EXPECT_EQ(Scene8010::quizMenuRowAt(c.y), c.row) << c.y;
}

TEST_F(Scene8010Test, TheQuizIsWonOnlyByThreeRightAnswers) {
	const struct {
		const char *name;
		std::vector<QuizReply> replies;
		uint8 flagAfter;
		int menus;
	} cases[] = {
	    {"three right", {QuizReply::kRight, QuizReply::kRight, QuizReply::kRight}, 2, 3},
	    {"wrong in turn 2", {QuizReply::kRight, QuizReply::kWrong}, 1, 2},
	    {"escape in turn 3", {QuizReply::kRight, QuizReply::kRight, QuizReply::kEscape}, 1, 3},
	};
	// Only three right replies set the flag to 2; a wrong reply in turn 2, or escape in turn 3,
	// leaves it at 1, the met value.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Fisherman &r = load();
		quitAfter(600000);
		r.replies.assign(c.replies.begin(), c.replies.end());
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(flag(kFlagFisherman), c.flagAfter);
		EXPECT_GE(r.menusShown, c.menus);
		EXPECT_EQ(r.fishermanMode(), Scene8010::kIdle); // turned back after the talk
	}
}

TEST_F(Scene8010Test, AWonQuizIsNotAskedAgain) {
	Fisherman &r = load();
	quitAfter(600000);
	// A won quiz shows no menus and leaves the flag at 2.
	flag(kFlagFisherman) = 2;
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(r.menusShown, 0);
	EXPECT_EQ(flag(kFlagFisherman), 2);
}

TEST_F(Scene8010Test, AGameLoadedOrQuitDuringTheQuizKeepsItsFlag) {
	for (bool leave : {false, true}) {
		SCOPED_TRACE(leave ? "load" : "quit");
		Fisherman &r = load();
		flag(kFlagFisherman) = 1;
		// Three right replies would win, but the load or quit at 50 ms comes first, so the flag
		// keeps its 1.
		r.replies.assign(3, QuizReply::kRight);
		if (leave)
			r.leaveAtMillis = millis() + 50;
		else
			quitAfter(50);
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(flag(kFlagFisherman), 1);
	}
}

TEST_F(Scene8010Test, TheFirstTalkMarksTheFishermanMetEvenWhenCutShort) {
	Fisherman &r = load();
	// Even a quit 5 ms into the talk leaves the flag at 1.
	quitAfter(5);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(flag(kFlagFisherman), 1);
}

TEST_F(Scene8010Test, TheDepartureClipLeadsTo8020UnlessInterrupted) {
	const struct {
		const char *name;
		int mode; ///< 0 played through, 1 quit, 2 a loaded game
		uint16 stateAfter;
	} cases[] = {{"played", 0, 8020}, {"quit", 1, 8010}, {"load", 2, 8010}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Fisherman &r = load();
		// The saved pose is cleared only when the clip plays through to 8020.
		state().hasSavedActorPose = true;
		if (c.mode == 1)
			quitAfter(200);
		if (c.mode == 2)
			r.leaveAtMillis = millis() + 200;
		// A clip that plays through lasts at least 134 frames of 40 ms each, 5360 ms.
		const uint32 begin = millis();
		EXPECT_TRUE(r.dispatchCustomSceneAction(306));
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(state().hasSavedActorPose, c.mode != 0);
		if (c.mode == 0) {
			EXPECT_GE(millis() - begin, 134u * 40u); // 40 ms a frame
		}
	}
}

TEST_F(Scene8010Test, TheTravelMapStartsFromChapterEight) {
	Fisherman &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	// The travel map is entered as state 0xFFFF, and flag 27 records chapter 8 as its start.
	EXPECT_EQ(state().gameplayState, 0xFFFF);
	EXPECT_EQ(flag(27), 8);
}

TEST_F(Scene8010Test, TheFirstVisitRemarkComesOnceAndNotOnTheReturn) {
	// Entering as 8011 leaves the remark flag at 0, and the later entry as 8010 sets it.
	Fisherman &r = load(8011);
	quitAfter(600000);
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(kFlagRemark), 0); // the return plays the arrival clip only
	EXPECT_EQ(r.activeActorX(), 752);
	state().gameplayState = 8010;
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(kFlagRemark), 1);
}

TEST_F(Scene8010Test, TheFishermanTurnsToTalkAndBlinksOnlyInThePose) {
	Fisherman &r = load();
	quitAfter(600000);
	const uint32 begin = millis();
	ASSERT_TRUE(r.enterFishermanConversationPose());
	// Frames 16..23 are eight frames and seven 75 ms steps, so at least 525 ms pass.
	EXPECT_GE(millis() - begin, 7u * 75u); // frames 16 to 23, one per 75 ms step
	EXPECT_EQ(r.fishermanMode(), Scene8010::kInPose);
	EXPECT_EQ(r.layerStack().layers()[0].sprite.frame, 23);
	// In the pose, idle steps of 125 ms only blink between frames 23 and 27, and the mode stays
	// kInPose.
	for (int i = 0; i < 200; i++) {
		r.advanceFishermanIdle(125);
		const uint8 f = r.layerStack().layers()[0].sprite.frame;
		EXPECT_TRUE(f == 23 || f == 27) << (int)f;
	}
	EXPECT_EQ(r.fishermanMode(), Scene8010::kInPose);
	// The talking hook holds him in the pose with its frame.
	r.setPrimarySpeechAnimationFrame(0, 25);
	// The speech hook's frame 25 is shown as given, and the repeat count is reset.
	EXPECT_EQ(r.layerStack().layers()[0].sprite.frame, 25);
	EXPECT_EQ(r.fishermanRepeats(), 0);
}

TEST_F(Scene8010Test, WalkTargetsStayRightOfTheShoreline) {
	Fisherman &r = load();
	int x = 100, y = 300;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	// A target left of the shoreline is moved to x 365, and y stays on screen, within 0..479.
	EXPECT_EQ(x, 365);
	EXPECT_GE(y, 0);
	EXPECT_LE(y, 479);
}

TEST_F(Scene8010Test, RemarksAndUnknownActions) {
	Fisherman &r = load();
	// Actions 301, 306 and 311 are tested above; the rest listed here are handled as remarks,
	// while 300 and 312 are passed on.
	for (uint16 id : {302, 303, 304, 305, 307, 308, 309, 310})
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
	for (uint16 id : {300, 312})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
}

} // namespace
