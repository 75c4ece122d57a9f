/*
 * Runs the interactive phase of a room. `run` ticks every 10 ms: it drains host events through
 * `pollEvents`, advances the room and cursor, and keeps the hover caption and the two bottom
 * panels in step before the room draws and presents a frame. Mouse moves, the right button and
 * Shift open or steer the verb panel. The bottom edge opens the inventory panel, whose clicks
 * resolve an item handler from the fixed or relation tables in `GameplayState`. `_currentStrip`,
 * `_relationMode`/`_relationItem` and `_panel` are shared by all handlers, and most handlers end
 * by re-syncing `_caption` and `_panel` from them.
 */
#include "rooms/gameplay_loop.h"

#include "common/debug.h"
#include "common/events.h"
#include "backend/system.h"

#include "debug_channels.h"
#include "gameplay_state.h"
#include "rooms/hotspot_table.h"
#include "ui/options_menu.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Screen rows of the verb strip and the inventory strip, and the cursor rows that open or close
// the inventory panel; all are compared inclusively against the cursor's screen y.
const uint16 kVerbStripRowTop = 445;
const uint16 kVerbStripRowBottom = 471;
const uint16 kInventoryStripRowTop = 299;
const uint16 kInventoryStripRowBottom = 325;
const uint16 kInventoryOpenRow = 479;
const uint16 kInventoryCloseRow = 290;
// The verb panel is re-polled for the strip under the cursor at most once per this many
// milliseconds of accumulated tick time.
const uint32 kVerbPanelPollMillis = 75;
// The inventory grid has 8 columns and 2 rows of 64-pixel cells on a 68-pixel pitch. The 4-pixel
// gaps between cells hit no slot.
const uint16 kGridLeft = 50;
const uint16 kGridTop = 338;
const uint16 kGridPitch = 68;
const uint16 kGridCell = 64;
const uint16 kCellNextItemDx = 53;
const uint8 kGridColumns = 8;
const uint8 kPageStep = 8;
// Values compared in `fixedHandler` only when restored content is enabled.
const uint16 kRestoredGiveState = 8020;
const uint8 kRestoredUseItem = 60;
const uint16 kRestoredUseAction = 222;
const uint8 kRestoredUseFlag = 15;

struct StripColumn {
	uint16 left, right;
};

// Seven column spans, mapped to verb strips 2..8. The few pixels between spans belong to no strip.
const StripColumn kStripColumns[7] = {{8, 95},    {97, 184},  {186, 273}, {276, 363},
                                      {366, 453}, {456, 543}, {545, 632}};

bool inBox(uint16 x, uint16 y, uint16 left, uint16 right, uint16 top, uint16 bottom) {
	return x >= left && x <= right && y >= top && y <= bottom;
}

// Without an engine, falls back to the English string set so captions can still be built.
const VelmoraGameStrings &stringsOf(VelmoraEngine *engine) {
	return engine ? engine->gameStrings() : *getGameStrings(Common::EN_ANY, false);
}

} // namespace

// Asks the room's hotspot table for its hotspot positions in the saved framebuffer at the current
// viewport offset.
void appendGameplayLoopHotspots(const GameplayLoopDelegate &room, Common::Array<Graphics::HotspotInfo> &out) {
	room.hotspots().getHotspotPositions(out, room.savedFramebuffer(), room.viewportXOffset(), room.viewportYOffset());
}

// Returns strip i + 2 for the first column containing x. For example, x = 100 lies in {97, 184}
// and gives 3, while x = 96 falls in a gap and gives 0.
uint8 verbStripAtColumn(uint16 x) {
	for (uint8 i = 0; i < 7; i++)
		if (x >= kStripColumns[i].left && x <= kStripColumns[i].right)
			return i + 2;
	return 0;
}

GameplayLoop::GameplayLoop(VelmoraEngine *engine, GameplayLoopDelegate *delegate)
    : _engine(engine), _delegate(delegate), _caption(stringsOf(engine)) {}

