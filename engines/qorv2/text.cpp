#include "text.h"

#include "common/textconsole.h"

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

void Text::addDialogueFontFallbacks() {
	// The accented fallback glyphs are drawn by the text view.
}

void Text::addIntroFontFallbacks() {
	// The extra intro glyphs are drawn by the text view.
}

} // namespace Qorv2
