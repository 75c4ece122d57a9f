/*
 * Runs the game window through SDL's 2D renderer. The game draws into a ScreenBuffer in its own
 * format; updateScreen presents it, converts it on the CPU into an ARGB8888 streaming texture when
 * it is marked stale, and draws it, clipped, into the view rectangle the stretch mode gives, then
 * draws the game's cursor over it. Both the screen texture and the cursor texture are rebuilt
 * lazily: copies, fills, palette changes, cursor data and cursor palettes only set the
 * `_textureStale` and `_cursorStale` flags. The window stays hidden until initSize first succeeds,
 * and redraw repaints only once it is shown. Shake offsets, pointer mapping and cursor placement
 * all scale game pixels by the current view with floor division.
 */
#include "backend/sdl2/sdl_graphics.h"

#include "backend/screenshot.h"
#include "backend/sdl2/sdl_events.h"
#include "common/textconsole.h"
#include "graphics/conversion.h"
#include "graphics/initgraphics.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

using SdlBackend::ViewRect;

namespace {

// Matches the SDL_PIXELFORMAT_ARGB8888 textures created below; crossBlit and the cursor converter
// write in this layout.
const Graphics::PixelFormat kTextureFormat = Graphics::PixelFormat::createFormatARGB8888();

/** Window size before the game sets a mode. */
const int kInitialWindowWidth = 640;
const int kInitialWindowHeight = 480;

/** Larger cursors are refused: no game cursor comes near this, damaged data might. */
const uint kMaxCursorSize = 512;

/** Cursors come in CLUT8 or in any 2- or 4-byte colour format. */
bool isSupportedCursorFormat(const Graphics::PixelFormat &format) {
	return format.isCLUT8() || format.bytesPerPixel == 2 || format.bytesPerPixel == 4;
}

// Division that rounds toward minus infinity for positive b, so negative shake and cursor offsets
// stay on the pixel grid: floorDiv(-3, 2) = -((3 + 1) / 2) = -2, where plain division would give
// -1.
int64 floorDiv(int64 a, int64 b) {
	return a >= 0 ? a / b : -((-a + b - 1) / b);
}

SDL_Rect toSdlRect(const ViewRect &view) {
	SDL_Rect rect = {view.x, view.y, view.w, view.h};
	return rect;
}

} // namespace

// With a paletted screen, a palette change alters every pixel's colour, so the whole texture must
// be converted again. A CLUT8 cursor that takes the screen palette must be rebuilt too.
SdlGraphics::SdlGraphics() {
	_screen.setPaletteChangeHandler([this]() {
		if (_screen.format().isCLUT8())
			_textureStale = true;
		if (!_cursorPaletteEnabled && _cursor.format.isCLUT8())
			_cursorStale = true;
	});
}

SdlGraphics::~SdlGraphics() {
	close();
}

// Calls close() first, so calling open again replaces the old window instead of leaking it. On
// renderer failure, the window just created is destroyed as well.
bool SdlGraphics::open(const char *title, bool fullscreen, SdlBackend::StretchMode mode, Common::String &problem) {
	close();
	_fullscreen = fullscreen;
	_stretchMode = mode;

	// Hidden until the game sets its mode, so that the window first appears
	// at the size it keeps.
	Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
	_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kInitialWindowWidth,
	                           kInitialWindowHeight, flags);
	if (!_window) {
		problem = Common::String::format("cannot create the window: %s", SDL_GetError());
		return false;
	}
	// Any renderer will do (no vsync: engines pace themselves); the software
	// one is the last resort SDL falls back to as well.
	_renderer = SDL_CreateRenderer(_window, -1, 0);
	if (!_renderer)
		_renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
	if (!_renderer) {
		problem = Common::String::format("cannot create a renderer for the window: %s", SDL_GetError());
		close();
		return false;
	}
	// The game draws its own pointer.
	SDL_ShowCursor(SDL_DISABLE);
	return true;
}

// Destroys textures before their renderer and the renderer before its window. Resetting the stale
// flags and _windowShown makes a reopened window upload everything again and stay hidden until the
// next mode.
void SdlGraphics::close() {
	if (_cursorTexture)
		SDL_DestroyTexture(_cursorTexture);
	if (_screenTexture)
		SDL_DestroyTexture(_screenTexture);
	if (_renderer)
		SDL_DestroyRenderer(_renderer);
	if (_window)
		SDL_DestroyWindow(_window);
	_cursorTexture = nullptr;
	_screenTexture = nullptr;
	_renderer = nullptr;
	_window = nullptr;
	_windowShown = false;
	_cursorStale = true;
	_textureStale = true;
}

