#ifndef BENCH_VELMORA_DASHWICK_BENCH_H
#define BENCH_VELMORA_DASHWICK_BENCH_H

// What the second game's scene benchmarks share: a headless 1024 x 768
// RGB565 host for the length of one benchmark, a temporary game folder that
// the search path sees, and the pieces of game files they write there: chunk
// archives, room pictures and masks, animations, and a stage text file with
// empty stages. The tiny hero comes from the tests.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/fs.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "../../tests/velmora/dashwick_hero_fixture.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace DashwickBench {

using Bytes = std::vector<byte>;

inline void put16(Bytes &out, size_t at, uint32 v) {
	out[at] = (byte)v;
	out[at + 1] = (byte)(v >> 8);
}

inline void put32(Bytes &out, size_t at, uint32 v) {
	put16(out, at, v & 0xFFFF);
	put16(out, at + 2, v >> 16);
}

/** A 40-chunk archive: offsets, sizes, then the chunks. */
inline Bytes chunkArchive(const std::vector<Bytes> &chunks) {
	Bytes out(320, 0);
	for (size_t i = 0; i < chunks.size(); ++i) {
		put32(out, 4 * i, (uint32)out.size());
		put32(out, 160 + 4 * i, (uint32)chunks[i].size());
		out.insert(out.end(), chunks[i].begin(), chunks[i].end());
	}
	return out;
}

/** A room picture of `width` x `height` RGB565 pixels in a running pattern. */
inline Bytes roomPicture(int width, int height) {
	Bytes picture((size_t)width * height * 2);
	for (size_t i = 0; i < picture.size(); ++i)
		picture[i] = (byte)(i * 13);
	return picture;
}

/**
 * `frames` frames of `rows` runs of `length` pixels from (x, y), each frame
 * its own colour; with `drift` the sprite moves that many pixels right a
 * frame, back every 16 frames.
 */
inline Bytes animation(uint frames, int x, int y, uint rows, uint length, int drift = 0) {
	Bytes table(frames * 14, 0), data;
	for (uint f = 0; f < frames; ++f) {
		put32(table, f * 14, (uint32)data.size());
		put16(table, f * 14 + 12, rows);
		for (uint r = 0; r < rows; ++r) {
			const size_t at = data.size();
			data.resize(at + 5 + 2 * length);
			put16(data, at, (uint32)(x + drift * (int)(f % 16)));
			put16(data, at + 2, (uint32)(y + (int)r));
			data[at + 4] = (byte)length;
			for (uint i = 0; i < length; ++i)
				put16(data, at + 5 + 2 * i, 0x1000 + f * 7 + i);
		}
	}
	table.insert(table.end(), data.begin(), data.end());
	return table;
}

/** A background patch of one row of `length` pixels of `fill` at (x, y). */
inline Bytes patch(int x, int y, uint length, byte fill = 0) {
	Bytes out(8 + 2 * length, fill);
	put16(out, 0, 1);
	put16(out, 2, (uint32)x);
	put16(out, 4, (uint32)y);
	put16(out, 6, length);
	return out;
}

/** Mask runs of `count` pixels of `region`. */
inline void maskRun(Bytes &runs, byte region, uint32 count) {
	while (count) {
		const uint32 n = count > 0xFFFF ? 0xFFFF : count;
		runs.push_back(region);
		runs.push_back((byte)n);
		runs.push_back((byte)(n >> 8));
		count -= n;
	}
}

/** "RESOURCE.003" with empty static sections and the empty text stages given. */
inline Bytes stageTexts(std::initializer_list<uint32> stages) {
	const size_t header = 4405 + 2 * 20003;
	Bytes out(header + 100003, 0);
	put32(out, 321, (uint32)header); // static rows: none
	for (uint32 stage : stages)
		put32(out, 321 + 4 * stage, (uint32)header);
	return out;
}

/** The headless host of one benchmark, installed as g_system while it lives. */
class Host {
public:
	Host() : _system(new HeadlessSystem()) {
		g_system = _system;
		_system->initBackend();
		const Graphics::PixelFormat rgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
		_system->initSize(1024, 768, &rgb565);
	}
	~Host() {
		delete _system;
		g_system = nullptr;
	}
	Host(const Host &) = delete;
	Host &operator=(const Host &) = delete;

	/** Copies a drawn scene picture to the host screen and shows it. */
	void present(Graphics::ManagedSurface &screen) {
		_system->copyRectToScreen(screen.getPixels(), screen.pitch, 0, 0, screen.w, screen.h);
		_system->updateScreen();
	}

private:
	HeadlessSystem *_system;
};

/** A temporary folder on the search path, removed with its files. */
class GameFolder {
public:
	explicit GameFolder(const char *name) : _name(name) {
		_dir = std::filesystem::temp_directory_path() / (_name + "-" + std::to_string(getpid()));
		std::filesystem::create_directories(_dir);
		SearchMan.add(_name.c_str(), new Common::FSDirectory(Common::Path(_dir.string().c_str())), 100, true);
	}
	~GameFolder() {
		SearchMan.remove(_name.c_str());
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}
	GameFolder(const GameFolder &) = delete;
	GameFolder &operator=(const GameFolder &) = delete;

	void write(const std::string &file, const Bytes &bytes) {
		std::ofstream((_dir / file).string(), std::ios::binary)
		    .write((const char *)bytes.data(), (std::streamsize)bytes.size());
	}

private:
	std::string _name;
	std::filesystem::path _dir;
};

/** The files given, and the hero in "RESOURCE.000" and in his own files, in a game folder. */
class GameFiles : public GameFolder {
public:
	explicit GameFiles(const std::vector<std::pair<std::string, Bytes>> &files) : GameFolder("dashwick-bench") {
		for (const auto &f : files)
			write(f.first, f.second);
		write("RESOURCE.000", DashwickHero::globalFileWithHero({10, 27, 44, 61, 78, 95}));
		for (const char *part : {"spi", "spd"}) {
			for (const auto &f : DashwickHero::heroFiles(part))
				write(f.first, f.second);
		}
	}
};

} // namespace DashwickBench

#endif