// Called at the start of every `run`, so a reused loop always starts on strip 1 with both panels
// closed and no relation pending.
void GameplayLoop::resetState() {
	_currentStrip = 1;
	_leftButtonHeld = _rightButtonHeld = _verbPanelHeldByKey = _restoreWalkOnInventoryClose = false;
	_relationMode = _relationItem = 0;
	_panel = GameplayPanelState();
	_verbPanelPollMs = 0;
	_caption.reset();
	_caption.setCurrentStrip(1);
}

// Setup order matters: the cursor must be in interactive mode and positioned before the first
// caption refresh, and `syncPanel` must run before the first frame is drawn.
bool GameplayLoop::run() {
	if (!_engine || !_delegate)
		return false;
	_delegate->prepareGameplayLoop();
	resetState();
	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	refreshHoverCaption();
	syncPanel();
	drawAndPresent();

	uint32 last = g_system->getMillis();
	// The exit request is checked both before and after `pollEvents`, because event handlers such
	// as the options menu can make the room ask to leave.
	while (!_engine->shouldQuit() && !_delegate->shouldExitGameplayLoop() && !pollEvents() &&
	       !_delegate->shouldExitGameplayLoop()) {
		g_system->delayMillis(kTickMillis);
		const uint32 now = g_system->getMillis();
		// Unsigned subtraction stays correct across a millisecond counter wrap. The clamp keeps a
		// long stall, say 900 ms, from feeding more than 250 ms into one advance.
		const uint32 elapsed = MIN<uint32>(now - last, kMaxElapsedMillis);
		// Viewport offsets are sampled before the room advances so a scroll can be detected
		// afterwards.
		const uint16 vx = _delegate->viewportXOffset();
		const uint16 vy = _delegate->viewportYOffset();
		_delegate->advanceGameplayLoop(elapsed);
		if (_engine->shouldQuit() || _delegate->shouldExitGameplayLoop())
			break;
		// After a scroll the hotspot under a still cursor may have changed, so the caption is
		// refreshed at once instead of advanced.
		const bool viewportMoved = vx != _delegate->viewportXOffset() || vy != _delegate->viewportYOffset();
		cursor.advance(elapsed);
		syncHoverCaptionRelationContext();
		_caption.setCurrentStrip(_currentStrip);
		if (!_panel.verbPanelOpen && !_panel.inventoryPanelOpen) {
			if (viewportMoved)
				refreshHoverCaption();
			else
				_caption.advance(elapsed, _delegate->hotspots(), _delegate->savedFramebuffer(), cursor.mouseX(),
				                 cursor.mouseY(), _delegate->viewportXOffset(), _delegate->viewportYOffset());
		} else if (_panel.verbPanelOpen && !_verbPanelHeldByKey) {
			// The remainder is kept. For example, 80 ms accumulated polls once and carries 5 ms
			// into the next period.
			_verbPanelPollMs += elapsed;
			if (_verbPanelPollMs >= kVerbPanelPollMillis) {
				_verbPanelPollMs %= kVerbPanelPollMillis;
				const uint16 x = cursor.mouseX(), y = cursor.mouseY();
				const uint8 strip = verbStripAtColumn(x);
				if (y >= kVerbStripRowTop && y <= kVerbStripRowBottom && strip)
					selectVerbStrip(strip);
			}
		}
		syncPanel();
		drawAndPresent();
		last = now;
	}
	// Clears any hotspot overlay and hands the cursor back before the room continues.
	_engine->drawSceneHotspots(nullptr);
	cursor.leaveInteractiveMode();
	return true;
}

void GameplayLoop::drawAndPresent() {
	_delegate->drawGameplayFrame();
	_delegate->presentGameplayFrame(_caption, _panel);
}

// The hovered item is taken from the caption only while both panels are closed. An open panel
// keeps the item it captured when it opened.
void GameplayLoop::syncPanel() {
	_panel.highlightedStrip = _currentStrip;
	_panel.defaultStrip = _caption.defaultStrip();
	if (!_panel.verbPanelOpen && !_panel.inventoryPanelOpen)
		_panel.hoveredItem = _caption.hoveredItem();
}

