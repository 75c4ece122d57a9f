#ifndef QORV2_TEXT_H
#define QORV2_TEXT_H

// The engine's font store: the dialogue, system and overlay glyph tables.

#include "common/array.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/types.h"

namespace Qorv2 {

struct GlyphData {
	uint16 width = 0;
	uint16 height = 0;
	Common::Array<byte> pixels; ///< width x height, 0 transparent
	byte code = 0;

	/**
	 * Reads one glyph record: the character code, u16 width and height, then
	 * width x height pixels. A glyph whose pixels would run past the end of
	 * the stream is kept empty (0 x 0) and the stream is left at its end.
	 */
	void readFromMemory(Common::SeekableReadStream *stream);
};

/** One glyph table with its count and line height. */
struct GlyphTable {
	static constexpr uint kMaxGlyphs = 256;

	GlyphData glyphs[kMaxGlyphs];
	uint16 count = 0;
	uint16 lineHeight = 0;

	/**
	 * Reads `count` glyph records from the stream into entries 0, 1, ...,
	 * keeping the tallest height as the line height. A table holds at most
	 * 256 glyphs: further records are read past (so the stream ends up after
	 * the font) and dropped with a warning that names `who`.
	 */
	void read(Common::SeekableReadStream *stream, uint count, const char *who);
};

class Text {
public:
	GlyphTable _dialogueFont;
	GlyphTable _systemFont;

	GlyphData _overlayGlyphs[GlyphTable::kMaxGlyphs];
	uint16 _overlayGlyphCount = 0;
	uint16 _overlayLineHeight = 0;

	/** Line pitch of the Amiga release's text boxes; 0 = the dialogue font's line height. */
	uint16 _amigaLinePitch = 0;

	/** The first dialogue-font glyph of `c`, or null. */
	const GlyphData *findDialogueGlyph(char c) const;
	/** Pixel width of `s` in the dialogue font; characters without a glyph count as its widest glyph. */
	int measureString(const Common::String &s) const;
	/** Pixel width of `s` in the font `table` of `count` glyphs, as the explicit-font renderer advances. */
	static int measureString(const Common::String &s, const GlyphData *table, uint16 count);
	static int measureString(const Common::String &s, const GlyphTable &font) {
		return measureString(s, font.glyphs, font.count);
	}
	/** The widest of `lines`; -1 for no lines. */
	int measureStrings(const Common::Array<Common::String> &lines) const;
	/** The height of `lines` at `lineHeight` pixels a line. */
	int measureStringsVertically(const Common::Array<Common::String> &lines, int lineHeight) const {
		return (int)lines.size() * lineHeight;
	}

	/**
	 * Completes a generation-1 dialogue font: a ';' made from ',' and ':', and
	 * the ringed 0x86 and 0x8F letters when the plain letter has their size.
	 * Each glyph is added only while the font has room and lacks it.
	 */
	void addDialogueFontFallbacks();
	/**
	 * Completes a generation-1 intro font of exactly the 26 capitals A-Z, each
	 * 15 x 18: adds the capitals with ring and dots (0x8F, 0x8E, 0x99), then a
	 * lower-case copy of all 29 (58 glyphs). Any other font is left alone.
	 */
	void addIntroFontFallbacks();
};

} // namespace Qorv2

#endif
