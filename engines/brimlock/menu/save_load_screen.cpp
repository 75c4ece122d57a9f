// The game's own save and load screen: the list of saves, newest first, the
// typed description, the picture of the selected save and deleting.

#include "brimlock.h"

#include "backend/system.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "engine/metaengine.h"
#include "engine/save_header.h"
#include "engine/savestate.h"

#include "gfx/screen.h"
#include "menu/menu_common.h"
#include "menu/save_thumbnail.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Brimlock {

namespace {

// Panel-relative rectangles, tested against the mouse position minus kPanelX/kPanelY. Indices 0 to
// 5 are the six visible list rows, and the enum below names the rest. The title, OK, delete and
// cancel labels are also drawn inside their rectangles.
const MenuRect kSaveLoadRects[] = {{261, 62, 428, 83},   {261, 87, 428, 108},  {261, 120, 428, 141},
                                   {261, 145, 428, 166}, {261, 178, 428, 199}, {261, 203, 428, 224},
                                   {92, 301, 183, 328},  {207, 301, 298, 328}, {322, 301, 414, 328},
                                   {89, 103, 248, 183},  {103, 13, 412, 39},   {443, 59, 472, 85},
                                   {444, 198, 473, 223}};
// The list shows this many entries at once. Every move keeps the selection between _saveLoadTopRow
// and _saveLoadTopRow + 5.
const int kVisibleRows = 6;
enum { kRowOk = 6, kRowDelete = 7, kRowCancel = 8, kRowPicture = 9, kRowTitle = 10, kRowUp = 11, kRowDown = 12 };
const int kSaveLoadRectCount = 13;
// Typed descriptions stop growing at this many characters, and further printable keys are dropped.
const uint kMaxDescriptionLength = 98;
// While editing, the caret character changes once every this many calls of updateSaveLoadMenu.
const int16 kCaretFrames = 10;
// A second click on the same entry less than this many getTicks units after the first counts as a
// double click and confirms the entry.
const uint32 kDoubleClickTicks = 50;
// The two characters appended in turn after the edited text to draw the blinking caret.
const byte kCaretFirst = 255, kCaretSecond = 221;
// The first screen row of the band sampled for the picture of the fresh slot. convertSaveThumbnail
// starts its sampling at the same row.
const int kGameBandTop = 82;

/** The save file's extended header; false when the file does not open or its header does not read. */
bool readSaveHeader(const Common::String &name, ExtendedSavegameHeader &header, bool skipThumbnail) {
	Common::SaveFileManager *saves = g_system->getSavefileManager();
	// A missing save manager or a failed open leaves `in` null, so the && below returns false
	// without reading. The unique_ptr closes the file on every return.
	std::unique_ptr<Common::InSaveFile> in(saves ? saves->openForLoading(name) : nullptr);
	return in && MetaEngine::readSavegameHeader(in.get(), &header, skipThumbnail);
}

} // namespace

// Sort order for std::sort: larger saveDate first, then larger saveTime, then higher slot. For
// example, two saves with equal date and time in slots 3 and 7 list 7 above 3.
bool BrimlockEngine::compareSaveLoadEntries(const SaveLoadEntry &a, const SaveLoadEntry &b) {
	if (a.saveDate != b.saveDate)
		return a.saveDate > b.saveDate;
	if (a.saveTime != b.saveTime)
		return a.saveTime > b.saveTime;
	return a.slot > b.slot;
}

void BrimlockEngine::openSaveLoadScreen(bool isSave) {
	// When the engine's own menus are off, the host dialogs are used instead and none of this
	// screen's state is touched.
	if (!originalMenus()) {
		if (isSave)
			saveGameDialog();
		else
			loadGameDialog();
		return;
	}
	if (isSave ? !canSaveGameStateCurrently() : !canLoadGameStateCurrently())
		return;
	// Remembers whether the screen was opened from play, with no menu active, so that closing
	// returns to the game rather than to the main menu.
	_saveLoadFromGame = !_menuActive;
	if (_saveLoadFromGame)
		openMainMenu();
	_saveLoadIsSave = isSave;
	const int8 index = isSave ? kMenuSaveGame : kMenuLoadGame;
	// Routes the chosen menu index to this screen's drawing method.
	menuUpdateProcs[index] = &BrimlockEngine::updateSaveLoadMenu;
	_menuIndex = index;
	_saveLoadLabels.clear();
	// The order here (title, OK, delete, cancel) must match labelRows in updateSaveLoadMenu.
	for (const char *key : {isSave ? "M_SAVEG" : "M_LOADG", "OK", "DELETE", "CANCEL"})
		_saveLoadLabels.push_back(getGlobalText(key));
	loadSaveLoadEntries();
	// Clears the double-click memory so a click from before opening cannot pair with the first
	// click here.
	_saveLoadLastClickRow = -1;
	_saveLoadLastClickTicks = 0;
}

