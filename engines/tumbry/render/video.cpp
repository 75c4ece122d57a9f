// The 8-bit front buffer, the background layer, and presentation of the
// dirty rectangles to the host screen.

#include "backend/system.h"
#include "common/rect.h"
#include "graphics/initgraphics.h"
#include "graphics/screen.h"

#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

// Does nothing once initialised; without a system only the buffers and dirty tracker are set up.
// The first present sends the whole cleared frame, so the host screen starts in step with the
// front buffer.
void TumbryEngine::videoInit() {
	if (_videoInitialized)
		return;
	if (_system) {
		initGraphics(_screenWidth, _screenHeight);
		_screen = new Graphics::Screen(_screenWidth, _screenHeight);
	}
	_frontBuffer.clear();
	_frontBuffer.resize(framebufferBytes());
	_presentBuffer.clear();
	_presentBuffer.resize(framebufferBytes());
	_dirty.configure(_screenWidth, _screenHeight, _engineVersion, _hiResMode, _dirtyMergeSlack);
	_dirty.addFullFrame();
	videoPresentFrame();
	_videoInitialized = true;
}

// A nonzero flag realises the palette with null first; every buffer, the host screen and the dirty
// and animation state are then reset so videoInit can run again.
void TumbryEngine::videoShutdown(uint8 flag) {
	if (flag)
		paletteRealize(nullptr);
	colorDatClose();
	_presentBuffer.clear();
	_frontBuffer.clear();
	_background.clear();
	delete _screen;
	_screen = nullptr;
	_dirty.reset();
	_animRectCount = 0;
	_previousFrame = 0;
	_videoInitialized = false;
}

void TumbryEngine::framebufClear(uint8 *buffer, uint16 color) {
	if (buffer)
		memset(buffer, (byte)color, framebufferBytes());
}

void TumbryEngine::renderFlushCachedDirtyRects() {
	// At most 60 cached rectangles are re-added, whatever _animRectCount holds.
	for (uint16 i = 0; i < _animRectCount && i < 60; i++)
		renderAddDirtyRect(_animRects[i]);
}

// Erases what was drawn in each dirty rectangle by copying the background back into the front
// buffer; rectangles exclude their right and bottom edges. Needs a background of at least a full
// frame.
void TumbryEngine::backgroundRestoreDirtyRects() {
	if (_background.empty() || _frontBuffer.empty() || _background.size() < framebufferBytes())
		return;
	const int32 w = _screenWidth;
	for (uint16 i = 0; i < _dirty.count(); i++) {
		const TumbryRect &r = _dirty[i];
		const int32 width = r.right - r.left;
		if (width <= 0 || r.bottom <= r.top)
			continue;
		for (int32 row = r.top; row < r.bottom; row++)
			memcpy(_frontBuffer.data() + row * w + r.left, _background.data() + row * w + r.left, width);
	}
}

void TumbryEngine::backgroundTransitionFrames(uint16 sprite, uint16 previous) {
	// Values above 0x7FFF would become negative code block ids when cast to int16.
	if (sprite > 0x7FFF)
		return;
	// With a background layer, nothing is redrawn for picture 0, a repeat of the previous picture
	// or a missing background.
	if (_backgroundLayer && (sprite == 0 || sprite == previous || _background.empty()))
		return;
	SpriteResource *res = spriteGetPtr((int16)sprite);
	if (!res)
		return;
	byte *target = _backgroundLayer ? _background.data() : frontBuffer();
	if (isFullScreen(res->header) && !res->hostData.empty()) {
		if (target)
			spriteBlitRle(target, res->hostData.data(), res->hostData.size());
	} else {
		// In the row format bytes 0 and 1 are the first row's length and byte 2 its first code, so
		// byte 3 is the colour of a leading fill or the first literal pixel.
		const byte colour = res->hostData.size() >= 4 ? res->hostData[3] : 0;
		framebufClear(target, colour);
	}
	if (_backgroundLayer)
		renderInvalidateFullFrame();
	else
		renderAddFullFrameDirtyRect();
}

void TumbryEngine::presentWholeScreen() {
	memcpy(_presentBuffer.data(), _frontBuffer.data(), framebufferBytes());
	_screen->copyRectToSurface(_presentBuffer.data(), _screenWidth, 0, 0, _screenWidth, _screenHeight);
	_screen->addDirtyRect(Common::Rect(0, 0, _screenWidth, _screenHeight));
}

void TumbryEngine::videoPresentFrame() {
	if (!_screen || _frontBuffer.empty() || _presentBuffer.empty())
		return;
	const uint32 pixels = framebufferBytes();
	// Interleaved updates of a 64000-pixel frame always go out whole.
	bool whole = _screenUpdateInterleaved && pixels == 64000;
	if (!whole && _engineVersion == 1 && _dirty.count() != 0) {
		uint32 sum = 0;
		for (uint16 i = 0; i < _dirty.count(); i++)
			sum += _dirty[i].area;
		// Overlapping rectangles count twice. Example: in a 64000-pixel frame, dirty areas summing
		// to 63500 exceed 63000, so the whole frame goes out.
		whole = sum > pixels - 1000;
	}
	if (whole) {
		presentWholeScreen();
	} else {
		const int32 w = _screenWidth;
		for (uint16 i = 0; i < _dirty.count(); i++) {
			const TumbryRect &r = _dirty[i];
			const int32 width = r.right - r.left;
			const int32 height = r.bottom - r.top;
			if (width <= 0 || height <= 0)
				continue;
			// Each rectangle goes to the present buffer first and from there to the host surface.
			for (int32 row = r.top; row < r.bottom; row++)
				memcpy(_presentBuffer.data() + row * w + r.left, _frontBuffer.data() + row * w + r.left, width);
			_screen->copyRectToSurface(_presentBuffer.data() + r.top * w + r.left, w, r.left, r.top, width, height);
			_screen->addDirtyRect(Common::Rect(r.left, r.top, r.right, r.bottom));
		}
	}
	_screen->update();
	// The dirty list is emptied only after the host update.
	_dirty.clear();
	_dirty.settlePendingRefresh();
}

} // namespace Tumbry
