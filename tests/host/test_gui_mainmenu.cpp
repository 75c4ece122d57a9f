/*
 * Checks the in-game main menu and options dialog through the shared GUI fixture: each test queues
 * replies with answer(), opens a dialog directly or lets event polling open it, then inspects the
 * dialogs recorded by shown(), the engine's counters and state, and the configuration. Button
 * tests are parameterised over the engine's answers. Command tests follow control from the menu
 * into the chooser, help and options dialogs and back, and the last test covers the hotspot key.
 */
#include "gui_test_support.h"

#include "backend/headless/script.h"
#include "common/events.h"
#include "gui/mainmenu.h"
#include "gui/options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GuiTest::GuiFixture;
using GuiTest::kTarget;
using Menu = GUI::MainMenuDialog;

// --- Buttons ---------------------------------------------------------------------

struct ButtonCase {
	const char *name;
	std::vector<Engine::EngineFeature> features;
	bool canSave;
	bool canLoad;
	const char *help;
	std::vector<Menu::Command> expected;
};

class MainMenuButtons : public GuiFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainMenuButtons, FollowTheEnginesAnswers) {
	const ButtonCase &c = GetParam();
	// The engine's answers are set before the menu is built, and the button list is read right
	// after construction.
	engine->features = c.features;
	engine->canSave = c.canSave;
	engine->canLoad = c.canLoad;
	engine->setHelpText(c.help);
	Menu menu(*engine);
	std::vector<Menu::Command> commands;
	for (const Menu::Button &button : menu.getButtons())
		commands.push_back(button.command);
	EXPECT_EQ(commands, c.expected);
}

const std::vector<Engine::EngineFeature> kAll = {Engine::kSupportsLoadingDuringRuntime,
                                                 Engine::kSupportsSavingDuringRuntime,
                                                 Engine::kSupportsReturnToLauncher};

// Together the cases show that Load needs the loading feature and canLoad, Save needs the saving
// feature and canSave, Help needs a non-empty text and Return to Launcher needs its feature, while
// Resume, Options and Quit appear in every case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuButtons,
    ::testing::Values(
        ButtonCase{"Everything", kAll, true, true, "Press F1",
                   {Menu::kResume, Menu::kLoad, Menu::kSave, Menu::kOptions, Menu::kHelp, Menu::kReturnToLauncher,
                    Menu::kQuit}},
        ButtonCase{"NotNow", kAll, false, false, "", {Menu::kResume, Menu::kOptions, Menu::kReturnToLauncher, Menu::kQuit}},
        ButtonCase{"NoRuntimeSaves", {Engine::kSupportsReturnToLauncher}, true, true, "",
                   {Menu::kResume, Menu::kOptions, Menu::kReturnToLauncher, Menu::kQuit}},
        ButtonCase{"LoadOnly", {Engine::kSupportsLoadingDuringRuntime}, true, true, "",
                   {Menu::kResume, Menu::kLoad, Menu::kOptions, Menu::kQuit}}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

// --- Commands ----------------------------------------------------------------------

std::vector<Common::Event> drain() {
	// Polls until the queue is empty; scripted input is handled inside these polls, so a dialog
	// can run within this loop.
	std::vector<Common::Event> events;
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event))
		events.push_back(event);
	return events;
}

TEST_F(GuiFixture, ALoadChosenFromTheMenuOfANestedLoopReachesTheEngineAndReturns) {
	// Slot 2 is saved with state 77 and the state is then reset to 0, so a state of 77 afterwards
	// can only come from the load.
	engine->state = 77;
	ASSERT_EQ(engine->saveGameState(2, "Two").getCode(), Common::kNoError);
	engine->state = 0;

	// Ctrl+F5 arrives while the engine polls in one of its own loops.
	InputScript script;
	Common::String problem;
	// Ctrl+F5 at time 0 is due at once, so the first poll in drain() opens the menu, and the
	// queued replies pick Load and then slot 2.
	ASSERT_TRUE(script.parse("0 key C+F5\n", problem)) << problem.c_str();
	system->setInputScript(script);
	answer({"button load", "choose 2"});
	const std::vector<Common::Event> events = drain();

	EXPECT_EQ(engine->loadCalls, 1);
	EXPECT_EQ(engine->state, 77u);
	EXPECT_TRUE(engine->loadedWhilePaused);
	EXPECT_EQ(engine->getPauseLevel(), 0);
	// The menu takes the key, so no event reaches the caller, and a successful load closes the
	// menu without Resume, which leaves exactly two recorded dialogs.
	EXPECT_TRUE(events.empty());
	ASSERT_EQ(shown().size(), 2u);
	EXPECT_EQ(shown()[0].kind, GUI::Dialog::kMainMenu);
	EXPECT_EQ(shown()[1].kind, GUI::Dialog::kSaveLoad);
}

TEST_F(GuiFixture, ACancelledLoadBringsTheMenuBack) {
	// After the cancel the menu is shown a third time, and Resume closes it.
	answer({"button load", "cancel", "button resume"});
	engine->openMainMenuDialog();
	ASSERT_EQ(shown().size(), 3u);
	EXPECT_EQ(shown()[2].kind, GUI::Dialog::kMainMenu);
	EXPECT_EQ(engine->getPauseLevel(), 0);
}