void BrimlockEngine::loadSaveLoadEntries() {
	const MetaEngine &meta = getMetaEngine();
	const SaveStateList saves = meta.listSaves(_targetName.c_str());
	_saveLoadEntries.clear();
	for (const SaveStateDescriptor &save : saves) {
		const int slot = save.getSaveSlot();
		// On the save screen the autosave slot is left out, so it cannot be picked and overwritten
		// from here.
		if (_saveLoadIsSave && slot == getAutosaveSlot())
			continue;
		ExtendedSavegameHeader header;
		// Saves whose header cannot be read are dropped from the list entirely.
		if (!readSaveHeader(getSaveStateName(slot), header, true))
			continue;
		const SaveStateDescriptor info = meta.querySaveMetaInfos(_targetName.c_str(), slot);
		SaveLoadEntry entry;
		entry.slot = slot;
		entry.description = header.description;
		entry.saveDate = info.getSaveDate();
		entry.saveTime = info.getSaveTime();
		_saveLoadEntries.push_back(entry);
	}
	// Sorting happens before the fresh slot is inserted, so the fresh slot stays at the top.
	std::sort(_saveLoadEntries.begin(), _saveLoadEntries.end(), compareSaveLoadEntries);
	if (_saveLoadIsSave) {
		// Looks for the lowest slot above the autosave slot that no listed save uses. Unreadable
		// saves count too, because `saves` is searched rather than the entries. For example, with
		// autosave 0 and saves in 1, 2 and 4, the fresh slot is 3.
		int32 slot = getAutosaveSlot() + 1;
		const auto taken = [&](int32 n) {
			return std::any_of(saves.begin(), saves.end(), [n](const SaveStateDescriptor &s) { return s.getSaveSlot() == n; });
		};
		while (taken(slot))
			slot++;
		// Past the maximum slot no fresh entry is added, and saving can only overwrite. The fresh
		// entry has an empty description, which confirm and delete both refuse until text is
		// typed.
		if (slot <= meta.getMaximumSaveSlot()) {
			SaveLoadEntry fresh;
			fresh.slot = slot;
			_saveLoadEntries.insert_at(0, fresh);
		}
	}
	_saveLoadSelection = 0;
	_saveLoadTopRow = 0;
	_saveLoadTextScroll = 0;
	_saveLoadEditing = false;
	// A thumbnail entry of -1 matches no selection, so the next draw rebuilds the picture for the
	// new list.
	_saveLoadThumbnailEntry = -1;
}

void BrimlockEngine::moveSaveLoadSelection(int16 delta) {
	if (_saveLoadEntries.empty())
		return;
	// Moving ends editing. Typed text is dropped from view and is cleared when typing next starts.
	_saveLoadEditing = false;
	_saveLoadTextScroll = 0;
	_saveLoadSelection = (int16)CLIP<int>(_saveLoadSelection + delta, 0, (int)_saveLoadEntries.size() - 1);
	// Scrolls just enough to keep the selection visible. For example, with top 0 and selection 5,
	// a delta of +1 gives selection 6, which is greater than 0 + 5, so the top row becomes 1.
	if (_saveLoadTopRow > _saveLoadSelection)
		_saveLoadTopRow = _saveLoadSelection;
	if (_saveLoadSelection > _saveLoadTopRow + kVisibleRows - 1)
		_saveLoadTopRow = (int16)(_saveLoadSelection - (kVisibleRows - 1));
}

int16 BrimlockEngine::getSaveLoadTextWidth() const {
	// 167 is the width of a list row rectangle (428 - 261), less two space widths kept as margin.
	return (int16)(167 - 2 * _screen->getTextWidth(_fonts[_menuFontIndex].resource, " "));
}

