// The panels of the game view: the 3 x 3 main menu, the inventory panel of
// the actor and of containers, and the game's own save and load panel.

#include "common/config-manager.h"
#include "common/endian.h"
#include "common/textconsole.h"
#include "engine/metaengine.h"
#include "engine/savestate.h"

#include "character.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/action_bar.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {

namespace {

// Added to an object's index to form interaction target and owner values, so object 5 becomes
// 0x405.
constexpr uint16 kObjectTargetBase = 0x400;

Script::ScriptExecutor &executor() {
	return Script::ScriptExecutor::instance();
}

GameObject *currentActor() {
	return GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
}

} // namespace

// Returns the index of the first rectangle containing p, or -1 when none does; where rectangles
// overlap, the earlier one wins.
int hitRect(const Common::Rect *rects, uint count, const Common::Point &p) {
	for (uint i = 0; i < count; i++)
		if (rects[i].contains(p))
			return (int)i;
	return -1;
}

// ---- the main menu ---------------------------------------------------------------

namespace {

/** The largest size among interface images 1 to 9. */
Common::Point menuImageSize(const Common::Array<AnimFrame> &images) {
	// Stays (0,0) with no images; indices past the array's end are skipped.
	Common::Point size;
	for (uint i = 0; i < 9 && i < images.size(); i++) {
		size.x = MAX<int16>(size.x, (int16)images[i].width);
		size.y = MAX<int16>(size.y, (int16)images[i].height);
	}
	return size;
}

} // namespace

// The mode before opening is saved for closeMainMenu. The menu is three buttons square plus
// margins: with 20x20 images s = 3*26+16 = 94. It is centred on pos, kept at or right of 0, and
// pulled back to end before the far edge, so on a 320-wide screen a click at x 300 gives left 225.
void View1::openMainMenu(const Common::Point &pos) {
	_savedCursorMode = executor()._cursorMode;
	_engine->setCursorMode(Script::kMousePanelCursor);
	_pressedPanelButton = 0;
	const Common::Point image = menuImageSize(_engine->_cursorImages);
	const int s = 3 * (image.x + 6) + 16, t = 3 * (image.y + 6) + 16;
	const int width = _engine->screenWidth(), height = _engine->screenHeight();
	int left = MAX(0, pos.x - s / 2), top = MAX(0, pos.y - t / 2);
	if (left + s >= width)
		left = width - s - 1;
	if (top + t >= height)
		top = height - t - 1;
	_mainMenuRect = Common::Rect((int16)left, (int16)top, (int16)(left + s), (int16)(top + t));
	_panelState = kUiPanelMainMenu;
	layoutActionBarButtons();
	redraw();
}

// Restores the mode saved on opening, or the verb picked in the menu.
void View1::closeMainMenu() {
	_panelState = kUiPanelNone;
	_pressedPanelButton = 0;
	_releaseGuard = false;
	_engine->setCursorMode(_savedCursorMode);
	redraw();
}

void View1::openScriptActionBar(const Common::Point &pos, Script::MouseMode mode) {
	// Does nothing while any panel is open or the persistent action bar is shown.
	if (_panelState != kUiPanelNone || hasPersistentActionBar())
		return;
	openMainMenu(pos);
	// openMainMenu set the panel cursor; the script's mode replaces it, while _savedCursorMode
	// still holds the mode from before.
	_engine->setCursorMode(mode);
	updateCursor(nullptr);
}

void View1::closeScriptActionBar() {
	// Unlike closeMainMenu, this leaves the cursor mode as the script set it.
	if (_panelState != kUiPanelMainMenu)
		return;
	_panelState = kUiPanelNone;
	_pressedPanelButton = 0;
	_releaseGuard = false;
	redraw();
}

// Button i sits in column i%3 and row i/3, with a pitch of image size plus 10 and a frame of image
// size plus 6; 20x20 images give 26 px buttons at offsets 4, 34 and 64.
void View1::layoutActionBarButtons() {
	const Common::Point image = menuImageSize(_engine->_cursorImages);
	_mainMenuButtonRects.clear();
	for (int i = 0; i < 9; i++) {
		const int x = _mainMenuRect.left + 4 + (image.x + 10) * (i % 3);
		const int y = _mainMenuRect.top + 4 + (image.y + 10) * (i / 3);
		_mainMenuButtonRects.push_back(
		    Common::Rect((int16)x, (int16)y, (int16)(x + image.x + 6), (int16)(y + image.y + 6)));
	}
}

