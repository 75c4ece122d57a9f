#ifndef TESTS_VELMORA_DASHWICK_FIXTURES_H
#define TESTS_VELMORA_DASHWICK_FIXTURES_H

// Small game files of the second game, built by the tests: the text
// catalogue in "velmora.dat", room archives with a picture, a region mask and
// its region table, and the stage text file.

#include "common/endian.h"

#include "text_fixtures.h"
#include "velmora_fixtures.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velmora {
struct DashwickSaveState;
} // namespace Velmora

namespace DashwickFixtures {

using VelmoraFixtures::Bytes;

/**
 * A "velmora.dat" whose English catalogue holds every interface text (each
 * text is its own key) and `extra`, beside the other `members`.
 */
Bytes catalogueDat(const std::vector<std::pair<std::string, std::string>> &extra = {},
                   const std::vector<std::pair<std::string, Bytes>> &members = {});

/** Region bytes of a room, row-major. */
struct RegionMap {
	int width;
	int height;
	std::vector<byte> regions;

	RegionMap(int w, int h, byte fill) : width(w), height(h), regions((size_t)w * h, fill) {}
	void fill(int left, int top, int right, int bottom, byte region);
	/** The run-length form the mask chunk holds. */
	Bytes runs() const;
};

/** A 1536-byte region table: block 0 walk zones, 1 hotspots, 3 light zones, 5 floor surfaces. */
struct RegionTable {
	Bytes bytes = Bytes(1536, 0);
	RegionTable &region(byte r, byte walkZone, byte hotspot, byte light = 0, byte surface = 0);
};

/** The RGB565 picture of a room: pixel (x, y) = x + 7 * y, so views are easy to tell apart. */
Bytes roomPicture(int width, int height);
uint16 roomPixel(int x, int y);

/**
 * A room archive: chunk 0 the picture, 1 the mask runs, 2 the region table,
 * 3 zone data (empty when none), then the `extra` chunks from 4 on.
 */
Bytes roomArchive(const RegionMap &map, const RegionTable &table, const Bytes &zones = Bytes(),
                  const std::vector<Bytes> &extra = {});

/**
 * The chunks from 4 on that museum room `room` (4030 or 4050) loads itself,
 * with nothing to draw: foreground layers and patches without runs, and
 * animations of empty frames in the counts the room expects.
 */
std::vector<Bytes> museumRoomChunks(uint16 room);

/** A horizontal run of RGB565 pixels of a frame animation. */
struct AnimationRun {
	uint16 x, y;
	std::vector<uint16> pixels;
};
/** Frame animation data with one frame per entry of `frames`; entry starts follow the runs. */
Bytes animation(const std::vector<std::vector<AnimationRun>> &frames);

/**
 * The tiny hero of every model, in "RESOURCE.000" and in the files of the two
 * models kept apart, and the interface's images, font and portraits in
 * "RESOURCE.000" (with `extraGlobal` chunks beside them) and as the room
 * demo's files.
 */
void writeHero(VelmoraFixtures::GameFolder &folder, const std::map<uint, Bytes> &extraGlobal = {});

/**
 * "RESOURCE.003" with static remarks (text ids 1..16, variants 0..2, one
 * line each), the `extra` remarks (text id -> lines; variants 0..5) and the
 * given room stages.
 */
Bytes stageTexts(const std::vector<uint32> &stages, const std::map<uint32, uint8> &extra = {});
/** The subtitle line `line` of the static remark (text, variant) of stageTexts() shows. */
std::string remarkText(uint32 text, uint32 variant, uint32 line = 0);

/** The save file of `state` as the engine writes it; empty when the state is refused. */
Bytes saveFile(const Velmora::DashwickSaveState &state);

/** Stage cues: (text, variant) in order. */
using Cues = std::vector<std::pair<uint32, uint32>>;

/** A patch of one pixel of colour `colour` at (x, y). */
inline Bytes pixelPatch(uint16 x, uint16 y, uint16 colour) {
	Bytes out(10, 0);
	WRITE_LE_UINT16(&out[0], 1);
	WRITE_LE_UINT16(&out[2], x);
	WRITE_LE_UINT16(&out[4], y);
	WRITE_LE_UINT16(&out[6], 1);
	WRITE_LE_UINT16(&out[8], colour);
	return out;
}

/** An animation of `frames` empty frames. */
inline Bytes emptyAnimation(uint frames) {
	return animation(std::vector<std::vector<AnimationRun>>(frames));
}

/** The subtitle the fixtures give the stage line (text, variant). */
inline std::string stageLine(uint32 text, uint32 variant) {
	return "Stage " + std::to_string(text) + "/" + std::to_string(variant);
}

/** The subtitles of the stage lines (text, variant) in order. */
inline std::vector<std::string> stageLines(std::initializer_list<std::pair<uint32, uint32>> cues) {
	std::vector<std::string> out;
	for (const auto &c : cues)
		out.push_back(stageLine(c.first, c.second));
	return out;
}

/** The file holding the archive of room `number`: "RESOURCE." with its letter and two digits. */
inline std::string roomArchiveName(uint16 number) {
	const uint sub = (number % 1000) / 10;
	return "RESOURCE." + std::string(1, (char)(64 + number / 1000)) + (sub < 10 ? "0" : "") + std::to_string(sub);
}

/** The rows of one stage: a row for each cue, in the order added. */
struct StageRows {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> lines;

	/** Cue (text, variant) reads the next row, `line`. */
	void add(uint32 text, uint32 variant, const std::string &line) {
		cues[{text, variant}] = TextFixtures::Cue{(uint16)(500 + lines.size()), 1, 0};
		lines.push_back(line);
	}
	/** These rows as stage `stage` of `builder`. */
	void addTo(TextFixtures::StageTextFileBuilder &builder, uint32 stage) const {
		builder.stage(stage, cues, {"-"}, lines);
	}
};

/**
 * The static remarks of texts 1..`lastText` and `more` (each with variants
 * 0..`variants` - 1, one row each, remarkText(); with `spareRow` a row "-"
 * after them), and the second static block with one row.
 */
inline void addStaticRemarks(TextFixtures::StageTextFileBuilder &builder, uint32 lastText, uint32 variants = 3,
                             const std::set<uint32> &more = {}, bool spareRow = false) {
	std::set<uint32> texts(more);
	for (uint32 text = 1; text <= lastText; ++text)
		texts.insert(text);
	std::vector<std::string> remarks;
	for (uint32 text : texts) {
		for (uint32 variant = 0; variant < variants; ++variant) {
			builder.staticCue(TextFixtures::StageTextFileBuilder::kFirstStaticBlock, text, variant,
			                  TextFixtures::Cue{(uint16)(remarks.size() + 1), 1, 0});
			remarks.push_back(remarkText(text, variant));
		}
	}
	if (spareRow)
		remarks.push_back("-");
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, remarks)
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
}

} // namespace DashwickFixtures

#endif