PaletteManager *SdlGraphics::getPaletteManager() {
	return &_screen.paletteManager();
}

// A mode that chooseMode or the renderer's texture limit refuses leaves the current size, format
// and texture untouched. On success, the buffer is resized, the texture is recreated at the game
// size, and the window is sized, shown on first use, and redrawn.
void SdlGraphics::initSize(uint width, uint height, const Graphics::PixelFormat *format) {
	Graphics::PixelFormat wanted;
	if (!_screen.chooseMode(width, height, format, "window", wanted))
		return;
	// A maximum texture size of 0 means the renderer states no limit, so the size check is
	// skipped.
	if (_renderer && width && height) {
		SDL_RendererInfo info;
		if (SDL_GetRendererInfo(_renderer, &info) == 0 && info.max_texture_width && info.max_texture_height &&
		    (width > (uint)info.max_texture_width || height > (uint)info.max_texture_height)) {
			warning("window: screen size %ux%u is larger than the renderer's %dx%d; keeping %dx%d", width, height,
			        info.max_texture_width, info.max_texture_height, _screen.width(), _screen.height());
			return;
		}
	}
	// Compared before resize(), since getWidth and getHeight read the buffer that resize replaces.
	const bool sizeChanged = (int)width != getWidth() || (int)height != getHeight();
	_screen.resize(width, height, wanted);
	_textureStale = true;
	_shakeX = _shakeY = 0;

	if (!_renderer)
		return;
	if (_screenTexture)
		SDL_DestroyTexture(_screenTexture);
	_screenTexture = nullptr;
	// A zero-sized mode leaves no texture; uploadScreen and renderFrame then draw only the black
	// background.
	if (width && height) {
		_screenTexture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
		                                   (int)width, (int)height);
		if (!_screenTexture) {
			warning("window: cannot create a %ux%u texture: %s", width, height, SDL_GetError());
		} else {
			// The game's alpha (ARGB screens) says nothing about the window.
			SDL_SetTextureBlendMode(_screenTexture, SDL_BLENDMODE_NONE);
			SDL_SetTextureScaleMode(_screenTexture, SDL_ScaleModeNearest);
		}
	}
	// The window is resized only when the game size changes or on first show, so a size the player
	// set by hand survives a mode set with the same dimensions.
	if (sizeChanged || !_windowShown)
		sizeWindowForGame();
	// Full screen is applied only after the window is shown, because a hidden window takes the
	// change when it is shown.
	if (!_windowShown) {
		SDL_ShowWindow(_window);
		_windowShown = true;
		if (_fullscreen)
			applyFullscreen();
	}
	redraw();
}

// Gives up when the display's usable area cannot be read, and then passes 0 as the limits to
// defaultWindowScale. Full-screen windows keep their size.
void SdlGraphics::sizeWindowForGame() {
	if (!_window || _fullscreen || _screen.width() <= 0 || _screen.height() <= 0)
		return;
	int maxW = 0, maxH = 0;
	SDL_Rect usable;
	int display = SDL_GetWindowDisplayIndex(_window);
	if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
		maxW = usable.w;
		maxH = usable.h;
	}
	const int scale = SdlBackend::defaultWindowScale(_screen.width(), _screen.height(), maxW, maxH);
	SDL_SetWindowSize(_window, _screen.width() * scale, _screen.height() * scale);
}

// Only a copy that changed the buffer marks the texture stale.
void SdlGraphics::copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) {
	if (_screen.copyRect(buf, pitch, x, y, w, h))
		_textureStale = true;
}

Graphics::Surface *SdlGraphics::lockScreen() {
	// What the player sees, not what has been copied since.
	return _screen.lockPresented();
}

void SdlGraphics::fillScreen(uint32 color) {
	if (_screen.fill(color))
		_textureStale = true;
}

// Presenting and counting the frame happen even without a renderer, so lockScreen and screenshots
// still see the game's frames when no window exists.
void SdlGraphics::updateScreen(const Common::Point &mouse) {
	_screen.present();
	_frameCount++;
	_mouse = mouse;

	if (!_renderer)
		return;
	if (_textureStale)
		uploadScreen();
	renderFrame();
	SDL_RenderPresent(_renderer);
}

