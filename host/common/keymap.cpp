/*
 * Defines standard action ids, and how actions and keymaps are built and searched. An Action holds
 * the event a press delivers and its bindings, parsed from input names. A Keymap owns its Action
 * objects, deletes them when it is destroyed, and searches them in the order they were added. Both
 * searches return the first match. A later duplicate can therefore never be found by id, or for an
 * input already bound to an earlier action.
 */
#include "common/keymap.h"

#include "common/textconsole.h"

namespace Common {

const char *const kStandardActionLeftClick = "STD_LCLICK";
const char *const kStandardActionRightClick = "STD_RCLICK";
const char *const kStandardActionMiddleClick = "STD_MCLICK";
const char *const kStandardActionInteract = "STD_INTERACT";
const char *const kStandardActionOpenMainMenu = "STD_MAINMENU";
const char *const kStandardActionSkip = "STD_SKIP";
const char *const kStandardActionHotspots = "STD_HOTSPOTS";

Action::Action(const char *actionId, const U32String &actionDescription)
	: id(actionId), description(actionDescription) {
}

void Action::setEvent(EventType type) {
	// Building a fresh Event drops any key state or custom type that an earlier setter left in it.
	event = Event(type);
}

void Action::setCustomEngineActionEvent(CustomEventType customType) {
	// The action delivers the start type carrying this custom type; the keymapper pairs it with
	// the custom-action end type on release.
	event = Event(EVENT_CUSTOM_ENGINE_ACTION_START);
	event.customType = customType;
}

void Action::setKeyEvent(const KeyState &key) {
	event = Event(EVENT_KEYDOWN);
	event.kbd = key;
}

void Action::addDefaultInputMapping(const String &hwInput) {
	// The name is recorded before it is checked, so invalid and repeated names both stay in the
	// default mapping list.
	_defaultInputMapping.push_back(hwInput);
	HardwareInput input = HardwareInput::parse(hwInput);
	if (!input.isValid()) {
		warning("Keymapper: action '%s' names unknown input '%s'", id.c_str(), hwInput.c_str());
		return;
	}
	// A repeated name adds no second binding, so `_inputs` holds each distinct input once.
	if (!isBoundTo(input))
		_inputs.push_back(input);
}

bool Action::isBoundTo(const HardwareInput &input) const {
	// Inputs are compared with ==, not with the same-physical-input test the keymapper uses to
	// track presses.
	for (const HardwareInput &bound : _inputs)
		if (bound == input)
			return true;
	return false;
}

Keymap::Keymap(KeymapType type, const String &id, const U32String &description)
	: _type(type), _id(id), _description(description) {
}

Keymap::~Keymap() {
	for (Action *action : _actions)
		delete action;
}

void Keymap::addAction(Action *action) {
	assert(action);
	// The duplicate is still added, but findAction() keeps returning the first action with that
	// id.
	if (findAction(action->id))
		warning("Keymapper: keymap '%s' has two actions with id '%s'", _id.c_str(), action->id.c_str());
	_actions.push_back(action);
}

Action *Keymap::findAction(const char *id) const {
	for (Action *action : _actions)
		if (action->id == id)
			return action;
	return nullptr;
}

Action *Keymap::findActionForInput(const HardwareInput &input) const {
	for (Action *action : _actions)
		if (action->isBoundTo(input))
			return action;
	return nullptr;
}

} // namespace Common
