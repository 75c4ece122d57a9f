#include "graphics/sjis.h"

#include "common/codepage.h"
#include "common/ustr.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "graphics/ttf.h"

namespace Graphics {

namespace {

const char *const kGlyphFile = "VL-Gothic-Regular.ttf";
constexpr uint kSingleWidth = 8;
constexpr uint kDoubleWidth = 16;

/** Lead bytes of two-byte characters in Shift-JIS (code page 932). */
bool isLeadByte(byte b) {
	return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

FontSJIS::FontSJIS(Font *glyphs) : _glyphs(glyphs) {}

FontSJIS::~FontSJIS() = default;

FontSJIS *FontSJIS::createFont(Common::Platform) {
	// The cell is the line height: the face's ascender and descender fit the 16 rows.
	Font *glyphs = loadTTFFontFromArchive(kGlyphFile, (int)kCellHeight, kTTFSizeModeCell);
	return glyphs ? new FontSJIS(glyphs) : nullptr;
}

uint FontSJIS::getCharWidth(uint16 ch) const {
	return isLeadByte((byte)ch) ? kDoubleWidth : kSingleWidth;
}

void FontSJIS::drawChar(Surface &dst, uint16 ch, int x, int y, uint32 color) const {
	const char bytes[2] = {(char)(byte)ch, (char)(byte)(ch >> 8)};
	const bool pair = isLeadByte((byte)ch);
	const Common::U32String text = Common::decodeCodePage(bytes, pair ? 2 : 1, Common::kWindows932);
	if (text.size() != 1 || text[0] == 0xFFFD || text[0] < 0x20)
		return;
	// Glyphs are centred in their cell: a half-width glyph of a
	// proportional face may be narrower than 8 pixels.
	const int advance = _glyphs->getCharWidth(text[0]);
	const int cell = (int)getCharWidth(ch);
	_glyphs->drawChar(&dst, text[0], x + (advance < cell ? (cell - advance) / 2 : 0), y, color);
}

} // namespace Graphics
