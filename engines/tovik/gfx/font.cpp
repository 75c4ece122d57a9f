/*
 * Builds the game's text glyphs at construction from the host's built-in 8 x 16 font. Each glyph
 * character is mapped to its Latin-1 code, and 2-bit shadow pixels are derived around the lit
 * pixels. glyphOf finds a character's glyph by linear search through kGlyphChars, and the per-font
 * width tables give the advance after each glyph. drawStringIn turns each 2-bit value into a
 * palette colour and writes it into 320-byte rows. The CD Font uses all 95 glyphs, draws the
 * second shadow, stops a string at the right edge and replaces glyph A with stored rows. The
 * floppy fonts use the first 91 glyphs, skip the second shadow and clip pixel by pixel.
 */
#include "gfx/font.h"

#include "graphics/builtin_font.h"
#include "graphics/surface.h"

#include <climits>

namespace Tovik {

namespace {

// The characters of the glyphs in glyph order, as code page 437 bytes. The
// CD font has four more glyphs than the floppy fonts (at sign, &, $, 0xFA).
const uint8 kGlyphChars[95] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
    'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
    0xA4, 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0xA0, 0x82, 0xA1, 0xA2, 0xA3,
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '(', ')', '-', '+', '=', '<', '>', '/', '\\', ',',
    ';', '.', ':', '"', 0xAD, '!', 0xA8, '?', 0xA5, '[', ']', '#', '%', '@', '&', '$', 0xFA};

// These are advance widths by glyph index, not bitmap widths; every CD glyph bitmap is 9 columns
// wide.
const uint8 kCdFontWidths[95] = {
    7, 8, 8, 8, 8, 8, 8, 7, 7, 8, 8, 8, 8, 8, 8, 8, 7, 8, 7, 7, 7, 7, 8, 8, 7, 8, 6, 6, 6, 6, 6, 6, 6, 6,
    5, 6, 7, 5, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8, 8, 6, 7, 6, 6, 5, 6, 6, 8, 7, 7, 7, 8, 7, 7, 7, 7, 7,
    5, 5, 7, 7, 7, 6, 6, 7, 7, 4, 4, 3, 3, 6, 3, 3, 7, 7, 8, 5, 5, 8, 4, 6, 8, 7, 8};

const uint8 kFloppyDialogueWidths[91] = {
    7, 8, 8, 8, 8, 8, 8, 7, 7, 8, 8, 8, 8, 8, 8, 8, 7, 8, 7, 7, 7, 7, 8, 8, 7, 8, 7, 7, 7, 7, 7, 6, 7, 7,
    5, 7, 7, 5, 8, 7, 7, 7, 7, 7, 7, 7, 6, 7, 7, 8, 8, 7, 7, 7, 7, 5, 7, 7, 8, 7, 7, 7, 8, 7, 7, 7, 7, 7,
    5, 5, 7, 7, 7, 6, 6, 7, 7, 4, 4, 3, 3, 6, 3, 3, 7, 7, 8, 5, 5, 8, 4};

const uint8 kFloppySentenceWidths[91] = {
    5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 4, 6, 6, 5, 5, 5, 5, 5, 4, 5, 6, 6, 6, 6, 5, 5, 5, 4, 5, 5, 4, 5, 4,
    2, 3, 4, 2, 6, 5, 5, 5, 5, 5, 3, 4, 3, 5, 4, 6, 4, 4, 5, 5, 5, 3, 5, 5, 5, 3, 4, 4, 5, 4, 5, 5, 5, 5,
    3, 3, 4, 4, 4, 4, 4, 5, 5, 3, 3, 2, 2, 4, 2, 2, 5, 5, 6, 3, 3, 6, 3};

// The CD font's capital A as the game stores it.
const uint32 kCdGlyphA[11] = {0x0, 0xAA0, 0x2968, 0xA55A, 0x97D6, 0xD6D6, 0xD556, 0xD7D6, 0xD6D6, 0xFAFA, 0x0};

// Code page 437 characters the host's built-in font holds at another (Latin-1) code.
uint8 latin1Of(uint8 c) {
	// Codes with no entry here, plain ASCII included, pass through unchanged.
	switch (c) {
	case 0xA0: return 0xE1;
	case 0x82: return 0xE9;
	case 0xA1: return 0xED;
	case 0xA2: return 0xF3;
	case 0xA3: return 0xFA;
	case 0xA4: return 0xF1;
	case 0xA5: return 0xD1;
	case 0xAD: return 0xA1;
	case 0xA8: return 0xBF;
	case 0xFA: return 0xB7;
	default: return c;
	}
}

/** Whether pixel (x, y) of the built-in 8 x 16 glyph of Latin-1 character `c` is set. */
bool builtinPixel(uint8 c, int x, int y) {
	// The built-in font holds codes 32-126 followed by codes from 160 onward, so 0xE1 (225) is
	// glyph 95 + 65 = 160. Any other code reads as blank.
	const Graphics::BitmapFontDesc &desc = Graphics::kBuiltinFont8x16;
	int index;
	if (c >= 32 && c <= 126)
		index = c - 32;
	else if (c >= 160)
		index = 95 + c - 160;
	else
		return false;
	// Out-of-range coordinates read as unset. This covers the x - 1 and y - 1 neighbour lookups in
	// buildGlyph.
	if (x < 0 || x >= desc.width || y < 0 || y >= desc.height)
		return false;
	const int bytesPerRow = (desc.width + 7) / 8;
	const byte b = desc.glyphs[(index * desc.height + y) * bytesPerRow + x / 8];
	// Rows are packed most significant bit first.
	return (b >> (7 - (x & 7))) & 1;
}

/**
 * Builds the 2-bit rows of one glyph from the host's built-in font: its
 * pixels are the text, the pixels right of and below them the first shadow
 * and the one diagonally below the second shadow.
 */
void buildGlyph(uint8 chr, int glyphWidth, uint32 *rows) {
	const uint8 c = latin1Of(chr);
	// The 11 glyph rows are built-in rows 2-12; the top two rows of the 16-row glyph are dropped.
	const int top = 2;
	for (int y = 0; y < TovikFont::kGlyphRows; y++) {
		uint32 row = 0;
		for (int x = 0; x < glyphWidth; x++) {
			uint32 v = 0;
			// Text beats first shadow, and first shadow beats second shadow. For example, an unset
			// pixel whose left neighbour is set gets 2.
			if (builtinPixel(c, x, y + top))
				v = 1;
			else if (builtinPixel(c, x - 1, y + top) || builtinPixel(c, x, y + top - 1))
				v = 2;
			else if (builtinPixel(c, x - 1, y + top - 1))
				v = 3;
			// A 9-wide glyph uses bits 0-17. Column 8 lies past the 8-wide built-in glyph, so it
			// can only hold shadow.
			row |= v << (2 * x);
		}
		rows[y] = row;
	}
}

} // namespace

