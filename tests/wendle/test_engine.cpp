// The engine as the player meets it: start-up, logo and title, a new game
// with its opening movie and captions, scene choices, the dispatcher's
// guards, saves, the map and the console.

#include "wendle_fixtures.h"

#include "common/savefile.h"
#include "console.h"
#include "metaengine.h"
#include "support/warning_capture.h"

using namespace WendleTest;
using Olm::OlmEngine;

namespace {

// Sequence 1 asks for scene-choice set 1; sequence 2 records the choice and
// asks for the map; sequence 3 ends the game with game over.
std::vector<std::vector<uint16>> storyScript() {
	// Word 0x00 is the dispatcher code, as assign(0x00, 7) in a later test shows. Sequence one
	// leaves set 1 in the scene-choice word, which the new-game test reads back as
	// kStateSceneChoiceSet.
	std::vector<uint16> one = {ref(0x1C), 1, op(4), ref(0x20), 2, op(4), op(0), ref(0x00), 1, op(4), op(0), kEnd};
	// Copies the selected-value word 0x24 into 0x140, so the choice the player made can be read at
	// 0x140. The keypad test reads 2 there, and the move button gives 255.
	std::vector<uint16> two = {ref(0x40 + 0x100), ref(0x24), op(4), ref(0x00), 2, op(4), op(0), ref(0x20), 3,
	                           op(4), op(0), kEnd};
	// Ends without op(0) after setting code 5. The map and game-over tests reach the game-over
	// screen through this sequence.
	std::vector<uint16> three = {ref(0x00), 5, op(4), kEnd};
	return {one, two, three};
}

// Adds nothing to EngineFixture. Each test builds its game files with writeGame and write before
// startEngine, so the files are in place when the engine starts.
class WendleEngine : public EngineFixture {};

TEST_F(WendleEngine, StartUpFailsWithoutTheScript) {
	// No writeGame call comes before this, so there is no script file and start-up stops with
	// kPathDoesNotExist.
	OlmEngine &vm = makeEngine();
	EXPECT_EQ(vm.startUp().getCode(), Common::kPathDoesNotExist);
}

TEST_F(WendleEngine, StartUpFailsWhenTheExecutableTextsAreMissing) {
	writeGame(storyScript());
	// The script is present but the executable is 100 zero bytes. Start-up fails while reading,
	// which gives a different code from the missing-script case.
	write("program/olm.exe", Bytes(100, 0));
	OlmEngine &vm = makeEngine();
	EXPECT_EQ(vm.startUp().getCode(), Common::kReadingFailed);
}

TEST_F(WendleEngine, TheLogoGivesWayToTheTitleAfterSixtyOneTicks) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	EXPECT_EQ(vm._screenMode, Olm::kScreenLogo);
	EXPECT_EQ(pixel(320, 240), 0x102030u);
	const uint32 start = g_system->getMillis();
	ASSERT_TRUE(runUntil([&] { return vm._screenMode == Olm::kScreenTitle; }));
	const uint32 elapsed = g_system->getMillis() - start;
	// 61 ticks of 50 ms are 3050 ms. The upper bound leaves 600 ms for the title's reveal, so a
	// logo that lasts a few extra ticks still fails the test.
	EXPECT_GE(elapsed, 61u * 50u);
	EXPECT_LT(elapsed, 61u * 50u + 600u); // plus the title's reveal
	EXPECT_TRUE(vm._titleScreenActive);
	EXPECT_EQ(pixel(0, 0), 0x000040u);
}

TEST_F(WendleEngine, ACatchUpPassTakesEveryMissedTick) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	// Moving the reference back 160 ms puts three whole 50 ms ticks in one pass. The reference
	// then moves by 150, not 160, so the 10 ms remainder counts towards the next tick.
	vm._tickReferenceMillis = g_system->getMillis() - 160;
	const uint32 reference = vm._tickReferenceMillis;
	vm.mainLoopPass();
	EXPECT_EQ(vm._logoTicks, 3);
	EXPECT_EQ(vm._tickReferenceMillis, reference + 150);
}

