// The game's own menus: the panels, the main and options menus and the
// message box, with the global texts, fonts and input they read.

#include "brimlock.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/textconsole.h"
#include "gui/options.h"

#include "gfx/screen.h"
#include "menu/menu_common.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// The resource type passed when a font is loaded; the panel loads below pass 11 the same way.
const int16 kFontResourceType = 7;
const int16 kMenuPanelResourceType = 11;

// getMenuPanelData indexes this table by panel number, while loadMenuPanels stores each cache slot
// under the row's id, so every row's id must equal its position. The row with a null pak name ends
// the load loop and is never loaded.
const MenuPanelData kMenuPanelDataTable[] = {
	{0, "S_PANEL", 0, 255, 255}, {1, "S_PANEL", 1, 156, 156},   {2, "S_PANEL", 2, 156, 156},
	{3, "S_PANEL", 3, 156, 156}, {4, "S_PANEL", 4, 156, 156},   {5, "S_PANEL", 5, 156, 156},
	{6, "S_PANEL", 6, 156, 156}, {7, "S_PANEL", 7, 126, 126},   {8, "S_PANEL", 8, 255, 255},
	{9, "S_PANEL", 9, 255, 255}, {10, "S_PANEL", 10, 255, 255}, {11, "S_PANEL", 11, 156, 156},
	{12, "S_PANEL", 12, 155, 153}, {13, "S_PANEL", 13, 89, 87}, {14, nullptr, 0, 0, 0}};

// Seven label keys: the six selectable rows, then the title, which is drawn in the seventh
// rectangle.
const char *const kMainMenuKeys[] = {"M_RETG", "M_NEWG", "M_LOADG", "M_SAVEG", "M_OPT", "EXIT_G", "MAINM"};
// Menu coordinates, relative to kPanelX and kPanelY; the last rectangle is the title's.
const MenuRect kMainMenuItemRects[] = {{111, 119, 402, 140}, {111, 144, 402, 165}, {111, 177, 402, 198},
                                       {111, 202, 402, 223}, {111, 235, 402, 256}, {111, 260, 402, 281},
                                       {98, 13, 413, 39}};
// Clicks and arrow keys only reach the first six rows, so the title can never be chosen.
const int kMainMenuItems = 6;

// Five selectable rows and then the title, matching the six keys loadOptionsMenu reads.
const MenuRect kOptionsMenuItemRects[] = {{111, 73, 403, 94},   {111, 132, 403, 153}, {111, 189, 403, 210},
                                          {111, 247, 403, 268}, {111, 306, 403, 327}, {98, 13, 413, 38}};
const int kOptionsMenuItems = 5;

const MenuRect kDialogTitleRect = {98, 13, 418, 38};
// Six line slots; updateDialogMenu centres a shorter message vertically among them.
const MenuRect kDialogMenuLineRects[] = {{93, 85, 418, 108},  {94, 119, 419, 142}, {94, 143, 419, 166},
                                         {94, 177, 419, 200}, {94, 201, 419, 224}, {94, 235, 419, 258}};
const int kDialogMenuLines = 6;
// One row per button count: row n - 1 holds the rectangles for n buttons, and its unused entries
// stay empty.
const MenuRect kDialogMenuButtonRects[3][3] = {
	{{204, 302, 295, 329}, {}, {}},
	{{93, 301, 184, 328}, {321, 301, 412, 329}, {}},
	{{91, 301, 182, 328}, {206, 301, 297, 328}, {321, 301, 412, 328}}};

} // namespace

// ---- global texts, fonts and input ----

Common::String BrimlockEngine::getGlobalText(const Common::String &key) const {
	// Only the first line of the first page is used; a key with no pages or an empty first page
	// gives an empty string.
	const TextItem &item = _resourceManager->get<TextResource>(_globalTextCacheSlot)->getText(key);
	if (item._pages.empty() || item._pages[0].empty())
		return Common::String();
	return item._pages[0][0];
}

