/*
 * Implements the text layout every Font shares: measuring with kerning, drawing with alignment, a
 * right-edge cut-off and an optional ellipsis, and greedy word wrapping. Each operation is one
 * template over the string type, with charAt and appendChar bridging byte strings and UTF-32
 * strings, and the public Font methods only forward to them. All measuring goes through the
 * virtual getCharWidth and getKerningOffset, so each font's own metrics decide every width. The
 * ManagedSurface drawChar draws onto the inner surface, then marks the glyph's clipped box dirty.
 */
#include "graphics/font.h"

#include "graphics/managed_surface.h"
#include "graphics/surface.h"
#include "graphics/surface_clip.h"

namespace Graphics {

namespace {

// One character of either string type, as the code the font is asked for.
inline uint32 charAt(const Common::String &s, uint32 i) {
	// Casting through byte gives codes 128-255 for high characters instead of negative values.
	return (byte)s[i];
}
inline uint32 charAt(const Common::U32String &s, uint32 i) {
	return (uint32)s[i];
}

inline void appendChar(Common::String &s, uint32 c) {
	s += (char)c;
}
inline void appendChar(Common::U32String &s, uint32 c) {
	s += (Common::u32char_type_t)c;
}

template<class S>
int stringWidth(const Font &font, const S &str) {
	int width = 0;
	uint32 prev = 0;
	for (uint32 i = 0; i < str.size(); i++) {
		const uint32 c = charAt(str, i);
		// Kerning applies between pairs only, e.g. "AV" measures width(A) + kern(A, V) + width(V).
		if (i > 0)
			width += font.getKerningOffset(prev, c);
		width += font.getCharWidth(c);
		prev = c;
	}
	return width;
}

/** The longest prefix of `str` that, followed by "...", fits in maxWidth. */
template<class S>
S ellipsize(const Font &font, const S &str, int maxWidth) {
	// Tries prefixes from the whole string down to empty, each measured with three dots, so the
	// first fit is the longest; n is signed so the loop can reach 0 and end.
	for (int64 n = str.size(); n >= 0; n--) {
		S candidate = str.substr(0, (size_t)n);
		for (int dot = 0; dot < 3; dot++)
			appendChar(candidate, '.');
		if (stringWidth(font, candidate) <= maxWidth)
			return candidate;
	}
	// Not even the dots fit: as many of them as do.
	S dots;
	// Reached only when even "..." is too wide; dots are added one at a time while they fit, so
	// the result can be "", "." or "..".
	while (dots.size() < 3) {
		S more = dots;
		appendChar(more, '.');
		if (stringWidth(font, more) > maxWidth)
			break;
		dots = more;
	}
	return dots;
}

template<class S, class Dst>
void drawStringImpl(const Font &font, Dst *dst, const S &input, int x, int y, int w, uint32 color, TextAlign align,
                    int deltax, bool useEllipsis) {
	if (!dst)
		return;
	S str = input;
	int width = stringWidth(font, str);
	// The ellipsis applies only when the string is wider than the box, and the width is measured
	// again so alignment uses the shortened string.
	if (useEllipsis && width > w) {
		str = ellipsize(font, str, w);
		width = stringWidth(font, str);
	}

	int penX = x + deltax;
	// Centre and right alignment use the measured width, so a string wider than w gets a negative
	// offset and starts left of x; deltax shifts every alignment.
	if (align == kTextAlignCenter)
		penX += (w - width) / 2;
	else if (align == kTextAlignRight || align == kTextAlignEnd)
		penX += w - width;

	const int boxRight = x + w;
	uint32 prev = 0;
	for (uint32 i = 0; i < str.size(); i++) {
		const uint32 c = charAt(str, i);
		if (i > 0)
			penX += font.getKerningOffset(prev, c);
		// Stops at the first character whose pen position reaches the box's right edge; one that
		// starts inside may still draw past it.
		if (penX >= boxRight)
			break;
		font.drawChar(dst, c, penX, y, color);
		penX += font.getCharWidth(c);
		prev = c;
	}
}

/** Splits `word` into pieces that each fit (at least one character each). */
template<class S, class Emit>
S splitLongWord(const Font &font, S word, int maxWidth, Emit &emit) {
	// Emits the longest prefix that fits, but always at least one character even if that alone is
	// too wide, and leaves at least one behind; the remainder is returned to begin the current
	// line.
	while (word.size() > 1 && stringWidth(font, word) > maxWidth) {
		uint32 n = 1;
		while (n + 1 < word.size() && stringWidth(font, word.substr(0, n + 1)) <= maxWidth)
			n++;
		emit(word.substr(0, n));
		word = word.substr(n);
	}
	return word;
}

template<class S, class Emit>
void wrapParagraph(const Font &font, const S &para, int maxWidth, Emit &emit) {
	S line;
	bool started = false;
	size_t pos = 0;
	for (;;) {
		const size_t space = para.find(' ', pos);
		// Words split on single spaces, so runs of spaces give empty words that stay in the line
		// as extra spaces.
		S word = para.substr(pos, space == S::npos ? S::npos : space - pos);
		S candidate = line;
		if (started)
			appendChar(candidate, ' ');
		candidate += word;
		// The first word always starts the line, split first if too long; a later word joins when
		// the joined line fits, otherwise the line is emitted and the word starts a new one.
		if (!started || stringWidth(font, candidate) <= maxWidth) {
			line = started ? candidate : splitLongWord(font, word, maxWidth, emit);
			started = true;
		} else {
			emit(line);
			line = splitLongWord(font, word, maxWidth, emit);
		}
		if (space == S::npos)
			break;
		pos = space + 1;
	}
	// The last line is emitted even when empty, so an empty paragraph gives one empty line.
	emit(line);
}

template<class S>
int wordWrapImpl(const Font &font, const S &str, int maxWidth, Common::Array<S> &lines) {
	int widest = 0;
	// Each emitted line is measured here, so the return value is the width of the widest line
	// produced.
	auto emit = [&](const S &line) {
		lines.push_back(line);
		widest = MAX(widest, stringWidth(font, line));
	};
	// An empty string gives no lines and width 0, while "\n" gives two empty lines, one per
	// paragraph.
	if (str.empty())
		return 0;
	size_t start = 0;
	for (;;) {
		const size_t newline = str.find('\n', start);
		wrapParagraph(font, str.substr(start, newline == S::npos ? S::npos : newline - start), maxWidth, emit);
		if (newline == S::npos)
			break;
		start = newline + 1;
	}
	return widest;
}

} // namespace

Font::~Font() {}

Common::Rect Font::getBoundingBox(uint32 chr) const {
	return Common::Rect(0, 0, (int16)getCharWidth(chr), (int16)getFontHeight());
}

void Font::drawChar(ManagedSurface *dst, uint32 chr, int x, int y, uint32 color) const {
	if (!dst)
		return;
	drawChar(dst->surfacePtr(), chr, x, y, color);
	const Common::Rect box = getBoundingBox(chr);
	// Only the glyph's box, clipped to the surface, is marked dirty; a glyph wholly off the
	// surface adds nothing.
	ClipBox touched = ClipBox(x + box.left, y + box.top, x + box.right, y + box.bottom).clippedTo(dst->rawSurface());
	if (!touched.isEmpty())
		dst->addDirtyRect(touched.toRect());
}

// The base version draws the glyph exactly as drawChar does.
void Font::drawAlphaChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	drawChar(dst, chr, x, y, color);
}

