/*
 * Merges input for the engine. pollEvent delivers keymapper output first, then events pushed with
 * pushEvent, then raw events from registered sources in registration order. Raw key-downs that
 * match host hot keys are consumed and turned into a quit event or a hook call; everything else
 * goes through the Keymapper into _mapped. Mouse position, button bits, modifiers and quit flags
 * are updated only as events pass through, so they reflect what has been polled so far.
 */
#include "common/events.h"
#include "common/keymap.h"

#include "common/keymapper.h"

#include <algorithm>

namespace Common {

// trackInput copies the mouse position only from these types; key events leave _mousePos
// unchanged.
bool eventCarriesMousePosition(EventType type) {
	switch (type) {
	case EVENT_MOUSEMOVE:
	case EVENT_LBUTTONDOWN:
	case EVENT_LBUTTONUP:
	case EVENT_RBUTTONDOWN:
	case EVENT_RBUTTONUP:
	case EVENT_MBUTTONDOWN:
	case EVENT_MBUTTONUP:
	case EVENT_WHEELUP:
	case EVENT_WHEELDOWN:
		return true;
	default:
		return false;
	}
}

EventSource::~EventSource() {
}

// The mutex lets push() run on a different thread from pollEvent(). Events come out in the order
// they were pushed.
bool QueuedEventSource::pollEvent(Event &event) {
	StackLock lock(_mutex);
	if (_queue.empty())
		return false;
	event = _queue.front();
	_queue.pop_front();
	return true;
}

void QueuedEventSource::push(const Event &event) {
	StackLock lock(_mutex);
	_queue.push_back(event);
}

bool QueuedEventSource::empty() const {
	StackLock lock(_mutex);
	return _queue.empty();
}

void QueuedEventSource::clear() {
	StackLock lock(_mutex);
	_queue.clear();
}

EventHooks::~EventHooks() {
}

// The default hooks do nothing, so a subclass overrides only the ones it needs.
void EventHooks::openMainMenu() {
}

void EventHooks::openDebugger() {
}

void EventHooks::toggleFullscreen() {
}

void EventHooks::hotspotKey(bool pressed) {
}

void EventHooks::periodicCheck() {
}

EventManager::EventManager() : _keymapper(new Keymapper()) {
}

// Only sources registered with autoFree are deleted; the rest remain the caller's.
EventManager::~EventManager() {
	for (const RegisteredSource &entry : _sources)
		if (entry.autoFree)
			delete entry.source;
}

void EventManager::registerSource(EventSource *source, bool autoFree) {
	assert(source);
	// Registering a source twice keeps the first entry and its autoFree flag.
	for (const RegisteredSource &entry : _sources)
		if (entry.source == source)
			return;
	_sources.push_back({source, autoFree});
}

// An unknown source is ignored. The entry is erased before the delete, so the list never holds a
// freed pointer.
void EventManager::unregisterSource(EventSource *source) {
	auto it = std::find_if(_sources.begin(), _sources.end(),
	                       [source](const RegisteredSource &entry) { return entry.source == source; });
	if (it == _sources.end())
		return;
	bool autoFree = it->autoFree;
	_sources.erase(it);
	if (autoFree)
		delete source;
}

void EventManager::setKeymapperEnabled(bool enabled) {
	_keymapper->setEnabled(enabled);
}

void EventManager::addHooks(EventHooks *hooks) {
	if (hooks && std::find(_hooks.begin(), _hooks.end(), hooks) == _hooks.end())
		_hooks.push_back(hooks);
}

void EventManager::removeHooks(EventHooks *hooks) {
	std::erase(_hooks, hooks);
}

void EventManager::callHook(HookKind kind) {
	// A main menu opened from here polls events itself; it must not open again
	// from inside, nor must an autosave run inside an autosave.
	if (_hookRunning[kind])
		return;
	_hookRunning[kind] = true;
	// A hook may install or remove hooks (an engine ending inside its menu):
	// walk a copy and skip objects removed meanwhile.
	const std::vector<EventHooks *> snapshot = _hooks;
	for (EventHooks *hooks : snapshot) {
		if (std::find(_hooks.begin(), _hooks.end(), hooks) == _hooks.end())
			continue;
		switch (kind) {
		case kHookMainMenu:
			hooks->openMainMenu();
			break;
		case kHookDebugger:
			hooks->openDebugger();
			break;
		case kHookFullscreen:
			hooks->toggleFullscreen();
			break;
		case kHookPeriodic:
			hooks->periodicCheck();
			break;
		default:
			break;
		}
	}
	_hookRunning[kind] = false;
}

void EventManager::pushEvent(const Event &event) {
	StackLock lock(_artificialMutex);
	_artificial.push_back(event);
}

bool EventManager::pollSources(Event &event) {
	// By index: a source may unregister itself from inside its pollEvent.
	for (size_t i = 0; i < _sources.size(); ++i)
		if (_sources[i].source->pollEvent(event))
			return true;
	return false;
}

bool EventManager::handleHotKey(const Event &event, List<Event> &produced) {
	// A key-up whose key-down was taken as a hot key is consumed too, so the engine never sees a
	// lone release.
	if (event.type == EVENT_KEYUP) {
		auto it = std::find(_swallowedKeys.begin(), _swallowedKeys.end(), event.kbd.keycode);
		if (it == _swallowedKeys.end())
			return false;
		_swallowedKeys.erase(it);
		return true;
	}
	if (event.type != EVENT_KEYDOWN)
		return false;

	// The modifiers masked by KBD_NON_STICKY must equal the combination exactly, so an extra held
	// modifier in that mask means no match.
	const int held = event.kbd.flags & KBD_NON_STICKY;
	const KeyCode key = event.kbd.keycode;
	// kHookCount marks "no hook". It is never passed to callHook, because the quit branch is taken
	// instead.
	HookKind hook = kHookCount;
	bool quit = false;
	if (held == KBD_CTRL && key == KEYCODE_q)
		quit = true;
	else if (held == KBD_CTRL && key == KEYCODE_F5)
		hook = kHookMainMenu;
	else if (held == (KBD_CTRL | KBD_ALT) && key == KEYCODE_d)
		hook = kHookDebugger;
	else if (held == KBD_ALT && (key == KEYCODE_RETURN || key == KEYCODE_KP_ENTER))
		hook = kHookFullscreen;
	else
		return false;

	if (std::find(_swallowedKeys.begin(), _swallowedKeys.end(), key) == _swallowedKeys.end())
		_swallowedKeys.push_back(key);
	// Holding the combination must not fire it again with every repeat.
	if (event.kbdRepeat)
		return true;
	if (quit) {
		// The quit event goes into `produced` (_mapped), so the next loop pass delivers it and
		// sets _shouldQuit.
		Event quitEvent(EVENT_QUIT);
		quitEvent.mouse = _mousePos;
		produced.push_back(quitEvent);
	} else {
		callHook(hook);
	}
	return true;
}

void EventManager::trackInput(const Event &event, bool modifiers) {
	if (eventCarriesMousePosition(event.type))
		_mousePos = event.mouse;

	switch (event.type) {
	case EVENT_LBUTTONDOWN:
		// Bits: 1 left, 2 right, 4 middle. The modifier state is replaced only when `modifiers` is
		// true.
		_buttonState |= 1;
		break;
	case EVENT_LBUTTONUP:
		_buttonState &= ~1;
		break;
	case EVENT_RBUTTONDOWN:
		_buttonState |= 2;
		break;
	case EVENT_RBUTTONUP:
		_buttonState &= ~2;
		break;
	case EVENT_MBUTTONDOWN:
		_buttonState |= 4;
		break;
	case EVENT_MBUTTONUP:
		_buttonState &= ~4;
		break;
	case EVENT_KEYDOWN:
	case EVENT_KEYUP:
		if (modifiers)
			_modifierState = event.kbd.flags;
		break;
	default:
		break;
	}
}

void EventManager::noteDelivered(const Event &event) {
	if (event.type == EVENT_QUIT) {
		_shouldQuit = true;
	} else if (event.type == EVENT_RETURN_TO_LAUNCHER) {
		// Returning to the launcher also sets the quit flag.
		_shouldQuit = true;
		_shouldReturnToLauncher = true;
	}
}

static bool isHotspotAction(const Event &event) {
	return (event.type == EVENT_CUSTOM_ENGINE_ACTION_START || event.type == EVENT_CUSTOM_ENGINE_ACTION_END) &&
	       event.customType == kHotspotActionType;
}

bool EventManager::pollEvent(Event &event) {
	// The periodic hook runs once on every poll, even when no event is waiting.
	callHook(kHookPeriodic);

	for (;;) {
		if (!_mapped.empty()) {
			event = _mapped.front();
			_mapped.pop_front();
			// Hotspot actions are handed to every hook (true on start, false on end) and are never
			// returned to the caller.
			if (isHotspotAction(event)) {
				const std::vector<EventHooks *> snapshot = _hooks;
				for (EventHooks *hooks : snapshot)
					hooks->hotspotKey(event.type == EVENT_CUSTOM_ENGINE_ACTION_START);
				continue;
			}
			// Keymapper output has the held modifiers of the source event
			// already counted; an action's key carries none of its own.
			trackInput(event, false);
			noteDelivered(event);
			return true;
		}

		bool pushed = false;
		{
			StackLock lock(_artificialMutex);
			if (!_artificial.empty()) {
				event = _artificial.front();
				_artificial.pop_front();
				pushed = true;
			}
		}
		// Pushed events are tracked and delivered outside the lock, so pushEvent() is not blocked
		// while they are handled.
		if (pushed) {
			trackInput(event, true);
			noteDelivered(event);
			return true;
		}

		Event raw;
		// Returns false only when _mapped, the pushed queue and every source are all empty.
		if (!pollSources(raw))
			return false;
		// The physical state follows the hardware even when the keymapper turns
		// a button into something else.
		trackInput(raw, true);
		if (handleHotKey(raw, _mapped))
			continue;
		// The keymapper may add zero or more events to _mapped; the loop then delivers them, or
		// polls again if none were added.
		_keymapper->mapEvent(raw, _mousePos, _mapped);
	}
}

} // namespace Common
