/*
 * Turns raw input events into keymap actions and keeps track of which mapped presses are still
 * down. classify() reduces an event to a HardwareInput and a phase. mapEvent() then either passes
 * the event through, or asks findActionForInput() for an action in the enabled keymaps and emits
 * that action's start event. Each press stays in `_pressed` until its release or a repeat press of
 * the same input calls endPress(). Entries hold a copy of the start event, so ending a press does
 * not need its keymap to still exist. The two keymap lists own their keymaps, and an id appears at
 * most once across both.
 */
#include "common/keymapper.h"

#include "common/textconsole.h"

#include <algorithm>

namespace Common {

namespace {

enum InputPhase {
	kPhaseNone,
	kPhasePress,
	kPhaseRepeat,
	kPhaseRelease,
	// Wheel notches have no release: press and end are delivered together.
	kPhaseClick
};

/** Which physical input an event from a source reports, and how. */
InputPhase classify(const Event &event, HardwareInput &input) {
	switch (event.type) {
	case EVENT_KEYDOWN:
		// A key event with no key code names no physical input, so it always passes through
		// unmapped.
		if (event.kbd.keycode == KEYCODE_INVALID)
			return kPhaseNone;
		// The modifier flags are part of the key input, so a binding for a key with Ctrl differs
		// from the bare key.
		input = HardwareInput::fromKey(event.kbd.keycode, event.kbd.flags);
		return event.kbdRepeat ? kPhaseRepeat : kPhasePress;
	case EVENT_KEYUP:
		if (event.kbd.keycode == KEYCODE_INVALID)
			return kPhaseNone;
		input = HardwareInput::fromKey(event.kbd.keycode, event.kbd.flags);
		return kPhaseRelease;
	// Mouse buttons ignore the modifier flags.
	case EVENT_LBUTTONDOWN:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_LEFT);
		return kPhasePress;
	case EVENT_LBUTTONUP:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_LEFT);
		return kPhaseRelease;
	case EVENT_RBUTTONDOWN:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_RIGHT);
		return kPhasePress;
	case EVENT_RBUTTONUP:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_RIGHT);
		return kPhaseRelease;
	case EVENT_MBUTTONDOWN:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_MIDDLE);
		return kPhasePress;
	case EVENT_MBUTTONUP:
		input = HardwareInput::fromMouse(MOUSE_BUTTON_MIDDLE);
		return kPhaseRelease;
	case EVENT_WHEELUP:
		input = HardwareInput::fromMouse(MOUSE_WHEEL_UP);
		return kPhaseClick;
	case EVENT_WHEELDOWN:
		input = HardwareInput::fromMouse(MOUSE_WHEEL_DOWN);
		return kPhaseClick;
	default:
		return kPhaseNone;
	}
}

} // namespace

Keymapper::Keymapper() {
}

Keymapper::~Keymapper() {
	// Entries in `_pressed` hold copies of events, not pointers into keymaps, so deleting the
	// keymaps leaves nothing dangling.
	for (Keymap *keymap : _gameKeymaps)
		delete keymap;
	for (Keymap *keymap : _globalKeymaps)
		delete keymap;
}

void Keymapper::removeKeymapById(KeymapArray &list, const String &id) {
	// At most one match can exist, because each add call clears the id from both lists first; the
	// loop stops after the first removal.
	for (uint i = 0; i < list.size(); ++i) {
		if (list[i]->getId() == id) {
			warning("Keymapper: keymap '%s' registered twice; the new one replaces the old", id.c_str());
			delete list[i];
			list.remove_at(i);
			return;
		}
	}
}

void Keymapper::addKeymap(KeymapArray &list, Keymap *keymap) {
	list.push_back(keymap);
}

void Keymapper::addGlobalKeymap(Keymap *keymap) {
	assert(keymap);
	// Both lists are cleared, so an id moved from game to global (or back) ends up in one list
	// only.
	removeKeymapById(_gameKeymaps, keymap->getId());
	removeKeymapById(_globalKeymaps, keymap->getId());
	addKeymap(_globalKeymaps, keymap);
}

void Keymapper::addGameKeymap(Keymap *keymap) {
	assert(keymap);
	removeKeymapById(_gameKeymaps, keymap->getId());
	removeKeymapById(_globalKeymaps, keymap->getId());
	addKeymap(_gameKeymaps, keymap);
}

void Keymapper::cleanupGameKeymaps() {
	for (Keymap *keymap : _gameKeymaps)
		delete keymap;
	_gameKeymaps.clear();
	// Presses mapped by game keymaps are dropped, so their later releases find no entry and pass
	// through raw.
	std::erase_if(_pressed, [](const PressedInput &pressed) { return pressed.fromGameKeymap; });
}

Keymap *Keymapper::getKeymap(const String &id) const {
	for (Keymap *keymap : _gameKeymaps)
		if (keymap->getId() == id)
			return keymap;
	for (Keymap *keymap : _globalKeymaps)
		if (keymap->getId() == id)
			return keymap;
	return nullptr;
}

KeymapArray Keymapper::getKeymaps() const {
	// Game keymaps come before global ones, the same order getKeymap() searches in.
	KeymapArray all = _gameKeymaps;
	for (Keymap *keymap : _globalKeymaps)
		all.push_back(keymap);
	return all;
}

