#ifndef BACKEND_HEADLESS_SCRIPT_H
#define BACKEND_HEADLESS_SCRIPT_H

#include "common/events.h"
#include "common/str.h"
#include "common/types.h"

#include <functional>
#include <vector>

// Scripted input for the headless backend: events stamped with the virtual
// time at which they become available.
//
// Script text, one event per line; blank lines and lines starting with '#'
// are ignored, and a '#' after whitespace starts a comment:
//
//   <time> key NAME              press and release (down, then up at the same time)
//   <time> keydown NAME [repeat] press (with "repeat": an auto-repeat press)
//   <time> keyup NAME            release
//   <time> mouse X Y             move the pointer
//   <time> click X Y [BUTTON]    move, press and release; BUTTON left (default), right, middle
//   <time> press X Y [BUTTON]    move and press
//   <time> release X Y [BUTTON]  move and release
//   <time> wheel up|down [X Y]   turn the wheel (at X Y, else where the script last put the pointer)
//   <time> action ID             custom engine action: start and end
//   <time> actionstart ID        custom engine action start
//   <time> actionend ID          custom engine action end
//   <time> mainmenu              main-menu request
//   <time> quit                  quit request
//   <time> rtl                   return-to-launcher request
//
// <time> is a virtual time in milliseconds since the backend started, or
// "+N" for N milliseconds after the previous line; times never go back.
// NAME is a host input name as in keymaps ("ESCAPE", "a", "F5", "KP_ENTER",
// "C+q" for Ctrl+Q; modifiers C+ A+ S+ M+). Named keys may be written in any
// case ("escape"); a single upper-case letter means that letter with Shift.
// Keywords are case-insensitive.

/** One scripted event and the virtual time from which it may be delivered. */
struct ScriptedEvent {
	uint32 time_ms = 0;
	Common::Event event;
	/** Script line it came from, for diagnostics; 0 for events added in code. */
	int line = 0;
};

class InputScript {
public:
	/**
	 * Appends the events of a script text. On a bad line nothing is added and
	 * `errorMessage` reads "line N: <what is wrong>".
	 */
	bool parse(const Common::String &text, Common::String &errorMessage);
	/** parse() on a file's contents; messages start with the file name. */
	bool loadFile(const Common::String &path, Common::String &errorMessage);

	/** Appends an event; its time must not be before the last one. */
	void add(uint32 time_ms, const Common::Event &event);

	const std::vector<ScriptedEvent> &events() const { return _events; }
	bool empty() const { return _events.empty(); }
	void clear() { _events.clear(); }

	/** The key state a host input name types: keycode, character and modifiers; false when unknown. */
	static bool parseKey(const Common::String &name, Common::KeyState &key);
	/** The character a key types with the given modifiers, per the host's delivery rules. */
	static uint16 characterForKey(Common::KeyCode keycode, uint8 flags);

private:
	std::vector<ScriptedEvent> _events;
	/** Where the script last put the pointer; later lines without a position use it. */
	Common::Point _pointer;
};

/**
 * Hands out the events of a script once the clock has reached their time,
 * in script order. Events without a position of their own carry the one the
 * script last set (warpMouse() does not move the script's pointer).
 */
class InputScriptSource : public Common::EventSource {
public:
	typedef std::function<uint32()> Clock;

	InputScriptSource(const InputScript &script, Clock clock);

	bool pollEvent(Common::Event &event) override;

	/** True once every event has been delivered. */
	bool finished() const { return _next >= _events.size(); }
	/** Time of the next undelivered event; only meaningful while !finished(). */
	uint32 nextTime() const;

private:
	std::vector<ScriptedEvent> _events;
	size_t _next = 0;
	Clock _clock;
};

#endif