// Only owners 0 and 1 are valid indices; any other stored value is treated as owner 0.
uint8 GameplayLoop::inventoryOwner() const {
	const uint8 owner = _engine->gameplayState().inventoryOwner;
	return owner > 1 ? 0 : owner;
}

// A stored page start of 0 is treated as slot 1, since inventory slots are 1-based.
uint8 GameplayLoop::inventoryPageStart() const {
	const uint8 start = _engine->gameplayState().inventoryPageStart[inventoryOwner()];
	return start == 0 ? 1 : start;
}

// While a relation is pending, the hover caption is told its mode, item and item name; otherwise
// the context is cleared.
void GameplayLoop::syncHoverCaptionRelationContext() {
	if (_relationMode && _relationItem)
		_caption.setRelationContext(_relationMode, _relationItem,
		                            _delegate->inventoryItemName(inventoryOwner(), _relationItem));
	else
		_caption.setRelationContext(0, 0, Common::String());
}

void GameplayLoop::refreshHoverCaption() {
	syncHoverCaptionRelationContext();
	const VelmoraCursor &cursor = _engine->cursor();
	_caption.refreshNow(_delegate->hotspots(), _delegate->savedFramebuffer(), cursor.mouseX(), cursor.mouseY(),
	                    _delegate->viewportXOffset(), _delegate->viewportYOffset());
}

// Room coordinates are screen coordinates plus the viewport offset. A relation counts as active
// only when both mode and item are nonzero.
GameplayLoopCursorState GameplayLoop::makeCursorState() const {
	GameplayLoopCursorState state;
	const VelmoraCursor &cursor = _engine->cursor();
	state.screenX = cursor.mouseX();
	state.screenY = cursor.mouseY();
	state.roomX = state.screenX + _delegate->viewportXOffset();
	state.roomY = state.screenY + _delegate->viewportYOffset();
	state.strip = _currentStrip;
	state.defaultStrip = _caption.defaultStrip();
	state.item = _caption.hoveredItem();
	state.relationMode = _relationMode;
	state.relationItem = _relationItem;
	state.relationActive = _relationMode != 0 && _relationItem != 0;
	state.caption = _caption.text();
	return state;
}

// The item name is appended only when the hotspot table has an action for that item on the current
// strip, so the caption never names an unusable target.
void GameplayLoop::updatePanelCaption() {
	_panel.highlightedStrip = _currentStrip;
	_panel.caption = inventoryActionCaption(stringsOf(_engine), _currentStrip);
	if (_panel.hoveredItem && _delegate->hotspots().hasVerbAction(_panel.hoveredItem, _currentStrip))
		_panel.caption += _panel.hoveredItemName;
}

void GameplayLoop::refreshPanelCaption() {
	if (_panel.inventoryPanelOpen)
		updateInventoryPanelCaption();
	else
		updatePanelCaption();
}

// Choosing any strip cancels a pending relation. Re-selecting the current strip rebuilds the
// caption only when a relation was actually dropped.
void GameplayLoop::selectVerbStrip(uint8 strip) {
	const bool relationPending = _relationMode || _relationItem;
	_relationMode = _relationItem = 0;
	if (relationPending)
		syncHoverCaptionRelationContext();
	if (strip == _currentStrip) {
		if (relationPending)
			refreshPanelCaption();
		return;
	}
	_currentStrip = strip;
	_caption.setCurrentStrip(strip);
	refreshPanelCaption();
}

// The strip comes from the hovered hotspot's default strip, capped at 8; for example, d = 9
// highlights 8 while the panel still records 9. With no default, the walk strip 1 becomes 5;
// otherwise the current strip is kept, capped at 8.
void GameplayLoop::openVerbPanel() {
	if (_panel.inventoryPanelOpen)
		closeInventoryPanel();
	refreshHoverCaption();
	const uint8 d = _caption.defaultStrip();
	if (d >= 2) {
		_currentStrip = MIN<uint8>(d, 8);
		_panel.defaultStrip = d;
	} else if (_currentStrip == 1) {
		_currentStrip = 5;
		_panel.defaultStrip = 5;
	} else {
		_currentStrip = MIN<uint8>(_currentStrip, 8);
		_panel.defaultStrip = 0;
	}
	_panel.hoveredItem = _caption.hoveredItem();
	_panel.inventoryPanelOpen = false;
	_panel.verbPanelOpen = true;
	_panel.hoveredItemName = _delegate->hotspots().itemName(_panel.hoveredItem);
	_verbPanelPollMs = 0;
	_caption.setCurrentStrip(_currentStrip);
	updatePanelCaption();
}

