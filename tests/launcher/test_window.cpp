// The window backend with SDL running on its dummy drivers (no display
// needed): the picture and the cursor as the window shows them, input
// through SDL's queue, and the sound device with its fallback.

#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/mixer.h"
#include "backend/sdl2/sdl_audio.h"
#include "backend/sdl2/sdl_graphics.h"
#include "backend/sdl2/sdl_system.h"
#include "backend/sdl2/view_geometry.h"
#include "common/events.h"
#include "support/tempdir.h"
#include "window_test_support.h"
#include "support/case_names.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SdlBackend::StretchMode;
using namespace WindowTest;

// Fills all 256 entries from the engine's own colour function, three bytes each with entry i at
// colors[i * 3]. The window's colours can then be compared with patternColor.
void setPatternPalette(PaletteManager *palette) {
	byte colors[256 * 3];
	for (int i = 0; i < 256; i++)
		TestEngine::paletteColor(i, &colors[i * 3]);
	palette->setPalette(colors, 0, 256);
}

// One byte per pixel, stored row after row: pixel (x, y) goes to y * kScreenWidth + x, so at 320
// wide, (5, 2) lands at index 645.
std::vector<byte> patternFrame(uint32 frame) {
	std::vector<byte> pixels((size_t)TestEngine::kScreenWidth * TestEngine::kScreenHeight);
	for (int y = 0; y < TestEngine::kScreenHeight; y++)
		for (int x = 0; x < TestEngine::kScreenWidth; x++)
			pixels[(size_t)y * TestEngine::kScreenWidth + x] = TestEngine::patternPixel(x, y, frame);
	return pixels;
}

