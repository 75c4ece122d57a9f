// The art of the bottom panels from a synthetic RESOURCE.000: loading with
// damaged tables, the inventory grid and its arrows, and the dialogue frame.

#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "velmora_fixtures.h"

#include "game_strings.h"
#include "gameplay_state.h"
#include "rooms/dialogue_menu.h"
#include "rooms/gameplay_loop.h"
#include "rooms/panel_art.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;

const uint32 kTiles = 105;
// 188 full 1024-byte rows plus the 640 used bytes of row 188, so the fill loop's last row (r =
// 188) ends exactly at the buffer's end.
const uint32 kPanelSourceBytes = 188 * 1024 + 640;

/** Tile c is filled with colour c + 1. */
Bytes itemTiles() {
	Bytes out;
	// Colours start at 1, so even tile 0 differs from the 0 the tests clear the screen to; tile
	// 104 gets colour 105.
	for (uint32 c = 0; c < kTiles; ++c)
		out.insert(out.end(), GameplayPanelArt::kTileBytes, (uint8)(c + 1));
	return out;
}

/** Source row r of the bottom panel is filled with colour 10 + r % 100; 1024-byte rows, 640 used. */
Bytes bottomPanelSource() {
	Bytes out(kPanelSourceBytes, 0);
	// The modulo keeps every colour in one byte: row 0 is 10 and row 188 is 10 + 88 = 98, the
	// value LoadsFromResource000 reads back.
	for (uint32 r = 0; r < 189; ++r)
		std::fill(out.begin() + r * 1024, out.begin() + r * 1024 + 640, (uint8)(10 + r % 100));
	return out;
}

/** Panel row r of the dialogue frame has colour 150 + r. */
Bytes dialoguePanel() {
	Bytes out;
	// 45 rows of 640 bytes with colours 150..194, so each drawn row of the frame can be traced
	// back to its panel row.
	for (uint32 r = 0; r < 45; ++r)
		out.insert(out.end(), 640, (uint8)(150 + r));
	return out;
}

// Chunk 49 holds 96 bytes of 33; LoadsFromResource000 expects them in palette entries 176..207,
// which is 32 entries of three bytes. Chunks 44..46 only need to exist with valid bounds;
// DamagedTablesAreRefused overwrites their table entries.
VelmoraFixtures::Resource000Builder panelResource000() {
	VelmoraFixtures::Resource000Builder builder;
	builder.entry(43, itemTiles())
	    .entry(44, Bytes(7, 0))
	    .entry(45, Bytes(5, 0))
	    .entry(46, Bytes(3, 0))
	    .entry(47, bottomPanelSource())
	    .entry(48, dialoguePanel())
	    .entry(49, Bytes(96, 33));
	return builder;
}

// The room surface is 1024 wide and filled with colour 3, so room pixels stand apart from the
// panel colours (10 and up) and from the 0 the screen is cleared to.
class PanelArtTest : public VelmoraTest::HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		screen.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
		room.create(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
		room.fillRect(Common::Rect(0, 0, 1024, 480), 3);
	}
	void TearDown() override {
		// The surfaces are freed before the host fixture tears down.
		screen.free();
		room.free();
		HostFixture::TearDown();
	}
	// Reads one CLUT8 byte of the screen.
	uint8 at(int x, int y) const { return *(const uint8 *)screen.getBasePtr(x, y); }

	VelmoraFixtures::GameFolder folder;
	GameplayPanelArt art{*getGameStrings(Common::EN_ANY, true)};
	Graphics::Surface screen;
	Graphics::Surface room;
	TestSupport::WarningCapture warnings;
};

TEST_F(PanelArtTest, LoadsFromResource000) {
	folder.write("RESOURCE.000", panelResource000().build());
	ASSERT_TRUE(art.load()) << warnings.all();
	// bottomPanel keeps 640 bytes of each 1024-byte source row, so index 188 * 640 + 639 is the
	// last used byte of row 188.
	EXPECT_EQ(art.bottomPanel()[0], 10);
	EXPECT_EQ(art.bottomPanel()[188 * 640 + 639], 10 + 188 % 100);
	EXPECT_EQ(art.dialoguePanel()[44 * 640], 150 + 44);
	Common::Array<uint8> palette(768, 0);
	// Only entries 176..207 change: entry 208 stays at the 0 the array started with.
	EXPECT_TRUE(art.applyInteractiveObjectPalette(palette));
	EXPECT_EQ(palette[176 * 3], 33);
	EXPECT_EQ(palette[207 * 3 + 2], 33);
	EXPECT_EQ(palette[208 * 3], 0);
}