int16 BrimlockEngine::addFont(const Common::String &pakName, int16 pakSlot, int16 inkValue, int16 outlineValue) {
	// Four font slots; a slot is free while its cacheSlot is -1, and the first free one is taken.
	for (int16 i = 0; i < 4; i++) {
		Font &font = _fonts[i];
		if (font.cacheSlot != -1)
			continue;
		font.cacheSlot = _resourceManager->load<FontResource>(pakName, pakSlot, kFontResourceType);
		font.resource = _resourceManager->get<FontResource>(font.cacheSlot);
		font.interletter = 1;
		// The ink and outline values start out mapped to themselves until setFontColors changes
		// the colours.
		font.inkValue = font.inkColor = inkValue;
		font.outlineValue = font.outlineColor = outlineValue;
		return i;
	}
	// Reached only when all four slots are already in use.
	error("ObjectStorage::getFreeSlot() No free slots found");
}

bool BrimlockEngine::isFontLoaded(int16 font) const {
	// The range and loaded-resource check every font setter below uses, so a bad index is ignored
	// instead of reaching the table.
	return font >= 0 && font < (int16)ARRAYSIZE(_fonts) && _fonts[font].resource;
}

void BrimlockEngine::setFontColors(int16 font, int16 inkColor, int16 outlineColor) {
	if (!isFontLoaded(font))
		return;
	_fonts[font].inkColor = inkColor;
	_fonts[font].outlineColor = outlineColor;
}

void BrimlockEngine::unloadFont(int16 font) {
	if (!isFontLoaded(font))
		return;
	// The cache slot is released before the entry is reset, since the reset loses the slot number.
	releaseResource(_fonts[font].cacheSlot);
	_fonts[font] = Font();
	if (_activeFont == font)
		_activeFont = -1;
}

void BrimlockEngine::getFontColors(int16 font, int16 &inkColor, int16 &outlineColor) const {
	// Both outputs are zeroed first, so an unloaded font reads as colour 0.
	inkColor = outlineColor = 0;
	if (!isFontLoaded(font))
		return;
	inkColor = _fonts[font].inkColor;
	outlineColor = _fonts[font].outlineColor;
}

void BrimlockEngine::setFontInterletter(int16 font, int16 interletter) {
	if (!isFontLoaded(font))
		return;
	_fonts[font].interletter = interletter;
	// The screen holds only the active font's spacing, so another font's value waits until
	// setActiveFont pushes it.
	if (_activeFont == font)
		_screen->setInterletter(interletter);
}

void BrimlockEngine::setActiveFont(int16 font) {
	if (!isFontLoaded(font))
		return;
	_activeFont = font;
	const Font &f = _fonts[font];
	_screen->setInterletter(f.interletter);
	// The font colour table maps the values stored in the glyph data to the colours drawn.
	// setFontColors alone does not reach the screen, so the menus call setActiveFont again after
	// changing colours.
	_screen->setFontColorTable((byte)f.inkValue, (byte)f.inkColor);
	_screen->setFontColorTable((byte)f.outlineValue, (byte)f.outlineColor);
}

// A -1 right or bottom edge turns off centring on that axis. Otherwise, for the first main menu
// row (x1 = 178, x2 = 469) and a 91-pixel label, x = (178 + 469 - 91) / 2 = 278; MAX keeps text
// wider than the box starting at x1.
void BrimlockEngine::drawTextEx(int16 x1, int16 x2, int16 y1, int16 y2, const Common::String &text) {
	const FontResource *font = _fonts[_activeFont].resource;
	int x = x1, y = y1;
	if (x2 != -1)
		x = MAX<int>((x1 + x2 - _screen->getTextWidth(font, text)) / 2, x1);
	if (y2 != -1)
		y = (y1 + y2 + font->_totalHeight) / 2 - font->_vertAdd;
	_screen->drawText(font, text, (int16)x, (int16)y);
}

