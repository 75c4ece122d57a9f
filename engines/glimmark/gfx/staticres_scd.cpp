/*
 * Builds the Sega CD boot sequence at first use. It makes four images (logo and sprite tiles, font
 * tiles, a curtain name table and a logo name table) and packs each by packSCDData behind a 2-byte
 * big-endian length. The opening text is stored one byte per character, shifted down by 0x20.
 * PackWriter gathers items under flag bytes, while packSCDData greedily searches the previous 1023
 * bytes and writes short codes, long codes, raw runs or literals. bootSeqData builds everything
 * once in a static and returns references into it.
 */
#include "gfx/staticres_scd.h"

#include "common/textconsole.h"
#include "graphics/builtin_font.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Glimmark {

// In bytes: 152 tiles of 32, 96 font tiles, and two 64 × 32 name tables of 2-byte entries.
const uint16 StaticRes_SCD::kBootImageSizes[4] = {4864, 3072, 4096, 4096};

// ---- Packing ----------------------------------------------------------------

namespace {

/** Builds a packed block: one flag bit per item, eight to a flag byte. */
class PackWriter {
public:
	void literal(uint8 b) {
		flag(false);
		_out.push_back(b);
	}
	void code(std::initializer_list<uint8> bytes) {
		flag(true);
		_out.insert(_out.end(), bytes);
	}
	void raw(const uint8 *data, uint32 count) {
		flag(true);
		// Counts 8-71 give headers 0xC0-0xFF.
		_out.push_back((uint8)(count + 0xB8));
		_out.insert(_out.end(), data, data + count);
	}
	std::vector<uint8> finish() {
		// Code 0x1F marks the end of the block.
		code({0x1F});
		return std::move(_out);
	}

private:
	void flag(bool packed) {
		// _bit starts at 8, so the first item opens a flag byte and every ninth opens another; bit
		// n, lowest first, set means item n is a code.
		if (_bit == 8) {
			_flagPos = _out.size();
			_out.push_back(0);
			_bit = 0;
		}
		if (packed)
			_out[_flagPos] |= (uint8)(1 << _bit);
		_bit++;
	}

	std::vector<uint8> _out;
	size_t _flagPos = 0;
	int _bit = 8;
};

// A long code keeps distance bits 8-10 in its top three bits and length - 3 in its low five, so
// distances reach 0x3FF and lengths reach 34.
const uint32 kMaxDistance = 0x3FF;
const uint32 kMaxLength = 34;
const uint32 kMinRaw = 8;
const uint32 kMaxRaw = 71;

} // namespace

std::vector<uint8> StaticRes_SCD::packSCDData(const uint8 *data, uint32 size) {
	PackWriter w;
	uint32 pos = 0;
	uint32 literalStart = 0;
	auto flushLiterals = [&](uint32 end) {
		// Pending bytes leave in raw runs of up to 71 while at least 8 remain, then as single
		// literals: 75 pending bytes become a run of 71 and 4 literals.
		while (end - literalStart >= kMinRaw) {
			const uint32 n = std::min(end - literalStart, kMaxRaw);
			w.raw(data + literalStart, n);
			literalStart += n;
		}
		for (; literalStart < end; literalStart++)
			w.literal(data[literalStart]);
	};
	while (pos < size) {
		uint32 bestLength = 0, bestDistance = 0;
		// Matches may overlap the bytes they copy. Only a strictly longer match replaces the best,
		// so among equal lengths the nearest distance wins.
		for (uint32 d = 1; d <= std::min(pos, kMaxDistance); d++) {
			// Code 0x1F ends the block: a long copy of 34 bytes needs a distance from 256.
			const uint32 cap = std::min(size - pos, d < 0x100 ? kMaxLength - 1 : kMaxLength);
			uint32 n = 0;
			while (n < cap && data[pos + n] == data[pos + n - d])
				n++;
			if (n > bestLength) {
				bestLength = n;
				bestDistance = d;
			}
		}
		// A 2-byte match pays only as a one-byte short code, which needs a distance under 16.
		if (bestLength >= 3 || (bestLength == 2 && bestDistance < 16)) {
			flushLiterals(pos);
			// High nibble length + 6 and low nibble distance: length 4 at distance 3 gives 0xA3.
			// Short codes fall in 0x80-0xBF, long codes in 0x00-0x7F and raw headers in 0xC0-0xFF,
			// so the first byte tells them apart.
			if (bestDistance < 16 && bestLength <= 5)
				w.code({(uint8)(((bestLength + 6) << 4) | bestDistance)});
			else
				w.code({(uint8)(((bestDistance >> 3) & 0xE0) | (bestLength - 3)), (uint8)bestDistance});
			pos += bestLength;
			literalStart = pos;
		} else {
			// The byte stays pending from literalStart until flushLiterals writes it out.
			pos++;
		}
	}
	flushLiterals(pos);
	return w.finish();
}