void GameplayLoop::closeVerbPanel() {
	if (!_panel.verbPanelOpen)
		return;
	_panel.verbPanelOpen = false;
	_panel.caption.clear();
	_panel.hoveredItemName.clear();
	_panel.hoveredItem = 0;
	refreshHoverCaption();
}

// Opening while on the walk strip switches to strip 5 and marks it to be restored on close.
void GameplayLoop::openInventoryPanel() {
	_restoreWalkOnInventoryClose = _currentStrip == 1;
	if (_restoreWalkOnInventoryClose) {
		_currentStrip = 5;
		_caption.setCurrentStrip(5);
	}
	_panel.inventoryPanelOpen = true;
	_panel.caption = gameString(stringsOf(_engine), kGameStringInventory);
	_panel.hoveredItem = 0;
	_panel.hoveredItemName.clear();
	updateInventoryPanelCaption();
}

// Walk is restored only if the strip is still 5 and no relation was started; a strip chosen in the
// panel clears the mark first.
void GameplayLoop::closeInventoryPanel() {
	_panel.inventoryPanelOpen = false;
	_panel.caption.clear();
	if (_restoreWalkOnInventoryClose && _currentStrip == 5 && _relationMode == 0) {
		_currentStrip = 1;
		_caption.setCurrentStrip(1);
	}
	_restoreWalkOnInventoryClose = false;
	refreshHoverCaption();
}

// With both panels closed, the cursor reaching the bottom row opens the inventory if the room
// allows it. Moving above the close row closes the inventory. In the verb panel, hovering the
// strip row selects the strip unless Shift holds the panel.
void GameplayLoop::updatePanelFromMousePosition() {
	const VelmoraCursor &cursor = _engine->cursor();
	const uint16 x = cursor.mouseX(), y = cursor.mouseY();
	if (!_panel.verbPanelOpen && !_panel.inventoryPanelOpen) {
		if (y >= kInventoryOpenRow && _delegate->isInventoryPanelAvailable())
			openInventoryPanel();
	} else if (_panel.inventoryPanelOpen) {
		if (y > kInventoryCloseRow)
			updateInventoryPanelCaption();
		else
			closeInventoryPanel();
	} else if (!_verbPanelHeldByKey && y >= kVerbStripRowTop && y <= kVerbStripRowBottom) {
		if (const uint8 strip = verbStripAtColumn(x))
			selectVerbStrip(strip);
	}
}

// Restored-content rules for owner 0 are checked before the table and can return a handler for
// strips or items the table lacks. The table is indexed item * 8 + strip for strips 1..8; any
// out-of-range input gives 0.
uint16 GameplayLoop::fixedHandler(uint8 owner, uint8 item, uint8 strip) const {
	const GameplayState &state = _engine->gameplayState();
	if (_engine->restoredContentEnabled() && owner == 0) {
		if (item != 0 && state.gameplayState == kRestoredGiveState && strip == 8)
			return 1;
		if (item == kRestoredUseItem && strip == 5 && state.sceneFlags[kRestoredUseFlag] != 0)
			return kRestoredUseAction;
	}
	if (owner > 1 || item > kInventoryMaxItemId || strip < 1 || strip > 8)
		return 0;
	return state.inventoryFixedActions[item * 8 + strip];
}