void BrimlockEngine::setInput(int keyCode, int buttons, int16 mouseX, int16 mouseY, int keyAscii) {
	// Any key, button or mouse move restarts the idle time that checkScreensaver measures.
	if (keyCode || buttons || mouseX != _mouseX || mouseY != _mouseY)
		_lastInputTicks = getTicks();
	_keyCode = keyCode;
	_keyHostCode = keyCode;
	_keyReleasePending = false;
	// A negative keyAscii means take it from keyCode: codes below 256 are used as they are, and
	// host codes such as kKeyUp (273) give 0.
	_keyAscii = keyAscii >= 0 ? keyAscii : (keyCode < 256 ? keyCode : 0);
	_buttons = buttons;
	_mouseButtonsReleased = 0;
	_mouseX = mouseX;
	_mouseY = mouseY;
	// Once the key or the buttons are let go, the matching wait-for-release flag is dropped.
	if (!keyCode)
		_waitReleaseKeys = false;
	if (!buttons)
		_waitReleaseButtons = false;
}

// ---- the panels and the menu state ----

const MenuPanelData &BrimlockEngine::getMenuPanelData(MenuPanel panel) const {
	return kMenuPanelDataTable[panel];
}

AnimationResource *BrimlockEngine::getMenuPanel(MenuPanel panel) const {
	return _resourceManager->get<AnimationResource>(_menuPanelCacheSlots[panel]);
}

void BrimlockEngine::loadMenuPanels() {
	for (const MenuPanelData *row = kMenuPanelDataTable; row->pakName; row++)
		_menuPanelCacheSlots[row->id] =
		    _resourceManager->load<AnimationResource>(row->pakName, (int16)row->pakSlot, kMenuPanelResourceType);
	// The labels must exist first, because the click-box loop walks their count and enabled flags.
	runMainMenu_initMessages();
	// The main menu's items as click boxes, the title row included.
	for (uint i = 0; i < _mainMenuLabels.size(); i++) {
		const MenuRect &r = kMainMenuItemRects[i];
		if (_mainMenuItemEnabled[i])
			_clickBoxes.addClickBox(kPanelX + r.x1, kPanelY + r.y1, kPanelX + r.x2, kPanelY + r.y2, (int16)i);
	}
	_menuIndex = kMenuMain;
	// Before a game has started, item 0 is disabled, so the selection starts on item 1.
	_mainMenuSelection = _gameStarted ? 0 : 1;
}

void BrimlockEngine::runMainMenu_initMessages() {
	_mainMenuLabels.clear();
	for (const char *key : kMainMenuKeys)
		_mainMenuLabels.push_back(getGlobalText(key));
	updateActiveMenuItems();
}

void BrimlockEngine::updateActiveMenuItems() {
	_mainMenuSelection = _gameStarted ? 0 : 1;
	_mainMenuItemEnabled.clear();
	for (uint i = 0; i < _mainMenuLabels.size(); i++)
		_mainMenuItemEnabled.push_back(_gameStarted || (i != 0 && i != 3));
}

void BrimlockEngine::openMainMenu() {
	// The frame under the menu is kept, so updateMenu can redraw it behind the panel on every
	// frame.
	_menuBackgroundSurface->copyFrom(*_screen->getSurface());
	_menuBackgroundSaved = true;
	_menuActive = true;
	_menuIndex = kMenuMain;
	pauseGame();
}

void BrimlockEngine::openOptionsMenuFromGame() {
	// This must be read before openMainMenu sets _menuActive. It records whether the options came
	// from play, which decides item 4's label and action.
	const bool fromGame = !_menuActive;
	if (fromGame)
		openMainMenu();
	loadOptionsMenu(fromGame);
}

