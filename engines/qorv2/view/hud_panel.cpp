// The generation-2 panel: a band below the game area with up to six pages,
// each a background picture and its buttons. Page 1 holds the verbs, the
// inventory grid and (above the band) the sentence line; page 2 the game menu
// with its save-slot list; page 4 the lines of a dialogue choice.

#include "common/debug.h"
#include "common/translation.h"
#include "gui/message.h"

#include "debug_channels.h"
#include "qorv2.h"
#include "sound/music.h"
#include "world.h"
#include "view/action_bar.h"
#include "view/view1.h"

namespace Qorv2 {

namespace {

// The base added to an object's index to name a held item in _interactionTarget2, and the highest
// first slot that save-list scrolling can reach.
constexpr uint16 kObjectTargetBase = 0x400;
constexpr uint16 kLastSaveSlot = 100;

Script::ScriptExecutor &executor() {
	return Script::ScriptExecutor::instance();
}

/** The button id that names cursor mode `mode` on page 1, or 0. */
uint16 verbButtonOfMode(uint32 mode) {
	// Use and use-inventory both light button 4; modes without a verb button give 0.
	switch (mode) {
	case Script::kMouseWalk:
		return 1;
	case Script::kMouseLook:
		return 2;
	case Script::kMouseTalk:
		return 3;
	case Script::kMouseUse:
	case Script::kMouseUseInventory:
		return 4;
	default:
		return 0;
	}
}

/** `text` shortened from the end while longer than one character and wider than `width`. */
Common::String fitText(Common::String text, int width, const GlyphTable &font) {
	// Stops at one character even if that character is still too wide.
	while (text.size() > 1 && Text::measureString(text, font) > width)
		text.deleteLastChar();
	return text;
}

/** `pattern` (a translated label) with its first "%d" replaced by `n`; no other mark is read. */
Common::String fillNumber(const Common::String &pattern, int n) {
	// For example, "Spielstand %d" with n = 5 gives "Spielstand 5"; a pattern without "%d" comes
	// back unchanged.
	Common::String out = pattern;
	const size_t at = out.find("%d");
	if (at != Common::String::npos)
		out = Common::String(out.c_str(), at) + Common::String::format("%d", n) + (out.c_str() + at + 2);
	return out;
}

// A zero panel field takes the fallback, such as 9 rows or a row height of 10.
uint16 orDefault(uint16 value, uint16 fallback) {
	return value ? value : fallback;
}

} // namespace

bool ActionBar::isInPanel(const Common::Point &pos) const {
	const Qorv2Engine *e = _view->_engine;
	// With a panel, page 0 means nothing is in the panel; without one, everything from row 200
	// down counts.
	if (e->hasPanel())
		return e->_panelPage && pos.y >= e->_panelTop;
	return pos.y >= 200;
}

const HudButton *ActionBar::findHudButtonAt(const Common::Point &pos, int *index) const {
	// Reset first, so callers see -1 on every miss.
	if (index)
		*index = -1;
	const Qorv2Engine *e = _view->_engine;
	if (!isInPanel(pos))
		return nullptr;
	for (uint i = 0; i < e->_hudButtons.size(); i++) {
		const HudButton &b = e->_hudButtons[i];
		if (b.page != e->_panelPage || !b.normalImage.hasPixels())
			continue;
		// Coordinates relative to the button inside the band. The box test always uses the normal
		// image's size, even when the active or hover image is hit.
		const Common::Point local((int16)(pos.x - b.x), (int16)(pos.y - e->_panelTop - b.y));
		if (local.x < 0 || local.y < 0 || local.x >= b.normalImage.width || local.y >= b.normalImage.height)
			continue;
		// The first button in list order whose images have a set pixel under the point wins.
		if (b.normalImage.pixelHit(local) || (b.activeImage.hasPixels() && b.activeImage.pixelHit(local)) ||
		    (b.hoverImage.hasPixels() && b.hoverImage.pixelHit(local))) {
			if (index)
				*index = (int)i;
			return &b;
		}
	}
	return nullptr;
}

// ---- drawing ---------------------------------------------------------------------

void ActionBar::drawNative(Graphics::ManagedSurface &s) {
	Qorv2Engine *e = _view->_engine;
	const uint16 page = e->_panelPage;
	if (!e->hasPanel() || !page)
		return;
	// Pages beyond kPanelPictures, or pages without a picture, get a black band that is marked
	// dirty instead.
	if (page <= Qorv2Engine::kPanelPictures && e->_pageHasBackground[page - 1]) {
		const Graphics::ManagedSurface &picture = e->_pageBackgrounds[page - 1];
		s.blitFrom(picture, Common::Rect(0, 0, picture.w, picture.h), Common::Point(0, e->_panelTop));
	} else {
		const Common::Rect band(0, e->_panelTop, s.w, e->_panelTop + e->_panelHeight);
		s.fillRect(band, 0);
		s.addDirtyRect(band);
	}
	const uint32 mode = executor()._cursorMode;
	for (const HudButton &b : e->_hudButtons) {
		if (b.page != page || !b.normalImage.hasPixels())
			continue;
		// A button is active when it was the last pressed, when it is the page-1 verb for the
		// cursor mode (the b.id test keeps id-0 buttons from matching verbless modes), or when it
		// is the page-2 save (mode 1) or load (mode 2) button.
		const bool active = _pressedButton == b.id || (page == 1 && b.id == verbButtonOfMode(mode) && b.id) ||
		                    (page == 2 && ((b.id == 0x1e && e->_saveLoadMode == 1) ||
		                                   (b.id == 0x1f && e->_saveLoadMode == 2)));
		const bool hovered = _hoveredButton == b.id;
		// Active uses the active image. Hovered uses the hover image, or else the active image.
		// Anything else, or a missing alternative, falls back to the normal image.
		const AnimFrame *image = &b.normalImage;
		if (active && b.activeImage.hasPixels())
			image = &b.activeImage;
		else if (hovered && b.hoverImage.hasPixels())
			image = &b.hoverImage;
		else if (hovered && b.activeImage.hasPixels())
			image = &b.activeImage;
		_view->drawSprite(b.x, (int16)(e->_panelTop + b.y), *image, s, false, false, 0, false);
	}
	const Text &text = e->_text;
	// Lists prefer the system font, while the sentence line prefers the dialogue font.
	const GlyphTable &listFont = text._systemFont.count ? text._systemFont : text._dialogueFont;
	if (page == 1) {
		drawPanelGrid(s);
		drawPanelSentenceLine(s);
	} else if (page == 2 && listFont.count) {
		drawSlotList(s, listFont);
	} else if (page == 4 && listFont.count && _view->_dialogueChoiceActive) {
		drawChoiceList(s, listFont);
	}
}

void ActionBar::drawPanelGrid(Graphics::ManagedSurface &s) {
	const Qorv2Engine *e = _view->_engine;
	GameObject *actor = GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
	// The current source is kept only when it is the main actor; otherwise the grid shows object
	// 1's items.
	if (_view->_inventorySource && _view->_inventorySource == actor)
		_view->setInventorySource(_view->_inventorySource);
	else
		_view->setInventorySource(GameObjects::getObjectByIndex(1));
	const uint columns = e->_panelGridColumns, cells = columns * e->_panelGridRows;
	// _firstInventoryItem is 1-based, with 0 treated as 1.
	const uint first = orDefault(e->_firstInventoryItem, 1) - 1;
	const int cw = e->_panelCellWidth, ch = e->_panelCellHeight;
	for (uint k = 0; k < cells && first + k < _view->_inventoryItems.size(); k++) {
		AnimFrame *icon = _view->getInventoryIcon(_view->_inventoryItems[first + k]);
		if (!icon)
			continue;
		// Centres each icon in its cell; with 4 columns, k = 5 falls in column 1, row 1.
		const int x = e->_panelGridX + cw * (int)(k % columns) + cw / 2 - icon->width / 2;
		const int y = e->_panelTop + e->_panelGridY + ch * (int)(k / columns) + ch / 2 - icon->height / 2;
		_view->drawSprite((int16)x, (int16)y, *icon, s, false, false, 0, false);
		// Each icon from getInventoryIcon is deleted right after it is drawn.
		delete icon;
	}
}

void ActionBar::drawPanelSentenceLine(Graphics::ManagedSurface &s) {
	const Qorv2Engine *e = _view->_engine;
	const Text &text = e->_text;
	const GlyphTable *font = text._dialogueFont.count ? &text._dialogueFont
	                         : text._systemFont.count ? &text._systemFont
	                                                  : nullptr;
	if (!font)
		return;
	const bool gen2 = e->_dataGeneration == 2;
	// The line is trimmed to 624 of 640 pixels for generation 2 (304 of 320 otherwise), centred,
	// and placed 2 pixels above the band, with a line height of 12 when the font gives none.
	const Common::String line = fitText(buildSentenceLine(), gen2 ? 624 : 304, *font);
	const int h = text._dialogueFont.lineHeight ? text._dialogueFont.lineHeight : 12;
	const int x = MAX(0, ((gen2 ? 640 : 320) - Text::measureString(line, *font)) / 2);
	const int y = MAX(0, e->_panelTop - h - 2);
	_view->renderStringWithFontTo(x, y, line, font->glyphs, font->count, s, false);
}

void ActionBar::drawSlotList(Graphics::ManagedSurface &s, const GlyphTable &font) {
	Qorv2Engine *e = _view->_engine;
	// Filled on demand when empty.
	if (e->_saveSlotNames.empty())
		refreshSaveSlotNames();
	const int width = orDefault(e->_slotListWidth, 212), rowHeight = orDefault(e->_slotListRowHeight, 10);
	const uint rows = orDefault(e->_slotListRows, 9);
	for (uint r = 0; r < rows && r < e->_saveSlotNames.size(); r++)
		_view->renderStringWithFontTo(e->_slotListX, e->_panelTop + e->_slotListY + (int)r * rowHeight,
		                              fitText(e->_saveSlotNames[r], width, font), font.glyphs, font.count, s, false);
}

void ActionBar::drawChoiceList(Graphics::ManagedSurface &s, const GlyphTable &font) {
	const Qorv2Engine *e = _view->_engine;
	const int rowHeight = orDefault(e->_slotListRowHeight, 10);
	const Common::Array<Common::String> &lines = _view->_stringBoxLines;
	// n counts lines across all choices, so each line gets its own row; drawing stops when
	// _stringBoxLines runs out.
	uint n = 0;
	for (uint16 count : _view->_choiceLineCounts)
		for (uint16 l = 0; l < count && n < lines.size(); l++, n++)
			_view->renderStringWithFontTo(e->_choiceListX, e->_panelTop + e->_choiceListY + (int)n * rowHeight,
			                              lines[n], font.glyphs, font.count, s, false);
}

// ---- presses -------------------------------------------------------------------------

bool ActionBar::handleClickNative(const Common::Point &pos) {
	const Qorv2Engine *e = _view->_engine;
	if (!isInPanel(pos))
		return false;
	const int ly = pos.y - e->_panelTop;
	// Page-specific areas are tried before the buttons; the slot list responds only once a save or
	// load mode is chosen.
	if (e->_panelPage == 1 && clickPanelGrid(pos, ly))
		return true;
	if (e->_panelPage == 2 && e->_saveLoadMode && clickSlotList(pos, ly))
		return true;
	if (e->_panelPage == 4 && _view->_dialogueChoiceActive && clickChoiceList(pos, ly))
		return true;
	const HudButton *button = findHudButtonAt(pos);
	// A press anywhere in the panel is consumed, even when it hits no button.
	if (!button)
		return true;
	_pressedButton = button->id;
	// After a restart (false), the cursor update and redraw are skipped.
	if (pressHudButton(button->id)) {
		_view->updateCursor(nullptr);
		_view->redraw();
	}
	return true;
}

bool ActionBar::clickPanelGrid(const Common::Point &pos, int ly) {
	Qorv2Engine *e = _view->_engine;
	const int cw = e->_panelCellWidth, ch = e->_panelCellHeight;
	const int columns = e->_panelGridColumns, rows = e->_panelGridRows;
	if (!cw || !ch || pos.x < e->_panelGridX || pos.x >= e->_panelGridX + cw * columns || ly < e->_panelGridY ||
	    ly >= e->_panelGridY + ch * rows)
		return false;
	// Example: first item 1, 4 columns, 30x20 cells and the grid at x 10, y 5. A press at x 75, ly
	// 30 gives row 25/20 = 1, so 4, plus column 65/30 = 2, so index 6.
	const uint index = orDefault(e->_firstInventoryItem, 1) - 1 + (uint)((ly - e->_panelGridY) / ch * columns) +
	                   (uint)((pos.x - e->_panelGridX) / cw);
	if (index >= _view->_inventoryItems.size())
		return false;
	GameObject *item = _view->_inventoryItems[index];
	Script::ScriptExecutor &x = executor();
	switch (x._cursorMode) {
	// Look, talk and use run the scripts once with the item as the first target, then clear that
	// target.
	case Script::kMouseTalk:
	case Script::kMouseLook:
	case Script::kMouseUse:
		x._interactionTarget1 = item->index;
		x.run(false);
		x._interactionTarget1 = 0;
		break;
	case Script::kMouseWalk:
	case Script::kMouseUseInventory:
		// The held item is named by its object number, as everywhere else an
		// item goes on the cursor; its place in the grid names nothing the scripts know.
		_view->_inventorySelection = item;
		x._interactionTarget2 = (uint16)(kObjectTargetBase + item->index);
		e->setCursorMode(Script::kMouseUseInventory);
		_view->setUseInventoryCursorImage(item);
		_view->updateCursor(nullptr);
		break;
	default:
		break;
	}
	_view->redraw();
	return true;
}

bool ActionBar::clickSlotList(const Common::Point &pos, int ly) {
	Qorv2Engine *e = _view->_engine;
	const int width = orDefault(e->_slotListWidth, 212), rowHeight = orDefault(e->_slotListRowHeight, 10);
	const int rows = orDefault(e->_slotListRows, 9);
	if (pos.x < e->_slotListX || pos.x >= e->_slotListX + width || ly < e->_slotListY ||
	    ly >= e->_slotListY + rowHeight * rows)
		return false;
	// Example: _firstSaveSlot 10 and row 2 give slot 11, whose default description shows 12.
	const uint row = (uint)((ly - e->_slotListY) / rowHeight);
	const int slot = (int)row + orDefault(e->_firstSaveSlot, 1) - 1;
	// Mode 2 loads. Otherwise the slot is saved under its existing name, unless that name is empty
	// or is the "---" placeholder from refreshSaveSlotNames.
	if (e->_saveLoadMode == 2) {
		e->loadGameState(slot);
	} else {
		Common::String description = fillNumber(e->translateUiLabel("Spielstand %d"), slot + 1);
		if (row < e->_saveSlotNames.size() && !e->_saveSlotNames[row].empty() &&
		    !e->_saveSlotNames[row].hasPrefix("---"))
			description = e->_saveSlotNames[row];
		e->saveGameState(slot, description, false);
		refreshSaveSlotNames();
	}
	_view->redraw();
	return true;
}

bool ActionBar::clickChoiceList(const Common::Point &pos, int ly) {
	const Qorv2Engine *e = _view->_engine;
	const int rowHeight = orDefault(e->_slotListRowHeight, 10);
	uint total = 0;
	for (uint16 count : _view->_choiceLineCounts)
		total += count;
	// Only the left edge is checked horizontally; rows are checked against the total line count.
	if (!total || pos.x < e->_choiceListX || ly < e->_choiceListY || ly >= e->_choiceListY + rowHeight * (int)total)
		return false;
	uint line = (uint)((ly - e->_choiceListY) / rowHeight), choice = 0;
	while (line >= _view->_choiceLineCounts[choice])
		line -= _view->_choiceLineCounts[choice++];
	// The choice list is closed before the choice runs.
	_view->_dialogueChoiceActive = false;
	_view->triggerDialogueChoice(choice + 1);
	_view->redraw();
	return true;
}

bool ActionBar::pressHudButton(uint16 id) {
	Qorv2Engine *e = _view->_engine;
	Script::ScriptExecutor &x = executor();
	// Buttons 0x14/0x15 step one item; 0x16/0x17 step one grid page.
	const uint16 gridStep = (uint16)(id == 0x14 || id == 0x15 ? 1 : e->_panelGridColumns * e->_panelGridRows);
	const uint16 rows = orDefault(e->_slotListRows, 9);
	switch (id) {
	case 1:
		e->setCursorMode(Script::kMouseWalk);
		_view->_inventorySelection = nullptr;
		x._interactionTarget2 = 0;
		break;
	case 2:
		e->setCursorMode(Script::kMouseLook);
		break;
	case 3:
		e->setCursorMode(Script::kMouseTalk);
		break;
	case 4:
		e->setCursorMode(Script::kMouseUse);
		break;
	case 0x14:
	case 0x16:
		// Scrolling back never goes below item 1.
		e->_firstInventoryItem = gridStep < e->_firstInventoryItem ? (uint16)(e->_firstInventoryItem - gridStep) : 1;
		break;
	case 0x15:
	case 0x17: {
		const uint count = _view->_inventoryItems.size();
		// The limit is the last first-item that still fills a page. For example, 10 items with a
		// step of 8 give a limit of 3, so 1 + 8 = 9 clamps to 3. With no more items than the step,
		// it stays 1.
		const uint limit = count <= gridStep ? 1 : count + 1 - gridStep;
		e->_firstInventoryItem = (uint16)MAX<uint>(1, MIN<uint>(e->_firstInventoryItem + gridStep, limit));
		break;
	}
	case 0x1e:
	case 0x1f:
		// 0x1e selects save mode (1) and 0x1f selects load mode (2), matching clickSlotList.
		e->_saveLoadMode = id == 0x1e ? 1 : 2;
		refreshSaveSlotNames();
		break;
	case 0x20:
		e->softRestart();
		// False tells handleClickNative to skip the cursor update and the redraw.
		return false;
	case 0x21: {
		GUI::MessageDialog dialog(_("Quit the game?"), _("Quit"), _("Cancel"));
		// Quits only when the first button, Quit, is chosen.
		if (e->runDialog(dialog) == 0)
			Engine::quitGame();
		break;
	}
	case 0x2a:
		// Scrolls the list by one screen of rows, staying between slot 1 and kLastSaveSlot.
		e->_firstSaveSlot = rows < e->_firstSaveSlot ? (uint16)(e->_firstSaveSlot - rows) : 1;
		refreshSaveSlotNames();
		break;
	case 0x2b:
		e->_firstSaveSlot = (uint16)MIN<uint>(e->_firstSaveSlot + rows, kLastSaveSlot);
		refreshSaveSlotNames();
		break;
	case 0x32:
		// 0x32 returns to page 1 and restores the cursor mode that 0x33 stored when it opened page
		// 2 at slot 1 with no save or load mode.
		e->_panelPage = 1;
		e->_saveLoadMode = 0;
		e->setCursorMode((Script::MouseMode)e->_savedCursorMode);
		break;
	case 0x33:
		e->_savedCursorMode = x._cursorMode;
		e->_saveLoadMode = 0;
		e->_firstSaveSlot = 1;
		e->_panelPage = 2;
		refreshSaveSlotNames();
		e->setCursorMode(Script::kMousePanelCursor);
		break;
	case 0x3c:
	case 0x3d:
		// Each pair switches on and off; switching off also stops what is playing.
		x._musicEnabled = id == 0x3c;
		if (!x._musicEnabled)
			e->music().stopMusic();
		break;
	case 0x3e:
	case 0x3f:
		x._soundEnabled = id == 0x3e;
		if (!x._soundEnabled)
			e->stopSample();
		break;
	case 0x40:
	case 0x41:
		x._talkFlag = id == 0x40;
		break;
	case 0x42:
	case 0x43:
	case 0x44:
	case 0x45:
		// 0x42 to 0x45 give options 1 to 4.
		e->_panelOption = (uint16)(id - 0x41);
		break;
	default:
		debugC(1, kDebugScript, "ActionBar: unhandled button id=0x%x menu=%u", id, e->_panelPage);
		break;
	}
	return true;
}

void ActionBar::refreshSaveSlotNames() {
	Qorv2Engine *e = _view->_engine;
	e->_saveSlotNames.clear();
	const uint rows = orDefault(e->_slotListRows, 9);
	// Slot numbers are 0-based, while the labels show them 1-based.
	const int first = e->_firstSaveSlot ? e->_firstSaveSlot - 1 : 0;
	for (uint r = 0; r < rows; r++) {
		const int slot = first + (int)r;
		Common::String name;
		if (e->hasMetaEngine()) {
			const SaveStateDescriptor d = e->getMetaEngine().querySaveMetaInfos(e->getTargetName().c_str(), slot);
			if (d.getSaveSlot() != -1)
				name = d.getDescription().encode(Common::kDos850);
		}
		if (name.empty())
			name = fillNumber(e->translateUiLabel("--- Platz %d ---"), slot + 1);
		e->_saveSlotNames.push_back(name);
	}
}

} // namespace Qorv2
