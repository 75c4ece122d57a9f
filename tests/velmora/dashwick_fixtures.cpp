/*
 * Builds the second game's test files as byte vectors: a zipped text catalogue, room archives made
 * of a generated picture, a run-length region mask and a region table, frame animations, the
 * hero's global file, save files and the stage text file. roomArchive puts roomPicture,
 * RegionMap::runs and the RegionTable bytes together. museumRoomChunks and writeHero supply the
 * further chunks and files that rooms and the interface load. The only state kept between calls is
 * the cached global file in writeHero.
 */
#include "dashwick_fixtures.h"

#include "dashwick_hero_fixture.h"
#include "dashwick_interface_fixture.h"

#include "common/endian.h"
#include "common/memstream.h"

#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"

namespace DashwickFixtures {

Bytes catalogueDat(const std::vector<std::pair<std::string, std::string>> &extra,
                   const std::vector<std::pair<std::string, Bytes>> &members) {
	std::vector<std::pair<std::string, std::string>> texts;
	for (int id = 0; id < Velmora::DashwickStrings::kTextCount; ++id) {
		const std::string key = Velmora::DashwickStrings::textKey((Velmora::DashwickStrings::TextId)id);
		texts.push_back({key, key});
	}
	texts.insert(texts.end(), extra.begin(), extra.end());
	// Member layout: the tag "DKTX", a version byte, then a little-endian 16-bit entry count at
	// offset 6. Each entry is two 16-bit lengths followed by the key bytes and the value bytes.
	Bytes member = {'D', 'K', 'T', 'X', 2, 0, 0, 0};
	WRITE_LE_UINT16(member.data() + 6, (uint16)texts.size());
	for (const auto &t : texts) {
		byte lengths[4];
		WRITE_LE_UINT16(lengths, (uint16)t.first.size());
		WRITE_LE_UINT16(lengths + 2, (uint16)t.second.size());
		member.insert(member.end(), lengths, lengths + 4);
		member.insert(member.end(), t.first.begin(), t.first.end());
		member.insert(member.end(), t.second.begin(), t.second.end());
	}
	std::vector<std::pair<std::string, Bytes>> all = {{"dashwick/en.dat", member}};
	all.insert(all.end(), members.begin(), members.end());
	return TextFixtures::buildStoredZip(all);
}

// Fills the half-open rectangle [left, right) x [top, bottom) with no bounds check, so callers
// must stay inside width x height.
void RegionMap::fill(int left, int top, int right, int bottom, byte region) {
	for (int y = top; y < bottom; ++y) {
		for (int x = left; x < right; ++x)
			regions[(size_t)y * width + x] = region;
	}
}

// Each run is a region byte followed by a little-endian 16-bit length. Runs carry on across row
// ends and stop at 0xFFFF, so 70000 equal bytes become runs of 65535 and 4465.
Bytes RegionMap::runs() const {
	Bytes out;
	size_t i = 0;
	while (i < regions.size()) {
		size_t n = 1;
		while (i + n < regions.size() && regions[i + n] == regions[i] && n < 0xFFFF)
			++n;
		out.push_back(regions[i]);
		VelmoraFixtures::putUint16LE(out, (uint16)n);
		i += n;
	}
	return out;
}

// Sets entry r in the blocks at byte offsets 0, 256, 768 and 0x500; every other block stays zero.
// It returns the table so calls can be chained.
RegionTable &RegionTable::region(byte r, byte walkZone, byte hotspot, byte light, byte surface) {
	bytes[r] = walkZone;
	bytes[256 + r] = hotspot;
	bytes[768 + r] = light;
	bytes[0x500 + r] = surface;
	return *this;
}

uint16 roomPixel(int x, int y) {
	// Wraps modulo 65536; for example, (3, 2) gives 17.
	return (uint16)(x + 7 * y);
}

Bytes roomPicture(int width, int height) {
	Bytes out((size_t)width * height * 2);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x)
			WRITE_LE_UINT16(out.data() + ((size_t)y * width + x) * 2, roomPixel(x, y));
	}
	return out;
}

Bytes roomArchive(const RegionMap &map, const RegionTable &table, const Bytes &zones, const std::vector<Bytes> &extra) {
	std::vector<Bytes> chunks = {roomPicture(map.width, map.height), map.runs(), table.bytes};
	// The zone chunk is added whenever zones or extras exist, so `extra` always starts at chunk 4,
	// even when `zones` is empty.
	if (!zones.empty() || !extra.empty())
		chunks.push_back(zones);
	chunks.insert(chunks.end(), extra.begin(), extra.end());
	return VelmoraFixtures::buildChunkArchive(chunks);
}