void View1::drawMainMenu(Graphics::ManagedSurface &s) {
	// Redone on every draw so the rectangles used for hit testing follow _mainMenuRect.
	layoutActionBarButtons();
	const Common::Point pos(_mainMenuRect.left, _mainMenuRect.top);
	const Common::Point size(_mainMenuRect.width(), _mainMenuRect.height());
	drawBorderSide(Common::Point(pos.x - 1, pos.y - 1), Common::Point(size.x + 1, size.y + 1), s);
	drawNinePatchBorder(pos, size, kBorderRaised, false, false, s);
	const Common::Array<AnimFrame> &images = _engine->_cursorImages;
	for (uint i = 0; i < 9 && i < images.size(); i++) {
		const Common::Rect &r = _mainMenuButtonRects[i];
		// _pressedPanelButton is 1-based, with 0 for none; the pressed button's border sinks and
		// its image shifts one pixel through the bool added to its coordinates.
		const bool pressed = _pressedPanelButton == i + 1;
		drawNinePatchBorder(Common::Point(r.left, r.top), Common::Point(r.width(), r.height()),
		                    pressed ? kBorderPressed : kBorderRaised, false, false, s);
		const AnimFrame &image = images[i];
		drawSprite((int16)(r.left + (r.width() - image.width) / 2 + pressed),
		           (int16)(r.top + (r.height() - image.height) / 2 + pressed), image, s, false, false, 0, false);
	}
}

bool View1::handleActionBarClick(const Common::Point &pos) {
	// While a button is held, every click is swallowed.
	if (_pressedPanelButton)
		return true;
	const int button = hitRect(_mainMenuButtonRects.data(), _mainMenuButtonRects.size(), pos);
	if (button < 0)
		return true;
	_pressedPanelButton = (uint16)(button + 1);
	static const Script::MouseMode kVerbs[4] = {Script::kMouseTalk, Script::kMouseLook, Script::kMouseUse,
	                                            Script::kMouseWalk};
	// Buttons 0 to 3 pick a verb and also store it as the mode closeMainMenu restores.
	if (button < 4) {
		_savedCursorMode = kVerbs[button];
		_engine->setCursorMode(kVerbs[button]);
	} else if (button == 4) {
		_pendingPanelRequest = 1;
	} else if (button == 5 && _inventorySelection) {
		_savedCursorMode = Script::kMouseUseInventory;
		executor()._interactionTarget2 = (uint16)(kObjectTargetBase + _inventorySelection->index);
		_engine->setCursorMode(Script::kMouseUseInventory);
	} else if (button == 6) {
		_mapRequested = true;
		// Leaving the map restores _savedCursorMode, so the scene comes back with the Walk cursor.
		_savedCursorMode = Script::kMouseWalk;
	} else if (button == 7) {
		_pendingPanelRequest = 3;
		// Unless the config flag read here is set, the engine's menu dialog also opens.
		if (!ConfMan.getBool("original_menus"))
			_engine->openMainMenuDialog();
	}
	updateCursor(nullptr);
	redraw();
	return true;
}

// ---- the inventory panel ---------------------------------------------------------------

AnimFrame *View1::getInventoryIcon(const GameObject *object) const {
	if (!object)
		return nullptr;
	// The icon lives in animation slot 19; an object without that slot has no inventory icon.
	if (object->animSlotBlobs.size() < 20 || object->animSlotBlobs[19].empty()) {
		warning("GetInventoryIcon: no icon blob for object %u", object->index);
		return nullptr;
	}
	// The frame is located in a copy of the blob.
	Common::Array<byte> blob = object->animSlotBlobs[19];
	const uint offset = BackgroundAnimationBlob::advanceAnimFrame(blob, false, 1);
	// An offset of 0 means no frame. A frame has a 10-byte header with little-endian width at +6
	// and height at +8, then width*height pixel bytes, so a 16x16 icon needs offset+266 bytes.
	if (!offset || (uint64)offset + 10 > blob.size())
		return nullptr;
	const uint16 width = READ_LE_UINT16(blob.data() + offset + 6);
	const uint16 height = READ_LE_UINT16(blob.data() + offset + 8);
	if ((uint64)offset + 10 + (uint64)width * height > blob.size())
		return nullptr;
	// The caller owns the returned frame and must delete it, as each caller here does.
	AnimFrame *icon = new AnimFrame();
	icon->width = width;
	icon->height = height;
	icon->pixels.resize((uint32)width * height);
	for (uint32 i = 0; i < icon->pixels.size(); i++)
		icon->pixels[i] = blob[offset + 10 + i];
	return icon;
}

