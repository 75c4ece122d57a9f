// The window backend's decisions that need no display: SDL keys and text to
// host key states, window positions to game pixels, where the picture goes.

#include <gtest/gtest.h>

#include "backend/sdl2/sdl_events.h"
#include "backend/sdl2/view_geometry.h"
#include "support/case_names.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace {

using namespace SdlBackend;
using Common::KeyCode;

// Zeroes the whole event first, so fields a case does not set (timestamp, window id, padding) hold
// no leftover stack bytes. The state is derived from the type: SDL_KEYDOWN gives pressed and every
// other type gives released.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
                   bool repeat = false) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	event.key.type = type;
	event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	event.key.repeat = repeat ? 1 : 0;
	event.key.keysym.sym = sym;
	event.key.keysym.scancode = scancode;
	event.key.keysym.mod = mod;
	return event;
}

// The memset leaves the last byte of the text buffer zero, and strncpy copies at most size - 1
// bytes, so the buffer stays terminated even when the input fills it.
SDL_Event textEvent(const char *utf8) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_TEXTINPUT;
	strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
	return event;
}

// Runs one batch and returns only the events that batch produced. The pairing tests pass the same
// translator to several calls. The default mapping is a default-constructed PointerMapping, which
// is enough for batches that hold only keys.
std::deque<Common::Event> translate(EventTranslator &translator, const std::vector<SDL_Event> &batch,
                                    const PointerMapping &mapping = PointerMapping()) {
	std::deque<Common::Event> out;
	translator.translateBatch(batch, mapping, out);
	return out;
}

// --- Keys ------------------------------------------------------------------

struct KeyCase {
	// Human-readable label, used by PrintTo and, after sanitising, as the gtest parameter name.
	const char *name;
	// sym, scancode and mod go unchanged into the synthetic key-down.
	SDL_Keycode sym;
	SDL_Scancode scancode;
	Uint16 mod;
	/** The text SDL typed with the key; null = none. */
	const char *text;
	// keycode, ascii and flags are the expected fields of the single delivered event.
	KeyCode keycode;
	uint16 ascii;
	uint8 flags;
};

// gtest calls this when a parameterised case fails, so the report shows the label instead of a
// byte dump of the struct.
void PrintTo(const KeyCase &c, std::ostream *os) {
	*os << c.name;
}

class KeyMappingTest : public testing::TestWithParam<KeyCase> {};

// The key and its text go in one batch, and exactly one event must come out: the text must merge
// into the key rather than become an event of its own.
TEST_P(KeyMappingTest, KeyDownCarriesHostCodeCharacterAndModifiers) {
	const KeyCase &c = GetParam();
	std::vector<SDL_Event> batch = {keyEvent(SDL_KEYDOWN, c.sym, c.scancode, c.mod)};
	// The text is placed after the key, since pairing attaches only text that follows a key in the
	// same batch.
	if (c.text)
		batch.push_back(textEvent(c.text));
	EventTranslator translator;
	std::deque<Common::Event> out = translate(translator, batch);
	// ASSERT rather than EXPECT, so out[0] is never read from an empty deque.
	ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].type, Common::EVENT_KEYDOWN);
	EXPECT_EQ(out[0].kbd.keycode, c.keycode);
	EXPECT_EQ(out[0].kbd.ascii, c.ascii);
	EXPECT_EQ(out[0].kbd.flags, c.flags);
	EXPECT_FALSE(out[0].kbdRepeat);
}

