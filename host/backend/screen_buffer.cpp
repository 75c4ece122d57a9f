/*
 * Keeps the game screen in memory as a back buffer and a presented copy, each with its own palette
 * array. chooseMode() checks a requested mode, resize() reallocates both pixel stores, copyRect()
 * and fill() write into the back buffer, and present() copies back buffer and palette into the
 * presented state. Palette calls go through the nested Palette, which writes the owner's array and
 * then runs the change handler.
 */
#include "backend/screen_buffer.h"

#include "common/textconsole.h"
#include "graphics/initgraphics.h"

#include <algorithm>
#include <cstring>

namespace {

/** Surfaces keep their sizes in int16. */
const uint kMaxScreenSide = 32767;

// The layouts a screen can have: every one the plug-ins ask for, plus the two
// 32-bit RGBA orders of text layers and cursors.
bool isSupportedScreenFormat(const Graphics::PixelFormat &format) {
	using Graphics::PixelFormat;
	// Matched by PixelFormat equality, so a format of the same depth but with other channel shifts
	// is refused.
	static const PixelFormat kFormats[] = {
		PixelFormat::createFormatCLUT8(),    PixelFormat::createFormatRGB565(),
		PixelFormat::createFormatRGB555(),   PixelFormat::createFormatXRGB8888(),
		PixelFormat::createFormatARGB8888(), PixelFormat::createFormatRGBA32(),
		PixelFormat::createFormatRGBA8888(),
	};
	return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

} // namespace

class ScreenBuffer::Palette : public PaletteManager {
public:
	explicit Palette(ScreenBuffer &owner) : _owner(owner) {}

	// Clipping comes before the copy: a call at start 250 with 10 entries writes only entries 250
	// to 255. The handler runs only when at least one entry was written.
	void setPalette(const byte *colors, uint start, uint num) override {
		if (!colors || !clipPaletteRange(start, num, "setPalette"))
			return;
		memcpy(_owner._palette + start * 3, colors, num * 3);
		if (_owner._onPaletteChange)
			_owner._onPaletteChange();
	}

	void grabPalette(byte *colors, uint start, uint num) const override {
		if (!colors || !clipPaletteRange(start, num, "grabPalette"))
			return;
		memcpy(colors, _owner._palette + start * 3, num * 3);
	}

private:
	ScreenBuffer &_owner;
};

ScreenBuffer::ScreenBuffer() : _paletteManager(new Palette(*this)) {}

ScreenBuffer::~ScreenBuffer() {}

PaletteManager &ScreenBuffer::paletteManager() {
	return *_paletteManager;
}

// A start past the end warns only when entries were asked for; num is trimmed in place, e.g. start
// 200 with 100 entries becomes 56.
bool ScreenBuffer::clipPaletteRange(uint start, uint &num, const char *what) {
	if (start >= 256) {
		if (num)
			warning("%s: start %u is past the 256 palette entries", what, start);
		return false;
	}
	if (num > 256 - start) {
		warning("%s: %u entries from %u run past the palette; %u used", what, num, start, 256 - start);
		num = 256 - start;
	}
	return num > 0;
}

bool ScreenBuffer::chooseMode(uint width, uint height, const Graphics::PixelFormat *format, const char *who,
                              Graphics::PixelFormat &chosen) const {
	// A null format means CLUT8. `chosen` is set even when the size is then refused.
	chosen = format ? *format : Graphics::PixelFormat::createFormatCLUT8();
	if (!isSupportedScreenFormat(chosen)) {
		char text[64];
		warning("%s: pixel format %s is not supported; the screen stays CLUT8", who,
		        Graphics::describePixelFormat(chosen, text));
		chosen = Graphics::PixelFormat::createFormatCLUT8();
	}
	if (width > kMaxScreenSide || height > kMaxScreenSide) {
		warning("%s: screen size %ux%u is too large; keeping %dx%d", who, width, height, _back.w, _back.h);
		return false;
	}
	return true;
}

// Both stores are zeroed and the presented surface is empty until the next present(); the locked
// view is reset because it pointed into the old presented pixels.
void ScreenBuffer::resize(uint width, uint height, const Graphics::PixelFormat &format) {
	const size_t bytes = (size_t)width * height * format.bytesPerPixel;
	_backPixels.assign(bytes, 0);
	_presentedPixels.assign(bytes, 0);
	// Rows are packed: pitch is width times bytes per pixel.
	_back.init((int16)width, (int16)height, (int32)(width * format.bytesPerPixel), _backPixels.data(), format);
	_presented.init(0, 0, 0, nullptr, format);
	_locked = Graphics::Surface();
}

bool ScreenBuffer::copyRect(const void *buf, int pitch, int x, int y, int w, int h) {
	if (_back.empty() || !buf || w <= 0 || h <= 0)
		return false;
	const int bpp = _back.format.bytesPerPixel;
	const byte *src = (const byte *)buf;

	// Clip against the screen; the source pointer follows the cut.
	if (x < 0) {
		if (-x >= w)
			return false;
		src += (size_t)(-x) * bpp;
		w += x;
		x = 0;
	}
	if (y < 0) {
		if (-y >= h)
			return false;
		src += (ptrdiff_t)(-y) * pitch;
		h += y;
		y = 0;
	}
	if (x >= _back.w || y >= _back.h)
		return false;
	w = std::min(w, _back.w - x);
	h = std::min(h, _back.h - y);

	byte *dst = (byte *)_back.getBasePtr(x, y);
	for (int row = 0; row < h; row++) {
		memcpy(dst, src, (size_t)w * bpp);
		dst += _back.pitch;
		src += pitch;
	}
	return true;
}

// setPixel stores the value at the screen's own depth.
bool ScreenBuffer::fill(uint32 color) {
	if (_back.empty())
		return false;
	for (int y = 0; y < _back.h; y++)
		for (int x = 0; x < _back.w; x++)
			_back.setPixel(x, y, color);
	return true;
}

// The pixel vector is copied and may move, so the presented surface is re-pointed at the new data.
// The palette is copied even when there is no screen.
void ScreenBuffer::present() {
	if (!_back.empty()) {
		_presentedPixels = _backPixels;
		_presented.init(_back.w, _back.h, _back.pitch, _presentedPixels.data(), _back.format);
	}
	memcpy(_presentedPalette, _palette, sizeof(_palette));
}

// _locked shares the presented pixels, so writes through it change only the presented frame until
// the next present() replaces it.
Graphics::Surface *ScreenBuffer::lockPresented() {
	_locked = _presented;
	return &_locked;
}
