/*
 * Draws the interface layer onto a 16-bit surface: the inventory panel with bevelled item cells
 * and an animated portrait, the bag and options buttons, the caption or subtitle line, and stacked
 * dialogue choices. draw() is the entry point. cellOrigin() places cells both for drawing and for
 * the itemAt() hit test. setDialogueChoices() stores the wrapped lines and row rectangles that
 * drawChoices() later reads.
 */
#include "common/util.h"

#include "dashwick/text/strings.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {

namespace {

const int kTextLeft = 20;
const int kTextWidth = 984;
const int kTextTop = 684;
// Choices stack upward so the last one ends at y 756. Their text wraps at 968 pixels less the
// width of the leading tilde.
const int kChoiceBottom = 756;
const int kChoiceLeft = 28;
const int kChoiceWrap = 968;

enum ColorIndex : uint8 { kHoverCaption = 9, kCommittedCaption = 10, kChoice = 15, kHoveredChoice = 16 };

/** The room demo's portrait during a pickup, one frame per 60 ms. */
const uint8 kDemoPickupFrames[19] = {0, 30, 31, 32, 31, 30, 31, 32, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 3};
// The room demo's blink is indexed by 60 ms steps counted from 300 ms before _blinkEnd, and it
// holds on its last entry.
const uint8 kDemoBlinkFrames[5] = {1, 2, 1, 0, 3};

// Points off the surface are ignored, so bevel rings near an edge are clipped to the surface.
void shade(Graphics::ManagedSurface &screen, int x, int y, int steps) {
	if (x < 0 || y < 0 || x >= screen.w || y >= screen.h)
		return;
	uint16 *p = (uint16 *)screen.getBasePtr(x, y);
	*p = DashwickUI::bevel(*p, steps);
}

} // namespace

// Adding or subtracting 0x0821 moves red, green and blue by one unit each. The checks stop first,
// so no field carries or borrows into its neighbour. Red 10, green 20, blue 5 brightened by 2
// becomes 12, 22, 7. A pixel with any field at 0 cannot darken.
uint16 DashwickUI::bevel(uint16 pixel, int steps) {
	for (; steps > 0; --steps) {
		// Brighter only while every field, the 6-bit green one too, is below 31.
		if ((pixel >> 11) >= 31 || ((pixel >> 5) & 0x3F) >= 31 || (pixel & 0x1F) >= 31)
			break;
		pixel = (uint16)(pixel + 0x0821);
	}
	for (; steps < 0; ++steps) {
		if ((pixel >> 11) == 0 || ((pixel >> 5) & 0x3F) == 0 || (pixel & 0x1F) == 0)
			break;
		pixel = (uint16)(pixel - 0x0821);
	}
	return pixel;
}

Common::Point DashwickUI::cellOrigin(uint index, uint count) {
	// Up to 4 items share one row; 5 to 8 items use 4 columns, 9 to 15 use 5, 16 to 24 use 6, and
	// more use 7. MAX keeps a count of zero from dividing by zero.
	const uint perRow = count <= 4 ? MAX(count, 1u) : count <= 8 ? 4 : count <= 15 ? 5 : count <= 24 ? 6 : 7;
	const uint rows = (count + perRow - 1) / perRow;
	// The grid starts 48 left per column and 48 up per row from (404, 392), then steps by
	// kCellPitch. With 6 items, perRow is 4 and rows is 2, so item 5 sits at x = 212 + kCellPitch,
	// y = 296 + kCellPitch.
	return Common::Point((int16)(404 - 48 * (int)perRow + kCellPitch * (int)(index % perRow)),
	                     (int16)(392 - 48 * (int)rows + kCellPitch * (int)(index / perRow)));
}

uint8 DashwickUI::itemAt(Common::Point p) const {
	const Common::Array<uint8> &items = _inventory.items();
	for (uint i = 0; i < items.size(); ++i) {
		const Common::Point o = cellOrigin(i, items.size());
		if (p.x >= o.x && p.x < o.x + kIconSize && p.y >= o.y && p.y < o.y + kIconSize)
			return items[i];
	}
	return 0;
}

// With nothing held, the caption offers look or take. With the hovered item itself held, it offers
// putting it away. Otherwise it uses a combination caption, falling back to the generic use-with
// phrase when that is empty.
Common::U32String DashwickUI::inventoryCaption() const {
	if (!_hover)
		return Common::U32String();
	const uint8 held = _inventory.heldItem();
	if (!held) {
		if (_inventory.chapter() == 3 && _hover == 23 && _cursorMode == kDashwickVerbUse)
			return _strings.text(DashwickStrings::kTextPutPlanIntoAction);
		return _strings.text(_cursorMode == kDashwickVerbLook ? DashwickStrings::kTextLook
		                                                      : DashwickStrings::kTextTake) +
		       _inventory.name(_hover);
	}
	if (held == _hover)
		return _strings.text(DashwickStrings::kTextPutAway) + _inventory.name(_hover);
	const Common::U32String caption = _inventory.combinationCaption(held, _hover);
	if (!caption.empty())
		return caption;
	return _strings.text(DashwickStrings::kTextUse) + _inventory.name(held) + _strings.text(DashwickStrings::kTextWith) +
	       _inventory.name(_hover);
}