// Mode 1 reads the first relation table and mode 2 the second, at primary * kInventoryTableSize +
// secondary. The restored-content rule is consulted only when the table holds 0.
uint16 GameplayLoop::relationHandler(uint8 primary, uint8 secondary, uint8 mode) const {
	const GameplayState &state = _engine->gameplayState();
	if (primary <= kInventoryMaxItemId && secondary <= kInventoryMaxItemId && (mode == 1 || mode == 2)) {
		const uint32 index = primary * kInventoryTableSize + secondary;
		const uint16 handler =
		    mode == 1 ? state.inventoryRelationActions1[index] : state.inventoryRelationActions2[index];
		if (handler)
			return handler;
	}
	if (_engine->restoredContentEnabled() && inventoryOwner() != 1 && mode == 1 && primary == 19 && secondary == 71)
		return 31;
	return 0;
}

// Worked example with page start 1: x = 130, y = 350 gives col 1, row 0, dx 12, dy 12, so slot 2.
// At x = 175, dx is 57 > 53, so the right part of the cell selects slot 3 when slot 3 holds an
// item within the count.
uint8 GameplayLoop::inventorySlotAtPanelPosition(uint16 x, uint16 y) const {
	if (x < kGridLeft || y < kGridTop)
		return 0;
	const uint16 col = (x - kGridLeft) / kGridPitch, row = (y - kGridTop) / kGridPitch;
	if (col >= kGridColumns || row > 1)
		return 0;
	// Offsets within the cell; 64..67 lands in the gap between cells.
	const uint16 dx = x - kGridLeft - kGridPitch * col, dy = y - kGridTop - kGridPitch * row;
	if (dx >= kGridCell || dy >= kGridCell)
		return 0;
	const uint8 owner = inventoryOwner();
	const GameplayState &state = _engine->gameplayState();
	uint32 pos = inventoryPageStart() + kGridColumns * row + col;
	const uint32 count = state.inventoryCounts[owner];
	if (col < kGridColumns - 1 && dx > kCellNextItemDx && pos + 1 <= kInventoryMaxItemId && pos + 1 <= count &&
	    state.inventorySlots[owner][pos + 1] != 0)
		pos++;
	return pos > 255 ? 0 : (uint8)pos;
}

// Returns 0 for gaps, slots beyond the owner's count and empty slots.
uint8 GameplayLoop::inventoryItemAtPanelPosition(uint16 x, uint16 y) const {
	const uint8 pos = inventorySlotAtPanelPosition(x, y);
	const GameplayState &state = _engine->gameplayState();
	const uint8 owner = inventoryOwner();
	if (pos == 0 || pos > kInventoryMaxItemId || pos > state.inventoryCounts[owner])
		return 0;
	return state.inventorySlots[owner][pos];
}

void GameplayLoop::updateInventoryPanelCaption() {
	const VelmoraCursor &cursor = _engine->cursor();
	const uint8 owner = inventoryOwner();
	const uint8 item = inventoryItemAtPanelPosition(cursor.mouseX(), cursor.mouseY());
	const VelmoraGameStrings &strings = stringsOf(_engine);
	_panel.highlightedStrip = _currentStrip;
	_panel.hoveredItem = item;
	_panel.hoveredItemName = item ? _delegate->inventoryItemName(owner, item) : Common::String();
	// Without a relation, the caption is the strip's verb plus the item name when a fixed handler
	// exists. With one, it uses the verb of strip 8 (mode 2) or strip 5 (mode 1), the primary item
	// and a connector, then the hovered item only when a relation handler exists.
	if (!(_relationMode && _relationItem)) {
		_panel.caption = inventoryActionCaption(strings, _currentStrip);
		if (item && fixedHandler(owner, item, _currentStrip))
			_panel.caption += _panel.hoveredItemName;
		return;
	}
	_panel.caption = inventoryActionCaption(strings, _relationMode == 2 ? 8 : 5);
	_panel.caption += _delegate->inventoryItemName(owner, _relationItem);
	_panel.caption += gameString(strings, _relationMode == 2 ? kGameStringRelationTo : kGameStringRelationWith);
	if (item && relationHandler(_relationItem, item, _relationMode))
		_panel.caption += _panel.hoveredItemName;
}

