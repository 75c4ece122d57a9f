#include "backend/sdl2/sdl_system.h"
#include "common/events.h"
#include "gui/message.h"
#include "gui/presenter.h"
#include "support/tempdir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The dialog layer in a real (dummy-driver) window: a message box answered
// through SDL's event queue, and the game's picture, palette and cursor as
// they were once it closes.

namespace {

class ImGuiDialogTest : public testing::Test {
protected:
	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		system = new SdlSystem(saves.str());
		g_system = system;
		Common::String problem;
		ASSERT_TRUE(system->open(problem)) << problem.c_str();
		system->initSize(64, 48);
		byte palette[3 * 4] = {0, 0, 0, 200, 10, 10, 10, 200, 10, 10, 10, 200};
		system->getPaletteManager()->setPalette(palette, 0, 4);
		std::vector<byte> pixels(64 * 48);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)((i / 5) % 4);
		system->copyRectToScreen(pixels.data(), 64, 0, 0, 64, 48);
		const byte cursor[4] = {1, 2, 3, 1};
		system->setMouseCursor(cursor, 2, 2, 0, 0, 0);
		system->showMouse(true);
		system->updateScreen();
	}
	void TearDown() override {
		g_system = nullptr;
		delete system;
	}

	static void pushKey(SDL_Keycode sym, SDL_Scancode scancode) {
		for (Uint32 type : {(Uint32)SDL_KEYDOWN, (Uint32)SDL_KEYUP}) {
			SDL_Event event;
			memset(&event, 0, sizeof(event));
			event.type = type;
			event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
			event.key.keysym.sym = sym;
			event.key.keysym.scancode = scancode;
			ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
		}
	}

	std::string shot(const char *name) {
		const std::string path = (saves.path() / name).string();
		EXPECT_TRUE(system->windowScreenshot(path.c_str()));
		return TestSupport::readFile(path);
	}

	TestSupport::TempDir saves;
	SdlSystem *system = nullptr;
};

TEST_F(ImGuiDialogTest, KeysAnswerAMessageAndTheGameFrameComesBack) {
	ASSERT_NE(system->getDialogPresenter(), nullptr);
	const std::string before = shot("before.png");
	byte paletteBefore[256 * 3];
	system->getPaletteManager()->grabPalette(paletteBefore, 0, 256);

	struct Case {
		SDL_Keycode sym;
		SDL_Scancode scancode;
		int expected;
	};
	for (const Case &c : {Case{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1}, Case{SDLK_RETURN, SDL_SCANCODE_RETURN, 0}}) {
		pushKey(c.sym, c.scancode);
		GUI::MessageDialog dialog("Quit the game?", "Quit", "Cancel");
		EXPECT_EQ(dialog.runModal(), c.expected);
	}

	EXPECT_EQ(shot("after.png"), before);
	byte paletteAfter[256 * 3];
	system->getPaletteManager()->grabPalette(paletteAfter, 0, 256);
	EXPECT_EQ(memcmp(paletteBefore, paletteAfter, sizeof(paletteBefore)), 0);
	// The game's cursor is shown again.
	EXPECT_TRUE(system->showMouse(true));
}

TEST_F(ImGuiDialogTest, ClosingTheWindowCancelsAndQuits) {
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	ASSERT_EQ(SDL_PushEvent(&quit), 1);
	GUI::MessageDialog dialog("Save first?", "Yes", "No");
	EXPECT_EQ(dialog.runModal(), 1);
	Common::Event event;
	bool quitDelivered = false;
	while (system->getEventManager()->pollEvent(event))
		quitDelivered |= event.type == Common::EVENT_QUIT;
	EXPECT_TRUE(quitDelivered);
}

} // namespace
