// The inventory: the items a module registers, the ones the player carries
// in the bar above the game view, the pairs that combine, the modal bar the
// pointer opens, and the items lying in the scene as actors.

#include "brimlock.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// Keeps a fixed table of inventory items, each registered with its animation and a name from the
// current module's text. The table tracks which items are carried, which pairs combine into a
// script, and which lie in the scene as actors. An entry is free while its cacheSlot is -1.
// handleInventoryInput runs a modal loop over the bar: each pass reads input and lets
// updateInventoryItems draw every carried item in its own slot, building one click box per slot on
// the first pass. The loop then picks up, drops or combines items, and right clicks open
// showInventoryLookText, whose own loop redraws the scene until the text ends. Scene items are
// actors made from an item's animation.
const char *const kNoFreeSlots = "ObjectStorage::getFreeSlot() No free slots found";
const int16 kItemAnimationType = 9;
const int16 kBarAnimationType = 11;
// Carried items fill 40-pixel slots from x 0 across the rows kSlotTop..kBarBottom; the nth carried
// item, counting from 0, starts at x = n * 40, so the third sits at 80..119.
const int16 kSlotWidth = 40;
const int16 kSlotTop = 41;
const int16 kBarBottom = 81;
const int16 kTextStripTop = 398;
const int16 kViewTop = 82;
const int16 kViewBottom = 397;
const int16 kItemNameColors = 5;
// inInventory is 0 after registration, kCarried while carried and kTakenOut once removed; only
// kCarried entries count toward _inventoryItemCount and appear in the bar.
const uint8 kCarried = 1;
const uint8 kTakenOut = 255;

} // namespace

bool BrimlockEngine::isValidInventoryItem(int16 item) const {
	return item >= 0 && item < kInventoryItemCount && _inventoryItems[item].cacheSlot != -1;
}

int16 BrimlockEngine::registerInventoryItem(const Common::String &pakName, int16 pakSlot, int16 frameList) {
	for (int16 i = 0; i < kInventoryItemCount; i++) {
		InventoryItem &item = _inventoryItems[i];
		if (item.cacheSlot != -1)
			continue;
		// The entry is reset to defaults before loading, so nothing from an earlier item survives;
		// when every entry is taken, the search ends in error().
		item = InventoryItem();
		item.cacheSlot = _resourceManager->load<AnimationResource>(pakName, pakSlot, kItemAnimationType);
		item.frameList = frameList;
		item.inInventory = 0;
		loadInventoryItemText(i);
		return i;
	}
	error("%s", kNoFreeSlots);
}

void BrimlockEngine::loadInventoryItemText(int16 item) {
	// Names come from the current module's text pak, such as E_M03 for letter E and module 3,
	// keyed by the two-digit item index, so item 7 reads key 07; a missing entry leaves an empty
	// name and a warning.
	Common::String pakName = Common::String::format("%c_M%02d", _languageLetter, _currentModule);
	const int16 slot = loadTextResource(pakName, 0);
	const TextResource *text = _resourceManager->get<TextResource>(slot);
	const int index = text->getIndex(Common::String::format("%02d", item));
	const TextItem *entry = index >= 0 ? &text->getText((uint)index) : nullptr;
	if (entry && !entry->_pages.empty() && !entry->_pages[0].empty()) {
		_inventoryItems[item].name = entry->_pages[0][0];
	} else {
		warning("BrimlockEngine::loadInventoryItemText() %s has no name for item %02d", pakName.c_str(), item);
		_inventoryItems[item].name.clear();
	}
	_resourceManager->unload(slot);
}

int16 BrimlockEngine::addInventoryItemCombination(int16 item1, int16 item2, int16 script) {
	debug(1, "BrimlockEngine::addInventoryItemCombination(%d, %d, %d)", item1, item2, script);
	for (int16 i = 0; i < kInventoryCombinationCount; i++) {
		InventoryItemCombination &c = _inventoryCombinations[i];
		if (c.used)
			continue;
		c.used = true;
		c.item1 = item1;
		c.item2 = item2;
		c.script = script;
		// Each item stores a single combination index, so a later combination involving the same
		// item replaces the index that item kept.
		_inventoryItems[item1].combination = i;
		_inventoryItems[item2].combination = i;
		return i;
	}
	error("%s", kNoFreeSlots);
}

void BrimlockEngine::removeInventoryItemCombination(int16 combination) {
	InventoryItemCombination &c = _inventoryCombinations[combination];
	c.used = false;
	for (int16 item : {c.item1, c.item2})
		if (item >= 0 && item < kInventoryItemCount)
			_inventoryItems[item].combination = -1;
}

