// The game's own save and load screens inside the options panel: a list of
// the host's saved games chosen with the keyboard, and a name typed into the
// chosen line.

#include "ui/options.h"

#include "backend/system.h"
#include "common/events.h"
#include "common/keyboard.h"
#include "engine/metaengine.h"
#include "engine/savestate.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Tovik {

namespace {

// While a name is being edited it is held as a fixed 100-character string padded with spaces.
constexpr int kNameLength = 100;
constexpr int kLanguageSpanish = 10;

// Row fields are screen rows; hline, text and panelRows subtract screenY to reach the work image.
struct SaveLoadLayout {
	TovikFont *font;
	int textColor3, screenY, height, panelX, panelWidth, captionY, captionFirstRow, captionLastRow, listFirstRow,
	    listRows, textX, textY, rowHeight, frameX, frameWidth, selectedColor, normalColor, frameLightColor,
	    frameDarkColor, backgroundColor, captionColor, messageColor, textRightLimit, textRightMargin, cursorRows,
	    cursorOffsetY, cursorOffsetX, cursorWidth, eraseRows, eraseOffsetX;
	bool apostropheAsPercent;
	int captionCenterX, saveCaptionX, editCaptionX, loadCaptionX, messageX;
};

// Both lists fill the fields in declaration order. Only the CD Spanish game centres captions, at
// 159; otherwise the per-screen x values are used.
SaveLoadLayout layoutFor(const TovikEngine &e) {
	if (e.isFloppy())
		return {e._sentenceFont, -1, 19, 106, 53, 214, 22, 22, 34, 36, 85, 62, 38, 10, 59, 202, 0xF9, 0xFF, 0xFA,
		        0xFC, 0xFB, 0xF9, 0xF9, 257, 6, 1, 8, 0, 7, 9, 0, false, -1, 108, 101, 108, 103};
	return {e._dialogueFont, 0, 15, 115, 43, 234, 18, 18, 29, 35, 89, 51, 35, 11, 49, 222, 0xF6, 0xFF, 0xF7,
	        0xF9, 0xF8, 0xFB, 0xF6, 267, 7, 2, 9, 1, 8, 10, 1, true, e._gameLanguage == kLanguageSpanish ? 159 : -1,
	        75, 103, 93, 87};
}

/** Latin-1 letters a name may hold, as the fonts' code page 437 characters. */
uint8 nameCharFor(const Common::KeyState &key) {
	// Return, Backspace and Escape become 13, 8 and 27 whatever their ascii value is.
	switch (key.keycode) {
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_KP_ENTER:
		return 13;
	case Common::KEYCODE_BACKSPACE:
		return 8;
	case Common::KEYCODE_ESCAPE:
		return 27;
	default:
		break;
	}
	const uint32 c = key.ascii;
	if (c >= 0x20 && c <= 0x7E)
		return (uint8)c;
	// Nine Latin-1 characters are mapped one to one to code page 437 bytes. Anything else returns
	// 0, which editName ignores because it is below 0x20.
	static const uint16 kLatin1[9] = {0xA1, 0xBF, 0xD1, 0xE1, 0xE9, 0xED, 0xF1, 0xF3, 0xFA};
	static const uint8 kCodePage437[9] = {0xAD, 0xA8, 0xA5, 0xA0, 0x82, 0xA1, 0xA4, 0xA2, 0xA3};
	for (int i = 0; i < 9; i++)
		if (c == kLatin1[i])
			return kCodePage437[i];
	return 0;
}

class SaveLoadScreen {
public:
	SaveLoadScreen(TovikEngine &e, const SaveLoadLayout &l, const uint8 *panel, int panelSize)
	    : _e(e), _l(l), _panel(panel), _panelSize(panelSize) {}

	// slots and names are parallel: list entry n (1-based) is slots[n-1] and names[n-1].
	Common::Array<int> slots;
	Common::Array<Common::String> names;

