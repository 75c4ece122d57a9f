// The game's own main menu, options menu and message box, driven headless with scripted input.

#include "menu_fixture.h"

#include "support/warning_capture.h"

#include "brimlock.h"
#include "gfx/screen.h"
#include "menu/save_thumbnail.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;

TEST_F(MenuFixture, BeforeAGameReturnAndSaveAreSkipped) {
	EXPECT_EQ(engine->_mainMenuSelection, 1);
	struct Step {
		int key;
		int8 selection;
	} steps[] = {{kDown, 2}, {kDown, 4}, {kDown, 5}, {kDown, 1}, {kUp, 5}, {kUp, 4}, {kUp, 2}, {kUp, 1}};
	for (const Step &s : steps) {
		frame(s.key);
		EXPECT_EQ(engine->_mainMenuSelection, s.selection) << s.key;
	}
	// A click on a darkened item does nothing; the item rows are 67 + x, 77 + y.
	frame(0, 1, 67 + 200, 77 + 125);
	EXPECT_TRUE(engine->_menuActive);
	EXPECT_FALSE(engine->_dialogMenuOpen);
}

TEST_F(MenuFixture, NewGameAsksThenEntersModuleTwoSceneThirtyNine) {
	frame(kReturn); // the new-game item is highlighted at start
	ASSERT_TRUE(engine->_dialogMenuOpen);
	EXPECT_EQ(engine->_dialogMenuPanel, 9);
	EXPECT_EQ(engine->_dialogMenuButtons.size(), 2u);
	EXPECT_EQ(engine->_dialogMenuLines.size(), 3u);

	// Tab wraps, Right stops at the last button, Return on CANCEL closes without the action.
	frame(kTab);
	EXPECT_EQ(engine->_dialogMenuSelection, 1);
	frame(kRight);
	EXPECT_EQ(engine->_dialogMenuSelection, 1);
	frame(kTab);
	EXPECT_EQ(engine->_dialogMenuSelection, 0);
	frame(kRight);
	frame(kReturn);
	EXPECT_FALSE(engine->_dialogMenuOpen);
	EXPECT_FALSE(engine->_gameStarted);

	// A click on OK runs the action whatever the highlight.
	frame(kReturn);
	frame(kRight);
	frame(0, 1, 67 + 120, 77 + 310);
	EXPECT_FALSE(engine->_dialogMenuOpen);
	EXPECT_TRUE(engine->_gameStarted);
	EXPECT_FALSE(engine->_menuActive);
	EXPECT_EQ(engine->_nextModule, 2);
	EXPECT_EQ(engine->_nextScene, 39);
}

TEST_F(MenuFixture, InAGameEveryItemAndTheOptionsMenu) {
	engine->_gameStarted = true;
	engine->_menuActive = false;
	engine->openMainMenu();
	EXPECT_TRUE(engine->isPaused());
	EXPECT_EQ(engine->_mainMenuSelection, 0);
	frame(kUp);
	EXPECT_EQ(engine->_mainMenuSelection, 5);
	frame(kUp);
	EXPECT_EQ(engine->_mainMenuSelection, 4);
	frame(kReturn);
	EXPECT_EQ(engine->_menuIndex, 1);
	EXPECT_EQ(engine->_optionsMenuLabels[4], "M_BACK");
	frame(kUp);
	EXPECT_EQ(engine->_optionsMenuSelection, 4);
	frame(kReturn);
	EXPECT_EQ(engine->_menuIndex, 2);
	frame(0, 1, 67 + 200, 77 + 125); // return to the game
	EXPECT_FALSE(engine->_menuActive);
	EXPECT_FALSE(engine->isPaused());

	// F4 from the game: back returns straight to it.
	engine->openOptionsMenuFromGame();
	EXPECT_TRUE(engine->_optionsMenuFromGame);
	EXPECT_EQ(engine->_optionsMenuLabels[4], "M_RETG");
	frame(kEscape);
	EXPECT_FALSE(engine->_menuActive);
}

TEST_F(MenuFixture, MessageLinesAreCentredInTheSixSlots) {
	engine->displayDialog(Brimlock::kDialogOk, "T_WARN", "DO_NEW", nullptr);
	EXPECT_EQ(engine->_dialogMenuPanel, 8);
	engine->updateMenu();
	// Three lines take slots 1 to 3: slot 0 (rows 77 + 85 .. 108) stays empty, slot 1 has ink.
	auto inkIn = [&](int y1, int y2) {
		for (int y = 77 + y1; y <= 77 + y2; y++)
			for (int x = 67 + 93; x <= 67 + 419; x++)
				if (engine->_screen->getPixel(x, y) == 255)
					return true;
		return false;
	};
	EXPECT_FALSE(inkIn(85, 108));
	EXPECT_TRUE(inkIn(119, 142));
	EXPECT_TRUE(inkIn(177, 200));
	EXPECT_FALSE(inkIn(201, 224));
}

TEST(BrimlockSaveThumbnail, GameBandToNearestColours) {
	byte palette[768] = {};
	palette[3 * 1] = 250;                       // red
	palette[3 * 2 + 2] = 250;                   // blue
	palette[3 * 3] = palette[3 * 3 + 2] = 250;  // magenta
	palette[3 * 4] = 250;                       // red again: the first of equal entries wins
	// A 16-bit thumbnail of the whole screen at a quarter size: red above row 100 of 120, blue below.
	const Graphics::PixelFormat format(2, 5, 6, 5, 0, 11, 5, 0, 0);
	Graphics::Surface thumb;
	thumb.create(160, 120, format);
	for (int y = 0; y < 120; y++)
		for (int x = 0; x < 160; x++)
			*(uint16 *)thumb.getBasePtr(x, y) = (uint16)(y < 100 ? format.RGBToColor(255, 0, 0) : format.RGBToColor(0, 0, 255));
	byte out[Brimlock::kSaveThumbnailWidth * Brimlock::kSaveThumbnailHeight];
	Brimlock::convertSaveThumbnail(thumb, palette, out);
	// Output row r reads thumbnail row (82 + 4r) x 120 / 480: row 79 reads 99, still red.
	EXPECT_EQ(out[0], 1);
	EXPECT_EQ(out[79 * 160 + 159], 1);
	thumb.free();

	// A thumbnail with no pixels shows black.
	Graphics::Surface empty;
	memset(out, 7, sizeof(out));
	Brimlock::convertSaveThumbnail(empty, palette, out);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(out[sizeof(out) - 1], 0);
}
