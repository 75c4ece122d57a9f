// The frame loop and the main and module state machines of a started engine.

#include "engine_fixture.h"
#include "scene_fixture.h"

#include "common/config-manager.h"
#include "support/warning_capture.h"

#include "gfx/animator_scd.h"
#include "gfx/graphics.h"
#include "gfx/transition_scd.h"
#include "translations/fantranslations.h"
#include "logic/logic.h"
#include "saveload.h"
#include "sound/sound.h"

#include <string>
#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::MemMapping;

// Each test gets a started engine and a fresh GameState; queued() reads the words that the engine
// has placed in its command queue.
class FrameLoopTest : public StartedEngine {
protected:
	std::vector<uint16> queued() const { return engine->cmdQueue()->words(); }
	GameState state;
};

// Appends the command word and then the 32-bit address as two words, high word first, so
// 0x00123456 becomes 0x0012, 0x3456.
std::vector<uint16> withAddress(std::vector<uint16> words, uint16 cmd, uint32 addr) {
	words.push_back(cmd);
	words.push_back((uint16)(addr >> 16));
	words.push_back((uint16)addr);
	return words;
}

TEST_F(FrameLoopTest, NewGameQueuesTheStartAndTheOpeningScript) {
	// While playState is still 0, the main state stays at 0; setting it to -1 moves the state to 1
	// with flag 0x80 and graphics variable 1 bit 2 set.
	engine->updateMainState(state);
	EXPECT_EQ(state.mainState, 0) << "waits for play to begin";
	state.playState = -1;
	engine->updateMainState(state);
	EXPECT_EQ(state.mainState, 1);
	EXPECT_EQ(state.mainFlags, 0x80);
	EXPECT_EQ(engine->gfx()->getVar(1) & 2, 2);
	// The expected start is word 22, then commands 3, 3 and 1, each followed by one graphics data
	// address.
	std::vector<uint16> start = {22};
	start = withAddress(start, 3, MemMapping::MEM_GFXDATA_00);
	start = withAddress(start, 3, MemMapping::MEM_GFXDATA_01);
	start = withAddress(start, 1, MemMapping::MEM_GFXDATA_02);
	EXPECT_EQ(queued(), start);
	EXPECT_TRUE(engine->cmdQueue()->pending());

	// The main state only moves past 1 once the queue is empty, so the queue is reset by hand here
	// before the next update.
	engine->updateMainState(state);
	EXPECT_EQ(state.mainState, 1) << "waits while the queue has work";
	engine->cmdQueue()->reset();
	state.config.controllerConf = 4;
	engine->updateMainState(state);
	EXPECT_EQ(state.mainState, 2);
	EXPECT_EQ(state.script.fileNo, 0x3F);
	// Reaching state 2 queues command 17 with the script location address, then file 0x3F and 15,
	// and copies controllerConf 4 into the UI's controller layout.
	std::vector<uint16> script = withAddress({}, 17, MemMapping::MEM_SCRIPT_LOCATION);
	script.push_back(0x3F);
	script.push_back(15);
	EXPECT_EQ(queued(), script);
	EXPECT_EQ(engine->ui()->_controllerLayout, 4);
}

TEST_F(FrameLoopTest, ContinuingASavedGameRestoresModuleMusicAndSpeech) {
	state.playState = -1;
	state.loadRequested = 1;
	state.mainState = 1;
	state.script.fileNo = 0x41;
	state.script.location = 0xF807; // module -8 (signed high byte), setup entry 7
	// The FM command sent here reappears as the last queued word, 0x12, after the module setup
	// words.
	engine->sound()->fmSendCommand(0x12, 1, 1);
	engine->updateMainState(state);
	std::vector<uint16> want = withAddress({}, 17, MemMapping::MEM_SCRIPT_LOCATION);
	want.push_back(0x41);
	want.push_back(15);
	want = withAddress(want, 17, MemMapping::MEM_MODULE_LOCATION);
	// Location 0xF807 splits into high byte 0xF8, which as a signed module number is -8 and is
	// queued as 0xFFF8, and setup entry 7.
	want.insert(want.end(), {0xFFF8, 32, 7, 7, 0x12});
	EXPECT_EQ(queued(), want);
}