	bool choose(int &firstEntry, int &selectedLine);
	bool editName(Common::String &name, int row);
	void caption(int textIndex, int x);
	void present() {
		g_system->copyRectToScreen(work(), kScreenWidth, 0, _l.screenY, kScreenWidth, _l.height);
		g_system->updateScreen();
	}
	uint8 *work() { return _e._dialogueSaveLayer; }
	void text(const char *s, int x, int screenRow, int color) {
		_l.font->drawStringIn(work(), _l.height, s, x, screenRow - _l.screenY, color, -1, _l.textColor3);
	}

private:
	void panelRows(int line, int firstRow, int lastRow) {
		const int from = (line - 1) * _l.panelWidth;
		if (from < 0 || from + _l.panelWidth > _panelSize)
			return;
		for (int r = firstRow; r <= lastRow; r++) {
			const int row = r - _l.screenY;
			if (row >= 0 && row < _l.height)
				memcpy(work() + row * kScreenWidth + _l.panelX, _panel + from, _l.panelWidth);
		}
	}
	void hline(int screenRow, int x, int w, uint8 color) {
		const int row = screenRow - _l.screenY;
		if (row >= 0 && row < _l.height)
			memset(work() + row * kScreenWidth + x, color, w);
	}
	void pixel(int screenRow, int x, uint8 color) { hline(screenRow, x, 1, color); }
	void drawList(int firstEntry, int selectedLine);
	void cursorBar(int x, int y, uint8 color) {
		hline(y + _l.cursorOffsetY, x + _l.cursorOffsetX, _l.cursorWidth, color);
		if (_l.cursorRows == 2)
			hline(y + _l.cursorOffsetY + 1, x + _l.cursorOffsetX + 1, _l.cursorWidth, color);
	}
	bool running() const { return !_e._quitRequested && _e._currentPart != 255; }