void BrimlockEngine::confirmSaveLoadEntry() {
	if (_saveLoadEntries.empty())
		return;
	const SaveLoadEntry &entry = _saveLoadEntries[_saveLoadSelection];
	// While editing, the typed text is saved. Otherwise the stored description is used, so an
	// untouched fresh slot (empty description) does nothing.
	const Common::String description = _saveLoadEditing ? _saveLoadEditText : entry.description;
	if (description.empty())
		return;
	// Waits for release so the confirming key or click is not seen again by whatever comes next.
	inpKeybSetWaitRelease(true);
	inpMouseSetWaitRelease(true);
	if (_saveLoadIsSave) {
		saveGameState(entry.slot, description, false);
		resumeGame();
	} else {
		// The menu index is set back to main before loading.
		_menuIndex = kMenuMain;
		loadGameState(entry.slot);
	}
}

void BrimlockEngine::dialogActionDeleteSave() {
	// Called from the confirmation dialog. Only entries with a description are removed, so the
	// fresh slot is never deleted. The list is reloaded either way, which puts the selection back
	// at the top.
	if (!_saveLoadEntries.empty() && !_saveLoadEntries[_saveLoadSelection].description.empty())
		getMetaEngine().removeSaveState(_targetName.c_str(), _saveLoadEntries[_saveLoadSelection].slot);
	loadSaveLoadEntries();
}

void BrimlockEngine::closeSaveLoadScreen() {
	if (_saveLoadFromGame)
		resumeGame();
	else
		_menuIndex = kMenuMain;
}

void BrimlockEngine::handleSaveLoadInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	const int16 count = (int16)_saveLoadEntries.size();
	const int16 visible = MIN<int16>(count, kVisibleRows);
	const auto askDelete = [this]() {
		displayDialog(kDialogOkCancel, "T_WARN", "DELSAVE", &BrimlockEngine::dialogActionDeleteSave);
	};
	if (buttons & kLeftButton) {
		inpMouseSetWaitRelease(true);
		const int row = findMenuRect(kSaveLoadRects, kSaveLoadRectCount, _mouseX - kPanelX, _mouseY - kPanelY);
		// Rectangles 0 to 5 are list rows. A click below the last entry selects the last entry
		// instead.
		if (row >= 0 && row < kVisibleRows) {
			if (count == 0)
				return;
			const int16 selection = MIN<int16>((int16)(_saveLoadTopRow + row), (int16)(count - 1));
			// Clicking a different entry ends editing. Clicking the same entry keeps the typed
			// text.
			if (selection != _saveLoadSelection) {
				_saveLoadEditing = false;
				_saveLoadTextScroll = 0;
			}
			_saveLoadSelection = selection;
			const uint32 now = getTicks();
			// The unsigned subtraction stays correct across a tick wrap. _saveLoadLastClickRow
			// holds an entry index, not a screen row.
			if (selection == _saveLoadLastClickRow && now - _saveLoadLastClickTicks < kDoubleClickTicks) {
				_saveLoadLastClickTicks = now;
				confirmSaveLoadEntry();
			} else {
				_saveLoadLastClickRow = selection;
				_saveLoadLastClickTicks = now;
			}
		} else if (row == kRowOk) {
			confirmSaveLoadEntry();
		} else if (row == kRowDelete) {
			if (count > 0)
				askDelete();
		} else if (row == kRowCancel) {
			closeSaveLoadScreen();
		} else if (row == kRowUp || row == kRowDown) {
			moveSaveLoadSelection(row == kRowUp ? -1 : 1);
		}
		return;
	}
	if (buttons & kRightButton) {
		inpMouseSetWaitRelease(true);
		closeSaveLoadScreen();
		return;
	}
	if (!keyCode)
		return;
	inpKeybSetWaitRelease(true);
	// Typing only works on the save screen, for codes 32 to 165 other than delete. The first
	// character starts editing from an empty string, so it replaces the old description instead of
	// extending it.
	if (_saveLoadIsSave && _keyAscii >= 32 && _keyAscii <= 165 && _keyAscii != kKeyDelete && count > 0) {
		if (!_saveLoadEditing) {
			_saveLoadEditing = true;
			_saveLoadEditText.clear();
			_saveLoadTextScroll = 0;
			_saveLoadCaretTimer = kCaretFrames;
			_saveLoadCaretBlink = false;
		}
		if (_saveLoadEditText.size() < kMaxDescriptionLength)
			_saveLoadEditText += (char)_keyAscii;
		return;
	}
	switch (keyCode) {
	case kKeyDown:
		moveSaveLoadSelection(1);
		break;
	case kKeyUp:
		moveSaveLoadSelection(-1);
		break;
	case kKeyPageUp:
		moveSaveLoadSelection(-kVisibleRows);
		break;
	case kKeyPageDown: {
		// After a page down that scrolled, the selected entry is put at the top, but no lower than
		// count - visible, so the last page stays full. For example, with 20 entries and top 0,
		// the selection goes to 6, the top moves, and the top is set to min(6, 14) = 6.
		const int16 top = _saveLoadTopRow;
		moveSaveLoadSelection(kVisibleRows);
		if (_saveLoadTopRow != top)
			_saveLoadTopRow = MIN<int16>(_saveLoadSelection, (int16)(count - visible));
		break;
	}
	case kKeyHome:
		moveSaveLoadSelection((int16)-count);
		break;
	case kKeyEnd:
		moveSaveLoadSelection(count);
		// Puts the last page in view with the list filled to its bottom row.
		_saveLoadTopRow = (int16)(count - visible);
		break;
	case kKeyBackspace:
		if (_saveLoadEditing && !_saveLoadEditText.empty()) {
			_saveLoadEditText.deleteLastChar();
			// Backing the scroll off by one lets the shortened text slide back into view.
			if (_saveLoadTextScroll > 0)
				_saveLoadTextScroll--;
		}
		break;
	case kKeyRight:
		// Outside editing, this scrolls a stored description one character at a time, but only
		// while the remaining text is still wider than the row.
		if (!_saveLoadEditing && count > 0) {
			const Common::String &text = _saveLoadEntries[_saveLoadSelection].description;
			if ((uint)_saveLoadTextScroll < text.size() &&
			    _screen->getTextWidth(_fonts[_menuFontIndex].resource, text.c_str() + _saveLoadTextScroll) >
			        getSaveLoadTextWidth())
				_saveLoadTextScroll++;
		}
		break;
	case kKeyLeft:
		if (!_saveLoadEditing && _saveLoadTextScroll > 0)
			_saveLoadTextScroll--;
		break;
	case kKeyReturn:
	case kKeyEnter:
		confirmSaveLoadEntry();
		break;
	case kKeyDelete:
		if (count > 0)
			askDelete();
		break;
	case kKeyEscape:
		closeSaveLoadScreen();
		break;
	default:
		break;
	}
}