TEST_F(FrameLoopTest, EndAndRestartOfTheGame) {
	state.mainState = 3;
	// State 3 goes on to state 5 with result 1. State 4 starts a 100-frame countdown and queues
	// word 2 once.
	engine->updateMainState(state);
	EXPECT_EQ(state.mainState, 5);
	EXPECT_EQ(state.modResult, 1);

	state.mainState = 4;
	engine->updateMainState(state);
	EXPECT_EQ(engine->restartCountdown(), 100);
	EXPECT_EQ(queued(), (std::vector<uint16>{2}));
	engine->cmdQueue()->reset();
	engine->updateMainState(state);
	EXPECT_TRUE(queued().empty()) << "a running countdown is not restarted";
}

TEST_F(FrameLoopTest, ModuleStatesWithoutLoads) {
	struct Case {
		const char *name;
		int16 modState, subState, modResult, loadRequested;
		int16 wantState, wantSub, wantResult, wantPlayState;
	};
	// Every case starts with countdown 5 and no load request, and each one is a single
	// updateModuleState call.
	const Case cases[] = {
	    {"stop CD first", -1, 0, 0, 0, 0, 0, 0, 0},
	    {"load start menu next", 0, 0, 0, 0, 0, 1, 0, 0},
	    {"start menu loaded", 0, 3, 5, 0, 1, 0, 0, 0},
	    {"start menu waits for PCM", 1, 0, 0, 0, 1, 1, 0, 0},
	    {"back to the start", 3, 2, 1, 0, 0, 0, 0, 0},
	    {"play goes on", 5, 0, 0, 0, 5, 0, 0, 0},
	    {"play ends", 5, 3, 1, 0, 6, 0, 0, 0},
	    {"entering play", 7, 2, 0, 0, 7, 3, 0, 0},
	    {"play entered", 7, 4, 0, 0, 5, 0, 0, -1},
	    {"opening skipped: fade", 2, 3, 0, 0, 2, 3, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameState s;
		s.modState = c.modState;
		s.modSubState = c.subState;
		s.modResult = c.modResult;
		s.loadRequested = c.loadRequested;
		s.countdown = 5;
		engine->updateModuleState(s);
		EXPECT_EQ(s.modState, c.wantState);
		EXPECT_EQ(s.modSubState, c.wantSub);
		EXPECT_EQ(s.modResult, c.wantResult);
		EXPECT_EQ(s.playState, c.wantPlayState);
	}
	// moduleTicks counts every updateModuleState call, which makes ten here, one per case.
	EXPECT_EQ(engine->vmInfo().moduleTicks, ARRAYSIZE(cases));
}

TEST_F(FrameLoopTest, SkippedOpeningFadesTenFramesThenEntersPlay) {
	state.modState = 2;
	state.modSubState = 2;
	state.modResult = -1;
	// Result -1 in sub-state 2 counts as a skip: sub-state 3 begins with a countdown of 10. Nine
	// more calls then bring the countdown down, and only the eleventh call leaves for state 7.
	engine->updateModuleState(state);
	EXPECT_EQ(state.modSubState, 3);
	EXPECT_EQ(state.countdown, 10);
	const Glimmark::Animator_SCD &animator = *engine->gfx()->animator();
	const int slots = animator.busyDrawCommandSlots();
	for (int frame = 1; frame < 10; frame++) {
		engine->updateModuleState(state);
		// The last picture of the fade is drawn when one frame is left.
		EXPECT_EQ(animator.busyDrawCommandSlots(), slots + (state.countdown <= 1 ? 1 : 0)) << "countdown " << state.countdown;
	}
	EXPECT_EQ(state.modState, 2);
	// The last fade frame enters play, which is state 7 with sub-state 0, and sets graphics
	// variable 9 to 1.
	engine->updateModuleState(state);
	EXPECT_EQ(state.modState, 7);
	EXPECT_EQ(state.modSubState, 0);
	EXPECT_EQ(engine->gfx()->getVar(9), 1);
}

TEST_F(FrameLoopTest, FirstOpeningPlayedToTheEndGoesOnToTheSecond) {
	state.modState = 2;
	state.modSubState = 2;
	state.modResult = 1;
	// Result 1 from the first opening (modIndex 0) sets modIndex to 1 and restarts state 2 at
	// sub-state 0. The same result from the second opening leads to state 7.
	engine->updateModuleState(state);
	EXPECT_EQ(state.modIndex, 1);
	EXPECT_EQ(state.modSubState, 0);
	EXPECT_EQ(state.modState, 2);
	state.modSubState = 2;
	state.modResult = 1;
	engine->updateModuleState(state);
	EXPECT_EQ(state.modState, 7) << "the second opening leads to play";
}

TEST_F(FrameLoopTest, LeavingTheOpeningStopsTheScrollingAndTransitions) {
	struct Case {
		int16 subState, result, modIndex;
	};
	// Skipped (the fade's last frame), or the second opening played to its end.
	const Case cases[] = {{3, 0, 0}, {2, 1, 1}};
	for (const Case &c : cases) {
		Glimmark::TransitionManager_SCD &tm = *static_cast<Glimmark::TransitionManager_SCD *>(engine->gfx()->transitionManager());
		// A single horizontal scroll step of 5 is started and applied with one frame, so there is
		// a nonzero scroll for the state change to clear.
		tm.scroll_setSingleStep(0, 5);
		engine->gfx()->transitionCommand(1);
		tm.nextFrame();
		ASSERT_EQ(tm.output().hScrollA, 5);
		GameState s;
		s.modState = 2;
		s.modSubState = c.subState;
		s.modResult = c.result;
		s.modIndex = c.modIndex;
		// With a countdown of 1, the skip case is on the fade's last frame, so one update leaves
		// the opening.
		s.countdown = 1;
		engine->updateModuleState(s);
		EXPECT_EQ(s.modState, 7) << c.subState;
		EXPECT_EQ(tm.output().hScrollA, 0) << "the scroll reset comes with the start of play, sub-state " << c.subState;
		tm.nextFrame();
		tm.nextFrame();
		EXPECT_EQ(tm.output().hScrollA, 0) << "scrolling stays off, sub-state " << c.subState;
	}
}

TEST_F(FrameLoopTest, TheStartMenuModuleComesWithItsScene) {
	// Sixteen zero bytes are enough of a DATA_D2.BIN for the module load to find a file, and
	// sub-state 1 then loads module file 4 with a handler.
	home.write("game/DATA_D2.BIN", std::string(16, '\0'));
	state.modSubState = 1;
	engine->updateModuleState(state);
	EXPECT_EQ(state.modSubState, 2);
	ASSERT_NE(engine->module(), nullptr);
	EXPECT_EQ(engine->module()->fileNumber(), 4);
	EXPECT_NE(engine->module()->handler(), nullptr);
}

TEST_F(FrameLoopTest, PlayTimeCountsOnlyDuringPlay) {
	struct Case {
		int16 modState;
		int frames;
		uint32 seconds;
	};
	// 60 frames of 16.683 ms are 1.001 s.
	const Case cases[] = {{5, 59, 0}, {5, 60, 1}, {5, 600, 10}, {1, 600, 0}, {6, 600, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.modState << " " << c.frames);
		GameState s;
		s.modState = c.modState;
		s.modSubState = 9; // no sub-state that acts
		for (int i = 0; i < c.frames; i++)
			engine->runFrame(s);
		EXPECT_EQ(s.playTime, c.seconds);
	}
}

TEST_F(FrameLoopTest, FramesClearTheFrameVariablesAndCount) {
	engine->gfx()->setVar(3, 1);
	engine->gfx()->setVar(10, 1);
	state.modSubState = 9;
	state.modState = 5;
	const uint16 before = engine->gfx()->frameCount();
	// Every frame clears graphics variables 3 and 10 and adds one to the 16-bit frame count, which
	// wraps at 0xFFFF.
	engine->runFrame(state);
	EXPECT_EQ(engine->gfx()->getVar(3), 0);
	EXPECT_EQ(engine->gfx()->getVar(10), 0);
	EXPECT_EQ(engine->gfx()->frameCount(), (uint16)(before + 1));
}

TEST_F(FrameLoopTest, SavingIsOfferedOnlyWhileTheScriptRunsInPlay) {
	struct Case {
		int16 mainState, modState;
		bool allowed;
	};
	// Saving is offered only for main state 2 together with module state 5.
	const Case cases[] = {{2, 5, true}, {1, 5, false}, {2, 6, false}};
	for (const Case &c : cases) {
		GameState s;
		s.mainState = c.mainState;
		s.mainFlags = 0x80;
		engine->cmdQueue()->writeUInt16(Glimmark::kCmdWaitForStartButton); // keeps the main state waiting
		engine->cmdQueue()->commit();
		s.modState = c.modState;
		s.modSubState = 9;
		engine->runFrame(s);
		EXPECT_EQ(engine->saveLoad()->canSaveHere(), c.allowed) << c.mainState << " " << c.modState;
		EXPECT_FALSE(engine->canSaveGameStateCurrently()) << "the verbs tab is not waiting for input";
	}
}

TEST_F(FrameLoopTest, LightGunCalibrationCentresTheLastShot) {
	state.config.lightGunBiasX = 99;
	// Calibration sets both biases to -128, whatever value they held before.
	engine->calibrateLightGun(state);
	EXPECT_EQ(state.config.lightGunBiasX, -128);
	EXPECT_EQ(state.config.lightGunBiasY, -128);
	engine->enableLightGun(true);
	EXPECT_TRUE(engine->lightGunEnabled());
}

TEST_F(EngineWithDisc, RunPlaysFramesOnTheVirtualClockIntoTheStartMenu) {
	writeSceneDisc(home, sceneModule(), 2);
	std::unique_ptr<Glimmark::GlimmarkEngine> engine = create(megaCD());
	// The frame limit ends run() after 1200 frames, and 1200 × 16.683 ms is about 20020 ms of
	// virtual time. No frame may run late.
	system->setFrameLimit(1200);
	const Common::Error result = engine->run();
	EXPECT_EQ(result.getCode(), Common::kNoError);
	// 1200 frames of 16.68 ms: the boot logo's sixteen seconds, then the start menu.
	EXPECT_NEAR(system->getMillis(), 20020, 100);
	EXPECT_EQ(engine->vmInfo().lateFrames, 0);
	ASSERT_NE(engine->module(), nullptr);
	EXPECT_EQ(engine->module()->fileNumber(), Glimmark::kFileModuleD2);
}

TEST_F(EngineWithDisc, ALaunchSlotSkipsTheBootLogo) {
	home.write("game/DATA_D2.BIN", std::string(16, '\0'));
	// With a save slot configured, the first frame already tries to load it. There is no slot-7
	// save here, so the run stops with the load error before any time passes.
	ConfMan.setInt("save_slot", 7, kTarget);
	std::unique_ptr<Glimmark::GlimmarkEngine> engine = create(megaCD());
	TestSupport::WarningCapture warnings;
	// The load is carried out at the end of the first frame, before its wait.
	EXPECT_EQ(fatalMessage([&] { engine->run(); }), "openFileForLoading(): Unable to open savegame file");
	EXPECT_EQ(system->getMillis(), 0u) << "no logo frame came first";
}

} // namespace

