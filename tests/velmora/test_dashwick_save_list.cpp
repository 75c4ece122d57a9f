/*
 * Drives the save and load menu through its save list. browse fills a grid three cells wide and
 * four lines tall from the listed saves plus an optional new row; keys, the wheel and clicks then
 * move the hovered row and the first shown row. A chosen cell loads, asks for confirmation or
 * opens the name page, depending on the browse command, and operationDone reports the host's
 * result back, which removes a deleted row or returns to the options page after a save. Other
 * tests check the name editing rules, the averaged thumbnail capture, drawThumbnail's scaling, and
 * the drawn grid and name page.
 */
#include <gtest/gtest.h>

#include "graphics/surface.h"

#include "dashwick_menu_fixture.h"

namespace Velmora {
namespace {

using DashwickMenuFixture::MenuTest;
using Menu = DashwickMenu;

/** A save in `slot` named "save <slot>", with the given flags. */
SaveStateDescriptor save(int slot, bool locked = false, bool writeProtected = false, bool deletable = true) {
	SaveStateDescriptor d(slot, Common::U32String(Common::String::format("save %d", slot)));
	d.setLocked(locked);
	d.setWriteProtectedFlag(writeProtected);
	d.setDeletableFlag(deletable);
	return d;
}

// Gives count saves numbered from firstSlot upward; a count of 0 gives an empty list.
SaveStateList saves(int count, int firstSlot = 1) {
	SaveStateList list;
	for (int i = 0; i < count; ++i)
		list.push_back(save(firstSlot + i));
	return list;
}

/** The centre of grid cell `cell`. */
Common::Point cell(int cell) {
	return Common::Point((int16)(377 + 210 * (cell % 3) + 100), (int16)(107 + 139 * (cell / 3) + 60));
}

class DashwickSaveList : public MenuTest {
protected:
	void SetUp() override {
		MenuTest::SetUp();
		makeMenu();
		open();
	}
};

TEST_F(DashwickSaveList, BrowsingToSavePutsTheNewRowInTheLastLine) {
	const struct {
		int existing, newSlot;
		uint rows;
		int first, hovered;
		const char *message;
	} cases[] = {{14, 20, 15, 3, 14, ""}, {2, 3, 3, 0, 2, ""}, {0, 0, 1, 0, 0, ""}, {0, -1, 0, 0, -1, "interface.noSaves"},
	             {4, -1, 4, 0, -1, ""}};
	// A new slot of -1 adds no row, and any other slot adds one after the existing saves. With 14
	// saves and a new row there are 15 rows in five lines, but only four lines show, so the first
	// shown row is 3 and the new row 14 is hovered; with nothing to show, the noSaves message
	// appears.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.existing);
		menu->browse(Menu::kCommandBrowseSave, saves(c.existing), c.newSlot);
		EXPECT_EQ(menu->page(), Menu::kPageSaves);
		EXPECT_EQ(menu->rowCount(), c.rows);
		EXPECT_EQ(menu->firstRow(), c.first);
		EXPECT_EQ(menu->hoveredRow(), c.hovered);
		EXPECT_EQ(menu->message(), Common::U32String(c.message));
	}
}

TEST_F(DashwickSaveList, ListKeysMoveAndScroll) {
	struct Step {
		Common::KeyCode key;
		int hovered, first;
	} steps[] = {{Common::KEYCODE_PAGEDOWN, 12, 3}, {Common::KEYCODE_UP, 9, 3},    {Common::KEYCODE_PAGEUP, 0, 0},
	             {Common::KEYCODE_LEFT, 0, 0},      {Common::KEYCODE_RIGHT, 1, 0}, {Common::KEYCODE_DOWN, 4, 0},
	             {Common::KEYCODE_END, 12, 3},      {Common::KEYCODE_RIGHT, 12, 3}, {Common::KEYCODE_HOME, 0, 0}};
	// 13 rows make five lines, of which four show, so the first shown row is 0 or 3. Up and down
	// move by a line of three, left and right by one, and moves past either end are refused, as
	// RIGHT on the last row shows.
	menu->browse(Menu::kCommandBrowseLoad, saves(13), -1);
	for (const Step &s : steps) {
		SCOPED_TRACE(s.key);
		EXPECT_EQ(press(s.key), Menu::kCommandNone);
		EXPECT_EQ(menu->hoveredRow(), s.hovered);
		EXPECT_EQ(menu->firstRow(), s.first);
	}
	// The wheel moves the grid by a line, within 0..3 for 13 rows.
	menu->adjust(-4);
	EXPECT_EQ(menu->firstRow(), 3);
	menu->adjust(-4);
	EXPECT_EQ(menu->firstRow(), 3);
	// Left of the grid at y 360 lies the control for earlier rows; clicking it brings the first
	// shown row back from 3 to 0.
	EXPECT_EQ(menu->controlAt({350, 360}), Menu::kControlPreviousRows);
	EXPECT_EQ(menu->controlAt({350, 400}), Menu::kControlNone) << "nothing below the last line";
	EXPECT_EQ(clickAt(350, 360), Menu::kCommandNone);
	EXPECT_EQ(menu->firstRow(), 0);
	EXPECT_EQ(menu->saveAt(cell(11)), 11);
	// x 376 is one pixel left of the first cell's edge at 377.
	EXPECT_EQ(menu->saveAt({376, 167}), -1) << "between the cells";
}

TEST_F(DashwickSaveList, RowsChosenByCommand) {
	// Slot 5 is locked, slot 6 write protected and slot 7 not deletable; with new slot 9 the new
	// row lands in cell 4.
	SaveStateList list = {save(4), save(5, true), save(6, false, true), save(7, false, false, false)};
	struct Case {
		const char *what;
		Menu::Command browse;
		int cell;
		Menu::Command command;
		int confirmation, selected, page;
	} cases[] = {
	    {"load", Menu::kCommandBrowseLoad, 0, Menu::kCommandLoad, Menu::kConfirmNone, 4, Menu::kPageSaves},
	    {"load a locked row", Menu::kCommandBrowseLoad, 1, Menu::kCommandNone, Menu::kConfirmNone, -1, Menu::kPageSaves},
	    {"load a protected row", Menu::kCommandBrowseLoad, 2, Menu::kCommandLoad, Menu::kConfirmNone, 6, Menu::kPageSaves},
	    {"delete", Menu::kCommandBrowseDelete, 0, Menu::kCommandNone, Menu::kConfirmDelete, 4, Menu::kPageSaves},
	    {"delete a lasting row", Menu::kCommandBrowseDelete, 3, Menu::kCommandNone, Menu::kConfirmNone, 7,
	     Menu::kPageSaves},
	    {"overwrite", Menu::kCommandBrowseSave, 0, Menu::kCommandNone, Menu::kConfirmOverwrite, 4, Menu::kPageSaves},
	    {"overwrite a protected row", Menu::kCommandBrowseSave, 2, Menu::kCommandNone, Menu::kConfirmNone, 6,
	     Menu::kPageSaves},
	    {"the new row", Menu::kCommandBrowseSave, 4, Menu::kCommandNone, Menu::kConfirmNone, 9,
	     Menu::kPageSaveDescription},
	};
	// A locked row cannot be chosen at all. Write protection still allows loading but skips the
	// overwrite question, a row that cannot be deleted is selected without the delete question,
	// and the new row opens the name page at once.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		menu->browse(c.browse, list, 9);
		const Common::Point p = cell(c.cell);
		EXPECT_EQ(clickAt(p.x, p.y), c.command);
		EXPECT_EQ(menu->confirmationShown(), c.confirmation);
		EXPECT_EQ(menu->selectedSlot(), c.selected);
		EXPECT_EQ(menu->page(), c.page);
	}
	// Return takes the hovered row; yes on the overwrite opens the old name for editing.
	menu->browse(Menu::kCommandBrowseSave, list, 9);
	press(Common::KEYCODE_HOME);
	EXPECT_EQ(press(Common::KEYCODE_RETURN), Menu::kCommandNone);
	EXPECT_EQ(menu->confirmationShown(), Menu::kConfirmOverwrite);
	EXPECT_EQ(menu->answerRect(true).top, 740);
	EXPECT_EQ(press(Common::KEYCODE_y, 'y'), Menu::kCommandNone);
	EXPECT_EQ(menu->page(), Menu::kPageSaveDescription);
	EXPECT_EQ(menu->description(), Common::U32String("save 4"));
	// Cancelling the name page returns false and goes back to the list rather than closing the
	// menu.
	EXPECT_TRUE(menu->cancel() == false && menu->page() == Menu::kPageSaves);
	EXPECT_EQ(menu->description(), Common::U32String("save 4")) << "the name survives backing out";
}