TEST_F(WendleEngine, TheIdleMovieStartsAfterTwoHundredQuietTicksOnly) {
	writeGame(storyScript());
	write("olm3/bgm/day.avi", "d");
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenMainScene);
	// A movie playing does not count towards the idle movie.
	movies.frames = 1000000;
	vm.state(Olm::kStatePendingMovie) = 6;
	vm.processPendingMovieRequest();
	// The movie request may have changed the mode, so it is set back to the main scene. The idle
	// counter is then tested under the main scene's rules while the movie still plays.
	vm._screenMode = Olm::kScreenMainScene;
	const int opened = movies.opened;
	for (int i = 0; i < 1100; i++)
		vm.mainLoopPass();
	EXPECT_EQ(vm._sceneIdleTicks, 0);
	vm.stopActiveMovie();
	const uint32 start = g_system->getMillis();
	ASSERT_TRUE(runUntil([&] { return vm._sceneIdleMovie != nullptr; }));
	// 200 quiet ticks of 50 ms need at least 10 s after the movie stops. Day.avi is written only
	// under olm3, so opening it counts exactly one more movie.
	EXPECT_GE(g_system->getMillis() - start, 200u * 50u);
	EXPECT_EQ(movies.opened, opened + 1); // from disc 3, the first that has it
}

TEST_F(WendleEngine, ANewGamePlaysTheOpeningMovieWithCaptionsThenShowsTheChoices) {
	// The caption file gives a time of 1 and the line Hello, which the checks after the first pass
	// read back. Four frames let the movie end soon, so runUntil reaches the choices.
	writeGame(storyScript(), buildAllBin({{"MES0006.TXT", "1\r\nHello\r\n\r\n"}}));
	movies.frames = 4;
	OlmEngine &vm = startEngine();
	vm.transitionFromLogoToTitle();
	click(430, 264); // new game
	vm.mainLoopPass();
	ASSERT_TRUE(vm._activeMovie != nullptr);
	EXPECT_EQ(vm.state(Olm::kStateSequenceId), 1u);
	EXPECT_EQ(vm._nextCaptionTime, 1u);
	EXPECT_EQ(vm._captionRawText, "Hello");
	ASSERT_TRUE(runUntil([&] { return vm._sceneChoiceActive; }));
	EXPECT_EQ(vm._screenMode, Olm::kScreenMainScene);
	EXPECT_EQ(vm.state(Olm::kStateSceneChoiceSet), 1u);
	// The count and the move index are both 4: the buttons are counted from 1, and the move button
	// follows the three labels.
	EXPECT_EQ(vm._sceneChoiceButtonCount, 4); // three labels and the move button
	EXPECT_EQ(vm._sceneChoiceMoveButtonIndex, 4);
	// The film was drawn in the title's movie area.
	EXPECT_EQ(pixel(16, 48), 0x404040u);
	// The continue slot was written.
	int32 disc = -1, clock = -1;
	// Slot 0 is the continue slot. Starting a new game writes its header with the new-game clock
	// before any choice is made.
	EXPECT_TRUE(vm.readSaveSlotHeader(0, disc, clock));
	EXPECT_EQ(clock, (int32)Olm::kNewGameClockTicks);
}

TEST_F(WendleEngine, AChoiceStoresItsValueAndRunsTheScriptOn) {
	writeGame(storyScript());
	Bytes times(64, 0);
	// Byte 1 is choice 2 of set 1. Read as a signed byte, 0xF6 is -10, so the clock goes from
	// kNewGameClockTicks down by 10.
	times[1] = 0xF6; // choice 2 of set 1 turns the clock back ten minutes
	write("program/l_tim.bin", times);
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	ASSERT_TRUE(vm._sceneChoiceActive);
	// Keypad 2 picks the second label. Sequence two then stores it at 0x140 and asks for the map.
	key(Common::KEYCODE_KP2);
	vm.mainLoopPass();
	EXPECT_EQ(vm.stateDword(0x140), 2u);
	EXPECT_EQ(vm._screenMode, Olm::kScreenMap);
	EXPECT_TRUE(vm._mapControlsActive);
	EXPECT_EQ(vm.state(Olm::kStateClockTicks), Olm::kNewGameClockTicks - 10);
}

TEST_F(WendleEngine, TheMoveChoiceAnswersKeyNineAndGives255) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	ASSERT_TRUE(vm._sceneChoiceActive);
	// Button 4 is the move button; there is no fifth one.
	EXPECT_TRUE(vm.isSceneChoiceButtonVisible(4));
	EXPECT_FALSE(vm.isSceneChoiceButtonVisible(5));
	vm.handleSceneChoiceKeyboardSelection(9);
	EXPECT_EQ(vm.stateDword(0x140), 255u);
}

