/*
 * Drives a 320-pixel-wide verb and inventory bar along the bottom of the screen. It is used when
 * the engine has no panel and enhancement 0x100 is on; with a panel, drawing, clicks and hover go
 * to the native handlers instead. Four verb buttons set the script executor's cursor mode, and a
 * sentence line combines that mode with the hovered target and the held item. A strip of
 * protagonist items, paged by two scroll buttons, sends clicks through useStripItem to the
 * executor's interaction targets and script run. The executor singleton's cursor mode and targets,
 * and the view's inventory selection, are shared with the rest of the view, so every change here
 * updates the cursor and those fields together.
 */
#include "view/action_bar.h"

#include <algorithm>

#include "backend/system.h"
#include "common/events.h"

#include "names.h"
#include "qorv2.h"
#include "world.h"
#include "view/view1.h"

namespace Qorv2 {

namespace {

// Object ids are offset by this base both in an object's owner and in interaction targets. Owner
// 0x400 + main actor therefore marks the protagonist's items.
constexpr uint16 kObjectTargetBase = 0x400;
constexpr int kVerbWidth = 78;
constexpr int kVerbHeight = 25;

struct Verb {
	const char *label;
	Script::MouseMode mode;
};
constexpr Verb kActionBarVerbs[4] = {{"Gehe", Script::kMouseWalk},
                                     {"Schaue", Script::kMouseLook},
                                     {"Benutze", Script::kMouseUse},
                                     {"Rede", Script::kMouseTalk}};

Common::Rect verbRect(int verb) {
	// Lays the verbs out in a 2 x 2 grid: verb 0 at (6, 214), verb 1 at (84, 214), verb 2 at (6,
	// 239) and verb 3 at (84, 239).
	const int x = 6 + kVerbWidth * (verb % 2), y = 214 + kVerbHeight * (verb / 2);
	return Common::Rect((int16)x, (int16)y, (int16)(x + kVerbWidth), (int16)(y + kVerbHeight));
}

int verbOfMode(Script::MouseMode mode) {
	switch (mode) {
	case Script::kMouseWalk:
		return 0;
	case Script::kMouseLook:
		return 1;
	case Script::kMouseUse:
	// Holding an item still lights the Benutze button.
	case Script::kMouseUseInventory:
		return 2;
	case Script::kMouseTalk:
		return 3;
	// Any other mode returns -1, which leaves the active verb as it was.
	default:
		return -1;
	}
}

Script::ScriptExecutor &executor() {
	return Script::ScriptExecutor::instance();
}

/** `pattern` with its "%s" marks replaced by `a`, then `b`. */
Common::String fillPattern(const Common::String &pattern, const Common::String &a, const Common::String &b = {}) {
	Common::String out;
	int used = 0;
	// The first "%s" gets `a` and every later one gets `b`. Other '%' characters are copied
	// unchanged. For example, "Benutze %s mit %s" with "Key" and "Door" gives "Benutze Key mit
	// Door".
	for (uint i = 0; i < pattern.size(); i++) {
		if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
			out += used++ == 0 ? a : b;
			i++;
		} else {
			out += pattern[i];
		}
	}
	return out;
}

} // namespace

ActionBar::ActionBar(View1 *view) : _view(view) {}

bool ActionBar::hasPanel() const {
	return _view->_engine->hasPanel();
}

bool ActionBar::active() const {
	return !hasPanel() && _view->_engine->enhancementEnabled(0x100);
}

bool ActionBar::isPointInUI(const Common::Point &pos) const {
	const Qorv2Engine *e = _view->_engine;
	if (e->hasPanel())
		return e->_panelPage && pos.y >= e->_panelTop;
	return pos.y >= kBarTop;
}

int ActionBar::gameAreaBottomY() const {
	const Qorv2Engine *e = _view->_engine;
	if (e->hasPanel())
		return e->_panelTop;
	// Without a panel the game area ends at 400 rows for generation-2 data and 200 otherwise.
	return e->_dataGeneration == 2 ? 400 : 200;
}

void ActionBar::syncActiveVerbFromCursorMode() {
	const int verb = verbOfMode(executor()._cursorMode);
	if (verb >= 0)
		_activeVerb = verb;
}

Common::String ActionBar::translatedVerbLabel(Script::MouseMode mode) const {
	const int verb = verbOfMode(mode);
	return _view->_engine->translateUiLabel(kActionBarVerbs[verb < 0 ? 0 : verb].label);
}

