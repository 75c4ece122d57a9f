#ifndef TESTS_VELMORA_DASHWICK_FIXTURES_H
#define TESTS_VELMORA_DASHWICK_FIXTURES_H

// Small game files of the second game, built by the tests: the text
// catalogue in "velmora.dat", room archives with a picture, a region mask and
// its region table, and the stage text file.

#include "text_fixtures.h"
#include "velmora_fixtures.h"

#include <functional>
#include <map>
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

} // namespace DashwickFixtures

#endif