int16 BrimlockEngine::getInventoryCombinationScript(int16 item1, int16 item2) const {
	if (item1 < 0 || item1 >= kInventoryItemCount || item2 < 0 || item2 >= kInventoryItemCount)
		return -1;
	// Both items must hold the same valid combination index, so argument order does not matter:
	// items 4 and 9 both holding 2 return slot 2's script, and any mismatch gives -1.
	const int16 c = _inventoryItems[item1].combination;
	if (c < 0 || c >= kInventoryCombinationCount || c != _inventoryItems[item2].combination)
		return -1;
	return _inventoryCombinations[c].script;
}

void BrimlockEngine::addItemToInventory(int16 item) {
	InventoryItem &entry = _inventoryItems[item];
	// Adding an item that is already carried changes nothing, so the count is never raised twice;
	// otherwise the item's scene actor is removed.
	if (entry.inInventory == kCarried)
		return;
	entry.inInventory = kCarried;
	_inventoryItemCount++;
	removeSceneItem(item);
}

void BrimlockEngine::removeItemFromInventory(int16 item) {
	InventoryItem &entry = _inventoryItems[item];
	// An item that is not carried leaves the count as it is.
	if (entry.inInventory == kCarried && _inventoryItemCount > 0)
		_inventoryItemCount--;
	entry.inInventory = kTakenOut;
	if (_heldInventoryItem == item)
		_heldInventoryItem = -1;
}

void BrimlockEngine::clearInventoryItems() {
	// Only the records are reset and nothing is unloaded, so unloadInventoryItems has to run
	// first, while the cache slots are still recorded.
	_inventoryItemCount = 0;
	_inventoryAnimCacheSlot = -1;
	_heldInventoryItem = -1;
	for (InventoryItem &item : _inventoryItems)
		item = InventoryItem();
	for (InventoryItemCombination &c : _inventoryCombinations)
		c = InventoryItemCombination();
}

void BrimlockEngine::unloadInventoryItems() {
	// The cache slot numbers stay in the records after unloading; clearInventoryItems resets them.
	for (const InventoryItem &item : _inventoryItems)
		if (item.cacheSlot != -1)
			_resourceManager->unload(item.cacheSlot);
	if (_inventoryAnimCacheSlot != -1)
		_resourceManager->unload(_inventoryAnimCacheSlot);
}

void BrimlockEngine::loadInventoryItemsAnimation(const Common::String &pakName, int16 pakSlot, int16 slotBaseIndex) {
	// The previous bar animation is released before the new one replaces it; slotBaseIndex is the
	// element drawn for a plain slot, and the hovered slot uses the next element.
	releaseResource(_inventoryAnimCacheSlot);
	_inventoryAnimCacheSlot = _resourceManager->load<AnimationResource>(pakName, pakSlot, kBarAnimationType);
	_inventorySlotBaseIndex = slotBaseIndex;
}

int16 BrimlockEngine::getInventoryItemElement(int16 item, int16 frameList) const {
	const AnimationResource *anim = _resourceManager->get<AnimationResource>(_inventoryItems[item].cacheSlot);
	// The element comes from the frame list's first frame; a frame list that is out of range or
	// empty gives -1, and the item then draws nothing.
	if (frameList < 0 || (uint)frameList >= anim->_frameLists.size() || anim->_frameLists[frameList]->_frames.empty())
		return -1;
	return anim->_frameLists[frameList]->_frames[0]->_elementIndex;
}

void BrimlockEngine::updateInventoryItems() {
	if (isFontLoaded(_defaultFontIndex)) {
		const TextDisplayColor &colors = _textDisplayColors[kItemNameColors];
		setFontColors(_defaultFontIndex, colors.inkColor, colors.outlineColor);
		setActiveFont(_defaultFontIndex);
	}
	const AnimationResource *bar =
	    _inventoryAnimCacheSlot != -1 ? _resourceManager->get<AnimationResource>(_inventoryAnimCacheSlot) : nullptr;
	int16 slot = 0;
	for (int16 item = 0; item < kInventoryItemCount; item++) {
		const InventoryItem &entry = _inventoryItems[item];
		if (entry.cacheSlot == -1 || entry.inInventory != kCarried)
			continue;
		const int16 x = (int16)(slot * kSlotWidth);
		// Click boxes are built only on the first pass after the bar opens, added in slot order
		// with the item as tag; handleInventoryInput treats a found box index as the slot number.
		if (_inventoryRebuildBoxes) {
			const int16 box = _clickBoxes.addClickBox(x, kSlotTop, (int16)(x + kSlotWidth - 1), kBarBottom, item);
			// On that pass the highlight starts at the slot under the pointer or at the current
			// item, which is the item held when the bar opened.
			if (_clickBoxes.isPointInClickBox(box, _mouseX, _mouseY) || item == _inventoryCurrentItem)
				_inventoryHoverSlot = slot;
		}
		if (slot == _inventoryHoverSlot) {
			_inventoryCurrentItem = item;
			if (bar)
				_screen->drawAnimationElement(bar, (int16)(_inventorySlotElement + 1), x, kSlotTop, 0);
			drawTextEx(0, -1, kTextStripTop, kScreenHeight - 1, entry.name);
			if (_inventoryPointerReturn) {
				// After a look text the pointer is put back on the hovered slot's centre: x + 20
				// and y = (41 + 81 + 1) / 2 = 61.
				_mouseX = (int16)(x + kSlotWidth / 2);
				_mouseY = (kSlotTop + kBarBottom + 1) / 2;
				g_system->warpMouse(_mouseX, _mouseY);
				_inventoryPointerReturn = false;
			}
		} else if (bar) {
			_screen->drawAnimationElement(bar, _inventorySlotElement, x, kSlotTop, 0);
		}
		const int16 element = getInventoryItemElement(item, entry.frameList);
		// The item graphic is drawn over its slot background.
		if (element != -1)
			_screen->drawAnimationElement(_resourceManager->get<AnimationResource>(entry.cacheSlot), element, x, kSlotTop,
			                              0);
		slot++;
	}
	_inventoryRebuildBoxes = false;
}

