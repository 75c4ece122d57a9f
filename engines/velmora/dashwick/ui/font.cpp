/*
 * Builds a proportional font from a glyph bitmap and a table of 5-byte glyph records, then
 * measures and draws text on 16-bit surfaces. build checks the table size, and parseGlyphs checks
 * each record against the bitmap. buildCharacterMap maps byte codes to glyphs by glyph count and
 * language, and the language's code page decodes the high bytes so Unicode characters can be
 * found. buildKerning precomputes every glyph pair's offset from pixel overlap. Glyph pixel values
 * 0 to 16 are ink strength in sixteenths, 17 is outline, and anything larger is transparent.
 */
#include "dashwick/ui/font.h"

#include "common/codepage.h"
#include "common/path.h"
#include "common/textconsole.h"
#include "graphics/surface.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/text/strings.h"

#include <algorithm>

namespace Velmora {

namespace {

// Each record holds a little-endian 16-bit pixel offset, then top, height and width bytes.
const uint kRecordSize = 5;
const uint kMaxOverlap = 4;
const byte kOutline = 17;
/** Map entries of codes without a glyph of their own; redirected by glyph count. */
const byte kUnmapped = 149;

// clang-format off
const byte kDefaultMap[256] = {
	149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149,
	149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149,
	254,  83, 149,  89, 112,  90, 113, 149,  68,  69, 149,  71,  77,  70,  79,  75,
	 58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  80,  78,  73,  72,  74,  85,
	118,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,
	 15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  87,  76,  88, 149, 107,
	149,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  41,
	 42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52, 149, 149, 149,  91, 149,
	 94, 108,  54, 149, 139,  96, 149,  95, 149, 140,  97, 141, 149,  98, 144, 149,
	102, 149, 149, 149, 142,  99, 149, 100, 143, 147, 109, 149, 149, 149, 149, 149,
	 53,  55,  56,  57,  40,  86, 149, 149,  84, 114, 149, 149, 149,  82, 110, 111,
	149, 149, 149, 149, 149, 101, 149, 149, 106, 149, 149, 149, 149, 149, 149, 149,
	149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 115,
	116, 149, 149, 145, 149, 149, 103, 149, 146, 149, 149, 149, 149, 149, 149, 149,
	104,  93, 149, 149, 149, 149, 149, 149, 149, 105, 149, 149, 149, 149, 149, 149,
	 92,  81, 149, 149, 149, 149, 149, 149, 149, 149, 117, 149, 149, 149, 149, 149,
};
// clang-format on

struct MapOverride {
	Common::Language language;
	byte code;
	byte glyph;
};

const MapOverride kOverrides[] = {
	{Common::CS_CZE, 0x84, 149}, {Common::CS_CZE, 0x85, 126}, {Common::CS_CZE, 0x89, 149},
	{Common::CS_CZE, 0x8B, 149}, {Common::CS_CZE, 0x8E, 149}, {Common::CS_CZE, 0x94, 149},
	{Common::CS_CZE, 0x98, 149}, {Common::CS_CZE, 0x99, 149}, {Common::CS_CZE, 0x9B, 135},
	{Common::CS_CZE, 0x9C, 125}, {Common::CS_CZE, 0x9F, 119}, {Common::CS_CZE, 0xA6, 138},
	{Common::CS_CZE, 0xA7, 128}, {Common::CS_CZE, 0xAC, 129}, {Common::CS_CZE, 0xB7, 131},
	{Common::CS_CZE, 0xD2, 130}, {Common::CS_CZE, 0xD3, 149}, {Common::CS_CZE, 0xD4, 120},
	{Common::CS_CZE, 0xD5, 132}, {Common::CS_CZE, 0xD8, 121}, {Common::CS_CZE, 0xDE, 136},
	{Common::CS_CZE, 0xE5, 122}, {Common::CS_CZE, 0xE6, 134}, {Common::CS_CZE, 0xE7, 124},
	{Common::CS_CZE, 0xEC, 127}, {Common::CS_CZE, 0xED, 137}, {Common::CS_CZE, 0xFC, 133},
	{Common::CS_CZE, 0xFD, 123},
	{Common::HU_HUN, 0x8A, 161}, {Common::HU_HUN, 0x8B, 160}, {Common::HU_HUN, 0xEB, 163},
	{Common::HU_HUN, 0xFB, 162},
	{Common::IT_ITA, 0xB7, 155}, {Common::IT_ITA, 0xD4, 156}, {Common::IT_ITA, 0xDE, 157},
	{Common::IT_ITA, 0xE3, 158}, {Common::IT_ITA, 0xEB, 159},
	{Common::PL_POL, 0x86, 173}, {Common::PL_POL, 0x88, 175}, {Common::PL_POL, 0x8D, 170},
	{Common::PL_POL, 0x8F, 165}, {Common::PL_POL, 0x97, 169}, {Common::PL_POL, 0x98, 177},
	{Common::PL_POL, 0x9D, 167}, {Common::PL_POL, 0xA4, 164}, {Common::PL_POL, 0xA5, 172},
	{Common::PL_POL, 0xA8, 166}, {Common::PL_POL, 0xA9, 174}, {Common::PL_POL, 0xAB, 178},
	{Common::PL_POL, 0xBD, 171}, {Common::PL_POL, 0xBE, 179}, {Common::PL_POL, 0xE3, 168},
	{Common::PL_POL, 0xE4, 176},
};

const uint32 kColors[DashwickFont::kColorCount] = {
	0xFFFFFF, 0x000000, 0xFFDFCE, 0xBDA694, 0x8C7D6B, 0xFFFFFF, 0x94AECE, 0x63758C, 0x424142, 0xBDA694,
	0xFFDFCE, 0xFFFFFF, 0x000000, 0x9EA700, 0xFF7CA5, 0xBDA694, 0xFFDFCE, 0xCA4EA7, 0x6BBDC8, 0x53D83F,
	0x39BAF0, 0xD8D53F, 0xA880D2, 0x3F2F2F, 0xF22467, 0xFF9246, 0x93BCF2, 0xBADB95, 0xC1F224, 0xE497FF,
	0x2BEDF7, 0x51A2FF, 0xA5DFC1, 0xFFE04A, 0x86E5FF, 0x52EC1B, 0xE43636, 0xBD9531, 0xFC6A2E,
};

// Divided by the 5-byte records, these sizes give 117 glyphs from files, or 119, 150, 156, 161 or
// 181 from chunks. buildCharacterMap tests those counts.
bool acceptedTableSize(uint32 size, bool fromFiles) {
	if (fromFiles)
		return size == 585;
	return size == 595 || size == 750 || size == 780 || size == 805 || size == 905;
}

/** `color` (RGB565) with each component scaled by `level` sixteenths, rounded. */
uint16 scaleColor(uint16 color, uint level) {
	// A red of 31 at level 8 gives (248 + 8) >> 4 = 16.
	const uint r = (((color >> 11) & 0x1F) * level + 8) >> 4;
	const uint g = (((color >> 5) & 0x3F) * level + 8) >> 4;
	const uint b = ((color & 0x1F) * level + 8) >> 4;
	return (uint16)(r << 11 | g << 5 | b);
}

/** Each component of an RGB565 pixel at two thirds, rounded down. */
uint16 darkenColor(uint16 color) {
	// A red of 31 becomes 20.
	const uint r = ((color >> 11) & 0x1F) * 2 / 3;
	const uint g = ((color >> 5) & 0x3F) * 2 / 3;
	const uint b = (color & 0x1F) * 2 / 3;
	return (uint16)(r << 11 | g << 5 | b);
}

uint16 *pixelAt(Graphics::Surface *dst, int x, int y) {
	return (uint16 *)dst->getBasePtr(x, y);
}

} // namespace

bool DashwickFont::load(bool menuFont, bool fromFiles, Common::Language language) {
	Common::Array<byte> bitmap, table;
	if (fromFiles) {
		if (!readDashwickFile(Common::Path("TEMP_LET.SVG"), bitmap) ||
		    !readDashwickFile(Common::Path("TEMP_LET.VAL"), table))
			return false;
	} else {
		// The menu font uses chunks 148 and 149, the other font 125 and 126, with the bitmap first
		// and the table next.
		const uint first = menuFont ? 148 : 125;
		if (!readDashwickGlobalChunk(first, bitmap) || !readDashwickGlobalChunk(first + 1, table))
			return false;
	}
	return build(bitmap, table, fromFiles, language);
}

bool DashwickFont::build(const Common::Array<byte> &bitmap, const Common::Array<byte> &table, bool fromFiles,
                         Common::Language language) {
	if (!acceptedTableSize(table.size(), fromFiles))
		return false;
	// The bitmap is stored first because parseGlyphs checks glyph extents against its size.
	_bitmap = bitmap;
	if (!parseGlyphs(table))
		return false;
	buildCharacterMap(language);
	// All 128 high bytes are decoded once, so position k of _highCharacters is byte 0x80 + k.
	const Common::String high = [] {
		Common::String s;
		for (uint code = 0x80; code <= 0xFF; code++)
			s += (char)code;
		return s;
	}();
	_highCharacters = Common::decodeCodePage(high.c_str(), high.size(), DashwickStrings::codePage(language));
	buildKerning();
	return true;
}

bool DashwickFont::parseGlyphs(const Common::Array<byte> &table) {
	const uint count = table.size() / kRecordSize;
	_glyphs.resize(count);
	for (uint i = 0; i < count; i++) {
		const byte *record = table.data() + i * kRecordSize;
		Glyph &g = _glyphs[i];
		g.offset = (uint16)(record[0] | record[1] << 8);
		g.top = record[2];
		g.height = record[3];
		g.width = record[4];
		if (g.width > kLineHeight || g.top + g.height > kLineHeight ||
		    (uint32)g.offset + (uint32)g.height * g.width > _bitmap.size()) {
			_glyphs.clear();
			return false;
		}
	}
	return true;
}

void DashwickFont::buildCharacterMap(Common::Language language) {
	const uint count = _glyphs.size();
	std::copy(kDefaultMap, kDefaultMap + 256, _map);
	auto redirect = [this](byte from, byte to) { std::replace(_map, _map + 256, from, to); };

	// Below 120 glyphs, as with 117 or 119, codes pointing past the set draw nothing. From 120 up,
	// the last glyph is the fallback, and the 161- and 181-glyph sets also send kUnmapped codes to
	// it.
	if (count < 120) {
		_fallback = kNoGlyph;
		for (byte &entry : _map)
			if (entry >= count && entry != kSpaceGlyph)
				entry = kNoGlyph;
	} else {
		_fallback = (byte)(count - 1);
		if (count == 161 || count == 181)
			redirect(kUnmapped, _fallback);
	}

	// The 156-glyph set, and the 181-glyph set in French or Italian, carry ligature glyphs. Codes
	// 0x83, 0x88, 0x8C, 0x93 and 0x96 map to glyphs 148 to 152.
	_ligatures = count == 156 || (count == 181 && (language == Common::FR_FRA || language == Common::IT_ITA));
	if (_ligatures) {
		redirect(kUnmapped, (byte)(count - 1));
		const byte codes[] = {0x83, 0x88, 0x8C, 0x93, 0x96};
		for (uint i = 0; i < ARRAYSIZE(codes); i++)
			_map[codes[i]] = (byte)(148 + i);
	}

	// Language overrides run last, so they win over every earlier mapping.
	for (const MapOverride &o : kOverrides)
		if (o.language == language)
			_map[o.code] = o.glyph;
}

void DashwickFont::buildKerning() {
	const uint count = _glyphs.size();
	// The table is count squared bytes, 32,761 for 181 glyphs.
	_kerning.resize(count * count);
	for (uint left = 0; left < count; left++)
		for (uint right = 0; right < count; right++)
			_kerning[left * count + right] = kerningOf(_glyphs[left], _glyphs[right]);
}

// The result is -d for the first overlap d from 1 to 4 that collides, -1 once the right glyph is
// no wider than d, and -5 when none collides. With no collision at 1 or 2 but one at 3, the result
// is -3.
int8 DashwickFont::kerningOf(const Glyph &left, const Glyph &right) const {
	for (uint d = 1; d <= kMaxOverlap; d++) {
		if (collides(left, right, (int)d))
			return (int8)-(int)d;
		if (right.width <= d)
			return -1;
	}
	return (int8)-(int)(kMaxOverlap + 1);
}

bool DashwickFont::collides(const Glyph &left, const Glyph &right, int overlap) const {
	// Only the first `overlap` columns of the right glyph can lie over the left one.
	const int columns = std::min<int>(overlap, right.width);
	const byte *a = pixels(left);
	const byte *b = pixels(right);
	for (int i = 0; i < right.height; i++) {
		// Rows align by their tops: right.top 5 and left.top 3 put right row 0 on left row 2.
		const int row = right.top - left.top + i;
		if (row < 0 || row >= left.height)
			continue;
		for (int j = 0; j < columns; j++) {
			// With overlap 2 and a left glyph 10 wide, right columns 0 and 1 are tested against
			// left columns 8 and 9.
			const int column = left.width - overlap + j;
			if (column < 0 || column >= left.width)
				continue;
			// A collision needs ink on the right glyph over ink or outline on the left.
			if (b[i * right.width + j] <= 16 && a[row * left.width + column] <= kOutline)
				return true;
		}
	}
	return false;
}

byte DashwickFont::glyphIndex(uint32 chr) const {
	// Some quote marks map to fixed glyphs before the table. U+0153 and U+0152 use ligature glyphs
	// 154 and 153 only in ligature sets.
	switch (chr) {
	case 0x153:
		return _ligatures ? 154 : _fallback;
	case 0x152:
		return _ligatures ? 153 : _fallback;
	case 0x27:
		return 90;
	case 0x22:
	case 0x201D:
		return 81;
	case 0x201C:
	case 0x201E:
		return 92;
	default:
		break;
	}
	// ASCII indexes the map directly; other code points are searched in the decoded high bytes,
	// and any not found get the fallback.
	if (chr < 0x80)
		return _map[chr];
	for (uint k = 0; k < _highCharacters.size() && k < 0x80; k++)
		if (_highCharacters[k] == chr)
			return _map[0x80 + k];
	return _fallback;
}

int DashwickFont::getCharWidth(uint32 chr) const {
	const byte index = glyphIndex(chr);
	// The space glyph is always 8 wide, and any index outside the set is 0 wide.
	if (index == kSpaceGlyph)
		return 8;
	return index < _glyphs.size() ? _glyphs[index].width : 0;
}

int DashwickFont::getKerningOffset(uint32 left, uint32 right) const {
	// 0 stands for no previous character, so the first character is never kerned.
	if (left == 0 || right == 0)
		return 0;
	const uint a = glyphIndex(left), b = glyphIndex(right);
	const uint count = _glyphs.size();
	if (a >= count || b >= count)
		return 0;
	return _kerning[a * count + b];
}

void DashwickFont::drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	const byte index = glyphIndex(chr);
	// Nothing is drawn on surfaces that are not 16-bit or for characters without a glyph.
	if (!dst || dst->format.bytesPerPixel != 2 || index >= _glyphs.size())
		return;
	const Glyph &g = _glyphs[index];
	const byte *src = pixels(g);
	for (int r = 0; r < g.height; r++) {
		const int sy = y + g.top + r;
		if (sy < 0 || sy >= dst->h)
			continue;
		for (int k = 0; k < g.width; k++) {
			const int sx = x + k;
			const byte v = src[r * g.width + k];
			// Outline and transparent pixels are skipped. Ink keeps the larger of the old and new
			// 16-bit values, compared as whole numbers.
			if (sx < 0 || sx >= dst->w || v > 16)
				continue;
			uint16 *p = pixelAt(dst, sx, sy);
			*p = std::max(*p, scaleColor((uint16)color, v));
		}
	}
}

