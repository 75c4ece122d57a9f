#ifndef GRAPHICS_BUILTIN_FONT_H
#define GRAPHICS_BUILTIN_FONT_H

#include "graphics/font.h"

namespace Graphics {

/**
 * A fixed-width 1-bit font compiled into the host.
 *
 * Glyphs cover ASCII 32-126 and Latin-1 160-255, in that order (191 glyphs).
 * Each glyph is `height` rows of `(width + 7) / 8` bytes, the leftmost pixel
 * in the top bit of a row's first byte. Other characters draw as '?'.
 */
struct BitmapFontDesc {
	const char *name;
	int width;
	int height;
	/** Rows from the top of the cell to the baseline. */
	int ascent;
	const byte *glyphs;
};

/** 8 x 16 cells (baseline after row 12), rendered once from DejaVu Sans Mono at 13 px. */
extern const BitmapFontDesc kBuiltinFont8x16;
/** 10 x 20 cells (baseline after row 15), rendered once from DejaVu Sans Mono at 16 px. */
extern const BitmapFontDesc kBuiltinFont10x20;

class BitmapFont : public Font {
public:
	explicit BitmapFont(const BitmapFontDesc &desc) : _desc(desc) {}

	int getFontHeight() const override { return _desc.height; }
	Common::String getFontName() const override { return _desc.name; }
	int getFontAscent() const override { return _desc.ascent; }
	int getFontDescent() const override { return _desc.height - _desc.ascent; }
	int getMaxCharWidth() const override { return _desc.width; }
	int getCharWidth(uint32 chr) const override { return _desc.width; }
	void drawChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const override;
	using Font::drawChar;

	/** The glyph rows for `chr` ('?' for characters the font lacks). */
	const byte *glyph(uint32 chr) const;
	/** True when the font has its own glyph for `chr`. */
	static bool hasGlyph(uint32 chr);

private:
	const BitmapFontDesc &_desc;
};

} // namespace Graphics

#endif
