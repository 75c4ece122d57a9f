/*
 * Checks, pixel by pixel, what DashwickMenu::draw paints onto the fixture's screen after open(),
 * update(), click() and tick(): the volume knob, the dimming during a confirmation, the toggle
 * rows each game type shows, shortcut letters, the top-bar icons and the chapter cards. Colours
 * are compared as raw 16-bit values with 5-6-5 red, green and blue fields, the layout the dimming
 * helper below relies on.
 */
#include <gtest/gtest.h>

#include "dashwick_menu_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickMenuFixture;
using Menu = DashwickMenu;
using Id = DashwickStrings;

class DashwickMenuDrawing : public MenuTest {
protected:
	/** The ink of the label's glyph `glyph` (each glyph is a 10 x 20 block). */
	uint16 labelInk(Id::TextId id, int cx, int y, int glyph) {
		const int w = menu->menuFont().getStringWidth(strings->menuText(id, true));
		return pixel(cx - w / 2 + 10 * glyph + 5, y + 10);
	}
};

TEST_F(DashwickMenuDrawing, TheKnobShowsTheVolumeAsAPercentage) {
	makeMenu();
	// The knob's frame is volume * 100 / 256 in integer arithmetic: 192 gives 75, 128 gives 50,
	// and 1 rounds down to 0 like 0 itself.
	const struct {
		int32 volume;
		int frame;
	} cases[] = {{256, 100}, {1, 0}, {192, 75}, {0, 0}, {128, 50}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.volume);
		open(0, c.volume);
		menu->draw(screen);
		EXPECT_EQ(pixel(c.frame, 84), kKnobPixel);
		// For frame 0 there is no pixel to its left, so x 1 is checked to be background instead.
		EXPECT_EQ(pixel(c.frame ? c.frame - 1 : 1, 84), kBackground);
		EXPECT_EQ(pixel(101, 84), kKnobPixel) << "the knob's face";
		EXPECT_EQ(pixel(102, 84), kBackground);
	}
	// Pressing on the knob moves its face from x 101 to x 102, the held look.
	menu->update({525, 516});
	menu->click(false);
	menu->draw(screen);
	EXPECT_EQ(pixel(101, 84), kBackground);
	EXPECT_EQ(pixel(102, 84), kKnobPixel) << "the knob held";

	makeMenu(kDashwickMuseumDemo);
	open(0, 192);
	menu->draw(screen);
	// After reopening, the museum demo's knob has no face at x 101.
	EXPECT_EQ(pixel(101, 84), kBackground) << "the museum demo shows a percentage instead";
}

TEST_F(DashwickMenuDrawing, AConfirmationDimsAllButItsLabel) {
	makeMenu();
	open();
	menu->update({10, 700});
	menu->draw(screen);
	// Before any confirmation, labels use 0xBD32, with the shortcut glyph in 0xFFFF.
	EXPECT_EQ(labelInk(Id::kTextQuit, 183, 502, 1), 0xBD32);
	EXPECT_EQ(labelInk(Id::kTextQuit, 183, 502, 0), 0xFFFF) << "its shortcut letter";
	EXPECT_EQ(labelInk(Id::kTextLoad, 183, 334, 1), 0xBD32);
	EXPECT_EQ(pixel(420, 171), 0xBD32) << "the music row's name";

	const Common::Point quit = labelAt(Id::kTextQuit, 183, 502);
	clickAt(quit.x, quit.y);
	menu->update({10, 700});
	menu->draw(screen);
	// With the quit confirmation open, its label is lit in 0xFEF9, and every other label and row
	// name drops to 0x4186.
	EXPECT_EQ(labelInk(Id::kTextQuit, 183, 502, 1), 0xFEF9);
	EXPECT_EQ(labelInk(Id::kTextQuit, 183, 502, 0), 0xFFFF);
	EXPECT_EQ(labelInk(Id::kTextLoad, 183, 334, 1), 0x4186);
	EXPECT_EQ(labelInk(Id::kTextLoad, 183, 334, 0), 0x4186) << "no shortcut on a dim label";
	EXPECT_EQ(pixel(420, 171), 0x4186);
	EXPECT_EQ(pixel(menu->answerRect(true).left + 5, 722), 0xFFFF) << "the yes letter";

	// The save list opened for loading keeps its label lit although it is not enabled there.
	open();
	menu->browse(Menu::kCommandBrowseLoad, SaveStateList(), -1);
	menu->draw(screen);
	EXPECT_EQ(labelInk(Id::kTextLoad, 183, 334, 1), 0xFEF9);
	EXPECT_EQ(labelInk(Id::kTextSave, 183, 376, 1), 0x4186);
}