// Rows are laid out from y 0 downward, then all shifted so the last one ends at kChoiceBottom.
// With line height L, a one-line and a two-line choice get heights L+8 and 2L+8, ending together
// at y 756. A choice that wraps to nothing still gets a 36-pixel row.
void DashwickUI::setDialogueChoices(const Common::Array<Common::U32String> &choices) {
	_choiceLines.clear();
	_choiceRows.clear();
	if (choices.empty())
		return;
	const int wrap = kChoiceWrap - _font.getCharWidth('~');
	int top = 0;
	for (const Common::U32String &choice : choices) {
		Common::Array<Common::U32String> lines;
		_font.wordWrapText(choice, wrap, lines);
		const int height = lines.empty() ? 36 : (int)lines.size() * DashwickFont::kLineHeight + 8;
		_choiceRows.push_back(Common::Rect(kTextLeft, (int16)top, 1004, (int16)(top + height)));
		_choiceLines.push_back(lines);
		top += height;
	}
	for (Common::Rect &row : _choiceRows)
		row.translate(0, (int16)(kChoiceBottom - top));
}

// The inventory is drawn first so the buttons land on it. Each button strip holds frames side by
// side, kButtonWidth apart, and the bag swaps to the resume strip while the inventory is open.
void DashwickUI::draw(Graphics::ManagedSurface &screen, const Common::U32String &caption,
                      const Common::U32String &committedCaption, const Common::U32String &subtitle,
                      uint8 subtitleColor, bool subtitlesOn) {
	if (_inventoryOpen)
		drawInventory(screen);
	const Graphics::ManagedSurface &bag = _inventoryOpen ? _resumeButton : _bagButton;
	screen.blitFrom(bag, Common::Rect((int16)(_bagButtonFrame * kButtonWidth), 0,
	                                  (int16)((_bagButtonFrame + 1) * kButtonWidth), kButtonHeight),
	                Common::Point(kBagButtonX, 0));
	screen.blitFrom(_optionsButton,
	                Common::Rect((int16)(_optionsButtonFrame * kButtonWidth), 0,
	                             (int16)((_optionsButtonFrame + 1) * kButtonWidth), kButtonHeight),
	                Common::Point(kOptionsButtonX, 0));
	// A pending subtitle takes the caption line even when subtitles are off, which leaves that
	// line empty.
	if (!subtitle.empty()) {
		if (subtitlesOn)
			drawSubtitle(screen, subtitle, subtitleColor);
	} else {
		drawCaption(screen, caption, committedCaption);
	}
	if (choicesShown() && !_speaking)
		drawChoices(screen);
	if (_cornerImage.w)
		screen.blitFrom(_cornerImage, Common::Point(976, 720));
}

// A committed caption wins outside the inventory. Otherwise a caption shows only while nothing is
// busy, speaking or animating: first the button under the mouse, then the scene or inventory hover
// caption.
void DashwickUI::drawCaption(Graphics::ManagedSurface &screen, const Common::U32String &caption,
                             const Common::U32String &committedCaption) {
	Common::U32String line;
	uint8 color = kHoverCaption;
	if (!_inventoryOpen && !committedCaption.empty()) {
		line = committedCaption;
		color = kCommittedCaption;
	} else if (!_busy && !_speaking && !pickupRunning() && !idleRunning()) {
		if (overBag(_mouse))
			line = _strings.text(_inventoryOpen ? DashwickStrings::kTextResume : DashwickStrings::kTextInventory);
		else if (overOptions(_mouse))
			line = _strings.text(DashwickStrings::kTextOptions);
		else
			line = _inventoryOpen ? inventoryCaption() : caption;
	}
	if (!line.empty())
		_font.drawString(&screen, line, kTextLeft, kTextTop, kTextWidth, DashwickFont::getColor(color),
		                 Graphics::kTextAlignCenter);
}

void DashwickUI::drawSubtitle(Graphics::ManagedSurface &screen, const Common::U32String &text, uint8 color) const {
	Common::Array<Common::U32String> lines;
	_font.wordWrapText(text, kTextWidth, lines);
	const uint32 ink = DashwickFont::getColor(color);
	for (uint i = 0; i < lines.size() && i < 3; ++i)
		_font.drawString(&screen, lines[i], kTextLeft, kTextTop + DashwickFont::kLineHeight * (int)i, kTextWidth, ink,
		                 Graphics::kTextAlignCenter);
}