TEST_F(WendleEngine, WithoutTheMoveFlagKeyNineDoesNothing) {
	writeGame(storyScript());
	// A table of 16 zero bytes clears the move flag. Only the three labels remain, so key 9 has no
	// button to take, and key 4 has none either.
	write("program/l_tbl.bin", Bytes(16, 0));
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	ASSERT_TRUE(vm._sceneChoiceActive);
	EXPECT_EQ(vm._sceneChoiceButtonCount, 3);
	vm.handleSceneChoiceKeyboardSelection(9);
	vm.handleSceneChoiceKeyboardSelection(4);
	EXPECT_TRUE(vm._sceneChoiceActive);
	// Neither key ended the choice screen, so 0x140 keeps its zero.
	EXPECT_EQ(vm.stateDword(0x140), 0u);
}

TEST_F(WendleEngine, AMapMarkerStoresItsLocationAndOnlyEnabledMarkersTakeClicks) {
	writeGame(storyScript());
	// The game-over screen needs this picture, because the marker click below runs sequence three.
	write("olm1/bmp/still/16m/pover.bmp", solidBitmap(640, 480, 0x500000));
	OlmEngine &vm = startEngine();
	vm.state(Olm::kStateSequenceId) = 2;
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenMap);
	// Marker 203 waits for secondary word 41.
	EXPECT_FALSE(vm.handleMapControlClick(Common::Point(395, 187)));
	// Sixteen pixels to the right of the working point is outside the marker, so the click is
	// refused.
	EXPECT_FALSE(vm.handleMapControlClick(Common::Point(495 + 16, 408)));
	EXPECT_TRUE(vm.handleMapControlClick(Common::Point(495, 408)));
	// The marker stores its location in the selected-value word. Sequence two copies it onward and
	// then ends the game.
	EXPECT_EQ(vm.state(Olm::kStateSelectedValue), 17u);
	EXPECT_EQ(vm._screenMode, Olm::kScreenGameOver); // sequence 3: game over
}

TEST_F(WendleEngine, GameOverReturnsToTheTitleAfterFifteenSeconds) {
	writeGame(storyScript());
	write("olm1/bmp/still/16m/pover.bmp", solidBitmap(640, 480, 0x500000));
	OlmEngine &vm = startEngine();
	vm.state(Olm::kStateSequenceId) = 3;
	vm.processGameStateDispatcher(true);
	ASSERT_EQ(vm._screenMode, Olm::kScreenGameOver);
	EXPECT_EQ(pixel(10, 10), 0x500000u);
	const uint32 start = g_system->getMillis();
	ASSERT_TRUE(runUntil([&] { return vm._screenMode == Olm::kScreenTitle; }, 4000));
	// 301 ticks of 50 ms are 15050 ms. After that the state is reset as for a new game, which puts
	// the sequence id back to 1.
	EXPECT_GE(g_system->getMillis() - start, 301u * 50u);
	EXPECT_EQ(vm.state(Olm::kStateSequenceId), 1u); // a new game's state
}

TEST_F(WendleEngine, ADispatcherCallWithoutTheScriptEndsWhenNothingShows) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.state(Olm::kStateDispatcherCode) = 0;
	// With code 0 and the false argument, the dispatcher does not halt the script, and the logo
	// stays on screen.
	vm.processGameStateDispatcher(false);
	EXPECT_FALSE(vm.script().halted());
	EXPECT_EQ(vm._screenMode, Olm::kScreenLogo);
}

TEST_F(WendleEngine, AScreenRefusedAgainAfterTheSameSequenceHaltsTheDispatcher) {
	// Set 9 has no texts: the screen refuses it, and the script asks again.
	writeGame({{ref(0x1C), 9, op(4), ref(0x00), 1, op(4), op(0), kEnd}});
	OlmEngine &vm = startEngine();
	TestSupport::WarningCapture warnings;
	vm.processGameStateDispatcher(true);
	EXPECT_TRUE(vm.script().halted());
	// The first refusal lets the script run again. The second refusal after the same sequence
	// halts it, with this warning naming both the code and the sequence.
	EXPECT_TRUE(warnings.has("OlmEngine::processGameStateDispatcher(): Dispatcher code 1 failed again after sequence 1"))
	    << warnings.all();
}

TEST_F(WendleEngine, AnInvalidDispatcherCodeWarnsAndHalts) {
	writeGame({assign(0x00, 7)});
	OlmEngine &vm = startEngine();
	TestSupport::WarningCapture warnings;
	vm.processGameStateDispatcher(true);
	EXPECT_TRUE(vm.script().halted());
	EXPECT_TRUE(warnings.has("OlmEngine::processGameStateDispatcher(): Invalid dispatcher control code 7"));
}