bool BrimlockEngine::movePointerByKey(int keyCode) {
	int x = _mouseX, y = _mouseY;
	switch (keyCode) {
	case Common::KEYCODE_UP:
		y--;
		break;
	case Common::KEYCODE_DOWN:
		y++;
		break;
	case Common::KEYCODE_LEFT:
		x--;
		break;
	case Common::KEYCODE_RIGHT:
		x++;
		break;
	case Common::KEYCODE_HOME:
		x = y = 0;
		break;
	case Common::KEYCODE_END:
		x = 0;
		y = kScreenHeight - 1;
		break;
	case Common::KEYCODE_PAGEUP:
		x = kScreenWidth - 1;
		y = 0;
		break;
	case Common::KEYCODE_PAGEDOWN:
		x = kScreenWidth - 1;
		y = kScreenHeight - 1;
		break;
	default:
		return false;
	}
	// Arrows move one pixel, and Home, End, PageUp and PageDown jump to the corners; the result is
	// clamped to the screen, and any other key moves nothing and returns false.
	_mouseX = (int16)CLIP<int>(x, 0, kScreenWidth - 1);
	_mouseY = (int16)CLIP<int>(y, 0, kScreenHeight - 1);
	g_system->warpMouse(_mouseX, _mouseY);
	return true;
}

void BrimlockEngine::showInventoryLookText() {
	Common::String pakName = Common::String::format("%c_M%02d", _languageLetter, _currentModule);
	// The key is LOOK plus the two-digit current item, so item 7 reads LOOK07 from the module text
	// pak.
	Common::String key = Common::String::format("LOOK%02d", _inventoryCurrentItem);
	const int16 slot = loadTextResource(pakName, 0);
	_inventoryTextShown = true;
	addCenteredScreenText(slot, key);
	updateMouseCursor();
	inpMouseSetWaitRelease(true);
	inpKeybSetWaitRelease(true);
	restoreScreen(true);
	// This nested loop keeps redrawing the scene view and texts; any button or auto-advance moves
	// to the next text, and the loop ends once no screen text is active.
	while (_screenTextActive && !shouldQuit()) {
		updateEvents();
		if (shouldQuit())
			break;
		int keyCode, buttons;
		getInputStatus(keyCode, buttons);
		movePointerByKey(keyCode);
		updateBackground(true);
		updateMouseCursor();
		_screen->setClipRect(0, kViewTop, kScreenWidth - 1, kViewBottom);
		drawSprites(_cameraX, _cameraY);
		updateScreenTexts();
		_screen->setClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1);
		updateMouseCursorAnimation();
		if (buttons || _screenTextAutoAdvance) {
			advanceScreenTexts();
			inpMouseSetWaitRelease(true);
			inpKeybSetWaitRelease(true);
			restoreScreen(true);
			updateMouseCursor();
		}
		_screen->update();
		g_system->delayMillis(10);
	}
	_inventoryTextShown = false;
	// Asks the next bar draw to return the pointer to the hovered slot.
	_inventoryPointerReturn = true;
}

