/*
 * Holds an 8-bit paletted work surface of the fixed screen size, plus a clip rectangle set by
 * setClipRect. The drawing calls write into the work surface, and update copies the whole of it to
 * the backend. Glyph pixels pass through _fontColorTable before being written. For translucency,
 * call initPaletteTransTable to set the percent, then buildPaletteTransTable to remap the palette
 * towards a tint colour; drawTransparentRect then applies that remap table to the pixels.
 */
#include "gfx/screen.h"

#include "backend/system.h"
#include "common/rect.h"
#include "common/util.h"

#include "resources/basic_resources.h"

#include <cstdlib>
#include <cstring>

namespace Brimlock {

Screen::Screen(BrimlockEngine *engine) : _engine(engine), _surface(new Graphics::Surface()) {
	_surface->create(kScreenWidth, kScreenHeight, Graphics::PixelFormat::createFormatCLUT8());
	// The colour table starts as the identity, so glyph pixels keep their own values until it is
	// changed.
	for (int i = 0; i < 256; i++)
		_fontColorTable[i] = (byte)i;
}

Screen::~Screen() {
	_surface->free();
	delete _surface;
}

void Screen::update() {
	g_system->copyRectToScreen(_surface->getPixels(), _surface->pitch, 0, 0, _surface->w, _surface->h);
	g_system->updateScreen();
}

void Screen::setPartialPalette(const byte *palette, int first, int count) {
	// The palette holds 3 bytes per entry. first 16 with count 16 reads bytes 48 to 95. A range
	// that ends past entry 255 is ignored.
	if (first < 0 || count <= 0 || first + count > 256)
		return;
	g_system->getPaletteManager()->setPalette(palette + 3 * first, first, count);
}

void Screen::setFullPalette(const byte *palette) {
	setPartialPalette(palette, 0, 256);
}

void Screen::clear() {
	memset(_surface->getPixels(), 0, (size_t)_surface->pitch * _surface->h);
}

void Screen::fillRect(int x1, int y1, int x2, int y2, byte colour) {
	if (x1 > x2 || y1 > y2)
		return;
	// Common::Rect takes x2 and y2 as its exclusive right and bottom edges.
	_surface->fillRect(Common::Rect(x1, y1, x2, y2), colour);
}

void Screen::frameRect(int x1, int y1, int x2, int y2, byte colour) {
	if (x1 > x2 || y1 > y2)
		return;
	_surface->frameRect(Common::Rect(x1, y1, x2, y2), colour);
}

void Screen::setClipRect(int x1, int y1, int x2, int y2) {
	_clipX1 = x1;
	_clipY1 = y1;
	_clipX2 = x2;
	_clipY2 = y2;
}

void Screen::copyRectFrom(const Graphics::Surface *src, int srcX, int srcY, int dstX, int dstY, int width,
                          int height) {
	// Both rectangles are cut to their surfaces, so a bad caller cannot write outside.
	if (srcX < 0) { width += srcX; dstX -= srcX; srcX = 0; }
	if (srcY < 0) { height += srcY; dstY -= srcY; srcY = 0; }
	if (dstX < 0) { width += dstX; srcX -= dstX; dstX = 0; }
	if (dstY < 0) { height += dstY; srcY -= dstY; dstY = 0; }
	width = MIN(width, MIN(src->w - srcX, _surface->w - dstX));
	height = MIN(height, MIN(src->h - srcY, _surface->h - dstY));
	// A width cut to zero or below copies no rows.
	for (int row = 0; row < height && width > 0; row++)
		memcpy(_surface->getBasePtr(dstX, dstY + row), src->getBasePtr(srcX, srcY + row), width);
}

// ---- text ----

int16 Screen::getTextWidth(const FontResource *font, const Common::String &text) const {
	uint16 width = 0;
	for (uint i = 0; i < text.size(); i++) {
		const FontChar *glyph = font->getChar((byte)text[i]);
		if (glyph)
			width += glyph->_advance + _interletter;
	}
	// This drops the spacing after the last glyph. Advances of 6 and 7 with spacing 1 give 6 + 1 +
	// 7 + 1 - 1 = 14.
	if (width)
		width -= _interletter;
	return (int16)width;
}

void Screen::drawText(const FontResource *font, const Common::String &text, int16 x, int16 y) {
	for (uint i = 0; i < text.size(); i++) {
		// Codes without a glyph record are skipped and do not move the pen.
		const FontChar *glyph = font->getChar((byte)text[i]);
		if (!glyph)
			continue;
		drawChar(glyph, font->getGlyphPixels(*glyph), x, y);
		x += glyph->_advance + _interletter;
	}
}

void Screen::drawChar(const FontChar *glyph, const byte *pixels, int16 x, int16 y) {
	// Nothing is drawn here, but drawText still moves the pen by the advance.
	if (!glyph->_offset || !pixels)
		return;
	int left = x - glyph->_xOffs;
	int top = y - glyph->_yOffs;
	int srcX = 0;
	int srcY = 0;
	// Left and top edges of the clip are inclusive, right and bottom exclusive for glyphs.
	const int clipLeft = MAX<int>(_clipX1, 0);
	const int clipTop = MAX<int>(_clipY1, 0);
	const int clipRight = MIN<int>(_clipX2, _surface->w);
	const int clipBottom = MIN<int>(_clipY2, _surface->h);
	// For a glyph starting at left -3 with the clip at 0, drawing begins at column 3 of the glyph
	// and at screen x 0.
	if (left < clipLeft) { srcX = clipLeft - left; left = clipLeft; }
	if (top < clipTop) { srcY = clipTop - top; top = clipTop; }
	const int width = MIN<int>(glyph->_width - srcX, clipRight - left);
	const int height = MIN<int>(glyph->_height - srcY, clipBottom - top);
	if (width <= 0 || height <= 0)
		return; // wholly outside the clip: not even a row address is taken
	for (int row = 0; row < height; row++) {
		// Glyph pixels are stored row by row, each row _width bytes long.
		const byte *src = pixels + (srcY + row) * glyph->_width + srcX;
		byte *dst = (byte *)_surface->getBasePtr(left, top + row);
		for (int col = 0; col < width; col++) {
			// Only the mapped colour 0 is transparent, so the table can hide or recolour any glyph
			// value.
			const byte colour = _fontColorTable[src[col]];
			if (colour)
				dst[col] = colour;
		}
	}
}

// ---- translucency ----

void Screen::initPaletteTransTable(byte percent) {
	// The tables are rebuilt only when the percent changes. buildPaletteTransTable depends on
	// them.
	if (percent == _transPercent)
		return;
	_transPercent = percent;
	for (int i = 0; i < 256; i++) {
		// At 25 percent, component 255 gives a tint share of 256 * 25 / 100 = 64 and a base share
		// of 191.
		_transTintScale[i] = (byte)(((i + 1) * percent) / 100);
		_transBaseScale[i] = (byte)(i - _transTintScale[i]);
	}
}

void Screen::buildPaletteTransTable(const byte *palette, byte tintColour) {
	// The palette is copied below, so a second call with the same palette, tint and percent does
	// no work.
	if (_transTableBuilt && tintColour == _transTableTint && _transPercent == _transTablePercent &&
	    memcmp(palette, _transTablePalette, sizeof(_transTablePalette)) == 0)
		return;
	memcpy(_transTablePalette, palette, sizeof(_transTablePalette));
	_transTableTint = tintColour;
	_transTablePercent = _transPercent;
	_transTableBuilt = true;
	const byte *tint = palette + 3 * tintColour;
	for (int e = 0; e < 256; e++) {
		const byte *colour = palette + 3 * e;
		int target[3];
		for (int c = 0; c < 3; c++)
			target[c] = (byte)(_transTintScale[tint[c]] + _transBaseScale[colour[c]]);
		int best = 0;
		int bestDistance = 0x7FFFFFFF;
		// Colours are compared by the sum of absolute RGB differences. The search stops at an
		// exact match, and a tie keeps the lower index.
		for (int candidate = 0; candidate < 256 && bestDistance; candidate++) {
			const byte *other = palette + 3 * candidate;
			const int distance =
			    abs(target[0] - other[0]) + abs(target[1] - other[1]) + abs(target[2] - other[2]);
			if (distance < bestDistance) {
				bestDistance = distance;
				best = candidate;
			}
		}
		_paletteTransTable[e] = (byte)best;
	}
}

void Screen::drawTransparentRect(int16 x1, int16 y1, int16 x2, int16 y2) {
	// The rectangle is inclusive on all sides and is cut to both the clip rectangle and the
	// surface.
	const int left = MAX<int>(MAX<int>(x1, _clipX1), 0);
	const int top = MAX<int>(MAX<int>(y1, _clipY1), 0);
	const int right = MIN<int>(x2, MIN<int>(_clipX2, _surface->w - 1));
	const int bottom = MIN<int>(y2, MIN<int>(_clipY2, _surface->h - 1));
	if (right < left || bottom < top)
		return;
	for (int y = top; y <= bottom; y++) {
		byte *row = (byte *)_surface->getBasePtr(left, y);
		for (int x = 0; x <= right - left; x++)
			row[x] = _paletteTransTable[row[x]];
	}
}

} // namespace Brimlock
