#ifndef TESTS_VELMORA_DASHWICK_FONT_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_FONT_FIXTURE_H

// Builds the second game's font data: glyph pixels back to back and a table
// of 5-byte glyph records, for the font tests and the font benchmark.

#include "common/array.h"
#include "common/language.h"

#include "dashwick/ui/font.h"

#include <map>
#include <vector>

namespace DashwickFontFixture {

/** One glyph: rows of `width` pixels, top to bottom. */
struct Glyph {
	uint8 top = 0;
	uint8 width = 1;
	std::vector<byte> pixels; // height x width
};

/** A solid block of ink `level`. */
inline Glyph block(uint8 width, uint8 height, uint8 top = 0, byte level = 16) {
	return Glyph{top, width, std::vector<byte>((size_t)width * height, level)};
}

struct FontData {
	Common::Array<byte> bitmap;
	Common::Array<byte> table;
};

/** `count` glyphs, each a 2 x 1 block of ink 16 unless `glyphs` gives it. */
inline FontData fontData(uint count, const std::map<uint, Glyph> &glyphs = {}) {
	FontData data;
	for (uint i = 0; i < count; i++) {
		auto it = glyphs.find(i);
		const Glyph g = it == glyphs.end() ? block(2, 1) : it->second;
		const uint offset = data.bitmap.size();
		for (byte p : g.pixels)
			data.bitmap.push_back(p);
		const uint8 height = (uint8)(g.width ? g.pixels.size() / g.width : 0);
		const byte record[5] = {(byte)(offset & 0xFF), (byte)(offset >> 8), g.top, height, g.width};
		for (byte b : record)
			data.table.push_back(b);
	}
	return data;
}

inline bool buildFont(Velmora::DashwickFont &font, const FontData &data, Common::Language language = Common::EN_ANY,
                      bool fromFiles = false) {
	return font.build(data.bitmap, data.table, fromFiles, language);
}

} // namespace DashwickFontFixture

#endif