// Converts the whole back buffer in one pass. A failed conversion is only warned about and still
// clears the stale flag, so it is not retried every frame.
void SdlGraphics::uploadScreen() {
	if (!_screenTexture || _screen.back().empty())
		return;
	void *pixels = nullptr;
	int pitch = 0;
	if (SDL_LockTexture(_screenTexture, nullptr, &pixels, &pitch) != 0) {
		warning("window: cannot update the screen texture: %s", SDL_GetError());
		return;
	}
	if (!Graphics::crossBlit((byte *)pixels, (const byte *)_screen.back().getPixels(), (uint)pitch,
	                         (uint)_screen.back().pitch, (uint)_screen.width(), (uint)_screen.height(), kTextureFormat,
	                         _screen.format(), _screen.palette()))
		warning("window: cannot convert the screen to the window's format");
	SDL_UnlockTexture(_screenTexture);
	_textureStale = false;
}

// Each side is kept between 1 and 0x7FFF, so callers can divide by it and store it in an int16
// even without a renderer.
void SdlGraphics::outputSize(int &width, int &height) const {
	width = height = 0;
	if (_renderer)
		SDL_GetRendererOutputSize(_renderer, &width, &height);
	width = std::clamp(width, 1, 0x7FFF);
	height = std::clamp(height, 1, 0x7FFF);
}

// Returns an empty rectangle when there is no renderer or its size is unknown; every caller treats
// w or h <= 0 as "nothing to draw or map".
ViewRect SdlGraphics::currentView() const {
	int outW = 0, outH = 0;
	if (!_renderer || SDL_GetRendererOutputSize(_renderer, &outW, &outH) != 0)
		return ViewRect();
	return SdlBackend::computeView(_stretchMode, outW, outH, _screen.width(), _screen.height());
}

// Clears to black first, so the bars outside the view and anything uncovered by shaking stay
// black. The clip rectangle is reset at the end so that host dialogs drawn afterwards are not
// clipped.
void SdlGraphics::renderFrame() {
	SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
	SDL_RenderClear(_renderer);
	if (!_screenTexture || _screen.back().empty())
		return;

	const ViewRect view = currentView();
	if (view.w <= 0 || view.h <= 0)
		return;
	// A shaken picture moves inside its rectangle; what it uncovers stays black.
	SDL_Rect clip = toSdlRect(view);
	SDL_Rect dst = clip;
	// Shake is given in game pixels and scaled to the view: a shake of -1 on a 320-wide game shown
	// 640 wide moves the picture 2 pixels left.
	dst.x += (int)floorDiv((int64)_shakeX * view.w, _screen.width());
	dst.y += (int)floorDiv((int64)_shakeY * view.h, _screen.height());
	SDL_RenderSetClipRect(_renderer, &clip);
	SDL_RenderCopy(_renderer, _screenTexture, nullptr, &dst);
	if (_mouseVisible)
		drawCursor(view);
	SDL_RenderSetClipRect(_renderer, nullptr);
}

// Places the cursor by the same floor scaling as the picture. Scaled cursors take both edges from
// game coordinates: at 320 → 640, pointer x 10, hotspot 2 and width 16 give x = 16 and width 48 -
// 16 = 32, lining cursor pixels up with the pixels beneath them.
void SdlGraphics::drawCursor(const ViewRect &view) {
	if (_cursorStale)
		rebuildCursorTexture();
	if (!_cursorTexture)
		return;

	const int gameW = _screen.width(), gameH = _screen.height();
	SDL_Rect dst;
	if (_cursor.dontScale) {
		// Window pixels, with the hotspot on the pointer's game pixel.
		dst.x = view.x + (int)floorDiv((int64)_mouse.x * view.w, gameW) - _cursor.hotspotX;
		dst.y = view.y + (int)floorDiv((int64)_mouse.y * view.h, gameH) - _cursor.hotspotY;
		dst.w = (int)_cursor.w;
		dst.h = (int)_cursor.h;
	} else {
		// Game pixels, scaled exactly as the picture under it.
		const int64 left = _mouse.x - _cursor.hotspotX, top = _mouse.y - _cursor.hotspotY;
		dst.x = view.x + (int)floorDiv(left * view.w, gameW);
		dst.y = view.y + (int)floorDiv(top * view.h, gameH);
		dst.w = view.x + (int)floorDiv((left + _cursor.w) * view.w, gameW) - dst.x;
		dst.h = view.y + (int)floorDiv((top + _cursor.h) * view.h, gameH) - dst.y;
	}
	SDL_RenderCopy(_renderer, _cursorTexture, nullptr, &dst);
}