// ---- The boot logo's pictures --------------------------------------------------

namespace {

const int kTileBytes = 32;
const int kPlaneCells = 64;

/** 8 × 8 tiles of 4-bit pixels, as the video chip reads them. */
class TileSet {
public:
	explicit TileSet(uint32 bytes) : _data(bytes, 0) {}
	void set(int tile, int x, int y, uint8 color) {
		// Four bytes per row, with the left pixel of each pair in the high nibble; color must fit
		// in 4 bits.
		uint8 &b = _data[tile * kTileBytes + y * 4 + x / 2];
		b = (x & 1) ? (uint8)((b & 0xF0) | color) : (uint8)((b & 0x0F) | color << 4);
	}
	std::vector<uint8> &data() { return _data; }

private:
	std::vector<uint8> _data;
};

/** One glyph of the host's small font squeezed into 8 × 8: two rows become one. */
bool glyphPixel(char c, int x, int y) {
	const byte *g = Graphics::BitmapFont(Graphics::kBuiltinFont8x16).glyph((uint8)c);
	// Bit 7 is column 0.
	return ((g[2 * y] | g[2 * y + 1]) >> (7 - x)) & 1;
}

const char kLogoWord[] = "QUARNEL";
const int kLogoFirstTile = 20;
const int kSpriteFirstTile = 4;

std::vector<uint8> makeLogoTiles() {
	TileSet t(StaticRes_SCD::kBootImageSizes[0]);
	// Tile 1: the curtain, shaded with colours 2-8 of its line; tiles 2 and 3: its upper edge.
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++) {
			t.set(1, x, y, (uint8)std::min(2 + y, 8));
			if (y >= 4)
				t.set(2, x, y, (uint8)(y - 2));
			t.set(3, x, y, (uint8)std::min(2 + y / 2 + 4, 8));
		}
	// Tiles 4-19: four 16 × 16 frames of a turning ring, column by column.
	for (int frame = 0; frame < 4; frame++) {
		// Widths 7, 5, 3 and 1, one for each frame.
		const int width = 7 - 2 * frame < 1 ? 1 : 7 - 2 * frame;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				const int dx = x - 8, dy = y - 8;
				const int rx = std::max(width, 1), ry = 7;
				const int outer = dx * dx * ry * ry + dy * dy * rx * rx;
				const int inner = dx * dx * (ry - 2) * (ry - 2) + dy * dy * std::max(rx - 2, 0) * std::max(rx - 2, 0);
				// Keeps the pixels inside the outer ellipse and, when wider than 2, outside the
				// inner one 2 smaller; the upper half gets colour 12 and the lower half colour 9.
				if (outer > rx * rx * ry * ry || (rx > 2 && inner < (rx - 2) * (rx - 2) * (ry - 2) * (ry - 2)))
					continue;
				// Frame f fills tiles 4 + 4f to 7 + 4f column by column: left top, left bottom,
				// right top, right bottom.
				const int tile = kSpriteFirstTile + frame * 4 + (x / 8) * 2 + y / 8;
				t.set(tile, x & 7, y & 7, dy < 0 ? 12 : 9);
			}
	}
	// Tiles 20 on: the logo word in letters of 2 × 2 tiles, drawn in colour 6.
	for (int letter = 0; kLogoWord[letter]; letter++)
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++)
				if (glyphPixel(kLogoWord[letter], x / 2, y / 2))
					t.set(kLogoFirstTile + letter * 4 + (x / 8) * 2 + y / 8, x & 7, y & 7, 6);
	return std::move(t.data());
}

