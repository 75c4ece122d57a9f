#ifndef TESTS_VELMORA_DASHWICK_INTERFACE_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_INTERFACE_FIXTURE_H

// The interface's images and portraits, in "RESOURCE.000" for the full game
// and as the room demo's loose files. Every picture is easy to recognise:
//  - cursor sheets: cell c is grey level c % 30 + 1 (each RGB565 field), its
//    top-left 10 x 10 pixels the key colour;
//  - icon strips: icon i (1-based) is the value kIconBase + i;
//  - button frame k of the bag, resume and options strips is their base + k;
//  - the panel background, the panel window and the corner image are solid;
//  - portrait frame f is one pixel kPortraitBase + f at (0, 0), idle frame f
//    one pixel kIdleBase + f at (1, 0).

#include "velmora_fixtures.h"
#include "dashwick_font_fixture.h"

#include "common/endian.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DashwickInterfaceFixture {

using VelmoraFixtures::Bytes;

const uint16 kCursorKey = 0xF81F;
const uint16 kIconBase = 0x1000;
const uint16 kBagBase = 0x2000;
const uint16 kResumeBase = 0x3000;
const uint16 kOptionsBase = 0x5000;
const uint16 kPanelColor = 0x4208;
const uint16 kWindowColor = 0x39E7;
const uint16 kCornerColor = 0x07E0;
const uint16 kPortraitBase = 0x6000;
const uint16 kIdleBase = 0x7000;

/** The grey of cursor cell `cell`. */
inline uint16 cursorGrey(uint cell) {
	return (uint16)(0x0821 * (cell % 30 + 1));
}

inline Bytes picture(int width, int height, uint16 (*pixel)(int x, int y)) {
	Bytes out((size_t)width * height * 2);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x)
			WRITE_LE_UINT16(out.data() + ((size_t)y * width + x) * 2, pixel(x, y));
	}
	return out;
}

inline Bytes solid(int width, int height, uint16 color) {
	Bytes out((size_t)width * height * 2);
	for (size_t i = 0; i < out.size(); i += 2)
		WRITE_LE_UINT16(&out[i], color);
	return out;
}

inline uint16 cursorPixel(int x, int y) {
	if (x % 60 < 10 && y % 60 < 10)
		return kCursorKey;
	return cursorGrey((uint)(y / 60 * 15 + x / 60));
}

inline uint16 iconPixel(int, int y) {
	return (uint16)(kIconBase + y / 80 + 1);
}

template<uint16 Base>
inline uint16 buttonPixel(int x, int) {
	return (uint16)(Base + x / 100);
}

/** A frame animation whose frame f is one pixel base + f at (x, 0). */
inline Bytes portrait(uint frames, uint16 base, uint16 x) {
	Bytes table(frames * 14, 0), runs;
	for (uint f = 0; f < frames; ++f) {
		WRITE_LE_UINT32(&table[f * 14], (uint32)runs.size());
		WRITE_LE_UINT16(&table[f * 14 + 12], 1);
		const size_t at = runs.size();
		runs.resize(at + 7);
		WRITE_LE_UINT16(&runs[at], x);
		WRITE_LE_UINT16(&runs[at + 2], 0);
		runs[at + 4] = 1;
		WRITE_LE_UINT16(&runs[at + 5], (uint16)(base + f));
	}
	table.insert(table.end(), runs.begin(), runs.end());
	return table;
}

inline Bytes fontPart(bool table, uint glyphs) {
	const DashwickFontFixture::FontData data = DashwickFontFixture::fontData(glyphs);
	const Common::Array<byte> &part = table ? data.table : data.bitmap;
	return Bytes(part.begin(), part.end());
}

/** Every interface chunk of "RESOURCE.000", the font's included. */
inline const std::map<uint, Bytes> &globalChunks() {
	static const std::map<uint, Bytes> chunks = [] {
		static const int kIconHeights[6] = {1840, 2079, 3360, 3760, 1360, 1920};
		std::map<uint, Bytes> c;
		for (uint chapter = 1; chapter <= 6; ++chapter) {
			c[111 + chapter] = picture(904, chapter <= 4 ? 540 : 480, cursorPixel);
			c[118 + chapter] = picture(80, kIconHeights[chapter - 1], iconPixel);
		}
		c[118] = solid(48, 48, kCornerColor);
		c[125] = fontPart(false, 119);
		c[126] = fontPart(true, 119);
		c[127] = picture(700, 74, buttonPixel<kBagBase>);
		c[129] = picture(700, 74, buttonPixel<kResumeBase>);
		c[128] = picture(700, 74, buttonPixel<kOptionsBase>);
		c[131] = solid(1024, 600, kPanelColor);
		c[133] = solid(768, 576, kWindowColor);
		for (uint chunk = 135; chunk <= 138; ++chunk)
			c[chunk] = portrait(104, kPortraitBase, 0);
		for (uint chunk = 139; chunk <= 142; ++chunk)
			c[chunk] = portrait(32, kIdleBase, 1);
		return c;
	}();
	return chunks;
}

/** The room demo's loose files. */
inline const std::vector<std::pair<std::string, Bytes>> &roomDemoFiles() {
	static const std::vector<std::pair<std::string, Bytes>> files = {
	    {"raton10.spf", picture(904, 360, cursorPixel)},
	    {"Vadiv.spf", solid(48, 48, kCornerColor)},
	    {"RESOURCE.OBD", picture(80, 2079, iconPixel)},
	    {"bolsa3.fnd", picture(700, 74, buttonPixel<kBagBase>)},
	    {"jugar_izq.fnd", picture(700, 74, buttonPixel<kResumeBase>)},
	    {"opcion2.fnd", picture(700, 74, buttonPixel<kOptionsBase>)},
	    {"invent7.fnd", solid(1024, 600, kPanelColor)},
	    {"inv_obt.fnd", solid(768, 576, kWindowColor)},
	    {"ovalo1.tct", portrait(33, kPortraitBase, 0)},
	    {"ov1golpe.tct", portrait(15, kIdleBase, 1)},
	    {"TEMP_LET.SVG", fontPart(false, 117)},
	    {"TEMP_LET.VAL", fontPart(true, 117)},
	};
	return files;
}

/** Writes the room demo's loose files. */
inline void writeRoomDemoFiles(VelmoraFixtures::GameFolder &folder) {
	for (const auto &file : roomDemoFiles())
		folder.write(file.first, file.second);
}

/** A "RESOURCE.000" of the second game's layout with `chunks`. */
inline Bytes globalFile(const std::map<uint, const Bytes *> &chunks) {
	size_t total = 4010;
	for (const auto &c : chunks)
		total += c.second->size();
	Bytes f(4010, 0);
	f.reserve(total);
	WRITE_LE_UINT32(&f[10], 4010);
	for (const auto &c : chunks) {
		WRITE_LE_UINT32(&f[10 + 4 * c.first], (uint32)f.size());
		WRITE_LE_UINT32(&f[2010 + 4 * c.first], (uint32)c.second->size());
		f.insert(f.end(), c.second->begin(), c.second->end());
	}
	return f;
}

} // namespace DashwickInterfaceFixture

#endif