void BrimlockEngine::handleInventoryInput() {
	_inventoryLoopRunning = true;
	_inventoryRebuildBoxes = true;
	_inventoryPointerReturn = false;
	_screen->fillRect(0, 0, kScreenWidth - 1, kBarBottom, 0);
	_screen->fillRect(0, kTextStripTop, kScreenWidth - 1, kScreenHeight - 1, 0);
	backupScreen();
	const int16 heldAtOpening = _heldInventoryItem;
	inpMouseSetWaitRelease(true);
	inpKeybSetWaitRelease(true);
	_inventorySlotElement = _inventorySlotBaseIndex;
	_clickBoxes.clear();
	// The highlight starts on the held item, or on item 0 when nothing is held.
	_inventoryCurrentItem = heldAtOpening != -1 ? heldAtOpening : 0;
	_inventoryBarArmed = false;
	bool lookTextShown = false;
	while (!shouldQuit()) {
		updateEvents();
		if (shouldQuit())
			break;
		// The bar closes once the pointer moves below it into the view, setting
		// _inventoryBarArmed. The check is skipped on the pass right after a look text, since that
		// text's loop let the pointer roam, and the same pass's updateInventoryItems warps the
		// pointer back to the slot.
		if (!lookTextShown && _mouseY > kBarBottom) {
			_inventoryBarArmed = true;
			break;
		}
		lookTextShown = false;
		int keyCode, buttons;
		getInputStatus(keyCode, buttons);
		movePointerByKey(keyCode);
		_screen->fillRect(0, kTextStripTop, kScreenWidth - 1, kScreenHeight - 1, 0);
		const int16 box = _clickBoxes.findClickBoxAtPos(_mouseX, _mouseY, -1);
		if (box != -1) {
			_inventoryCurrentItem = _clickBoxes.getClickBoxTag(box);
			_inventoryHoverSlot = box;
		}
		updateInventoryItems();
		bool close = false;
		if ((buttons & 1) && box != -1) {
			const int16 item = _inventoryCurrentItem;
			// A left click on a slot drops the item if it is already held and picks it up if the
			// hand is empty. Otherwise it looks up a combination with the held item: a match
			// starts the script in program 1, restores the item held at opening and closes the
			// bar, and a miss does nothing.
			if (_heldInventoryItem == item) {
				_heldInventoryItem = -1;
			} else if (_heldInventoryItem == -1) {
				_heldInventoryItem = item;
			} else {
				const int16 script = getInventoryCombinationScript(_heldInventoryItem, item);
				if (script != -1) {
					startScript(1, script);
					_heldInventoryItem = heldAtOpening;
					close = true;
				}
			}
			inpMouseSetWaitRelease(true);
		} else if (buttons & 2) {
			// A right click first empties the hand; the look text opens only when nothing is held.
			if (_heldInventoryItem != -1) {
				_heldInventoryItem = -1;
			} else {
				showInventoryLookText();
				lookTextShown = true;
			}
			inpMouseSetWaitRelease(true);
		}
		if (close)
			break;
		if (keyCode == Common::KEYCODE_ESCAPE) {
			// Escape undoes any pick or drop made while the bar was open.
			_heldInventoryItem = heldAtOpening;
			inpKeybSetWaitRelease(true);
			updateMouseCursor();
			break;
		}
		updateMouseCursor();
		_screen->update();
		g_system->delayMillis(10);
	}
	restoreScreen(false);
	resetFrameValues();
	// Coordinates of -1 redraw the frame without dialog or zone updates.
	updateScreen(true, -1, -1);
	_inventoryLoopRunning = false;
}

// ---- items lying in the scene ----

int16 BrimlockEngine::addSceneItem(int16 inventoryItem, int16 pathNode) {
	for (int16 i = 0; i < kSceneItemCount; i++) {
		SceneItem &entry = _sceneItems[i];
		if (entry.actorIndex != -1)
			continue;
		const InventoryItem &item = _inventoryItems[inventoryItem];
		// The actor uses the item's own animation pak and slot with frame list frameList + 2, so
		// frame list 4 becomes 6.
		entry.actorIndex = addActor(_resourceManager->getPakName(item.cacheSlot),
		                            _resourceManager->getPakSlot(item.cacheSlot), (int16)(item.frameList + 2), pathNode,
		                            0, 0);
		entry.inventoryItem = inventoryItem;
		return i;
	}
	error("%s", kNoFreeSlots);
}

void BrimlockEngine::removeSceneItem(int16 inventoryItem) {
	// Only the first scene entry for the item is removed; when nothing matches, nothing happens.
	for (SceneItem &entry : _sceneItems) {
		if (entry.actorIndex == -1 || entry.inventoryItem != inventoryItem)
			continue;
		clearActor(entry.actorIndex);
		entry = SceneItem();
		return;
	}
}

void BrimlockEngine::clearSceneItemActors() {
	// The actors are cleared, but the records keep their actor indices.
	for (const SceneItem &entry : _sceneItems)
		if (entry.actorIndex != -1)
			clearActor(entry.actorIndex);
}

int16 BrimlockEngine::addItemZone(int16 sceneItem, int16 mouseCursor, const Common::String &pakName, int16 pakSlot,
                                  const Common::String &identifier) {
	const int16 zone = addActorZone(_sceneItems[sceneItem].actorIndex, mouseCursor, pakName, pakSlot, identifier);
	_zones[zone].kind = 2;
	return zone;
}

} // namespace Brimlock