/** SDL's dummy drivers, whatever the environment says: these tests need no display. */
void useDummyDrivers() {
	// The last argument 1 overwrites a value already in the environment, so a driver chosen
	// outside the tests cannot move them onto a real display or sound card.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// --- The picture and the cursor ----------------------------------------------

/** A window on SDL's dummy video driver, drawn by the software renderer. */
class WindowGraphicsTest : public testing::Test {
protected:
	// Only video is started here. TearDown closes the window before SDL_Quit, so the window is
	// destroyed while SDL is still running.
	void SetUp() override {
		useDummyDrivers();
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	void TearDown() override {
		graphics.close();
		SDL_Quit();
	}

	// Fit is the default mode. The reason for a failed open comes back through problem and is
	// printed with the assertion.
	void openWindow(StretchMode mode = SdlBackend::kStretchFit) {
		Common::String problem;
		ASSERT_TRUE(graphics.open("test", false, mode, problem)) << problem.c_str();
	}

	/** Mode 320 x 200 CLUT8 showing the test pattern's frame 0, window resized to w x h. */
	void showPattern(int windowW, int windowH) {
		// A null format asks for a CLUT8 screen. The cursor test relies on the same convention
		// when it passes nullptr for CLUT8 cursors.
		graphics.initSize(TestEngine::kScreenWidth, TestEngine::kScreenHeight, nullptr);
		setPatternPalette(graphics.getPaletteManager());
		std::vector<byte> pixels = patternFrame(0);
		graphics.copyRectToScreen(pixels.data(), TestEngine::kScreenWidth, 0, 0, TestEngine::kScreenWidth,
		                          TestEngine::kScreenHeight);
		// Nothing is presented yet; each caller presents the frame itself with updateScreen after
		// this resize.
		SDL_SetWindowSize(graphics.getWindow(), windowW, windowH);
	}

	// Each call writes the same file and reads it back, so every shot replaces the previous one. A
	// failed write is only an EXPECT, so readPNG still runs and the test reports both failures.
	Image windowShot() {
		fs::path file = dir.path() / "window.png";
		Common::String problem;
		EXPECT_TRUE(graphics.writeWindowScreenshot(file.string(), problem)) << problem.c_str();
		return readPNG(file);
	}

	// Declared before graphics, so it is destroyed after the window is gone.
	TestSupport::TempDir dir;
	SdlGraphics graphics;
};

struct StretchCase {
	StretchMode mode;
	int windowW, windowH;
};

// gtest prints a failing parameter with this: the mode's name, then the window size as W x H.
void PrintTo(const StretchCase &c, std::ostream *os) {
	*os << SdlBackend::stretchModeName(c.mode) << " in " << c.windowW << "x" << c.windowH;
}

class WindowStretchTest : public WindowGraphicsTest, public testing::WithParamInterface<StretchCase> {};

// The helper counts the window pixels that differ from the pattern as placed for this mode. Zero
// means every game pixel appears exactly where the pointer mapping puts it.
TEST_P(WindowStretchTest, WindowShowsEveryGamePixelWhereThePointerMapsIt) {
	const StretchCase &c = GetParam();
	openWindow(c.mode);
	showPattern(c.windowW, c.windowH);
	graphics.updateScreen(Common::Point());

	Image shot = windowShot();
	// The shot has the window's size, not the game's 320 x 200.
	ASSERT_EQ(shot.w, c.windowW);
	ASSERT_EQ(shot.h, c.windowH);
	EXPECT_EQ(pixelsDifferingFromWindowedPattern(shot, c.mode, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowStretchTest,
                         testing::Values(StretchCase{SdlBackend::kStretchFit, 640, 400},
                                         StretchCase{SdlBackend::kStretchFit, 800, 600},
                                         StretchCase{SdlBackend::kStretchFit, 1000, 600},
                                         StretchCase{SdlBackend::kStretchFit, 333, 222},
                                         StretchCase{SdlBackend::kStretchCenter, 700, 500},
                                         StretchCase{SdlBackend::kStretchPixelPerfect, 800, 600},
                                         StretchCase{SdlBackend::kStretchEvenPixels, 1000, 700}),
                         TestSupport::nameBy([](const StretchCase &c) {
	                         // The test name joins the mode name and the window size, so each case
	                         // keeps a distinct, stable name.
	                         return std::string(SdlBackend::stretchModeName(c.mode)) + "_" +
	                                std::to_string(c.windowW) + "x" + std::to_string(c.windowH);
                         }));

TEST_F(WindowGraphicsTest, WindowIsAWholeMultipleOfTheGameScreen) {
	openWindow();
	struct Mode {
		uint w, h;
		int windowW, windowH;
	};
	// The dummy display is 1024 x 768: 1024 x 768 fits once.
	const Mode modes[] = {{320, 200, 640, 400}, {640, 480, 640, 480}, {256, 224, 512, 448}, {1024, 768, 1024, 768}};
	// All modes run in turn on one open window, so each case also checks resizing from the
	// previous mode.
	for (const Mode &mode : modes) {
		graphics.initSize(mode.w, mode.h, nullptr);
		int w = 0, h = 0;
		SDL_GetWindowSize(graphics.getWindow(), &w, &h);
		EXPECT_EQ(w, mode.windowW) << mode.w << "x" << mode.h;
		EXPECT_EQ(h, mode.windowH) << mode.w << "x" << mode.h;
		// The scale factor is the window width over the game width: 640 / 320 gives 2, and 640 /
		// 640 gives 1.
		EXPECT_EQ(graphics.getScaleFactor(), mode.windowW / (int)mode.w);
	}
}

// pixel is a raw value in format. Only its first bytesPerPixel bytes in memory are copied to the
// screen, and expected is the colour the window must show.
struct FormatCase {
	const char *name;
	Graphics::PixelFormat format;
	uint32 pixel;
	Rgb expected;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
	*os << c.name;
}

class WindowFormatTest : public WindowGraphicsTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(WindowFormatTest, ColourScreenFormatsShowTheirColours) {
	const FormatCase &c = GetParam();
	openWindow();
	// getScreenFormat must report the requested format back, so a quiet fallback to CLUT8 fails
	// here instead of showing wrong colours.
	graphics.initSize(4, 2, &c.format);
	ASSERT_EQ(graphics.getScreenFormat(), c.format);
	std::vector<uint32> pixels(8, c.pixel);
	std::vector<byte> bytes(8 * c.format.bytesPerPixel);
	// Two-byte formats take two bytes of each value and four-byte formats take four. The pitch
	// given next is 4 pixels times that size.
	for (size_t i = 0; i < 8; i++)
		memcpy(&bytes[i * c.format.bytesPerPixel], &pixels[i], c.format.bytesPerPixel);
	graphics.copyRectToScreen(bytes.data(), 4 * c.format.bytesPerPixel, 0, 0, 4, 2);
	graphics.updateScreen(Common::Point());

	Image shot = windowShot();
	ASSERT_GT(shot.w, 0);
	// All eight pixels share one colour, so the window's centre lies on it at any scale.
	EXPECT_EQ(shot.at(shot.w / 2, shot.h / 2), c.expected);
}

// RGB565 0xF81F has all red and blue bits set and no green, giving 255, 0, 255. For RGBA32 the
// expected colour reads the value's bytes from the lowest up, while RGBA8888 takes red from the
// top byte.
INSTANTIATE_TEST_SUITE_P(
    Formats, WindowFormatTest,
    testing::Values(FormatCase{"RGB565", Graphics::PixelFormat::createFormatRGB565(), 0xF81F, {255, 0, 255}},
                    FormatCase{"RGB555", Graphics::PixelFormat::createFormatRGB555(), 0x03E0, {0, 255, 0}},
                    FormatCase{"XRGB8888", Graphics::PixelFormat::createFormatXRGB8888(), 0x00123456, {0x12, 0x34, 0x56}},
                    // A transparent pixel of an ARGB screen is still a pixel of the picture.
                    FormatCase{"ARGB8888", Graphics::PixelFormat::createFormatARGB8888(), 0x00ABCDEF, {0xAB, 0xCD, 0xEF}},
                    FormatCase{"RGBA32", Graphics::PixelFormat::createFormatRGBA32(), 0xFF332211, {0x11, 0x22, 0x33}},
                    FormatCase{"RGBA8888", Graphics::PixelFormat::createFormatRGBA8888(), 0x445566FF, {0x44, 0x55, 0x66}}),
    [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST_F(WindowGraphicsTest, UnsupportedFormatKeepsCLUT8) {
	openWindow();
	// Three bytes per pixel: asking for it leaves the screen CLUT8 but still applies the size.
	const Graphics::PixelFormat rgb24(3, 8, 8, 8, 0, 16, 8, 0, 0);
	graphics.initSize(320, 200, &rgb24);
	EXPECT_TRUE(graphics.getScreenFormat().isCLUT8());
	EXPECT_EQ(graphics.getWidth(), 320);
}

// lockScreen returns the last presented frame. Frame 1 is copied after the present but never
// presented, so neither the lock nor the window may show it.
TEST_F(WindowGraphicsTest, LockScreenShowsThePresentedFrameNotLaterCopies) {
	openWindow();
	showPattern(640, 400);
	graphics.updateScreen(Common::Point());
	std::vector<byte> next = patternFrame(1);
	graphics.copyRectToScreen(next.data(), 320, 0, 0, 320, 200);

	Graphics::Surface *locked = graphics.lockScreen();
	ASSERT_EQ(locked->w, 320);
	ASSERT_EQ(locked->h, 200);
	ASSERT_TRUE(locked->format.isCLUT8());
	std::vector<byte> presented = patternFrame(0);
	for (int y = 0; y < 200; y++)
		ASSERT_EQ(memcmp(locked->getBasePtr(0, y), &presented[(size_t)y * 320], 320), 0) << "row " << y;
	graphics.unlockScreen();

	// The window too shows frame 0 until the next present.
	EXPECT_EQ(pixelsDifferingFromWindowedPattern(windowShot(), SdlBackend::kStretchFit, 0), 0);
}

TEST_F(WindowGraphicsTest, ShakeMovesThePictureInsideItsRectangle) {
	openWindow();
	showPattern(640, 400);
	// The picture moves down 3 game rows; updateScreen applies the shake when it presents.
	graphics.setShakePos(0, 3);
	graphics.updateScreen(Common::Point());
	Image shot = windowShot();
	ASSERT_EQ(shot.h, 400);
	// Three game rows, six window rows, uncovered at the top.
	for (int y = 0; y < 6; y++)
		EXPECT_EQ(shot.at(100, y), (Rgb{0, 0, 0})) << "row " << y;
	// Window column 100 is game column 50 at 2x. Window row 6 is the first shaken row and shows
	// pattern row 0.
	EXPECT_EQ(shot.at(100, 6), patternColor(50, 0, 0));
	// The last window row would show game row 199 without the shake. Moved down by 3 it shows
	// pattern row 196, and rows 197 to 199 fall outside the picture.
	EXPECT_EQ(shot.at(100, 399), patternColor(50, 196, 0));
}

// A 3 x 3 cursor with its hotspot in the middle, over a screen of one colour.
struct CursorCase {
	const char *name;
	Graphics::PixelFormat format;
	/** Nine pixel values, row by row. */
	std::array<uint32, 9> pixels;
	// Pixels with this value show the screen through, but only when there is no mask. The mask
	// case shows a key-coloured pixel because its mask bit is set.
	uint32 keycolor;
	/** Nine mask bytes, or none. */
	std::optional<std::array<byte, 9>> mask;
	/** Palette entries 1 and 2 of a cursor palette, or none (the screen palette is used). */
	std::optional<std::array<Rgb, 2>> cursorPalette;
	// True draws one window pixel per cursor pixel. False scales the cursor with the game, giving
	// 2 x 2 cells in a 640-wide window.
	bool dontScale;
	/** What each cell shows; none = the screen shows through. */
	std::array<std::optional<Rgb>, 9> expected;
};

void PrintTo(const CursorCase &c, std::ostream *os) {
	*os << c.name;
}

// These must equal entries 1 and 2 of the pattern palette, because the first cursor case draws
// through the screen palette.
const Rgb kScreenPalette1 = {1, 3, 254};
const Rgb kScreenPalette2 = {2, 6, 253};
const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
// An empty optional: that cell shows the screen colour.
const std::optional<Rgb> kThrough;

class WindowCursorTest : public WindowGraphicsTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(WindowCursorTest, CursorIsDrawnInGamePixelsOverThePicture) {
	const CursorCase &c = GetParam();
	openWindow();
	graphics.initSize(320, 200, nullptr);
	setPatternPalette(graphics.getPaletteManager());
	// With one colour on the whole screen, any transparent cell and the ring around the cursor
	// must show exactly palette entry 10.
	graphics.fillScreen(10);
	const Rgb screen = patternColor(0, 0, 2); // palette entry 10

	std::vector<byte> bytes(9 * c.format.bytesPerPixel);
	for (size_t i = 0; i < 9; i++)
		memcpy(&bytes[i * c.format.bytesPerPixel], &c.pixels[i], c.format.bytesPerPixel);
	// CLUT8 cursors pass no format; a true-colour cursor passes its own, and pixels and keycolor
	// are read in it.
	const Graphics::PixelFormat *format = c.format.isCLUT8() ? nullptr : &c.format;
	graphics.setMouseCursor(bytes.data(), 3, 3, 1, 1, c.keycolor, c.dontScale, format,
	                        c.mask ? c.mask->data() : nullptr);
	if (c.cursorPalette) {
		byte colors[6];
		memcpy(colors, (*c.cursorPalette)[0].data(), 3);
		memcpy(colors + 3, (*c.cursorPalette)[1].data(), 3);
		graphics.setCursorPalette(colors, 1, 2);
	}
	// showMouse returns the previous visibility: false here, and true when the cursor is hidden
	// below.
	EXPECT_FALSE(graphics.showMouse(true));
	graphics.updateScreen(Common::Point(10, 10));
	Image shot = windowShot();
	ASSERT_EQ(shot.w, 640);

	// The hotspot sits on game pixel (10, 10): window pixels 20-21 at 2x.
	const int cell = c.dontScale ? 1 : 2;
	// Scaled, hotspot (1, 1) at game pixel 10 puts the top-left cell at game 9, which is window
	// 18. Unscaled, the hotspot sits on window 20, so the top-left is at 19.
	const int left = c.dontScale ? 20 - 1 : 18;
	// The scan runs two window pixels beyond each edge, so the cursor must not bleed into its
	// surroundings.
	for (int y = left - 2; y < left + 3 * cell + 2; y++) {
		for (int x = left - 2; x < left + 3 * cell + 2; x++) {
			Rgb expected = screen;
			if (x >= left && x < left + 3 * cell && y >= left && y < left + 3 * cell) {
				// (x - left) / cell gives the column and (y - left) / cell the row. At 2x, window
				// pixel 21 falls in column 1.
				const std::optional<Rgb> &e = c.expected[((y - left) / cell) * 3 + (x - left) / cell];
				if (e)
					expected = *e;
			}
			EXPECT_EQ(shot.at(x, y), expected) << "window pixel " << x << "," << y;
		}
	}

	// Hidden, the cursor leaves the picture alone.
	EXPECT_TRUE(graphics.showMouse(false));
	graphics.updateScreen(Common::Point(10, 10));
	// left + cell lies inside the centre cell at both scales, where every case draws something.
	EXPECT_EQ(windowShot().at(left + cell, left + cell), screen);
}

// In the mask case the mask alone decides what is drawn. The centre pixel equals key colour 0 yet
// is drawn, in black, from cursor-palette entry 0, which the case never sets. Pixels of value 1
// outside the mask stay transparent.
INSTANTIATE_TEST_SUITE_P(
    Cursors, WindowCursorTest,
    testing::Values(
        CursorCase{"CLUT8_with_the_screen_palette",
                   Graphics::PixelFormat::createFormatCLUT8(),
                   {0, 1, 0, 1, 2, 1, 0, 1, 0},
                   0,
                   std::nullopt,
                   std::nullopt,
                   false,
                   {kThrough, kScreenPalette1, kThrough, kScreenPalette1, kScreenPalette2, kScreenPalette1, kThrough,
                    kScreenPalette1, kThrough}},
        CursorCase{"CLUT8_with_a_cursor_palette",
                   Graphics::PixelFormat::createFormatCLUT8(),
                   {0, 1, 0, 1, 2, 1, 0, 1, 0},
                   0,
                   std::nullopt,
                   std::array<Rgb, 2>{kRed, kGreen},
                   false,
                   {kThrough, kRed, kThrough, kRed, kGreen, kRed, kThrough, kRed, kThrough}},
        CursorCase{"CLUT8_key_colour_other_than_0",
                   Graphics::PixelFormat::createFormatCLUT8(),
                   {2, 2, 2, 2, 1, 2, 2, 2, 2},
                   2,
                   std::nullopt,
                   std::array<Rgb, 2>{kRed, kGreen},
                   false,
                   {kThrough, kThrough, kThrough, kThrough, kRed, kThrough, kThrough, kThrough, kThrough}},
        CursorCase{"CLUT8_mask_decides_alone",
                   Graphics::PixelFormat::createFormatCLUT8(),
                   {1, 1, 1, 1, 0, 1, 1, 1, 1},
                   0,
                   std::array<byte, 9>{0, 1, 0, 0, 1, 0, 0, 1, 0},
                   std::array<Rgb, 2>{kRed, kGreen},
                   false,
                   {kThrough, kRed, kThrough, kThrough, Rgb{0, 0, 0}, kThrough, kThrough, kRed, kThrough}},
        CursorCase{"RGB565_key_colour",
                   Graphics::PixelFormat::createFormatRGB565(),
                   {0xF800, 0, 0x07E0, 0, 0x001F, 0, 0x07E0, 0, 0xF800},
                   0,
                   std::nullopt,
                   std::nullopt,
                   false,
                   {kRed, kThrough, kGreen, kThrough, kBlue, kThrough, kGreen, kThrough, kRed}},
        // Bytes red, green, blue, alpha from the top: 0 is the key colour.
        CursorCase{"RGBA8888_true_colour",
                   Graphics::PixelFormat::createFormatRGBA8888(),
                   {0, 0xFF0000FF, 0, 0x00FF00FF, 0x0000FFFF, 0x00FF00FF, 0, 0xFF0000FF, 0},
                   0,
                   std::nullopt,
                   std::nullopt,
                   false,
                   {kThrough, kRed, kThrough, kGreen, kBlue, kGreen, kThrough, kRed, kThrough}},
        CursorCase{"unscaled_cursor_in_window_pixels",
                   Graphics::PixelFormat::createFormatCLUT8(),
                   {1, 1, 1, 1, 2, 1, 1, 1, 1},
                   0,
                   std::nullopt,
                   std::array<Rgb, 2>{kRed, kGreen},
                   true,
                   {kRed, kRed, kRed, kRed, kGreen, kRed, kRed, kRed, kRed}}),
    [](const testing::TestParamInfo<CursorCase> &info) { return std::string(info.param.name); });

// The CLUT8 cursor reads palette entry 5 from the screen palette at each present, so the later
// change to white shows on it. Once setCursorPalette gives it its own entry, red wins. Disabling
// that entry brings back the screen palette, which still holds white.
TEST_F(WindowGraphicsTest, CLUT8CursorFollowsScreenPaletteChangesUntilItHasItsOwn) {
	openWindow();
	graphics.initSize(320, 200, nullptr);
	setPatternPalette(graphics.getPaletteManager());
	const byte pixels[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
	graphics.setMouseCursor(pixels, 3, 3, 1, 1, 0, false, nullptr, nullptr);
	graphics.showMouse(true);
	graphics.updateScreen(Common::Point(10, 10));
	// Window pixel (20, 20) is game pixel (10, 10) at 2x, the hotspot, so it lies inside the 3 x 3
	// cursor.
	EXPECT_EQ(windowShot().at(20, 20), patternColor(0, 0, 1)); // palette entry 5

	const byte white[3] = {255, 255, 255};
	graphics.getPaletteManager()->setPalette(white, 5, 1);
	graphics.updateScreen(Common::Point(10, 10));
	EXPECT_EQ(windowShot().at(20, 20), (Rgb{255, 255, 255}));

	const byte red[3] = {255, 0, 0};
	graphics.setCursorPalette(red, 5, 1);
	EXPECT_TRUE(graphics.isCursorPaletteEnabled());
	graphics.updateScreen(Common::Point(10, 10));
	EXPECT_EQ(windowShot().at(20, 20), kRed);

	graphics.setCursorPaletteEnabled(false);
	graphics.updateScreen(Common::Point(10, 10));
	EXPECT_EQ(windowShot().at(20, 20), (Rgb{255, 255, 255}));
}

// --- The system object: input through SDL's queue ------------------------------

class WindowSystemTest : public testing::Test {
protected:
	void SetUp() override {
		useDummyDrivers();
		Common::String problem;
		ASSERT_TRUE(system.open(problem)) << problem.c_str();
		// The 320 x 200 screen sets the range that warpMouse clamps to: x 0 to 319, y 0 to 199.
		system.initSize(320, 200);
		events = system.getEventManager();
	}

	// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
	// value on error.
	static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

	static SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
		SDL_Event event;
		// Zeroed so that fields left unset, such as the timestamp and repeat, read as 0 and not as
		// leftover memory.
		memset(&event, 0, sizeof(event));
		event.type = type;
		event.key.keysym.sym = sym;
		event.key.keysym.scancode = scancode;
		event.key.keysym.mod = mod;
		event.key.windowID = 0;
		return event;
	}

	// Polls until the event manager has nothing left. Each test drains first to discard events
	// left over from opening the window.
	std::vector<Common::Event> drain() {
		std::vector<Common::Event> out;
		Common::Event event;
		while (events->pollEvent(event))
			out.push_back(event);
		return out;
	}

	SdlSystem system;
	Common::EventManager *events = nullptr;
};

// Key-down, text and key-up become only two events. The text's character travels in the key-down's
// ascii field (0xE1 here), not as an event of its own.
TEST_F(WindowSystemTest, TextInputJoinsItsKeyPressThroughTheRealQueue) {
	drain();
	push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE));
	SDL_Event text;
	memset(&text, 0, sizeof(text));
	text.type = SDL_TEXTINPUT;
	strcpy(text.text.text, "\xC3\xA1");
	push(text);
	push(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE));

	std::vector<Common::Event> got = drain();
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].type, Common::EVENT_KEYDOWN);
	EXPECT_EQ(got[0].kbd, Common::KeyState(Common::KEYCODE_a, 0xE1, 0));
	EXPECT_EQ(got[1].type, Common::EVENT_KEYUP);
}

TEST_F(WindowSystemTest, AltEnterTogglesFullScreenAndIsNotDelivered) {
	drain();
	ASSERT_TRUE(system.hasFeature(OSystem::kFeatureFullscreenMode));
	EXPECT_FALSE(system.getFeatureState(OSystem::kFeatureFullscreenMode));

	// Each round sends Alt+Return once: the first turns full screen on, the second turns it off.
	// Neither key-down may reach the game's queue.
	for (bool expected : {true, false}) {
		push(key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
		push(key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
		for (const Common::Event &event : drain())
			EXPECT_NE(event.type, Common::EVENT_KEYDOWN) << "the hot key reached the game";
		EXPECT_EQ(system.getFeatureState(OSystem::kFeatureFullscreenMode), expected);
	}
}

TEST_F(WindowSystemTest, ClosingTheWindowDeliversQuit) {
	drain();
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	push(quit);
	std::vector<Common::Event> got = drain();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].type, Common::EVENT_QUIT);
	EXPECT_TRUE(events->shouldQuit());
}

TEST_F(WindowSystemTest, WarpMouseIsSeenAtOnceAndClampedToTheScreen) {
	drain();
	// -5 clamps to 0 and 500 to 199, the last row. The position is updated before any poll, and a
	// move event is queued with the same point.
	system.warpMouse(-5, 500);
	EXPECT_EQ(events->getMousePos(), Common::Point(0, 199));
	std::vector<Common::Event> got = drain();
	ASSERT_FALSE(got.empty());
	EXPECT_EQ(got[0].type, Common::EVENT_MOUSEMOVE);
	EXPECT_EQ(got[0].mouse, Common::Point(0, 199));
}

TEST_F(WindowSystemTest, FrameLimitQueuesQuitAfterThatManyFrames) {
	drain();
	// With a limit of 2, the first present queues nothing and the second queues exactly one quit.
	system.setFrameLimit(2);
	system.updateScreen();
	EXPECT_TRUE(drain().empty());
	system.updateScreen();
	std::vector<Common::Event> got = drain();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].type, Common::EVENT_QUIT);
}

