#ifndef GRAPHICS_SJIS_H
#define GRAPHICS_SJIS_H

#include "common/language.h"
#include "common/types.h"

#include <memory>

namespace Graphics {

class Font;
struct Surface;

/**
 * A Shift-JIS font for engines that draw Japanese text character by
 * character. A character is a uint16 holding the lead byte in its low 8
 * bits and, for a two-byte character, the trail byte in its high 8 bits.
 * Cells are 16 pixels high; single-byte characters are 8 pixels wide and
 * two-byte characters 16. The glyphs are VL Gothic from the host's
 * "fonts-cjk.dat", reached through code page 932.
 */
class FontSJIS {
public:
	/** The font for `platform` (every platform gets the same one); null when no glyphs are installed. */
	static FontSJIS *createFont(Common::Platform platform);

	~FontSJIS();
	FontSJIS(const FontSJIS &) = delete;
	FontSJIS &operator=(const FontSJIS &) = delete;

	/**
	 * Draws `ch` with its cell's top-left corner at (x, y), clipped to `dst`
	 * (1-, 2- or 4-byte pixels; `color` in its format). A character the
	 * code page does not hold draws nothing.
	 */
	void drawChar(Surface &dst, uint16 ch, int x, int y, uint32 color) const;
	/** 16 for a two-byte character, 8 otherwise. */
	uint getCharWidth(uint16 ch) const;
	uint getFontHeight() const { return kCellHeight; }

	static constexpr uint kCellHeight = 16;

private:
	explicit FontSJIS(Font *glyphs);

	std::unique_ptr<Font> _glyphs;
};

} // namespace Graphics

#endif
