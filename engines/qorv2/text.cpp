/*
 * Loads glyph tables, measures strings in them, and builds missing glyphs for generation-1 fonts
 * out of glyphs the font already has. GlyphTable::read fills a table one record at a time through
 * GlyphData::readFromMemory. The measuring methods find glyphs with a first-match linear search by
 * code. Both fallback builders inspect the loaded font and append to the same arrays those
 * searches scan, so they must run after their font is read.
 */
#include "text.h"

#include "common/textconsole.h"
#include "common/util.h"

#include "resources/picture.h"

namespace Qorv2 {

void GlyphData::readFromMemory(Common::SeekableReadStream *stream) {
	code = stream->readByte();
	width = stream->readUint16LE();
	height = stream->readUint16LE();
	// The record's code is still kept. Zeroing the size makes the glyph measure 0 wide and makes
	// complete() hold with no pixels.
	if (!readPixelBlock(stream, width, height, pixels))
		width = height = 0;
}

void GlyphTable::read(Common::SeekableReadStream *stream, uint total, const char *who) {
	lineHeight = 0;
	count = 0;
	// `count` stops at 256 even when the stream announces more records, so `glyphs` is never
	// indexed past its end.
	for (uint k = 0; k < total && k < kMaxGlyphs; k++) {
		glyphs[k].readFromMemory(stream);
		if (glyphs[k].height > lineHeight)
			lineHeight = glyphs[k].height;
		count++;
	}
	if (total <= kMaxGlyphs)
		return;
	warning("%s: font holds %u glyphs, only %u kept", who, total, kMaxGlyphs);
	GlyphData dropped;
	// The extra records are parsed into a throwaway glyph so the stream ends up after the font.
	// The end checks stop early on a truncated file instead of running through a huge announced
	// count.
	for (uint k = kMaxGlyphs; k < total && !stream->eos() && stream->pos() < stream->size(); k++)
		dropped.readFromMemory(stream);
}

const GlyphData *Text::findDialogueGlyph(char c) const {
	for (uint i = 0; i < _dialogueFont.count; i++)
		if (_dialogueFont.glyphs[i].code == (byte)c)
			return &_dialogueFont.glyphs[i];
	return nullptr;
}

// Works in two passes. The first finds the widest glyph among the characters of `s` that have one.
// The second adds width + 1 for each found character and that widest width, with no gap, for each
// missing one. For example, with 'a' 6 wide, 'b' 7 wide and no '?', "ab?" gives 7 + 8 + 7 = 22.
int Text::measureString(const Common::String &s) const {
	int widest = 0;
	for (char c : s)
		if (const GlyphData *g = findDialogueGlyph(c))
			widest = MAX<int>(widest, g->width);
	int width = 0;
	for (char c : s) {
		const GlyphData *g = findDialogueGlyph(c);
		width += g ? g->width + 1 : widest;
	}
	return width;
}

// The fallback width here is the widest of the table's first `count` glyphs, never below 1. A null
// table therefore makes every character 1 pixel wide.
int Text::measureString(const Common::String &s, const GlyphData *table, uint16 count) {
	const uint n = table ? MIN<uint>(count, GlyphTable::kMaxGlyphs) : 0;
	int widest = 1;
	for (uint i = 0; i < n; i++)
		widest = MAX<int>(widest, table[i].width);
	int width = 0;
	for (char c : s) {
		uint i = 0;
		while (i < n && table[i].code != (byte)c)
			i++;
		width += i < n ? table[i].width + 1 : widest;
	}
	return width;
}

int Text::measureStrings(const Common::Array<Common::String> &lines) const {
	// Starting at -1 tells an empty list apart from lines of zero width.
	int widest = -1;
	for (const Common::String &line : lines)
		widest = MAX(widest, measureString(line));
	return widest;
}

namespace {

/** The first of the first `count` glyphs of `table` that draws `code`, or null. */
const GlyphData *findGlyphIn(const GlyphData *table, uint count, byte code) {
	for (uint i = 0; i < count; i++)
		if (table[i].code == code)
			return &table[i];
	return nullptr;
}

/** Whether the glyph's pixel array holds all its width x height pixels. */
bool complete(const GlyphData &g) {
	// Pixels are copied by index, so this is checked first: a glyph's array may be shorter than
	// its stated size.
	return g.pixels.size() >= (uint32)g.width * g.height;
}

// A glyph drawn from text rows. 'X' and '#' pick two ink values, and any other character is
// transparent. Only the first `height` rows are read, so the shorter letter ends with nullptr.
struct AccentedLetter {
	byte code;
	char source;
	uint16 height;
	const char *rows[14];
};

// 8-pixel-wide letters with a ring, drawn in the dialogue font's two colours.
const AccentedLetter kDialogueAccents[] = {
    {0x86, 'a', 14,
     {"..####..", ".#X##X#.", "..#XX#..", "...##...", "...###..", "..#XXX#.", ".#XX#XX#", "#XX##XX#", "#XX##XX#",
      "#XX##XX#", "#XX#XXX#", "##XXX#X#", ".#######", "..###.#."}},
    {0x8F, 'A', 13,
     {"..####..", ".#X##X#.", "..#XX#..", "..#XXXX#", ".#XX#XX#", "##X##XX#", "#XXXXXX#", "#XXXXXX#", "#XX##XX#",
      "#XX##XX#", "#XX##XX#", "########", ".##..##.", nullptr}},
};

// An accent drawn into the top 4 rows of an intro capital, starting at `column`. Each row is read
// up to its terminator or the glyph's right edge.
struct IntroAccent {
	byte code;
	char source;
	uint column;
	const char *rows[4];
};

const char *const kTwoDots[4] = {"###.###", "#L#.#R#", "###.###", "......."};

const IntroAccent kIntroAccents[] = {
    {0x8F, 'A', 1, {".###.", "#L.R#", "#L.R#", ".###."}},
    {0x8E, 'A', 0, {kTwoDots[0], kTwoDots[1], kTwoDots[2], kTwoDots[3]}},
    {0x99, 'O', 4, {kTwoDots[0], kTwoDots[1], kTwoDots[2], kTwoDots[3]}},
};

constexpr uint kIntroWidth = 15;
constexpr uint kIntroHeight = 18;

byte accentPixel(char c) {
	switch (c) {
	case '#':
		return 224;
	case 'L':
		return 196;
	case 'R':
		return 198;
	default:
		return 0;
	}
}

// Pairs each added accented capital with its lower-case code and shifts 'A'-'Z' to 'a'-'z'. Any
// other code comes back unchanged.
byte lowerCaseCode(byte code) {
	switch (code) {
	case 0x8F:
		return 0x86;
	case 0x8E:
		return 0x84;
	case 0x99:
		return 0x94;
	default:
		return code >= 'A' && code <= 'Z' ? (byte)(code - 'A' + 'a') : code;
	}
}

} // namespace

void Text::addDialogueFontFallbacks() {
	GlyphTable &font = _dialogueFont;
	// True only for a non-empty font with at least one free entry, so each added glyph fits. An
	// empty font gets nothing.
	const auto hasRoom = [&font]() { return font.count > 0 && font.count <= GlyphTable::kMaxGlyphs - 1; };

	// A semicolon: the comma with the colon's upper half.
	if (hasRoom() && !findGlyphIn(font.glyphs, font.count, ';')) {
		const GlyphData *colon = findGlyphIn(font.glyphs, font.count, ':');
		const GlyphData *comma = findGlyphIn(font.glyphs, font.count, ',');
		// Equal widths give both glyphs one row stride. A colon taller than half the comma is sure
		// to have every row copied below.
		if (colon && comma && colon->width == comma->width && colon->height > comma->height / 2 &&
		    complete(*colon) && complete(*comma)) {
			GlyphData semicolon = *comma;
			semicolon.code = ';';
			// Takes the upper half plus one row. For example, a 10-row comma takes 6 rows from the
			// colon and keeps its own lower 4.
			const uint rows = MIN<uint>(comma->height / 2 + 1, comma->height);
			for (uint y = 0; y < rows; y++)
				for (uint x = 0; x < comma->width; x++)
					semicolon.pixels[y * comma->width + x] = colon->pixels[y * colon->width + x];
			font.glyphs[font.count++] = semicolon;
		}
	}

	// Letters with a ring, for fonts whose plain letter has the matching size.
	for (const AccentedLetter &accent : kDialogueAccents) {
		if (!hasRoom() || findGlyphIn(font.glyphs, font.count, accent.code))
			continue;
		const GlyphData *source = findGlyphIn(font.glyphs, font.count, (byte)accent.source);
		// The ring patterns are 8 wide, so only a plain letter of exactly that width and height
		// gets one.
		if (!source || source->width != 8 || source->height != accent.height)
			continue;
		GlyphData &g = font.glyphs[font.count++];
		g.code = accent.code;
		g.width = 8;
		g.height = accent.height;
		g.pixels.resize(8 * accent.height);
		for (uint y = 0; y < accent.height; y++)
			for (uint x = 0; x < 8; x++) {
				const char c = accent.rows[y][x];
				g.pixels[y * 8 + x] = c == 'X' ? 255 : c == '#' ? 224 : 0;
			}
		font.lineHeight = MAX<uint16>(font.lineHeight, accent.height);
	}
}

void Text::addIntroFontFallbacks() {
	// Only the 26-capital intro font is completed.
	if (_overlayGlyphCount != 26)
		return;
	for (uint i = 0; i < 26; i++) {
		const GlyphData &g = _overlayGlyphs[i];
		// The font is changed only when entries 0-25 are 'A'-'Z' in order, each 15 x 18 and
		// complete. The first mismatch returns before anything is added.
		if (g.code != 'A' + i || g.width != kIntroWidth || g.height != kIntroHeight || !complete(g))
			return;
	}

	// Accented capitals: the letter squeezed into the lower 14 rows under its accent.
	for (const IntroAccent &accent : kIntroAccents) {
		const GlyphData &source = _overlayGlyphs[accent.source - 'A'];
		GlyphData &g = _overlayGlyphs[_overlayGlyphCount++];
		g.code = accent.code;
		g.width = source.width;
		g.height = source.height;
		g.pixels.clear();
		g.pixels.resize(kIntroWidth * kIntroHeight, 0);
		for (uint i = 0; i < 14; i++) {
			// Maps 14 target rows onto the 18 source rows: i = 0 reads row 0, i = 7 reads row 9,
			// and i = 13 reads row 17.
			const uint from = 17 * i / 13;
			for (uint x = 0; x < kIntroWidth; x++)
				g.pixels[(4 + i) * kIntroWidth + x] = source.pixels[from * kIntroWidth + x];
		}
		for (uint y = 0; y < 4; y++)
			for (uint x = 0; accent.rows[y][x] && accent.column + x < kIntroWidth; x++)
				g.pixels[y * kIntroWidth + accent.column + x] = accentPixel(accent.rows[y][x]);
	}

	// Lower case: a copy of every capital.
	const uint capitals = _overlayGlyphCount;
	// `capitals` is 29 here (26 letters plus 3 accented). The loop appends 29 copies, for 58
	// glyphs in all. The copies land past `capitals`, so the loop never reads a copy.
	for (uint i = 0; i < capitals; i++) {
		const uint numOverlayGlyphs = _overlayGlyphCount + 1u;
		constexpr uint kMaxGlyphs = GlyphTable::kMaxGlyphs;
		assert(numOverlayGlyphs <= kMaxGlyphs);
		GlyphData &g = _overlayGlyphs[_overlayGlyphCount++];
		g = _overlayGlyphs[i];
		g.code = lowerCaseCode(_overlayGlyphs[i].code);
	}
}

} // namespace Qorv2