	TovikEngine &_e;
	// The layout is held by reference, so it must outlive the screen.
	const SaveLoadLayout &_l;
	const uint8 *_panel;
	int _panelSize;
};

void SaveLoadScreen::caption(int textIndex, int x) {
	panelRows(2, _l.captionFirstRow, _l.captionLastRow);
	const char *s = _e._optionsMenuTexts[textIndex].c_str();
	if (_l.captionCenterX >= 0)
		x = _l.captionCenterX - _l.font->getStringWidth(s) / 2;
	text(s, x, _l.captionY, _l.captionColor);
}

void SaveLoadScreen::drawList(int firstEntry, int selectedLine) {
	panelRows(8, _l.listFirstRow, _l.listFirstRow + _l.listRows - 1);
	const int count = (int)names.size();
	for (int i = firstEntry; i <= MIN(firstEntry + 7, count); i++) {
		Common::String shown;
		int x = _l.textX;
		for (char c : names[i - 1]) {
			const int w = _l.font->getCharWidth((uint8)c);
			// A name is cut at the last character that still leaves textRightMargin before
			// textRightLimit.
			if (x + w + _l.textRightMargin > _l.textRightLimit)
				break;
			shown += c;
			x += w;
		}
		const int line = i - firstEntry + 1;
		text(shown.c_str(), _l.textX, _l.textY + (i - firstEntry) * _l.rowHeight,
		     line == selectedLine ? _l.selectedColor : _l.normalColor);
	}
	// The frame top lands on the selected line's text row. On floppy, 19 + 9 + 10 * line equals 38
	// + 10 * (line - 1).
	const int top = _l.screenY + 9 + selectedLine * _l.rowHeight;
	hline(top, _l.frameX, _l.frameWidth, (uint8)_l.frameLightColor);
	for (int r = top + 1; r < top + _l.rowHeight; r++) {
		pixel(r, _l.frameX, (uint8)_l.frameLightColor);
		pixel(r, _l.frameX + _l.frameWidth - 1, (uint8)_l.frameDarkColor);
	}
	hline(top + _l.rowHeight, _l.frameX, _l.frameWidth, (uint8)_l.frameDarkColor);
}

bool SaveLoadScreen::choose(int &firstEntry, int &selectedLine) {
	selectedLine = 1;
	const int count = (int)names.size();
	while (running()) {
		drawList(firstEntry, selectedLine);
		int id;
		while (pollMenuAction(_e, id)) {
			switch (id) {
			case kOptionsEscape:
				return false;
			case kOptionsConfirm:
				return true;
			case kOptionsUp:
				if (selectedLine > 1)
					selectedLine--;
				else if (firstEntry > 1)
					firstEntry--;
				break;
			case kOptionsDown:
				if (selectedLine < 8) {
					if (selectedLine < count)
						selectedLine++;
				} else if (count > 8 && firstEntry + 7 < count) {
					firstEntry++;
				}
				break;
			default:
				break;
			}
		}
		present();
		g_system->delayMillis(10);
	}
	return false;
}

bool SaveLoadScreen::editName(Common::String &name, int row) {
	// The keymapper is off while typing, so raw key presses arrive instead of menu actions. It is
	// turned back on before returning.
	_e.setKeymapperEnabled(false);
	int allowedSize = 0;
	uint8 *allowed = _e.loadData(1286, nullptr, &allowedSize);
	caption(30, _l.editCaptionX);
	char buffer[kNameLength + 1];
	memset(buffer, ' ', kNameLength);
	buffer[kNameLength] = 0;
	memcpy(buffer, name.c_str(), MIN<int>((int)name.size(), kNameLength));
	// cursor is the 1-based position just after the last non-space: 3 for "ab" and 1 for a blank
	// name.
	int cursor = 1;
	for (int i = kNameLength; i >= 1; i--)
		if (buffer[i - 1] != ' ') {
			cursor = i + 1;
			break;
		}
	int x = _l.textX;
	for (int i = 1; i < cursor; i++)
		x += _l.font->getCharWidth((uint8)buffer[i - 1]);
	const int y = _l.textY + (row - 1) * _l.rowHeight;
	// full is set once the next glyph would cross the right limit. It blocks typing and the cursor
	// blink.
	bool full = _l.textRightLimit < x + _l.textRightMargin;
	bool confirmed = false, finished = false;
	uint32 lastTicks = g_system->getMillis() * (uint64)kTicksPerSecond / 1000;
	int blinkCounter = 0;
	uint8 blinkColor = (uint8)_l.selectedColor;
	Common::EventManager *events = g_system->getEventManager();
	while (running() && !finished) {
		Common::Event event;
		while (!finished && events && events->pollEvent(event)) {
			if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER) {
				_e._currentPart = 255;
				_e._quitRequested = true;
				continue;
			}
			if (event.type != Common::EVENT_KEYDOWN)
				continue;
			const uint8 code = nameCharFor(event.kbd);
			// Return, Backspace and Escape always keep their meaning, whatever the character set allows.
			const bool allowedChar =
			    code >= 0x20 && (code >> 3) < allowedSize && (allowed[code >> 3] >> (code & 7)) & 1;
			// Resource 1286 is a bitmap: code c is allowed when bit c & 7 of byte c >> 3 is set. A
			// missing or short resource allows nothing.
			if (allowedChar && cursor <= kNameLength && !full) {
				// The CD layout stores an apostrophe as 0x25.
				const uint8 stored = code == 0x27 && _l.apostropheAsPercent ? 0x25 : code;
				buffer[cursor - 1] = (char)stored;
				cursorBar(x, y, (uint8)_l.backgroundColor);
				const char drawn[2] = {(char)stored, 0};
				text(drawn, x, y, _l.selectedColor);
				x += _l.font->getCharWidth(stored);
				cursor++;
				full = _l.textRightLimit < x + _l.textRightMargin;
			} else if (code == 8 && cursor >= 2) {
				cursor--;
				if (!full)
					cursorBar(x, y, (uint8)_l.backgroundColor);
				x -= _l.font->getCharWidth((uint8)buffer[cursor - 1]);
				full = _l.textRightLimit < x + _l.textRightMargin;
				buffer[cursor - 1] = ' ';
				for (int r = y + 1; r <= y + _l.eraseRows; r++)
					hline(r, x + _l.eraseOffsetX, _l.cursorWidth, (uint8)_l.backgroundColor);
			} else if (code == 13) {
				confirmed = finished = true;
			} else if (code == 27) {
				finished = true;
			}
		}
		const uint32 ticks = g_system->getMillis() * (uint64)kTicksPerSecond / 1000;
		// The blink counter advances once per game tick and wraps at 64, so the bar changes colour
		// once every 64 ticks.
		for (uint32 t = lastTicks; t != ticks; t++) {
			blinkCounter = (blinkCounter + 1) % 64;
			if (blinkCounter == 62 && !full) {
				cursorBar(x, y, blinkColor);
				blinkColor = (uint8)(blinkColor == _l.selectedColor ? _l.backgroundColor : _l.selectedColor);
			}
		}
		lastTicks = ticks;
		present();
		g_system->delayMillis(10);
	}
	free(allowed);
	if (confirmed)
		name = Common::String(buffer, kNameLength);
	_e.setKeymapperEnabled(true);
	return confirmed;
}

} // namespace

