#include "text.h"

#include "common/textconsole.h"
#include "common/util.h"

#include "resources/picture.h"

namespace Qorv2 {

void GlyphData::readFromMemory(Common::SeekableReadStream *stream) {
	code = stream->readByte();
	width = stream->readUint16LE();
	height = stream->readUint16LE();
	if (!readPixelBlock(stream, width, height, pixels))
		width = height = 0;
}

void GlyphTable::read(Common::SeekableReadStream *stream, uint total, const char *who) {
	lineHeight = 0;
	count = 0;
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
	for (uint k = kMaxGlyphs; k < total && !stream->eos() && stream->pos() < stream->size(); k++)
		dropped.readFromMemory(stream);
}

const GlyphData *Text::findDialogueGlyph(char c) const {
	for (uint i = 0; i < _dialogueFont.count; i++)
		if (_dialogueFont.glyphs[i].code == (byte)c)
			return &_dialogueFont.glyphs[i];
	return nullptr;
}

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
	int widest = -1;
	for (const Common::String &line : lines)
		widest = MAX(widest, measureString(line));
	return widest;
}

void Text::addDialogueFontFallbacks() {
	// The accented fallback glyphs are drawn by the text view.
}

void Text::addIntroFontFallbacks() {
	// The extra intro glyphs are drawn by the text view.
}

} // namespace Qorv2