TEST_F(WendleEngine, AScriptThatNeverShowsAScreenIsStopped) {
	// Assigning to 0x40 never sets a dispatcher code. The engine stops the script and warns only
	// once.
	writeGame({assign(0x40, 1)});
	OlmEngine &vm = startEngine();
	TestSupport::WarningCapture warnings;
	vm.processGameStateDispatcher(true);
	EXPECT_TRUE(vm.script().halted());
	EXPECT_EQ(warnings.count("shows no screen"), 1u);
}

TEST_F(WendleEngine, SavesRoundTripAndALoadBringsBackTheSavedScreen) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.state(Olm::kStateDispatcherCode) = 1;
	vm.state(Olm::kStateSceneChoiceSet) = 1;
	vm.state(Olm::kStateClockTicks) = 1500;
	ASSERT_EQ(vm.saveGameState(4, "ignored").getCode(), Common::kNoError);
	// Slot 9 is above the meta engine's maximum of 8, so saving fails. Loading slot 9 fails for
	// the same reason, and slot 5 fails because it was never written.
	EXPECT_EQ(vm.saveGameState(9, "x").getCode(), Common::kWritingFailed);
	vm.resetGameState();
	ASSERT_EQ(vm.loadGameState(4).getCode(), Common::kNoError);
	EXPECT_EQ(vm.state(Olm::kStateClockTicks), 1500u);
	// The load rebuilds the saved screen: dispatcher code 1 with set 1 brings the scene choices
	// back after the reset.
	EXPECT_TRUE(vm._sceneChoiceActive);
	EXPECT_EQ(vm.loadGameState(9).getCode(), Common::kReadingFailed);
	EXPECT_EQ(vm.loadGameState(5).getCode(), Common::kReadingFailed);

	std::unique_ptr<Common::InSaveFile> in(g_system->getSavefileManager()->openForLoading("olmtest.004"));
	ASSERT_TRUE(in);
	byte head[24];
	ASSERT_EQ(in->read(head, 24), 24u);
	EXPECT_EQ(memcmp(head, "OLMS\x01\x00\x00\x04", 8), 0);
	// The clock is stored little-endian at bytes 20 and 21: 1500 is 0xDC, 0x05.
	EXPECT_EQ(head[20] | (head[21] << 8), 1500);
}

TEST_F(WendleEngine, ADamagedSaveLeavesTheGameAsItWas) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	{
		std::unique_ptr<Common::OutSaveFile> out(g_system->getSavefileManager()->openForSaving("olmtest.002", false));
		// The first eight bytes match a real save; the 500 bytes after them are filler.
		const std::string damaged = std::string("OLMS\x01\x00\x00\x04", 8) + std::string(500, '\x7F');
		out->write(damaged.data(), (uint32)damaged.size());
		out->finalize();
	}
	vm.state(Olm::kStateClockTicks) = 1234;
	EXPECT_EQ(vm.loadGameState(2).getCode(), Common::kReadingFailed);
	// A failed load changes no state: both the clock and the sequence id keep their values from
	// before.
	EXPECT_EQ(vm.state(Olm::kStateClockTicks), 1234u);
	EXPECT_EQ(vm.state(Olm::kStateSequenceId), 1u);
}

TEST_F(WendleEngine, TheMovieHistoryKeepsTheFirstFifteenAndTheLatest) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	// Seventeen requests go into a history with sixteen slots.
	for (uint32 movie = 101; movie <= 117; movie++) {
		vm.state(Olm::kStatePendingMovie) = movie;
		EXPECT_TRUE(vm.processPendingMovieRequest());
	}
	EXPECT_EQ(vm.state(Olm::kStateMovieHistoryCount), 15u);
	// Slots 0 to 14 keep movies 101 to 115 and the count stops at 15. Slot 15 holds the latest
	// movie, so 117 has replaced 116 there.
	EXPECT_EQ(vm.stateDword(0x40 + 4 * 14), 115u);
	EXPECT_EQ(vm.stateDword(0x40 + 4 * 15), 117u);
}