// _rows() zero-fills the table, so glyphs that are not built (92-95 for the floppy fonts) stay
// blank.
TovikFont::TovikFont(int glyphCount, int glyphWidth, const uint8 *widths, bool stopsAtRightEdge, bool drawsShadow2)
    : _glyphCount(glyphCount), _glyphWidth(glyphWidth), _widths(widths), _stopsAtRightEdge(stopsAtRightEdge),
      _drawsShadow2(drawsShadow2), _rows() {
	for (int g = 0; g < glyphCount; g++)
		buildGlyph(kGlyphChars[g], glyphWidth, _rows + g * kGlyphRows);
}

int TovikFont::glyphOf(uint8 chr) const {
	for (int g = 0; g < _glyphCount; g++)
		if (kGlyphChars[g] == chr)
			return g;
	return -1;
}

int TovikFont::getCharWidth(uint32 chr) const {
	// A space has no glyph but a fixed advance of 5.
	if (chr == ' ')
		return kSpaceWidth;
	if (chr > 255)
		return 0;
	// A character with no glyph has width 0, so it takes no space, matching drawStringIn skipping
	// it.
	const int g = glyphOf((uint8)chr);
	return g < 0 ? 0 : _widths[g];
}

int TovikFont::getStringWidth(const char *str) const {
	int width = 0;
	for (; *str; ++str)
		width += getCharWidth((uint8)*str);
	return width;
}