bool TovikEngine::originalSaveLoadPage(bool isSave) {
	const SaveLoadLayout layout = layoutFor(*this);
	const int autosave = getAutosaveSlot();
	// Without a meta engine, slots run from 0 to 99 and no saves are listed.
	const int maxSlot = hasMetaEngine() ? getMetaEngine().getMaximumSaveSlot() : 99;
	SaveStateList saves;
	if (hasMetaEngine())
		saves = getMetaEngine().listSaves(getTargetName().c_str());

	int size = 0;
	uint8 *panel = loadData(300, nullptr, &size);
	SaveLoadScreen screen(*this, layout, panel, size);
	for (const SaveStateDescriptor &d : saves) {
		if (d.getSaveSlot() == autosave)
			continue;
		// At most maxSlot + 1 saved games are listed, and the autosave is never among them.
		if ((int)screen.slots.size() > maxSlot)
			break;
		screen.slots.push_back(d.getSaveSlot());
		screen.names.push_back(Common::String(d.getDescription().encode().c_str()).substr(0, kNameLength));
	}
	// A save gets one extra entry: the lowest free slot that is not the autosave, with a blank
	// name.
	if (isSave && (int)screen.slots.size() < maxSlot + 1) {
		for (int slot = 0; slot <= maxSlot; slot++) {
			bool used = slot == autosave;
			for (int s : screen.slots)
				used |= s == slot;
			if (!used) {
				screen.slots.push_back(slot);
				screen.names.push_back(Common::String(std::string(kNameLength, ' ')));
				break;
			}
		}
	}
	// With nothing to list (no saves when loading, or no free slot when saving), text 27 is shown
	// on screen row 70 and the page returns false.
	if (screen.slots.empty()) {
		const char *message = _optionsMenuTexts[27].c_str();
		const int x = layout.captionCenterX >= 0 ? layout.captionCenterX - layout.font->getStringWidth(message) / 2
		                                         : layout.messageX;
		screen.text(message, x, 70, layout.messageColor);
		screen.present();
		free(panel);
		return false;
	}
	// The work image is kept so that a cancelled or failed attempt puts the menu back as it was.
	uint8 kept[320 * 115];
	const int workSize = kScreenWidth * layout.height;
	memcpy(kept, _dialogueSaveLayer, workSize);
	int firstEntry = 1, selectedLine = 1;
	bool result = false;
	while (!_quitRequested && _currentPart != 255) {
		screen.caption(isSave ? 26 : 28, isSave ? layout.saveCaptionX : layout.loadCaptionX);
		if (!screen.choose(firstEntry, selectedLine))
			break;
		const int index = firstEntry + selectedLine - 2;
		if (index < 0 || index >= (int)screen.slots.size())
			continue;
		if (!isSave) {
			// A load is tried once, and the page ends whether it succeeds or not.
			result = loadGameState(screen.slots[index]).getCode() == Common::kNoError;
			break;
		}
		Common::String name = screen.names[index];
		// A cancelled name goes back to the list; a confirmed one has its trailing spaces trimmed
		// before saving.
		if (screen.editName(name, selectedLine)) {
			while (!name.empty() && name.lastChar() == ' ')
				name.deleteLastChar();
			result = saveGameState(screen.slots[index], name, false).getCode() == Common::kNoError;
			break;
		}
	}
	free(panel);
	if (!result)
		memcpy(_dialogueSaveLayer, kept, workSize);
	return result;
}

} // namespace Tovik