void BrimlockEngine::updateMenu() {
	if (_menuBackgroundSaved)
		_screen->copyRectFrom(_menuBackgroundSurface, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
	else
		_screen->clear();
	// An index outside the table leaves only the background on screen.
	const MenuUpdateProc proc = _menuIndex >= 0 && _menuIndex < kMenuPanelCount ? menuUpdateProcs[_menuIndex] : nullptr;
	if (proc)
		(this->*proc)(kPanelX, kPanelY);
}

void BrimlockEngine::handleMenuInput() {
	// Order of precedence: an open message box takes all input, then the save and load screens,
	// then the hot keys, then the current panel's handler.
	if (_dialogMenuOpen)
		handleDialogMenuInput();
	else if (_menuIndex == kMenuSaveGame || _menuIndex == kMenuLoadGame)
		handleSaveLoadInput();
	else if (!handleMenuHotKeys())
		handleMainMenuInput();
	updateMouseCursor();
}

bool BrimlockEngine::handleMenuHotKeys() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	// Before a game has started, no hot key applies, and input falls through to the panel handler.
	if (!_gameStarted)
		return false;
	switch (keyCode) {
	case kKeyEscape:
		// The settings panels take Escape themselves; elsewhere it closes the whole menu.
		if (_menuIndex == kMenuVolume || _menuIndex == kMenuTextMusic || _menuIndex == kMenuDisplaySettings)
			return false;
		inpKeybSetWaitRelease(true);
		resumeGame();
		return true;
	case kKeyF2:
	case kKeyF3:
		inpKeybSetWaitRelease(true);
		// F2 opens the save screen and F3 the load screen, matching doMenuAction, where item 3
		// passes true.
		openSaveLoadScreen(keyCode == kKeyF2);
		return true;
	case kKeyF4:
		inpKeybSetWaitRelease(true);
		openOptionsMenuFromGame();
		return true;
	default:
		return false;
	}
}

// ---- the main menu ----

void BrimlockEngine::updateMainMenu(int16 x, int16 y) {
	AnimationResource *panel = getMenuPanel(kMenuMain);
	_screen->drawAnimationElement(panel, 0, x, y, 0);
	setFontColors(_menuFontIndex, 156, 156);
	setActiveFont(_menuFontIndex);
	// The message box is drawn over the main panel, with the ink and outline colours its own table
	// row gives, and nothing else of the main menu is drawn.
	if (_dialogMenuOpen) {
		const MenuPanelData &data = getMenuPanelData((MenuPanel)_dialogMenuPanel);
		setFontColors(_menuFontIndex, data.inkColor, data.outlineColor);
		setActiveFont(_menuFontIndex);
		updateDialogMenu(x, y);
		return;
	}
	for (uint i = 0; i < _mainMenuLabels.size(); i++) {
		const MenuRect &r = kMainMenuItemRects[i];
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, _mainMenuLabels[i]);
		// Disabled rows are shaded only before a game has started; after that, every row is
		// enabled anyway.
		if (!_gameStarted && i < _mainMenuItemEnabled.size() && !_mainMenuItemEnabled[i])
			_screen->drawTransparentRect(x + r.x1, y + r.y1, x + r.x2, y + r.y2);
	}
	// Element 1 is the selection marker, placed at the selected row's top-left corner; a panel
	// without it shows no marker.
	if (panel->_elements.size() > 1) {
		const MenuRect &r = kMainMenuItemRects[_mainMenuSelection];
		_screen->drawAnimationElement(panel, 1, x + r.x1, y + r.y1, 0);
	}
}

void BrimlockEngine::handleMainMenuInput() {
	// The settings panels reuse the main menu's input path, so they are sent to their own handlers
	// first.
	switch (_menuIndex) {
	case kMenuOptions:
		handleOptionsMenuInput();
		return;
	case kMenuDisplaySettings:
		handleDisplaySettingsInput();
		return;
	case kMenuTextMusic:
		handleTextMusicInput();
		return;
	case kMenuVolume:
		handleVolumeInput();
		return;
	default:
		break;
	}
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	const int16 mx = _mouseX - kPanelX, my = _mouseY - kPanelY;
	// Only the first row under the mouse counts. A click on a disabled row does nothing and also
	// stops the search.
	for (int row = 0; row < kMainMenuItems; row++) {
		if (!kMainMenuItemRects[row].contains(mx, my))
			continue;
		if ((buttons & kLeftButton) && _mainMenuItemEnabled[row]) {
			inpMouseSetWaitRelease(true);
			_mainMenuSelection = (int8)row;
			doMenuAction((uint8)row);
			return;
		}
		break;
	}
	if (keyCode == kKeyDown || keyCode == kKeyUp) {
		// Up steps by 5, which is -1 modulo 6. The loop skips disabled rows and always ends,
		// because rows 1, 2, 4 and 5 are never disabled. Example: before a game, Up from row 1
		// skips row 0 and lands on row 5.
		const int step = keyCode == kKeyDown ? 1 : kMainMenuItems - 1;
		do
			_mainMenuSelection = (int8)((_mainMenuSelection + step) % kMainMenuItems);
		while (!_mainMenuItemEnabled[_mainMenuSelection]);
		inpKeybSetWaitRelease(true);
	} else if (keyCode == kKeyReturn) {
		doMenuAction((uint8)_mainMenuSelection);
	}
}

