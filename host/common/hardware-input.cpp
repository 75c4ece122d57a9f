/*
 * Converts between physical inputs and their names in default mappings. parse() strips modifier
 * prefixes, resolves the rest as a key, and tries mouse or joystick names only when no prefix was
 * given. name() rebuilds the canonical spelling from the same static tables, so a name added to a
 * table can be both read and written. Lookups are exact, case-sensitive linear scans; fromKey()
 * and fromMouse() build inputs from events directly.
 */
#include "common/hardware-input.h"

#include <string_view>

namespace Common {

namespace {

// A name paired with its code; `code` holds a KeyCode, MouseButton or JoystickButton value,
// depending on which table the entry sits in.
struct NamedCode {
	const char *name;
	int code;
};

// Keys whose name is not simply their character. Letters and digits are
// handled apart: their name is the character itself.
const NamedCode kKeyNames[] = {
	{"BACKSPACE", KEYCODE_BACKSPACE},
	{"TAB", KEYCODE_TAB},
	{"CLEAR", KEYCODE_CLEAR},
	{"RETURN", KEYCODE_RETURN},
	{"PAUSE", KEYCODE_PAUSE},
	{"ESCAPE", KEYCODE_ESCAPE},
	{"SPACE", KEYCODE_SPACE},
	{"EXCLAIM", KEYCODE_EXCLAIM},
	{"QUOTEDBL", KEYCODE_QUOTEDBL},
	{"HASH", KEYCODE_HASH},
	{"DOLLAR", KEYCODE_DOLLAR},
	{"PERCENT", KEYCODE_PERCENT},
	{"AMPERSAND", KEYCODE_AMPERSAND},
	{"QUOTE", KEYCODE_QUOTE},
	{"LEFTPAREN", KEYCODE_LEFTPAREN},
	{"RIGHTPAREN", KEYCODE_RIGHTPAREN},
	{"ASTERISK", KEYCODE_ASTERISK},
	{"PLUS", KEYCODE_PLUS},
	{"COMMA", KEYCODE_COMMA},
	{"MINUS", KEYCODE_MINUS},
	{"PERIOD", KEYCODE_PERIOD},
	{"SLASH", KEYCODE_SLASH},
	{"COLON", KEYCODE_COLON},
	{"SEMICOLON", KEYCODE_SEMICOLON},
	{"LESS", KEYCODE_LESS},
	{"EQUALS", KEYCODE_EQUALS},
	{"GREATER", KEYCODE_GREATER},
	{"QUESTION", KEYCODE_QUESTION},
	{"AT", KEYCODE_AT},
	{"LEFTBRACKET", KEYCODE_LEFTBRACKET},
	{"BACKSLASH", KEYCODE_BACKSLASH},
	{"RIGHTBRACKET", KEYCODE_RIGHTBRACKET},
	{"CARET", KEYCODE_CARET},
	{"UNDERSCORE", KEYCODE_UNDERSCORE},
	{"BACKQUOTE", KEYCODE_BACKQUOTE},
	{"LEFTBRACE", KEYCODE_LEFTBRACE},
	{"PIPE", KEYCODE_PIPE},
	{"RIGHTBRACE", KEYCODE_RIGHTBRACE},
	{"TILDE", KEYCODE_TILDE},
	{"DELETE", KEYCODE_DELETE},
	{"KP0", KEYCODE_KP0},
	{"KP1", KEYCODE_KP1},
	{"KP2", KEYCODE_KP2},
	{"KP3", KEYCODE_KP3},
	{"KP4", KEYCODE_KP4},
	{"KP5", KEYCODE_KP5},
	{"KP6", KEYCODE_KP6},
	{"KP7", KEYCODE_KP7},
	{"KP8", KEYCODE_KP8},
	{"KP9", KEYCODE_KP9},
	{"KP_PERIOD", KEYCODE_KP_PERIOD},
	{"KP_DIVIDE", KEYCODE_KP_DIVIDE},
	{"KP_MULTIPLY", KEYCODE_KP_MULTIPLY},
	{"KP_MINUS", KEYCODE_KP_MINUS},
	{"KP_PLUS", KEYCODE_KP_PLUS},
	{"KP_ENTER", KEYCODE_KP_ENTER},
	{"KP_EQUALS", KEYCODE_KP_EQUALS},
	{"UP", KEYCODE_UP},
	{"DOWN", KEYCODE_DOWN},
	{"RIGHT", KEYCODE_RIGHT},
	{"LEFT", KEYCODE_LEFT},
	{"INSERT", KEYCODE_INSERT},
	{"HOME", KEYCODE_HOME},
	{"END", KEYCODE_END},
	{"PAGEUP", KEYCODE_PAGEUP},
	{"PAGEDOWN", KEYCODE_PAGEDOWN},
	{"F1", KEYCODE_F1},
	{"F2", KEYCODE_F2},
	{"F3", KEYCODE_F3},
	{"F4", KEYCODE_F4},
	{"F5", KEYCODE_F5},
	{"F6", KEYCODE_F6},
	{"F7", KEYCODE_F7},
	{"F8", KEYCODE_F8},
	{"F9", KEYCODE_F9},
	{"F10", KEYCODE_F10},
	{"F11", KEYCODE_F11},
	{"F12", KEYCODE_F12},
	{"F13", KEYCODE_F13},
	{"F14", KEYCODE_F14},
	{"F15", KEYCODE_F15},
	{"NUMLOCK", KEYCODE_NUMLOCK},
	{"CAPSLOCK", KEYCODE_CAPSLOCK},
	{"SCROLLOCK", KEYCODE_SCROLLOCK},
	{"RSHIFT", KEYCODE_RSHIFT},
	{"LSHIFT", KEYCODE_LSHIFT},
	{"RCTRL", KEYCODE_RCTRL},
	{"LCTRL", KEYCODE_LCTRL},
	{"RALT", KEYCODE_RALT},
	{"LALT", KEYCODE_LALT},
	{"RMETA", KEYCODE_RMETA},
	{"LMETA", KEYCODE_LMETA},
};

// Mouse names carry no modifiers: parse() rejects them after any prefix.
const NamedCode kMouseNames[] = {
	{"MOUSE_LEFT", MOUSE_BUTTON_LEFT},
	{"MOUSE_RIGHT", MOUSE_BUTTON_RIGHT},
	{"MOUSE_MIDDLE", MOUSE_BUTTON_MIDDLE},
	{"MOUSE_WHEEL_UP", MOUSE_WHEEL_UP},
	{"MOUSE_WHEEL_DOWN", MOUSE_WHEEL_DOWN},
};

// The hat diagonals have no JOY_ prefix because the keymaps that use them
// name them that way; no keyboard key has such a name, so nothing clashes.
const NamedCode kJoystickNames[] = {
	{"JOY_A", JOYSTICK_BUTTON_A},
	{"JOY_B", JOYSTICK_BUTTON_B},
	{"JOY_X", JOYSTICK_BUTTON_X},
	{"JOY_Y", JOYSTICK_BUTTON_Y},
	{"JOY_BACK", JOYSTICK_BUTTON_BACK},
	{"JOY_GUIDE", JOYSTICK_BUTTON_GUIDE},
	{"JOY_START", JOYSTICK_BUTTON_START},
	{"JOY_LEFT_STICK", JOYSTICK_BUTTON_LEFT_STICK},
	{"JOY_RIGHT_STICK", JOYSTICK_BUTTON_RIGHT_STICK},
	{"JOY_LEFT_SHOULDER", JOYSTICK_BUTTON_LEFT_SHOULDER},
	{"JOY_RIGHT_SHOULDER", JOYSTICK_BUTTON_RIGHT_SHOULDER},
	{"JOY_LEFT_TRIGGER", JOYSTICK_BUTTON_LEFT_TRIGGER},
	{"JOY_RIGHT_TRIGGER", JOYSTICK_BUTTON_RIGHT_TRIGGER},
	{"JOY_UP", JOYSTICK_BUTTON_DPAD_UP},
	{"JOY_DOWN", JOYSTICK_BUTTON_DPAD_DOWN},
	{"JOY_LEFT", JOYSTICK_BUTTON_DPAD_LEFT},
	{"JOY_RIGHT", JOYSTICK_BUTTON_DPAD_RIGHT},
	{"UP_LEFT", JOYSTICK_HAT_UP_LEFT},
	{"UP_RIGHT", JOYSTICK_HAT_UP_RIGHT},
	{"DOWN_LEFT", JOYSTICK_HAT_DOWN_LEFT},
	{"DOWN_RIGHT", JOYSTICK_HAT_DOWN_RIGHT},
};

// A modifier's letter in names and its flag in HardwareInput::modifiers.
struct ModifierPrefix {
	char letter;
	uint8 flag;
};

// Also the order in which name() writes them.
const ModifierPrefix kModifierPrefixes[] = {
	{'C', KBD_CTRL},
	{'A', KBD_ALT},
	{'S', KBD_SHIFT},
	{'M', KBD_META},
};

// Linear scan comparing by content, case included; returns the first entry whose name matches, or
// nullptr.
template<size_t N>
const NamedCode *findByName(const NamedCode (&table)[N], std::string_view name) {
	for (const NamedCode &entry : table)
		if (name == entry.name)
			return &entry;
	return nullptr;
}

// Returns the first name listed for `code`, or nullptr; when two entries share a code, name()
// always writes the earlier one.
template<size_t N>
const char *findByCode(const NamedCode (&table)[N], int code) {
	for (const NamedCode &entry : table)
		if (entry.code == code)
			return entry.name;
	return nullptr;
}

/** The key code a key name (without modifiers) stands for, or KEYCODE_INVALID. */
KeyCode parseKeyName(std::string_view name) {
	// A one-character name never reaches the table, so punctuation must use its table name: "+" is
	// invalid, "PLUS" is not.
	if (name.size() == 1) {
		// Only lower-case letters: key codes of letters are the lower-case codes,
		// so an upper-case name would silently mean something else.
		char c = name[0];
		if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
			return static_cast<KeyCode>(c);
		return KEYCODE_INVALID;
	}
	const NamedCode *entry = findByName(kKeyNames, name);
	return entry ? static_cast<KeyCode>(entry->code) : KEYCODE_INVALID;
}

} // namespace

HardwareInput HardwareInput::parse(const String &name) {
	std::string_view rest = name.view();
	HardwareInput input;

	// "C+", "A+", "S+", "M+" in front of a key. A one-letter remainder is never
	// read as a prefix, so "S" stays an (invalid) key name rather than Shift.
	uint8 modifiers = 0;
	// At least one character must follow the prefix: "C+a" yields Ctrl and leaves "a", while "C+"
	// alone stays whole and fails as a key name.
	while (rest.size() > 2 && rest[1] == '+') {
		uint8 flag = 0;
		for (const ModifierPrefix &prefix : kModifierPrefixes)
			if (rest[0] == prefix.letter)
				flag = prefix.flag;
		// An unknown letter ("X+a") or a repeated one ("C+C+a") makes the whole name invalid
		// instead of being skipped.
		if (flag == 0 || (modifiers & flag))
			return input;
		modifiers |= flag;
		rest.remove_prefix(2);
	}

	// Keys are tried first, so a name present in both the key table and another table resolves as
	// a key; fromKey() then filters the collected modifiers through KBD_NON_STICKY.
	KeyCode key = parseKeyName(rest);
	if (key != KEYCODE_INVALID)
		return fromKey(key, modifiers);
	if (modifiers != 0)
		return input;

	// Only reached without modifiers; an unknown name matches neither table and comes back as the
	// default invalid input.
	if (const NamedCode *mouse = findByName(kMouseNames, rest)) {
		input.type = kHardwareInputTypeMouse;
		input.code = mouse->code;
	} else if (const NamedCode *joy = findByName(kJoystickNames, rest)) {
		input.type = kHardwareInputTypeJoystick;
		input.code = joy->code;
	}
	return input;
}

String HardwareInput::name() const {
	switch (type) {
	case kHardwareInputTypeKeyboard: {
		String result;
		// Prefixes come out in table order, whatever order they were parsed in: "S+C+a" parses to
		// Ctrl|Shift and names back as "C+S+a"; modifier bits outside the four flags are not
		// written.
		for (const ModifierPrefix &prefix : kModifierPrefixes) {
			if (modifiers & prefix.flag) {
				result += prefix.letter;
				result += '+';
			}
		}
		// Mirrors parseKeyName(): letters and digits are their own single-character name, anything
		// else must be in kKeyNames or the whole name, prefixes included, is empty.
		if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
			result += static_cast<char>(code);
		else if (const char *keyName = findByCode(kKeyNames, code))
			result += keyName;
		else
			return String();
		return result;
	}
	case kHardwareInputTypeMouse: {
		const char *mouseName = findByCode(kMouseNames, code);
		return mouseName ? String(mouseName) : String();
	}
	case kHardwareInputTypeJoystick: {
		const char *joyName = findByCode(kJoystickNames, code);
		return joyName ? String(joyName) : String();
	}
	// An invalid input, or any other type value, has no name.
	default:
		return String();
	}
}

HardwareInput HardwareInput::fromKey(KeyCode keycode, uint8 flags) {
	HardwareInput input;
	input.type = kHardwareInputTypeKeyboard;
	input.code = keycode;
	// Only the flags within KBD_NON_STICKY are kept; since operator== compares modifiers exactly,
	// a bit dropped here can never make an event miss its binding.
	input.modifiers = flags & KBD_NON_STICKY;
	return input;
}

// Mouse inputs never carry modifiers, matching what parse() produces for mouse names.
HardwareInput HardwareInput::fromMouse(MouseButton button) {
	HardwareInput input;
	input.type = kHardwareInputTypeMouse;
	input.code = button;
	return input;
}

} // namespace Common
