// Palettes on the screen: the working palette sent without spoiling the
// cursor, blocking fades to and from black, the hard cut, and the cursor
// image of each cursor mode.

#include "backend/system.h"
#include "common/events.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"
#include "graphics/pixelformat.h"
#include "graphics/screen.h"

#include "qorv2.h"
#include "view/view1.h"

namespace Qorv2 {

namespace {

/** The 8-bit palette of 6-bit `source` at the scene's brightness, darker by `subtract`. */
void buildFadedPalette(Graphics::Palette &out, const Graphics::Palette &source, int subtract, uint16 mode,
                       uint16 percent) {
	// Mode 1 ignores the darkness percentage; otherwise 30 percent darkness gives brightness 70,
	// and any percentage above 100 gives 0.
	const int brightness = mode == 1 ? 100 : percent <= 100 ? 100 - percent : 0;
	out.resize(256);
	for (uint i = 0; i < 256; i++) {
		byte rgb[3] = {0, 0, 0};
		if (i < source.size())
			source.get(i, rgb[0], rgb[1], rgb[2]);
		for (byte &c : rgb) {
			// Channels are 6-bit: scaled, reduced by subtract and clamped at 0, then widened to 8
			// bits, so 63 becomes (63*259+33)>>6 = 255 and 0 stays 0; a subtract of 64 or more
			// leaves every channel at 0.
			const int v = MAX(c * brightness / 100 - subtract, 0);
			c = (byte)((v * 259 + 33) >> 6);
		}
		out.set(i, rgb[0], rgb[1], rgb[2]);
	}
}

} // namespace

void View1::sendPalette(const Graphics::Palette &palette) {
	if (g_system && g_system->getPaletteManager())
		g_system->getPaletteManager()->setPalette(palette.data(), 0, palette.size());
}

// During a fade the cursor image is rebuilt from the new palette, because updateCursor bakes
// palette colours into ARGB pixels; since updateCursor always shows the mouse, the earlier
// visibility is saved and restored around it.
void View1::setViewPaletteSafely(const Graphics::Palette &palette) {
	if (!_fadeActive) {
		sendPalette(palette);
		return;
	}
	const bool visible = CursorMan.isVisible();
	CursorMan.showMouse(false);
	updateCursor(&palette);
	sendPalette(palette);
	CursorMan.showMouse(visible);
}

// Nested calls return early, so only the outermost fade records and later restores whether the
// mouse was shown.
void View1::beginFade() {
	if (_fadeActive)
		return;
	_mouseShownBeforeFade = CursorMan.isVisible();
	if (_mouseShownBeforeFade)
		CursorMan.showMouse(false);
	_fadeActive = true;
}

void View1::endFade(const Graphics::Palette &final) {
	if (!_fadeActive)
		return;
	_fadeActive = false;
	updateCursor(&final);
	if (_mouseShownBeforeFade)
		CursorMan.showMouse(true);
	_mouseShownBeforeFade = false;
}

// One fade frame. Returns false on quit, with no system, or when a quit or return-to-launcher
// event arrives, so callers stop fading; other polled events are discarded. Each frame lasts at
// least 16 ms.
bool View1::fadeStep(const Graphics::Palette &source, int subtract) {
	if (Engine::shouldQuit() || !g_system)
		return false;
	const uint32 start = g_system->getMillis();
	Graphics::Palette step;
	buildFadedPalette(step, source, subtract, _engine->_darknessMode, _engine->_darknessPercent);
	setViewPaletteSafely(step);
	if (Graphics::Screen *screen = g_events ? g_events->_screen : nullptr) {
		screen->makeAllDirty();
		screen->update();
	}
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event))
		if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER)
			return false;
	const uint32 took = g_system->getMillis() - start;
	if (took < 16)
		g_system->delayMillis(16 - took);
	return true;
}

void View1::fadePaletteToBlack(int speed, const Graphics::Palette &palette) {
	const int step = speed > 0 ? speed : 4;
	beginFade();
	// With speed 8 the frames use subtract 0, 8, ..., 64: nine frames.
	for (int subtract = 0; subtract <= 64; subtract += step)
		if (!fadeStep(palette, subtract))
			break;
	// Sent as the last frame whether the loop reached 64 or stopped early.
	const Graphics::Palette black(256);
	sendPalette(black);
	if (Graphics::Screen *screen = g_events ? g_events->_screen : nullptr)
		screen->update();
	_fadeLevel = 64;
	endFade(black);
}

void View1::startFadeToBlack(int speed) {
	fadePaletteToBlack(speed, _engine->_scenePalette);
}