void writeHero(VelmoraFixtures::GameFolder &folder, const std::map<uint, Bytes> &extraGlobal) {
	// Chunks from extraGlobal are assigned last, so they replace any hero or interface chunk with
	// the same number. The pointers stay valid because globalFile runs before `pieces` goes out of
	// scope.
	const auto build = [&extraGlobal] {
		const DashwickHero::Pieces pieces;
		std::map<uint, const Bytes *> chunks;
		for (const auto &c : DashwickInterfaceFixture::globalChunks())
			chunks[c.first] = &c.second;
		// Each hero set is 17 chunks (body index, palette, eight body banks, six head banks, head
		// index), so these bases are 17 apart.
		DashwickHero::addHeroChunks(pieces, {10, 27, 44, 61, 78, 95}, chunks);
		for (const auto &c : extraGlobal)
			chunks[c.first] = &c.second;
		return DashwickInterfaceFixture::globalFile(chunks);
	};
	// Without extras, the file is built once and kept in a static; with extras, it is rebuilt on
	// each call.
	static const Bytes global = build();
	folder.write("RESOURCE.000", extraGlobal.empty() ? global : build());
	DashwickInterfaceFixture::writeRoomDemoFiles(folder);
	for (const char *part : {"spi", "spd"}) {
		for (const auto &file : DashwickHero::heroFiles(part))
			folder.write(file.first.c_str(), file.second);
	}
}

std::vector<Bytes> museumRoomChunks(uint16 room) {
	// Chunk: 0 a foreground layer or patch without runs, else the frame count of an animation.
	static const std::map<uint16, std::map<uint, uint>> kChunks = {
	    {4030, {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {12, 0}, {13, 0}, {14, 13}, {15, 13}, {16, 26}}},
	    {4050, {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 75}, {9, 0}, {10, 0}, {11, 0}, {12, 2}, {15, 170}, {16, 2},
	            {17, 43}, {18, 35}, {19, 13}, {20, 24}, {21, 56}, {22, 1}, {23, 95}, {24, 101}}},
	};
	std::vector<Bytes> out;
	for (const auto &c : kChunks.at(room)) {
		// The map is iterated in ascending order, so the vector only grows, and chunk n lands at
		// index n - 4. Skipped numbers, such as 9 to 11 of room 4030, stay empty; room 4030 ends
		// with 13 entries.
		out.resize(c.first - 3);
		out[c.first - 4] = c.second ? animation(std::vector<std::vector<AnimationRun>>(c.second)) : Bytes(2, 0);
	}
	return out;
}

Bytes animation(const std::vector<std::vector<AnimationRun>> &frames) {
	// Each frame entry is 14 bytes: a 32-bit offset into the runs at 0 and a 16-bit run count at
	// 12. Each run has a 5-byte header whose pixel count is a single byte.
	Bytes table(frames.size() * 14, 0), runs;
	for (size_t f = 0; f < frames.size(); ++f) {
		WRITE_LE_UINT32(&table[f * 14], (uint32)runs.size());
		WRITE_LE_UINT16(&table[f * 14 + 12], (uint16)frames[f].size());
		for (const AnimationRun &r : frames[f]) {
			const size_t at = runs.size();
			runs.resize(at + 5 + 2 * r.pixels.size());
			WRITE_LE_UINT16(&runs[at], r.x);
			WRITE_LE_UINT16(&runs[at + 2], r.y);
			runs[at + 4] = (byte)r.pixels.size();
			for (size_t i = 0; i < r.pixels.size(); ++i)
				WRITE_LE_UINT16(&runs[at + 5 + 2 * i], r.pixels[i]);
		}
	}
	table.insert(table.end(), runs.begin(), runs.end());
	return table;
}

Bytes saveFile(const Velmora::DashwickSaveState &state) {
	Common::MemoryWriteStreamDynamic file(Common::DisposeAfterUse::YES);
	// A state that fails to write gives an empty vector.
	if (!state.write(file))
		return Bytes();
	return Bytes(file.getData(), file.getData() + file.size());
}

std::string remarkText(uint32 text, uint32 variant, uint32 line) {
	std::string out = "Remark " + std::to_string(text) + "/" + std::to_string(variant);
	return line ? out + " +" + std::to_string(line) : out;
}

Bytes stageTexts(const std::vector<uint32> &stages, const std::map<uint32, uint8> &extra) {
	TextFixtures::StageTextFileBuilder builder;
	std::vector<std::string> large; // record n is row n - 1
	// Cue rows are counted from 1 over `large`, so record n of `large` is row n - 1.
	const auto remark = [&](uint32 text, uint32 variant, uint8 lines) {
		builder.staticCue(TextFixtures::StageTextFileBuilder::kFirstStaticBlock, text, variant,
		                  TextFixtures::Cue{(uint16)(large.size() + 1), lines, 0});
		for (uint32 line = 0; line < lines; ++line)
			large.push_back(remarkText(text, variant, line));
	};
	for (uint32 text = 1; text <= 16; ++text) {
		for (uint32 variant = 0; variant < 3; ++variant)
			remark(text, variant, 1);
	}
	// Each extra text adds six variants of e.second rows; for example, {20: 2} adds 12 rows.
	for (const auto &e : extra) {
		for (uint32 variant = 0; variant < 6; ++variant)
			remark(e.first, variant, e.second);
	}
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, large)
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	// Every stage gets one cue, (40, 0), which reads row 500 ("Room line").
	for (uint32 stage : stages)
		builder.stage(stage, {{{40, 0}, TextFixtures::Cue{500, 1, 0}}}, {"-"}, {"Room line"});
	return builder.build();
}

} // namespace DashwickFixtures