Common::String ActionBar::currentTargetDisplayName() const {
	// Hover text, set while an item slot is hovered, takes precedence over anything under the
	// pointer.
	if (!_hoverText.empty())
		return _hoverText;
	const Qorv2Engine *e = _view->_engine;
	const Common::Point pos = g_system ? g_system->getEventManager()->getMousePos() : Common::Point();
	// A pointer on the bar or the open panel names nothing. This is the same test as isPointInUI.
	if (!e->hasPanel() ? pos.y >= kBarTop : e->_panelPage && pos.y >= e->_panelTop)
		return {};
	if (_view->_panelState == View1::kUiPanelInventory || _view->_panelState == View1::kUiPanelContainer) {
		const GameObject *item = _view->getClickedInventoryItem(pos);
		return item ? lookupObjectHotspotName(item->index) : Common::String();
	}
	// An object hit takes precedence, and the hotspot lookup runs only when no object is hit.
	uint16 target = _view->getHitObjectID(pos);
	if (!target)
		target = e->getHotspotAtPoint(pos);
	return lookupInteractionDisplayName(target);
}

Common::String ActionBar::buildSentenceLine() const {
	const Script::MouseMode mode = executor()._cursorMode;
	if (mode == Script::kMousePanelCursor || mode == Script::kMouseDisabled)
		return {};
	const GameObject *held = _view->_inventorySelection;
	return composeSentenceLine(currentTargetDisplayName(), held ? lookupObjectHotspotName(held->index) : "");
}

Common::String ActionBar::composeSentenceLine(const Common::String &target, const Common::String &held) const {
	const Script::MouseMode mode = executor()._cursorMode;
	if (mode == Script::kMousePanelCursor || mode == Script::kMouseDisabled)
		return {};
	// The German patterns are keys into the UI label map, so a translation package can replace
	// whole sentence patterns.
	const auto tr = [this](const char *s) { return _view->_engine->translateUiLabel(s); };
	if (mode == Script::kMouseUseInventory) {
		if (!held.empty())
			return target.empty() ? fillPattern(tr("Benutze %s"), held)
			                      : fillPattern(tr("Benutze %s mit %s"), held, target);
		// With nothing held, this mode reads like walking.
		return target.empty() ? translatedVerbLabel(mode) : fillPattern(tr("Gehe zu %s"), target);
	}
	if (target.empty())
		return translatedVerbLabel(mode);
	switch (mode) {
	case Script::kMouseLook:
		return fillPattern(tr("Schaue an %s"), target);
	case Script::kMouseUse:
		return fillPattern(tr("Benutze %s"), target);
	case Script::kMouseTalk:
		return fillPattern(tr("Rede mit %s"), target);
	default:
		return fillPattern(tr("Gehe zu %s"), target);
	}
}

void ActionBar::draw(Graphics::ManagedSurface &surface) {
	if (hasPanel()) {
		drawNative(surface);
		return;
	}
	if (!active())
		return;
	syncActiveVerbFromCursorMode();
	// Items are rebuilt on every frame, so ownership changes made by scripts show up without an
	// explicit sync.
	rebuildProtagonistItems();
	_view->drawBorderSide(Common::Point(0, kBarTop), Common::Point(320, kBarHeight), surface);
	drawSentenceLine(surface);
	drawVerbBar(surface);
	drawInventoryStrip(surface);
}

void ActionBar::drawSentenceLine(Graphics::ManagedSurface &s) {
	const Common::String line = buildSentenceLine();
	if (line.empty())
		return;
	const Text &text = _view->_engine->_text;
	// Falls back to the system font only when the dialogue font is empty. The line is centred in
	// 320 pixels, clamped at 0, and centred vertically in a 14-pixel band.
	const GlyphTable &font = !text._dialogueFont.count && text._systemFont.count ? text._systemFont : text._dialogueFont;
	const int x = MAX(0, (320 - Text::measureString(line, font)) / 2);
	const int y = kBarTop + MAX(0, (14 - (int)font.lineHeight) / 2);
	_view->renderStringWithFontTo(x, y, line, font.glyphs, font.count, s, false);
}

