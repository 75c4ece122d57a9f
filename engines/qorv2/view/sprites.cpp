// The view's image drawing onto 8-bit surfaces: plain, shaded, scaled,
// clipped and darkened, with the game-area bottom and the Amiga line remap.

#include "qorv2.h"
#include "view/view1.h"

namespace Qorv2 {

// Rows hold 32 shades per colour. Without `full`, only colours 192 and up change, at (colour -
// 192) * 32 + shade: colour 194 at shade 5 reads entry 69. A negative shade, or an index past the
// table, keeps the colour.
byte applyShadingTable(const Common::Array<byte> &table, byte colour, int shade, byte background, bool full) {
	if (table.empty())
		return colour;
	if (!full) {
		if (!shade || colour < 192)
			return colour;
		const uint32 at = (uint32)(colour - 192) * 32 + (uint32)shade;
		return shade > 0 && at < table.size() ? table[at] : colour;
	}
	shade = CLIP(shade, 0, 31);
	// Colour 1 takes the background's row instead, so it tints what lies beneath: background 40 at
	// shade 3 reads entry 1283, and an index past the table gives 1.
	if (colour == 1) {
		const uint32 at = (uint32)background * 32 + (uint32)shade;
		return at < table.size() ? table[at] : 1;
	}
	if (!shade)
		return colour;
	const uint32 at = (uint32)colour * 32 + (uint32)shade;
	return at < table.size() ? table[at] : colour;
}

bool View1::clipsToGameArea() const {
	return _engine->enhancementEnabled(0x100) || (_engine->_panelTop && _engine->_panelHeight);
}

void View1::putPixel(Graphics::ManagedSurface &s, int x, int y, byte colour) {
	const Common::Array<byte> &remap = _engine->_amigaLineRemap;
	// The remap holds 200 rows of 64 entries (12800), indexed y * 64 + colour: row 10, colour 5
	// reads entry 645. No bounds are checked here, so callers must pass a point on the surface.
	if (_engine->isAmiga() && colour < 64 && y < 200 && remap.size() >= 12800)
		colour = remap[y * 64 + colour];
	*(byte *)s.getBasePtr(x, y) = colour;
}

bool View1::depthAllows(int x, int y, uint8 depth) const {
	const Graphics::ManagedSurface &map = _engine->_depthMap;
	// A point off the depth map counts as hidden, so with depth testing nothing is drawn past the
	// map.
	if (x < 0 || y < 0 || x >= map.w || y >= map.h)
		return false;
	return *(const byte *)map.getBasePtr(x, y) < depth;
}

void View1::drawSprite(int16 x, int16 y, uint16 width, uint16 height, const byte *pixels,
                       Graphics::ManagedSurface &s, bool mirrored, bool clipToGameArea, uint8 depth, bool useDepth) {
	// Rows past the bottom are skipped one by one rather than cut off. Pixel value 0 is
	// transparent. Mirrored, column c lands at x + width - 1 - c: with width 4, column 0 goes to x
	// + 3.
	const int bottom = clipToGameArea ? gameAreaBottom() : s.h;
	for (int r = 0; r < height; r++) {
		const int dy = y + r;
		if (dy < 0 || dy >= s.h || dy >= bottom)
			continue;
		for (int c = 0; c < width; c++) {
			const byte p = pixels[r * width + c];
			const int dx = mirrored ? x + width - 1 - c : x + c;
			if (!p || dx < 0 || dx >= s.w || (useDepth && !depthAllows(dx, dy, depth)))
				continue;
			putPixel(s, dx, dy, p);
		}
	}
}

void View1::drawSprite(int16 x, int16 y, const AnimFrame &sprite, Graphics::ManagedSurface &s, bool mirrored,
                       bool clipToGameArea, uint8 depth, bool useDepth) {
	// Nothing is drawn unless the buffer covers width * height bytes.
	if (sprite.hasPixels() && sprite.pixels.size() >= (uint32)sprite.width * sprite.height)
		drawSprite(x, y, sprite.width, sprite.height, sprite.pixels.data(), s, mirrored, clipToGameArea, depth,
		           useDepth);
}

void View1::drawSpriteScaled(int shade, uint8 depth, int16 x, int16 y, uint16 width, uint16 height,
                             const byte *pixels, Graphics::ManagedSurface &s, bool full) {
	// Drawn at 1:1 with the depth test always on. Each pixel is shaded against the surface pixel
	// read just before it is overwritten.
	const int bottom = clipsToGameArea() ? gameAreaBottom() : s.h;
	const Common::Array<byte> &table = _engine->_shadingTable;
	for (int r = 0; r < height; r++) {
		const int dy = y + r;
		if (dy < 0 || dy >= s.h || dy >= bottom)
			continue;
		for (int c = 0; c < width; c++) {
			const int dx = x + c;
			const byte p = pixels[r * width + c];
			if (!p || dx < 0 || dx >= s.w || !depthAllows(dx, dy, depth))
				continue;
			putPixel(s, dx, dy, applyShadingTable(table, p, shade, *(const byte *)s.getBasePtr(dx, dy), full));
		}
	}
}

void View1::drawSpriteTransparent(int shade, uint8 depth, uint16 scale, int16 x, int16 y, uint16 width,
                                  uint16 height, const byte *pixels, Graphics::ManagedSurface &s, bool full) {
	// The accumulators are signed 16-bit: a scale past 32,667 would never let
	// them exceed it. A scale of 0 is no size at all.
	if (!scale || scale > 32667 || !width || !height)
		return;
	const int bottom = clipsToGameArea() ? gameAreaBottom() : s.h;
	const Common::Array<byte> &table = _engine->_shadingTable;
	// Each destination pixel adds 100, and the source advances while the sum exceeds scale. At
	// 200, source column 0 is drawn three times and each later column twice. At 50, the first step
	// skips one column and each later step skips two. At 100, the first row and column appear
	// twice.
	int rowAcc = 0;
	int dy = y;
	// dy advances even on rows that are off screen or below the game area, so clipping never
	// changes the sprite's shape.
	for (int sr = 0; sr < height; dy++) {
		const byte *row = pixels + sr * width;
		if (dy >= 0 && dy < s.h && dy < bottom) {
			int colAcc = 0;
			int dx = x;
			for (int sc = 0; sc < width; dx++) {
				const byte p = row[sc];
				if (p && dx >= 0 && dx < s.w && depthAllows(dx, dy, depth))
					putPixel(s, dx, dy, applyShadingTable(table, p, shade, *(const byte *)s.getBasePtr(dx, dy), full));
				colAcc += 100;
				// The `sc < width` guard also ends the inner loop, and `sr < height` ends the
				// outer one.
				while (colAcc > scale && sc < width) {
					colAcc -= scale;
					sc++;
				}
			}
		}
		rowAcc += 100;
		while (rowAcc > scale && sr < height) {
			rowAcc -= scale;
			sr++;
		}
	}
}

void View1::drawSpriteClipped(uint16 x, uint16 y, const Common::Rect &clip, uint16 width, uint16 height,
                              const byte *pixels, Graphics::ManagedSurface &s) {
	for (int r = 0; r < height; r++)
		for (int c = 0; c < width; c++) {
			// The unsigned origin cannot be negative. Only the half-open clip rectangle and the
			// surface bound the drawing: there is no depth test and no game-area bottom.
			const int dx = x + c, dy = y + r;
			const byte p = pixels[r * width + c];
			if (p && dx >= clip.left && dx < clip.right && dy >= clip.top && dy < clip.bottom && dx < s.w &&
			    dy < s.h)
				putPixel(s, dx, dy, p);
		}
}

void View1::drawDarkRectangle(Graphics::ManagedSurface &s, uint16 x, uint16 y, uint16 width, uint16 height) {
	const Common::Array<byte> &dark = _engine->_darkColourTable;
	// Each pixel is replaced by its entry in the dark table, and colours past the table stay as
	// they are. The area is clipped to the smaller of the surface and the engine's screen size.
	const int maxX = MIN<int>(s.w, _engine->screenWidth()), maxY = MIN<int>(s.h, _engine->screenHeight());
	for (int r = y; r < y + height && r < maxY; r++)
		for (int c = x; c < x + width && c < maxX; c++) {
			byte *p = (byte *)s.getBasePtr(c, r);
			if (*p < dark.size())
				*p = dark[*p];
		}
}

void View1::drawSpriteFitted(const Common::Rect &box, const AnimFrame &sprite, Graphics::ManagedSurface &s,
                             uint16 margin) {
	const int w = sprite.width, h = sprite.height;
	if (w <= 0 || h <= 0 || sprite.pixels.empty() || sprite.pixels.size() < (uint32)w * h)
		return;
	// The factor can exceed 256, so a small sprite is enlarged as well as shrunk. Sprite 40x20 in
	// an inner box of 100x30 gives min(640, 384) = 384, which yields 60x30 centred 20 pixels in.
	const Common::Rect inner(box.left + margin, box.top + margin, box.right - margin, box.bottom - margin);
	const int innerW = inner.right - inner.left, innerH = inner.bottom - inner.top;
	if (innerW < 1 || innerH < 1)
		return;
	// Scale in 8.8 fixed point by the tighter of the two ratios, keeping the aspect.
	const int factor = MIN(innerW * 256 / w, innerH * 256 / h);
	if (factor < 1)
		return;
	const int dw = MAX(1, factor * w / 256), dh = MAX(1, factor * h / 256);
	const int left = inner.left + (innerW - dw) / 2, top = inner.top + (innerH - dh) / 2;
	for (int y = 0; y < dh; y++) {
		const int py = top + y;
		if (py < inner.top || py >= inner.bottom || py < 0 || py >= s.h)
			continue;
		for (int x = 0; x < dw; x++) {
			const int px = left + x;
			if (px < inner.left || px >= inner.right || px < 0 || px >= s.w)
				continue;
			// Nearest-neighbour sampling: destination row y reads source row y * h / dh.
			const byte c = sprite.pixels[(uint32)(y * h / dh) * w + (uint32)(x * w / dw)];
			if (c)
				putPixel(s, px, py, c);
		}
	}
}

} // namespace Qorv2
