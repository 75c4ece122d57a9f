// Drawing the menu: the options page, the top bar, the caption and
// confirmation lines and the chapter cards, all redrawn from the menu's
// state every frame.

#include "dashwick/ui/menu.h"

namespace Velmora {

namespace {

// 16-bit colour values; draw() returns at once for any other pixel size. kDim marks disabled or
// blocked controls and kHighlight the hovered, held or active ones.
const uint16 kDim = 0x4186;
const uint16 kNormal = 0xBD32;
const uint16 kHighlight = 0xFEF9;
const uint16 kUnselected = 0x8BED;
const uint16 kWhite = 0xFFFF;
const uint16 kBlack = 0x0000;
// The background and the volume knob are placed this far down, under the 74-row strip of top-bar
// icons.
const int kViewTop = 84;
const int kStripFrame = 100;
const int kStripHeight = 74;
// The same 100 x 74 frame at x 612 where the play or chapter strip is drawn; on the chapter page
// the caption names the options while the mouse is in it.
const Common::Rect kPlayZone(612, 0, 712, 74);

/** Copies the whole of `source` to (x, y) of `screen`, clipped to the screen. */
void place(Graphics::ManagedSurface &screen, const Graphics::ManagedSurface &source, int x, int y) {
	// A surface that never loaded is empty and simply draws nothing.
	if (!source.empty())
		screen.blitFrom(source, Common::Point((int16)x, (int16)y));
}

/** Frame `frame` of a strip of 100 x 74 frames, to (x, 0). */
void placeFrame(Graphics::ManagedSurface &screen, const Graphics::ManagedSurface &strip, int frame, int x) {
	// Frame n needs a strip at least 100(n + 1) wide, so frame 3 needs 400; any narrower or
	// shorter than 74 rows, nothing is drawn.
	if (strip.empty() || (frame + 1) * kStripFrame > strip.w || strip.h < kStripHeight)
		return;
	screen.blitFrom(strip, Common::Rect((int16)(frame * kStripFrame), 0, (int16)((frame + 1) * kStripFrame), kStripHeight),
	                Common::Point((int16)x, 0));
}

} // namespace

void drawShortcut(Graphics::ManagedSurface &screen, const DashwickFont &font, const Common::U32String &text, int x,
                  int y, uint32 c) {
	// The pen advances by kerning then width just as the font lays the string out, so it reaches
	// the x where `c` was drawn; only the first `c` is redrawn, and text without it draws nothing.
	int pen = x;
	uint32 previous = 0;
	for (const uint32 ch : text) {
		pen += font.getKerningOffset(previous, ch);
		if (ch == c) {
			font.drawChar(screen.surfacePtr(), ch, pen, y, kWhite);
			return;
		}
		pen += font.getCharWidth(ch);
		previous = ch;
	}
}

void DashwickMenu::draw(Graphics::ManagedSurface &screen) {
	if (screen.format.bytesPerPixel != 2)
		return;
	// The chapter and credits pages own the whole screen and get no top bar or captions.
	if (_page == kPageChapters) {
		drawChapters(screen);
		return;
	}
	if (_page == kPageCredits) {
		_credits.draw(screen);
		return;
	}
	// Clearing matters because the background starts at row 84 and leaves the rows above it
	// untouched.
	screen.clear(kBlack);
	place(screen, _background, 0, kViewTop);
	place(screen, _thumbnail, 85, 169);
	// The left column is enabled only on the options page; on the save pages drawLabel() lights
	// the entry of the current browse command instead.
	const bool options = _page == kPageOptions;
	drawLabel(screen, DashwickStrings::kTextLoad, 183, 334, options && _canLoad, kControlLoad);
	drawLabel(screen, DashwickStrings::kTextSave, 183, 376, options && _canSave, kControlSave);
	drawLabel(screen, DashwickStrings::kTextDelete, 183, 418, options && !_demo, kControlDelete);
	drawLabel(screen, DashwickStrings::kTextPlay, 183, 460, options, kControlPlay);
	drawLabel(screen, DashwickStrings::kTextQuit, 183, 502, options, kControlQuit);
	if (options)
		drawOptions(screen);
	else
		drawSaves(screen);
	drawTopBar(screen);
	drawCaptionLines(screen);
	place(screen, _fly, 976, 720);
}

void DashwickMenu::drawOptions(Graphics::ManagedSurface &screen) {
	drawToggle(screen, DashwickStrings::kTextMusic, 161, _settings.music, kControlMusicOn, kControlMusicOff, true);
	drawToggle(screen, DashwickStrings::kTextAntialias, 203, _settings.antialias, kControlAntialiasOn,
	           kControlAntialiasOff, true);
	drawToggle(screen, DashwickStrings::kTextScrolling, 245, _settings.fastScrolling, kControlScrollFast,
	           kControlScrollSlow, true);
	// Row 287 shows a disabled video definition toggle in the full game, the pointer sound toggle
	// in other non-demo games, and nothing in the demo.
	if (_fullGame)
		drawToggle(screen, DashwickStrings::kTextVideoDefinition, 287, false, kControlNone, kControlNone, false);
	else if (!_demo)
		drawToggle(screen, DashwickStrings::kTextPointerSound, 287, _settings.pointerSound, kControlPointerOn,
		           kControlPointerOff, true);
	if (!_demo)
		drawToggle(screen, DashwickStrings::kTextSubtitles, 329, _settings.subtitles, kControlSubtitlesOn,
		           kControlSubtitlesOff, true);
	drawLabel(screen, DashwickStrings::kTextCredits, 525, 392, !_demo, kControlCredits);
	drawLabel(screen, DashwickStrings::kTextSaveSettings, 802, 404, true, kControlSaveSettings);
	drawLabel(screen, DashwickStrings::kTextDefaultSettings, 802, 446, true, kControlDefaultSettings);
	// Rounds the volume to a percent: 192 gives (19200 + 128) / 256 = 75, and 256 gives 100.
	const int percent = (_settings.volume * 100 + 128) / 256;
	if (_demo) {
		_menuFont.drawMenuString(screen.surfacePtr(), Common::U32String(Common::String::format("%d%%", percent)), 473,
		                         502, 104, kNormal, Graphics::kTextAlignCenter);
	} else {
		// Frame 101, or 102 while the knob is dragged, then the frame whose number equals the
		// percent.
		_knob.draw(screen, dragging() ? 102 : 101, 0, kViewTop);
		_knob.draw(screen, (uint)percent, 0, kViewTop);
	}
	drawLabel(screen, DashwickStrings::kTextVolume, 525, 582, true, kControlVolume);
	drawLabel(screen, DashwickStrings::kTextBrightness, 802, 582, false, kControlNone);
}

void DashwickMenu::drawTopBar(Graphics::ManagedSurface &screen) const {
	placeFrame(screen, _playStrip, _playFrame, 612);
	if (_canSave && (_page == kPageOptions || _page == kPageSaves))
		placeFrame(screen, _inventoryOpen ? _inventoryStrip : _bagStrip, _bagFrame, 312);
}

void DashwickMenu::drawCaptionLines(Graphics::ManagedSurface &screen) {
	const Control hovered = controlAt(_mouse);
	const bool onList = _page == kPageSaves && _confirmation == kConfirmNone;
	// The caption is lit for an engine message, a drag, or the save list with no confirmation,
	// unless the mouse is on play or inventory.
	const bool lit = !_message.empty() || dragging() ||
	                 (onList && hovered != kControlPlay && hovered != kControlInventory);
	_interfaceFont.drawString(&screen, caption(), 0, 684, 1024, lit ? kHighlight : kNormal, Graphics::kTextAlignCenter);
	if (_page == kPageSaves && _hoveredRow >= 0 && _hoveredRow < (int)_saves.size()) {
		// Rows are shown counted from 1, so row 0 reads "1 ~ " and its description.
		Common::U32String line(Common::String::format("%u ~ ", (uint)_hoveredRow + 1));
		line += _saves[_hoveredRow].getDescription();
		_interfaceFont.drawString(&screen, line, 0, 712, 1024, kWhite, Graphics::kTextAlignCenter);
	}
	if (_confirmation == kConfirmNone)
		return;
	// On the save list the confirmation goes to row 740 so the hovered-row line at 712 stays
	// readable.
	_interfaceFont.drawString(&screen, confirmation(), 0, _page == kPageSaves ? 740 : 712, 1024, kHighlight,
	                          Graphics::kTextAlignCenter);
	// The first letter of each answer is redrawn in white as its key.
	for (const bool yes : {true, false}) {
		const Common::U32String answer = text(yes ? DashwickStrings::kTextYes : DashwickStrings::kTextNo);
		const Common::Rect box = answerRect(yes);
		if (!answer.empty())
			drawShortcut(screen, _interfaceFont, answer, box.left, box.top, answer[0]);
	}
}

void DashwickMenu::drawLabel(Graphics::ManagedSurface &screen, DashwickStrings::TextId id, int cx, int y,
                             bool enabled, Control control) {
	// Indexed by control - kControlPlay, so the order must follow kControlPlay..kControlDelete:
	// play, quit, load, save, delete.
	static const DashwickStrings::TextId kShortcuts[] = {DashwickStrings::kTextPlay, DashwickStrings::kTextQuitKey,
	                                                     DashwickStrings::kTextLoad, DashwickStrings::kTextSave,
	                                                     DashwickStrings::kTextDeleteKey};
	const Common::U32String label = text(id);
	const int w = _menuFont.getStringWidth(label);
	const Common::Rect band = labelRect(id, cx, y);
	const bool listed = _page == kPageSaves || _page == kPageSaveDescription;
	// On the save and description pages the label of the running browse command stays lit, even
	// though it is disabled there.
	const bool active = listed && ((control == kControlLoad && _command == kCommandBrowseLoad) ||
	                               (control == kControlSave && _command == kCommandBrowseSave) ||
	                               (control == kControlDelete && _command == kCommandBrowseDelete));
	const bool confirming = (_confirmation == kConfirmQuit && control == kControlQuit) ||
	                        (_confirmation == kConfirmSaveSettings && control == kControlSaveSettings) ||
	                        (_confirmation == kConfirmDefaultSettings && control == kControlDefaultSettings);
	// A label dims when disabled and not active, when a confirmation is shown that it neither
	// answers nor belongs to, or while another control is held.
	const bool dim = (!enabled && !active) || (_confirmation != kConfirmNone && !active && !confirming) ||
	                 (_held != kControlNone && _held != control);
	uint16 color = kNormal;
	if (dim)
		color = kDim;
	else if ((_held != kControlNone && _held == control) || active || confirming ||
	         (_held == kControlNone && control != kControlNone && controlAt(_mouse) == control))
		color = kHighlight;
	_menuFont.drawMenuString(screen.surfacePtr(), label, band.left, y, band.width(), color,
	                         Graphics::kTextAlignCenter);
	// Only play, quit, load, save and delete get a shortcut letter, and none while dimmed.
	if (dim || control < kControlPlay || control > kControlDelete)
		return;
	const Common::U32String key = text(kShortcuts[control - kControlPlay]);
	if (!key.empty())
		drawShortcut(screen, _menuFont, label, cx - w / 2, y, key[0]);
}

void DashwickMenu::drawToggle(Graphics::ManagedSurface &screen, DashwickStrings::TextId id, int y, bool value,
                              Control on, Control off, bool enabled) {
	// Any confirmation or held control dims every toggle, which also turns off their hover.
	const bool dim = !enabled || _confirmation != kConfirmNone || _held != kControlNone;
	const Control hovered = dim ? kControlNone : controlAt(_mouse);
	const bool rowHovered = hovered != kControlNone && (hovered == on || hovered == off);
	Graphics::Surface *surface = screen.surfacePtr();
	_menuFont.drawMenuString(surface, text(id), 415, y, 300, dim ? kDim : rowHovered ? kHighlight : kNormal,
	                         Graphics::kTextAlignLeft);
	// Toggles read on/off by default; scrolling reads fast/slow and video definition high/low.
	DashwickStrings::TextId names[2] = {DashwickStrings::kTextOn, DashwickStrings::kTextOff};
	if (id == DashwickStrings::kTextScrolling) {
		names[0] = DashwickStrings::kTextFast;
		names[1] = DashwickStrings::kTextSlow;
	} else if (id == DashwickStrings::kTextVideoDefinition) {
		names[0] = DashwickStrings::kTextHigh;
		names[1] = DashwickStrings::kTextLow;
	}
	static const Common::U32String kDot(U"\u00B7");
	for (int option = 0; option < 2; ++option) {
		const Control control = option ? off : on;
		// Option 0 is the "on" side, so a true value selects it and a false one selects option 1.
		const bool selected = value == (option == 0);
		const int x = option ? 865 : 726;
		// The unselected option's dot is drawn in kBlack; the selected dot follows the dimming.
		const uint16 dot = !selected ? kBlack : dim ? kDim : kNormal;
		uint16 color = selected ? kNormal : kUnselected;
		if (dim)
			color = kDim;
		else if (control != kControlNone && hovered == control)
			color = kHighlight;
		_menuFont.drawMenuString(surface, kDot, x, y, 28, dot, Graphics::kTextAlignLeft);
		_menuFont.drawMenuString(surface, text(names[option]), x + 30, y, 129, color, Graphics::kTextAlignLeft);
	}
}

void DashwickMenu::drawChapters(Graphics::ManagedSurface &screen) {
	screen.clear(kBlack);
	// Cards 0..count are drawn, one more than the count for the beginning, and a count of zero
	// draws none; only the chosen card uses the bright picture.
	for (uint card = 0; _chapterCount && card <= _chapterCount; ++card) {
		const Common::Rect rect = chapterRect(card);
		place(screen, (int)card == _chosenChapter ? _cards[card] : _dimmedCards[card], rect.left, rect.top);
	}
	placeFrame(screen, _chapterStrip, _playFrame, 612);
	Common::U32String line;
	// The play zone wins over the chosen card; card 0 names the beginning and any other card is
	// formatted with its chapter number.
	if (kPlayZone.contains(_mouse))
		line = text(DashwickStrings::kTextOptions);
	else if (_chosenChapter == 0)
		line = text(DashwickStrings::kTextPlayBeginning);
	else if (_chosenChapter > 0)
		line = Common::U32String::format(text(DashwickStrings::kTextPlayChapter), _chosenChapter);
	_interfaceFont.drawString(&screen, line, 0, 684, 1024, kNormal, Graphics::kTextAlignCenter);
}

} // namespace Velmora
