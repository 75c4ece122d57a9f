#ifndef TOVIK_FONT_H
#define TOVIK_FONT_H

#include "common/types.h"
#include "graphics/font.h"

namespace Tovik {

/**
 * A game font: 11-row glyphs of 2 bits per pixel (0 transparent, 1 text,
 * 2 first shadow, 3 second shadow) drawn as palette indexes into buffers
 * whose rows are 320 bytes apart.
 */
class TovikFont : public Graphics::Font {
public:
	static constexpr int kGlyphRows = 11;
	static constexpr int kSpaceWidth = 5;
	static constexpr int kPitch = 320;
	static constexpr int kScreenLayerRows = 205;

	int getFontHeight() const override { return kGlyphRows; }
	int getMaxCharWidth() const override { return _glyphWidth; }
	int getCharWidth(uint32 chr) const override;
	void drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const override;

	virtual int getStringWidth(const char *str) const;
	/** Draws into a 320-wide buffer of the screen layer's 205 rows. */
	virtual void drawString(uint8 *dst, const char *str, int x, int y, int textColor, int shadowColor1,
	                        int shadowColor2) const;
	/** The same into a 320-wide buffer of `rows` rows; pixels outside it are skipped. */
	void drawStringIn(uint8 *dst, int rows, const char *str, int x, int y, int textColor, int shadowColor1,
	                  int shadowColor2) const;

	/** The glyph of a character, -1 when it is unprintable (the space included). */
	int glyphOf(uint8 chr) const;
	/** Row `row` of glyph `glyph`: 2 bits per pixel, pixel 0 in bits 0-1. */
	uint32 glyphRow(int glyph, int row) const { return _rows[glyph * kGlyphRows + row]; }

protected:
	TovikFont(int glyphCount, int glyphWidth, const uint8 *widths, bool stopsAtRightEdge, bool drawsShadow2);

	const int _glyphCount;
	const int _glyphWidth;
	const uint8 *_widths;
	const bool _stopsAtRightEdge;
	const bool _drawsShadow2;
	uint32 _rows[95 * kGlyphRows];
};

/** The CD edition's font, used for every text. */
class Font : public TovikFont {
public:
	Font();
};

/** The floppy edition's fonts share one layout and differ in their tables. */
class FloppyFont : public TovikFont {
protected:
	FloppyFont(int glyphWidth, const uint8 *widths);
};

class FloppyDialogueFont : public FloppyFont {
public:
	FloppyDialogueFont();
};

class FloppySentenceFont : public FloppyFont {
public:
	FloppySentenceFont();
};

} // namespace Tovik

#endif