void DashwickFont::drawMenuString(Graphics::Surface *dst, const Common::U32String &text, int x, int y, int w,
                                  uint16 color, Graphics::TextAlign align) const {
	if (!dst || text.empty() || w <= 0 || dst->format.bytesPerPixel != 2)
		return;
	const int left = std::max(x, 0);
	// The 64-bit sum keeps x + w from overflowing before the clip.
	const int right = (int)std::min<int64>((int64)x + w, dst->w);
	if (left >= right)
		return;
	const int width = getStringWidth(text);
	// With w 200 and text 120 wide, centring shifts x by 40 and right alignment by 80.
	if (align == Graphics::kTextAlignCenter)
		x += (w - width) / 2;
	else if (align == Graphics::kTextAlignRight || align == Graphics::kTextAlignEnd)
		x += w - width;

	const int band = right - left;
	Common::Array<byte> coverage;
	// coverage records, per line row and clipped column, what was last written there. Outlines of
	// overlapping glyphs darken a pixel only once and never over ink.
	coverage.resize((uint32)(kLineHeight * band), kNoGlyph);

	int pen = x;
	uint32 previous = 0;
	for (uint32 c : text) {
		pen += getKerningOffset(previous, c);
		const byte index = glyphIndex(c);
		if (index < _glyphs.size()) {
			const Glyph &g = _glyphs[index];
			const byte *src = pixels(g);
			for (int r = 0; r < g.height; r++) {
				const int sy = y + g.top + r;
				if (sy < 0 || sy >= dst->h)
					continue;
				for (int k = 0; k < g.width; k++) {
					const int sx = pen + k;
					const byte v = src[r * g.width + k];
					if (sx < left || sx >= right || v > kOutline)
						continue;
					byte &cell = coverage[(g.top + r) * band + sx - left];
					uint16 *p = pixelAt(dst, sx, sy);
					// An outline darkens only untouched pixels. Ink overwrites a pixel that is
					// untouched or outline-only, or where the new level is stronger.
					if (v == kOutline) {
						if (cell == kNoGlyph) {
							cell = kOutline;
							*p = darkenColor(*p);
						}
					} else if (cell > 16 || cell < v) {
						*p = scaleColor(color, v);
						cell = v;
					}
				}
			}
		}
		// The pen starts at the aligned x and advances by each character's width plus the next
		// pair's kerning.
		pen += getCharWidth(c);
		previous = c;
	}
}

uint16 DashwickFont::getColor(uint index) {
	assert(index < kColorCount);
	const uint32 rgb = kColors[index];
	// The top bits of each 24-bit channel are kept: 0xFFDFCE gives red 31, green 55 and blue 25.
	return (uint16)(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

} // namespace Velmora