TEST_F(DashwickSaveList, DeletingClampsTheGridAndReportsAnEmptyList) {
	menu->browse(Menu::kCommandBrowseDelete, saves(1), -1);
	const Common::Point p = cell(0);
	clickAt(p.x, p.y);
	EXPECT_EQ(press(Common::KEYCODE_y, 'y'), Menu::kCommandDelete);
	menu->operationDone(false);
	EXPECT_EQ(menu->rowCount(), 1u) << "a failure changes nothing";
	// Success removes the only row, so selection and hover fall to -1 and the empty-list message
	// shows.
	menu->operationDone(true);
	EXPECT_EQ(menu->rowCount(), 0u);
	EXPECT_EQ(menu->selectedSlot(), -1);
	EXPECT_EQ(menu->hoveredRow(), -1);
	EXPECT_EQ(menu->message(), Common::U32String("interface.noSaves"));

	// 16 rows make six lines, so END shows four lines from row 6; deleting the last row leaves 15,
	// and hover and the first shown row are clamped to 14 and 3.
	menu->browse(Menu::kCommandBrowseDelete, saves(16), -1);
	press(Common::KEYCODE_END);
	EXPECT_EQ(menu->firstRow(), 6);
	press(Common::KEYCODE_RETURN);
	// An uppercase Y confirms as well.
	press(Common::KEYCODE_y, 'Y');
	menu->operationDone(true);
	EXPECT_EQ(menu->rowCount(), 15u);
	EXPECT_EQ(menu->hoveredRow(), 14);
	EXPECT_EQ(menu->firstRow(), 3);
}