TEST_F(WendleEngine, AReplayOfALoadedOversizedHistoryStaysInItsSlots) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	// A count of 1000 is far beyond the sixteen slots at 0x40, as a loaded save could hold.
	vm.state(Olm::kStateMovieHistoryCount) = 1000;
	for (uint32 i = 0; i < 16; i++)
		vm.stateDword(0x40 + 4 * i) = 200 + i;
	vm._screenMode = Olm::kScreenSceneReplay;
	vm._screenModeBeforeMovie = Olm::kScreenMainScene;
	vm._queuedMoviePosition = 14;
	vm.processQueuedMovieSequence();
	EXPECT_EQ(vm._queuedMoviePosition, 15);
	const int opened = movies.opened;
	// Position 15 is the last slot, so this call opens nothing, even though the count claims more.
	vm.processQueuedMovieSequence(); // the end of the list: no movie from beyond the slots
	EXPECT_EQ(movies.opened, opened);
}

TEST_F(WendleEngine, TheExitButtonWithTheLoadListOpenClosesItThenAsksToQuit) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.transitionFromLogoToTitle();
	click(430, 342); // load: the slot list over the title
	vm.mainLoopPass();
	ASSERT_TRUE(vm._titleLoadListShown);
	EXPECT_EQ(vm._systemSubmode, 2);
	// Escape declines the quit question. The exit press first closes the load list and puts the
	// submode back to 0 without quitting.
	answers.key = Common::KEYCODE_ESCAPE; // the question is declined
	vm.handleLeftButtonDown(Common::Point(430, 387));
	EXPECT_FALSE(vm._titleLoadListShown);
	EXPECT_EQ(vm._systemSubmode, 0);
	EXPECT_FALSE(OlmEngine::shouldQuit());
}

TEST_F(WendleEngine, ConfirmingTheExitQuestionQuits) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.transitionFromLogoToTitle();
	// Return confirms the question, so one exit press quits.
	answers.key = Common::KEYCODE_RETURN;
	vm.handleLeftButtonDown(Common::Point(430, 387));
	EXPECT_TRUE(OlmEngine::shouldQuit());
}

TEST_F(WendleEngine, EscapeOpensTheSystemMenuOnlyWhenNoMovieRuns) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	movies.frames = 1000;
	vm.state(Olm::kStatePendingMovie) = 6;
	vm.processPendingMovieRequest();
	vm._screenMode = Olm::kScreenMainScene;
	// While the movie plays, Escape is ignored. After stopActiveMovie the same key opens the
	// system menu.
	key(Common::KEYCODE_ESCAPE);
	vm.mainLoopPass();
	EXPECT_EQ(vm._screenMode, Olm::kScreenMainScene);
	vm.stopActiveMovie();
	key(Common::KEYCODE_ESCAPE);
	vm.mainLoopPass();
	EXPECT_EQ(vm._screenMode, Olm::kScreenSystemMenu);
}

TEST_F(WendleEngine, ContinueWithoutASaveLeavesTheTitleTakingClicks) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.transitionFromLogoToTitle();
	// With no continue save, the click leaves the title shown and still taking clicks.
	vm.handleLeftButtonDown(Common::Point(429, 302));
	EXPECT_TRUE(vm._titleScreenActive);
	EXPECT_EQ(vm._screenMode, Olm::kScreenTitle);
}

TEST_F(WendleEngine, TheSystemMenuSavesIntoAnEmptySlot) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	vm.processGameStateDispatcher(true);
	ASSERT_TRUE(vm._sceneChoiceActive);
	vm.handleLeftButtonDown(Common::Point(265, 414));
	ASSERT_EQ(vm._screenMode, Olm::kScreenSystemMenu);
	vm.handleLeftButtonDown(Common::Point(380, 53)); // save list
	EXPECT_EQ(vm._systemSubmode, 1);
	answers.key = Common::KEYCODE_RETURN;
	// Slot rows are 32 px apart from y 46, so slot 3 is at y 110. Return answers the overwrite or
	// confirm question. The answer is reset afterwards so no later question is answered by itself.
	vm.handleLeftButtonDown(Common::Point(41, 46 + 32 * 2)); // slot 3
	answers.key = Common::KEYCODE_INVALID;
	int32 disc, clock;
	EXPECT_TRUE(vm.readSaveSlotHeader(3, disc, clock));
	vm.handleLeftButtonDown(Common::Point(505, 404)); // exit: the choices come back
	EXPECT_EQ(vm._screenMode, Olm::kScreenMainScene);
	EXPECT_TRUE(vm._sceneChoiceActive);
}