void View1::setUseInventoryCursorImage(const GameObject *item) {
	Common::Array<AnimFrame> &images = _engine->_cursorImages;
	// Slot 22 is the image updateCursor shows for cursor mode 23; with 22 or fewer images nothing
	// changes.
	if (images.size() <= 22)
		return;
	if (AnimFrame *icon = getInventoryIcon(item)) {
		images[22] = *icon;
		delete icon;
	}
}

GameObject *View1::getClickedInventoryItem(const Common::Point &p) const {
	// Tests the ten visible cells, five per row with 4 px gaps, using the grid origin and cell
	// size stored by the last drawInventory; with _inventoryScroll 5, the third cell returns the
	// item at index 7.
	for (uint k = 0; k < 10 && _inventoryScroll + k < _inventoryItems.size(); k++) {
		const int x = _inventoryGridX + (k % 5) * (_inventoryCellWidth + 4);
		const int y = _inventoryGridY + (k / 5) * (_inventoryCellHeight + 4);
		if (p.x >= x && p.x < x + _inventoryCellWidth && p.y >= y && p.y < y + _inventoryCellHeight)
			return _inventoryItems[_inventoryScroll + k];
	}
	return nullptr;
}

void View1::transferInventoryItem(GameObject *item, GameObject *newHolder) {
	// Every entry equal to item is removed; i-- keeps the element after a removal from being
	// skipped.
	for (uint i = 0; i < _inventoryItems.size(); i++)
		if (_inventoryItems[i] == item)
			_inventoryItems.remove_at(i--);
	// The new owner is the holder's index plus kObjectTargetBase.
	item->owner = (uint16)(kObjectTargetBase + newHolder->index);
	if (_actionBar && hasPersistentActionBar())
		_actionBar->syncInventory();
}

void View1::closeInventory() {
	if (_panelState != kUiPanelInventory && _panelState != kUiPanelContainer)
		return;
	Script::ScriptExecutor &x = executor();
	const bool container = _panelState == kUiPanelContainer;
	_panelState = kUiPanelNone;
	_inventoryScroll = 0;
	_inventorySelection = nullptr;
	x._itemTaken = x._itemGiven = false;
	GameObject *protagonist = GameObjects::getObjectByIndex(1);
	// A panel showing anyone but the current actor goes back to the protagonist, object 1.
	if (!_inventorySource || _inventorySource != currentActor())
		setInventorySource(protagonist);
	_engine->setCursorMode(_savedCursorMode);
	updateCursor(nullptr);
	// A container panel then switches to the return mode the script stored, clears the script's
	// holder and resumes the script that opened it.
	if (container) {
		_engine->setCursorMode(x._inventoryReturnMode);
		updateCursor(nullptr);
		setInventorySource(protagonist);
		x._inventoryOpenedByScript = false;
		x._inventoryHolder = 0;
		x.restoreOpenInventoryScriptContext();
		x.run(false);
	}
	redraw();
}

