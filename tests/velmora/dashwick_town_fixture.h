#ifndef TESTS_VELMORA_DASHWICK_TOWN_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_TOWN_FIXTURE_H

// Rooms of the second game's town and of chapter 5 on small synthetic files:
// each room's archive (a plain floor of the record's size with one hotspot
// square, plus the animations and patches a test gives) and one stage file
// whose room stages answer every text 0..99, variants 0..39, with the line
// "Stage text/variant".

#include "dashwick/rooms/room_classes.h"
#include "dashwick_room_base.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DashwickTown {

using namespace Velmora;

using DashwickFixtures::Bytes;
using DashwickFixtures::emptyAnimation;
using DashwickFixtures::pixelPatch;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
using DashwickFixtures::stageLine;

/** Chunks of empty animations: chunk number -> frame count. */
inline std::map<uint, Bytes> emptyAnimations(std::initializer_list<std::pair<uint, uint>> chunks) {
	std::map<uint, Bytes> out;
	for (const auto &c : chunks)
		out[c.first] = emptyAnimation(c.second);
	return out;
}

/** An animation of `frames` frames, frame f one pixel of colour 0x8000 + f at (x, y). */
inline Bytes dotAnimation(uint frames, uint16 x, uint16 y) {
	std::vector<std::vector<DashwickFixtures::AnimationRun>> list;
	for (uint f = 0; f < frames; ++f)
		list.push_back({{x, y, {(uint16)(0x8000 + f)}}});
	return DashwickFixtures::animation(list);
}

/**
 * The extra chunks of Joshua's music room 6290: its animations and patches,
 * and the keyboard's own region map (chunk 22, table 23): key k (0..6) is
 * region 10 + k, a 30 x 40 box at (100 + 40 k, 100), hotspot 20 + k; the way
 * out is the box at (500, 100), hotspot 27.
 */
inline std::map<uint, Bytes> musicRoomChunks() {
	std::map<uint, Bytes> out = emptyAnimations({{5, 52},   {6, 43},  {7, 6},   {8, 31},  {9, 2},   {10, 131},
	                                             {12, 2},   {20, 109}, {21, 29}, {24, 34}, {25, 46}, {26, 38},
	                                             {27, 27},  {28, 40}, {29, 113}, {30, 189}, {31, 83}});
	out[4] = Bytes{0, 0};
	out[11] = Bytes{0, 0};
	out[13] = pixelPatch(1, 1, 1);
	out[14] = pixelPatch(2, 2, 2);
	RegionMap keys(1740, 600, 0);
	RegionTable table;
	for (byte k = 0; k < 7; ++k) {
		keys.fill(100 + 40 * k, 100, 130 + 40 * k, 140, (byte)(10 + k));
		table.region((byte)(10 + k), 0, (byte)(20 + k));
	}
	keys.fill(500, 100, 540, 140, 17);
	table.region(17, 0, 27);
	out[22] = keys.runs();
	out[23] = table.bytes;
	return out;
}

/** The extra chunks of Kevin's workshop 6300: animations, the foreground patches and the impact picture. */
inline std::map<uint, Bytes> workshopChunks() {
	std::map<uint, Bytes> out = emptyAnimations({
	    {6, 48},   {7, 2},   {8, 2},   {9, 1},   {13, 112}, {19, 27}, {20, 85},  {21, 90},  {23, 59},
	    {24, 134}, {25, 16}, {26, 20}, {27, 148}, {28, 40}, {29, 7},  {30, 107}, {31, 96}, {32, 121},
	    {33, 33},  {34, 47}, {35, 46}, {36, 46}, {37, 46}});
	out[4] = pixelPatch(10, 100, 0x1111);
	out[5] = pixelPatch(10, 110, 0x2222);
	out[10] = pixelPatch(300, 300, 0x3333);
	out[11] = pixelPatch(301, 300, 0x4444);
	out[22] = DashwickFixtures::roomPicture(1024, 600);
	return out;
}

/**
 * The dial close-up 6390: its map (button 1 at (0, 0), button 2 at (50, 0),
 * the strip's halves at rows 200..219, hotspots 1 to 4) and its animations.
 */
inline std::map<uint, Bytes> dialChunks() {
	RegionMap map(1024, 600, 1);
	map.fill(0, 0, 40, 40, 2);
	map.fill(50, 0, 90, 40, 3);
	map.fill(0, 200, 512, 220, 4);
	map.fill(512, 200, 1024, 220, 5);
	RegionTable table;
	for (byte r = 2; r <= 5; ++r)
		table.region(r, 0, (byte)(r - 1));
	std::map<uint, Bytes> out = emptyAnimations({{3, 100}, {4, 18}, {5, 2}, {6, 241}});
	out[1] = map.runs();
	out[2] = table.bytes;
	out[7] = pixelPatch(500, 500, 0x1234);
	return out;
}

class TownRoomTest : public DashwickFixtures::RoomFixture {
protected:
	static const uint32 kTexts = 100;
	static const uint32 kVariants = 40;

	void SetUp() override {
		writeGame(catalogue);
	}

	/**
	 * Writes the archive of `number`: the picture, mask runs, region table and
	 * zones at chunks `base` .. `base` + 3 (a floor whose top-left 10 x 10
	 * square is hotspot `hotspot`), then `chunks`, which may replace any.
	 */
	void writeRoom(uint16 number, const std::map<uint, Bytes> &chunks, uint8 hotspot = 0, uint base = 0) {
		const DashwickRoom *record = findDashwickRoom(number);
		ASSERT_NE(record, nullptr);
		const DashwickFixtures::PlainFloor floor(*record, hotspot);
		std::vector<Bytes> archiveChunks(base + 4);
		archiveChunks[base] = DashwickFixtures::roomPicture(record->width, record->height);
		archiveChunks[base + 1] = floor.map.runs();
		archiveChunks[base + 2] = floor.table.bytes;
		writeArchiveFile(number, archiveChunks, chunks);
		stages.insert(number / 10);
		writeStages();
	}

	/** "RESOURCE.003": static remarks 1..17 (variants 0..2) and every room stage written so far. */
	void writeStages() {
		TextFixtures::StageTextFileBuilder builder;
		DashwickFixtures::addStaticRemarks(builder, 17);
		DashwickFixtures::StageRows rows;
		for (uint32 text = 0; text < kTexts; ++text) {
			for (uint32 variant = 0; variant < kVariants; ++variant)
				rows.add(text, variant, stageLine(text, variant));
		}
		for (uint32 stage : stages)
			rows.addTo(builder, stage);
		folder.write("RESOURCE.003", builder.build());
	}

	std::vector<std::pair<std::string, std::string>> catalogue;
	std::set<uint32> stages;
};

} // namespace DashwickTown

#endif
