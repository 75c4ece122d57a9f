// The verbs panel and the inventory panel below the room.

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Screen rows where the verbs panel and the 30-row inventory strip start.
constexpr int kVerbsPanelRow = 156;
constexpr int kInventoryRow = 170;

} // namespace

void TovikEngine::drawVerbsPanel() {
	// At most 12 rows of the verbs bitmap are drawn, fewer if the loaded bitmap is shorter; a
	// bitmap under one row draws nothing.
	const int rows = MIN(_verbsPanelBitmapSize / kScreenWidth, 12);
	if (rows <= 0)
		return;
	memcpy(_screenLayer + kVerbsPanelRow * kScreenWidth, _verbsPanelBitmap, (size_t)rows * kScreenWidth);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, kVerbsPanelRow, kScreenWidth, kVerbsPanelRow + rows));
}

void TovikEngine::redrawVerb(uint8 verb, bool selected) {
	// Floppy verbs 1-8 are 40-pixel cells in rows 155-167. Selecting draws a bevel with light 0xFE
	// top and left edges and dark 0xFD bottom and right edges; deselecting draws the same outline
	// in colour 0. Verb 3 gives x 80 to 119.
	if (isFloppy()) {
		if (verb < 1 || verb > 8)
			return;
		const int x0 = 40 * (verb - 1), x1 = x0 + 39;
		const uint8 light = selected ? 0xFE : 0, dark = selected ? 0xFD : 0;
		memset(_screenLayer + 155 * kScreenWidth + x0, light, 40);
		memset(_screenLayer + 167 * kScreenWidth + x0, dark, 40);
		for (int y = 155; y <= 167; y++) {
			_screenLayer[y * kScreenWidth + x0] = y == 167 ? dark : light;
			_screenLayer[y * kScreenWidth + x1] = y == 155 ? light : dark;
		}
		_screenLayerSurface.addDirtyRect(Common::Rect(x0, 155, x1 + 1, 168));
		return;
	}
	// CD verbs 2-8 sit 46 pixels apart and are 44 wide, so verb 8 starts at x 276. When selected,
	// each nonzero bitmap pixel is drawn 8 colours higher; otherwise the bitmap is copied back as
	// is.
	if (verb < 2 || verb > 8)
		return;
	const int rows = MIN(_verbsPanelBitmapSize / kScreenWidth, 12);
	const int x0 = 46 * (verb - 2);
	for (int y = 0; y < rows; y++) {
		const uint8 *src = _verbsPanelBitmap + y * kScreenWidth + x0;
		uint8 *dst = _screenLayer + (kVerbsPanelRow + y) * kScreenWidth + x0;
		for (int x = 0; x < 44; x++)
			dst[x] = src[x] && selected ? (uint8)(src[x] + 8) : src[x];
	}
}