void View1::drawInventory(Graphics::ManagedSurface &s) {
	const bool own = _inventorySource && _inventorySource == currentActor();
	// The actor's own panel takes the first list, containers the second.
	const uint16 *icons = own ? _engine->_actionBarInventoryIcons : _engine->_inventoryPanelIcons;
	const Common::Array<AnimFrame> &images = _engine->_cursorImages;
	const auto image = [&](uint position) -> const AnimFrame * {
		const uint n = icons[position];
		// Icon numbers are 1-based image numbers; 0 or a number past the images gives no picture.
		return n >= 1 && n <= images.size() ? &images[n - 1] : nullptr;
	};
	int bw = 0, bh = 0;
	for (uint i = 0; i < 6; i++)
		if (const AnimFrame *f = image(i)) {
			bw = MAX<int>(bw, f->width);
			bh = MAX<int>(bh, f->height);
		}
	const int buttonCellW = bw + 6, buttonCellH = bh + 6, buttonRowWidth = 6 * (bw + 6) + 28,
	          buttonRowHeight = bh + 22;
	// Item cells are at least 32x32 and grow to the largest icon; sizes outside 1 to 249 are
	// ignored.
	int iw = 32, ih = 32;
	for (const GameObject *item : _inventoryItems) {
		AnimFrame *icon = getInventoryIcon(item);
		if (icon && icon->width >= 1 && icon->width <= 249)
			iw = MAX<int>(iw, icon->width);
		if (icon && icon->height >= 1 && icon->height <= 249)
			ih = MAX<int>(ih, icon->height);
		delete icon;
	}
	const int cellW = iw + 6, cellH = ih + 6;
	// With 32x32 icons and 16x16 button images: cells 38x38, item area 222x84, button row 160 wide
	// and 38 high, so the panel is 222x122, centred on the surface.
	const int areaWidth = 5 * iw + 62, areaHeight = 2 * (ih + 10);
	const int height = areaHeight + buttonRowHeight, width = MAX(areaWidth, buttonRowWidth);
	const int W = s.w, H = s.h;
	const int left = W / 2 - width / 2, top = H / 2 - height / 2;
	Graphics::ManagedSurface copy;
	// The untouched surface is kept so the grid backdrop below can be darkened from the pixels as
	// they were before the borders were drawn.
	copy.copyFrom(s);
	drawBorderSide(Common::Point((int16)left, (int16)top), Common::Point((int16)width, (int16)height), s);
	drawNinePatchBorder(Common::Point((int16)left, (int16)top), Common::Point((int16)width, (int16)height),
	                    kBorderRaised, false, false, s);
	int x = W / 2 - 10 - 3 * buttonCellW;
	const int y = top + height - 10 - bh;
	for (uint i = 0; i < 6; i++, x += buttonCellW + 4) {
		// With the persistent action bar, button 4 is left out of panels that are not the actor's
		// own; x still advances, so the other buttons keep their places.
		if (i == 4 && hasPersistentActionBar() && !own)
			continue;
		const Common::Rect cell((int16)x, (int16)y, (int16)(x + buttonCellW), (int16)(y + buttonCellH));
		// A held button keeps its raised frame; only its action shows the press.
		drawNinePatchBorder(Common::Point(cell.left, cell.top), Common::Point((int16)buttonCellW, (int16)buttonCellH),
		                    kBorderRaised, false, false, s);
		if (const AnimFrame *f = image(i))
			drawSprite((int16)(x + buttonCellW / 2 - f->width / 2), (int16)(y + buttonCellH / 2 - f->height / 2), *f,
			           s, false, false, 0, false);
		// Stored for handleInventoryClick, which indexes these rectangles by button number.
		_inventoryButtonRects[i] = cell;
	}
	const int x0 = W / 2 - (5 * cellW + 24) / 2;
	const Common::Array<byte> &dark = _engine->_darkColourTable;
	for (int py = top + 5; py <= top + 4 + 2 * (cellH + 5) && py < H; py++)
		for (int px = x0 + 1; px <= x0 + 5 * cellW + 22 && px < W; px++) {
			if (px < 0 || py < 0)
				continue;
			// Each pixel under the grid is mapped through _darkColourTable; colours past the
			// table's end stay as they were.
			const byte c = *(const byte *)copy.getBasePtr(px, py);
			*(byte *)s.getBasePtr(px, py) = c < dark.size() ? dark[c] : c;
		}
	drawNinePatchBorder(Common::Point((int16)x0, (int16)(top + 4)),
	                    Common::Point((int16)(5 * cellW + 24), (int16)(2 * (cellH + 6))), kBorderPressed, false, false,
	                    s);
	// Clamped at 0 so the unsigned grid origin used by getClickedInventoryItem stays valid when
	// the panel overhangs the surface.
	_inventoryGridX = (uint16)MAX(x0 + 4, 0);
	_inventoryGridY = (uint16)MAX(top + 8, 0);
	_inventoryCellWidth = (uint16)cellW;
	_inventoryCellHeight = (uint16)cellH;
	for (uint k = 0; k < 10 && _inventoryScroll + k < _inventoryItems.size(); k++) {
		// Icons are decoded again on each draw and freed after drawing.
		AnimFrame *icon = getInventoryIcon(_inventoryItems[_inventoryScroll + k]);
		if (!icon)
			continue;
		const int cx = _inventoryGridX + (k % 5) * (cellW + 4), cy = _inventoryGridY + (k / 5) * (cellH + 4);
		drawSprite((int16)(cx + (cellW - icon->width) / 2), (int16)(cy + (cellH - icon->height) / 2), *icon, s, false,
		           false, 0, false);
		delete icon;
	}
}

