/*
 * Tests the headless backend. It covers a virtual clock that only delay calls advance, and a
 * palette and screen whose back buffer becomes the presented frame only at updateScreen. It also
 * covers pixel format selection, a scripted input queue, a frame limit, mouse warping and PNG
 * screenshots. HeadlessTest builds a fresh HeadlessSystem over a temporary save directory for each
 * test, installs it as g_system, and routes log output into g_logLines so that tests can check for
 * warnings. Script parsing and key naming are also tested on their own, without a system.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "backend/headless/script.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <png.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Common::Event;
using Common::String;
using Graphics::PixelFormat;

// Lines sent to the log sink during the current test; SetUp clears it, and TearDown detaches the
// sink.
std::vector<std::string> g_logLines;

void captureLog(const char *line) {
	g_logLines.push_back(line);
}

/** Reads a PNG as packed RGB rows through libpng; empty on failure. */
std::vector<byte> readPNG(const std::string &path, int &width, int &height) {
	// Uses libpng's simplified API: the zeroed image plus its version start a read, and setting
	// the format to RGB asks for 3 bytes per pixel. A row stride of 0 means rows are packed
	// without padding, and width and height are left unchanged when the read fails.
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return {};
	image.format = PNG_FORMAT_RGB;
	std::vector<byte> pixels(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
		return {};
	width = (int)image.width;
	height = (int)image.height;
	return pixels;
}

class HeadlessTest : public testing::Test {
protected:
	void SetUp() override {
		g_logLines.clear();
		// The sink is installed before the system exists, so warnings from construction and
		// initBackend are captured too.
		Common::setLogSink(captureLog);
		system = new HeadlessSystem(saves.str());
		// g_system is set before initBackend, and TearDown deletes through g_system, which is this
		// same object.
		g_system = system;
		system->initBackend();
	}

	void TearDown() override {
		delete g_system;
		g_system = nullptr;
		Common::setLogSink(nullptr);
	}

	std::vector<Event> drainEvents() {
		std::vector<Event> events;
		Event event;
		while (system->getEventManager()->pollEvent(event))
			events.push_back(event);
		return events;
	}

	// True if any captured log line contains the fragment; used to check that a warning was
	// logged.
	bool warned(const char *fragment) const {
		for (const std::string &line : g_logLines)
			if (line.find(fragment) != std::string::npos)
				return true;
		return false;
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
};

TEST_F(HeadlessTest, ClockMovesOnlyThroughDelayAndWrapsAt32Bits) {
	EXPECT_EQ(system->getMillis(), 0u);
	system->delayMillis(10);
	system->delayMillis(250);
	EXPECT_EQ(system->getMillis(), 260u);

	// Engines subtract as uint32 across the wrap.
	system->setVirtualTime(4294967280u);
	uint32 before = system->getMillis();
	system->delayMillis(32);
	EXPECT_EQ(system->getMillis(), 16u);
	EXPECT_EQ(system->getMillis() - before, 32u);
}

TEST_F(HeadlessTest, WallClockFollowsVirtualTime) {
	// 61999 ms past the start of the virtual clock reads as 2000-01-01 00:01:01, with the extra
	// 999 ms dropped from the seconds.
	system->delayMillis(61 * 1000 + 999);
	TimeDate td;
	system->getTimeAndDate(td);
	EXPECT_EQ(td.tm_year, 100);
	EXPECT_EQ(td.tm_mon, 0);
	EXPECT_EQ(td.tm_mday, 1);
	EXPECT_EQ(td.tm_hour, 0);
	EXPECT_EQ(td.tm_min, 1);
	EXPECT_EQ(td.tm_sec, 1);
	EXPECT_EQ(td.tm_wday, 6); // a Saturday
}

TEST_F(HeadlessTest, PaletteRangesTouchOnlyTheirEntries) {
	PaletteManager *palette = system->getPaletteManager();
	const byte colors[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	// Three colours go into entries 10 to 12.
	palette->setPalette(colors, 10, 3);

	byte grabbed[5 * 3];
	// Filling the buffer with 0xEE first shows that entries 9 and 13 really come back as 0 rather
	// than being left untouched.
	memset(grabbed, 0xEE, sizeof(grabbed));
	palette->grabPalette(grabbed, 9, 5);
	const byte expected[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
	EXPECT_EQ(0, memcmp(grabbed, expected, sizeof(expected)));

	// A range past entry 255 is cut at the end of the palette, with a warning.
	const byte last[] = {10, 20, 30, 40, 50, 60};
	// Two entries starting at 255 would reach 256, so only entry 255 is written, from the first
	// three bytes.
	palette->setPalette(last, 255, 2);
	byte entry255[3];
	palette->grabPalette(entry255, 255, 1);
	EXPECT_EQ(0, memcmp(entry255, last, 3));
	EXPECT_TRUE(warned("setPalette"));
}

TEST_F(HeadlessTest, PresentedPaletteIsTheOneAtUpdateScreen) {
	initGraphics(4, 4);
	const byte red[] = {255, 0, 0};
	const byte blue[] = {0, 0, 255};
	system->getPaletteManager()->setPalette(red, 0, 1);
	// updateScreen captures the current palette with the frame; changing the palette afterwards
	// alters neither the presented palette nor the checksum until the next update.
	system->updateScreen();
	uint64 redFrame = system->frameChecksum();
	system->getPaletteManager()->setPalette(blue, 0, 1);
	EXPECT_EQ(0, memcmp(system->getPresentedPalette(), red, 3));
	EXPECT_EQ(system->frameChecksum(), redFrame);
	system->updateScreen();
	EXPECT_NE(system->frameChecksum(), redFrame);
}

struct ClipCase {
	int x, y, w, h;
};

void PrintTo(const ClipCase &c, std::ostream *os) {
	*os << c.w << "x" << c.h << "@" << c.x << "," << c.y;
}

class CopyRectClipTest : public HeadlessTest, public testing::WithParamInterface<ClipCase> {};

TEST_P(CopyRectClipTest, MatchesPixelByPixelReference) {
	const int kScreenW = 8, kScreenH = 6;
	initGraphics(kScreenW, kScreenH);
	const ClipCase c = GetParam();

	// Source with a pitch wider than its width, every pixel distinct.
	const int pitch = c.w + 3;
	// Padding bytes are 0xAA, so reading past a row's width would show up as a wrong pixel.
	std::vector<byte> source((size_t)pitch * c.h, 0xAA);
	for (int row = 0; row < c.h; row++)
		for (int col = 0; col < c.w; col++)
			source[(size_t)row * pitch + col] = (byte)(1 + row * c.w + col);

	// The backend clips the rectangle to the 8x6 screen, and the loop below checks each screen
	// pixel against the source pixel it maps to, or 0 where nothing was copied. For {-2, -1, 5,
	// 4}, screen pixel (0, 0) takes source row 1, column 2.
	system->copyRectToScreen(source.data(), pitch, c.x, c.y, c.w, c.h);
	system->updateScreen();

	const Graphics::Surface &frame = system->getPresentedFrame();
	for (int y = 0; y < kScreenH; y++) {
		for (int x = 0; x < kScreenW; x++) {
			int col = x - c.x, row = y - c.y;
			byte want = (col >= 0 && col < c.w && row >= 0 && row < c.h) ? source[(size_t)row * pitch + col] : 0;
			ASSERT_EQ(frame.getPixel(x, y), want) << "at " << x << "," << y;
		}
	}
}

// The cases cover a full copy, one inside the screen, overhangs on each side, and one larger than
// the screen on every side. Two more, one starting just past the right edge at (8, 0) and one
// ending just above the top at (0, -4) with height 4, copy nothing.
INSTANTIATE_TEST_SUITE_P(Clipping, CopyRectClipTest,
                         testing::Values(ClipCase{0, 0, 8, 6}, ClipCase{2, 1, 3, 2}, ClipCase{-2, -1, 5, 4},
                                         ClipCase{6, 4, 5, 5}, ClipCase{-3, 2, 20, 1}, ClipCase{8, 0, 2, 2},
                                         ClipCase{0, -4, 3, 4}, ClipCase{-10, -10, 30, 30}),
                         TestSupport::nameBy([](const ClipCase &c) {
	                         return std::to_string(c.w) + "x" + std::to_string(c.h) + "_at_" +
	                                TestSupport::numberName(c.x) + "_" + TestSupport::numberName(c.y);
                         }));

TEST_F(HeadlessTest, LockScreenShowsThePresentedFrameNotTheBackBuffer) {
	initGraphics(2, 1);
	const byte first[] = {7, 8};
	system->copyRectToScreen(first, 2, 0, 0, 2, 1);
	system->updateScreen();
	const byte second[] = {9, 9};
	system->copyRectToScreen(second, 2, 0, 0, 2, 1);

	// The locked surface holds the presented pixels 7 and 8, not the 9s copied since, and
	// unlocking does not present a new frame.
	Graphics::Surface *locked = system->lockScreen();
	ASSERT_EQ(locked->w, 2);
	EXPECT_TRUE(locked->format.isCLUT8());
	EXPECT_EQ(locked->getPixel(0, 0), 7u);
	EXPECT_EQ(locked->getPixel(1, 0), 8u);
	system->unlockScreen();
	EXPECT_EQ(system->getFrameCount(), 1u);
}

struct FormatCase {
	const char *name;
	PixelFormat format;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
	*os << c.name;
}

class ScreenFormatTest : public HeadlessTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(ScreenFormatTest, SupportedFormatsAreKept) {
	const PixelFormat format = GetParam().format;
	initGraphics(16, 8, &format);
	EXPECT_TRUE(system->getScreenFormat() == format);
	EXPECT_EQ(system->getWidth(), 16);
	EXPECT_EQ(system->getHeight(), 8);
	EXPECT_TRUE(g_logLines.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ScreenFormatTest,
                         testing::Values(FormatCase{"CLUT8", PixelFormat::createFormatCLUT8()},
                                         FormatCase{"RGB565", PixelFormat::createFormatRGB565()},
                                         FormatCase{"RGB555", PixelFormat::createFormatRGB555()},
                                         FormatCase{"XRGB8888", PixelFormat::createFormatXRGB8888()},
                                         FormatCase{"ARGB8888", PixelFormat::createFormatARGB8888()},
                                         FormatCase{"RGBA32", PixelFormat::createFormatRGBA32()},
                                         FormatCase{"RGBA8888", PixelFormat::createFormatRGBA8888()}),
                         TestSupport::CaseName{});

TEST_F(HeadlessTest, UnsupportedFormatFallsBackToCLUT8WithAWarning) {
	// Three bytes per pixel is not among the supported formats, so the screen falls back to CLUT8
	// but keeps the requested size.
	const PixelFormat bgr24(3, 8, 8, 8, 0, 0, 8, 16, 0);
	initGraphics(32, 16, &bgr24);
	EXPECT_TRUE(system->getScreenFormat().isCLUT8());
	EXPECT_EQ(system->getWidth(), 32);
	EXPECT_TRUE(warned("not supported"));
}

TEST_F(HeadlessTest, SupportedFormatsFollowThePreferenceOrder) {
	std::list<PixelFormat> formats = system->getSupportedFormats();
	ASSERT_EQ(formats.size(), 5u);
	EXPECT_TRUE(formats.front() == PixelFormat::createFormatXRGB8888());
	EXPECT_TRUE(formats.back().isCLUT8());
}

TEST_F(HeadlessTest, ScriptedEventsArriveWhenTheirTimeHasCome) {
	InputScript script;
	String problem;
	// Lines starting with # and blank lines are ignored, and a trailing # starts a comment. +50 is
	// relative, which puts the click at 150 ms, while action and quit share 200 ms.
	ASSERT_TRUE(script.parse("# opening\n"
	                         "100 key escape\n"
	                         "+50 click 10 20 right   # relative to the line above\n"
	                         "\n"
	                         "200 action 7\n"
	                         "200 quit\n",
	                         problem))
	    << problem.c_str();
	system->setInputScript(script);

	EXPECT_TRUE(drainEvents().empty());
	// Nothing is due before 100 ms, so after 99 ms the queue is still empty.
	system->delayMillis(99);
	EXPECT_TRUE(drainEvents().empty());

	system->delayMillis(1);
	// A key event becomes a keydown and a keyup at the same time.
	std::vector<Event> atEscape = drainEvents();
	ASSERT_EQ(atEscape.size(), 2u);
	EXPECT_EQ(atEscape[0].type, Common::EVENT_KEYDOWN);
	EXPECT_EQ(atEscape[0].kbd.keycode, Common::KEYCODE_ESCAPE);
	EXPECT_EQ(atEscape[0].kbd.ascii, 27);
	EXPECT_EQ(atEscape[1].type, Common::EVENT_KEYUP);

	system->delayMillis(49);
	EXPECT_TRUE(drainEvents().empty());
	system->delayMillis(1);
	// A click moves the mouse first, then presses and releases the named button at that spot.
	std::vector<Event> atClick = drainEvents();
	ASSERT_EQ(atClick.size(), 3u);
	EXPECT_EQ(atClick[0].type, Common::EVENT_MOUSEMOVE);
	EXPECT_EQ(atClick[1].type, Common::EVENT_RBUTTONDOWN);
	EXPECT_EQ(atClick[2].type, Common::EVENT_RBUTTONUP);
	EXPECT_EQ(atClick[2].mouse, Common::Point(10, 20));
	EXPECT_EQ(system->getEventManager()->getMousePos(), Common::Point(10, 20));
	EXPECT_FALSE(system->inputScriptFinished());

	// Late polling still delivers everything due, in script order.
	system->delayMillis(500);
	std::vector<Event> rest = drainEvents();
	ASSERT_EQ(rest.size(), 3u);
	// An action becomes a start and an end event, both carrying its number.
	EXPECT_EQ(rest[0].type, Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	EXPECT_EQ(rest[0].customType, 7u);
	EXPECT_EQ(rest[1].type, Common::EVENT_CUSTOM_ENGINE_ACTION_END);
	EXPECT_EQ(rest[2].type, Common::EVENT_QUIT);
	// The scripted quit also raises the event manager's quit flag, and the script counts as
	// finished once its last line is delivered.
	EXPECT_TRUE(system->getEventManager()->shouldQuit());
	EXPECT_TRUE(system->inputScriptFinished());
}

struct KeyCase {
	const char *name;
	Common::KeyCode keycode;
	uint16 ascii;
	uint8 flags;
};

void PrintTo(const KeyCase &c, std::ostream *os) {
	*os << c.name;
}

class ScriptKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ScriptKeyTest, NamesGiveKeycodeCharacterAndModifiers) {
	const KeyCase c = GetParam();
	Common::KeyState key;
	// Names match regardless of case, and a C+ or S+ prefix in either case adds Ctrl or Shift. An
	// upper-case letter adds Shift, Shift upper-cases the character, and keys without a character
	// give ascii 0.
	ASSERT_TRUE(InputScript::parseKey(c.name, key)) << c.name;
	EXPECT_EQ(key.keycode, c.keycode) << c.name;
	EXPECT_EQ(key.ascii, c.ascii) << c.name;
	EXPECT_EQ(key.flags, c.flags) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptKeyTest,
    testing::Values(KeyCase{"ESCAPE", Common::KEYCODE_ESCAPE, 27, 0}, KeyCase{"escape", Common::KEYCODE_ESCAPE, 27, 0},
                    KeyCase{"a", Common::KEYCODE_a, 'a', 0},
                    KeyCase{"A", Common::KEYCODE_a, 'A', Common::KBD_SHIFT},
                    KeyCase{"C+q", Common::KEYCODE_q, 'q', Common::KBD_CTRL},
                    KeyCase{"c+S+x", Common::KEYCODE_x, 'X', Common::KBD_CTRL | Common::KBD_SHIFT},
                    KeyCase{"F5", Common::KEYCODE_F5, 0, 0}, KeyCase{"KP_ENTER", Common::KEYCODE_KP_ENTER, 13, 0},
                    KeyCase{"kp7", Common::KEYCODE_KP7, '7', 0}, KeyCase{"7", Common::KEYCODE_7, '7', 0},
                    KeyCase{"SPACE", Common::KEYCODE_SPACE, 32, 0},
                    KeyCase{"BACKSPACE", Common::KEYCODE_BACKSPACE, 8, 0},
                    KeyCase{"DELETE", Common::KEYCODE_DELETE, 127, 0}, KeyCase{"UP", Common::KEYCODE_UP, 0, 0}),
                         TestSupport::CaseName{});

struct BadScriptCase {
	const char *name;
	const char *text;
	const char *message;
};

void PrintTo(const BadScriptCase &c, std::ostream *os) {
	*os << c.message;
}

class BadScriptTest : public testing::TestWithParam<BadScriptCase> {};

TEST_P(BadScriptTest, IsRefusedNamingTheLine) {
	const BadScriptCase c = GetParam();
	InputScript script;
	String problem;
	// A rejected script keeps no events, even when earlier lines were valid.
	EXPECT_FALSE(script.parse(c.text, problem));
	EXPECT_STREQ(problem.c_str(), c.message);
	EXPECT_TRUE(script.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadScriptTest,
    testing::Values(BadScriptCase{"UnknownEvent", "10 key a\n20 jump\n", "line 2: unknown event 'jump'"},
                    BadScriptCase{"UnknownKey", "10 key NOSUCHKEY", "line 1: unknown key name 'NOSUCHKEY'"},
                    BadScriptCase{"TimeNotANumber", "soon quit", "line 1: 'soon' is not a time in milliseconds"},
                    BadScriptCase{"TimeGoingBack", "50 quit\n\n40 quit",
                                  "line 3: time 40 is before the previous event (50)"},
                    BadScriptCase{"MouseWithoutY", "5 mouse 1", "line 1: expected '<time> mouse X Y'"},
                    BadScriptCase{"UnknownButton", "5 click 1 2 thumb", "line 1: unknown mouse button 'thumb'"},
                    BadScriptCase{"NoEvent", "5", "line 1: an event name is missing after the time"},
                    BadScriptCase{"QuitWithAnArgument", "5 quit now", "line 1: expected '<time> quit'"}),
                         TestSupport::CaseName{});

TEST_F(HeadlessTest, ScriptFileErrorsNameTheFile) {
	TestSupport::TempDir dir;
	std::string path = dir.write("input.txt", "0 key a\n1 key\n").string();
	InputScript script;
	String problem;
	// Errors from a file carry the file's path in front of the line message.
	EXPECT_FALSE(script.loadFile(path.c_str(), problem));
	EXPECT_EQ(std::string(problem.c_str()), path + ": line 2: expected '<time> key NAME | keydown NAME [repeat] | keyup NAME'");
}

TEST_F(HeadlessTest, FrameLimitDeliversQuit) {
	initGraphics(4, 4);
	// With a limit of 3, the third updateScreen queues one quit, and the fourth queues nothing
	// more.
	system->setFrameLimit(3);
	for (int i = 0; i < 2; i++)
		system->updateScreen();
	EXPECT_TRUE(drainEvents().empty());
	system->updateScreen();
	std::vector<Event> events = drainEvents();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].type, Common::EVENT_QUIT);
	EXPECT_TRUE(system->getEventManager()->shouldQuit());
	system->updateScreen();
	EXPECT_TRUE(drainEvents().empty());
}

TEST_F(HeadlessTest, WarpMouseIsClampedAndQueuesAMove) {
	initGraphics(320, 200);
	// (400, -5) is clamped to the 320x200 screen as (319, 0); the position updates at once, and
	// exactly one mouse move is queued.
	system->warpMouse(400, -5);
	EXPECT_EQ(system->getEventManager()->getMousePos(), Common::Point(319, 0));
	std::vector<Event> events = drainEvents();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].type, Common::EVENT_MOUSEMOVE);
	EXPECT_EQ(events[0].mouse, Common::Point(319, 0));
	EXPECT_EQ(system->getEventManager()->getMousePos(), Common::Point(319, 0));
}

TEST_F(HeadlessTest, ScreenshotOfCLUT8FrameReadsBackAsItsPaletteColours) {
	initGraphics(3, 2);
	// Each screenshot pixel should equal the three palette bytes of its entry index.
	const byte palette[] = {0, 0, 0, 255, 0, 0, 0, 128, 255};
	system->getPaletteManager()->setPalette(palette, 0, 3);
	const byte pixels[] = {0, 1, 2, 2, 1, 0};
	system->copyRectToScreen(pixels, 3, 0, 0, 3, 2);
	system->updateScreen();

	TestSupport::TempDir dir;
	std::string path = (dir.path() / "shot.png").string();
	ASSERT_TRUE(system->screenshot(path.c_str()));

	int w = 0, h = 0;
	std::vector<byte> rgb = readPNG(path, w, h);
	ASSERT_EQ(w, 3);
	ASSERT_EQ(h, 2);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(0, memcmp(&rgb[i * 3], &palette[pixels[i] * 3], 3)) << "pixel " << i;
}

TEST_F(HeadlessTest, ScreenshotOfRGB565FrameWidensComponents) {
	const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
	initGraphics(2, 1, &rgb565);
	// RGB565 keeps 5 bits of red and blue and 6 of green, so blue 8 is stored as 1; the screenshot
	// must widen that back to exactly 8, and 255 back to 255.
	const uint16 pixels[] = {(uint16)rgb565.RGBToColor(255, 0, 0), (uint16)rgb565.RGBToColor(0, 255, 8)};
	// The pitch is 4 bytes: two 16-bit pixels.
	system->copyRectToScreen(pixels, 4, 0, 0, 2, 1);
	system->updateScreen();

	TestSupport::TempDir dir;
	std::string path = (dir.path() / "shot565.png").string();
	ASSERT_TRUE(system->screenshot(path.c_str()));
	int w = 0, h = 0;
	std::vector<byte> rgb = readPNG(path, w, h);
	ASSERT_EQ(rgb.size(), 6u);
	const byte expected[] = {255, 0, 0, 0, 255, 8};
	EXPECT_EQ(0, memcmp(rgb.data(), expected, 6));
}

TEST_F(HeadlessTest, ScreenshotBeforeAnyFrameFailsWithAWarning) {
	TestSupport::TempDir dir;
	// No frame has been presented yet, so there is nothing to save.
	EXPECT_FALSE(system->screenshot((dir.path() / "none.png").string().c_str()));
	EXPECT_TRUE(warned("empty"));
}

} // namespace

TEST_F(HeadlessTest, SafeOverlayAreaIsTheWholeDrawingAreaAndNeverEmpty) {
	int16 w = 0, h = 0;
	// The safe area is non-empty even before initSize; afterwards it covers exactly the screen
	// size, which is also returned through w and h.
	EXPECT_FALSE(system->getSafeOverlayArea(&w, &h).isEmpty()) << "before any screen";
	system->initSize(640, 480);
	EXPECT_EQ(system->getSafeOverlayArea(&w, &h), Common::Rect(640, 480));
	EXPECT_EQ(w, 640);
	EXPECT_EQ(h, 480);
	system->initSize(320, 200);
	EXPECT_EQ(system->getSafeOverlayArea(), Common::Rect(320, 200));
}
