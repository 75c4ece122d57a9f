#ifndef BACKEND_SDL2_SDL_GRAPHICS_H
#define BACKEND_SDL2_SDL_GRAPHICS_H

#include "backend/screen_buffer.h"
#include "backend/sdl2/view_geometry.h"
#include "backend/system.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include <functional>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_WindowEvent;

namespace SdlBackend {
struct PointerMapping;
}

/**
 * The window and everything drawn in it.
 *
 * The game writes a back buffer in its screen format. updateScreen() keeps a
 * copy as the presented frame (what lockScreen() shows), converts the back
 * buffer on the CPU into one ARGB8888 streaming texture at the game size
 * (renderers refuse paletted textures), draws that texture into the view
 * rectangle the stretch mode gives, draws the game's cursor over it in game
 * pixels scaled with the picture, and presents.
 *
 * Main thread only.
 */
class SdlGraphics {
public:
	SdlGraphics();
	~SdlGraphics();
	SdlGraphics(const SdlGraphics &) = delete;
	SdlGraphics &operator=(const SdlGraphics &) = delete;

	/** Creates the window (hidden until the first mode is set) and its renderer. Needs SDL video. */
	bool open(const char *title, bool fullscreen, SdlBackend::StretchMode mode, Common::String &problem);
	/** Destroys the window; safe when it was never opened. */
	void close();
	bool isOpen() const { return _window != nullptr; }
	SDL_Window *getWindow() const { return _window; }
	SDL_Renderer *getRenderer() const { return _renderer; }
	/** Draws the presented game frame (picture and cursor) without presenting: host dialogs draw on top. */
	void renderGameFrame() { if (_renderer) renderFrame(); }
	/** Shows the presented game frame again, as it was before a dialog covered it. */
	void presentGameFrame() { redraw(); }

	// Screen, as OSystem.
	void initSize(uint width, uint height, const Graphics::PixelFormat *format);
	int16 getWidth() const { return _screen.width(); }
	int16 getHeight() const { return _screen.height(); }
	Graphics::PixelFormat getScreenFormat() const { return _screen.format(); }
	PaletteManager *getPaletteManager();
	void copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h);
	Graphics::Surface *lockScreen();
	void unlockScreen() {}
	void fillScreen(uint32 color);
	/** Presents the back buffer; `mouse` is where the game's cursor goes, in game pixels. */
	void updateScreen(const Common::Point &mouse);
	void setShakePos(int shakeXOffset, int shakeYOffset);

	// Cursor.
	bool showMouse(bool visible);
	bool isMouseVisible() const { return _mouseVisible; }
	void setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    bool dontScale, const Graphics::PixelFormat *format, const byte *mask);
	void setCursorPalette(const byte *colors, uint start, uint num);
	/** With the cursor palette off, CLUT8 cursors take the screen palette. */
	void setCursorPaletteEnabled(bool enabled);
	bool isCursorPaletteEnabled() const { return _cursorPaletteEnabled; }
	/** Moves the system pointer onto game pixel (x, y). */
	void warpMouse(int x, int y);

	// Window.
	void setFullscreen(bool fullscreen);
	bool isFullscreen() const { return _fullscreen; }
	void setStretchMode(SdlBackend::StretchMode mode);
	SdlBackend::StretchMode getStretchMode() const { return _stretchMode; }
	/** The window's drawing size in pixels, each side at least 1. */
	void outputSize(int &width, int &height) const;
	/** Window pixels per game pixel, rounded down, at least 1. */
	int getScaleFactor() const;
	/** Where the picture is now, for mapping pointer positions. */
	SdlBackend::PointerMapping pointerMapping() const;
	/** Redraws after the window was exposed or resized. */
	void handleWindowEvent(const SDL_WindowEvent &event);

	/** The RGB triples of the 256 screen palette entries in effect now. */
	const byte *getScreenPalette() const { return _screen.palette(); }
	/** The palette that went with the presented frame. */
	const byte *getPresentedPalette() const { return _screen.presentedPalette(); }
	uint32 getFrameCount() const { return _frameCount; }

	/**
	 * Writes the window as it shows the last presented frame (picture, bars
	 * and cursor, at window size) as an RGB PNG. The frame is drawn again and
	 * read back before it is presented, as renderers only guarantee the back
	 * buffer's contents until then.
	 */
	/** `drawOverlay`, when given, draws over the frame before it is read (a layer such as the launcher's). */
	bool writeWindowScreenshot(const Common::String &path, Common::String &problem,
	                           const std::function<void()> &drawOverlay = nullptr);
	/** Writes the last presented frame at game size. */
	bool writeGameScreenshot(const Common::String &path, Common::String &problem) const;

private:
	struct Cursor {
		std::vector<byte> pixels;
		std::vector<byte> mask;
		uint w = 0;
		uint h = 0;
		int hotspotX = 0;
		int hotspotY = 0;
		uint32 keycolor = 0;
		bool dontScale = false;
		Graphics::PixelFormat format;
	};

	void sizeWindowForGame();
	void applyFullscreen();
	/** Draws the current frame into the renderer's back buffer (not presented). */
	void renderFrame();
	void uploadScreen();
	void rebuildCursorTexture();
	void drawCursor(const SdlBackend::ViewRect &view);
	SdlBackend::ViewRect currentView() const;
	/** Converts the back buffer again and redraws; for window changes between frames. */
	void redraw();

	SDL_Window *_window = nullptr;
	SDL_Renderer *_renderer = nullptr;
	SDL_Texture *_screenTexture = nullptr;
	SDL_Texture *_cursorTexture = nullptr;
	bool _windowShown = false;
	bool _fullscreen = false;
	SdlBackend::StretchMode _stretchMode = SdlBackend::kStretchFit;

	ScreenBuffer _screen;
	bool _textureStale = true;

	Cursor _cursor;
	byte _cursorPalette[256 * 3] = {};
	bool _cursorPaletteEnabled = false;
	bool _cursorStale = true;
	bool _mouseVisible = false;
	Common::Point _mouse;

	int _shakeX = 0;
	int _shakeY = 0;
	uint32 _frameCount = 0;
};

#endif
