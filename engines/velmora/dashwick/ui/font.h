#ifndef VELMORA_DASHWICK_UI_FONT_H
#define VELMORA_DASHWICK_UI_FONT_H

#include "common/array.h"
#include "common/language.h"
#include "common/ustr.h"
#include "graphics/font.h"

namespace Velmora {

/**
 * The second game's bitmap font: glyphs of up to 28 x 28 intensity pixels
 * (0..16 ink in sixteenths of the text colour, 17 an outline that darkens the
 * background, anything higher transparent), reached through a 256-entry
 * character map that the language adjusts. Pair kerning is worked out from
 * the glyph shapes when the font loads.
 *
 * Single glyphs draw with a lighten blend through the host's string drawing;
 * whole menu strings draw with their outline through drawMenuString().
 */
class DashwickFont : public Graphics::Font {
public:
	static constexpr int kLineHeight = 28;
	static constexpr uint kColorCount = 39;
	/** Map value for a space of 8 pixels with nothing drawn. */
	static constexpr byte kSpaceGlyph = 254;
	/** Map value for a character without a glyph. */
	static constexpr byte kNoGlyph = 255;

	/**
	 * Loads the interface font (chunks 125 and 126), the menu font (chunks
	 * 148 and 149) or, when `fromFiles` is set, "TEMP_LET.SVG" and
	 * "TEMP_LET.VAL". False on a missing source or damaged tables.
	 */
	bool load(bool menuFont, bool fromFiles, Common::Language language);
	/** Builds the font from its glyph pixels and its table of 5-byte glyph records. */
	bool build(const Common::Array<byte> &bitmap, const Common::Array<byte> &table, bool fromFiles,
	           Common::Language language);

	int getFontHeight() const override { return kLineHeight; }
	int getMaxCharWidth() const override { return kLineHeight; }
	int getCharWidth(uint32 chr) const override;
	int getKerningOffset(uint32 left, uint32 right) const override;
	/** Draws one glyph with its pen at (x, y), each pixel the brighter of the old and the tinted ink. */
	void drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const override;

	/**
	 * Draws `text` aligned in the band from x, w pixels wide, clipped to the
	 * band: ink overwrites, outline pixels darken what lies under them to two
	 * thirds, the stronger ink of overlapping glyphs stays and each pixel is
	 * outlined at most once.
	 */
	void drawMenuString(Graphics::Surface *dst, const Common::U32String &text, int x, int y, int w, uint16 color,
	                    Graphics::TextAlign align) const;

	/** The RGB565 value of interface colour `index` (0..38). */
	static uint16 getColor(uint index);

	/** The glyph of a character: below glyphCount() to draw, kSpaceGlyph, or anything else for nothing. */
	byte glyphIndex(uint32 chr) const;
	uint glyphCount() const { return _glyphs.size(); }
	bool hasLigatures() const { return _ligatures; }

private:
	struct Glyph {
		uint16 offset = 0;
		uint8 top = 0;
		uint8 height = 0;
		uint8 width = 0;
	};

	bool parseGlyphs(const Common::Array<byte> &table);
	void buildCharacterMap(Common::Language language);
	void buildKerning();
	int8 kerningOf(const Glyph &left, const Glyph &right) const;
	bool collides(const Glyph &left, const Glyph &right, int overlap) const;
	const byte *pixels(const Glyph &g) const { return _bitmap.data() + g.offset; }

	Common::Array<Glyph> _glyphs;
	Common::Array<int8> _kerning;
	Common::Array<byte> _bitmap;
	byte _map[256] = {};
	byte _fallback = kNoGlyph;
	bool _ligatures = false;
	Common::U32String _highCharacters;
};

} // namespace Velmora

#endif