bool View1::handleInventoryClick(const Common::Point &pos, bool container) {
	Script::ScriptExecutor &x = executor();
	// Clicks are ignored while a button is held.
	if (_pressedPanelButton)
		return true;
	GameObject *protagonist = GameObjects::getObjectByIndex(1);
	// Button 0 sets Look, 1 sets Use, 2 and 3 scroll by a row of five, 4 gives or takes the
	// selected item, and 5 sets the interaction targets.
	const int button = hitRect(_inventoryButtonRects, 6, pos);
	if (button >= 0) {
		_pressedPanelButton = (uint16)(button + 1);
		switch (button) {
		case 0:
		case 1:
			_engine->setCursorMode(button == 0 ? Script::kMouseLook : Script::kMouseUse);
			updateCursor(nullptr);
			break;
		case 2:
			// Scroll moves in steps of 5, so the nonzero test keeps it from going below 0.
			if (_inventoryScroll)
				_inventoryScroll -= 5;
			break;
		case 3:
			// Scrolls only when the visible page is full: with 10 items at scroll 0, 9 < 10, so
			// the view moves on to show items 5 to 9.
			if (_inventoryScroll + 9u < _inventoryItems.size())
				_inventoryScroll += 5;
			break;
		case 4: {
			// Needs an item picked with the Use verb.
			if (x._cursorMode != Script::kMouseUseInventory || !_inventorySelection)
				break;
			GameObject *to = nullptr;
			if (!container && _inventorySource == currentActor()) {
				// From the actor's own panel, the item goes to the first object owned by the
				// current scene, without bit 0x8000 in its owner, that has an inventory icon; from
				// any other panel it goes to the protagonist.
				for (GameObject *o : GameObjects::instance().objects)
					if (!to && o && !(o->owner & 0x8000) && o->owner == Scenes::instance().currentScene &&
					    o->animSlotBlobs.size() >= 20 && !o->animSlotBlobs[19].empty())
						to = o;
				if (to)
					x._itemGiven = true;
			} else if (protagonist) {
				to = protagonist;
				x._itemTaken = true;
			}
			if (!to)
				break;
			transferInventoryItem(_inventorySelection, to);
			_inventorySelection = nullptr;
			_engine->setCursorMode(Script::kMouseUse);
			updateCursor(nullptr);
			// Setting the same source again rebuilds the shown list after the transfer.
			setInventorySource(_inventorySource);
			break;
		}
		default:
			// In the actor's own panel a selected item stays as the second target; otherwise a
			// saved Use-with-item mode falls back to plain Use.
			if (!container) {
				if (x._cursorMode == Script::kMouseUseInventory && _inventorySelection) {
					_savedCursorMode = Script::kMouseUseInventory;
					x._interactionTarget2 = (uint16)(kObjectTargetBase + _inventorySelection->index);
				} else {
					if (_savedCursorMode == Script::kMouseUseInventory)
						_savedCursorMode = Script::kMouseUse;
					x._interactionTarget2 = 0;
				}
			} else {
				x._interactionTarget2 = 0;
			}
			x._interactionTarget1 = 0;
			break;
		}
		redraw();
		return true;
	}
	GameObject *item = getClickedInventoryItem(pos);
	if (!item)
		return true;
	bool interact = false;
	// What an item click does depends on the mode: Look examines it, Use selects it and turns the
	// cursor into its icon, and Use-with-item in the actor's own panel pairs the selection with
	// the clicked item.
	switch (x._cursorMode) {
	case Script::kMouseLook:
		x._interactionTarget1 = (uint16)(kObjectTargetBase + item->index);
		x._interactionTarget2 = 0;
		interact = true;
		break;
	case Script::kMouseUse:
		_inventorySelection = item;
		x._interactionTarget1 = (uint16)(kObjectTargetBase + item->index);
		setUseInventoryCursorImage(item);
		_engine->setCursorMode(Script::kMouseUseInventory);
		updateCursor(nullptr);
		if (container && _actionBar && hasPersistentActionBar())
			_actionBar->syncInventory();
		break;
	case Script::kMouseUseInventory:
		if (!container && _inventorySelection) {
			x._interactionTarget1 = (uint16)(kObjectTargetBase + _inventorySelection->index);
			x._interactionTarget2 = (uint16)(kObjectTargetBase + item->index);
			interact = true;
		}
		break;
	default:
		break;
	}
	if (interact) {
		// An interaction marks button 5 pressed with request 1 and the release guard, then runs
		// the script at once and clears the request.
		_pendingPanelRequest = 1;
		_pressedPanelButton = 5;
		_releaseGuard = true;
		redraw();
		if (_pendingPanelRequest && _pressedPanelButton != 6) {
			x.run(false);
			_pendingPanelRequest = 0;
		}
	}
	redraw();
	return true;
}

