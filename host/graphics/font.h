#ifndef GRAPHICS_FONT_H
#define GRAPHICS_FONT_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/ustr.h"

namespace Graphics {

struct Surface;
class ManagedSurface;

/**
 * Horizontal text alignment. The plug-ins disagree about value 2; ours is
 * "left". Start and end mean left and right for the left-to-right text the
 * host draws.
 */
enum TextAlign {
	kTextAlignInvalid = 0,
	kTextAlignStart = 1,
	kTextAlignLeft = 2,
	kTextAlignCenter = 3,
	kTextAlignEnd = 4,
	kTextAlignRight = 5
};

/**
 * A font: glyph metrics and glyph drawing, implemented by host fonts and by
 * plug-in subclasses. The string helpers below reach every glyph through the
 * virtual getCharWidth(), getKerningOffset() and drawChar(), so a subclass
 * that overrides only those gets measuring, alignment, ellipsis and word
 * wrapping for free.
 *
 * String forms take each byte of a Common::String as one character (0-255)
 * and each code point of a Common::U32String as one character.
 */
class Font {
public:
	Font() {}

	// --- Virtual slots, in this order ---

	virtual ~Font();
	virtual int getFontHeight() const = 0;
	virtual Common::String getFontName() const { return Common::String(); }
	virtual int getFontAscent() const { return getFontHeight(); }
	virtual int getFontDescent() const { return 0; }
	virtual int getFontLeading() const { return 0; }
	virtual int getMaxCharWidth() const = 0;
	virtual int getCharWidth(uint32 chr) const = 0;
	virtual int getKerningOffset(uint32 left, uint32 right) const { return 0; }
	/** The box a glyph drawn at (0, 0) may touch: (0, 0, charWidth, height). */
	virtual Common::Rect getBoundingBox(uint32 chr) const;
	/** Draws one glyph with its top-left corner at (x, y), clipped to `dst`. */
	virtual void drawChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const = 0;
	/** Draws into the inner surface and reports the glyph's box as dirty. */
	virtual void drawChar(ManagedSurface *dst, uint32 chr, int x, int y, uint32 color) const;
	/** Fonts with coverage blend here; the host's bitmap fonts draw as drawChar(). */
	virtual void drawAlphaChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const;
	virtual void drawAlphaChar(ManagedSurface *dst, uint32 chr, int x, int y, uint32 color) const;

	// --- String helpers ---

	/** Sum of the character widths plus the kerning between neighbours. */
	int getStringWidth(const Common::String &str) const;
	int getStringWidth(const Common::U32String &str) const;

	/**
	 * Draws `str` in the box that starts at x and is w pixels wide.
	 * - Alignment: left/start at x + deltax, centre at x + deltax + (w - width) / 2,
	 *   right/end at x + deltax + w - width.
	 * - useEllipsis: text wider than w is cut and ends in "..." within w.
	 * - Characters whose pen position is at or beyond x + w are not drawn
	 *   (`lastFlag`, "clip to the box", has no other effect).
	 */
	void drawString(Surface *dst, const Common::String &str, int x, int y, int w, uint32 color,
	                TextAlign align = kTextAlignLeft, int deltax = 0, bool useEllipsis = false,
	                bool lastFlag = true) const;
	void drawString(Surface *dst, const Common::U32String &str, int x, int y, int w, uint32 color,
	                TextAlign align = kTextAlignLeft, int deltax = 0, bool useEllipsis = false,
	                bool lastFlag = true) const;
	void drawString(ManagedSurface *dst, const Common::String &str, int x, int y, int w, uint32 color,
	                TextAlign align = kTextAlignLeft, int deltax = 0, bool useEllipsis = false,
	                bool lastFlag = true) const;
	void drawString(ManagedSurface *dst, const Common::U32String &str, int x, int y, int w, uint32 color,
	                TextAlign align = kTextAlignLeft, int deltax = 0, bool useEllipsis = false,
	                bool lastFlag = true) const;

	/**
	 * Splits `str` into lines at most maxWidth wide and appends them to
	 * `lines`; returns the width of the widest line appended. Lines break at
	 * explicit new lines and at spaces (the space at a break is dropped); a
	 * word wider than maxWidth is split between characters. An empty string
	 * gives no lines.
	 */
	int wordWrapText(const Common::String &str, int maxWidth, Common::Array<Common::String> &lines) const;
	int wordWrapText(const Common::U32String &str, int maxWidth, Common::Array<Common::U32String> &lines) const;
};

} // namespace Graphics

#endif
