#ifndef TESTS_VELMORA_DASHWICK_TOWN_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_TOWN_FIXTURE_H

// Rooms of the second game's town and of chapter 5 on small synthetic files:
// each room's archive (a plain floor of the record's size with one hotspot
// square, plus the animations and patches a test gives) and one stage file
// whose room stages answer every text 0..99, variants 0..39, with the line
// "Stage text/variant".

#include <gtest/gtest.h>

#include "common/endian.h"

#include "dashwick/rooms/room_classes.h"
#include "dashwick/rooms/room_factory.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"
#include "text_fixtures.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DashwickTown {

using namespace Velmora;

using DashwickFixtures::Bytes;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;

/** An animation of `frames` empty frames. */
inline Bytes emptyAnimation(uint frames) {
	return DashwickFixtures::animation(std::vector<std::vector<DashwickFixtures::AnimationRun>>(frames));
}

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

/** The subtitle of the stage line (text, variant). */
inline std::string stageLine(uint32 text, uint32 variant) {
	return "Stage " + std::to_string(text) + "/" + std::to_string(variant);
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

class TownRoomTest : public ::testing::Test {
protected:
	static const uint32 kTexts = 100;
	static const uint32 kVariants = 40;

	void SetUp() override {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(catalogue));
		ASSERT_TRUE(strings.load());
	}

	/**
	 * Writes the archive of `number`: the picture, mask runs, region table and
	 * zones at chunks `base` .. `base` + 3 (a floor whose top-left 10 x 10
	 * square is hotspot `hotspot`), then `chunks`, which may replace any.
	 */
	void writeRoom(uint16 number, const std::map<uint, Bytes> &chunks, uint8 hotspot = 0, uint base = 0) {
		const DashwickRoom *record = findDashwickRoom(number);
		ASSERT_NE(record, nullptr);
		RegionMap map(record->width, record->height, 1);
		map.fill(0, 0, 10, 10, 2);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		table.region(2, 1, hotspot, 1, 3);
		std::vector<Bytes> archiveChunks(base + 4);
		archiveChunks[base] = DashwickFixtures::roomPicture(map.width, map.height);
		archiveChunks[base + 1] = map.runs();
		archiveChunks[base + 2] = table.bytes;
		for (const auto &c : chunks) {
			if (archiveChunks.size() <= c.first)
				archiveChunks.resize(c.first + 1);
			archiveChunks[c.first] = c.second;
		}
		const Common::String archive =
		    Common::String::format("RESOURCE.%c%02u", 64 + number / 1000, (number % 1000) / 10);
		folder.write(archive.c_str(), VelmoraFixtures::buildChunkArchive(archiveChunks));
		stages.insert(number / 10);
		writeStages();
	}

	/** "RESOURCE.003": static remarks 1..17 (variants 0..2) and every room stage written so far. */
	void writeStages() {
		TextFixtures::StageTextFileBuilder builder;
		std::vector<std::string> remarks;
		for (uint32 text = 1; text <= 17; ++text) {
			for (uint32 variant = 0; variant < 3; ++variant) {
				builder.staticCue(TextFixtures::StageTextFileBuilder::kFirstStaticBlock, text, variant,
				                  TextFixtures::Cue{(uint16)(remarks.size() + 1), 1, 0});
				remarks.push_back(DashwickFixtures::remarkText(text, variant));
			}
		}
		builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, remarks)
		    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
		std::vector<std::string> lines;
		for (uint32 text = 0; text < kTexts; ++text) {
			for (uint32 variant = 0; variant < kVariants; ++variant) {
				cues[{text, variant}] = TextFixtures::Cue{(uint16)(500 + lines.size()), 1, 0};
				lines.push_back(stageLine(text, variant));
			}
		}
		for (uint32 stage : stages)
			builder.stage(stage, cues, {"-"}, lines);
		folder.write("RESOURCE.003", builder.build());
	}

	/** Makes the room `loaded` through the factory with `story` and starts it; null when it does not load. */
	template<class Room>
	std::unique_ptr<Room> start(uint16 loaded, const DashwickRoomStory &story = DashwickRoomStory(),
	                            bool restored = false) {
		const DashwickRoom *record = findDashwickRoom(loaded);
		EXPECT_NE(record, nullptr);
		if (!record)
			return nullptr;
		std::unique_ptr<Room> room(static_cast<Room *>(
		    Velmora::createDashwickRoomScene(*record, audio, inventory, strings, Velmora::kDashwickFullGame)));
		EXPECT_NE(room, nullptr);
		return begin(std::move(room), loaded, story, restored);
	}

	/** Loads and starts a room the test made itself; null when it does not load. */
	template<class Room>
	std::unique_ptr<Room> begin(std::unique_ptr<Room> room, uint16 loaded, const DashwickRoomStory &story,
	                            bool restored = false) {
		if (!room)
			return nullptr;
		room->restoredContent = restored;
		room->setOptions(true, false);
		room->story() = story;
		if (!room->load(loaded))
			return nullptr;
		room->start(now);
		return room;
	}

	/** The lines said over `frames` frames of 20 ms, each skipped at once; pickups end at once. */
	std::vector<std::string> play(Velmora::DashwickRoomScene &room, int frames = 40) {
		std::vector<std::string> out;
		for (int i = 0; i < frames; ++i) {
			if (room.speaking() && !room.playingVideo()) {
				out.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			room.update(now += 20, 0, false);
			if (inventory.pickingUp())
				inventory.endPickup();
		}
		return out;
	}

	/** Plays until the room animation and every line are over (at most `frames` frames). */
	std::vector<std::string> settle(Velmora::DashwickRoomScene &room, int frames = 2000) {
		std::vector<std::string> out;
		for (int i = 0; i < frames && (room.animationAction() || room.speaking() || room.walking() || room.headMoving());
	     i += 10) {
			const std::vector<std::string> said = play(room, 10);
			out.insert(out.end(), said.begin(), said.end());
		}
		return out;
	}

	std::vector<std::pair<std::string, std::string>> catalogue;
	std::set<uint32> stages;
	VelmoraFixtures::GameFolder folder;
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickAudio audio{nullptr, false};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	uint32 now = 0;
};

} // namespace DashwickTown

#endif