void ActionBar::drawVerbBar(Graphics::ManagedSurface &s) {
	const Text &text = _view->_engine->_text;
	// The system font is preferred whenever it has glyphs, and its labels are then upper-cased.
	const bool system = text._systemFont.count != 0;
	const GlyphTable &font = system ? text._systemFont : text._dialogueFont;
	for (int verb = 0; verb < 4; verb++) {
		const Common::Rect r = verbRect(verb);
		const Common::Point pos(r.left, r.top), size(kVerbWidth, kVerbHeight);
		_view->drawBorderSide(pos, size, s);
		// The active verb and the hovered verb both draw pressed.
		const bool pressed = verb == _activeVerb || verb == _hoveredVerb;
		_view->drawNinePatchBorder(pos, size, pressed ? View1::kBorderPressed : View1::kBorderRaised, false, false, s);
		Common::String label = _view->_engine->translateUiLabel(kActionBarVerbs[verb].label);
		if (system)
			label.toUppercase();
		const int x = r.left + (kVerbWidth - Text::measureString(label, font)) / 2;
		const int y = r.top + (kVerbHeight - (int)font.lineHeight) / 2;
		_view->renderStringWithFontTo(x, y, label, font.glyphs, font.count, s, false);
	}
}

int ActionBar::verbAt(const Common::Point &pos) const {
	for (int verb = 0; verb < 4; verb++)
		if (verbRect(verb).contains(pos))
			return verb;
	return -1;
}

// ---- the inventory strip -----------------------------------------------------------

ActionBar::StripGeometry ActionBar::stripGeometry() const {
	const Qorv2Engine *e = _view->_engine;
	const auto width = [e](uint16 n) {
		// Icon numbers are 1-based indices into the cursor images, and 0 or an out-of-range number
		// counts as width 0.
		return n && n <= e->_cursorImages.size() ? (int)e->_cursorImages[n - 1].width : 0;
	};
	const int w = MAX(width(e->_actionBarInventoryIcons[2]), width(e->_actionBarInventoryIcons[3]));
	// Icons up to 15 wide keep the default 22 + 4 x 26 + 22 = 148-pixel strip. Wider icons widen
	// the buttons and shrink the slots, never below 24. For example, a width of 30 gives buttons
	// of 36 and slots of max(24, 19) = 24.
	if (w + 6 <= 21)
		return {22, 26};
	const int a = w + 6;
	return {a, MAX(24, (148 - 2 * a) / 4)};
}

Common::Rect ActionBar::getInvScrollLeftRect() const {
	const StripGeometry g = stripGeometry();
	return Common::Rect(kStripLeft, kStripTop, (int16)(kStripLeft + g.buttonWidth), kStripBottom);
}

Common::Rect ActionBar::getInvScrollRightRect() const {
	const StripGeometry g = stripGeometry();
	const int x = kStripLeft + g.buttonWidth + 4 * g.slotWidth;
	return Common::Rect((int16)x, kStripTop, (int16)(x + g.buttonWidth), kStripBottom);
}

Common::Rect ActionBar::getInvItemRect(int slot) const {
	const StripGeometry g = stripGeometry();
	// Four slots per row, with rows 25 pixels apart.
	const int x = kStripLeft + g.buttonWidth + g.slotWidth * (slot % 4), y = kStripTop + 25 * (slot / 4);
	return Common::Rect((int16)x, (int16)y, (int16)(x + g.slotWidth), (int16)(y + 25));
}

bool ActionBar::isPointInInventoryStrip(const Common::Point &pos) const {
	// Spans from the left scroll button to the right one's right edge, so it includes both
	// buttons.
	return Common::Rect(kStripLeft, kStripTop, getInvScrollRightRect().right, kStripBottom).contains(pos);
}

void ActionBar::rebuildProtagonistItems() {
	_items.clear();
	const uint16 holder = (uint16)(kObjectTargetBase + Scenes::instance().mainActor);
	// Items from the view's list keep their order first. Then the objects 1-kMaxObjects with the
	// same owner are appended, skipping any already listed.
	for (GameObject *o : _view->_inventoryItems)
		if (o && o->owner == holder)
			_items.push_back(o);
	for (uint16 n = 1; n <= GameObjects::kMaxObjects; n++) {
		GameObject *o = GameObjects::getObjectByIndex(n);
		if (o && o->owner == holder && std::find(_items.begin(), _items.end(), o) == _items.end())
			_items.push_back(o);
	}
}

void ActionBar::clampFirstItem() {
	// With no more items than slots, the first item is 0.
	_firstItem = CLIP<int>(_firstItem, 0, MAX<int>(0, (int)_items.size() - (int)kSlots));
}

void ActionBar::syncInventory() {
	rebuildProtagonistItems();
	clampFirstItem();
}