// States other than these three still consume the click.
bool View1::handlePanelClick(const Common::Point &pos) {
	switch (_panelState) {
	case kUiPanelMainMenu:
		return handleActionBarClick(pos);
	case kUiPanelInventory:
		return handleInventoryClick(pos, false);
	case kUiPanelContainer:
		return handleInventoryClick(pos, true);
	default:
		return true;
	}
}

// ---- the game's own save and load panel ---------------------------------------------------

namespace {

/** The images of buttons 1 to 7 (1-based image numbers). */
const uint16 kSaveLoadImages[7] = {15, 14, 27, 29, 16, 17, 9};

// An image is usable when its number is in range and it has both pixels and a nonzero width.
const AnimFrame *usableImage(const Common::Array<AnimFrame> &images, uint16 n) {
	if (n < 1 || n > images.size())
		return nullptr;
	const AnimFrame &f = images[n - 1];
	return f.pixels.empty() || !f.width ? nullptr : &f;
}

} // namespace

void View1::openOriginalSaveLoadPanel() {
	Script::ScriptExecutor &x = executor();
	_releaseGuard = true;
	_pendingPanelRequest = 0;
	_panelState = kUiPanelSaveLoad;
	_engine->setCursorMode(Script::kMousePanelCursor);
	_saveLoadButton5Armed = _saveLoadButton6Armed = false;
	// Music stops only when it is enabled and a slot is active.
	if (x._musicEnabled && x._activeMusicSlot)
		_engine->music().stopMusic();
	int bw = 0, bh = 0;
	for (uint16 n : kSaveLoadImages) {
		const Common::Array<AnimFrame> &images = _engine->_cursorImages;
		// This size test accepts an image with pixels or with a width, which is looser than
		// usableImage.
		if (n >= 1 && n <= images.size() && (!images[n - 1].pixels.empty() || images[n - 1].width)) {
			bw = MAX<int>(bw, images[n - 1].width);
			bh = MAX<int>(bh, images[n - 1].height);
		}
	}
	const uint16 width = (uint16)(7 * bw + 74);
	// Narrow panels get a fixed span from 54 to 266; wider ones are centred on x 160, so 20 px
	// images give width 214 and a span of 53 to 267. The height is centred on y 100.
	const int left = width > 211 ? 160 - width / 2 : 54, right = width > 211 ? left + width : 266;
	const int height = bh + 138, top = 100 - height / 2;
	_saveLoadPanelRect = Common::Rect((int16)left, (int16)top, (int16)right, (int16)(top + height));
	_saveLoadCellWidth = (uint16)(bw + 6);
	_saveLoadCellHeight = (uint16)(bh + 6);
	// Seven buttons with 4 px gaps are centred on x 162 along the bottom; with 26 px cells the
	// first starts at 162-105 = 57.
	int bx = 162 - (7 * _saveLoadCellWidth + 28) / 2;
	const int by = _saveLoadPanelRect.bottom - 4 - _saveLoadCellHeight;
	for (Common::Rect &r : _saveLoadButtonRects) {
		r = Common::Rect((int16)bx, (int16)by, (int16)(bx + _saveLoadCellWidth), (int16)(by + _saveLoadCellHeight));
		bx += _saveLoadCellWidth + 4;
	}
	// Thirty slots, ten per page over three pages; a slot gets text only when the meta engine
	// reports a save there, and its description is encoded to DOS code page 850.
	for (int i = 0; i < 30; i++) {
		_saveLoadSlotTexts[i].clear();
		if (!_engine->hasMetaEngine())
			continue;
		const SaveStateDescriptor d = _engine->getMetaEngine().querySaveMetaInfos(_engine->getTargetName().c_str(), i);
		if (d.getSaveSlot() != -1)
			_saveLoadSlotTexts[i] = d.getDescription().encode(Common::kDos850);
	}
	_pressedPanelButton = 0;
	_saveLoadPanelMode = 0;
	_saveLoadPage = 0;
	redraw();
}