// --- Sound --------------------------------------------------------------------

/** Endless quiet noise: enough for the mixer to count time. */
class HumStream : public Audio::AudioStream {
public:
	// Fills every requested sample, alternating plus and minus 100, and never reports an end, so
	// the mixer always has data for this sound.
	int readBuffer(int16 *buffer, const int numSamples) override {
		for (int i = 0; i < numSamples; i++)
			buffer[i] = (int16)((i & 1) ? 100 : -100);
		return numSamples;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 22050; }
	bool endOfData() const override { return false; }
};

struct AudioDriverCase {
	const char *requested;
	/** The driver that must end up playing; null = the requested one or the dummy one. */
	const char *expected;
};

void PrintTo(const AudioDriverCase &c, std::ostream *os) {
	*os << c.requested;
}

class SoundDeviceTest : public testing::TestWithParam<AudioDriverCase> {
protected:
	// Each case overwrites SDL_AUDIODRIVER for the whole process, so the dummy driver is restored
	// for the tests that follow.
	void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_P(SoundDeviceTest, SoundPlaysOnSomeDriverWhateverIsAskedFor) {
	const AudioDriverCase &c = GetParam();
	setenv("SDL_AUDIODRIVER", c.requested, 1);
	SdlAudio audio;
	// open must succeed even when the requested driver cannot start; driverName then shows which
	// driver is playing.
	ASSERT_TRUE(audio.open());
	ASSERT_NE(audio.getMixer(), nullptr);
	EXPECT_TRUE(audio.getMixer()->isReady());
	if (c.expected)
		EXPECT_STREQ(audio.driverName().c_str(), c.expected);
	else
		EXPECT_TRUE(audio.driverName() == c.requested || audio.driverName() == "dummy") << audio.driverName().c_str();
	// The rate is 44100 Hz and the buffer 1024 frames whatever the driver, and the mixer is given
	// the same rate.
	EXPECT_EQ(audio.outputRate(), 44100);
	EXPECT_EQ(audio.getMixer()->getOutputRate(), 44100u);
	EXPECT_EQ(audio.bufferFrames(), 1024);

	// The device calls the mixer: a playing sound's clock advances.
	Audio::SoundHandle handle;
	audio.getMixer()->playStream(Audio::Mixer::kSFXSoundType, &handle, new HumStream());
	// Polls every 10 ms for up to 5 s: a slow device start does not fail the test, but a device
	// that never calls the mixer does.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (audio.getMixer()->getSoundElapsedTime(handle) == 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_GT(audio.getMixer()->getSoundElapsedTime(handle), 0u);
	audio.close();
}

// An unknown driver must fall back to dummy. alsa may either play or fall back, so its expected
// value is null.
INSTANTIATE_TEST_SUITE_P(Drivers, SoundDeviceTest,
                         testing::Values(AudioDriverCase{"nosuchdriver", "dummy"}, AudioDriverCase{"dummy", "dummy"},
                                         // Fails to open where there is no sound card, as on CI.
                                         AudioDriverCase{"alsa", nullptr}),
                         TestSupport::nameBy([](const AudioDriverCase &c) { return c.requested; }));

} // namespace
