#ifndef COMMON_KEYMAPPER_H
#define COMMON_KEYMAPPER_H

#include "common/events.h"
#include "common/keymap.h"
#include "common/list.h"
#include "common/str.h"

#include <vector>

namespace Common {

/**
 * Turns physical input into keymap actions.
 *
 * A press of a bound input delivers the action's event, its release the
 * matching end event (button up, key up, custom action end), both at the
 * current mouse position. Keyboard auto-repeat fires the action again only if
 * it allows repeats; otherwise the repeats are swallowed. Unbound input, and
 * all input while the keymapper is off, passes through unchanged.
 *
 * Lookup order: enabled keymaps of the active type (game by default, GUI while
 * a host dialog runs) before enabled global keymaps; within those, the order
 * the keymaps were added, then the order of their actions.
 *
 * A press that was mapped is always ended by its release, even when the
 * keymap or the whole keymapper has been switched off in between: an engine
 * that turns its keymap off in answer to an action start still receives the
 * end and does not keep the action held.
 */
class Keymapper {
public:
	Keymapper();
	/** Deletes every keymap still registered. */
	~Keymapper();
	Keymapper(const Keymapper &) = delete;
	Keymapper &operator=(const Keymapper &) = delete;

	/**
	 * Take ownership. A keymap with the id of one already registered replaces
	 * (and deletes) the old one. Which keymaps answer depends on each keymap's
	 * own type; the call only decides whether cleanupGameKeymaps() removes it.
	 */
	void addGlobalKeymap(Keymap *keymap);
	void addGameKeymap(Keymap *keymap);
	/** Deletes the keymaps added by addGameKeymap(); presses they mapped are forgotten, so their releases pass raw. */
	void cleanupGameKeymaps();

	/** Null when no keymap has that id. */
	Keymap *getKeymap(const String &id) const;
	/** Game keymaps first, then global ones, each in the order added. */
	KeymapArray getKeymaps() const;

	void setEnabled(bool enabled) { _enabled = enabled; }
	bool isEnabled() const { return _enabled; }
	/** Same as setEnabled(); the name engines use to switch the keymapper off during text entry. */
	void setKeymapperEnabled(bool enabled) { setEnabled(enabled); }

	/** Which non-global keymaps are consulted: kKeymapTypeGame (default) or kKeymapTypeGui. */
	void setEnabledKeymapType(KeymapType type) { _enabledKeymapType = type; }
	KeymapType getEnabledKeymapType() const { return _enabledKeymapType; }

	/**
	 * Maps one event from an input source. Appends the events to deliver to
	 * `out` (none for a swallowed repeat, two for a wheel bound to an action)
	 * and returns true, or appends `in` itself and returns false when the event
	 * is not mapped. `mousePos` is the pointer position to put in produced events.
	 */
	bool mapEvent(const Event &in, const Point &mousePos, List<Event> &out);

	/** The action a press of `input` would trigger now, or null. */
	Action *findActionForInput(const HardwareInput &input) const;

	/** The end event for an action's start event; EVENT_INVALID when it has none. */
	static EventType endEventTypeFor(EventType startType);

private:
	struct PressedInput {
		HardwareInput input;
		Event start;
		bool repeats;
		bool fromGameKeymap;
	};

	Action *findActionForInput(const HardwareInput &input, bool &fromGameKeymap) const;
	static void addKeymap(KeymapArray &list, Keymap *keymap);
	static void removeKeymapById(KeymapArray &list, const String &id);
	std::vector<PressedInput>::iterator findPressed(const HardwareInput &input);
	/** Appends the end event of a tracked press (if its action has one) and forgets the press. */
	void endPress(std::vector<PressedInput>::iterator pressed, const Point &mousePos, List<Event> &out);

	KeymapArray _gameKeymaps;
	KeymapArray _globalKeymaps;
	std::vector<PressedInput> _pressed;
	bool _enabled = true;
	KeymapType _enabledKeymapType = kKeymapTypeGame;
};

} // namespace Common

#endif