// draw() calls this only when choicesShown(). Everything from 8 pixels above the first row down to
// the screen's bottom is blacked out first.
void DashwickUI::drawChoices(Graphics::ManagedSurface &screen) {
	screen.fillRect(Common::Rect(0, (int16)(_choiceRows[0].top - 8), kScreenWidth, kScreenHeight), 0);
	const int tilde = _font.getCharWidth('~');
	for (uint i = 0; i < _choiceRows.size(); ++i) {
		const Common::Rect &row = _choiceRows[i];
		const bool hovered = row.contains(_mouse) && hoverAllowed();
		const uint32 ink = DashwickFont::getColor(hovered ? kHoveredChoice : kChoice);
		_font.drawChar(screen.surfacePtr(), '~', kChoiceLeft, row.top, ink);
		for (uint j = 0; j < _choiceLines[i].size(); ++j)
			_font.drawString(&screen, _choiceLines[i][j], kChoiceLeft + tilde,
			                 row.top + DashwickFont::kLineHeight * (int)j, kChoiceWrap - tilde, ink);
	}
	screen.addDirtyRect(Common::Rect(0, (int16)(_choiceRows[0].top - 8), kScreenWidth, kScreenHeight));
}

// Draws an 88-pixel sunken frame of four rings, each ring's sides one pixel shorter at both ends
// than the ring outside it. Top and left sides are darkened and bottom and right brightened, with
// left and right shaded by two steps and top and bottom by one.
void DashwickUI::drawItemCell(Graphics::ManagedSurface &screen, uint index, uint count, uint8 item) {
	const Common::Point o = cellOrigin(index, count);
	const int left = o.x, top = o.y;
	for (int d = 0; d < 4; ++d) {
		for (int k = d + 1; k <= 87 - d; ++k) {
			shade(screen, left - 4 + k, top - 4 + d, -1);
			shade(screen, left + 83 - k, top + 83 - d, 1);
			shade(screen, left - 4 + d, top + 83 - k, -2);
			shade(screen, left + 83 - d, top - 4 + k, 2);
		}
	}
	const Common::Rect cell(o.x, o.y, (int16)(o.x + kIconSize), (int16)(o.y + kIconSize));
	screen.addDirtyRect(Common::Rect((int16)(left - 4), (int16)(top - 4), (int16)(left + 84), (int16)(top + 84)));
	// The held item and an item still being picked up show as an empty black square.
	if (item == _inventory.heldItem() || (item == _pickupItem && !_pickupAdded)) {
		screen.fillRect(cell, 0);
		return;
	}
	// Icons are stacked in one vertical strip, icon n starting at row (n - 1) * kIconSize. Icon 0,
	// or an icon past the strip, draws nothing, and MIN clips a last icon cut short.
	const int first = (_inventory.icon(item) - 1) * kIconSize;
	if (first < 0 || first >= _itemIcons.h)
		return;
	screen.blitFrom(_itemIcons, Common::Rect(0, (int16)first, kIconSize, (int16)MIN(first + kIconSize, (int)_itemIcons.h)),
	                o);
}

uint DashwickUI::portraitFrame(bool &idle) const {
	idle = false;
	if (pickupRunning()) {
		const uint32 s = (_now - _pickupStart) / 60;
		if (_roomDemo)
			return kDemoPickupFrames[MIN<uint32>(s, 18)];
		// The full game shows frame 0 for the first 60 ms, then frames 64 to 81, then holds 81. At
		// 300 ms, s is 5 and the frame is 68.
		return s == 0 ? 0 : s <= 18 ? 63 + s : 81;
	}
	if (_inventoryFrame != kNoFrame)
		return _inventoryFrame;
	if (idleRunning()) {
		idle = true;
		return idleFrame();
	}
	if (!_speaking) {
		if ((int32)(_blinkEnd - _now) < 1)
			return _roomDemo ? 3 : 0;
		return _roomDemo ? kDemoBlinkFrames[MIN<uint32>((_now + 300 - _blinkEnd) / 60, 4)] : 6;
	}
	return _roomDemo ? _talkFrame + 3 + _inventorySpeechPose * 5 : _inventorySpeechPose * 12 + _talkFrame;
}

void DashwickUI::drawInventory(Graphics::ManagedSurface &screen) {
	screen.blitFrom(_panelBackground, Common::Point(0, kViewportTop));
	screen.blitFrom(_panelWindow, Common::Point(12, 96));
	const Common::Array<uint8> &items = _inventory.items();
	for (uint i = 0; i < items.size(); ++i)
		drawItemCell(screen, i, items.size(), items[i]);
	bool idle;
	const uint frame = portraitFrame(idle);
	(idle ? _idleAnimation : _portrait).draw(screen, frame, 0, kViewportTop);
	screen.addDirtyRect(Common::Rect(0, kViewportTop, kScreenWidth, kViewportBottom));
}

} // namespace Velmora
