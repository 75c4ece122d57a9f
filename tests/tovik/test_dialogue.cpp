// Dialogue lines, speech and the conversation menu.

#include "common/events.h"

#include "support/warning_capture.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

// Checks how the engine shows and times a line of dialogue, how it refuses bad records and a full
// queue, and how the conversation menu reacts to clicks, each test on a fresh engine from the
// fixture. A line is started with tovikSay or cutsceneSay, which sets dialogueTextRunning and a
// duration counted in dialogue steps, or -1 while a speech sample sounds.
// waitForEndOfTovikDialogue then runs frames until the line is over, and the milliseconds it takes
// show the pace. Clicks reach the engine either directly through handleEvent, or queued on the
// event manager before handleDialogue runs its menu loop. setUpConversation writes a small
// conversation into dialogueData and the question and reply tables, so the menu tests have known
// content.
class TovikDialogue : public EngineFixture {};

TEST_F(TovikDialogue, TextOnlyLinesLastByTheTextSpeed) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	enterRoom(100, 100);
	// With talkSpeed 3, a text-only line of text 201 is expected to last 34 dialogue steps.
	e._gameState.talkSpeed = 3;
	e.tovikSay(201, 1, 0);
	EXPECT_TRUE(e._gameState.dialogueTextRunning);
	EXPECT_EQ(e._dialogueState.duration, 34);
	// The subtitle is on screen above the hero, in colour 0xF0.
	bool drawn = false;
	// _dialogueDirtyRectY is used here as a byte offset into _screenLayer; the scan passes if any
	// of the next _dialogueDirtyRectSize bytes holds 0xF0.
	for (int i = 0; i < e._dialogueDirtyRectSize; i++)
		drawn |= e._screenLayer[e._dialogueDirtyRectY + i] == 0xF0;
	EXPECT_TRUE(drawn);
	const uint32 start = g_system->getMillis();
	e.waitForEndOfTovikDialogue(true, true);
	EXPECT_FALSE(e._gameState.dialogueTextRunning);
	// 34 dialogue steps, one every fourth frame of 27 ms.
	EXPECT_NEAR((double)(g_system->getMillis() - start), 34 * 4 * 27, 8 * 27);
}

TEST_F(TovikDialogue, EmptyRowsAreLeftOutOfHeroLines) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	enterRoom(100, 100);
	// Blanking the first byte of text 202 makes the second row empty, so the two-row line keeps
	// the 34-step duration but dirties only 11 rows of 320 pixels.
	e._globalDialogueTexts[202][0] = 0;
	e.tovikSay(201, 2, 0);
	EXPECT_EQ(e._dialogueState.duration, 34);
	EXPECT_EQ(e._dialogueDirtyRectSize, 11 * 320);
}

TEST_F(TovikDialogue, InvalidRecordsAndQueuesAreRefused) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	TestSupport::WarningCapture warnings;
	// An empty record array gives a playback range of start 0 and count 0 and is refused with a
	// warning; asking for two records from 299 is refused too, and neither call starts a line.
	e.cutsceneSay(100, 100, 63, 0, 0, Common::Array<Tovik::DialogueText>());
	EXPECT_TRUE(warnings.has("startCutsceneDialogue() invalid playback range start 0 count 0"));
	e.cutsceneSay(100, 100, 63, 0, 0, 299, 2, 0);
	EXPECT_TRUE(warnings.has("startCutsceneDialogue() invalid text record num 299 count 2"));
	EXPECT_FALSE(e._gameState.dialogueTextRunning);
	// Six queued texts are accepted and the seventh throws a FatalError.
	for (int i = 0; i < 6; i++)
		e.ADD_DIALOGUE_TEXT(1, 1, 0);
	EXPECT_THROW(e.ADD_DIALOGUE_TEXT(1, 1, 0), Common::FatalError);
}

TEST_F(TovikDialogue, SpeechLinesPlayWhileTheirSampleSounds) {
	Tovik::TovikEngine &e = startEngine(0, Tovik::kGameFlagSpeech);
	enterRoom(100, 100);
	e._gameState.talkMode = 1;
	// With the speech flag and talkMode 1, speech id 5 sets the duration to -1, so the line ends
	// with its sample rather than after a count of steps.
	e.tovikSay(201, 1, 5);
	EXPECT_EQ(e._dialogueState.duration, -1);
	EXPECT_TRUE(e.isDialogueSpeechPlaying());
	e.waitForEndOfTovikDialogue(true, true);
	EXPECT_FALSE(e.isDialogueSpeechPlaying());
	// A speech id past the sound table: a warning and a timed text line.
	TestSupport::WarningCapture warnings;
	// The line falls back to the same 34-step timing as a text-only line, and cancelDialogue ends
	// it at once.
	e.tovikSay(201, 1, 500);
	EXPECT_TRUE(warnings.has("playSound: invalid speech id 500"));
	EXPECT_EQ(e._dialogueState.duration, 34);
	e.cancelDialogue();
	EXPECT_FALSE(e._gameState.dialogueTextRunning);
}

