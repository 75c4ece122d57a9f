#ifndef TESTS_VELMORA_DASHWICK_HERO_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_HERO_FIXTURE_H

// A tiny hero of the second game: every body frame covers the canvas square
// (100, 100)-(150, 150) and holds one colour run of two pixels at
// (100 + frame, 120 + facing) with value facing x 19 + frame + 1, a coverage
// run without data there and a one-pixel shadow run of 7. Head frame h of
// every bank is one colour pixel h + 1 at (10, 5 + h) with a coverage run
// without data.

#include "common/endian.h"
#include "common/types.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DashwickHero {

using Bytes = std::vector<byte>;

struct Run {
	uint16 x, y;
	Bytes data;     // colour run or a run with data
	uint16 fill = 0; // length of a run without data
};

inline void putRun(Bytes &out, const Run &r, bool colour) {
	const size_t at = out.size();
	out.resize(at + (colour ? 6 : 7));
	WRITE_LE_UINT16(&out[at], r.x);
	WRITE_LE_UINT16(&out[at + 2], r.y);
	if (colour) {
		WRITE_LE_UINT16(&out[at + 4], (uint16)r.data.size());
	} else {
		out[at + 4] = r.data.empty() ? 0 : 1;
		WRITE_LE_UINT16(&out[at + 5], r.data.empty() ? r.fill : (uint16)r.data.size());
	}
	out.insert(out.end(), r.data.begin(), r.data.end());
}

/** A frame: its entry goes to index[entry], its runs to the end of `bank`. */
inline void putFrame(Bytes &index, uint entry, Bytes &bank, const std::vector<Run> &colour,
                     const std::vector<Run> &coverage, const std::vector<Run> &shadow, uint32 fromAnchorX = 68,
                     uint32 fromAnchorY = 334, uint32 width = 50, uint32 height = 50) {
	if (index.size() < (entry + 1) * 32)
		index.resize((entry + 1) * 32);
	byte *e = &index[entry * 32];
	const uint32 fields[8] = {(uint32)bank.size(), (uint32)colour.size(), (uint32)shadow.size(), (uint32)coverage.size(),
	                          fromAnchorX, fromAnchorY, width, height};
	for (int i = 0; i < 8; ++i)
		WRITE_LE_UINT32(e + 4 * i, fields[i]);
	for (const Run &r : colour)
		putRun(bank, r, true);
	for (const Run &r : coverage)
		putRun(bank, r, false);
	for (const Run &r : shadow)
		putRun(bank, r, false);
}

inline void bodyFrame(Bytes &index, uint facing, uint frame, Bytes &bank) {
	const uint16 x = (uint16)(100 + frame), y = (uint16)(120 + facing);
	const byte c = (byte)(facing * 19 + frame + 1);
	putFrame(index, facing * 19 + frame, bank, {{x, y, {c, c}}}, {{x, y, {}, 2}}, {{x, y, {7}}});
}

struct Pieces {
	Bytes bodyIndex, palette = Bytes(512, 0), headIndex;
	Bytes bodyBanks[8], headBanks[6];

	Pieces() {
		for (uint b = 0; b < 8; ++b) {
			for (uint f = 0; f < 19; ++f)
				bodyFrame(bodyIndex, b, f, bodyBanks[b]);
		}
		for (uint i = 0; i < 6; ++i) {
			for (uint h = 0; h < 40; ++h)
				putFrame(headIndex, i * 40 + h, headBanks[i], {{10, (uint16)(5 + h), {(byte)(h + 1)}}},
				         {{10, (uint16)(5 + h), {}, 1}}, {}, 0, 0, 0, 0);
		}
		WRITE_LE_UINT16(&palette[2], 0xF800);
	}
};

/** An animation of `frames` body frames in the format of "RESOURCE.001": index then runs. */
inline std::pair<Bytes, Bytes> animation(uint frames) {
	Bytes index, runs;
	for (uint f = 0; f < frames; ++f)
		putFrame(index, f, runs, {{(uint16)(110 + f), 140, {(byte)(200 + f)}}}, {}, {});
	return {index, runs};
}

/** "RESOURCE.001" holding the given animations (id, frames). */
inline Bytes actionFile(const std::vector<std::pair<uint, uint>> &animations) {
	Bytes f(1728, 0);
	for (const auto &a : animations) {
		const auto [index, runs] = animation(a.second);
		WRITE_LE_UINT32(&f[4 * a.first], (uint32)f.size());
		WRITE_LE_UINT32(&f[864 + 4 * a.first], (uint32)runs.size());
		Bytes padded = index;
		padded.resize(3200, 0);
		f.insert(f.end(), padded.begin(), padded.end());
		f.insert(f.end(), runs.begin(), runs.end());
	}
	return f;
}

/** The pieces in file order: body index, palette, eight body banks, six head banks, head index. */
inline std::vector<const Bytes *> pieceOrder(const Pieces &p) {
	std::vector<const Bytes *> chunks{&p.bodyIndex, &p.palette};
	for (const Bytes &b : p.bodyBanks)
		chunks.push_back(&b);
	for (const Bytes &b : p.headBanks)
		chunks.push_back(&b);
	chunks.push_back(&p.headIndex);
	return chunks;
}

/** "RESOURCE.000" in the second game's layout holding the tiny hero at each chunk of `bases`. */
inline Bytes globalFileWithHero(std::initializer_list<uint> bases) {
	const Pieces p;
	const std::vector<const Bytes *> chunks = pieceOrder(p);
	Bytes f(4010, 0);
	WRITE_LE_UINT32(&f[10], 4010);
	for (uint base : bases) {
		for (size_t i = 0; i < chunks.size(); ++i) {
			WRITE_LE_UINT32(&f[10 + 4 * (base + i)], (uint32)f.size());
			WRITE_LE_UINT32(&f[2010 + 4 * (base + i)], (uint32)chunks[i]->size());
			f.insert(f.end(), chunks[i]->begin(), chunks[i]->end());
		}
	}
	return f;
}

/** The chunks of the tiny hero at each chunk of `bases`, added to `out` (the pieces must outlive it). */
inline void addHeroChunks(const Pieces &p, std::initializer_list<uint> bases, std::map<uint, const Bytes *> &out) {
	const std::vector<const Bytes *> chunks = pieceOrder(p);
	for (uint base : bases) {
		for (size_t i = 0; i < chunks.size(); ++i)
			out[(uint)(base + i)] = chunks[i];
	}
}

/** The hero in the files of a model kept outside "RESOURCE.000" ("spi" or "spd"): name and contents. */
inline std::vector<std::pair<std::string, Bytes>> heroFiles(const std::string &part) {
	const Pieces p;
	std::vector<std::pair<std::string, Bytes>> files{{"br1_" + part + ".VAL", p.bodyIndex},
	                                                 {"br1_" + part + ".PAL", p.palette},
	                                                 {"ca1_" + part + ".VAL", p.headIndex}};
	for (uint b = 0; b < 8; ++b)
		files.push_back({"br1_" + part + std::to_string(b) + ".SPR", p.bodyBanks[b]});
	for (uint i = 0; i < 6; ++i)
		files.push_back({"ca1_" + part + std::to_string(i) + ".SPR", p.headBanks[i]});
	return files;
}

} // namespace DashwickHero

#endif
