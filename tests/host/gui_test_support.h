/*
 * Sets up the headless backend, a game domain and a test engine with its meta engine, so that
 * tests can drive the host dialogs with queued answers and inspect what was shown. SetUp creates
 * the domain and makes it active. It then installs a HeadlessSystem rooted at a temporary save
 * directory as g_system, paints a 320x200 screen with a seven-colour palette, builds the engine
 * and attaches the meta engine. TearDown undoes these steps in reverse. Tests set public fields on
 * TestEngine to choose its features and whether saving or loading is allowed, and read its
 * counters to see which engine hooks the dialogs called.
 */
#ifndef TESTS_HOST_GUI_TEST_SUPPORT_H
#define TESTS_HOST_GUI_TEST_SUPPORT_H

// The headless backend with a small engine and meta engine, for driving the
// host dialogs by scripted answers.

#include "backend/headless/headless_presenter.h"
#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engine/engine.h"
#include "engine/metaengine.h"
#include "gui/widgets.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace GuiTest {

// Names the game domain that SetUp creates and makes active, and that TearDown removes.
const char *const kTarget = "guitest";

/** An engine widget with one check box and one pop-up, stored in "gui_box" and "gui_mode". */
class TestOptionsWidget : public GUI::OptionsContainerWidget {
public:
	TestOptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain)
	    : OptionsContainerWidget(boss, name, "TestOptionsWidget", domain) {
		_box = new GUI::CheckboxWidget(this, "TestOptionsWidget.Box", "Box");
		_mode = new GUI::PopUpWidget(this, "TestOptionsWidget.Mode");
		_mode->appendEntry("Slow", 10);
		_mode->appendEntry("Fast", 20);
	}
	void load() override {
		_box->setState(ConfMan.getBool("gui_box", _domain));
		// The check box is read from the domain, but the pop-up always starts on tag 20, "Fast",
		// whatever gui_mode holds.
		_mode->setSelectedTag(20);
	}
	bool save() override {
		ConfMan.setBool("gui_box", _box->getState(), _domain);
		// Stores the entry's tag, 10 or 20, not its position in the pop-up.
		ConfMan.setInt("gui_mode", (int)_mode->getSelectedTag(), _domain);
		return true;
	}

private:
	GUI::CheckboxWidget *_box;
	GUI::PopUpWidget *_mode;
};

class TestMetaEngine : public MetaEngine {
public:
	const char *getName() const override { return "guitest"; }
	Common::Error createInstance(OSystem *, Engine **, const ADDetectedGame &) override {
		// Every attempt fails; the fixture constructs TestEngine directly instead.
		return Common::kUnsupportedGameidError;
	}
	// Reports every feature except loading during startup.
	bool hasFeature(MetaEngineFeature f) const override { return f != kSupportsLoadingDuringStartup; }
	GUI::OptionsContainerWidget *buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
	                                                      const Common::String &target) const override {
		// Setting withWidget to false lets a test open the dialogs with no engine options widget
		// at all.
		return withWidget ? new TestOptionsWidget(boss, name, target) : nullptr;
	}
	const ExtraGuiOptions getExtraGuiOptions(const Common::String &) const override {
		ExtraGuiOptions options;
		options.push_back({"Extra", "An extra option", "gui_extra", true});
		return options;
	}

	bool withWidget = true;
};

class TestEngine : public Engine {
public:
	explicit TestEngine(OSystem *syst) : Engine(syst) {}

	Common::Error run() override { return Common::kNoError; }
	bool hasFeature(EngineFeature f) const override {
		return std::find(features.begin(), features.end(), f) != features.end();
	}
	bool canSaveGameStateCurrently(Common::U32String *) override { return canSave; }
	bool canLoadGameStateCurrently(Common::U32String *) override { return canLoad; }
	// The save is exactly four little-endian bytes of state, the only size loadGameStream accepts,
	// so a save followed by a load restores state.
	Common::Error saveGameStream(Common::WriteStream *stream, bool) override {
		stream->writeUint32LE(state);
		return Common::kNoError;
	}
	Common::Error loadGameStream(Common::SeekableReadStream *stream) override {
		loadCalls++;
		// loadCalls is already counted, so a rejected stream (for example one of 5 bytes) still
		// shows as an attempt.
		if (stream->size() != 4)
			return Common::kReadingFailed;
		state = stream->readUint32LE();
		// A load reached from a nested loop is seen while the engine is paused.
		loadedWhilePaused = isPaused();
		return Common::kNoError;
	}
	void syncSoundSettings() override {
		syncCalls++;
		// Counts the call, then still runs the base class handling.
		Engine::syncSoundSettings();
	}
	void applyGameSettings() override { applyCalls++; }
	int hotspotsKeyMode() const override { return keyMode; }

	// Tests can replace this vector to change what hasFeature reports.
	std::vector<EngineFeature> features{kSupportsLoadingDuringRuntime, kSupportsSavingDuringRuntime,
	                                    kSupportsReturnToLauncher};
	bool canSave = true;
	bool canLoad = true;
	uint32 state = 0;
	int loadCalls = 0;
	bool loadedWhilePaused = false;
	int syncCalls = 0;
	int applyCalls = 0;
	int keyMode = 0;
};

class GuiFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.addGameDomain(kTarget);
		ConfMan.setActiveDomain(kTarget);
		system = new HeadlessSystem(saves.str());
		// g_system is set before initBackend, so anything that reaches the global during setup
		// finds this system.
		g_system = system;
		system->initBackend();
		// A picture to make thumbnails from.
		system->initSize(320, 200);
		// Pixel i takes palette entry i % 7; for example, pixel 8 uses entry 1.
		std::vector<byte> pixels(320 * 200);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)(i % 7);
		byte palette[7 * 3] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255};
		system->getPaletteManager()->setPalette(palette, 0, 7);
		system->copyRectToScreen(pixels.data(), 320, 0, 0, 320, 200);
		system->updateScreen();
		engine = std::make_unique<TestEngine>(system);
		engine->setMetaEngine(&meta);
	}
	void TearDown() override {
		// The engine was constructed with the system, so it is destroyed before the system is
		// deleted.
		engine.reset();
		delete g_system;
		g_system = nullptr;
		ConfMan.removeGameDomain(kTarget);
		// Leaves no active domain pointing at the removed one for the next test.
		ConfMan.setActiveDomain("");
	}

	void answer(std::initializer_list<const char *> answers) {
		for (const char *text : answers) {
			Common::String problem;
			// ASSERT_TRUE returns from answer at the first reply the presenter rejects and fails
			// the test with its explanation; later replies are not queued.
			ASSERT_TRUE(answers_().pushAnswer(text, problem)) << problem.c_str();
		}
	}
	HeadlessPresenter &answers_() { return system->dialogAnswers(); }
	// The dialogs the presenter has recorded as shown.
	const std::vector<HeadlessPresenter::Shown> &shown() { return system->dialogAnswers().shownDialogs(); }

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	TestMetaEngine meta;
	std::unique_ptr<TestEngine> engine;
};

} // namespace GuiTest

#endif
