#ifndef TESTS_VELMORA_DASHWICK_PRESENTATION_FIXTURES_H
#define TESTS_VELMORA_DASHWICK_PRESENTATION_FIXTURES_H

// Game files of the second game's presentations, built by the tests: the
// logo, the narrator, the city and the titles, the narrator's and the
// opening's texts, and the opening's films (1000 frames a second, so that
// frame n is due at n ms).

#include "dashwick_film_fixture.h"
#include "dashwick_fixtures.h"
#include "text_fixtures.h"

#include "common/endian.h"

#include <map>
#include <string>
#include <vector>

namespace DashwickPresentationFixtures {

using Bytes = std::vector<uint8_t>;
using DashwickFixtures::AnimationRun;

/** An animation of `frames` frames; frame f is one pixel of `colour` at (f, 0) when `colour` is not 0. */
inline Bytes markedAnimation(uint frames, uint16 colour = 0) {
	std::vector<std::vector<AnimationRun>> all(frames);
	if (colour)
		for (uint f = 0; f < frames; f++)
			all[f] = {{(uint16)f, 0, {colour}}};
	return DashwickFixtures::animation(all);
}

/** A picture of `width` x `height` RGB565 pixels, all `colour`. */
inline Bytes picture(int width, int height, uint16 colour) {
	Bytes out((size_t)width * height * 2);
	for (size_t i = 0; i < out.size(); i += 2) {
		out[i] = (uint8_t)colour;
		out[i + 1] = (uint8_t)(colour >> 8);
	}
	return out;
}

/** "RESOURCE.000" of the second game with the given chunks. */
inline Bytes globalFile(const std::map<uint, Bytes> &chunks) {
	Bytes f(4010, 0);
	WRITE_LE_UINT32(&f[10], 4010);
	for (const auto &c : chunks) {
		WRITE_LE_UINT32(&f[10 + 4 * c.first], (uint32)f.size());
		WRITE_LE_UINT32(&f[2010 + 4 * c.first], (uint32)c.second.size());
		f.insert(f.end(), c.second.begin(), c.second.end());
	}
	return f;
}

/** "RESOURCE.A02": the logo's three animations and, when given, the card patch. */
inline void writeLogo(VelmoraFixtures::GameFolder &folder, const Bytes &card = Bytes()) {
	VelmoraFixtures::ChunkArchiveBuilder archive(40);
	archive.chunk(0, markedAnimation(175)).chunk(1, markedAnimation(48)).chunk(2, markedAnimation(48));
	if (!card.empty())
		archive.chunk(3, card);
	folder.write("RESOURCE.A02", archive.build());
}

/** The line's text in the texts below. */
inline std::string lineText(uint32 group, uint32 line, uint32 record = 0) {
	return "Line " + std::to_string(group) + "/" + std::to_string(line) + (record ? "+" + std::to_string(record) : "");
}

/**
 * A stage whose cues (group, line) for every group of `lines` (group ->
 * line count) each cover one record (two for `twoRecords`), with speech
 * samples from 100 on.
 */
inline void addStage(TextFixtures::StageTextFileBuilder &builder, uint32 stage,
                     const std::map<uint32, uint32> &lines, std::pair<uint32, uint32> twoRecords = {99, 99}) {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> large;
	for (const auto &group : lines) {
		for (uint32 line = 0; line < group.second; line++) {
			const uint8 count = std::make_pair(group.first, line) == twoRecords ? 2 : 1;
			cues[{group.first, line}] = TextFixtures::Cue{(uint16)(500 + large.size()), count,
			                                              (uint16)(100 + large.size())};
			for (uint32 r = 0; r < count; r++)
				large.push_back(lineText(group.first, line, r));
		}
	}
	builder.stage(stage, cues, {"-"}, large);
}

/** "RESOURCE.003" with the given stages (stage -> group -> line count). */
inline Bytes stageFile(const std::map<uint32, std::map<uint32, uint32>> &stages) {
	TextFixtures::StageTextFileBuilder builder;
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	for (const auto &stage : stages)
		addStage(builder, stage.first, stage.second);
	return builder.build();
}

/** "RESOURCE.003" with the narrator's stage 100, the opening's stage 201 and rooms' stages of one line. */
inline Bytes narratorTexts(std::pair<uint32, uint32> twoRecords = {99, 99}, const std::vector<uint32> &rooms = {}) {
	TextFixtures::StageTextFileBuilder builder;
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	addStage(builder, 100, {{0, 10}, {1, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 4}, {6, 3}, {7, 2}, {8, 4}, {9, 2}, {10, 8}},
	         twoRecords);
	addStage(builder, 201, {{1, 7}});
	for (uint32 room : rooms)
		builder.stage(room, {{{40, 0}, TextFixtures::Cue{500, 1, 0}}}, {"-"}, {"Room line"});
	return builder.build();
}

/** The narrator's backdrop colour and the colour of title patch n's pixel. */
const uint16 kBackdrop = 0x8410;
inline uint16 titleColour(uint chapter) { return (uint16)(0xF800 + chapter); }

/** "RESOURCE.A00": the narrator's animations, backdrop and the chapter title patches. */
inline void writeNarrator(VelmoraFixtures::GameFolder &folder) {
	VelmoraFixtures::ChunkArchiveBuilder archive(40);
	const uint frames[6] = {178, 35, 7, 35, 35, 35};
	for (uint i = 0; i < 6; i++)
		archive.chunk(i, markedAnimation(frames[i], (uint16)(0x1000 * (i + 1))));
	archive.chunk(6, picture(1024, 600, kBackdrop));
	for (uint c = 1; c <= 6; c++)
		archive.chunk(6 + c, DashwickFilms::patchRun(500, 300, {titleColour(c)}));
	folder.write("RESOURCE.A00", archive.build());
}

inline uint16 photoColour(uint n) { return (uint16)((n * 2) << 11 | (n * 4) << 5 | (31 - n)); }

/** "RESOURCE.B01": the city, its layers and title, the titles, the photos and their strips. */
inline void writeCity(VelmoraFixtures::GameFolder &folder) {
	VelmoraFixtures::ChunkArchiveBuilder archive(40);
	archive.chunk(0, picture(1592, 600, 0x4208)).chunk(1, markedAnimation(213));
	for (uint i = 2; i <= 4; i++)
		archive.chunk(i, DashwickFilms::patchRun(0, 0, {0xFFFF}));
	for (uint i : {5u, 6u, 8u, 9u})
		archive.chunk(i, markedAnimation(75));
	archive.chunk(7, DashwickFilms::patchRun(879, 548, {0x07E0, 0x07E0}));
	for (uint n = 0; n < 16; n++)
		archive.chunk(10 + n, picture(282, 188, photoColour(n)));
	for (uint n = 0; n < 12; n++)
		archive.chunk(26 + n, markedAnimation(12));
	folder.write("RESOURCE.B01", archive.build());
}

/** A Bink film of `frames` frames at 1000 frames a second. */
inline Bytes fastFilm(int frames) {
	VideoTest::BinkSpec film;
	film.width = 32;
	film.height = 16;
	film.rateNum = 1000;
	film.frames.assign((size_t)frames, VideoTest::BinkFill{100, 128, 128});
	Bytes out = VideoTest::writeBink(film);
	if (out.size() < 1024)
		out.resize(1024, 0);
	return out;
}

/** Everything the whole opening reads. */
inline void writeOpening(VelmoraFixtures::GameFolder &folder, std::pair<uint32, uint32> twoRecords = {99, 99}) {
	writeNarrator(folder);
	writeCity(folder);
	folder.write("RESOURCE.003", narratorTexts(twoRecords));
	folder.write("DATAVA02.001", fastFilm(701));
	folder.write("DATAVB04.001", fastFilm(313));
	folder.write("DATAVA01.001", fastFilm(88));
	folder.write("DATAVB08.001", fastFilm(2928));
	folder.write("DATAVB08.000", fastFilm(36));
}

} // namespace DashwickPresentationFixtures

#endif
