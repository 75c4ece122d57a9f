#ifndef COMMON_KEYBOARD_H
#define COMMON_KEYBOARD_H

#include "common/types.h"

// Keys as the plug-ins see them. Printable keys use their ASCII code (letters
// the lower-case one) because engines compute digits as `key - '0'` and
// compare letters with character literals; everything else sits above 255.
// Modifier keys are kept at 300 and up: one plug-in drops every code from 300
// on, so a lone Shift press never reaches its text input.

namespace Common {

enum KeyCode {
	KEYCODE_INVALID = 0,

	KEYCODE_BACKSPACE = 8,
	KEYCODE_TAB = 9,
	KEYCODE_CLEAR = 12,
	KEYCODE_RETURN = 13,
	KEYCODE_PAUSE = 19,
	KEYCODE_ESCAPE = 27,

	KEYCODE_SPACE = 32,
	KEYCODE_EXCLAIM = 33,
	KEYCODE_QUOTEDBL = 34,
	KEYCODE_HASH = 35,
	KEYCODE_DOLLAR = 36,
	KEYCODE_PERCENT = 37,
	KEYCODE_AMPERSAND = 38,
	KEYCODE_QUOTE = 39,
	KEYCODE_LEFTPAREN = 40,
	KEYCODE_RIGHTPAREN = 41,
	KEYCODE_ASTERISK = 42,
	KEYCODE_PLUS = 43,
	KEYCODE_COMMA = 44,
	KEYCODE_MINUS = 45,
	KEYCODE_PERIOD = 46,
	KEYCODE_SLASH = 47,
	KEYCODE_0 = 48,
	KEYCODE_1 = 49,
	KEYCODE_2 = 50,
	KEYCODE_3 = 51,
	KEYCODE_4 = 52,
	KEYCODE_5 = 53,
	KEYCODE_6 = 54,
	KEYCODE_7 = 55,
	KEYCODE_8 = 56,
	KEYCODE_9 = 57,
	KEYCODE_COLON = 58,
	KEYCODE_SEMICOLON = 59,
	KEYCODE_LESS = 60,
	KEYCODE_EQUALS = 61,
	KEYCODE_GREATER = 62,
	KEYCODE_QUESTION = 63,
	KEYCODE_AT = 64,

	KEYCODE_LEFTBRACKET = 91,
	KEYCODE_BACKSLASH = 92,
	KEYCODE_RIGHTBRACKET = 93,
	KEYCODE_CARET = 94,
	KEYCODE_UNDERSCORE = 95,
	KEYCODE_BACKQUOTE = 96,
	KEYCODE_a = 97,
	KEYCODE_b = 98,
	KEYCODE_c = 99,
	KEYCODE_d = 100,
	KEYCODE_e = 101,
	KEYCODE_f = 102,
	KEYCODE_g = 103,
	KEYCODE_h = 104,
	KEYCODE_i = 105,
	KEYCODE_j = 106,
	KEYCODE_k = 107,
	KEYCODE_l = 108,
	KEYCODE_m = 109,
	KEYCODE_n = 110,
	KEYCODE_o = 111,
	KEYCODE_p = 112,
	KEYCODE_q = 113,
	KEYCODE_r = 114,
	KEYCODE_s = 115,
	KEYCODE_t = 116,
	KEYCODE_u = 117,
	KEYCODE_v = 118,
	KEYCODE_w = 119,
	KEYCODE_x = 120,
	KEYCODE_y = 121,
	KEYCODE_z = 122,
	KEYCODE_LEFTBRACE = 123,
	KEYCODE_PIPE = 124,
	KEYCODE_RIGHTBRACE = 125,
	KEYCODE_TILDE = 126,
	KEYCODE_DELETE = 127,

	// Engines turn keypad digits into numbers as `key - KEYCODE_KP0`.
	KEYCODE_KP0 = 256,
	KEYCODE_KP1 = 257,
	KEYCODE_KP2 = 258,
	KEYCODE_KP3 = 259,
	KEYCODE_KP4 = 260,
	KEYCODE_KP5 = 261,
	KEYCODE_KP6 = 262,
	KEYCODE_KP7 = 263,
	KEYCODE_KP8 = 264,
	KEYCODE_KP9 = 265,
	KEYCODE_KP_PERIOD = 266,
	KEYCODE_KP_DIVIDE = 267,
	KEYCODE_KP_MULTIPLY = 268,
	KEYCODE_KP_MINUS = 269,
	KEYCODE_KP_PLUS = 270,
	KEYCODE_KP_ENTER = 271,
	KEYCODE_KP_EQUALS = 272,

	KEYCODE_UP = 273,
	KEYCODE_DOWN = 274,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_INSERT = 277,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
	KEYCODE_PAGEUP = 280,
	KEYCODE_PAGEDOWN = 281,

	KEYCODE_F1 = 282,
	KEYCODE_F2 = 283,
	KEYCODE_F3 = 284,
	KEYCODE_F4 = 285,
	KEYCODE_F5 = 286,
	KEYCODE_F6 = 287,
	KEYCODE_F7 = 288,
	KEYCODE_F8 = 289,
	KEYCODE_F9 = 290,
	KEYCODE_F10 = 291,
	KEYCODE_F11 = 292,
	KEYCODE_F12 = 293,
	KEYCODE_F13 = 294,
	KEYCODE_F14 = 295,
	KEYCODE_F15 = 296,

	KEYCODE_NUMLOCK = 300,
	KEYCODE_CAPSLOCK = 301,
	KEYCODE_SCROLLOCK = 302,
	KEYCODE_RSHIFT = 303,
	KEYCODE_LSHIFT = 304,
	KEYCODE_RCTRL = 305,
	KEYCODE_LCTRL = 306,
	KEYCODE_RALT = 307,
	KEYCODE_LALT = 308,
	KEYCODE_RMETA = 309,
	KEYCODE_LMETA = 310
};

/** Bits of KeyState::flags and EventManager::getModifierState(). */
enum KeyModifier {
	KBD_CTRL = 0x01,
	KBD_ALT = 0x02,
	KBD_SHIFT = 0x04,
	KBD_META = 0x08,
	KBD_NUM = 0x10,
	KBD_CAPS = 0x20,
	KBD_SCRL = 0x40,

	/** Modifiers that are held; the lock states below them are toggles. */
	KBD_NON_STICKY = KBD_CTRL | KBD_ALT | KBD_SHIFT | KBD_META,
	KBD_STICKY = KBD_NUM | KBD_CAPS | KBD_SCRL
};

/** Which key, which character it typed, and the modifiers held with it. */
struct KeyState {
	KeyCode keycode;
	/**
	 * The code point of the typed character (Latin-1 letters keep their Latin-1
	 * value); 0 for keys that type nothing.
	 */
	uint16 ascii;
	uint8 flags;

	KeyState(KeyCode kc = KEYCODE_INVALID, uint16 asc = 0, uint8 f = 0) : keycode(kc), ascii(asc), flags(f) {}

	void reset() {
		keycode = KEYCODE_INVALID;
		ascii = 0;
		flags = 0;
	}

	/** True when every bit of `f` is set (other modifiers may be held too). */
	bool hasFlags(uint8 f) const { return f == (flags & f); }

	bool operator==(const KeyState &other) const {
		return keycode == other.keycode && ascii == other.ascii && flags == other.flags;
	}
};

} // namespace Common

#endif