void BrimlockEngine::updateSaveLoadMenu(int16 x, int16 y) {
	// While a dialog (such as the delete confirmation) is open, drawing goes through
	// updateMainMenu instead.
	if (_dialogMenuOpen) {
		updateMainMenu(x, y);
		return;
	}
	const MenuPanel panelIndex = _saveLoadIsSave ? kMenuSaveGame : kMenuLoadGame;
	AnimationResource *panel = getMenuPanel(panelIndex);
	// The panel's elements are used as: 0 the background, 1 under the selected row, 2 over it, 3
	// and 4 the scroll markers. Each is drawn only when the panel has that many elements.
	const uint elements = panel->_elements.size();
	if (elements > 0)
		_screen->drawAnimationElement(panel, 0, x, y, 0);
	const MenuPanelData &colours = getMenuPanelData(panelIndex);
	setFontColors(_menuFontIndex, colours.inkColor, colours.outlineColor);
	setActiveFont(_menuFontIndex);
	const int labelRows[] = {kRowTitle, kRowOk, kRowDelete, kRowCancel};
	for (uint i = 0; i < _saveLoadLabels.size() && i < 4; i++) {
		const MenuRect &r = kSaveLoadRects[labelRows[i]];
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, _saveLoadLabels[i]);
	}

	const int16 count = (int16)_saveLoadEntries.size();
	const FontResource *font = _fonts[_menuFontIndex].resource;
	for (int16 row = 0; row < kVisibleRows && _saveLoadTopRow + row < count; row++) {
		const int16 entry = (int16)(_saveLoadTopRow + row);
		const MenuRect &r = kSaveLoadRects[row];
		const bool selected = entry == _saveLoadSelection;
		Common::String text = _saveLoadEntries[entry].description;
		if (selected && elements > 1)
			_screen->drawAnimationElement(panel, 1, x + r.x1, y + r.y1, 0);
		if (selected && _saveLoadEditing) {
			// The caret timer counts down once per draw and flips the caret character when it
			// reaches zero, so the blink rate follows the draw rate.
			if (--_saveLoadCaretTimer <= 0) {
				_saveLoadCaretTimer = kCaretFrames;
				_saveLoadCaretBlink = !_saveLoadCaretBlink;
			}
			text = _saveLoadEditText;
			text += (char)(_saveLoadCaretBlink ? kCaretSecond : kCaretFirst);
			// Scrolls one character per draw while the text and caret, from the current offset,
			// are wider than the row. A long paste therefore settles over several frames.
			if ((uint)_saveLoadTextScroll < text.size() &&
			    _screen->getTextWidth(font, text.c_str() + _saveLoadTextScroll) > getSaveLoadTextWidth())
				_saveLoadTextScroll++;
		}
		// The clamp keeps the start within the text. Rows that are not selected always draw from
		// their first character.
		const uint from = selected ? MIN<uint>((uint)_saveLoadTextScroll, text.size()) : 0;
		// The clip cuts long text at the row's edge. It is reset to the full screen afterwards so
		// later drawing is not clipped.
		_screen->setClipRect(x + r.x1, y + r.y1, x + r.x2, y + r.y2);
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, text.c_str() + from);
		_screen->setClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
		if (selected && elements > 2)
			_screen->drawAnimationElement(panel, 2, x + r.x1, y + r.y1, 0);
	}

	updateSaveLoadThumbnail();
	const MenuRect &picture = kSaveLoadRects[kRowPicture];
	Graphics::Surface *surface = _screen->getSurface();
	// Copies the picture one row of kSaveThumbnailWidth bytes at a time. Rows that would fall
	// outside the screen are skipped whole.
	for (int r = 0; r < kSaveThumbnailHeight; r++) {
		const int sy = y + picture.y1 + r, sx = x + picture.x1;
		if (sy < 0 || sy >= kScreenHeight || sx < 0 || sx + kSaveThumbnailWidth > kScreenWidth)
			continue;
		memcpy(surface->getBasePtr(sx, sy), &_saveLoadThumbnail[r * kSaveThumbnailWidth], kSaveThumbnailWidth);
	}

	if (count == 0)
		return;
	// Element 3 shows whenever the list is not at its very top. Element 4 is hidden only when the
	// last entry is selected on the last page. For example, 8 entries give lastTop = 2.
	if ((_saveLoadSelection > 0 || _saveLoadTopRow > 0) && elements > 3)
		_screen->drawAnimationElement(panel, 3, x, y, 0);
	const int16 lastTop = MAX<int16>((int16)(count - kVisibleRows), 0);
	if (elements > 4 && !(_saveLoadSelection == count - 1 && _saveLoadTopRow == lastTop))
		_screen->drawAnimationElement(panel, 4, x, y, 0);
}