void TovikFont::drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	// Only 8-bit surfaces are drawn to.
	if (!dst || dst->format.bytesPerPixel != 1 || chr > 255)
		return;
	const int g = glyphOf((uint8)chr);
	if (g < 0)
		return;
	for (int row = 0; row < kGlyphRows; row++) {
		const uint32 bits = glyphRow(g, row);
		for (int col = 0; col < _glyphWidth; col++) {
			const int px = x + col, py = y + row;
			// All three pixel kinds, text and both shadows, are drawn in the one given colour,
			// clipped to the surface.
			if (((bits >> (2 * col)) & 3) && px >= 0 && py >= 0 && px < dst->w && py < dst->h)
				*(uint8 *)dst->getBasePtr(px, py) = (uint8)color;
		}
	}
}

void TovikFont::drawString(uint8 *dst, const char *str, int x, int y, int textColor, int shadowColor1,
                           int shadowColor2) const {
	drawStringIn(dst, kScreenLayerRows, str, x, y, textColor, shadowColor1, shadowColor2);
}

void TovikFont::drawStringIn(uint8 *dst, int rows, const char *str, int x, int y, int textColor, int shadowColor1,
                             int shadowColor2) const {
	// Indexed by the 2-bit pixel value, where -1 means leave the pixel alone. Fonts without the
	// second shadow leave value-3 pixels untouched.
	const int colors[4] = {-1, textColor, shadowColor1, _drawsShadow2 ? shadowColor2 : -1};
	for (; *str; ++str) {
		const uint8 chr = (uint8)*str;
		if (chr == ' ') {
			x += kSpaceWidth;
			continue;
		}
		const int g = glyphOf(chr);
		if (g < 0)
			continue;
		// Example: at x = 315 a 7-wide glyph would reach 322, which is more than 320, so the rest
		// of the string is dropped.
		if (_stopsAtRightEdge && x + _widths[g] > kPitch)
			return;
		for (int row = 0; row < kGlyphRows; row++) {
			const int py = y + row;
			// Rows outside the buffer are skipped. Columns past 320 are skipped too, rather than
			// wrapping onto the next row.
			if (py < 0 || py >= rows)
				continue;
			const uint32 bits = glyphRow(g, row);
			for (int col = 0; col < _glyphWidth; col++) {
				const int px = x + col;
				const int color = colors[(bits >> (2 * col)) & 3];
				if (color >= 0 && px >= 0 && px < kPitch)
					dst[py * kPitch + px] = (uint8)color;
			}
		}
		x += _widths[g];
	}
}

Font::Font() : TovikFont(95, 9, kCdFontWidths, true, true) {
	// Glyph A is overwritten after the base constructor has built it from the built-in font.
	for (int row = 0; row < kGlyphRows; row++)
		_rows[row] = kCdGlyphA[row];
}

// With 91 glyphs, glyphOf never finds the last four characters of kGlyphChars, so they print
// nothing.
FloppyFont::FloppyFont(int glyphWidth, const uint8 *widths) : TovikFont(91, glyphWidth, widths, false, false) {}

FloppyDialogueFont::FloppyDialogueFont() : FloppyFont(9, kFloppyDialogueWidths) {}

FloppySentenceFont::FloppySentenceFont() : FloppyFont(7, kFloppySentenceWidths) {}

} // namespace Tovik
