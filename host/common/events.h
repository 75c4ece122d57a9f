#ifndef COMMON_EVENTS_H
#define COMMON_EVENTS_H

#include "common/keyboard.h"
#include "common/list.h"
#include "common/mutex.h"
#include "common/rect.h"
#include "common/types.h"

#include <memory>
#include <vector>

namespace Common {

class Keymapper;

/**
 * Event numbers. Several plug-ins compare these with literal values, so the
 * numbering is fixed; 17-19 are unused.
 */
enum EventType {
	EVENT_INVALID = 0,
	EVENT_KEYDOWN = 1,
	EVENT_KEYUP = 2,
	EVENT_MOUSEMOVE = 3,
	EVENT_LBUTTONDOWN = 4,
	EVENT_LBUTTONUP = 5,
	EVENT_RBUTTONDOWN = 6,
	EVENT_RBUTTONUP = 7,
	EVENT_WHEELUP = 8,
	EVENT_WHEELDOWN = 9,
	EVENT_QUIT = 10,
	EVENT_SCREEN_CHANGED = 11,
	EVENT_MAINMENU = 12,
	EVENT_MBUTTONDOWN = 13,
	EVENT_MBUTTONUP = 14,
	EVENT_DEBUGGER = 15,
	EVENT_RETURN_TO_LAUNCHER = 16,
	EVENT_CUSTOM_ENGINE_ACTION_START = 20,
	EVENT_CUSTOM_ENGINE_ACTION_END = 21
};

/** The id an engine gives its own keymapper actions. */
typedef uint32 CustomEventType;

struct Event {
	EventType type = EVENT_INVALID;
	/** Key events: the key, its character and the modifiers. */
	KeyState kbd;
	/** Key-down events produced by the keyboard's auto-repeat. */
	bool kbdRepeat = false;
	/** Mouse, wheel and keymapper events: the position in game-screen pixels. */
	Point mouse;
	/** Custom engine action events: the action's id. */
	CustomEventType customType = 0;

	Event() = default;
	explicit Event(EventType t) : type(t) {}
};

/** True for the event types whose `mouse` field is a pointer position. */
bool eventCarriesMousePosition(EventType type);

/** Where input comes from: the backend registers one, tests may register their own. */
class EventSource {
public:
	virtual ~EventSource();
	/** Fills `event` and returns true, or returns false when nothing is pending. */
	virtual bool pollEvent(Event &event) = 0;
};

/**
 * An event source fed by push(), for scripted input (headless backend, tests).
 * push() may be called from any thread.
 */
class QueuedEventSource : public EventSource {
public:
	bool pollEvent(Event &event) override;
	void push(const Event &event);
	bool empty() const;
	void clear();

private:
	mutable Mutex _mutex;
	List<Event> _queue;
};

/**
 * What the event manager asks of the layers above it. The engine layer installs
 * one (main menu, debugger, autosave check), the backend another (full screen);
 * every installed object is asked in installation order, and the default
 * implementations do nothing.
 */
class EventHooks {
public:
	virtual ~EventHooks();
	/** Ctrl+F5. */
	virtual void openMainMenu();
	/** Ctrl+Alt+D. */
	virtual void openDebugger();
	/** Alt+Enter. */
	virtual void toggleFullscreen();
	/** Called at the start of every pollEvent(). */
	virtual void periodicCheck();
	/** The host's hotspot key went down (true) or up (false). */
	virtual void hotspotKey(bool pressed);
};

/**
 * Delivers input to the game. Events come, in this order of priority, from the
 * keymapper's pending output, from the queue fed by pushEvent(), and from the
 * registered sources. Only source events are seen by the host hot keys and the
 * keymapper: pushed events are delivered as they are.
 *
 * Host hot keys are taken before the keymapper sees the event, and both their
 * auto-repeats and their releases are swallowed: Ctrl+Q delivers a quit event,
 * Ctrl+F5 opens the main menu, Ctrl+Alt+D the debugger, Alt+Enter (either
 * Enter key) toggles full screen. Each needs exactly its modifiers.
 *
 * State tracking: the pointer position follows every delivered event that
 * carries one (and raw source input, so a button mapped to an action still
 * moves it); the button state follows the physical buttons the same way; the
 * modifier state is taken from source and pushed key events, not from keys
 * an action produces.
 *
 * Everything except pushEvent() belongs to the main thread.
 */
class EventManager {
public:
	EventManager();
	~EventManager();
	EventManager(const EventManager &) = delete;
	EventManager &operator=(const EventManager &) = delete;

	/** With `autoFree` the manager deletes the source when it is unregistered or destroyed. */
	void registerSource(EventSource *source, bool autoFree);
	void unregisterSource(EventSource *source);

	/** The next event, or false when none is waiting. */
	bool pollEvent(Event &event);
	/** Queues an event for delivery as is; safe from any thread. */
	void pushEvent(const Event &event);

	Point getMousePos() const { return _mousePos; }
	/** For backends that move the pointer themselves (warpMouse): effective at once. */
	void setMousePos(const Point &pos) { _mousePos = pos; }
	/** Held buttons: bit 0 left, bit 1 right, bit 2 middle. */
	int getButtonState() const { return _buttonState; }
	/** The KBD_* flags of the latest key event. */
	int getModifierState() const { return _modifierState; }

	/** Set once a quit or return-to-launcher event has been delivered. */
	bool shouldQuit() const { return _shouldQuit; }
	/** Set once a return-to-launcher event has been delivered. */
	bool shouldReturnToLauncher() const { return _shouldReturnToLauncher; }
	void resetQuit() { _shouldQuit = false; }
	void resetReturnToLauncher() { _shouldReturnToLauncher = false; }

	Keymapper *getKeymapper() { return _keymapper.get(); }
	/** Switches the whole keymapper; see Keymapper::setEnabled(). */
	void setKeymapperEnabled(bool enabled);

	/** Installs a hook object (ignored when null or already installed). */
	void addHooks(EventHooks *hooks);
	void removeHooks(EventHooks *hooks);
	/** Same as addHooks(); for callers that install a single object. */
	void setHooks(EventHooks *hooks) { addHooks(hooks); }

private:
	enum HookKind { kHookMainMenu, kHookDebugger, kHookFullscreen, kHookPeriodic, kHookCount };

	struct RegisteredSource {
		EventSource *source;
		bool autoFree;
	};

	bool pollSources(Event &event);
	/** True when the raw event was a host hot key; `produced` then holds what to deliver, if anything. */
	bool handleHotKey(const Event &event, List<Event> &produced);
	void callHook(HookKind kind);
	void trackInput(const Event &event, bool modifiers);
	void noteDelivered(const Event &event);

	std::unique_ptr<Keymapper> _keymapper;
	std::vector<RegisteredSource> _sources;
	std::vector<EventHooks *> _hooks;
	bool _hookRunning[kHookCount] = {};

	List<Event> _mapped;
	Mutex _artificialMutex;
	List<Event> _artificial;

	/** Keys whose press was a hot key: their release is swallowed too. */
	std::vector<KeyCode> _swallowedKeys;

	Point _mousePos;
	int _buttonState = 0;
	int _modifierState = 0;
	bool _shouldQuit = false;
	bool _shouldReturnToLauncher = false;
};

} // namespace Common

#endif