std::vector<uint8> makeFontTiles() {
	TileSet t(StaticRes_SCD::kBootImageSizes[1]);
	// Tile c holds character 0x20 + c in colour 1, which matches the 0x20 shift of the text bytes.
	for (int c = 0; c < 96; c++)
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 8; x++)
				if (glyphPixel((char)(0x20 + c), x, y))
					t.set(c, x, y, 1);
	return std::move(t.data());
}

/** A 64 × 32 name table of big-endian entries. */
class NameTable {
public:
	NameTable() : _data(StaticRes_SCD::kBootImageSizes[2], 0) {}
	void set(int col, int row, uint16 entry) {
		// Big-endian entry at (row × 64 + col) × 2.
		_data[(row * kPlaneCells + col) * 2] = (uint8)(entry >> 8);
		_data[(row * kPlaneCells + col) * 2 + 1] = (uint8)entry;
	}
	std::vector<uint8> &data() { return _data; }

private:
	std::vector<uint8> _data;
};

std::vector<uint8> makeCurtainPlane() {
	NameTable n;
	for (int row = 0; row < 32; row++)
		for (int col = 0; col < kPlaneCells; col++)
			n.set(col, row, 0x6001);
	return std::move(n.data());
}

std::vector<uint8> makeLogoPlane() {
	NameTable n;
	const int letters = (int)strlen(kLogoWord);
	// Centred in the first 32 columns on rows 12 and 13: seven letters start at column 9. Parts
	// follow the same column-first tile order as makeLogoTiles.
	const int left = (32 - 2 * letters) / 2;
	for (int i = 0; i < letters; i++)
		for (int part = 0; part < 4; part++)
			n.set(left + 2 * i + part / 2, 12 + part % 2, (uint16)(0x2000 | (kLogoFirstTile + i * 4 + part)));
	return std::move(n.data());
}

/** The opening screen's lines; the bytes between them are not shown. */
const char kBootText[] = " PRESENTED "
                         "|"
                         "BY"
                         "THE QUARNEL ADVENTURE RUNTIMES"
                         "FOR GAMES OF THE OLDER DISCS."
                         "|"
                         "PLEASE WAIT"
                         "|"
                         "THE GAME WILL BEGIN. ";
// Keeps the text length fixed to what the header declares.
static_assert(sizeof(kBootText) - 1 == StaticRes_SCD::kBootTextLength, "text table size");

std::vector<uint8> packImage(const std::vector<uint8> &image) {
	// The unpacked size fits 16 bits, since the largest image is 4864 bytes.
	std::vector<uint8> out = {(uint8)(image.size() >> 8), (uint8)image.size()};
	const std::vector<uint8> packed = StaticRes_SCD::packSCDData(image.data(), (uint32)image.size());
	out.insert(out.end(), packed.begin(), packed.end());
	return out;
}

} // namespace

const std::vector<uint8> &StaticRes_SCD::bootSeqData(int index) {
	// A function-local static, so the data is built once, on the first call.
	static const std::array<std::vector<uint8>, kBootSeqEntries> data = [] {
		std::array<std::vector<uint8>, kBootSeqEntries> d;
		d[0] = packImage(makeLogoTiles());
		d[1] = packImage(makeFontTiles());
		d[2] = packImage(makeCurtainPlane());
		d[3] = packImage(makeLogoPlane());
		for (int i = 0; i < kBootTextLength; i++)
			d[4].push_back((uint8)(kBootText[i] - 0x20));
		return d;
	}();
	assert(index >= 0 && index < kBootSeqEntries);
	return data[index];
}

} // namespace Glimmark
