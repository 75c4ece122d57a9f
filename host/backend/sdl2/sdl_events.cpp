/*
 * Turns SDL events into the host's events: key codes, modifier flags, typed characters and pointer
 * positions mapped into game pixels. SdlEventSource::pollEvent drains SDL's whole queue into one
 * batch only once the previous batch's events have all been handed out. It passes window events to
 * a callback as they are read, then has EventTranslator convert the batch into a queue of pending
 * events. The translator keeps state across batches: the character each scancode last typed, so
 * key-ups can repeat it, and the last pointer position in window pixels, used by events that carry
 * none.
 */
#include "backend/sdl2/sdl_events.h"

#include <utility>

namespace SdlBackend {

namespace {

using namespace Common;

// One row of the lookup table used for SDL keys that have no printable ASCII code.
struct KeyPair {
	SDL_Keycode sdl;
	KeyCode host;
};

// Keys SDL codes above the character range. Everything with a printable
// ASCII code is passed through as that code (see keyCodeFromSdl).
const KeyPair kNonCharacterKeys[] = {
	{SDLK_KP_0, KEYCODE_KP0},
	{SDLK_KP_1, KEYCODE_KP1},
	{SDLK_KP_2, KEYCODE_KP2},
	{SDLK_KP_3, KEYCODE_KP3},
	{SDLK_KP_4, KEYCODE_KP4},
	{SDLK_KP_5, KEYCODE_KP5},
	{SDLK_KP_6, KEYCODE_KP6},
	{SDLK_KP_7, KEYCODE_KP7},
	{SDLK_KP_8, KEYCODE_KP8},
	{SDLK_KP_9, KEYCODE_KP9},
	{SDLK_KP_PERIOD, KEYCODE_KP_PERIOD},
	{SDLK_KP_DIVIDE, KEYCODE_KP_DIVIDE},
	{SDLK_KP_MULTIPLY, KEYCODE_KP_MULTIPLY},
	{SDLK_KP_MINUS, KEYCODE_KP_MINUS},
	{SDLK_KP_PLUS, KEYCODE_KP_PLUS},
	{SDLK_KP_ENTER, KEYCODE_KP_ENTER},
	{SDLK_KP_EQUALS, KEYCODE_KP_EQUALS},
	{SDLK_UP, KEYCODE_UP},
	{SDLK_DOWN, KEYCODE_DOWN},
	{SDLK_RIGHT, KEYCODE_RIGHT},
	{SDLK_LEFT, KEYCODE_LEFT},
	{SDLK_INSERT, KEYCODE_INSERT},
	{SDLK_HOME, KEYCODE_HOME},
	{SDLK_END, KEYCODE_END},
	{SDLK_PAGEUP, KEYCODE_PAGEUP},
	{SDLK_PAGEDOWN, KEYCODE_PAGEDOWN},
	{SDLK_F1, KEYCODE_F1},
	{SDLK_F2, KEYCODE_F2},
	{SDLK_F3, KEYCODE_F3},
	{SDLK_F4, KEYCODE_F4},
	{SDLK_F5, KEYCODE_F5},
	{SDLK_F6, KEYCODE_F6},
	{SDLK_F7, KEYCODE_F7},
	{SDLK_F8, KEYCODE_F8},
	{SDLK_F9, KEYCODE_F9},
	{SDLK_F10, KEYCODE_F10},
	{SDLK_F11, KEYCODE_F11},
	{SDLK_F12, KEYCODE_F12},
	{SDLK_F13, KEYCODE_F13},
	{SDLK_F14, KEYCODE_F14},
	{SDLK_F15, KEYCODE_F15},
	{SDLK_NUMLOCKCLEAR, KEYCODE_NUMLOCK},
	{SDLK_CAPSLOCK, KEYCODE_CAPSLOCK},
	{SDLK_SCROLLLOCK, KEYCODE_SCROLLOCK},
	{SDLK_RSHIFT, KEYCODE_RSHIFT},
	{SDLK_LSHIFT, KEYCODE_LSHIFT},
	{SDLK_RCTRL, KEYCODE_RCTRL},
	{SDLK_LCTRL, KEYCODE_LCTRL},
	{SDLK_RALT, KEYCODE_RALT},
	{SDLK_LALT, KEYCODE_LALT},
	{SDLK_RGUI, KEYCODE_RMETA},
	{SDLK_LGUI, KEYCODE_LMETA},
	{SDLK_PAUSE, KEYCODE_PAUSE},
	{SDLK_CLEAR, KEYCODE_CLEAR},
};

// Side buttons and any other button map to EVENT_INVALID, which translateMouse takes as "drop this
// event".
EventType buttonEventType(uint8 button, bool down) {
	switch (button) {
	case SDL_BUTTON_LEFT:
		return down ? EVENT_LBUTTONDOWN : EVENT_LBUTTONUP;
	case SDL_BUTTON_RIGHT:
		return down ? EVENT_RBUTTONDOWN : EVENT_RBUTTONUP;
	case SDL_BUTTON_MIDDLE:
		return down ? EVENT_MBUTTONDOWN : EVENT_MBUTTONUP;
	default:
		// Side buttons have no host event.
		return EVENT_INVALID;
	}
}

} // namespace

// Returns control keys and printable ASCII as their own codes, folding capitals to lower case, and
// looks everything else up in kNonCharacterKeys; keys not in the table yield KEYCODE_INVALID.
KeyCode keyCodeFromSdl(SDL_Keycode key) {
	// SDL codes every key that types an ASCII character by that character
	// (letters lower case), as the host does.
	if (key == SDLK_BACKSPACE || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_ESCAPE ||
	    key == SDLK_DELETE)
		return (KeyCode)key;
	if (key >= ' ' && key <= '~') {
		// 'A' (65) becomes 'a' (97), because host letter key codes are lower case.
		if (key >= 'A' && key <= 'Z')
			key += 'a' - 'A';
		return (KeyCode)key;
	}
	// Linear scan over the table; a table this short keeps the cost small.
	for (const KeyPair &pair : kNonCharacterKeys)
		if (pair.sdl == key)
			return pair.host;
	return KEYCODE_INVALID;
}

// Each KMOD_* mask used here covers both the left and the right key, so either one sets the flag;
// Left Shift together with Caps Lock gives KBD_SHIFT | KBD_CAPS.
uint8 modifiersFromSdl(uint16 sdlMod) {
	uint8 flags = 0;
	if (sdlMod & KMOD_CTRL)
		flags |= KBD_CTRL;
	if (sdlMod & KMOD_ALT)
		flags |= KBD_ALT;
	if (sdlMod & KMOD_SHIFT)
		flags |= KBD_SHIFT;
	if (sdlMod & KMOD_GUI)
		flags |= KBD_META;
	if (sdlMod & KMOD_NUM)
		flags |= KBD_NUM;
	if (sdlMod & KMOD_CAPS)
		flags |= KBD_CAPS;
	if (sdlMod & KMOD_SCROLL)
		flags |= KBD_SCRL;
	return flags;
}

// Decodes one-, two- or three-byte UTF-8 lead forms by hand, shifting in six bits per continuation
// byte. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Any failed check returns 0, which
// keyCharacter passes on as "no character".
uint16 firstCodePoint(const char *utf8) {
	if (!utf8)
		return 0;
	const byte *s = (const byte *)utf8;
	uint32 cp;
	int continuation;
	if (s[0] < 0x80) {
		return s[0];
	} else if ((s[0] & 0xE0) == 0xC0) {
		cp = s[0] & 0x1F;
		continuation = 1;
	} else if ((s[0] & 0xF0) == 0xE0) {
		cp = s[0] & 0x0F;
		continuation = 2;
	} else {
		// Four-byte sequences lie beyond what a 16-bit character holds; stray
		// continuation bytes are malformed.
		return 0;
	}
	// A terminating NUL fails the continuation test, so a truncated sequence returns 0 without
	// reading past the string's end.
	for (int i = 1; i <= continuation; i++) {
		if ((s[i] & 0xC0) != 0x80)
			return 0;
		cp = (cp << 6) | (s[i] & 0x3F);
	}
	// Overlong forms and surrogates are not characters.
	if ((continuation == 1 && cp < 0x80) || (continuation == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF))
		return 0;
	return (uint16)cp;
}

// Return and keypad Enter both give 13, so the game cannot tell them apart by character. Keys in
// the switch ignore the text entirely.
uint16 keyCharacter(SDL_Keycode key, const char *text) {
	switch (key) {
	case SDLK_RETURN:
	case SDLK_KP_ENTER:
		return 13;
	case SDLK_BACKSPACE:
		return 8;
	case SDLK_ESCAPE:
		return 27;
	case SDLK_TAB:
		return 9;
	case SDLK_SPACE:
		return 32;
	case SDLK_DELETE:
		return 127;
	default:
		return firstCodePoint(text);
	}
}

// One character slot per SDL scancode, all zero, so a key-up whose key-down was never seen types
// nothing.
EventTranslator::EventTranslator() : _charByScancode(SDL_NUM_SCANCODES, 0) {}

void EventTranslator::translateBatch(const std::vector<SDL_Event> &batch, const PointerMapping &mapping,
                                     std::deque<Common::Event> &out) {
	// Marks text events already paired with a key-down, so two key-downs never take the same text.
	std::vector<bool> textClaimed(batch.size(), false);
	for (size_t i = 0; i < batch.size(); i++) {
		const SDL_Event &event = batch[i];
		Common::Event translated;
		bool deliver = false;
		switch (event.type) {
		case SDL_KEYDOWN: {
			const char *text = nullptr;
			// The scan stops at the next key-down, so a key that typed nothing (an arrow, say)
			// cannot take the text that belongs to the following key. Key-ups in between do not
			// stop it.
			for (size_t j = i + 1; j < batch.size() && batch[j].type != SDL_KEYDOWN; j++) {
				if (batch[j].type == SDL_TEXTINPUT && !textClaimed[j]) {
					textClaimed[j] = true;
					text = batch[j].text.text;
					break;
				}
			}
			deliver = translateKey(event.key, text, translated);
			break;
		}
		case SDL_KEYUP:
			// Key-ups never claim text. translateKey restores their character from the scancode
			// table.
			deliver = translateKey(event.key, nullptr, translated);
			break;
		case SDL_MOUSEMOTION:
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
		case SDL_MOUSEWHEEL:
			deliver = translateMouse(event, mapping, translated);
			break;
		case SDL_QUIT:
		case SDL_APP_TERMINATING:
			translated.type = EVENT_QUIT;
			// SDL's quit events carry no position, so the last known pointer position is mapped
			// with this batch's view.
			translated.mouse = windowToGame(mapping.view, mapping.gameW, mapping.gameH, _lastWindowX, _lastWindowY);
			deliver = true;
			break;
		default:
			break;
		}
		if (deliver)
			out.push_back(translated);
	}
}

// Fills `out` and reports whether it is worth delivering. Key-downs record their character per
// scancode; key-ups read it back, so a release reports the same character as its press even when
// the modifiers changed in between.
bool EventTranslator::translateKey(const SDL_KeyboardEvent &key, const char *text, Common::Event &out) {
	const bool down = key.type == SDL_KEYDOWN;
	const SDL_Scancode scancode = key.keysym.scancode;
	// Bounds check before the scancode indexes _charByScancode.
	const bool scancodeKnown = scancode >= 0 && (size_t)scancode < _charByScancode.size();

	out.type = down ? EVENT_KEYDOWN : EVENT_KEYUP;
	out.kbd.keycode = keyCodeFromSdl(key.keysym.sym);
	out.kbd.flags = modifiersFromSdl(key.keysym.mod);
	out.kbdRepeat = down && key.repeat != 0;
	if (down) {
		out.kbd.ascii = keyCharacter(key.keysym.sym, text);
		if (scancodeKnown)
			_charByScancode[scancode] = out.kbd.ascii;
	} else {
		// For an out-of-range scancode, only the fixed characters from keyCharacter survive;
		// anything else gives 0.
		out.kbd.ascii = scancodeKnown ? _charByScancode[scancode] : keyCharacter(key.keysym.sym, nullptr);
	}
	// A key the host has no code for still counts when it typed something
	// (Latin-1 letters on their own keys).
	return out.kbd.keycode != KEYCODE_INVALID || out.kbd.ascii != 0;
}

// Updates the remembered window position from events that carry one, then maps that position
// through `mapping`. Returns false for side buttons, sideways-only wheel turns and other event
// types.
bool EventTranslator::translateMouse(const SDL_Event &event, const PointerMapping &mapping, Common::Event &out) {
	switch (event.type) {
	case SDL_MOUSEMOTION:
		out.type = EVENT_MOUSEMOVE;
		_lastWindowX = event.motion.x;
		_lastWindowY = event.motion.y;
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		out.type = buttonEventType(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
		// Returns before touching the remembered position, so ignored buttons leave it as it was.
		if (out.type == EVENT_INVALID)
			return false;
		_lastWindowX = event.button.x;
		_lastWindowY = event.button.y;
		break;
	case SDL_MOUSEWHEEL: {
		int amount = event.wheel.y;
		// With flipped scrolling SDL reports the opposite sign, so negating keeps "up" meaning the
		// same to the game.
		if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
			amount = -amount;
		if (amount == 0)
			return false; // sideways only
		out.type = amount > 0 ? EVENT_WHEELUP : EVENT_WHEELDOWN;
#if SDL_VERSION_ATLEAST(2, 26, 0)
		// Wheel events carry a position only from SDL 2.26 on; before that the last motion or
		// button position is used.
		_lastWindowX = event.wheel.mouseX;
		_lastWindowY = event.wheel.mouseY;
#endif
		break;
	}
	default:
		return false;
	}
	out.mouse = windowToGame(mapping.view, mapping.gameW, mapping.gameH, _lastWindowX, _lastWindowY);
	return true;
}

} // namespace SdlBackend

SdlEventSource::SdlEventSource(MappingQuery mapping, WindowEventHandler onWindowEvent)
    : _mapping(std::move(mapping)), _onWindowEvent(std::move(onWindowEvent)) {}

// Polls SDL only when nothing is pending, so one batch is delivered in full before the next is
// read and key/text pairs are never split across polls.
bool SdlEventSource::pollEvent(Common::Event &event) {
	if (_pending.empty()) {
		_batch.clear();
		SDL_Event raw;
		while (SDL_PollEvent(&raw)) {
			// Window events reach the graphics side at once, while the rest of the batch is still
			// being read; the translator ignores them.
			if (raw.type == SDL_WINDOWEVENT && _onWindowEvent)
				_onWindowEvent(raw.window);
			_batch.push_back(raw);
		}
		// The pointer mapping is queried once per batch. Without a query function, a default
		// PointerMapping is used.
		if (!_batch.empty())
			_translator.translateBatch(_batch, _mapping ? _mapping() : SdlBackend::PointerMapping(), _pending);
	}
	if (_pending.empty())
		return false;
	event = _pending.front();
	_pending.pop_front();
	return true;
}