void BrimlockEngine::updateSaveLoadThumbnail() {
	// The picture is cached by selection index and rebuilt only when the selection changes or the
	// buffer has the wrong size.
	if (_saveLoadThumbnail.size() == (uint)(kSaveThumbnailWidth * kSaveThumbnailHeight) &&
	    _saveLoadSelection == _saveLoadThumbnailEntry)
		return;
	_saveLoadThumbnailEntry = _saveLoadSelection;
	_saveLoadThumbnail.clear();
	// The buffer is filled with 0 first, so every early return below leaves a black picture.
	_saveLoadThumbnail.resize(kSaveThumbnailWidth * kSaveThumbnailHeight, 0);
	if (_saveLoadEntries.empty())
		return;
	const SaveLoadEntry &entry = _saveLoadEntries[_saveLoadSelection];
	if (entry.description.empty()) {
		// A fresh slot on the save screen shows the current game instead, sampled every fourth
		// pixel from the saved menu background.
		if (!_saveLoadIsSave || !_menuBackgroundSaved)
			return;
		// A quarter-size copy of the game band behind the menu.
		for (int r = 0; r < kSaveThumbnailHeight; r++)
			for (int c = 0; c < kSaveThumbnailWidth; c++)
				_saveLoadThumbnail[r * kSaveThumbnailWidth + c] =
				    *(const byte *)_menuBackgroundSurface->getBasePtr(4 * c, kGameBandTop + 4 * r);
		return;
	}
	ExtendedSavegameHeader header;
	// Reads the header again, this time with its thumbnail. A failed read or a save without a
	// thumbnail stays black.
	if (!readSaveHeader(getSaveStateName(entry.slot), header, false) || !header.thumbnail)
		return;
	byte palette[768];
	// The palette in use right now is grabbed so the picture's colours match what is on screen.
	g_system->getPaletteManager()->grabPalette(palette, 0, 256);
	convertSaveThumbnail(*header.thumbnail, palette, _saveLoadThumbnail.data());
}

} // namespace Brimlock