// Pages move by 8 slots. With 20 items and start 1, scrolling down moves to 9; another down stops
// because 9 + 15 >= 20. Scrolling up from 9 returns to 1, and up from 1 does nothing.
void GameplayLoop::scrollInventory(bool down) {
	GameplayState &state = _engine->gameplayState();
	const uint8 owner = inventoryOwner();
	uint8 &start = state.inventoryPageStart[owner];
	if (down && start == 0)
		start = 1;
	const uint8 p = start == 0 ? 1 : start;
	if (down ? p + 15 >= state.inventoryCounts[owner] : p <= 1)
		return;
	// One frame is drawn with the scroll direction set, then the flag is cleared before the page
	// start changes.
	_panel.inventoryScrollDirection = down ? 2 : 1;
	drawAndPresent();
	_panel.inventoryScrollDirection = 0;
	if (down)
		start = p + kPageStep;
	else
		start = p > kPageStep ? p - kPageStep : 1;
	// Marks the inventory as changed in the scene flags.
	state.sceneFlags[kFlagInventoryChanged] = 1;
	updateInventoryPanelCaption();
}

// Every dispatched click ends on the walk strip with buttons released and no relation.
void GameplayLoop::resetAfterClick() {
	_leftButtonHeld = _rightButtonHeld = false;
	_relationMode = _relationItem = 0;
	_currentStrip = 1;
	_caption.setCurrentStrip(1);
	refreshHoverCaption();
}

// The panel caption is captured before `closeInventoryPanel` clears it, so the room receives the
// text the player saw.
void GameplayLoop::dispatchInventoryClick(uint8 item, uint16 handler) {
	GameplayLoopCursorState state = makeCursorState();
	state.item = item;
	state.owner = inventoryOwner();
	state.actionId = handler;
	state.fromInventoryPanel = true;
	state.caption = _panel.caption;
	closeInventoryPanel();
	_delegate->handleInventoryItemClick(state);
	resetAfterClick();
	syncPanel();
}

// Areas are tested in order: the options box, then the strip row, then the two scroll buttons (the
// lower one, y >= 405, scrolls down), then the item grid.
void GameplayLoop::handleInventoryPanelClick(uint16 x, uint16 y) {
	if (inBox(x, y, 8, 37, 376, 431)) {
		openOptionsMenu();
		return;
	}
	if (y >= kInventoryStripRowTop && y <= kInventoryStripRowBottom) {
		if (const uint8 strip = verbStripAtColumn(x)) {
			// An explicit strip choice in the panel cancels the walk restore on close.
			_restoreWalkOnInventoryClose = false;
			selectVerbStrip(strip);
			updateInventoryPanelCaption();
			syncPanel();
			return;
		}
	}
	if (inBox(x, y, 602, 631, 376, 402) || inBox(x, y, 602, 631, 405, 431)) {
		scrollInventory(y >= 405);
		syncPanel();
		return;
	}
	const uint8 owner = inventoryOwner();
	const uint8 item = inventoryItemAtPanelPosition(x, y);
	const uint8 slot = inventorySlotAtPanelPosition(x, y);
	if (item == 0) {
		debugC(2, kDebugInventory,
		       "Inventory click ignored: no item at cursor (%u,%u), slot=%u, strip=%u, relationMode=%u, "
		       "primary=0x%02x",
		       x, y, slot, _currentStrip, _relationMode, _relationItem);
		return;
	}
	const Common::String name = _delegate->inventoryItemName(owner, item);
	updateInventoryPanelCaption();
	if (!(_relationMode && _relationItem)) {
		const uint16 h = fixedHandler(owner, item, _currentStrip);
		debugC(2, kDebugInventory,
		       "Inventory item click: owner=%u item=0x%02x '%s' slot=%u cursor=(%u,%u) strip=%u handler=%u", owner,
		       item, name.c_str(), slot, x, y, _currentStrip, h);
		// A fixed handler value of 1 on strip 5 or 8 starts a relation (mode 1 or 2) with this
		// item instead of dispatching. The next item click then resolves through
		// `relationHandler`.
		if ((_currentStrip == 5 || _currentStrip == 8) && h == 1) {
			_relationMode = _currentStrip == 5 ? 1 : 2;
			_relationItem = item;
			updateInventoryPanelCaption();
			debugC(2, kDebugInventory, "Inventory relation started: mode=%u primary=0x%02x caption='%s'",
			       _relationMode, item, _panel.caption.c_str());
			refreshHoverCaption();
			syncPanel();
		} else if (h) {
			dispatchInventoryClick(item, h);
		} else {
			debugC(1, kDebugInventory,
			       "Inventory item click rejected: no fixed handler for owner=%u item=0x%02x '%s' slot=%u strip=%u",
			       owner, item, name.c_str(), slot, _currentStrip);
			updateInventoryPanelCaption();
		}
		return;
	}
	// The relation stays pending after a rejected second item, so the player can pick another.
	const uint16 h = relationHandler(_relationItem, item, _relationMode);
	if (!h) {
		debugC(1, kDebugInventory,
		       "Inventory relation rejected: no handler for mode=%u primary=0x%02x secondary=0x%02x '%s' slot=%u",
		       _relationMode, _relationItem, item, name.c_str(), slot);
		updateInventoryPanelCaption();
		return;
	}
	debugC(2, kDebugInventory,
	       "Inventory relation accepted: mode=%u primary=0x%02x secondary=0x%02x '%s' slot=%u handler=%u",
	       _relationMode, _relationItem, item, name.c_str(), slot, h);
	dispatchInventoryClick(item, h);
}