TEST_F(PanelArtTest, DamagedTablesAreRefused) {
	struct Case {
		const char *name;
		uint32 entry;
		uint32 offset;
		uint32 size;
		const char *warning;
	};
	for (const Case &c : {
	         // The offset and sizes of chunks 44..46 wrap to a small number in 32 bits.
	         Case{"wrapping offset", 44, 0xFFFFFFF0u, 0x20, "RESOURCE.000 bottom-panel art has invalid bounds"},
	         Case{"panel past the end", 46, 0, 0x7FFFFFFF, "RESOURCE.000 bottom-panel art has invalid bounds"},
	         Case{"dialogue panel past the end", 48, 0xFFFFFF00u, 0x200,
	              "RESOURCE.000 dialogue panel art has invalid bounds"},
	         Case{"dialogue panel too small", 48, 900, 100, "RESOURCE.000 dialogue panel art has unsupported size 100"}}) {
		SCOPED_TRACE(c.name);
		// Cleared per case so that warnings.has sees only the warning of this load.
		warnings.clear();
		VelmoraFixtures::Resource000Builder builder = panelResource000();
		builder.rawEntry(c.entry, c.offset, c.size);
		folder.write("RESOURCE.000", builder.build());
		// A fresh object for each case, so nothing left by an earlier load can make this one look
		// valid.
		GameplayPanelArt fresh(*getGameStrings(Common::EN_ANY, true));
		EXPECT_FALSE(fresh.load());
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
	}
	warnings.clear();
	// 800 zero bytes fail before any table entry is read, with the size warning instead of a
	// bounds warning.
	folder.write("RESOURCE.000", Bytes(800, 0));
	EXPECT_FALSE(art.load());
	EXPECT_TRUE(warnings.has("RESOURCE.000 is too small for Velmora startup tables")) << warnings.all();
}

TEST_F(PanelArtTest, AMissingObjectPaletteOnlyWarns) {
	VelmoraFixtures::Resource000Builder builder = panelResource000();
	// Only the palette chunk's offset wraps; load still succeeds with a warning, and applying the
	// palette then reports failure.
	builder.rawEntry(49, 0xFFFFFFF0u, 96);
	folder.write("RESOURCE.000", builder.build());
	EXPECT_TRUE(art.load());
	EXPECT_TRUE(warnings.has("Failed to load Velmora bottom-panel object palette from GRUMLETS.EXE"))
	    << warnings.all();
	Common::Array<uint8> palette(768, 0);
	EXPECT_FALSE(art.applyInteractiveObjectPalette(palette));
}

TEST_F(PanelArtTest, InventoryArrows) {
	folder.write("RESOURCE.000", panelResource000().build());
	ASSERT_TRUE(art.load());
	struct Case {
		uint8 count;
		uint8 pageStart;
		uint32 scroll;
		uint8 up;   ///< colour of an arrow pixel that was 241
		uint8 down;
	};
	// Each case gives count, first shown item, scroll direction and the expected up (610, 380) and
	// down (610, 410) pixels; 241 means the pixel was left alone. The two 30-item cases differ
	// only in direction: 250 is on the down arrow for 2 and on the up arrow for 1.
	for (const Case &c : {Case{17, 9, 0, 241, 240}, Case{16, 1, 0, 240, 240}, Case{30, 9, 2, 241, 250},
	                      Case{30, 9, 1, 250, 241}}) {
		SCOPED_TRACE(testing::Message() << int(c.count) << " items from " << int(c.pageStart));
		GameplayState state;
		state.inventoryOwner = kOwnerVuv;
		state.inventoryCounts[kOwnerVuv] = c.count;
		state.inventoryPageStart[kOwnerVuv] = c.pageStart;
		GameplayPanelState panel;
		panel.inventoryScrollDirection = c.scroll;
		// Filling with 241 lets an untouched arrow pixel be told apart from a recoloured one.
		screen.fillRect(Common::Rect(0, 0, 640, 480), 241);
		art.applyInventoryArrowState(screen, state, panel);
		EXPECT_EQ(at(610, 380), c.up);
		EXPECT_EQ(at(610, 410), c.down);
		EXPECT_EQ(at(600, 380), 241) << "outside the cells";
	}
}

TEST_F(PanelArtTest, InventoryTiles) {
	folder.write("RESOURCE.000", panelResource000().build());
	ASSERT_TRUE(art.load());
	// One state is kept across both owners, so Vuv's items stay in place while Raz's are added.
	GameplayState state;
	for (uint8 owner : {kOwnerVuv, kOwnerRaz}) {
		SCOPED_TRACE(int(owner));
		state.inventoryOwner = owner;
		state.addInventoryItem(owner, 26);
		state.addInventoryItem(owner, 2);
		// 0xFF marks item 26 as having no code of its own; item 2's code 5 selects tile 5, colour
		// 6.
		state.inventoryItemCodes[owner][26] = 0xFF;
		state.inventoryItemCodes[owner][2] = 5;
		screen.fillRect(Common::Rect(0, 0, 640, 480), 0);
		art.drawInventoryItems(screen, state);
		// Raz's item 26 without a code of its own shows its fallback tile 104.
		EXPECT_EQ(at(50, 338), owner == kOwnerRaz ? 105 : 0);
		// Cells are 68 pixels apart: the first starts at x 50, the second at 118 (its pixel 63, 63
		// is checked), the third would start at 186.
		EXPECT_EQ(at(118 + 63, 338 + 63), 6);
		EXPECT_EQ(at(186, 338), 0) << "no third item";
	}
	// Raz's item 26 resolves to fallback tile 104, while Vuv's keeps its 0xFF and draws nothing.
	EXPECT_EQ(GameplayPanelArt::itemTileCode(state, kOwnerRaz, 26), 104);
	EXPECT_EQ(GameplayPanelArt::itemTileCode(state, kOwnerVuv, 26), 0xFF);
}