TEST_F(DashwickSaveList, TypingTheName) {
	menu->browse(Menu::kCommandBrowseSave, saves(0), 3);
	press(Common::KEYCODE_RETURN);
	ASSERT_EQ(menu->page(), Menu::kPageSaveDescription);
	const struct {
		Common::KeyState key;
		const char *description;
		Menu::Command command;
	} steps[] = {
	    {Common::KeyState(Common::KEYCODE_a, 'a'), "a", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_q, 'q', Common::KBD_CTRL), "a", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_DELETE, 127), "a", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_TAB, 9), "a", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_BACKSPACE, 8), "", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_BACKSPACE, 8), "", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_y, 'y'), "y", Menu::kCommandNone}, // no confirmation: just a letter
	    {Common::KeyState(Common::KEYCODE_a, 'a', Common::KBD_META), "", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_SPACE, ' '), " ", Menu::kCommandNone},
	    {Common::KeyState(Common::KEYCODE_RETURN, 13), " ", Menu::kCommandSave},
	};
	// On the name page, Ctrl letters, Delete and Tab type nothing, Meta with a clears the name,
	// and Backspace on an empty name does nothing; Return saves even a name of only spaces.
	for (const auto &s : steps) {
		SCOPED_TRACE(s.key.keycode);
		EXPECT_EQ(menu->key(s.key), s.command);
		EXPECT_EQ(menu->description(), Common::U32String(s.description));
	}
	// Only spaces: the host's default name, "YYYY-MM-DD HH:MM".
	const Common::String name = menu->saveDescription();
	EXPECT_EQ(name.size(), 16u);
	EXPECT_EQ(name[4], '-');

	press(Common::KEYCODE_a, 'a', Common::KBD_CTRL);
	// 70 letters are typed but the name stops at 60, and saveDescription keeps all 60.
	for (int i = 0; i < 70; ++i)
		type('x');
	EXPECT_EQ(menu->description().size(), 60u);
	EXPECT_EQ(menu->saveDescription().size(), 60u);
	const Common::Rect label = menu->labelRect(DashwickStrings::kTextSave, 690, 518);
	// Clicking the Save label saves as Return does; success then returns to the options page with
	// the saved message.
	EXPECT_EQ(clickAt(label.left + 1, 520), Menu::kCommandSave);
	menu->operationDone(true);
	EXPECT_EQ(menu->page(), Menu::kPageOptions);
	EXPECT_EQ(menu->message(), Common::U32String("interface.gameSaved"));
}