// Clicks on the open verb panel are ignored. The caption is refreshed first so the room gets the
// current hover state.
void GameplayLoop::handleLeftClick() {
	_engine->drawSceneHotspots(nullptr);
	if (_panel.inventoryPanelOpen) {
		handleInventoryPanelClick(_engine->cursor().mouseX(), _engine->cursor().mouseY());
		return;
	}
	if (_panel.verbPanelOpen)
		return;
	refreshHoverCaption();
	_delegate->handleLeftClick(makeCursorState());
	resetAfterClick();
}

// Shift opens the verb panel on strip 5 and holds it until the key is released. Arrow keys act
// only while it is held, or when Shift is pressed with them, and then open it the same way.
void GameplayLoop::handleKeyDown(const Common::KeyState &key) {
	switch (key.keycode) {
	case Common::KEYCODE_ESCAPE:
		openOptionsMenu();
		break;
	case Common::KEYCODE_LSHIFT:
	case Common::KEYCODE_RSHIFT:
		if (!_verbPanelHeldByKey) {
			_verbPanelHeldByKey = true;
			openVerbPanel();
			selectVerbStrip(5);
		}
		break;
	case Common::KEYCODE_LEFT:
	case Common::KEYCODE_RIGHT:
		if (!_verbPanelHeldByKey) {
			if (!(key.flags & Common::KBD_SHIFT))
				break;
			_verbPanelHeldByKey = true;
			openVerbPanel();
			selectVerbStrip(5);
		}
		// Left stops at strip 2: from 2 the expression gives 1, raised back to 2. Right moves from
		// 1..7 up by one, so it stops at 8.
		if (key.keycode == Common::KEYCODE_LEFT) {
			if (_currentStrip >= 2)
				selectVerbStrip(MAX<uint8>(_currentStrip - 1, 2));
		} else if (_currentStrip >= 1 && _currentStrip <= 7) {
			selectVerbStrip(_currentStrip + 1);
		}
		break;
	default:
		break;
	}
}

