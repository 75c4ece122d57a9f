#ifndef COMMON_HARDWARE_INPUT_H
#define COMMON_HARDWARE_INPUT_H

#include "common/events.h"
#include "common/keyboard.h"
#include "common/str.h"
#include "common/types.h"

// The physical inputs a keymap action can be bound to, and their names in
// default mappings:
//   keys        "ESCAPE", "UP", "KP5", "F1", "a", "7", "COMMA", ... optionally
//               prefixed by modifiers "C+" (Ctrl), "A+" (Alt), "S+" (Shift),
//               "M+" (Meta) in any order, e.g. "C+f", "C+S+x";
//   mouse       "MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE", "MOUSE_WHEEL_UP",
//               "MOUSE_WHEEL_DOWN";
//   joystick    "JOY_A", "JOY_START", "JOY_LEFT_SHOULDER", "JOY_UP", ... and the
//               hat diagonals "UP_LEFT", "UP_RIGHT", "DOWN_LEFT", "DOWN_RIGHT".
// Joystick names are accepted and kept although no joystick events exist yet,
// so keymaps declare their pad bindings today and pads only add the events.

namespace Common {

enum HardwareInputType {
	kHardwareInputTypeInvalid = 0,
	kHardwareInputTypeKeyboard,
	kHardwareInputTypeMouse,
	kHardwareInputTypeJoystick
};

enum MouseButton {
	MOUSE_BUTTON_LEFT = 0,
	MOUSE_BUTTON_RIGHT,
	MOUSE_BUTTON_MIDDLE,
	MOUSE_WHEEL_UP,
	MOUSE_WHEEL_DOWN
};

enum JoystickButton {
	JOYSTICK_BUTTON_A = 0,
	JOYSTICK_BUTTON_B,
	JOYSTICK_BUTTON_X,
	JOYSTICK_BUTTON_Y,
	JOYSTICK_BUTTON_BACK,
	JOYSTICK_BUTTON_GUIDE,
	JOYSTICK_BUTTON_START,
	JOYSTICK_BUTTON_LEFT_STICK,
	JOYSTICK_BUTTON_RIGHT_STICK,
	JOYSTICK_BUTTON_LEFT_SHOULDER,
	JOYSTICK_BUTTON_RIGHT_SHOULDER,
	JOYSTICK_BUTTON_LEFT_TRIGGER,
	JOYSTICK_BUTTON_RIGHT_TRIGGER,
	JOYSTICK_BUTTON_DPAD_UP,
	JOYSTICK_BUTTON_DPAD_DOWN,
	JOYSTICK_BUTTON_DPAD_LEFT,
	JOYSTICK_BUTTON_DPAD_RIGHT,
	JOYSTICK_HAT_UP_LEFT,
	JOYSTICK_HAT_UP_RIGHT,
	JOYSTICK_HAT_DOWN_LEFT,
	JOYSTICK_HAT_DOWN_RIGHT
};

/**
 * One physical input. `code` is a KeyCode, MouseButton or JoystickButton by
 * type; `modifiers` (KBD_CTRL | KBD_ALT | KBD_SHIFT | KBD_META) apply to keys
 * only. A key binding matches only with exactly its modifiers held: plain "a"
 * does not fire with Shift or Ctrl down, "S+a" fires only with Shift alone.
 * Lock states (Num, Caps, Scroll) never matter.
 */
struct HardwareInput {
	HardwareInputType type = kHardwareInputTypeInvalid;
	int code = 0;
	uint8 modifiers = 0;

	bool isValid() const { return type != kHardwareInputTypeInvalid; }

	/** The input a default-mapping name stands for; invalid when the name is unknown. */
	static HardwareInput parse(const String &name);
	/** The canonical name, the inverse of parse(); empty for an invalid input. */
	String name() const;

	/** The key with exactly these modifiers (lock states dropped). */
	static HardwareInput fromKey(KeyCode keycode, uint8 flags);
	static HardwareInput fromMouse(MouseButton button);

	/** Same type, code and modifiers. */
	bool operator==(const HardwareInput &other) const {
		return type == other.type && code == other.code && modifiers == other.modifiers;
	}
	/** Same physical key or button, whatever the modifiers: how a release finds its press. */
	bool samePhysicalInput(const HardwareInput &other) const { return type == other.type && code == other.code; }
};

} // namespace Common

#endif