void ActionBar::resetInventoryAfterLoad() {
	_hoveredVerb = _hoveredSlot = _hoveredScroll = -1;
	_firstItem = 0;
	_hoverText.clear();
	rebuildProtagonistItems();
	syncActiveVerbFromCursorMode();
	// A selected item that is no longer the protagonist's is dropped together with its interaction
	// target.
	if (_view->_inventorySelection &&
	    std::find(_items.begin(), _items.end(), _view->_inventorySelection) == _items.end()) {
		_view->_inventorySelection = nullptr;
		executor()._interactionTarget2 = 0;
	}
}

int ActionBar::itemSlotAt(const Common::Point &pos) const {
	// Only slots that show an item can be hit.
	for (uint slot = 0; slot < kSlots && _firstItem + slot < _items.size(); slot++)
		if (getInvItemRect((int)slot).contains(pos))
			return (int)slot;
	return -1;
}

void ActionBar::drawScrollButton(Graphics::ManagedSurface &s, const Common::Rect &rect, int image, bool pressed) {
	const Common::Array<AnimFrame> &images = _view->_engine->_cursorImages;
	if (image < 0 || (uint)image >= images.size())
		return;
	const AnimFrame &f = images[image];
	if (f.pixels.empty() || !f.width || !f.height)
		return;
	// Pressed buttons shift the icon 1 pixel right and down.
	const int x = rect.left + (rect.width() - f.width) / 2 + (pressed ? 1 : 0);
	const int y = rect.top + (rect.height() - f.height) / 2 + (pressed ? 1 : 0);
	_view->drawSprite((int16)x, (int16)y, f, s, false, false, 0, false);
}

void ActionBar::drawInventoryStrip(Graphics::ManagedSurface &s) {
	const uint16 *icons = _view->_engine->_actionBarInventoryIcons;
	const uint imageCount = _view->_engine->_cursorImages.size();
	const auto button = [&](const Common::Rect &r, int which) {
		const bool pressed = _hoveredScroll == which;
		const Common::Point pos(r.left, r.top), size(r.width(), r.height());
		_view->drawBorderSide(pos, size, s);
		_view->drawNinePatchBorder(pos, size, pressed ? View1::kBorderPressed : View1::kBorderRaised, false, false, s);
		const uint16 n = icons[2 + which];
		if (n && n <= imageCount)
			drawScrollButton(s, r, n - 1, pressed);
	};
	button(getInvScrollLeftRect(), 0);
	button(getInvScrollRightRect(), 1);
	const GlyphTable &font = _view->_engine->_text._dialogueFont;
	for (uint slot = 0; slot < kSlots; slot++) {
		const Common::Rect r = getInvItemRect((int)slot);
		const Common::Point pos(r.left, r.top), size(r.width(), r.height());
		_view->drawBorderSide(pos, size, s);
		_view->drawNinePatchBorder(pos, size, View1::kBorderPressed, false, false, s);
		// Empty slots still draw their pressed frame.
		if (_firstItem + slot >= _items.size())
			continue;
		GameObject *item = _items[_firstItem + slot];
		if (AnimFrame *icon = _view->getInventoryIcon(item)) {
			_view->drawSpriteFitted(r, *icon, s, 1);
			// The caller owns the icon frame and frees it after drawing.
			delete icon;
		}
		// Shows "*" on the held item and "." on the hovered slot.
		const char *marker = item == _view->_inventorySelection ? "*" : (int)slot == _hoveredSlot ? "." : nullptr;
		if (marker)
			_view->renderStringWithFontTo(r.left + 1, r.top, marker, font.glyphs, font.count, s, false);
	}
}

void ActionBar::useStripItem(GameObject *item) {
	Script::ScriptExecutor &x = executor();
	// Uses the same encoding as the owner test in rebuildProtagonistItems.
	const uint16 id = (uint16)(kObjectTargetBase + item->index);
	switch (x._cursorMode) {
	case Script::kMouseLook:
		x._interactionTarget1 = id;
		x._interactionTarget2 = 0;
		// The pending request is set only for the script run and reset right after it.
		_view->_pendingPanelRequest = 1;
		x.run(false);
		_view->_pendingPanelRequest = 0;
		break;
	case Script::kMouseUse:
		// The clicked item becomes the held item, and the next item or world click uses it.
		_view->_inventorySelection = item;
		x._interactionTarget2 = id;
		_view->setUseInventoryCursorImage(item);
		_view->_engine->setCursorMode(Script::kMouseUseInventory);
		_view->updateCursor(nullptr);
		break;
	case Script::kMouseUseInventory:
		if (!_view->_inventorySelection)
			break;
		x._interactionTarget1 = (uint16)(kObjectTargetBase + _view->_inventorySelection->index);
		x._interactionTarget2 = id;
		_view->_pendingPanelRequest = 1;
		x.run(false);
		_view->_pendingPanelRequest = 0;
		_view->_inventorySelection = nullptr;
		_view->_engine->setCursorMode(Script::kMouseUse);
		_view->updateCursor(nullptr);
		// The script may have moved items, so the strip is rebuilt and clamped.
		syncInventory();
		break;
	default:
		break;
	}
}