// The language is recorded so translated text is reloaded only if the menu changed it. Panel
// states are recorded so they can be rebuilt afterwards.
void GameplayLoop::openOptionsMenu() {
	_engine->drawSceneHotspots(nullptr);
	const Common::String languageBefore = _engine->textTranslation().languageCode();
	const bool inventoryWasOpen = _panel.inventoryPanelOpen;
	const bool verbWasOpen = _panel.verbPanelOpen && !inventoryWasOpen;
	_engine->captureLastGameplayThumbnail();
	VelmoraCursor &cursor = _engine->cursor();
	cursor.leaveInteractiveMode();
	_delegate->suspendAudioForOptionsMenu();
	{
		Common::Array<uint8> palette;
		_delegate->prepareOptionsMenuPalette(palette);
		GameplayOptionsMenu menu(_engine);
		uint16 sampleId = 0;
		const bool hasPreview = _delegate->optionsMenuSpeechPreviewSampleId(sampleId);
		menu.setAudioContext(_delegate->optionsMenuSoundBank0ArchiveName(), hasPreview, sampleId);
		// The previous in-menu flag is restored rather than cleared, since the loop may already be
		// inside a menu.
		const bool wasInMenu = _engine->inGameplayMenu();
		_engine->setInGameplayMenu(true);
		menu.run(palette);
		_engine->setInGameplayMenu(wasInMenu);
	}
	// When the flow is being left, the cursor stays out of interactive mode and nothing is
	// redrawn.
	if (_engine->shouldLeaveCurrentFlow())
		return;
	if (_engine->textTranslation().languageCode() != languageBefore)
		_delegate->refreshTranslatedText();
	_delegate->invalidatePresentationPalette();
	// Button and key releases that happened inside the menu were not seen here, so all held flags
	// are cleared.
	_leftButtonHeld = _rightButtonHeld = _verbPanelHeldByKey = false;
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	if (inventoryWasOpen) {
		updateInventoryPanelCaption();
	} else if (verbWasOpen) {
		_panel.hoveredItemName = _delegate->hotspots().itemName(_panel.hoveredItem);
		updatePanelCaption();
	} else {
		_panel.verbPanelOpen = _panel.inventoryPanelOpen = false;
		_panel.caption.clear();
		_panel.hoveredItemName.clear();
	}
	refreshHoverCaption();
	syncPanel();
	drawAndPresent();
}

// Returns true when the game quits or the current flow should be left; the leave request is
// checked after every event.
bool GameplayLoop::pollEvents() {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			handleKeyDown(event.kbd);
			break;
		case Common::EVENT_KEYUP:
			// Releasing Shift closes the verb panel unless the right button still holds it, and
			// the right button release does the same in reverse.
			if (event.kbd.keycode == Common::KEYCODE_LSHIFT || event.kbd.keycode == Common::KEYCODE_RSHIFT) {
				_verbPanelHeldByKey = false;
				if (!_rightButtonHeld)
					closeVerbPanel();
			}
			break;
		case Common::EVENT_MOUSEMOVE:
			_engine->cursor().updatePosition(event.mouse);
			updatePanelFromMousePosition();
			break;
		case Common::EVENT_LBUTTONDOWN:
			// The held flags make a press act once until its release, ignoring repeated down
			// events.
			if (!_leftButtonHeld) {
				_leftButtonHeld = true;
				handleLeftClick();
			}
			break;
		case Common::EVENT_LBUTTONUP:
			_leftButtonHeld = false;
			break;
		case Common::EVENT_RBUTTONDOWN:
			if (!_rightButtonHeld) {
				_rightButtonHeld = true;
				openVerbPanel();
			}
			break;
		case Common::EVENT_RBUTTONUP:
			_rightButtonHeld = false;
			if (!_verbPanelHeldByKey)
				closeVerbPanel();
			break;
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			_engine->quitGame();
			return true;
		case Common::EVENT_MAINMENU: {
			_engine->drawSceneHotspots(nullptr);
			const bool wasInMenu = _engine->inGameplayMenu();
			_engine->setInGameplayMenu(true);
			_engine->openMainMenuDialog();
			_engine->setInGameplayMenu(wasInMenu);
			if (_engine->leaveCurrentFlowRequested())
				return true;
			// The main menu may change the palette and the cursor position, so both are refreshed
			// before panel hover is re-evaluated.
			_delegate->invalidatePresentationPalette();
			_engine->cursor().updatePosition(events->getMousePos());
			updatePanelFromMousePosition();
			break;
		}
		default:
			break;
		}
		if (_engine->leaveCurrentFlowRequested())
			return true;
	}
	return false;
}

} // namespace Velmora