void Font::drawAlphaChar(ManagedSurface *dst, uint32 chr, int x, int y, uint32 color) const {
	drawChar(dst, chr, x, y, color);
}

int Font::getStringWidth(const Common::String &str) const {
	return stringWidth(*this, str);
}

int Font::getStringWidth(const Common::U32String &str) const {
	return stringWidth(*this, str);
}

void Font::drawString(Surface *dst, const Common::String &str, int x, int y, int w, uint32 color, TextAlign align,
                      int deltax, bool useEllipsis, bool lastFlag) const {
	drawStringImpl(*this, dst, str, x, y, w, color, align, deltax, useEllipsis);
}

void Font::drawString(Surface *dst, const Common::U32String &str, int x, int y, int w, uint32 color,
                      TextAlign align, int deltax, bool useEllipsis, bool lastFlag) const {
	drawStringImpl(*this, dst, str, x, y, w, color, align, deltax, useEllipsis);
}

void Font::drawString(ManagedSurface *dst, const Common::String &str, int x, int y, int w, uint32 color,
                      TextAlign align, int deltax, bool useEllipsis, bool lastFlag) const {
	drawStringImpl(*this, dst, str, x, y, w, color, align, deltax, useEllipsis);
}

void Font::drawString(ManagedSurface *dst, const Common::U32String &str, int x, int y, int w, uint32 color,
                      TextAlign align, int deltax, bool useEllipsis, bool lastFlag) const {
	drawStringImpl(*this, dst, str, x, y, w, color, align, deltax, useEllipsis);
}

int Font::wordWrapText(const Common::String &str, int maxWidth, Common::Array<Common::String> &lines) const {
	return wordWrapImpl(*this, str, maxWidth, lines);
}

int Font::wordWrapText(const Common::U32String &str, int maxWidth,
                       Common::Array<Common::U32String> &lines) const {
	return wordWrapImpl(*this, str, maxWidth, lines);
}

} // namespace Graphics
