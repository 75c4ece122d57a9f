#ifndef COMMON_KEYMAP_H
#define COMMON_KEYMAP_H

#include "common/array.h"
#include "common/events.h"
#include "common/hardware-input.h"
#include "common/str.h"
#include "common/ustr.h"

namespace Common {

// Ids of the actions the host itself understands (the main menu binds to the
// main-menu action, the hotspot overlay to the hotspot action). They carry a
// prefix no plug-in uses for its own actions.
extern const char *const kStandardActionLeftClick;   // "STD_LCLICK"
extern const char *const kStandardActionRightClick;  // "STD_RCLICK"
extern const char *const kStandardActionMiddleClick; // "STD_MCLICK"
extern const char *const kStandardActionInteract;    // "STD_INTERACT"
extern const char *const kStandardActionOpenMainMenu; // "STD_MAINMENU"
extern const char *const kStandardActionSkip;        // "STD_SKIP"
extern const char *const kStandardActionHotspots;    // "STD_HOTSPOTS"

/** The custom action id of the host's hotspot key; the event manager keeps it from engines. */
const uint32 kHotspotActionType = 0xFFFFFF01;

/**
 * Something the player can do, the event it produces and the physical inputs
 * bound to it by default. Ends of the action (releases) produce the matching
 * end event: button up, key up or custom action end.
 */
class Action {
public:
	/** Copied: plug-ins build ids in temporaries. */
	String id;
	U32String description;
	/** What a press of a bound input delivers (the mouse position is filled in then). */
	Event event;

	Action(const char *id, const U32String &description);
	/** UTF-8 descriptions; the plain-string forms keep a literal unambiguous. */
	Action(const char *id, const String &description) : Action(id, U32String(description)) {}
	Action(const char *id, const char *description) : Action(id, U32String(description)) {}
	Action(const Action &) = delete;
	Action &operator=(const Action &) = delete;

	void setEvent(const Event &ev) { event = ev; }
	void setEvent(EventType type);
	void setLeftClickEvent() { setEvent(EVENT_LBUTTONDOWN); }
	void setRightClickEvent() { setEvent(EVENT_RBUTTONDOWN); }
	void setMiddleClickEvent() { setEvent(EVENT_MBUTTONDOWN); }
	void setCustomEngineActionEvent(CustomEventType customType);
	/** Delivers this key state verbatim on press (key down) and release (key up). */
	void setKeyEvent(const KeyState &key);

	/**
	 * Binds an input by name (see hardware-input.h). An unknown name is reported
	 * with a warning and kept out of the bindings.
	 */
	void addDefaultInputMapping(const String &hwInput);
	/** Every name given to addDefaultInputMapping(), valid or not, in order. */
	const Array<String> &getDefaultInputMapping() const { return _defaultInputMapping; }
	/** The valid bindings parsed from those names. */
	const Array<HardwareInput> &getInputs() const { return _inputs; }
	bool isBoundTo(const HardwareInput &input) const;

	/** Keyboard auto-repeat fires the action again; without this it fires once per press. */
	void allowKbdRepeats() { _triggerOnKbdRepeats = true; }
	bool shouldTriggerOnKbdRepeats() const { return _triggerOnKbdRepeats; }

private:
	Array<String> _defaultInputMapping;
	Array<HardwareInput> _inputs;
	bool _triggerOnKbdRepeats = false;
};

/** A named set of actions, switched on and off as a whole. Owns its actions. */
class Keymap {
public:
	enum KeymapType {
		kKeymapTypeGlobal = 0,
		kKeymapTypeGui = 1,
		kKeymapTypeGame = 2
	};

	typedef Array<Action *> ActionArray;

	Keymap(KeymapType type, const String &id, const U32String &description);
	/** UTF-8 descriptions; the plain-string forms keep a literal unambiguous. */
	Keymap(KeymapType type, const String &id, const String &description)
		: Keymap(type, id, U32String(description)) {}
	Keymap(KeymapType type, const String &id, const char *description)
		: Keymap(type, id, U32String(description)) {}
	~Keymap();
	Keymap(const Keymap &) = delete;
	Keymap &operator=(const Keymap &) = delete;

	/** Takes ownership; actions keep the order they were added in. */
	void addAction(Action *action);
	const ActionArray &getActions() const { return _actions; }
	/** Null when no action has that id. */
	Action *findAction(const char *id) const;
	Action *findAction(const String &id) const { return findAction(id.c_str()); }
	/** The first action bound to `input`, or null. */
	Action *findActionForInput(const HardwareInput &input) const;

	bool isEnabled() const { return _enabled; }
	void setEnabled(bool enabled) { _enabled = enabled; }

	const String &getId() const { return _id; }
	const U32String &getDescription() const { return _description; }
	KeymapType getType() const { return _type; }

private:
	KeymapType _type;
	String _id;
	U32String _description;
	ActionArray _actions;
	bool _enabled = true;
};

typedef Keymap::KeymapType KeymapType;
constexpr KeymapType kKeymapTypeGlobal = Keymap::kKeymapTypeGlobal;
constexpr KeymapType kKeymapTypeGui = Keymap::kKeymapTypeGui;
constexpr KeymapType kKeymapTypeGame = Keymap::kKeymapTypeGame;

/** What MetaEngine::initKeymaps() returns; the receiver owns the keymaps. */
typedef Array<Keymap *> KeymapArray;

} // namespace Common

#endif