void BrimlockEngine::doMenuAction(uint8 item) {
	// Items follow kMainMenuKeys. New game and exit first ask for confirmation, and their actions
	// run only if the box is closed on its first button.
	switch (item) {
	case 0:
		resumeGame();
		break;
	case 1:
		inpKeybSetWaitRelease(true);
		displayDialog(kDialogOkCancel, "T_WARN", "DO_NEW", &BrimlockEngine::dialogActionNewGame);
		break;
	case 2:
	case 3:
		inpKeybSetWaitRelease(true);
		openSaveLoadScreen(item == 3);
		break;
	case 4:
		inpKeybSetWaitRelease(true);
		loadOptionsMenu(false);
		break;
	case 5:
		inpKeybSetWaitRelease(true);
		displayDialog(kDialogOkCancel, "T_WARN", "DO_QUIT", &BrimlockEngine::dialogActionExit);
		break;
	default:
		break;
	}
}

void BrimlockEngine::dialogActionNewGame() {
	_gameStarted = true;
	_pauseToken.clear();
	_menuActive = false;
	// Clearing _nextModule before leaveScene makes the whole current module go, as the call's
	// comment says; module and scene are then queued afresh at the end.
	_nextModule = -1;
	leaveScene(); // with no next module the whole old module goes now
	_currentModule = -1;
	_currentScene = -1;
	resetGlobalScriptVars();
	setTotalPlayTime(0);
	_nextModule = 2;
	_nextScene = 39;
}

void BrimlockEngine::dialogActionExit() {
	_pauseToken.clear();
	_moduleScriptRunning = true;
	_muxClearScreenBefore = true;
	_muxClearScreenAfter = true;
	// The movie leaves the scene before it and returns to the main menu after it.
	playMux("vtitre.mux");
	_quitRequested = true;
}

// ---- the options menu ----

void BrimlockEngine::loadOptionsMenu(bool fromGame) {
	_menuIndex = kMenuOptions;
	_optionsMenuSelection = 0;
	_optionsMenuFromGame = fromGame;
	// Six labels, the last being the title. Item 4 either returns to the game or goes back,
	// depending on where the menu was opened from.
	const char *const keys[] = {"M_SND", "M_DVOPT", "M_GFX", "BSAVOPT", fromGame ? "M_RETG" : "M_BACK", "M_OPT"};
	_optionsMenuLabels.clear();
	for (const char *key : keys)
		_optionsMenuLabels.push_back(getGlobalText(key));
}

void BrimlockEngine::updateOptionsMenu(int16 x, int16 y) {
	AnimationResource *panel = getMenuPanel(kMenuOptions);
	_screen->drawAnimationElement(panel, 0, x, y, 0);
	setFontColors(_menuFontIndex, 156, 156);
	setActiveFont(_menuFontIndex);
	for (uint i = 0; i < _optionsMenuLabels.size(); i++) {
		const MenuRect &r = kOptionsMenuItemRects[i];
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, _optionsMenuLabels[i]);
	}
	if (panel->_elements.size() > 1) {
		const MenuRect &r = kOptionsMenuItemRects[_optionsMenuSelection];
		_screen->drawAnimationElement(panel, 1, x + r.x1, y + r.y1, 0);
	}
}

void BrimlockEngine::handleOptionsMenuInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	const int16 mx = _mouseX - kPanelX, my = _mouseY - kPanelY;
	if (buttons & kLeftButton) {
		for (int row = 0; row < kOptionsMenuItems; row++) {
			if (kOptionsMenuItemRects[row].contains(mx, my)) {
				inpMouseSetWaitRelease(true);
				_optionsMenuSelection = (int8)row;
				doOptionsMenuAction((int8)row);
				return;
			}
		}
	}
	if (keyCode == kKeyDown || keyCode == kKeyUp) {
		// Up adds 4, which is -1 modulo 5; no options row can be disabled.
		_optionsMenuSelection = (int8)((_optionsMenuSelection + (keyCode == kKeyDown ? 1 : 4)) % kOptionsMenuItems);
		inpKeybSetWaitRelease(true);
	} else if (keyCode == kKeyReturn) {
		inpKeybSetWaitRelease(true);
		doOptionsMenuAction(_optionsMenuSelection);
	} else if (keyCode == kKeyEscape) {
		inpKeybSetWaitRelease(true);
		// Escape acts like item 4: it returns to the game or goes back to the main menu.
		doOptionsMenuAction(4);
	}
}