void View1::closeOriginalSaveLoadPanel() {
	_panelState = kUiPanelNone;
	_saveLoadPanelMode = 0;
	_engine->setCursorMode(_savedCursorMode);
	updateCursor(nullptr);
	redraw();
}

void View1::handleOriginalSaveLoadClick(const Common::Point &pos) {
	Script::ScriptExecutor &x = executor();
	if (_pressedPanelButton)
		return;
	const Common::Rect &panel = _saveLoadPanelRect;
	// Mode 1 loads and mode 2 saves; buttons 1 and 2 below set them.
	if ((_saveLoadPanelMode & 0xFFFF) == 1 || (_saveLoadPanelMode & 0xFFFF) == 2) {
		for (int k = 0; k < 10; k++) {
			// Row k spans y from top+6+12k to top+16+12k, with x strictly between left+5 and
			// right-11.
			if (pos.x <= panel.left + 5 || pos.x >= panel.right - 11 || pos.y < panel.top + 6 + 12 * k ||
			    pos.y > panel.top + 16 + 12 * k)
				continue;
			const int slot = _saveLoadPage * 10 + k;
			if ((_saveLoadPanelMode & 0xFFFF) == 2) {
				// A save is described by its 1-based slot number, so slot 0 becomes "Save 1".
				const Common::String description = Common::String::format("Save %d", slot + 1);
				// The row shows the new description only when the save was written.
				if (_engine->saveGameState(slot, description, false).getCode() == Common::kNoError)
					_saveLoadSlotTexts[slot] = description;
			} else if (slot <= 29 && !_saveLoadSlotTexts[slot].empty()) {
				// After loading, the panel stays open in mode 0 with request 4.
				_engine->loadGameState(slot);
				_panelState = kUiPanelSaveLoad;
				_pendingPanelRequest = 4;
				_pressedPanelButton = 0;
				_saveLoadPanelMode = 0;
			}
			redraw();
			return;
		}
	}
	bool turnPage = false;
	// Only buttons with a usable image can be hit, and a click on a button's edge misses.
	for (uint i = 1; i <= 7; i++) {
		const Common::Rect &r = _saveLoadButtonRects[i - 1];
		const bool hit = usableImage(_engine->_cursorImages, kSaveLoadImages[i - 1]) && pos.x > r.left &&
		                 pos.x < r.left + _saveLoadCellWidth && pos.y > r.top && pos.y < r.top + _saveLoadCellHeight;
		if (!hit) {
			// A click anywhere but button 5 or 6 disarms that button.
			if (i == 5)
				_saveLoadButton5Armed = false;
			if (i == 6)
				_saveLoadButton6Armed = false;
			continue;
		}
		_pressedPanelButton = (uint16)i;
		// Buttons 5 and 6 need two clicks in a row. The first arms the button and disarms the
		// other; the second sets a script error code and marks button 7, so the handler returns
		// without a redraw.
		if (i == 5 || i == 6) {
			bool &mine = i == 5 ? _saveLoadButton5Armed : _saveLoadButton6Armed;
			(i == 5 ? _saveLoadButton6Armed : _saveLoadButton5Armed) = false;
			if (mine) {
				x.setScriptError(i == 5 ? 0x1C : 0x1B);
				_pressedPanelButton = 7;
			} else {
				mine = true;
			}
			continue;
		}
		_saveLoadButton5Armed = _saveLoadButton6Armed = false;
		if (i == 3) {
			// Toggles sound and clears the press, so the panel mode falls back to 0.
			x._soundSystemActive = !x._soundSystemActive;
			_pressedPanelButton = 0;
			redraw();
		} else if (i == 4) {
			turnPage = true;
		} else if (i == 7) {
			x.resumeActiveMusic();
		}
	}
	const uint16 p = _pressedPanelButton;
	// Buttons 1 and 2 become the panel mode; a click on nothing, or on buttons 3 to 6, resets it
	// to 0.
	if (p <= 2) {
		_saveLoadPanelMode = p;
	} else {
		_saveLoadPanelMode = 0;
		if (p == 7) {
			_pendingPanelRequest = 0;
			return;
		}
	}
	_pendingPanelRequest = 4;
	if (turnPage)
		_saveLoadPage = (uint16)((_saveLoadPage + 1) % 3);
	_pressedPanelButton = 0;
	redraw();
}

