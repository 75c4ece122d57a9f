#ifndef BENCH_VELMORA_DASHWICK_BENCH_FILES_H
#define BENCH_VELMORA_DASHWICK_BENCH_FILES_H

// Game files of the second game for benchmarks, written to a temporary folder
// that SearchMan serves while alive: chunk archives, a stage text file with
// one empty stage, and the tiny hero the tests build.

#include "common/archive.h"
#include "common/fs.h"
#include "common/types.h"

// The tiny hero the tests build.
#include "../../tests/velmora/dashwick_hero_fixture.h"

#include <filesystem>
#include <fstream>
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

/** `frames` frames of `rows` runs of `length` pixels from (x, y), each frame its own colour. */
inline Bytes animation(uint frames, int x, int y, uint rows, uint length) {
	Bytes table(frames * 14, 0), data;
	for (uint f = 0; f < frames; ++f) {
		put32(table, f * 14, (uint32)data.size());
		put16(table, f * 14 + 12, rows);
		for (uint r = 0; r < rows; ++r) {
			const size_t at = data.size();
			data.resize(at + 5 + 2 * length);
			put16(data, at, (uint32)x);
			put16(data, at + 2, (uint32)(y + (int)r));
			data[at + 4] = (byte)length;
			for (uint i = 0; i < length; ++i)
				put16(data, at + 5 + 2 * i, 0x1000 + f * 7 + i);
		}
	}
	table.insert(table.end(), data.begin(), data.end());
	return table;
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

/** "RESOURCE.003" with empty static sections and the empty text stage `stage`. */
inline Bytes stageTexts(uint32 stage) {
	const size_t header = 4405 + 2 * 20003;
	Bytes out(header + 100003, 0);
	put32(out, 321, (uint32)header); // static rows: none
	put32(out, 321 + 4 * stage, (uint32)header);
	return out;
}

/** The files given, and the hero in "RESOURCE.000" and in his own files, served while alive. */
class GameFiles {
public:
	explicit GameFiles(const std::vector<std::pair<std::string, Bytes>> &files) {
		_dir = std::filesystem::temp_directory_path() / ("dashwick-bench-" + std::to_string(getpid()));
		std::filesystem::create_directories(_dir);
		for (const auto &f : files)
			write(f.first, f.second);
		write("RESOURCE.000", DashwickHero::globalFileWithHero({10, 27, 44, 61, 78, 95}));
		for (const char *part : {"spi", "spd"}) {
			for (const auto &f : DashwickHero::heroFiles(part))
				write(f.first, f.second);
		}
		SearchMan.add("dashwick-bench", new Common::FSDirectory(Common::Path(_dir.string().c_str())), 100, true);
	}
	~GameFiles() {
		SearchMan.remove("dashwick-bench");
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}
	GameFiles(const GameFiles &) = delete;
	GameFiles &operator=(const GameFiles &) = delete;

private:
	void write(const std::string &name, const Bytes &bytes) {
		std::ofstream((_dir / name).string(), std::ios::binary)
		    .write((const char *)bytes.data(), (std::streamsize)bytes.size());
	}
	std::filesystem::path _dir;
};

} // namespace DashwickBench

#endif