Action *Keymapper::findActionForInput(const HardwareInput &input) const {
	bool fromGameKeymap;
	return findActionForInput(input, fromGameKeymap);
}

Action *Keymapper::findActionForInput(const HardwareInput &input, bool &fromGameKeymap) const {
	// The active context first, so that a game binding wins over a global one.
	const KeymapType passes[2] = {_enabledKeymapType, kKeymapTypeGlobal};
	// Example: with the active type Game, pass one accepts only Game-type keymaps from either list
	// and pass two only Global-type ones. A Gui-type keymap is then never consulted.
	for (KeymapType type : passes) {
		for (const KeymapArray *list : {&_gameKeymaps, &_globalKeymaps}) {
			for (Keymap *keymap : *list) {
				if (!keymap->isEnabled() || keymap->getType() != type)
					continue;
				if (Action *action = keymap->findActionForInput(input)) {
					fromGameKeymap = (list == &_gameKeymaps);
					return action;
				}
			}
		}
		// When the active type is already Global, a second pass would repeat the first.
		if (_enabledKeymapType == kKeymapTypeGlobal)
			break;
	}
	return nullptr;
}

EventType Keymapper::endEventTypeFor(EventType startType) {
	// Wheel, custom non-action and other start types have no end. Their presses are still tracked
	// and forgotten on release, with nothing emitted.
	switch (startType) {
	case EVENT_KEYDOWN:
		return EVENT_KEYUP;
	case EVENT_LBUTTONDOWN:
		return EVENT_LBUTTONUP;
	case EVENT_RBUTTONDOWN:
		return EVENT_RBUTTONUP;
	case EVENT_MBUTTONDOWN:
		return EVENT_MBUTTONUP;
	case EVENT_CUSTOM_ENGINE_ACTION_START:
		return EVENT_CUSTOM_ENGINE_ACTION_END;
	default:
		return EVENT_INVALID;
	}
}

std::vector<Keymapper::PressedInput>::iterator Keymapper::findPressed(const HardwareInput &input) {
	return std::find_if(_pressed.begin(), _pressed.end(),
	                    [&input](const PressedInput &pressed) { return pressed.input.samePhysicalInput(input); });
}

void Keymapper::endPress(std::vector<PressedInput>::iterator pressed, const Point &mousePos, List<Event> &out) {
	// The end copies the start event, so a key end carries the same key state and a custom end
	// carries the same custom type.
	Event end = pressed->start;
	end.type = endEventTypeFor(end.type);
	end.kbdRepeat = false;
	end.mouse = mousePos;
	// The iterator is invalid after erase; only the copied event is used from here on.
	_pressed.erase(pressed);
	if (end.type != EVENT_INVALID)
		out.push_back(end);
}

bool Keymapper::mapEvent(const Event &in, const Point &mousePos, List<Event> &out) {
	HardwareInput input;
	InputPhase phase = classify(in, input);

	if (phase == kPhaseRelease) {
		// Checked before the enabled state: see the class comment.
		auto pressed = findPressed(input);
		if (pressed == _pressed.end()) {
			// An unmapped release (never mapped, or forgotten by cleanupGameKeymaps()) goes
			// through untouched.
			out.push_back(in);
			return false;
		}
		endPress(pressed, mousePos, out);
		return true;
	}

	if (phase == kPhaseNone || !_enabled) {
		out.push_back(in);
		return false;
	}

	if (phase == kPhaseRepeat) {
		auto pressed = findPressed(input);
		if (pressed != _pressed.end()) {
			// The repeat flag was stored at press time, so changing the action afterwards does not
			// affect a key already held.
			if (pressed->repeats) {
				Event again = pressed->start;
				again.kbdRepeat = true;
				again.mouse = mousePos;
				out.push_back(again);
			}
			// The repeat is consumed whether or not an event was emitted; a non-repeating action
			// swallows it.
			return true;
		}
		// A repeat without a mapped press (the keymapper was off when the key
		// went down): handled as a fresh press below.
	}

	bool fromGameKeymap = false;
	Action *action = findActionForInput(input, fromGameKeymap);
	if (!action) {
		out.push_back(in);
		return false;
	}

	// A second press without a release in between (a lost release): end the
	// first one so the engine does not keep its action held.
	auto previous = findPressed(input);
	// Example: a key pressed twice with no release between them yields the old action's end and
	// then the new start.
	if (previous != _pressed.end())
		endPress(previous, mousePos, out);

	Event start = action->event;
	start.kbdRepeat = false;
	// The pointer position is supplied by the caller rather than taken from `in`, so
	// keyboard-triggered clicks land where the pointer is.
	start.mouse = mousePos;
	out.push_back(start);

	if (phase == kPhaseClick) {
		// Example: a wheel notch bound to a key action emits key down and then key up at once.
		// Nothing is tracked, because a wheel sends no release.
		Event end = start;
		end.type = endEventTypeFor(start.type);
		if (end.type != EVENT_INVALID)
			out.push_back(end);
		return true;
	}

	// The origin is recorded so that cleanupGameKeymaps() can drop exactly the presses that belong
	// to game keymaps.
	_pressed.push_back({input, start, action->shouldTriggerOnKbdRepeats(), fromGameKeymap});
	return true;
}

} // namespace Common