void View1::drawOriginalSaveLoadPanel(Graphics::ManagedSurface &s) {
	if (_panelState != kUiPanelSaveLoad)
		return;
	const Common::Rect &panel = _saveLoadPanelRect;
	const Common::Point pos(panel.left, panel.top), size(panel.width(), panel.height());
	drawBorderSide(pos, size, s);
	drawNinePatchBorder(pos, size, kBorderRaised, false, false, s);
	const Common::Array<AnimFrame> &images = _engine->_cursorImages;
	for (uint i = 1; i <= 7; i++) {
		const Common::Rect &r = _saveLoadButtonRects[i - 1];
		// Only the button equal to the panel mode is drawn pressed, so only buttons 1 and 2 ever
		// look pressed.
		const bool pressed = (_saveLoadPanelMode & 0xFFFF) == i;
		drawNinePatchBorder(Common::Point(r.left, r.top), Common::Point((int16)_saveLoadCellWidth, (int16)_saveLoadCellHeight),
		                    pressed ? kBorderPressed : kBorderRaised, false, false, s);
		const AnimFrame *image = usableImage(images, kSaveLoadImages[i - 1]);
		// With sound off, the sound button shows image 28 when that image is usable.
		if (i == 3 && image && !executor()._soundSystemActive && usableImage(images, 28))
			image = usableImage(images, 28);
		if (image)
			drawSprite((int16)(r.left + _saveLoadCellWidth / 2 - image->width / 2 + pressed),
			           (int16)(r.top + _saveLoadCellHeight / 2 - image->height / 2 + pressed), *image, s, false, false,
			           0, false);
	}
	const Text &text = _engine->_text;
	// Uses the system font when it has glyphs, otherwise the dialogue font.
	const GlyphTable &font = text._systemFont.count ? text._systemFont : text._dialogueFont;
	for (int k = 0; k < 10; k++) {
		drawNinePatchBorder(Common::Point(panel.left + 4, (int16)(panel.top + 4 + 12 * k)),
		                    Common::Point((int16)(size.x - 8), 12), kBorderPressed, false, false, s);
		const int slot = _saveLoadPage * 10 + k;
		// Empty slots read "NONE", and every line is upper-cased before rendering.
		Common::String line = slot <= 29 && !_saveLoadSlotTexts[slot].empty() ? _saveLoadSlotTexts[slot] : "NONE";
		line.toUppercase();
		renderStringWithFontTo(panel.left + 6, panel.top + 6 + 12 * k, line, font.glyphs, font.count, s, false);
	}
}

} // namespace Qorv2