TEST_F(PanelArtTest, TilesPastTheFileAreNotDrawn) {
	VelmoraFixtures::Resource000Builder builder = panelResource000();
	// Chunk 43 now holds a single tile, every byte 9.
	builder.entry(43, Bytes(GameplayPanelArt::kTileBytes, 9));
	folder.write("RESOURCE.000", builder.build());
	ASSERT_TRUE(art.load());
	Common::Array<uint8> page;
	// Chunk 43 is followed by the other chunks; code 255 lies far past the file's end.
	EXPECT_FALSE(art.loadInventoryItemTilePage(255, page));
	EXPECT_TRUE(warnings.has("RESOURCE.000 inventory item page 255 is out of range")) << warnings.all();
	// A failed page load leaves the output array empty.
	EXPECT_TRUE(page.empty());
	EXPECT_TRUE(art.loadInventoryItemTilePage(0, page));
	// Byte 4095 of page 0 is 9, the single tile's fill value.
	EXPECT_EQ(page[4095], 9);
}

TEST_F(PanelArtTest, PanelsOverTheRoom) {
	folder.write("RESOURCE.000", panelResource000().build());
	ASSERT_TRUE(art.load());
	GameplayPanelState panel;
	panel.highlightedStrip = 3;
	screen.fillRect(Common::Rect(0, 0, 640, 480), 0);
	// The room shows from row 415 down, and the panel starts at row 437 with source row 0 (colour
	// 10); the rows between them are left at 0.
	art.drawVerbPanel(screen, room, 100, 0, panel, nullptr);
	EXPECT_EQ(at(0, 414), 0);
	EXPECT_EQ(at(0, 415), 3) << "the room's rows above the strip";
	EXPECT_EQ(at(0, 436), 0);
	EXPECT_EQ(at(0, 437), 10);
	// At row 445, panel row 8, plain pixels are 10 + 8 = 18; where strip 3 is highlighted the same
	// row reads 9 more.
	EXPECT_EQ(at(97, 445), 10 + 8 + 9) << "the highlighted strip";
	EXPECT_EQ(at(96, 445), 10 + 8);

	GameplayState state;
	screen.fillRect(Common::Rect(0, 0, 640, 480), 0);
	// The dialogue inventory panel spans rows 291..479, all 189 source rows, with room pixels
	// (colour 3) above it.
	art.drawDialogueInventoryPanel(screen, room, 0, 0, panel, state, nullptr);
	EXPECT_EQ(at(0, 269), 3);
	EXPECT_EQ(at(0, 291), 10);
	EXPECT_EQ(at(0, 479), 10 + 188 % 100);
}

TEST_F(PanelArtTest, TheDialogueFrameGrowsWithItsRows) {
	folder.write("RESOURCE.000", panelResource000().build());
	ASSERT_TRUE(art.load());
	DialogueMenuState menu;
	menu.rowCount = 1;
	screen.fillRect(Common::Rect(0, 0, 640, 480), 0);
	// With one row the frame's 45 rows fill 435..479, panel row r at screen row 435 + r.
	art.drawDialogueMenuPanel(screen, menu, nullptr);
	EXPECT_EQ(at(0, 434), 0);
	EXPECT_EQ(at(0, 435), 150);
	EXPECT_EQ(at(0, 447), 150 + 12) << "the row's text line";
	EXPECT_EQ(at(0, 468), 150 + 33);
	EXPECT_EQ(at(0, 479), 150 + 44);
	// The menu's own rowTop gives the same row 447 that the frame draws as panel row 12.
	EXPECT_EQ(menu.rowTop(0), 447) << "the menu's hit band matches the drawn row";

	menu.rowCount = 3;
	screen.fillRect(Common::Rect(0, 0, 640, 480), 0);
	// With three rows the top moves up 42 pixels to 393, 21 per extra row, while rows 447 and 479
	// keep panel rows 12 and 44.
	art.drawDialogueMenuPanel(screen, menu, nullptr);
	EXPECT_EQ(at(0, 393), 150);
	EXPECT_EQ(at(0, 447), 150 + 12);
	EXPECT_EQ(at(0, 479), 150 + 44);
}

} // namespace