TEST_F(WendleEngine, TheVolumeBarFollowsTheClick) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	ConfMan.setInt("music_volume", 128);
	ConfMan.setInt("sfx_volume", 200);
	vm.syncSystemWaveVolumeFromMixer();
	// The wave volume follows sfx_volume, not music_volume: 200 × 257 = 51400 on a 0 to 65535
	// scale. Applying it writes 200 back to music_volume.
	EXPECT_EQ(vm._waveVolume, 51400);
	vm.applySystemWaveVolume();
	EXPECT_EQ(ConfMan.getInt("music_volume"), 200);
	vm._screenMode = Olm::kScreenSystemMenu;
	EXPECT_TRUE(vm.handleSystemWaveVolumeClick(Common::Point(441, 430)));
	// The bar starts at x 294 and is 148 px wide. A click at 441 is 147 px in and gives 147 ×
	// 65535 / 148; a click at 294 gives 0.
	EXPECT_EQ(vm._waveVolume, 147 * 65535 / 148);
	EXPECT_TRUE(vm.handleSystemWaveVolumeClick(Common::Point(294, 430)));
	EXPECT_EQ(vm._waveVolume, 0);
}

TEST_F(WendleEngine, TheConsoleReadsAndWritesStateWords) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	Olm::Debugger console(&vm);
	bool keep = false;
	const char *time[] = {"time", "0x2D0"};
	ASSERT_TRUE(console.handleCommand(2, time, keep));
	EXPECT_TRUE(keep);
	EXPECT_EQ(vm.state(Olm::kStateClockTicks), 720u);
	const char *flag[] = {"flag", "3", "1"};
	ASSERT_TRUE(console.handleCommand(3, flag, keep));
	// Flag n is at (n + 38) × 4, so flag 3 is at 41 × 4 = 164 = 0xA4.
	EXPECT_EQ(vm.stateDword(0xA4), 1u);
	const char *night[] = {"night", "5"};
	ASSERT_TRUE(console.handleCommand(2, night, keep));
	// The night value 5 is stored as 1.
	EXPECT_EQ(vm.state(Olm::kStateNightFlag), 1u);
	const char *chip[] = {"clock_chip", "7"};
	ASSERT_TRUE(console.handleCommand(2, chip, keep));
	EXPECT_EQ(vm.state(Olm::kStateRequiredDiscIndex), 0u);
}

TEST_F(WendleEngine, AHugeConsoleFlagIndexReachesNoRealWord) {
	writeGame(storyScript());
	OlmEngine &vm = startEngine();
	Olm::Debugger console(&vm);
	// (index + 38) * 4 wraps to 0x24 in 32 bits: the selected-value word.
	const char *flag[] = {"flag", "0x3FFFFFE3", "77"};
	TestSupport::WarningCapture warnings;
	bool keep = false;
	ASSERT_TRUE(console.handleCommand(3, flag, keep));
	// The wrapped offset is rejected with a single warning, so the selected value is not set to
	// 77.
	EXPECT_NE(vm.state(Olm::kStateSelectedValue), 77u);
	EXPECT_EQ(warnings.count("OlmEngine::stateDword(): Invalid state offset"), 1u);
	uint32 value = 0;
	EXPECT_TRUE(Olm::Debugger::parseNumber("0x10", value));
	EXPECT_EQ(value, 16u);
	// parseNumber needs at least one digit after 0x. It refuses trailing letters after decimal
	// digits and an empty string.
	EXPECT_FALSE(Olm::Debugger::parseNumber("0x", value));
	EXPECT_FALSE(Olm::Debugger::parseNumber("12a", value));
	EXPECT_FALSE(Olm::Debugger::parseNumber("", value));
}

TEST(WendleMetaEngine, RefusesUnknownEditionsAndOffersTheKeymap) {
	WendleMetaEngine meta;
	EXPECT_STREQ(meta.getName(), "wendle");
	EXPECT_EQ(meta.getMaximumSaveSlot(), 8);
	Olm::WendleGameDescription desc{};
	desc.engineValue = 1;
	Engine *engine = nullptr;
	// An engineValue of 1 is refused as an unsupported game, and no engine is created.
	EXPECT_EQ(meta.createInstance(nullptr, &engine, &desc).getCode(), Common::kUnsupportedGameidError);
	EXPECT_EQ(engine, nullptr);
	Common::KeymapArray keymaps = meta.initKeymaps("olmtest");
	ASSERT_EQ(keymaps.size(), 1u);
	EXPECT_EQ(keymaps[0]->getActions().size(), 12u);
	// initKeymaps returns keymaps that the caller owns, so the test deletes each one.
	for (Common::Keymap *keymap : keymaps)
		delete keymap;
}

} // namespace