bool ActionBar::handleClick(const Common::Point &pos, bool scriptBusy) {
	if (hasPanel())
		return handleClickNative(pos);
	if (!active())
		return false;
	// Past this point every click is reported as handled, even one outside the bar.
	return handleClickQuarn(pos, scriptBusy);
}

bool ActionBar::handleClickQuarn(const Common::Point &pos, bool scriptBusy) {
	Script::ScriptExecutor &x = executor();
	const int verb = verbAt(pos);
	// Verb and scroll clicks work even while a script is busy. Other clicks are swallowed then.
	if (verb >= 0) {
		_activeVerb = verb;
		_view->_engine->setCursorMode(kActionBarVerbs[verb].mode);
		_view->_inventorySelection = nullptr;
		x._interactionTarget2 = 0;
		_view->updateCursor(nullptr);
		return true;
	}
	if (getInvScrollLeftRect().contains(pos)) {
		if (_firstItem > 0)
			_firstItem = MAX(0, _firstItem - (int)kSlots);
		return true;
	}
	if (getInvScrollRightRect().contains(pos)) {
		if (_firstItem + kSlots < _items.size())
			_firstItem += kSlots;
		return true;
	}
	if (scriptBusy)
		return true;
	GameObject *held = _view->_inventorySelection;
	GameObject *protagonist = GameObjects::getObjectByIndex(1);
	// With a container open, dropping the held item on the strip moves it to object 1 and flags
	// the executor that an item was taken.
	if (x._cursorMode == Script::kMouseUseInventory && held && protagonist &&
	    _view->_panelState == View1::kUiPanelContainer && isPointInInventoryStrip(pos)) {
		_view->transferInventoryItem(held, protagonist);
		_view->_inventorySelection = nullptr;
		x._itemTaken = true;
		_view->_engine->setCursorMode(Script::kMouseUse);
		_view->updateCursor(nullptr);
		// Resets the view's inventory source to its current value so the container view is
		// refreshed after the transfer.
		_view->setInventorySource(_view->_inventorySource);
		syncInventory();
		_view->redraw();
		return true;
	}
	const int slot = itemSlotAt(pos);
	if (slot >= 0)
		useStripItem(_items[_firstItem + slot]);
	return true;
}

void ActionBar::handleMouseMove(const Common::Point &pos) {
	if (hasPanel()) {
		const uint16 hovered = _hoveredButton;
		// The pressed button is cleared on every move, and a repaint happens only when the hovered
		// button changes.
		_hoveredButton = _pressedButton = 0;
		_hoverText.clear();
		if (const HudButton *button = findHudButtonAt(pos))
			_hoveredButton = button->id;
		if (_hoveredButton != hovered)
			_view->presentFrame();
		return;
	}
	if (active())
		handleMouseMoveQuarn(pos);
}

void ActionBar::handleMouseMoveQuarn(const Common::Point &pos) {
	const int verb = _hoveredVerb, slot = _hoveredSlot, scroll = _hoveredScroll;
	_hoveredVerb = _hoveredSlot = _hoveredScroll = -1;
	_hoverText.clear();
	_hoveredVerb = verbAt(pos);
	// Verbs are tested first, then the scroll buttons, then the item slots. Only an item slot sets
	// hover text.
	if (_hoveredVerb < 0) {
		if (getInvScrollLeftRect().contains(pos))
			_hoveredScroll = 0;
		else if (getInvScrollRightRect().contains(pos))
			_hoveredScroll = 1;
		else if ((_hoveredSlot = itemSlotAt(pos)) >= 0)
			_hoverText = lookupObjectHotspotName(_items[_firstItem + _hoveredSlot]->index);
	}
	// Repaints only when something hovered has changed.
	if (verb != _hoveredVerb || slot != _hoveredSlot || scroll != _hoveredScroll)
		_view->presentFrame();
}

} // namespace Qorv2