void BrimlockEngine::doOptionsMenuAction(int8 item) {
	switch (item) {
	case 0:
	case 1:
		// Items 0 and 1 open the host's settings dialog unless the original_menus setting is on;
		// in that case they open the volume panel and the text and music panel.
		if (!originalMenus())
			openConfigDialog();
		else if (item == 0)
			loadVolumeMenu();
		else
			loadTextMusicMenu();
		break;
	case 2:
		loadDisplaySettingsMenu();
		break;
	case 3: {
		// The message is drawn and shown at once, and the 500 ms delay keeps it on screen; the
		// next updateMenu redraws the panel over it.
		_screen->drawAnimationElement(getMenuPanel(kMenuOptions), 0, kPanelX, kPanelY, 0);
		// These coordinates are screen coordinates, not menu coordinates, so they are not offset
		// by the panel origin.
		drawTextEx(165, 480, 90, 115, getGlobalText("MSGSOPT"));
		_screen->update();
		ConfMan.flushToDisk();
		g_system->delayMillis(500);
		break;
	}
	case 4:
		if (_optionsMenuFromGame)
			resumeGame();
		else
			_menuIndex = kMenuMain;
		break;
	default:
		break;
	}
}

bool BrimlockEngine::originalMenus() {
	// A missing key reads as false.
	return ConfMan.hasKey("original_menus") && ConfMan.getBool("original_menus");
}

void BrimlockEngine::openConfigDialog() {
	GUI::ConfigDialog dialog(ConfMan.getActiveDomainName(), nullptr);
	runDialog(dialog);
	// The settings the dialog may have changed are applied to the game and to sound once it
	// closes.
	applyGameSettings();
	syncSoundSettings();
}

// Element 1 is drawn twice, each time clipped to one half of the button, so the marker fits a
// button of any width. Example: x1 = 271, x2 = 362 gives mid = 316; the left copy shows in
// 268..316, and the right copy, placed at 369 minus cel 1's width, shows in 317..366. The clip is
// then reset to the full screen.
void BrimlockEngine::drawButtonHighlight(Screen *screen, AnimationResource *panel, int16 x1, int16 x2, int16 y) {
	if (panel->_elements.size() <= 1 || panel->_cels.size() <= 1)
		return;
	const int16 mid = (int16)((x1 + x2) / 2);
	screen->setClipRect(x1 - 3, 0, mid, 479);
	screen->drawAnimationElement(panel, 1, x1, y, 0);
	screen->setClipRect(mid + 1, 0, x2 + 4, 479);
	screen->drawAnimationElement(panel, 1, (int16)(x2 + 7 - panel->_cels[1]->_width), y, 0);
	screen->setClipRect(0, 0, 639, 479);
}

// ---- the message box ----

