/*
 * Provides a gtest fixture that runs brimlock's menus headless. SetUp clears the config, installs
 * a 640 x 480 headless backend with saves in a temporary folder, and fills an in-memory loader
 * with fonts, a cursor, menu texts, fourteen panels and test sounds. It then creates the engine
 * over that loader, loads its startup resources and marks the menu active. Each test drives the
 * menu through frame, one call per simulated frame. TearDown deletes the engine before the backend
 * it was built on.
 */
#ifndef TESTS_BRIMLOCK_MENU_FIXTURE_H
#define TESTS_BRIMLOCK_MENU_FIXTURE_H

// An engine with fonts, texts, panels and test sounds in memory, its menus
// driven headless frame by frame.

#include "fixtures.h"

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "engine/advancedDetector.h"
#include "support/tempdir.h"

#include "brimlock.h"

#include <gtest/gtest.h>

namespace BrimlockTest {

// Key codes that tests pass as the key argument of frame.
inline const int kDown = 274, kUp = 273, kRight = 275, kTab = 9, kReturn = 13, kEscape = 27;

/** A panel: element 0 a 4 x 4 picture, element 1 a 2 x 2 highlight. */
inline Bytes buildPanel() {
	return buildAnimation({{0, {{1, 0, {{0, 0}}}}}, {0, {{1, 1, {{0, 0}}}}}},
	                      {{4, 4, encodeCel(4, 4, Bytes(16, 3))}, {2, 2, encodeCel(2, 2, Bytes(4, 5))}}, {});
}

class MenuFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain("brimlocktest");
		ConfMan.setActiveDomain("brimlocktest");
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
		system->initSize(640, 480);

		MemoryLoader *loader = new MemoryLoader();
		// Twenty-six identical glyphs starting at 'A', each with 15 pixel bytes (3 x 5), so every
		// letter draws the same shape. Font slots 0 and 1 share these bytes.
		const Bytes font = buildFont('A', std::vector<GlyphSpec>(26, {3, 5, 0, 4, 4, Bytes(15, 2)}));
		loader->add("S_FONT", 0, 7, font);
		loader->add("S_FONT", 1, 7, font);
		loader->add("S_CURSOR", 0, 17, buildCursorAnimation());
		std::vector<TextSpec> texts;
		// Each of these texts holds one line equal to its own key, so a test can tell entries
		// apart by key alone.
		for (const char *key : {"M_RETG", "M_NEWG", "M_LOADG", "M_SAVEG", "M_OPT", "EXIT_G", "MAINM", "M_SND",
		                        "M_DVOPT", "M_GFX", "BSAVOPT", "M_BACK", "T_WARN", "DO_QUIT", "OK", "CANCEL", "DELETE",
		                        "DELSAVE", "M_SCROL", "M_SSAVE", "M_SPEED", "M_DOPT", "M_DIALS", "M_CDIAL", "M_MUSIC",
		                        "VOLOPT", "SMPVOL", "MUSVOL", "VOXVOL", "S_SCE"})
			texts.push_back({key, false, 0, {{std::string(key)}}});
		// DO_NEW is the only text with three lines.
		texts.push_back({"DO_NEW", false, 0, {{"START", "AGAIN", "REALLY"}}});
		loader->add("E_TELTXT", 0, 3, buildText(texts, "XSPEECH"));
		for (int16 panel = 0; panel < 14; panel++)
			loader->add("S_PANEL", panel, 11, buildPanel());
		loader->add("SOUNDTST", 1, 12, buildWav(2000));
		loader->add("SOUNDTST", 2, 12, buildWav(2000));
		loader->add("E_M06R01", 21, 16, buildWav(2000));
		this->loader = loader;

		desc = ADGameDescription{};
		desc.gameId = "brimlock";
		engine = new Brimlock::BrimlockEngine(system, &desc);
		engine->setupResources(loader);
		engine->loadStartupResources();
		engine->_menuActive = true;
	}
	void TearDown() override {
		delete engine;
		// g_system points at system, so this deletes the backend. Nulling the global afterwards
		// keeps the next test from seeing a freed pointer.
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	/** One menu frame with this input: draw, then handle. */
	void frame(int key, int buttons = 0, int16 x = 0, int16 y = 0) {
		engine->setInput(key, buttons, x, y);
		engine->updateMenu();
		engine->handleMenuInput();
		// Key and buttons are cleared after handling, so the next frame starts with no input. The
		// pointer position stays where it was.
		engine->setInput(0, 0, x, y);
	}

	MemoryLoader *loader = nullptr;
	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	ADGameDescription desc;
	Brimlock::BrimlockEngine *engine = nullptr;
};

} // namespace BrimlockTest

#endif