// Clearing the flag first means a failed rebuild leaves no cursor and is not tried again each
// frame until new data arrives.
void SdlGraphics::rebuildCursorTexture() {
	_cursorStale = false;
	if (_cursorTexture)
		SDL_DestroyTexture(_cursorTexture);
	_cursorTexture = nullptr;
	if (!_renderer || _cursor.w == 0 || _cursor.h == 0)
		return;

	// A disabled cursor palette makes CLUT8 cursors use the screen palette as it is now.
	const byte *palette = _cursorPaletteEnabled ? _cursorPalette : _screen.palette();
	Graphics::PixelConverter converter(kTextureFormat, _cursor.format, palette);
	if (!converter.isValid()) {
		warning("window: the cursor's pixel format cannot be shown");
		return;
	}
	const int bpp = _cursor.format.bytesPerPixel;
	const size_t count = (size_t)_cursor.w * _cursor.h;
	std::vector<uint32> argb(count);
	for (size_t i = 0; i < count; i++) {
		const uint32 value = Graphics::readPixelValue(&_cursor.pixels[i * bpp], bpp);
		// A mask, when given, decides alone; otherwise the key colour does.
		const bool transparent = _cursor.mask.empty() ? value == _cursor.keycolor : _cursor.mask[i] == 0;
		// Transparent pixels become 0, fully transparent under SDL_BLENDMODE_BLEND.
		argb[i] = transparent ? 0 : converter.convert(value);
	}

	_cursorTexture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
	                                   (int)_cursor.w, (int)_cursor.h);
	if (!_cursorTexture) {
		warning("window: cannot create the cursor texture: %s", SDL_GetError());
		return;
	}
	// Rows of the converted buffer are packed with no padding, w × 4 bytes each.
	SDL_UpdateTexture(_cursorTexture, nullptr, argb.data(), (int)(_cursor.w * 4));
	SDL_SetTextureBlendMode(_cursorTexture, SDL_BLENDMODE_BLEND);
	SDL_SetTextureScaleMode(_cursorTexture, SDL_ScaleModeNearest);
}

void SdlGraphics::setShakePos(int shakeXOffset, int shakeYOffset) {
	_shakeX = shakeXOffset;
	_shakeY = shakeYOffset;
}

// Returns the previous visibility.
bool SdlGraphics::showMouse(bool visible) {
	return std::exchange(_mouseVisible, visible);
}

// An unsupported format or oversized cursor keeps the previous cursor. Otherwise the pixels and
// the optional one-byte-per-pixel mask are copied, so the caller's buffers may be freed
// afterwards.
void SdlGraphics::setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                                 bool dontScale, const Graphics::PixelFormat *format, const byte *mask) {
	const Graphics::PixelFormat pixelFormat = format ? *format : Graphics::PixelFormat::createFormatCLUT8();
	if (!isSupportedCursorFormat(pixelFormat)) {
		char text[64];
		warning("window: cursor pixel format %s is not supported", Graphics::describePixelFormat(pixelFormat, text));
		return;
	}
	if (w > kMaxCursorSize || h > kMaxCursorSize) {
		warning("window: a %ux%u cursor is larger than %u pixels a side; ignored", w, h, kMaxCursorSize);
		return;
	}
	_cursorStale = true;
	_cursor = Cursor();
	// A null buffer or zero size clears the cursor; the next rebuild then leaves no cursor
	// texture.
	if (!buf || w == 0 || h == 0)
		return;

	const size_t count = (size_t)w * h;
	const byte *pixels = (const byte *)buf;
	_cursor.pixels.assign(pixels, pixels + count * pixelFormat.bytesPerPixel);
	if (mask)
		_cursor.mask.assign(mask, mask + count);
	_cursor.w = w;
	_cursor.h = h;
	// Hotspots are clamped into the cursor: a hotspot of 20 on a 16-wide cursor becomes 15.
	_cursor.hotspotX = std::clamp(hotspotX, 0, (int)w - 1);
	_cursor.hotspotY = std::clamp(hotspotY, 0, (int)h - 1);
	_cursor.keycolor = keycolor;
	_cursor.dontScale = dontScale;
	_cursor.format = pixelFormat;
}

// Setting colours also turns the cursor palette on; colours outside the range set keep their
// previous values.
void SdlGraphics::setCursorPalette(const byte *colors, uint start, uint num) {
	if (!colors || !ScreenBuffer::clipPaletteRange(start, num, "setCursorPalette"))
		return;
	memcpy(_cursorPalette + start * 3, colors, num * 3);
	_cursorPaletteEnabled = true;
	_cursorStale = true;
}

