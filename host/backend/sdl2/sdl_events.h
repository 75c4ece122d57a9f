#ifndef BACKEND_SDL2_SDL_EVENTS_H
#define BACKEND_SDL2_SDL_EVENTS_H

#include "backend/sdl2/view_geometry.h"
#include "common/events.h"
#include "common/keyboard.h"

#include <SDL.h>

#include <deque>
#include <functional>
#include <vector>

// SDL input as host events. The translation itself (key codes, characters,
// modifiers, pointer positions) works on SDL_Event values alone and needs no
// video subsystem, so it is tested with hand-made events.

namespace SdlBackend {

/** The host key code of an SDL key; KEYCODE_INVALID for keys the host has no code for. */
Common::KeyCode keyCodeFromSdl(SDL_Keycode key);

/** KBD_* flags from SDL's modifier bits (either side of a modifier counts). */
uint8 modifiersFromSdl(uint16 sdlMod);

/** The first code point of UTF-8 text, or 0 when it is empty, malformed or beyond 0xFFFF. */
uint16 firstCodePoint(const char *utf8);

/**
 * The character a key press types: 13, 8, 27, 9, 32 and 127 for Return and
 * keypad Enter, Backspace, Escape, Tab, Space and Delete; otherwise the first
 * character of the text SDL typed with it (null or empty: 0).
 */
uint16 keyCharacter(SDL_Keycode key, const char *text);

/** How window positions become game pixels when a batch is translated. */
struct PointerMapping {
	ViewRect view;
	int gameW = 0;
	int gameH = 0;
};

/**
 * Turns batches of SDL events into host events. A batch is everything one
 * poll found waiting; SDL reports a key press and the text it typed as two
 * events next to each other, so each key-down takes the first unclaimed text
 * event that follows it before the next key-down of the batch. Text that no
 * key-down claims is dropped: every character reaches the game on a key.
 * A key-up carries the character its key-down typed.
 */
class EventTranslator {
public:
	EventTranslator();

	void translateBatch(const std::vector<SDL_Event> &batch, const PointerMapping &mapping,
	                    std::deque<Common::Event> &out);

private:
	bool translateKey(const SDL_KeyboardEvent &key, const char *text, Common::Event &out);
	bool translateMouse(const SDL_Event &event, const PointerMapping &mapping, Common::Event &out);

	/** The character each physical key typed on its last press, for its release. */
	std::vector<uint16> _charByScancode;
	/** The last pointer position SDL reported, in window pixels. */
	int _lastWindowX = 0;
	int _lastWindowY = 0;
};

} // namespace SdlBackend

/**
 * The backend's event source: drains SDL's queue in one go when the events
 * of the previous batch have been delivered, and hands window events (expose,
 * resize) to the graphics side on the way.
 */
class SdlEventSource : public Common::EventSource {
public:
	typedef std::function<SdlBackend::PointerMapping()> MappingQuery;
	typedef std::function<void(const SDL_WindowEvent &)> WindowEventHandler;

	SdlEventSource(MappingQuery mapping, WindowEventHandler onWindowEvent);

	bool pollEvent(Common::Event &event) override;

private:
	MappingQuery _mapping;
	WindowEventHandler _onWindowEvent;
	SdlBackend::EventTranslator _translator;
	std::vector<SDL_Event> _batch;
	std::deque<Common::Event> _pending;
};

#endif