TEST_F(DashwickSaveList, TheThumbnailAveragesFiveByFiveBlocksOfTheRoomBand) {
	// Block (0, 0): reds 0..24 sum to 300 -> 12; greens all 63; blues alternate 0 and 31 (13 x 31 / 25 -> 16).
	for (int i = 0; i < 25; ++i) {
		// RGB565 packing: red i & 31 in the top five bits, green 63 in the middle six, and blue 31
		// on even i; the 25 pixels fill block (0, 0) at x 0..4, y 84..88.
		const uint16 c = (uint16)((i & 31) << 11 | 63 << 5 | (i % 2 ? 0 : 31));
		*(uint16 *)screen.getBasePtr(i % 5, 84 + i / 5) = c;
	}
	screen.fillRect(Common::Rect(1015, 679, 1020, 684), 0xFFFF); // the last block
	screen.fillRect(Common::Rect(0, 0, 1024, 84), 0xFFFF);        // the top band is not read
	screen.fillRect(Common::Rect(1020, 84, 1024, 684), 0xFFFF);   // nor the last columns
	// Rows 84 to 683 and columns 0 to 1019 make a 1020 by 600 band, averaged down to 204 by 120,
	// so pixel (203, 119) comes from the white block at (1015, 679).
	menu->captureThumbnail(screen);
	const Graphics::ManagedSurface &t = menu->thumbnail();
	EXPECT_EQ(*(const uint16 *)t.getBasePtr(0, 0), (uint16)(12 << 11 | 63 << 5 | 16));
	EXPECT_EQ(*(const uint16 *)t.getBasePtr(203, 119), 0xFFFF);
	// Block (203, 0) covers x 1015..1019 and y 84..88, right beside the white columns and just
	// below the white top band, and still reads 0.
	EXPECT_EQ(*(const uint16 *)t.getBasePtr(203, 0), 0);
	EXPECT_EQ(*(const uint16 *)t.getBasePtr(1, 0), 0);

	Graphics::ManagedSurface small(100, 100, Graphics::PixelFormat::createFormatRGB565());
	small.clear(0xFFFF);
	menu->captureThumbnail(small);
	EXPECT_EQ(*(const uint16 *)t.getBasePtr(203, 119), 0) << "a screen too small leaves the thumbnail black";
}

TEST(DashwickThumbnail, DrawsAnyFormatScaledIntoItsRectangle) {
	Graphics::Surface source;
	source.create(4, 2, Graphics::PixelFormat::createFormatRGBA8888());
	for (int y = 0; y < 2; ++y) {
		for (int x = 0; x < 4; ++x)
			source.setPixel(x, y, source.format.RGBToColor((uint8)(x * 80), (uint8)(y * 255), 0xFF));
	}
	Graphics::ManagedSurface target(10, 10, Graphics::PixelFormat::createFormatRGB565());
	const auto at = [&](int x, int y) { return *(const uint16 *)target.getBasePtr(x, y); };
	const struct {
		bool dimmed;
		int x, y;
		uint16 pixel;
	} cases[] = {{false, 2, 1, 0x001F},           {false, 3, 1, 0x001F}, {false, 4, 1, 0x501F}, {false, 9, 1, 0xF01F},
	             {false, 2, 3, 0x07FF},           {true, 2, 3, (0x07FF >> 1) & 0x7BEF},
	             {true, 9, 3, (0xF7FF >> 1) & 0x7BEF}, {false, 1, 1, 0x1234}, {false, 2, 5, 0x1234}};
	// The 8 by 4 rectangle at (2, 1) doubles each source pixel. Source reds are x * 80, so target
	// x 4 takes source x 1, red 80, which is 10 in five bits and gives 0x501F; target row 3 takes
	// source row 1, green 255, which gives 0x07FF. Dimming halves each channel, and pixels outside
	// the rectangle keep 0x1234.
	for (const auto &c : cases) {
		target.clear(0x1234);
		drawThumbnail(target, source, Common::Rect(2, 1, 10, 5), c.dimmed); // 8 x 4 over a 4 x 2 picture
		EXPECT_EQ(at(c.x, c.y), c.pixel) << c.x << "," << c.y << (c.dimmed ? " dimmed" : "");
	}
	// Off the target's edge it clips; a palette picture, an empty rectangle or an empty picture draw nothing.
	target.clear(0x1234);
	drawThumbnail(target, source, Common::Rect(-4, -4, 40, 40), false);
	// The rectangle overhangs every edge, yet (0, 0) is drawn, so it is clipped to the target.
	EXPECT_NE(at(0, 0), 0x1234);
	Graphics::Surface palette, empty;
	palette.create(2, 2, Graphics::PixelFormat::createFormatCLUT8());
	target.clear(0x1234);
	drawThumbnail(target, palette, Common::Rect(0, 0, 10, 10), false);
	// Zero width, so nothing is drawn.
	drawThumbnail(target, source, Common::Rect(3, 3, 3, 8), false);
	drawThumbnail(target, empty, Common::Rect(0, 0, 10, 10), false);
	EXPECT_EQ(at(5, 5), 0x1234);
	source.free();
	palette.free();
}