// Only a real change forces a rebuild.
void SdlGraphics::setCursorPaletteEnabled(bool enabled) {
	if (enabled != _cursorPaletteEnabled)
		_cursorStale = true;
	_cursorPaletteEnabled = enabled;
}

void SdlGraphics::warpMouse(int x, int y) {
	// Moving the desktop pointer while the player works in another window
	// would be rude; the game still sees the new position.
	if (!_window || !_windowShown || SDL_GetMouseFocus() != _window)
		return;
	const ViewRect view = currentView();
	if (view.w <= 0 || view.h <= 0)
		return;
	Common::Point pos = SdlBackend::gameToWindow(view, _screen.width(), _screen.height(), x, y);
	SDL_WarpMouseInWindow(_window, pos.x, pos.y);
}

void SdlGraphics::setFullscreen(bool fullscreen) {
	if (fullscreen == _fullscreen)
		return;
	_fullscreen = fullscreen;
	// A hidden window changes when it is shown.
	if (_window && _windowShown)
		applyFullscreen();
}

// Redraws at once, since the output size, and with it the view, has changed.
void SdlGraphics::applyFullscreen() {
	if (SDL_SetWindowFullscreen(_window, _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
		warning("window: cannot %s full screen: %s", _fullscreen ? "switch to" : "leave", SDL_GetError());
	redraw();
}

void SdlGraphics::setStretchMode(SdlBackend::StretchMode mode) {
	_stretchMode = mode;
	redraw();
}

// A 320-wide game in a 960-wide view gives 3; a 900-wide view gives 2.
int SdlGraphics::getScaleFactor() const {
	const ViewRect view = currentView();
	if (_screen.width() <= 0 || view.w <= 0)
		return 1;
	return std::max(1, view.w / _screen.width());
}

// The event side calls this once per batch through its mapping query, so positions follow resizes
// and mode changes.
SdlBackend::PointerMapping SdlGraphics::pointerMapping() const {
	SdlBackend::PointerMapping mapping;
	mapping.view = currentView();
	mapping.gameW = _screen.width();
	mapping.gameH = _screen.height();
	return mapping;
}

// Other window events need nothing here; exposure and size changes need a repaint because nothing
// else draws until the game's next update.
void SdlGraphics::handleWindowEvent(const SDL_WindowEvent &event) {
	switch (event.event) {
	case SDL_WINDOWEVENT_EXPOSED:
	case SDL_WINDOWEVENT_SIZE_CHANGED:
		redraw();
		break;
	default:
		break;
	}
}

void SdlGraphics::redraw() {
	// The texture still holds the presented frame: later copies to the back
	// buffer are uploaded only when the game presents them.
	if (!_renderer || !_windowShown)
		return;
	renderFrame();
	SDL_RenderPresent(_renderer);
}

// Returns false with `problem` set when there is no renderer, the output size is unknown, reading
// back fails, or writing the PNG fails.
bool SdlGraphics::writeWindowScreenshot(const Common::String &path, Common::String &problem,
                                        const std::function<void()> &drawOverlay) {
	if (!_renderer) {
		problem = Common::String::format("cannot write %s: there is no window", path.c_str());
		return false;
	}
	int outW = 0, outH = 0;
	if (SDL_GetRendererOutputSize(_renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0) {
		problem = Common::String::format("cannot write %s: the window has no size (%s)", path.c_str(), SDL_GetError());
		return false;
	}
	renderFrame();
	if (drawOverlay)
		drawOverlay();
	std::vector<byte> pixels((size_t)outW * outH * 4);
	const int readResult =
	    SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outW * 4);
	// Presented after reading back, so the window shows the frame just drawn, overlay included.
	SDL_RenderPresent(_renderer);
	if (readResult != 0) {
		problem = Common::String::format("cannot write %s: reading the window failed: %s", path.c_str(),
		                                 SDL_GetError());
		return false;
	}
	// Whatever alpha the renderer leaves in its back buffer is not part of the picture.
	Graphics::Surface frame;
	// XRGB tells the PNG writer to ignore the fourth byte of each pixel.
	frame.init((int16)outW, (int16)outH, outW * 4, pixels.data(), Graphics::PixelFormat::createFormatXRGB8888());
	return writeSurfacePNG(path, frame, nullptr, &problem);
}

// Uses the palette stored with the presented frame, so a paletted screenshot keeps its colours
// even if the game has changed the palette since.
bool SdlGraphics::writeGameScreenshot(const Common::String &path, Common::String &problem) const {
	return writeSurfacePNG(path, _screen.presented(), _screen.presentedPalette(), &problem);
}