namespace {

TEST_F(EngineWithDisc, ALoadedModuleBringsItsTranslatedTexts) {
	// The translation file targets file 04 at offset 028100, which matches the start menu module
	// loaded from file 4 and the address 0x28100 given to process().
	const std::string translations = "[[ PLATFORM: SEGACD ] [ LANGUAGE: FR ]]\n*** FILE: 04 ***\n028100: \"Menu\"\n";
	home.write("game/glimmark_translations.dat", translations);
	home.write("game/DATA_D2.BIN", std::string(16, '\0'));
	ConfMan.set("language", "fr", kTarget);
	std::unique_ptr<Glimmark::GlimmarkEngine> engine = create(megaCD());
	ASSERT_EQ(engine->initialize().getCode(), Common::kNoError);
	TestSupport::WarningCapture warnings;
	GameState state;
	state.modSubState = 1;
	engine->updateModuleState(state);
	const uint8 own[] = {'x', 0xFF};
	// The translated text replaces the original and is padded with 0xFF bytes.
	EXPECT_EQ(std::string((const char *)engine->translator()->process(0x28100, own)), "Menu\xFF\xFF\xFF\xFF");
}

} // namespace

TEST(GlimmarkCmdQueue, GrowsRatherThanDropAndKeepsItsEndWord) {
	// The queue is filled with 3000 words numbered 1 to 3000; none are dropped, the last stays at
	// the end, and reset() empties the queue.
	Glimmark::CmdQueue queue(nullptr);
	for (uint32 i = 0; i < 3000; i++)
		queue.writeUInt16((uint16)(i + 1));
	const std::vector<uint16> words = queue.words();
	ASSERT_EQ(words.size(), 3000u);
	EXPECT_EQ(words.back(), 3000);
	queue.reset();
	EXPECT_TRUE(queue.words().empty());
}