// Keys without text carry ascii 0, except return, keypad enter, backspace, tab, escape and delete,
// which carry 13, 13, 8, 9, 27 and 127 with no text. A keypad digit gets its character only when
// num lock is on and text arrives. Keys whose sym has no host keycode still deliver, as
// KEYCODE_INVALID with the character from the text. Text whose first code point does not fit the
// 16-bit ascii field yields 0 while the keycode still comes from the key. All seven modifier
// groups held together expect the combined flags 0x7F.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMappingTest,
    testing::Values(
        KeyCase{"letter", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a", Common::KEYCODE_a, 'a', 0},
        KeyCase{"shifted letter keeps the lower-case code", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A",
                Common::KEYCODE_a, 'A', Common::KBD_SHIFT},
        KeyCase{"caps lock", SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS, "Q", Common::KEYCODE_q, 'Q', Common::KBD_CAPS},
        KeyCase{"control letter types nothing", SDLK_s, SDL_SCANCODE_S, KMOD_RCTRL, nullptr, Common::KEYCODE_s, 0,
                Common::KBD_CTRL},
        KeyCase{"shifted digit", SDLK_1, SDL_SCANCODE_1, KMOD_RSHIFT, "!", Common::KEYCODE_1, '!', Common::KBD_SHIFT},
        KeyCase{"return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, Common::KEYCODE_RETURN, 13, 0},
        KeyCase{"alt+return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, nullptr, Common::KEYCODE_RETURN, 13,
                Common::KBD_ALT},
        KeyCase{"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, nullptr, Common::KEYCODE_KP_ENTER, 13,
                0},
        KeyCase{"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, nullptr, Common::KEYCODE_BACKSPACE, 8,
                0},
        KeyCase{"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, nullptr, Common::KEYCODE_ESCAPE, 27, 0},
        KeyCase{"tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, nullptr, Common::KEYCODE_TAB, 9, 0},
        KeyCase{"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " ", Common::KEYCODE_SPACE, 32, 0},
        KeyCase{"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, nullptr, Common::KEYCODE_DELETE, 127, 0},
        KeyCase{"keypad digit with num lock", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, "5", Common::KEYCODE_KP5, '5',
                Common::KBD_NUM},
        KeyCase{"keypad digit without num lock", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, nullptr, Common::KEYCODE_KP0,
                0, 0},
        KeyCase{"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NONE, "-", Common::KEYCODE_KP_MINUS, '-', 0},
        KeyCase{"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, "+", Common::KEYCODE_KP_PLUS, '+', 0},
        KeyCase{"arrow up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, nullptr, Common::KEYCODE_UP, 0, 0},
        KeyCase{"shift+left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT, nullptr, Common::KEYCODE_LEFT, 0,
                Common::KBD_SHIFT},
        KeyCase{"home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, nullptr, Common::KEYCODE_HOME, 0, 0},
        KeyCase{"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, nullptr, Common::KEYCODE_PAGEDOWN, 0, 0},
        KeyCase{"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, nullptr, Common::KEYCODE_INSERT, 0, 0},
        KeyCase{"ctrl+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL, nullptr, Common::KEYCODE_F5, 0, Common::KBD_CTRL},
        KeyCase{"F15", SDLK_F15, SDL_SCANCODE_F15, KMOD_NONE, nullptr, Common::KEYCODE_F15, 0, 0},
        KeyCase{"left shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nullptr, Common::KEYCODE_LSHIFT, 0,
                Common::KBD_SHIFT},
        KeyCase{"right control", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, nullptr, Common::KEYCODE_RCTRL, 0,
                Common::KBD_CTRL},
        KeyCase{"left meta", SDLK_LGUI, SDL_SCANCODE_LGUI, KMOD_LGUI, nullptr, Common::KEYCODE_LMETA, 0,
                Common::KBD_META},
        KeyCase{"scroll lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_SCROLL, nullptr,
                Common::KEYCODE_SCROLLOCK, 0, Common::KBD_SCRL},
        KeyCase{"every modifier", SDLK_x, SDL_SCANCODE_X,
                KMOD_LCTRL | KMOD_RALT | KMOD_LSHIFT | KMOD_RGUI | KMOD_NUM | KMOD_CAPS | KMOD_SCROLL, nullptr,
                Common::KEYCODE_x, 0, 0x7F},
        // Latin-1 text keeps its Latin-1 value, whatever key typed it.
        KeyCase{"dead key then e", SDLK_e, SDL_SCANCODE_E, KMOD_NONE, "\xC3\xA9", Common::KEYCODE_e, 0xE9, 0},
        KeyCase{"n with tilde on its own key", 0xF1, SDL_SCANCODE_SEMICOLON, KMOD_NONE, "\xC3\xB1",
                Common::KEYCODE_INVALID, 0xF1, 0},
        KeyCase{"inverted question mark", 0xBF, SDL_SCANCODE_EQUALS, KMOD_LSHIFT, "\xC2\xBF", Common::KEYCODE_INVALID,
                0xBF, Common::KBD_SHIFT},
        KeyCase{"character beyond 16 bits", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "\xF0\x9F\x98\x80", Common::KEYCODE_a,
                0, 0}),
    [](const testing::TestParamInfo<KeyCase> &info) {
	    // gtest parameter names may hold only letters, digits and underscores, so every other
	    // character becomes '_'; for example "alt+return" becomes "alt_return". The unsigned char
	    // cast keeps isalnum defined for bytes above 127.
	    std::string name;
	    for (const char *p = info.param.name; *p; p++)
		    name += isalnum((unsigned char)*p) ? *p : '_';
	    return name;
    });

TEST(KeyTextPairing, EachKeyTakesTheTextThatFollowsItAndNoOther) {
	EventTranslator translator;
	// Ctrl+A types nothing; the "b" after the second key belongs to that key.
	std::deque<Common::Event> out =
	    translate(translator, {keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL),
	                           keyEvent(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B), textEvent("b"),
	                           keyEvent(SDL_KEYUP, SDLK_b, SDL_SCANCODE_B), keyEvent(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C),
	                           textEvent("c")});
	// Six SDL events come in and the two text events merge into their keys, leaving four: the bare
	// Ctrl+A, b with 'b', b's release, and c with 'c'.
	ASSERT_EQ(out.size(), 4u);
	EXPECT_EQ(out[0].kbd, Common::KeyState(Common::KEYCODE_a, 0, Common::KBD_CTRL));
	EXPECT_EQ(out[1].kbd, Common::KeyState(Common::KEYCODE_b, 'b', 0));
	EXPECT_EQ(out[2].type, Common::EVENT_KEYUP);
	EXPECT_EQ(out[3].kbd, Common::KeyState(Common::KEYCODE_c, 'c', 0));
}

TEST(KeyTextPairing, TextWithoutAKeyIsDroppedAndABatchEndsThePairing) {
	EventTranslator translator;
	// Text arriving in a later batch than its key is not attached to it.
	std::deque<Common::Event> first = translate(translator, {textEvent("x"), keyEvent(SDL_KEYDOWN, SDLK_y, SDL_SCANCODE_Y)});
	// Same translator, new batch: the lone text has no key before it in this batch, so nothing
	// comes out.
	std::deque<Common::Event> second = translate(translator, {textEvent("y")});
	ASSERT_EQ(first.size(), 1u);
	EXPECT_EQ(first[0].kbd, Common::KeyState(Common::KEYCODE_y, 0, 0));
	EXPECT_TRUE(second.empty());
}

TEST(KeyTextPairing, RepeatsAreFlaggedAndReleasesCarryTheTypedCharacter) {
	EventTranslator translator;
	// Shift+e typing "E", then an auto-repeat with its own text, then a release reported after
	// shift was already let go (mod KMOD_NONE).
	std::deque<Common::Event> out = translate(
	    translator, {keyEvent(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E, KMOD_LSHIFT), textEvent("E"),
	                 keyEvent(SDL_KEYDOWN, SDLK_e, SDL_SCANCODE_E, KMOD_LSHIFT, true), textEvent("E"),
	                 keyEvent(SDL_KEYUP, SDLK_e, SDL_SCANCODE_E, KMOD_NONE)});
	ASSERT_EQ(out.size(), 3u);
	EXPECT_FALSE(out[0].kbdRepeat);
	// SDL's key.repeat flag comes through as kbdRepeat, and the repeat still gets its own text.
	EXPECT_TRUE(out[1].kbdRepeat);
	EXPECT_EQ(out[1].kbd.ascii, 'E');
	EXPECT_EQ(out[2].type, Common::EVENT_KEYUP);
	// A release is never marked as a repeat, even after the key auto-repeated.
	EXPECT_FALSE(out[2].kbdRepeat);
	// Shift went up first, but the key still names the character it typed.
	EXPECT_EQ(out[2].kbd, Common::KeyState(Common::KEYCODE_e, 'E', 0));
}

TEST(KeyTextPairing, KeysWithoutCodeOrCharacterAreNotDelivered) {
	EventTranslator translator;
	std::deque<Common::Event> out =
	    translate(translator, {keyEvent(SDL_KEYDOWN, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY),
	                           keyEvent(SDL_KEYUP, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY)});
	// Neither the press nor the release of a key with no host code and no text produces an event.
	EXPECT_TRUE(out.empty());
}

// firstCodePoint returns the first UTF-8 character of its input and ignores whatever follows it.
// It returns 0 for null, empty or malformed input: truncated, stray-continuation, overlong and
// surrogate sequences.
TEST(FirstCodePoint, DecodesOneCharacterAndRefusesMalformedText) {
	EXPECT_EQ(firstCodePoint("A"), 'A');
	EXPECT_EQ(firstCodePoint("\xC3\xA1xyz"), 0xE1);
	EXPECT_EQ(firstCodePoint("\xE2\x82\xAC"), 0x20AC);
	EXPECT_EQ(firstCodePoint(""), 0);
	EXPECT_EQ(firstCodePoint(nullptr), 0);
	EXPECT_EQ(firstCodePoint("\xC3"), 0);          // cut short
	EXPECT_EQ(firstCodePoint("\xA9"), 0);          // stray continuation byte
	EXPECT_EQ(firstCodePoint("\xC1\xA1"), 0);      // overlong 'a'
	EXPECT_EQ(firstCodePoint("\xED\xA0\x80"), 0);  // surrogate
}

// --- Pointer ---------------------------------------------------------------

SDL_Event motionEvent(int x, int y) {
	// Zeroed like the key events; only the position is set, because motion is all the translator
	// maps here.
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEMOTION;
	event.motion.x = x;
	event.motion.y = y;
	return event;
}

// The button event holds the window position, which the translator maps into the game.
SDL_Event buttonEvent(Uint32 type, Uint8 button, int x, int y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	event.button.button = button;
	event.button.x = x;
	event.button.y = y;
	return event;
}

// With direction set to flipped, the same amount must give the opposite wheel event, as the
// pointer test's second wheel shows.
SDL_Event wheelEvent(int amount, bool flipped, int x, int y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEWHEEL;
	event.wheel.y = amount;
	event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
	event.wheel.mouseX = x;
	event.wheel.mouseY = y;
	return event;
}

TEST(PointerEvents, ButtonsWheelAndQuitCarryTheGamePixelUnderThePointer) {
	// 320 x 200 shown twice as large with 40-pixel bars above and below.
	PointerMapping mapping;
	// The view covers window rows 40 to 439. Each game pixel spans 2 window pixels on both axes:
	// 640 / 320 and 400 / 200.
	mapping.view = {0, 40, 640, 400};
	mapping.gameW = 320;
	mapping.gameH = 200;
	// SDL_QUIT carries no position. The expected table gives it 12,12, the game pixel from the
	// last wheel event, so the quit reports the latest pointer position.
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;

	EventTranslator translator;
	std::deque<Common::Event> out = translate(
	    translator,
	    {motionEvent(101, 41), buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 639, 439),
	     buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0), buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 4, 44),
	     buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 10, 50), wheelEvent(1, false, 20, 60),
	     wheelEvent(1, true, 22, 62), wheelEvent(-2, false, 24, 64), quit},
	    mapping);

	struct Expected {
		Common::EventType type;
		int x, y;
	};
	// Motion at 101,41 gives (101 - 0) / 2 = 50 and (41 - 40) / 2 = 0. Window 639,439 gives
	// 319,199. The right button at 0,0 is over the top bar (y - 40 = -40) and clamps to 0,0.
	// Middle at 4,44 gives 2,2. The X1 button produces nothing. Wheel +1 gives up, flipped +1
	// gives down, and -2 gives down.
	const Expected expected[] = {
		{Common::EVENT_MOUSEMOVE, 50, 0},  {Common::EVENT_LBUTTONDOWN, 319, 199}, {Common::EVENT_RBUTTONUP, 0, 0},
		{Common::EVENT_MBUTTONDOWN, 2, 2}, {Common::EVENT_WHEELUP, 10, 10},       {Common::EVENT_WHEELDOWN, 11, 11},
		{Common::EVENT_WHEELDOWN, 12, 12}, {Common::EVENT_QUIT, 12, 12},
	};
	ASSERT_EQ(out.size(), ARRAYSIZE(expected)) << "the side button has no host event";
	// SCOPED_TRACE adds the index to any failure inside the loop, so a mismatch names which event
	// was wrong.
	for (size_t i = 0; i < out.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(out[i].type, expected[i].type);
		EXPECT_EQ(out[i].mouse, Common::Point((int16)expected[i].x, (int16)expected[i].y));
	}
}

// --- Where the picture goes -------------------------------------------------

struct ViewCase {
	// outW and outH are the drawable size, gameW and gameH the game screen, and expected is the
	// rectangle computeView must return.
	StretchMode mode;
	int outW, outH, gameW, gameH;
	ViewRect expected;
};

// Prints the mode name with both sizes, so a failure shows the configuration that produced it.
void PrintTo(const ViewCase &c, std::ostream *os) {
	*os << stretchModeName(c.mode) << " " << c.gameW << "x" << c.gameH << " in " << c.outW << "x" << c.outH;
}

class ViewTest : public testing::TestWithParam<ViewCase> {};

// Each field is compared on its own, so a failure shows which one computeView got wrong.
TEST_P(ViewTest, PictureRectangleFollowsTheStretchMode) {
	const ViewCase &c = GetParam();
	ViewRect view = computeView(c.mode, c.outW, c.outH, c.gameW, c.gameH);
	EXPECT_EQ(view.x, c.expected.x);
	EXPECT_EQ(view.y, c.expected.y);
	EXPECT_EQ(view.w, c.expected.w);
	EXPECT_EQ(view.h, c.expected.h);
}

// In fit mode, 320x200 in 800x600 scales by min(2.5, 3) = 2.5, giving 800x500 with (600 - 500) / 2
// = 50 above. 640x480 in 300x200 scales by 200/480: the width 266.7 rounds to 267 and the offset
// (300 - 267) / 2 = 16.5 drops to 16. Center on 641x401 gives (641 - 320) / 2 = 160 and 100.
// Pixel-perfect 256x224 in 1000x700 uses min(3, 3) = 3, giving 768x672 at 116,14. Where no whole
// multiple fits (640x480 in 300x200), the result equals fit. A zero size on either side gives an
// all-zero rectangle.
INSTANTIATE_TEST_SUITE_P(
    Modes, ViewTest,
    testing::Values(
        // fit: the aspect ratio kept, bars on the short sides.
        ViewCase{kStretchFit, 640, 400, 320, 200, {0, 0, 640, 400}},
        ViewCase{kStretchFit, 640, 480, 320, 200, {0, 40, 640, 400}},
        ViewCase{kStretchFit, 800, 600, 320, 200, {0, 50, 800, 500}},
        ViewCase{kStretchFit, 1000, 600, 320, 200, {20, 0, 960, 600}},
        ViewCase{kStretchFit, 300, 200, 640, 480, {16, 0, 267, 200}},
        ViewCase{kStretchFit, 1920, 1080, 256, 224, {343, 0, 1234, 1080}},
        // center: one to one while it fits, else as fit.
        ViewCase{kStretchCenter, 800, 600, 320, 200, {240, 200, 320, 200}},
        ViewCase{kStretchCenter, 641, 401, 320, 200, {160, 100, 320, 200}},
        ViewCase{kStretchCenter, 300, 200, 640, 480, {16, 0, 267, 200}},
        // pixel-perfect and even-pixels: whole multiples only.
        ViewCase{kStretchPixelPerfect, 800, 600, 320, 200, {80, 100, 640, 400}},
        ViewCase{kStretchPixelPerfect, 1000, 700, 256, 224, {116, 14, 768, 672}},
        ViewCase{kStretchPixelPerfect, 1024, 768, 1024, 768, {0, 0, 1024, 768}},
        ViewCase{kStretchPixelPerfect, 300, 200, 640, 480, {16, 0, 267, 200}},
        ViewCase{kStretchEvenPixels, 800, 600, 320, 200, {80, 100, 640, 400}},
        ViewCase{kStretchEvenPixels, 1919, 1200, 640, 480, {319, 120, 1280, 960}},
        // Nothing to show, or nowhere to show it.
        ViewCase{kStretchFit, 0, 480, 320, 200, {0, 0, 0, 0}},
        ViewCase{kStretchCenter, 640, 480, 0, 0, {0, 0, 0, 0}}),
                         TestSupport::nameBy([](const ViewCase &c) {
	                         // Builds a name from the mode and both sizes. Every case needs a
	                         // distinct combination, because gtest rejects duplicate parameter
	                         // names.
	                         return std::string(stretchModeName(c.mode)) + "_" + std::to_string(c.gameW) + "x" +
	                                std::to_string(c.gameH) + "_in_" + std::to_string(c.outW) + "x" +
	                                std::to_string(c.outH);
                         }));

// view is a rectangle for the 320 x 200 game that the test body passes to windowToGame. windowX
// and windowY are the pointer position, and gameX and gameY the expected game pixel.
struct PointerCase {
	const char *name;
	ViewRect view;
	int windowX, windowY;
	int gameX, gameY;
};

void PrintTo(const PointerCase &c, std::ostream *os) {
	*os << c.name;
}

class WindowToGameTest : public testing::TestWithParam<PointerCase> {};

TEST_P(WindowToGameTest, WindowPixelMapsToTheGamePixelShownThere) {
	const PointerCase &c = GetParam();
	EXPECT_EQ(windowToGame(c.view, 320, 200, c.windowX, c.windowY),
	          Common::Point((int16)c.gameX, (int16)c.gameY));
}

// In fit, 800x600 maps 2.5 window pixels to each game pixel. Window 3,53 is 3 pixels into the view
// on both axes, and 3 / 2.5 = 1.2 gives pixel 1,1. Window 1,51 gives 0.4, so pixel 0. Window 799
// gives 319.6, so 319. Positions above, below, left of or outside the view clamp to the nearest
// edge pixel: -30 becomes 0 and 5000 becomes 199.
INSTANTIATE_TEST_SUITE_P(
    Positions, WindowToGameTest,
    testing::Values(
        // fit, 800 x 600: 2.5 window pixels per game pixel below a 50-pixel bar.
        PointerCase{"fit top left", {0, 50, 800, 500}, 0, 50, 0, 0},
        PointerCase{"fit bottom right", {0, 50, 800, 500}, 799, 549, 319, 199},
        PointerCase{"fit inside second pixel", {0, 50, 800, 500}, 3, 53, 1, 1},
        PointerCase{"fit last window pixel of first game pixel", {0, 50, 800, 500}, 1, 51, 0, 0},
        PointerCase{"fit over the top bar clamps", {0, 50, 800, 500}, 400, 0, 160, 0},
        PointerCase{"fit over the bottom bar clamps", {0, 50, 800, 500}, 400, 599, 160, 199},
        // center, 800 x 600: one to one with a 240 x 200 border.
        PointerCase{"center first pixel", {240, 200, 320, 200}, 240, 200, 0, 0},
        PointerCase{"center last pixel", {240, 200, 320, 200}, 559, 399, 319, 199},
        PointerCase{"center left of the picture clamps", {240, 200, 320, 200}, 10, 300, 0, 100},
        // pixel-perfect, 800 x 600: twice the size with 80/100-pixel borders.
        PointerCase{"pixel-perfect first pixel", {80, 100, 640, 400}, 81, 101, 0, 0},
        PointerCase{"pixel-perfect second pixel", {80, 100, 640, 400}, 82, 102, 1, 1},
        PointerCase{"pixel-perfect last pixel", {80, 100, 640, 400}, 719, 499, 319, 199},
        PointerCase{"outside the window clamps", {80, 100, 640, 400}, -30, 5000, 0, 199}),
    [](const testing::TestParamInfo<PointerCase> &info) {
	    // Same label-to-name rule as the key cases.
	    std::string name;
	    for (const char *p = info.param.name; *p; p++)
		    name += isalnum((unsigned char)*p) ? *p : '_';
	    return name;
    });

TEST(WindowToGame, CentreOfEveryShownPixelMapsBackToIt) {
	// Whatever the scale, the window position gameToWindow() gives for a game
	// pixel lies on that pixel: warpMouse() and the pointer agree.
	const int sizes[][2] = {{640, 400}, {800, 600}, {1001, 777}, {333, 222}, {1920, 1080}};
	for (StretchMode mode : {kStretchFit, kStretchCenter, kStretchPixelPerfect}) {
		for (const auto &size : sizes) {
			// The sizes include non-whole scales such as 1001x777 and 333x222, where rounding the
			// wrong way in either function would land on a neighbouring game pixel.
			ViewRect view = computeView(mode, size[0], size[1], 320, 200);
			for (int y = 0; y < 200; y++) {
				for (int x = 0; x < 320; x++) {
					Common::Point w = gameToWindow(view, 320, 200, x, y);
					// ASSERT stops at the first mismatch, so one broken size reports a single
					// pixel instead of up to 64,000.
					ASSERT_EQ(windowToGame(view, 320, 200, w.x, w.y), Common::Point((int16)x, (int16)y))
					    << stretchModeName(mode) << " " << size[0] << "x" << size[1] << " pixel " << x << "," << y;
				}
			}
		}
	}
}

TEST(StretchModeNames, ParseTheFourConfigurationNamesOnly) {
	for (StretchMode mode : {kStretchFit, kStretchCenter, kStretchPixelPerfect, kStretchEvenPixels}) {
		StretchMode parsed = kStretchFit;
		ASSERT_TRUE(parseStretchMode(stretchModeName(mode), parsed));
		EXPECT_EQ(parsed, mode);
	}
	// A failed parse must leave the output as it was. The string match is case-sensitive ("Fit" is
	// refused) and null is refused rather than read.
	StretchMode untouched = kStretchCenter;
	EXPECT_FALSE(parseStretchMode("stretch", untouched));
	EXPECT_FALSE(parseStretchMode("Fit", untouched));
	EXPECT_FALSE(parseStretchMode(nullptr, untouched));
	EXPECT_EQ(untouched, kStretchCenter);
}

// maxW and maxH bound the window; 0,0 means no desktop limit, as the cases show. expected is the
// scale defaultWindowScale must return.
struct WindowScaleCase {
	int gameW, gameH, maxW, maxH;
	int expected;
};

class DefaultWindowScaleTest : public testing::TestWithParam<WindowScaleCase> {};

TEST_P(DefaultWindowScaleTest, LargestWholeMultipleWithin640x480AndTheDesktop) {
	const WindowScaleCase &c = GetParam();
	EXPECT_EQ(defaultWindowScale(c.gameW, c.gameH, c.maxW, c.maxH), c.expected);
}

// 320x200 gives 2, because 640x400 fits in 640x480 and 3 would need 960. 320x264 gives 1, because
// twice 264 is 528 rows, over 480. 160x100 gives 4 (640x400) even on a 1920x1080 desktop, because
// the 640x480 cap still applies. 320x200 on a 600x380 desktop gives 1, and so does 1024x768 on an
// 800x600 desktop: the scale never goes below 1, even for a zero game size.
INSTANTIATE_TEST_SUITE_P(Sizes, DefaultWindowScaleTest,
                         testing::Values(WindowScaleCase{320, 200, 0, 0, 2}, WindowScaleCase{640, 480, 0, 0, 1},
                                         WindowScaleCase{1024, 768, 800, 600, 1}, WindowScaleCase{256, 224, 0, 0, 2},
                                         WindowScaleCase{160, 100, 1920, 1080, 4},
                                         WindowScaleCase{320, 200, 600, 380, 1},
                                         WindowScaleCase{320, 264, 1920, 1080, 1},
                                         WindowScaleCase{0, 0, 0, 0, 1}),
                         TestSupport::nameBy([](const WindowScaleCase &c) {
	                         // Builds the name from the game size and desktop bound, so each case
	                         // needs a distinct pair.
	                         return std::to_string(c.gameW) + "x" + std::to_string(c.gameH) + "_desktop_" +
	                                std::to_string(c.maxW) + "x" + std::to_string(c.maxH);
                         }));

} // namespace
