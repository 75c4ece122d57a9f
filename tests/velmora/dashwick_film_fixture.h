#ifndef TESTS_VELMORA_DASHWICK_FILM_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_FILM_FIXTURE_H

// Films of the second game built by the tests: small AVI and Bink films (the
// host's film writers), scrambled headers and both kinds of table that
// restore them, background patches, and a headless host with a game folder.

#include "backend/headless/headless_system.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"
#include "host/video_test_support.h"
#include "support/tempdir.h"

#include "velmora_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace DashwickFilms {

using Bytes = std::vector<uint8_t>;

inline const Graphics::PixelFormat &filmFormat() {
	static const Graphics::PixelFormat format(2, 5, 6, 5, 0, 11, 5, 0, 0);
	return format;
}

/** A raw AVI of `frames` frames of `width` x `height` at 10 frames a second. */
inline Bytes aviFilm(int frames, int width = 64, int height = 48, uint32_t audioRate = 0) {
	VideoTest::RawAVI film;
	film.frames = frames;
	film.width = width;
	film.height = height;
	film.rate = 10;
	film.audioRate = audioRate;
	return VideoTest::writeRawAVI(film);
}

/** The RGB565 colour of pixel (x, y) of frame n of aviFilm(). */
inline uint16 aviPixel(int n, int x, int y) {
	const uint32_t rgb = VideoTest::rawPixel(n, x, y);
	return (uint16)filmFormat().RGBToColor((uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb);
}

/** A Bink film (at least 1 KiB) of `frames` grey frames, each a shade of its own for the first 27. */
inline Bytes binkFilm(int frames, int width = 64, int height = 48, int audioTracks = 0) {
	VideoTest::BinkSpec film;
	film.width = width;
	film.height = height;
	film.rateNum = 10;
	film.frames.clear();
	for (int n = 0; n < frames; n++)
		film.frames.push_back({(uint8_t)(16 + (n * 8) % 216), 128, 128});
	film.audioTracks = audioTracks;
	Bytes out = VideoTest::writeBink(film);
	// The game's films are never below 1 KiB; bytes past the film are not read.
	if (out.size() < 1024)
		out.resize(1024, 0);
	return out;
}

inline uint16 pixelAt(const Graphics::Surface &s, int x, int y) {
	return *(const uint16 *)s.getBasePtr(x, y);
}

/** A film's header scrambled: each of its first 1024 bytes mixed with its position. */
inline Bytes scrambled(const Bytes &film) {
	Bytes out = film;
	for (size_t k = 0; k < 1024; k++)
		out[k] = (uint8_t)(film[k] * 7 + k * 13 + 5);
	return out;
}

/**
 * The indexed header table: `key`, then one name record per name, then
 * the blocks restoring `original` over `scrambledFilm` for each name
 * (every block restores the same film here).
 */
inline Bytes indexedTable(const std::vector<std::string> &names, const Bytes &original, const Bytes &scrambledFilm,
                          uint8_t key = 0x5A) {
	Bytes out;
	VideoTest::put32(out, 0x1234500u | key);
	VideoTest::put32(out, (uint32_t)names.size());
	for (const std::string &name : names) {
		uint8_t record[15] = {};
		for (size_t j = 0; j < 15; j++) {
			const uint8_t c = j < name.size() ? (uint8_t)name[j] : 0;
			record[j] = (uint8_t)(c ^ (j == 0 ? key : record[j - 1]));
		}
		out.insert(out.end(), record, record + 15);
	}
	for (size_t i = 0; i < names.size(); i++) {
		uint8_t block[2048];
		for (size_t k = 0; k < 1024; k++)
			block[k] = (uint8_t)(original[k] ^ (k == 0 ? key : block[k - 1]));
		std::copy(scrambledFilm.begin(), scrambledFilm.begin() + 1024, block + 1024);
		out.insert(out.end(), block, block + 2048);
	}
	return out;
}

/** One block of the plain table: restores `original` over `scrambledFilm` by subtraction. */
inline Bytes plainBlock(const Bytes &original, const Bytes &scrambledFilm) {
	Bytes block(2048);
	for (size_t k = 0; k < 1024; k++) {
		block[1024 + k] = scrambledFilm[k];
		block[k] = (uint8_t)(original[k] + scrambledFilm[k]);
	}
	return block;
}

/** A background patch of one run of `pixels` at (x, y). */
inline Bytes patchRun(uint16 x, uint16 y, const std::vector<uint16> &pixels) {
	Bytes out;
	VideoTest::put16(out, 1);
	VideoTest::put16(out, x);
	VideoTest::put16(out, y);
	VideoTest::put16(out, (uint32_t)pixels.size());
	for (uint16 p : pixels)
		VideoTest::put16(out, p);
	return out;
}

/**
 * The last chapter's phone call: the film "DATAVH07.001" of 161 frames and,
 * in "DATAVH07.002", the caller's three portraits, each a still of one red
 * pixel at the window's far corner and the animation `mouths`.
 */
inline void writePhoneCall(VelmoraFixtures::GameFolder &folder, const Bytes &mouths) {
	folder.write("DATAVH07.001", aviFilm(161, 8, 8));
	VelmoraFixtures::ChunkArchiveBuilder stills(40);
	for (uint portrait = 0; portrait < 3; ++portrait) {
		stills.chunk(2 * portrait, patchRun(287, 287, {0xF800}));
		stills.chunk(2 * portrait + 1, mouths);
	}
	folder.write("DATAVH07.002", stills.build());
}

/** A headless host (films read its clock) with a game folder the files are found in. */
class FilmFixture : public ::testing::Test {
protected:
	void SetUp() override {
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
		folder = std::make_unique<VelmoraFixtures::GameFolder>();
	}
	void TearDown() override {
		folder.reset();
		delete g_system;
		g_system = nullptr;
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
	std::unique_ptr<VelmoraFixtures::GameFolder> folder;
};

} // namespace DashwickFilms

#endif