void TovikEngine::drawInventory(int firstVisible, int mode) {
	// The panel bitmap may hold two 30-row halves; the layer keeps up to 60 rows so a scroll can
	// move between them.
	const int panelSize = MIN(_inventoryPanelBitmapSize, 320 * 60);
	memcpy(_inventoryPanelLayer, _inventoryPanelBitmap, panelSize);
	const bool floppy = isFloppy();
	const int slots = floppy ? 8 : 7;
	const int count = _inventoryInfo.count();
	for (int i = 0; i < slots; i++) {
		const int s = firstVisible + i;
		// Slot i shows inventory slot firstVisible + i only when it lies in 1..count and within
		// kInventoryObjectCount; other slots are blanked. With firstVisible 3 and a count of 5, CD
		// slots 3, 4 and 5 get pictures and four stay empty.
		const int object = s >= 1 && s <= kInventoryObjectCount && s <= count ? _inventoryInfo.slot(s) : 0;
		const int picture = object >= 1 && object <= kInventoryObjectCount ? _objectImages[object - 1] : 0;
		const int x = floppy ? 40 * i : 19 + 40 * i;
		for (int y = 0; y < 30; y++) {
			uint8 *dst = _inventoryPanelLayer + y * kScreenWidth;
			// Pictures are 40 by 30 pixels stored 40 wide, 1200 bytes each, numbered 1 to 40.
			if (picture >= 1 && picture <= 40)
				memcpy(dst + x, _inventoryImages + (picture - 1) * 1200 + y * 40, 40);
			else
				memset(dst + (floppy ? x : x + 1), 0, 40);
		}
	}
	// Shows 30 layer rows starting at panelRow and ends any scroll.
	auto showPanel = [&](int panelRow) {
		memcpy(_screenLayer + kInventoryRow * kScreenWidth, _inventoryPanelLayer + panelRow * kScreenWidth,
		       30 * kScreenWidth);
		_screenLayerSurface.addDirtyRect(Common::Rect(0, kInventoryRow, kScreenWidth, kInventoryRow + 30));
		_inventoryScrolling = 0;
	};
	if (floppy) {
		showPanel(0);
		return;
	}
	// Arrows that lead nowhere are dimmed: colour 0xF2 of the left block
	// becomes 0xF3 on both sides.
	auto dimArrow = [&](int top) {
		for (int y = top; y < top + 7; y++)
			for (int x = 3; x <= 11; x++) {
				uint8 *p = _inventoryPanelLayer + y * kScreenWidth + x;
				if (*p == 0xF2) {
					*p = 0xF3;
					p[305] = 0xF3;
				}
			}
	};
	// The arrow in rows 4-10 is dimmed when the first slot shows inventory slot 1, the one in rows
	// 18-24 when the seventh visible slot reaches the last object; with a count of 7 and
	// firstVisible 1 both are dimmed.
	if (firstVisible == 1)
		dimArrow(4);
	if (firstVisible + 6 >= count)
		dimArrow(18);
	// Brightens by 8 every screen pixel with bit 7 set in 12 rows at x 0-14 and at the same rows
	// 305 pixels to the right.
	auto lightZone = [&](int top) {
		for (int y = top; y < top + 12; y++)
			for (int x = 0; x <= 14; x++) {
				uint8 *p = _screenLayer + y * kScreenWidth + x;
				if (*p & 0x80) {
					*p = (uint8)(*p + 8);
					p[305] = (uint8)(p[305] + 8);
				}
			}
	};
	switch (mode) {
	case 0:
		showPanel(0);
		break;
	case 1:
		// Mode 1 puts the strip now on screen, with its lit zone, in layer rows 0-29 and the new
		// panel in rows 30-59; scrolling from 7 to 31 by 6 shows rows from 6, 12, 18, 24 and
		// finally 30, moving the new panel up into view.
		lightZone(186);
		memcpy(_inventoryPanelLayer + 30 * kScreenWidth, _inventoryPanelLayer, 30 * kScreenWidth);
		memcpy(_inventoryPanelLayer, _screenLayer + kInventoryRow * kScreenWidth, 30 * kScreenWidth);
		_inventoryScrollState[0] = 7;
		_inventoryScrollState[1] = 31;
		_inventoryScrollState[2] = 6;
		_inventoryScrolling = 1;
		break;
	case 2:
		// Mode 2 is the reverse: the new panel stays in rows 0-29, the shown strip goes to rows
		// 30-59, and the scroll runs from 25 down to 1, showing rows from 24, 18, 12, 6 and
		// finally 0.
		lightZone(172);
		memcpy(_inventoryPanelLayer + 30 * kScreenWidth, _screenLayer + kInventoryRow * kScreenWidth,
		       30 * kScreenWidth);
		_inventoryScrollState[0] = 25;
		_inventoryScrollState[1] = 1;
		_inventoryScrollState[2] = -6;
		_inventoryScrolling = 1;
		break;
	default:
		break;
	}
}

void TovikEngine::scrollInventory() {
	// Both positions are clipped to 1-31 so a 30-row window starting at row position - 1 stays
	// inside the 60 layer rows.
	const int current = CLIP(_inventoryScrollState[0], 1, 31);
	const int final = CLIP(_inventoryScrollState[1], 1, 31);
	if (current == final) {
		memcpy(_screenLayer + kInventoryRow * kScreenWidth, _inventoryPanelLayer + (final - 1) * kScreenWidth,
		       30 * kScreenWidth);
		_screenLayerSurface.addDirtyRect(Common::Rect(0, kInventoryRow, kScreenWidth, kInventoryRow + 30));
		_inventoryScrolling = 0;
		return;
	}
	// Intermediate frames copy only 29 rows of columns 20-299, leaving the arrow columns at each
	// side as they are.
	for (int y = 0; y < 29; y++)
		memcpy(_screenLayer + (kInventoryRow + y) * kScreenWidth + 20,
		       _inventoryPanelLayer + (current - 1 + y) * kScreenWidth + 20, 280);
	_screenLayerSurface.addDirtyRect(Common::Rect(20, kInventoryRow, 300, kInventoryRow + 29));
	// The next call copies from the advanced position; once it equals the final one the full strip
	// is copied and scrolling stops.
	_inventoryScrollState[0] = current + _inventoryScrollState[2];
}

} // namespace Tovik