void BrimlockEngine::displayDialog(DialogType type, const Common::String &titleKey, const Common::String &messageKey,
                                   void (BrimlockEngine::*callback)()) {
	Common::Array<const char *> buttonKeys;
	// OK always comes first. IGNORE comes next only in the three-button type, and CANCEL is last
	// in both multi-button types, so a box has one to three buttons.
	buttonKeys.push_back("OK");
	if (type == kDialogOkIgnoreCancel)
		buttonKeys.push_back("IGNORE");
	if (type == kDialogOkCancel || type == kDialogOkIgnoreCancel)
		buttonKeys.push_back("CANCEL");
	_dialogMenuOpen = true;
	_dialogMenuSelection = 0;
	_dialogMenuCallback = callback;
	_dialogMenuTitle = getGlobalText(titleKey);
	const TextResource *texts = _resourceManager->get<TextResource>(_globalTextCacheSlot);
	_dialogMenuButtons.clear();
	for (const char *key : buttonKeys)
		_dialogMenuButtons.push_back(texts->getIndex(key) >= 0 ? getGlobalText(key) : Common::String(key));
	_dialogMenuLines.clear();
	const TextItem &message = texts->getText(messageKey);
	if (!message._pages.empty())
		for (uint i = 0; i < message._pages[0].size() && i < (uint)kDialogMenuLines; i++)
			_dialogMenuLines.push_back(message._pages[0][i]);
	// The message box panels must be numbered one after another by button count, starting at
	// kMenuMessageBox1 for one button.
	_dialogMenuPanel = kMenuMessageBox1 + (int32)_dialogMenuButtons.size() - 1;
	_dialogMenuPanelAnim = getMenuPanel((MenuPanel)_dialogMenuPanel);
}

void BrimlockEngine::updateDialogMenu(int16 x, int16 y) {
	_screen->drawAnimationElement(_dialogMenuPanelAnim, 0, x, y, 0);
	drawTextEx(x + kDialogTitleRect.x1, x + kDialogTitleRect.x2, y + kDialogTitleRect.y1, y + kDialogTitleRect.y2,
	           _dialogMenuTitle);
	// Centres the lines among the six slots. Example: two lines give first = (6 - 2) / 2 = 2, so
	// they use slots 2 and 3.
	const uint first = (kDialogMenuLines - _dialogMenuLines.size()) / 2;
	for (uint i = 0; i < _dialogMenuLines.size(); i++) {
		const MenuRect &r = kDialogMenuLineRects[first + i];
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, _dialogMenuLines[i]);
	}
	const MenuRect *buttons = kDialogMenuButtonRects[_dialogMenuButtons.size() - 1];
	for (uint i = 0; i < _dialogMenuButtons.size(); i++)
		drawTextEx(x + buttons[i].x1, x + buttons[i].x2, y + buttons[i].y1, y + buttons[i].y2, _dialogMenuButtons[i]);
	const MenuRect &selected = buttons[_dialogMenuSelection];
	// The selection marker always comes from the main menu panel and sits 4 pixels below the
	// button's top.
	drawButtonHighlight(_screen, getMenuPanel(kMenuMain), x + selected.x1, x + selected.x2, y + selected.y1 + 4);
}

void BrimlockEngine::handleDialogMenuInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	const int count = (int)_dialogMenuButtons.size();
	// Any left click is used up here. Only a click on a button closes the box, and only the first
	// button runs the action.
	if (buttons & kLeftButton) {
		inpMouseSetWaitRelease(true);
		const MenuRect *rects = kDialogMenuButtonRects[count - 1];
		for (int i = 0; i < count; i++) {
			if (rects[i].contains(_mouseX - kPanelX, _mouseY - kPanelY)) {
				_dialogMenuSelection = (int8)i;
				closeDialogMenu(i == 0);
				break;
			}
		}
		return;
	}
	if (!keyCode)
		return;
	inpKeybSetWaitRelease(true);
	switch (keyCode) {
	case kKeySpace:
	case kKeyReturn:
	case kKeyEnter:
		closeDialogMenu(_dialogMenuSelection == 0);
		break;
	case kKeyEscape:
		closeDialogMenu(false);
		break;
	case kKeyTab:
		// Tab wraps around; Left and Right stop at the ends.
		_dialogMenuSelection = (int8)((_dialogMenuSelection + 1) % count);
		break;
	case kKeyRight:
		if (_dialogMenuSelection < count - 1)
			_dialogMenuSelection++;
		break;
	case kKeyLeft:
		if (_dialogMenuSelection > 0)
			_dialogMenuSelection--;
		break;
	default:
		break;
	}
}

void BrimlockEngine::closeDialogMenu(bool runCallback) {
	// The flag is cleared before the action runs, so an action that opens another message box
	// leaves that box open.
	_dialogMenuOpen = false;
	if (runCallback && _dialogMenuCallback)
		(this->*_dialogMenuCallback)();
}

} // namespace Brimlock
