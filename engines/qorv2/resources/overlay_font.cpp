// Overlay fonts: the font of texts laid over the picture, loaded by scripts.

#include "qorv2.h"

namespace Qorv2 {

// On Amiga another loader takes over. Otherwise the glyph count sits at the resource's offset +
// 16, the glyph records follow, and the line height is that of the tallest glyph. The stream's
// position is restored both on success and on a rejected count.
bool Qorv2Engine::loadOverlayFont(byte type, uint16 objectIndex) {
	if (isAmiga())
		return loadAmigaOverlayFont(type);
	const uint32 offset = findResourceOffset(type, objectIndex);
	if (!offset)
		return false;
	Common::SeekableReadStream *stream = _resourceStream;
	const int64 pos = stream->pos();
	stream->seek(offset + 16);
	const uint16 count = stream->readUint16LE();
	if (count < 1 || count > GlyphTable::kMaxGlyphs || stream->eos()) {
		stream->seek(pos);
		return false;
	}
	_text._overlayGlyphCount = count;
	_text._overlayLineHeight = 0;
	for (uint i = 0; i < count; i++) {
		_text._overlayGlyphs[i].readFromMemory(stream);
		if (_text._overlayGlyphs[i].height > _text._overlayLineHeight)
			_text._overlayLineHeight = _text._overlayGlyphs[i].height;
	}
	if (_dataGeneration == 1)
		_text.addIntroFontFallbacks();
	stream->seek(pos);
	return true;
}

} // namespace Qorv2