TEST_F(GuiFixture, QuitAndReturnToLauncherPushTheirEvents) {
	struct Case {
		const char *button;
		Common::EventType type;
	};
	for (const Case &c : {Case{"button quit", Common::EVENT_QUIT}, Case{"button return", Common::EVENT_RETURN_TO_LAUNCHER}}) {
		SCOPED_TRACE(c.button);
		answer({c.button});
		engine->openMainMenuDialog();
		const std::vector<Common::Event> events = drain();
		ASSERT_EQ(events.size(), 1u);
		EXPECT_EQ(events[0].type, c.type);
		EXPECT_TRUE(Engine::shouldQuit());
		// Both flags are cleared so that the next case does not start with a quit already
		// requested.
		system->getEventManager()->resetQuit();
		system->getEventManager()->resetReturnToLauncher();
	}
}

TEST_F(GuiFixture, HelpShowsTheEnginesTextThenTheMenuAgain) {
	engine->setHelpText("F1: map");
	// The menu, then the help message closed with ok, then the menu again, where cancel is
	// recorded as kResume.
	answer({"button help", "ok", "cancel"});
	engine->openMainMenuDialog();
	ASSERT_EQ(shown().size(), 3u);
	EXPECT_EQ(shown()[1].kind, GUI::Dialog::kMessage);
	EXPECT_EQ(shown()[2].result, Menu::kResume);
}

// --- Options --------------------------------------------------------------------------

TEST_F(GuiFixture, ConfirmedOptionsAreWrittenAndApplied) {
	// talkspeed 999 is stored as 255, and sfx_volume, never set here, is still written as 192, so
	// confirming writes every value and not only the edited ones; .Box and Mode end up under
	// gui_box and gui_mode.
	answer({"button options", "set music_volume 100", "set mute on", "set talkspeed 999", "set .Box 1",
	        "set Mode 10", "ok", "button resume"});
	engine->openMainMenuDialog();
	EXPECT_EQ(ConfMan.get("music_volume", kTarget), "100");
	EXPECT_EQ(ConfMan.get("mute", kTarget), "true");
	EXPECT_EQ(ConfMan.get("talkspeed", kTarget), "255");
	EXPECT_EQ(ConfMan.get("sfx_volume", kTarget), "192");
	EXPECT_TRUE(ConfMan.getBool("gui_box", kTarget));
	EXPECT_EQ(ConfMan.getInt("gui_mode", kTarget), 10);
	EXPECT_EQ(engine->syncCalls, 1);
	EXPECT_EQ(engine->applyCalls, 1);
}

TEST_F(GuiFixture, CancelledOptionsWriteNothing) {
	// Cancel drops the edit: nothing is written, and the engine is neither synced nor applied.
	answer({"button options", "set music_volume 100", "cancel", "button resume"});
	engine->openMainMenuDialog();
	EXPECT_FALSE(ConfMan.hasKey("music_volume", kTarget));
	EXPECT_EQ(engine->syncCalls, 0);
	EXPECT_EQ(engine->applyCalls, 0);
}

TEST_F(GuiFixture, OptionsStartFromTheConfigurationAndOfferExtraOptionsWithoutAWidget) {
	ConfMan.set("speech_volume", "40", kTarget);
	ConfMan.set("subtitles", "false", kTarget);
	// Even without a widget from the metadata, the dialog still supplies one that holds extra
	// options such as gui_extra.
	meta.withWidget = false;
	GUI::ConfigDialog dialog;
	answer({"set gui_extra 0", "ok"});
	EXPECT_EQ(dialog.runModal(), GUI::ConfigDialog::kApplied);
	// Values start from the configuration: 40 as stored, false read as 0, and 192 for the unset
	// music volume.
	EXPECT_EQ(dialog.getValue("speech_volume"), 40);
	EXPECT_EQ(dialog.getValue("subtitles"), 0);
	EXPECT_EQ(dialog.getValue("music_volume"), 192);
	ASSERT_NE(dialog.getEngineWidget(), nullptr);
	EXPECT_EQ(ConfMan.get("gui_extra", kTarget), "false");
	EXPECT_TRUE(dialog.settingsChanged());
}

// --- Hotspot key ----------------------------------------------------------------------

TEST_F(GuiFixture, TheHotspotKeyHoldsOrTogglesTheOverlayByKeyMode) {
	struct Step {
		bool pressed;
		bool shownAfter;
	};
	// Mode 0 holds: the overlay follows the key. Mode 1 toggles: a press flips the overlay and a
	// release leaves it as it is.
	const Step hold[] = {{true, true}, {true, true}, {false, false}, {false, false}};
	const Step toggle[] = {{true, true}, {false, true}, {true, false}, {false, false}};
	for (int mode : {0, 1}) {
		SCOPED_TRACE(mode);
		engine->keyMode = mode;
		// The overlay is hidden so that both modes start from the same state.
		engine->showHotspots(false);
		for (const Step &step : mode == 0 ? hold : toggle) {
			engine->handleHotspotKey(step.pressed);
			EXPECT_EQ(engine->hotspotsShown(), step.shownAfter);
		}
	}
}

} // namespace
