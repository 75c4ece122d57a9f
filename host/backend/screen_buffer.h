#ifndef BACKEND_SCREEN_BUFFER_H
#define BACKEND_SCREEN_BUFFER_H

#include "backend/system.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include <functional>
#include <memory>
#include <vector>

/**
 * The game screen as every backend keeps it: the back buffer the game writes
 * in its screen format, the frame last presented (what lockScreen() shows,
 * screenshots write and tests read), and the 256-entry palette as set now and
 * as it was when that frame was presented. What a backend does with a frame
 * (a window texture, a checksum) stays in the backend.
 */
class ScreenBuffer {
public:
	ScreenBuffer();
	~ScreenBuffer();
	ScreenBuffer(const ScreenBuffer &) = delete;
	ScreenBuffer &operator=(const ScreenBuffer &) = delete;

	/**
	 * Checks a mode the game asks for. An unsupported pixel format falls back
	 * to CLUT8 with a warning; a size past 32767 a side is refused (false)
	 * with a warning, and the screen keeps its mode. `who` starts the warnings.
	 */
	bool chooseMode(uint width, uint height, const Graphics::PixelFormat *format, const char *who,
	                Graphics::PixelFormat &chosen) const;
	/** Sets up a cleared back buffer in the new mode; nothing is presented in it yet. */
	void resize(uint width, uint height, const Graphics::PixelFormat &format);

	const Graphics::Surface &back() const { return _back; }
	int16 width() const { return _back.w; }
	int16 height() const { return _back.h; }
	const Graphics::PixelFormat &format() const { return _back.format; }

	/** Copies pixels into the back buffer, clipped to it; false when nothing landed. */
	bool copyRect(const void *buf, int pitch, int x, int y, int w, int h);
	/** Fills the back buffer with one pixel value; false when there is no screen. */
	bool fill(uint32 color);
	/** Makes the back buffer and the palette the presented frame. */
	void present();

	const Graphics::Surface &presented() const { return _presented; }
	/** A view of the presented frame for lockScreen(): writes through it are never shown. */
	Graphics::Surface *lockPresented();

	/** The RGB triples of the 256 entries in effect now. */
	const byte *palette() const { return _palette; }
	/** The palette that went with the presented frame. */
	const byte *presentedPalette() const { return _presentedPalette; }
	/**
	 * The game's palette calls, clipped to the 256 entries with a warning.
	 * `onChange` runs after every setPalette() that changed entries.
	 */
	PaletteManager &paletteManager();
	void setPaletteChangeHandler(std::function<void()> onChange) { _onPaletteChange = std::move(onChange); }

	/** Clips a palette range to the 256 entries; false when nothing is left. Warns naming `what`. */
	static bool clipPaletteRange(uint start, uint &num, const char *what);

private:
	class Palette;

	std::vector<byte> _backPixels;
	Graphics::Surface _back;
	std::vector<byte> _presentedPixels;
	Graphics::Surface _presented;
	Graphics::Surface _locked;

	byte _palette[256 * 3] = {};
	byte _presentedPalette[256 * 3] = {};
	std::unique_ptr<Palette> _paletteManager;
	std::function<void()> _onPaletteChange;
};

#endif
