#ifndef TESTS_VELMORA_DASHWICK_SHACK_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_SHACK_FIXTURE_H

// The shack's game files built by the tests: its archive with every chunk
// the scene loads, its stage rows, the interrogation's archive and rows, and
// the two films.

#include "common/endian.h"

#include "dashwick_film_fixture.h"
#include "dashwick_fixtures.h"
#include "text_fixtures.h"

#include <map>
#include <string>
#include <vector>

namespace DashwickShack {

using DashwickFixtures::Bytes;

/** Floor below this room row; hotspot regions are squares above it. */
const int kFloorTop = 370;
const uint8 kFloorRegion = 100;

/** The room x of the middle of region r's square (regions 1..21). */
inline int regionX(int r) {
	return 30 + 60 * r;
}
const int kRegionY = 130;

/** A patch of one run of `length` pixels of colour `colour` at (x, y). */
inline Bytes patch(uint16 x, uint16 y, uint16 colour, uint16 length = 1) {
	Bytes out(8 + 2 * length, 0);
	WRITE_LE_UINT16(&out[0], 1);
	WRITE_LE_UINT16(&out[2], x);
	WRITE_LE_UINT16(&out[4], y);
	WRITE_LE_UINT16(&out[6], length);
	for (uint16 i = 0; i < length; ++i)
		WRITE_LE_UINT16(&out[8 + 2 * i], colour);
	return out;
}

/** Frame animation data of `count` empty frames. */
inline constexpr auto &frames = DashwickFixtures::emptyAnimation;

/** The colour patch chunk `c` paints at (c, 590). */
inline uint16 patchColour(uint c) {
	return (uint16)(0xF800 | c);
}

/**
 * "RESOURCE.E03": floor below row 370 (surface 3), region r a square at
 * regionX(r), each patch a dot of its own; `replaced` chunks swapped in.
 */
inline Bytes archive(const std::map<uint, Bytes> &replaced = {}) {
	DashwickFixtures::RegionMap map(1376, 600, 0);
	DashwickFixtures::RegionTable table;
	map.fill(0, kFloorTop, 1376, 600, kFloorRegion);
	table.region(kFloorRegion, 1, 0, 1, 3);
	for (int r = 1; r <= 21; ++r) {
		map.fill(regionX(r) - 15, kRegionY - 15, regionX(r) + 15, kRegionY + 15, (byte)r);
		table.region((byte)r, 0, (byte)r);
	}
	std::vector<Bytes> chunks(50);
	chunks[0] = DashwickFixtures::roomPicture(1376, 600);
	chunks[1] = map.runs();
	chunks[2] = table.bytes;
	chunks[3] = Bytes{0};
	chunks[4] = Bytes(1376 * 600 * 2, 0x22);
	for (uint c : {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27})
		chunks[c] = patch((uint16)c, 590, patchColour(c));
	const std::pair<uint, uint> animations[] = {{14, 2},  {22, 19}, {31, 69}, {32, 43}, {33, 97}, {34, 32},
	                                            {35, 37}, {36, 47}, {37, 26}, {38, 26}, {39, 59}, {40, 59},
	                                            {41, 83}, {42, 18}, {43, 33}, {44, 5},  {45, 33}, {46, 5},
	                                            {47, 20}};
	for (const auto &a : animations)
		chunks[a.first] = frames(a.second);
	for (const auto &r : replaced)
		chunks[r.first] = r.second;
	return VelmoraFixtures::buildChunkArchive(chunks, 50);
}

/** The subtitle of stage line (text, variant). */
inline std::string stageLine(uint32 text, uint32 variant) {
	return "Shack " + std::to_string(text) + "/" + std::to_string(variant);
}

/** The subtitle of the interrogation's record `record`. */
inline std::string interrogationLine(uint32 record) {
	return "Asked " + std::to_string(record);
}

/**
 * "RESOURCE.003": static remarks 1..30 (variants 0..5, one row each, then a
 * spare row), stage 503 with one row per (text 0..42, variant 0..6), or
 * `cues` and `rows` instead, and the interrogation's stage 504.
 */
inline Bytes texts(const std::map<std::pair<uint32, uint32>, TextFixtures::Cue> &cues = {},
                   const std::vector<std::string> &rows = {}) {
	TextFixtures::StageTextFileBuilder builder;
	DashwickFixtures::addStaticRemarks(builder, 30, 6, {}, true);
	DashwickFixtures::StageRows stage{cues, rows};
	if (cues.empty()) {
		for (uint32 text = 0; text <= 42; ++text) {
			for (uint32 variant = 0; variant <= 6; ++variant)
				stage.add(text, variant, stageLine(text, variant));
		}
	}
	stage.addTo(builder, 503);

	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> asked;
	std::vector<std::string> askedRows;
	for (uint32 group = 0; group < 3; ++group) {
		for (uint32 line = 0; line < 4; ++line) {
			asked[{group, line}] = TextFixtures::Cue{(uint16)(500 + askedRows.size()), 1, (uint16)(100 + askedRows.size())};
			askedRows.push_back(interrogationLine(500 + (uint32)askedRows.size()));
		}
	}
	builder.stage(504, asked, {"-"}, askedRows);
	return builder.build();
}

/** "RESOURCE.E04": the interrogation's backdrop and its three figures. */
inline Bytes interrogationArchive() {
	return VelmoraFixtures::buildChunkArchive({Bytes(1024 * 600 * 2, 0x11), frames(80), frames(53), frames(33)});
}

/** Writes every file the shack reads. */
inline void writeShack(VelmoraFixtures::GameFolder &folder) {
	DashwickFixtures::writeHero(folder);
	folder.write("RESOURCE.E03", archive());
	folder.write("RESOURCE.E04", interrogationArchive());
	folder.write("RESOURCE.003", texts());
	folder.write("DATAVE03.001", DashwickFilms::aviFilm(12));
	folder.write("DATAVE01.001", DashwickFilms::aviFilm(6));
}

} // namespace DashwickShack

#endif