void View1::startFadingWithSpeed(int speed) {
	// Starts speed + 64 above the end so the first frames are still dark: with speed 8 the frames
	// use 72, 64, ..., 8 and the loop breaks when subtract reaches 0, leaving the last step to the
	// working palette sent below.
	int subtract = speed > 0 ? speed + 64 : 68;
	const int step = speed > 0 ? speed : 4;
	beginFade();
	// The new picture is drawn under this palette so it cannot show before the fade begins.
	sendPalette(Graphics::Palette(256));
	if (Graphics::ManagedSurface *s = screenSurface()) {
		if (!_sceneBackground.empty())
			s->blitFrom(_sceneBackground, Common::Rect(0, 0, MIN<int>(_sceneBackground.w, s->w),
			                                           MIN<int>(_sceneBackground.h, s->h)),
			            Common::Point(0, 0));
		if (_viewMode != 1)
			drawAllCharacters(s, false);
		g_events->_screen->makeAllDirty();
		g_events->_screen->update();
	}
	while (fadeStep(_engine->_scenePalette, subtract) && subtract >= step) {
		subtract -= step;
		if (!subtract)
			break;
	}
	// The fade steps from the scene palette but ends on the working palette.
	setViewPaletteSafely(_engine->_workingPalette);
	if (Graphics::Screen *screen = g_events ? g_events->_screen : nullptr)
		screen->update();
	// _fadeLevel is -1 after a fade in and 64 after a fade out.
	_fadeLevel = -1;
	_paletteRefreshPending = false;
	endFade(_engine->_workingPalette);
	redraw();
}

void View1::instantSceneCut() {
	setViewPaletteSafely(Graphics::Palette(256));
	if (Graphics::ManagedSurface *s = screenSurface()) {
		s->clear(0);
		g_events->_screen->makeAllDirty();
	}
	setViewPaletteSafely(_engine->_workingPalette);
	_paletteRefreshPending = false;
	_fadeLevel = -1;
	if (Graphics::Screen *screen = g_events ? g_events->_screen : nullptr)
		screen->update();
}

void View1::presentFrame() {
	draw();
	clearNeedsRedraw();
	if (Graphics::Screen *screen = g_events ? g_events->_screen : nullptr) {
		screen->makeAllDirty();
		screen->update();
	}
}

// Cursor mode n uses cursor image n-1. With enhancement flag 0x100 and no panel area, every mode
// from Talk to Walk shows the Walk image. Colour 0 stays fully transparent; other indices come
// from palette, or the working palette when null, and indices past its end become opaque black.
void View1::updateCursor(const Graphics::Palette *palette) {
	CursorMan.showMouse(true);
	const Qorv2Engine &e = *_engine;
	const uint32 mode = Script::ScriptExecutor::instance()._cursorMode;
	int index = (int)mode - 1;
	if (e.enhancementEnabled(0x100) && !(e._panelTop && e._panelHeight) && mode >= Script::kMouseTalk &&
	    mode <= Script::kMouseWalk)
		index = Script::kMouseWalk - 1;
	if (index < 0 || index > 32) {
		warning("Invalid cursor mode %d, falling back to Walk cursor", index);
		index = Script::kMouseWalk - 1;
	}
	if ((uint)index >= e._cursorImages.size() || !e._cursorImages[index].hasPixels() ||
	    e._cursorImages[index].pixels.size() < (uint32)e._cursorImages[index].width * e._cursorImages[index].height) {
		warning("Cursor data for mode %d is invalid", index);
		return;
	}
	const AnimFrame &image = e._cursorImages[index];
	const Graphics::Palette &colours = palette ? *palette : e._workingPalette;
	Common::Array<uint32> argb((uint32)image.width * image.height, 0);
	for (uint32 i = 0; i < argb.size(); i++) {
		const byte p = image.pixels[i];
		if (!p)
			continue;
		byte r = 0, g = 0, b = 0;
		if (p < colours.size())
			colours.get(p, r, g, b);
		argb[i] = (uint32)r << 24 | (uint32)g << 16 | (uint32)b << 8 | 255;
	}
	Common::Point hotspot = e._cursorHotspots[index];
	// A stored hotspot of (0,0) counts as unset and the image centre is used, so a 16x16 cursor
	// gets (8,8).
	if (hotspot.x == 0 && hotspot.y == 0)
		hotspot = Common::Point((int16)(image.width / 2), (int16)(image.height / 2));
	// 32-bit pixels with red in the top byte and alpha in the lowest, matching the packing above.
	const Graphics::PixelFormat format(4, 8, 8, 8, 8, 24, 16, 8, 0);
	CursorMan.replaceCursor(argb.data(), image.width, image.height, hotspot.x, hotspot.y, 0, &format);
	const byte black[256 * 3] = {};
	CursorMan.replaceCursorPalette(black, 0, 256);
}

} // namespace Qorv2
