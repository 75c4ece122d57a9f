/*
 * Draws characters from a one-bit bitmap font whose glyphs cover printable ASCII and then Latin-1
 * 160 to 255, with any other code drawn as '?'.
 */
#include "graphics/builtin_font.h"

#include "graphics/conversion.h"
#include "graphics/surface.h"

namespace Graphics {

namespace {

const uint32 kFirstAscii = 32, kLastAscii = 126;
const uint32 kFirstLatin1 = 160, kLastLatin1 = 255;

// 'A' (65) maps to glyph 33, and 233 maps to 95 + 73 = 168; codes outside both ranges use '?',
// glyph 31.
uint32 glyphIndex(uint32 chr) {
	if (chr >= kFirstAscii && chr <= kLastAscii)
		return chr - kFirstAscii;
	if (chr >= kFirstLatin1 && chr <= kLastLatin1)
		return (kLastAscii - kFirstAscii + 1) + (chr - kFirstLatin1);
	return '?' - kFirstAscii;
}

} // namespace

bool BitmapFont::hasGlyph(uint32 chr) {
	return (chr >= kFirstAscii && chr <= kLastAscii) || (chr >= kFirstLatin1 && chr <= kLastLatin1);
}

const byte *BitmapFont::glyph(uint32 chr) const {
	// Glyph rows are padded to whole bytes, so a 6-pixel-wide font uses one byte per row and
	// `height` bytes per glyph.
	const size_t bytesPerRow = (size_t)(_desc.width + 7) / 8;
	return _desc.glyphs + glyphIndex(chr) * bytesPerRow * _desc.height;
}

void BitmapFont::drawChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	if (!dst || dst->empty())
		return;
	const int bytesPerRow = (_desc.width + 7) / 8;
	const byte *rows = glyph(chr);
	const int bpp = dst->format.bytesPerPixel;
	for (int row = 0; row < _desc.height; row++) {
		const int py = y + row;
		if (py < 0 || py >= dst->h)
			continue;
		const byte *bits = rows + row * bytesPerRow;
		byte *line = static_cast<byte *>(dst->getBasePtr(0, py));
		for (int col = 0; col < _desc.width; col++) {
			const int px = x + col;
			if (px < 0 || px >= dst->w)
				continue;
			// Bits run most significant first. Pixels off the surface are skipped one by one, so a
			// glyph may sit partly off-screen.
			if (bits[col / 8] & (0x80 >> (col % 8)))
				writePixelValue(line + (ptrdiff_t)px * bpp, bpp, color);
		}
	}
}

} // namespace Graphics
