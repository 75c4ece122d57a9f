/*
 * Draws the gameplay bottom panels onto an 8-bit screen: the verb panel, the taller
 * dialogue-and-inventory panel with item tiles and scroll arrows, and the dialogue choice menu.
 * load() reads the panel picture from RESOURCE.000, and the dialogue menu art and the object
 * palette from resources of the game executable, falling back to RESOURCE.000 chunk tables when a
 * resource is absent. Inventory tiles are read on first use per code and cached. Each panel draw
 * copies a band of room rows above the panel, then the panel art, then recolours highlights and
 * draws text in fixed palette colours.
 */
#include "rooms/panel_art.h"

#include "common/endian.h"
#include "common/file.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "common/winexe.h"

#include <memory>
#include <string.h>

#include "font.h"
#include "game_strings.h"
#include "gameplay_state.h"
#include "rooms/dialogue_menu.h"
#include "rooms/gameplay_loop.h"

namespace Velmora {

namespace {

const char *const kResource000 = "RESOURCE.000";
const char *const kExecutable = "GRUMLETS.EXE";
const uint32 kTableBytes = 400;
// The file starts with one byte, then a 400-byte table of 100 little-endian chunk offsets and a
// 400-byte table of sizes, so the tables end at byte 801.
const uint32 kTablesEnd = 1 + 2 * kTableBytes;
const uint32 kItemTileChunk = 43;
const uint32 kSourceRowBytes = 1024;
const uint32 kScreenWidth = 640;
// The panel keeps 640 bytes of each 1024-byte source row, so 189 rows need 188 full strides plus
// the last 640 bytes.
const uint64 kPanelSourceBytes = 188 * 1024 + 640; ///< what the picture's 189 source rows span
// These are table entry 48: 1 + 4 x 48 = 193 in the offset table and 1 + 400 + 4 x 48 = 593 in the
// size table. The object palette uses entry 49.
const uint32 kDialogueChunkOffsetAt = 193;
const uint32 kDialogueChunkSizeAt = 593;
const uint32 kObjectChunkOffsetAt = 197;
const uint32 kObjectChunkSizeAt = 597;
const uint32 kObjectColourBytes = 96;
// The 96 RGB bytes replace colours 176..207, starting at palette byte 528.
const uint32 kObjectPaletteFirstByte = 176 * 3;
// Highlighting shifts each non-zero pixel index up by nine palette entries and leaves index 0 as
// it is.
const uint8 kHighlightStep = 9;
const uint8 kActiveText = 241;
const uint8 kInactiveText = 240;
const uint8 kDialogueText = 242;
const uint8 kHighlightedChoice = 249;
const uint8 kCaptionColour = 252;
const uint8 kNoTile = 0xFF;

// Left edge of each verb strip by strip number. Strips 2..8 are drawn 88 pixels wide, with
// captions centred 43 pixels in.
const uint16 kVerbStripX[9] = {255, 0, 8, 97, 186, 276, 366, 456, 545};
const int kVerbStripWidth = 88;

struct ItemCode {
	uint8 item;
	uint8 code;
};

// Tile codes used for the kOwnerRaz inventory when its own code table holds kNoTile for an item.
const ItemCode kOwner1FallbackItemCodes[] = {
	{1, 111},  {2, 124},  {5, 122},  {6, 120},  {7, 6},    {8, 118},  {9, 119},  {11, 116}, {12, 113}, {13, 114},
	{15, 112}, {16, 117}, {17, 115}, {19, 121}, {20, 101}, {21, 107}, {22, 85},  {23, 3},   {24, 97},  {25, 38},
	{26, 104}, {27, 47},  {28, 63},  {29, 20},  {30, 41},  {31, 74},  {32, 82},  {33, 75},  {34, 123}};

bool isByteSurface(const Graphics::Surface &surface) {
	return surface.getPixels() && surface.format.bytesPerPixel == 1;
}

/** Copies `width` bytes to row y of `dst` from x 0, clipped to the surface. */
void copyRow(Graphics::Surface &dst, int y, const uint8 *source, uint32 width) {
	if (y < 0 || y >= dst.h)
		return;
	memcpy(dst.getBasePtr(0, y), source, MIN<uint32>(width, (uint32)dst.w));
}

/** Applies `change` to every pixel of the rectangle, clipped to the surface. */
template<typename Change>
void recolour(Graphics::Surface &dst, int left, int top, int width, int height, Change change) {
	// Clamps the rectangle to the surface; a rectangle wholly outside leaves x0 >= x1 or y0 >= y1
	// and changes nothing.
	const int x0 = MAX(left, 0), x1 = MIN(left + width, (int)dst.w);
	const int y0 = MAX(top, 0), y1 = MIN(top + height, (int)dst.h);
	for (int y = y0; y < y1; ++y) {
		uint8 *row = (uint8 *)dst.getBasePtr(0, y);
		for (int x = x0; x < x1; ++x)
			row[x] = change(row[x]);
	}
}

void highlight(Graphics::Surface &dst, int left, int top, int width, int height) {
	recolour(dst, left, top, width, height, [](uint8 p) { return p ? (uint8)(p + kHighlightStep) : p; });
}

bool canDrawText(VelmoraFont *font) {
	return font && font->isLoaded();
}

void drawText(Graphics::Surface &dst, VelmoraFont &font, const Common::String &text, int x, int y, int width,
              uint8 colour) {
	font.shadowColor = 0;
	font.drawString(&dst, text, MAX(x, 0), y, width, colour, Graphics::kTextAlignLeft, 0, false, true);
}

void drawCentred(Graphics::Surface &dst, VelmoraFont &font, const Common::String &text, int centre, int y,
                 uint8 colour) {
	const int width = font.getStringWidth(text) + 2;
	drawText(dst, font, text, centre - width / 2, y, width, colour);
}

void drawPanelCaption(Graphics::Surface &dst, VelmoraFont *font, const Common::String &caption, int y) {
	if (caption.empty() || !canDrawText(font))
		return;
	const int width = font->getStringWidth(caption);
	// Uses the same placement as drawSceneCaption(): centred within 638 pixels, in colour 252.
	drawText(dst, *font, caption, MAX(0, (638 - width) / 2), y, width + 2, kCaptionColour);
}

/** Screen rows top.. of the room window, as far as the room picture has them. */
void copyRoomRows(Graphics::Surface &dst, const Graphics::Surface &room, uint16 viewportX, uint16 viewportY, int top,
                  int count) {
	// The whole 640-pixel window must fit in the room's width. Rows past the room or past row 479
	// are left as they were.
	if (!isByteSurface(room) || viewportX + kScreenWidth > (uint32)room.w)
		return;
	for (int r = top; r < top + count; ++r) {
		const int roomRow = viewportY + r;
		if (roomRow < room.h && roomRow < 480)
			copyRow(dst, r, (const uint8 *)room.getBasePtr(viewportX, roomRow), kScreenWidth);
	}
}

/** Opens RESOURCE.000 and reads its two chunk tables. */
bool readResource000Tables(Common::File &file, uint8 *offsets, uint8 *sizes) {
	return file.seek(1) && file.read(offsets, kTableBytes) == kTableBytes && file.read(sizes, kTableBytes) == kTableBytes;
}

/** Reads a whole executable resource of at least `minimum` bytes; false when it is missing or shorter. */
bool readExecutableResource(const char *type, const char *name, uint32 bytes, Common::Array<uint8> &out,
                            bool &found) {
	// `found` tells the caller that the resource exists with enough bytes. Only then is a failed
	// read reported as an error instead of falling back to another source.
	found = false;
	std::unique_ptr<Common::WinResources> exe(Common::WinResources::createFromEXE(Common::Path(kExecutable)));
	if (!exe)
		return false;
	std::unique_ptr<Common::SeekableReadStream> resource(exe->getResource(type, name));
	if (!resource || resource->size() < (int64)bytes)
		return false;
	found = true;
	out.clear();
	out.resize(bytes, 0);
	return resource->read(out.data(), bytes) == bytes;
}

} // namespace

GameplayPanelArt::GameplayPanelArt(const VelmoraGameStrings &strings) : _verbStrings(&strings) {}

bool GameplayPanelArt::load() {
	// Loading runs once; later calls return true without rereading.
	if (_loaded)
		return true;
	if (!loadBottomPanelBuffer() || !loadDialogueMenuPanelBuffer())
		return false;
	// A missing object palette only warns, and applyInteractiveObjectPalette() then returns false.
	if (!loadObjectPalette())
		warning("Failed to load Velmora bottom-panel object palette from %s", kExecutable);
	_loaded = true;
	return true;
}

bool GameplayPanelArt::applyInteractiveObjectPalette(Common::Array<uint8> &palette) const {
	// Needs the loaded palette at full size and a target palette reaching byte 624.
	if (_objectPalette.size() != kObjectPaletteBytes || palette.size() < kObjectPaletteFirstByte + kObjectColourBytes)
		return false;
	memcpy(palette.data() + kObjectPaletteFirstByte, _objectPalette.data(), kObjectColourBytes);
	return true;
}

// --- Loading -------------------------------------------------------------------------------

bool GameplayPanelArt::loadBottomPanelBuffer() {
	Common::File file;
	if (!file.open(Common::Path(kResource000))) {
		warning("Failed to open %s for Velmora bottom-panel art", kResource000);
		return false;
	}
	const uint64 fileSize = (uint64)file.size();
	if (fileSize < kTablesEnd) {
		warning("%s is too small for Velmora startup tables", kResource000);
		return false;
	}
	uint8 offsets[kTableBytes], sizes[kTableBytes];
	if (!readResource000Tables(file, offsets, sizes)) {
		warning("Failed to read %s startup tables for Velmora bottom-panel art", kResource000);
		return false;
	}
	// Chunk 43's offset is the base of the fixed-size inventory tiles that
	// loadInventoryItemTilePage() reads later.
	_itemTileBase = READ_LE_UINT32(offsets + 4 * kItemTileChunk);
	_itemTilePages.clear();
	// Holds one cache slot for each possible tile code, 0..255.
	_itemTilePages.resize(256);

	// The picture lies right after chunks 44..46; the sum is taken in 64 bits so
	// that damaged tables cannot wrap it back into the file.
	const uint64 start = (uint64)READ_LE_UINT32(offsets + 4 * 44) + READ_LE_UINT32(sizes + 4 * 44) +
	                     READ_LE_UINT32(sizes + 4 * 45) + READ_LE_UINT32(sizes + 4 * 46);
	// Written as a subtraction so that the check cannot overflow when start lies near the file
	// size.
	if (start > fileSize || fileSize - start < kPanelSourceBytes) {
		warning("%s bottom-panel art has invalid bounds", kResource000);
		return false;
	}
	_bottomPanel.clear();
	_bottomPanel.resize(kBottomPanelBytes, 0);
	if (!file.seek((int64)start))
		return false;
	for (uint32 row = 0; row < kBottomPanelRows; ++row) {
		if (file.read(_bottomPanel.data() + row * kBottomPanelWidth, kBottomPanelWidth) != kBottomPanelWidth) {
			warning("Failed to read Velmora bottom-panel row %u", row);
			return false;
		}
		// Skips the rest of each 1024-byte source row; nothing after the last row is needed.
		if (row + 1 < kBottomPanelRows)
			file.skip(kSourceRowBytes - kBottomPanelWidth);
	}
	return true;
}

bool GameplayPanelArt::loadDialogueMenuPanelBuffer() {
	bool found = false;
	const bool read = readExecutableResource("PANEL_CONVERSACIONES", "panconve", kDialoguePanelBytes,
	                                         _dialoguePanel, found);
	// Falls back to RESOURCE.000 only when the executable lacks the resource; a found resource
	// that fails to read is not retried.
	return found ? read : loadDialogueMenuPanelBufferFromResource000();
}

bool GameplayPanelArt::loadDialogueMenuPanelBufferFromResource000() {
	Common::File file;
	if (!file.open(Common::Path(kResource000))) {
		warning("Failed to open %s for Velmora dialogue panel art", kResource000);
		return false;
	}
	const uint64 fileSize = (uint64)file.size();
	uint8 field[4];
	// The size entry at 593 must fit whole, so the file must reach byte 597.
	if (fileSize < kDialogueChunkSizeAt + 4) {
		warning("%s is too small for Velmora dialogue panel table entry", kResource000);
		return false;
	}
	file.seek(kDialogueChunkOffsetAt);
	file.read(field, 4);
	const uint64 offset = READ_LE_UINT32(field);
	file.seek(kDialogueChunkSizeAt);
	file.read(field, 4);
	const uint64 size = READ_LE_UINT32(field);
	if (offset > fileSize || fileSize - offset < size) {
		warning("%s dialogue panel art has invalid bounds", kResource000);
		return false;
	}
	_dialoguePanel.clear();
	_dialoguePanel.resize(kDialoguePanelBytes, 0);
	// Chunks of at least 196608 bytes are taken as a full picture with 1024-byte rows; smaller
	// ones must already be the 640-wide panel.
	if (size >= 3 * 65536) {
		// A 1024-wide picture: the top border, one choice row and the bottom border.
		static const struct {
			uint32 firstSourceRow;
			uint32 rows;
		} kSections[] = {{0, 12}, {27, 21}, {180, 12}};
		uint32 panelRow = 0;
		for (uint32 section = 0; section < 3; ++section) {
			for (uint32 r = 0; r < kSections[section].rows; ++r, ++panelRow) {
				file.seek((int64)(offset + (uint64)(kSections[section].firstSourceRow + r) * kSourceRowBytes));
				if (file.read(_dialoguePanel.data() + panelRow * kScreenWidth, kScreenWidth) != kScreenWidth) {
					warning("Failed to read Velmora dialogue panel section %u row %u", section, r);
					return false;
				}
			}
		}
		return true;
	}
	if (size < kDialoguePanelBytes) {
		warning("%s dialogue panel art has unsupported size %u", kResource000, (uint32)size);
		return false;
	}
	file.seek((int64)offset);
	return file.read(_dialoguePanel.data(), kDialoguePanelBytes) == kDialoguePanelBytes;
}

bool GameplayPanelArt::loadObjectPalette() {
	bool found = false;
	const bool read = readExecutableResource("PALETA_OBJ_INT", "obj_pal", kObjectPaletteBytes, _objectPalette, found);
	return found ? read : loadObjectPaletteFromResource000();
}

bool GameplayPanelArt::loadObjectPaletteFromResource000() {
	Common::File file;
	if (!file.open(Common::Path(kResource000)) || file.size() <= (int64)(kObjectChunkSizeAt + 3))
		return false;
	uint8 field[4];
	file.seek(kObjectChunkOffsetAt);
	file.read(field, 4);
	const uint64 offset = READ_LE_UINT32(field);
	file.seek(kObjectChunkSizeAt);
	file.read(field, 4);
	const uint64 size = READ_LE_UINT32(field);
	const uint64 fileSize = (uint64)file.size();
	if (size < kObjectColourBytes || offset > fileSize || fileSize - offset < kObjectColourBytes)
		return false;
	// Only the first 96 bytes come from the file, and the rest of the kObjectPaletteBytes buffer
	// stays zero.
	Common::Array<uint8> palette(kObjectPaletteBytes, 0);
	file.seek((int64)offset);
	if (file.read(palette.data(), kObjectColourBytes) != kObjectColourBytes)
		return false;
	_objectPalette.swap(palette);
	return true;
}

bool GameplayPanelArt::loadInventoryItemTilePage(uint8 code, Common::Array<uint8> &page) const {
	// A base of 0 means the tile table was never read, so no tile can be loaded.
	if (_itemTileBase == 0)
		return false;
	// A filled page is already cached, and it counts as loaded only at the full tile size.
	if (!page.empty())
		return page.size() == kTileBytes;
	Common::File file;
	if (!file.open(Common::Path(kResource000))) {
		warning("Failed to open %s for Velmora inventory item art", kResource000);
		return false;
	}
	// Tiles lie back to back, kTileBytes each, from chunk 43's offset; 64-bit arithmetic keeps
	// code 255 from wrapping.
	const uint64 at = (uint64)_itemTileBase + (uint64)code * kTileBytes;
	const uint64 fileSize = (uint64)file.size();
	if (at > fileSize || fileSize - at < kTileBytes) {
		warning("%s inventory item page %u is out of range", kResource000, code);
		return false;
	}
	page.resize(kTileBytes, 0);
	file.seek((int64)at);
	if (file.read(page.data(), kTileBytes) != kTileBytes) {
		warning("Failed to read Velmora inventory item page %u", code);
		// The page was already resized, so clearing it stops a partial page from passing the size
		// check as cached, and a later call tries again.
		page.clear();
		return false;
	}
	return true;
}

// --- Drawing -------------------------------------------------------------------------------

void GameplayPanelArt::drawVerbCaptions(Graphics::Surface &dst, int y, VelmoraFont *font) const {
	if (!canDrawText(font) || !_verbStrings)
		return;
	// Strips 0 and 1 have no caption on the panel.
	for (uint32 strip = 2; strip <= 8; ++strip) {
		const char *verb = _verbStrings->verb[strip];
		if (verb)
			drawCentred(dst, *font, verb, kVerbStripX[strip] + 43, y, kActiveText);
	}
}

void GameplayPanelArt::drawVerbPanel(Graphics::Surface &dst, const Graphics::Surface &room, uint16 viewportX,
                                     uint16 viewportY, const GameplayPanelState &panel, VelmoraFont *font) const {
	if (!_loaded || !isByteSurface(dst))
		return;
	// Screen rows 415..435 show the room, and the panel art fills rows 437..479.
	copyRoomRows(dst, room, viewportX, viewportY, 415, 21);
	for (uint32 r = 0; r < 43; ++r)
		copyRow(dst, 437 + r, _bottomPanel.data() + r * kBottomPanelWidth, kBottomPanelWidth);
	drawVerbCaptions(dst, 448, font);
	if (panel.highlightedStrip >= 2 && panel.highlightedStrip <= 8)
		highlight(dst, kVerbStripX[panel.highlightedStrip], 445, kVerbStripWidth, 27);
	drawPanelCaption(dst, font, panel.caption, 415);
}

void GameplayPanelArt::drawDialogueInventoryPanel(Graphics::Surface &dst, const Graphics::Surface &room,
                                                  uint16 viewportX, uint16 viewportY, const GameplayPanelState &panel,
                                                  const GameplayState &state, VelmoraFont *font) const {
	if (!_loaded || !isByteSurface(dst))
		return;
	// The taller panel starts higher, with room rows 269..289 above it and the art from row 291.
	copyRoomRows(dst, room, viewportX, viewportY, 269, 21);
	for (uint32 r = 0; r < kBottomPanelRows; ++r)
		copyRow(dst, 291 + r, _bottomPanel.data() + r * kBottomPanelWidth, kBottomPanelWidth);
	applyInventoryArrowState(dst, state, panel);
	drawInventoryItems(dst, state);
	drawVerbCaptions(dst, 302, font);
	if (panel.highlightedStrip >= 2 && panel.highlightedStrip <= 8)
		highlight(dst, kVerbStripX[panel.highlightedStrip], 299, kVerbStripWidth, 27);
	drawPanelCaption(dst, font, panel.caption, 269);
}

void GameplayPanelArt::applyInventoryArrowState(Graphics::Surface &dst, const GameplayState &state,
                                                const GameplayPanelState &panel) const {
	const uint8 owner = state.inventoryOwner;
	if (owner > kOwnerRaz || !isByteSurface(dst))
		return;
	// A page start of 0 is read as a page that ends at position 16; otherwise a page shows
	// positions start..start + 15.
	const uint32 start = state.inventoryPageStart[owner];
	const uint32 last = start == 0 ? 16 : start + 15;
	// The first arrow is usable when earlier positions exist, and the second when items lie past
	// the page's last position. With start 17 and 20 items, last is 32, so only the first is
	// usable.
	const bool possible[2] = {start > 1, last < state.inventoryCounts[owner]};
	static const int kArrowTop[2] = {376, 405};
	for (uint32 arrow = 0; arrow < 2; ++arrow) {
		// An unusable arrow has its active colour 241 repainted as inactive 240. A usable arrow is
		// highlighted while inventoryScrollDirection equals its number plus one.
		if (!possible[arrow])
			recolour(dst, 602, kArrowTop[arrow], 30, 27,
			         [](uint8 p) { return p == kActiveText ? kInactiveText : p; });
		else if (panel.inventoryScrollDirection == arrow + 1)
			highlight(dst, 602, kArrowTop[arrow], 30, 27);
	}
}

uint8 GameplayPanelArt::itemTileCode(const GameplayState &state, uint8 owner, uint8 item) {
	if (owner > kOwnerRaz || item > kInventoryMaxItemId)
		return kNoTile;
	const uint8 code = state.inventoryItemCodes[owner][item];
	// A stored code wins, and only kOwnerRaz falls back to the built-in table.
	if (code != kNoTile || owner != kOwnerRaz)
		return code;
	for (const ItemCode &fallback : kOwner1FallbackItemCodes) {
		if (fallback.item == item)
			return fallback.code;
	}
	return kNoTile;
}

void GameplayPanelArt::drawInventoryItems(Graphics::Surface &dst, const GameplayState &state) const {
	const uint8 owner = state.inventoryOwner;
	if (owner > kOwnerRaz || !isByteSurface(dst) || _itemTilePages.size() != 256)
		return;
	const uint32 start = MAX<uint32>(state.inventoryPageStart[owner], 1);
	for (uint32 i = 0; i < kInventoryPanelPositions; ++i) {
		const uint32 position = start + i;
		// Positions past the owner's item count on the last page stay blank, so the panel art
		// shows through.
		if (position > kInventoryMaxItemId || position > state.inventoryCounts[owner])
			continue;
		const uint8 item = state.inventorySlots[owner][position];
		const uint8 code = item ? itemTileCode(state, owner, item) : kNoTile;
		// The cache slot is filled the first time a code is drawn, and a failed load leaves the
		// position blank.
		if (code == kNoTile || !loadInventoryItemTilePage(code, _itemTilePages[code]))
			continue;
		// Eight tiles per row on a 68-pixel pitch, so position index 9 lands in column 1, row 1,
		// at (118, 406).
		const int left = 50 + 68 * (int)(i % 8), top = 338 + 68 * (int)(i / 8);
		const Common::Array<uint8> &tile = _itemTilePages[code];
		for (int y = 0; y < (int)kTileSize; ++y) {
			const int row = top + y;
			if (row < 0 || row >= dst.h || left >= dst.w)
				continue;
			// Clips the tile's width at the right edge; rows outside the surface are skipped.
			memcpy(dst.getBasePtr(left, row), tile.data() + y * kTileSize, MIN<int>(kTileSize, dst.w - left));
		}
	}
}

void GameplayPanelArt::drawDialogueMenuPanel(Graphics::Surface &dst, const DialogueMenuState &menu,
                                             VelmoraFont *font) const {
	if (!_loaded || menu.rowCount == 0 || _dialoguePanel.size() != kDialoguePanelBytes || !isByteSurface(dst))
		return;
	const int n = menu.rowCount;
	// The menu grows upward so that its bottom border always ends at row 479. With 3 rows, top is
	// 393 and 12 + 63 + 12 = 87 rows follow.
	const int top = 456 - 21 * n;
	auto panelRow = [&](uint32 r) { return _dialoguePanel.data() + r * kScreenWidth; };
	for (int r = 0; r < 12; ++r)
		copyRow(dst, top + r, panelRow(r), kScreenWidth);
	for (int k = 0; k < n; ++k) {
		for (int r = 0; r < 21; ++r)
			copyRow(dst, top + 12 + 21 * k + r, panelRow(12 + r), kScreenWidth);
	}
	for (int r = 0; r < 12; ++r)
		copyRow(dst, top + 12 + 21 * n + r, panelRow(33 + r), kScreenWidth);
	drawDialogueMenuRows(dst, menu, (uint16)MAX(top, 0), font);
}

void GameplayPanelArt::drawDialogueMenuRows(Graphics::Surface &dst, const DialogueMenuState &menu, uint16 top,
                                            VelmoraFont *font) const {
	if (!canDrawText(font))
		return;
	// Maps the highlighted line to its choice, so every line of a multi-line choice lights
	// together.
	const uint8 highlighted = menu.choiceForLine(menu.highlightedLine);
	for (uint32 k = 0; k < menu.rowCount && k < menu.lines.size(); ++k) {
		const DialogueMenuLine &line = menu.lines[k];
		const bool lit = highlighted != DialogueMenuState::kNone && line.choiceId == highlighted;
		const uint8 colour = lit ? kHighlightedChoice : kDialogueText;
		const int y = top + 12 + 21 * (int)k;
		// The first line of a choice is drawn at x 7 with "@" before it; its following lines are
		// indented to x 15.
		if (line.firstRowOfChoice)
			drawText(dst, *font, "@" + line.text, 7, y, 614, colour);
		else
			drawText(dst, *font, line.text, 15, y, 614, colour);
	}
}

} // namespace Velmora
