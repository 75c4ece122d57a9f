#ifndef TESTS_VELMORA_FONT_FIXTURE_H
#define TESTS_VELMORA_FONT_FIXTURE_H

// Builders for the game font's data: the glyph entries of RESOURCE.000 and
// 32-bit PE executables that hold a character map at a virtual address.
// Shared by the font, speech overlay and fuzz-seed tests.

#include "velmora_fixtures.h"

#include <cstring>
#include <string>
#include <vector>

namespace FontFixture {

using VelmoraFixtures::Bytes;

/** One glyph: its rows of width pixels (values 0..3), top to bottom. */
struct Glyph {
	uint8 top = 0;
	uint8 height = 0;
	uint8 width = 0;
	Bytes pixels; // height x width
	/** When set, written as the descriptor's pixel offset instead of the glyph's real one. */
	int32 offsetOverride = -1;
};

/** A solid glyph of ink 1 with a shadow (value 2) in its last column. */
inline Glyph solidGlyph(uint8 width, uint8 height, uint8 top = 0) {
	Glyph g{top, height, width, Bytes((size_t)width * height, 1), -1};
	for (uint8 r = 0; r < height; r++)
		g.pixels[(size_t)r * width + width - 1] = 2;
	return g;
}

/** Entry 44: the pixels of every glyph back to back; entry 45: their 5-byte descriptors. */
inline VelmoraFixtures::Resource000Builder fontResource(const std::vector<Glyph> &glyphs) {
	Bytes pixels, descriptors;
	for (const Glyph &g : glyphs) {
		VelmoraFixtures::putUint16LE(descriptors, (uint16)(g.offsetOverride >= 0 ? g.offsetOverride : pixels.size()));
		descriptors.push_back(g.top);
		descriptors.push_back(g.height);
		descriptors.push_back(g.width);
		pixels.insert(pixels.end(), g.pixels.begin(), g.pixels.end());
	}
	VelmoraFixtures::Resource000Builder builder;
	builder.entry(44, pixels).entry(45, descriptors);
	return builder;
}

/** 0x65 glyphs (every glyph the built-in map names), each 10 wide (advance 8) and 20 high. */
inline std::vector<Glyph> uniformGlyphs() {
	return std::vector<Glyph>(0x65, solidGlyph(10, 20));
}

struct PeSection {
	uint32 virtualAddress;
	uint32 virtualSize;
	uint32 rawSize;
	/** 0: placed after the headers by the builder; otherwise written as given (data is then not stored). */
	uint32 rawPointer = 0;
	Bytes data;
};

/**
 * A 32-bit PE image: DOS header, "PE\0\0", file header, a 224-byte optional
 * header with magic 0x10B and `imageBase`, the section table, then each
 * section's data (sections with their own raw pointer store none).
 */
inline Bytes buildPe32(uint32 imageBase, const std::vector<PeSection> &sections) {
	Bytes b(0x40, 0);
	b[0] = 'M';
	b[1] = 'Z';
	VelmoraFixtures::setUint32LE(b, 0x3C, 0x40);
	const Bytes signature = {'P', 'E', 0, 0};
	b.insert(b.end(), signature.begin(), signature.end());
	VelmoraFixtures::putUint16LE(b, 0x14C);
	VelmoraFixtures::putUint16LE(b, (uint16)sections.size());
	for (int i = 0; i < 12; i++)
		b.push_back(0);
	VelmoraFixtures::putUint16LE(b, 224);
	VelmoraFixtures::putUint16LE(b, 0x0102);
	const size_t optional = b.size();
	b.resize(optional + 224, 0);
	b[optional] = 0x0B;
	b[optional + 1] = 0x01;
	VelmoraFixtures::setUint32LE(b, optional + 28, imageBase);

	const size_t table = b.size();
	b.resize(table + 40 * sections.size(), 0);
	for (size_t i = 0; i < sections.size(); i++) {
		const PeSection &s = sections[i];
		uint32 rawPointer = s.rawPointer;
		if (rawPointer == 0) {
			rawPointer = (uint32)b.size();
			b.insert(b.end(), s.data.begin(), s.data.end());
		}
		const size_t h = table + 40 * i;
		std::memcpy(b.data() + h, ".data", 5);
		VelmoraFixtures::setUint32LE(b, h + 8, s.virtualSize);
		VelmoraFixtures::setUint32LE(b, h + 12, s.virtualAddress);
		VelmoraFixtures::setUint32LE(b, h + 16, s.rawSize);
		VelmoraFixtures::setUint32LE(b, h + 20, rawPointer);
	}
	return b;
}

/** A section of `size` bytes at RVA `rva` holding `map` at `mapRva`. */
inline PeSection sectionWithMap(uint32 rva, uint32 size, uint32 mapRva, const Bytes &map) {
	PeSection s{rva, size, size, 0, Bytes(size, 0xCC)};
	std::memcpy(s.data.data() + (mapRva - rva), map.data(), map.size());
	return s;
}

/** The built-in map with one change, so tests can tell which map was taken. */
inline Bytes markedMap(const byte *builtin, byte code, byte glyph) {
	Bytes map(builtin, builtin + 256);
	map[code] = glyph;
	return map;
}

/** The font fuzzer's input: the executable's length (uint32 LE), the executable, then RESOURCE.000. */
inline Bytes fuzzInput(const Bytes &exe, const Bytes &resource000) {
	Bytes b;
	VelmoraFixtures::putUint32LE(b, (uint32)exe.size());
	b.insert(b.end(), exe.begin(), exe.end());
	b.insert(b.end(), resource000.begin(), resource000.end());
	return b;
}

} // namespace FontFixture

#endif