TEST_F(DashwickSaveList, TheGridDrawsThumbnailsNumbersAndTheBevel) {
	screen.clear(0x07E0);
	menu->captureThumbnail(screen); // the new row's picture: all green
	SaveStateList list = saves(14);
	Graphics::Surface *picture = new Graphics::Surface();
	picture->create(2, 2, Graphics::PixelFormat::createFormatRGB565());
	picture->fillRect(Common::Rect(2, 2), 0xFFFF);
	list[13].setThumbnail(picture);
	// 14 saves plus the new slot give 15 rows and a first shown row of 3, so cell 11 holds the new
	// row 14 and cell 10 holds row 13 with its white picture.
	menu->browse(Menu::kCommandBrowseSave, list, 40);
	menu->draw(screen);
	const Common::Point last = cell(11), before = cell(10);
	EXPECT_EQ(pixel(last.x, last.y - 40), 0x07E0) << "the new row, highlighted";
	// 0xFFFF dimmed as (0xFFFF >> 1) & 0x7BEF is 0x7BEF; only the highlighted new row stays
	// undimmed.
	EXPECT_EQ(pixel(before.x, before.y - 40), 0x7BEF) << "row 14's own picture, dimmed";
	EXPECT_EQ(pixel(cell(0).x, cell(0).y - 40), 0) << "no picture: black";
	EXPECT_EQ(pixel(370, 100), 0x0861) << "top edge: one step darker";
	EXPECT_EQ(pixel(1007, 300), 0x20C4) << "right edge: two steps lighter";
	EXPECT_EQ(pixel(374, 300), 0) << "inside the bevel";
	// The number below the highlighted cell is drawn in the highlight colour.
	bool numbered = false;
	// Scans cell 11's column, x 797 to 1000, two pixels below y 524 + 116, where 524 is the top of
	// that cell's line.
	for (int x = 797; x < 1001 && !numbered; ++x)
		numbered = pixel(x, 524 + 116 + 2) == 0xFEF9;
	EXPECT_TRUE(numbered);
}

TEST_F(DashwickSaveList, TheDescriptionPageShowsTheNewPictureAndTheName) {
	screen.clear(0x07E0);
	menu->captureThumbnail(screen);
	// Two saves and new slot 5 put the new row in cell 2, so clicking it opens the name page.
	menu->browse(Menu::kCommandBrowseSave, saves(2), 5);
	const Common::Point p = cell(2);
	clickAt(p.x, p.y);
	ASSERT_EQ(menu->page(), Menu::kPageSaveDescription);
	for (int i = 0; i < 60; ++i)
		type('x');
	menu->update({5, 300});
	menu->draw(screen);
	// The picture spans x 588..791 and y 252..371, 204 by 120 like the capture, with a one-pixel
	// frame just outside it.
	EXPECT_EQ(pixel(588, 252), 0x07E0) << "the new save's picture";
	EXPECT_EQ(pixel(791, 371), 0x07E0);
	EXPECT_EQ(pixel(587, 251), 0xFEF9) << "its frame";
	EXPECT_EQ(pixel(792, 372), 0xFEF9);
	// The name, then "_", from x 386.
	const int end = 386 + menu->interfaceFont().getStringWidth(menu->description() + Common::U32String("_"));
	EXPECT_EQ(pixel(385, 470), 0);
	EXPECT_EQ(pixel(386, 470), 0xFEF9);
	EXPECT_EQ(pixel(end - 1, 470), 0xFEF9);
	EXPECT_EQ(pixel(end, 470), 0);
}

TEST_F(DashwickSaveList, ANameTooWideForThePageShowsItsEnd) {
	// Wider glyphs need a new menu, so the fixture builds and opens it again; 40 letters at 28
	// pixels are far wider than the room from x 386 to 990.
	glyphWidth = 28;
	makeMenu();
	open();
	menu->browse(Menu::kCommandBrowseSave, saves(0), 5);
	press(Common::KEYCODE_RETURN);
	for (int i = 0; i < 40; ++i)
		type('x');
	menu->draw(screen);
	EXPECT_EQ(pixel(386, 470), 0xFEF9) << "the shown part starts at the left";
	EXPECT_EQ(pixel(990, 470), 0) << "and ends, with its mark, inside the band";
	EXPECT_EQ(menu->description().size(), 40u) << "the name itself is whole";
}

} // namespace
} // namespace Velmora