// pointerRow and subtitlesRow hold the ink found at x 420 on rows 297 and 339, or the background
// where the game shows no such row.
TEST_F(DashwickMenuDrawing, ToggleRowsByGame) {
	const struct {
		DashwickGameType type;
		uint16 pointerRow, subtitlesRow; // the ink of each row's name, or the background
	} cases[] = {{kDashwickFullGame, 0x4186, 0xBD32}, // the inactive video-definition row instead
	             {kDashwickShackDemo, 0xBD32, 0xBD32},
	             {kDashwickMuseumDemo, kBackground, kBackground}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		makeMenu(c.type);
		open();
		menu->update({10, 700});
		menu->draw(screen);
		EXPECT_EQ(pixel(420, 297), c.pointerRow);
		EXPECT_EQ(pixel(420, 339), c.subtitlesRow);
		EXPECT_EQ(pixel(420, 255), 0xBD32) << "the scrolling row";
	}
	// makeMenu last built the museum demo, so this checks that game's 'd'.
	EXPECT_EQ(press(Common::KEYCODE_d, 'd'), Menu::kCommandNone) << "the museum demo deletes nothing";
}

TEST_F(DashwickMenuDrawing, AShortcutMissingFromItsLabelShowsNoLetter) {
	auto texts = letterTexts();
	// The quit shortcut "Z" is not a letter of the quit label, so no glyph is lit.
	texts.push_back({"interface.quitKey", "Z"});
	makeMenu(kDashwickFullGame, texts);
	open();
	menu->draw(screen);
	EXPECT_EQ(labelInk(Id::kTextQuit, 183, 502, 0), 0xBD32);
	// Pressing 'z' still returns no command but opens the quit confirmation, because it is matched
	// against "Z".
	EXPECT_EQ(press(Common::KEYCODE_z, 'z'), Menu::kCommandNone);
	EXPECT_EQ(menu->confirmationShown(), Menu::kConfirmQuit) << "a typed letter counts in upper case";
}

TEST_F(DashwickMenuDrawing, TopBarIconsByState) {
	const struct {
		const char *what;
		bool canSave, inventoryOpen;
		uint16 bag;
	} cases[] = {{"bag", true, false, kBagStrip}, {"inventory open", true, true, kInventoryStrip}, {"no saving", false, false, 0}};
	makeMenu();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Loading is allowed and there are no chapters; only saving and the open inventory change
		// the bag icon, which is absent (pixel 0) when saving is off.
		menu->open(screen, Menu::Settings(), c.canSave, true, 0, c.inventoryOpen);
		menu->draw(screen);
		EXPECT_EQ(pixel(320, 10), c.bag);
		EXPECT_EQ(pixel(620, 10), kPlayStrip);
	}
	menu->update({650, 30});
	menu->tick(100);
	menu->draw(screen);
	// Hovering for 100 ms adds 6 to the icon's 5-bit red field (6 << 11).
	EXPECT_EQ(pixel(620, 10), kPlayStrip + (6 << 11)) << "the hovered look";
	EXPECT_EQ(pixel(976, 720), 0) << "the full game has no fly";

	makeMenu(kDashwickShackDemo);
	open();
	menu->draw(screen);
	EXPECT_EQ(pixel(976, 720), kFly);
}

TEST_F(DashwickMenuDrawing, ChapterCardsLightUnderThePointer) {
	makeMenu();
	open(2);
	menu->update({5, 300});
	menu->draw(screen);
	const auto dimmed = [](uint16 c) {
		// Scales each 5-6-5 field by 128/255 and rounds down: a full red of 31 becomes 15, and a
		// full green of 63 becomes 31.
		return (uint16)(((c >> 11) * 128 / 255) << 11 | (((c >> 5) & 0x3F) * 128 / 255) << 5 | (c & 0x1F) * 128 / 255);
	};
	EXPECT_EQ(pixel(420, 250), dimmed(cardPixel(0)));
	// On the chapter page the play icon shows the chapter strip.
	EXPECT_EQ(pixel(620, 10), kChapterStrip);
	menu->update({420, 250});
	menu->draw(screen);
	// Only the card under the pointer is drawn at full colour.
	EXPECT_EQ(pixel(420, 250), cardPixel(0));
	EXPECT_EQ(pixel(310, 390), dimmed(cardPixel(1))) << "card 1 stays dim";
	EXPECT_EQ(pixel(5, 300), 0);
}

} // namespace
} // namespace Velmora