TEST_F(TovikDialogue, AClickSkipsTheLine) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	enterRoom(100, 100);
	e.tovikSay(201, 1, 0);
	Common::Event click(Common::EVENT_LBUTTONDOWN);
	click.mouse = Common::Point(10, 10);
	// The click is turned into skipLine and is not kept as leftClick.
	e.handleEvent(click);
	EXPECT_EQ(e._input.skipLine, 1);
	EXPECT_EQ(e._input.leftClick, 0);
	const uint32 start = g_system->getMillis();
	e.waitForEndOfTovikDialogue(true, true);
	// A skipped line ends in under ten 27 ms frames, against about 3.7 s for the whole line.
	EXPECT_LT(g_system->getMillis() - start, 10u * 27);
}

/** A conversation of two questions in block 1 of level 1; question 1 ends it, question 2 goes deeper. */
void setUpConversation(Tovik::TovikEngine &e) {
	// ALevelPastTheDataShowsAnEmptyMenu later moves col[16] from 30 to 600 to put a level past the
	// data.
	e._roomDataOffsets.col[16] = 30;
	e._roomDataOffsets.col[17] = 0;
	uint8 *d = e._gameState.dialogueData;
	memset(d, 0, Tovik::kDialogueDataSize);
	// Each question is a six-byte record. q1 and q2 differ in bytes 2 to 5, and q1's last byte is
	// the 5 that the menu test expects to clear byte 0 once it is asked.
	const uint8 q1[6] = {1, 1, 0, 1, 1, 5};
	const uint8 q2[6] = {1, 1, 1, 2, 0, 0};
	memcpy(d, q1, 6);
	memcpy(d + 6, q2, 6);
	// Reply 1: one piece of reply text 1, one row.
	d[60] = 1;
	d[61] = 1;
	d[62] = 1;
	// Question texts are given 41 bytes each and the reply 51.
	Tovik::copyText(e._dialogueQuestions[0][0], 41, "First question");
	Tovik::copyText(e._dialogueQuestions[1][0], 41, "Second question");
	Tovik::copyText(e._dialogueReplies[0], 51, "The answer");
}

TEST_F(TovikDialogue, ChoosingAQuestionAsksRepliesAndFollowsUp) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	enterRoom(100, 100);
	setUpConversation(e);
	e._gameState.talkSpeed = 5;
	// Click the first line (row 146) once the menu runs.
	Common::Event move(Common::EVENT_MOUSEMOVE);
	// The move is queued before the click so the pointer is already over the line at y 148 when
	// the click is read.
	move.mouse = Common::Point(50, 148);
	Common::Event click(Common::EVENT_LBUTTONDOWN);
	click.mouse = move.mouse;
	g_system->getEventManager()->pushEvent(move);
	g_system->getEventManager()->pushEvent(click);
	// handleDialogue reads the queued events inside its own loop. Once it returns, the reply must
	// sit in global text slot 250 and the current action verb must be 1.
	e.handleDialogue(160, 60, 63, 40, 0, true, 3);
	EXPECT_EQ(e._gameState.currentDialogue, 0);
	EXPECT_EQ(e._gameState.dialogueData[0], 0); // code 5: asked questions leave the menu
	EXPECT_STREQ(e._globalDialogueTexts[250], "The answer");
	EXPECT_EQ(e._currentAction.verb, 1);
}

TEST_F(TovikDialogue, ALevelPastTheDataShowsAnEmptyMenu) {
	Tovik::TovikEngine &e = startEngine(0, 0);
	enterRoom(100, 100);
	setUpConversation(e);
	// A resumed conversation on a level that lies past the conversation data.
	e._roomDataOffsets.col[16] = 600;
	e._dialogueResumed = true;
	e._gameState.dialogueLevel = 2;
	e._gameState.dialogueChoiceOffset = 1;
	Common::Event click(Common::EVENT_LBUTTONDOWN);
	click.mouse = Common::Point(50, 148);
	g_system->getEventManager()->pushEvent(click);
	g_system->getEventManager()->pushEvent(Common::Event(Common::EVENT_QUIT));
	e.handleDialogue(160, 60, 63, 40, 0, false, 3);
	EXPECT_EQ(e._dialogueChoiceState.count, 0);
	EXPECT_EQ(e._dialogueChoiceState.selected, -1);
}

} // namespace
