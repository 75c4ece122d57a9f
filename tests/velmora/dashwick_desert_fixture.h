#ifndef TESTS_VELMORA_DASHWICK_DESERT_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_DESERT_FIXTURE_H

// The desert rooms' test base: each room's archive and stage written from a
// plain floor, the chunks a test gives and a line for every cue, the room
// made through the factory and played with its lines skipped.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/textconsole.h"

#include "dashwick/rooms/room_classes.h"
#include "dashwick/rooms/room_factory.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_film_fixture.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"
#include "text_fixtures.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace DashwickDesert {

using DashwickFixtures::Bytes;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
using Seq = DashwickSequence;
using Cues = std::vector<std::pair<uint32, uint32>>;
/** A patch of one pixel of colour `colour` at (x, y). */
inline Bytes pixelPatch(uint16 x, uint16 y, uint16 colour) {
	Bytes out(10 + 2, 0);
	WRITE_LE_UINT16(&out[0], 1);
	WRITE_LE_UINT16(&out[2], x);
	WRITE_LE_UINT16(&out[4], y);
	WRITE_LE_UINT16(&out[6], 1);
	WRITE_LE_UINT16(&out[8], colour);
	out.resize(10);
	return out;
}

/** An animation of `frames` empty frames. */
inline Bytes emptyAnimation(uint frames) {
	return DashwickFixtures::animation(std::vector<std::vector<DashwickFixtures::AnimationRun>>(frames));
}

/** The subtitle of the stage line (text, variant) the fixtures write. */
inline std::string stageLine(uint32 text, uint32 variant) {
	return "Stage " + std::to_string(text) + "/" + std::to_string(variant);
}

/** Every text of `texts` with the variants 0..`lastVariant`. */
inline Cues cuesOf(std::initializer_list<uint32> texts, uint32 lastVariant) {
	Cues out;
	for (uint32 text : texts) {
		for (uint32 variant = 0; variant <= lastVariant; ++variant)
			out.emplace_back(text, variant);
	}
	return out;
}

/** The texts 0..`lastText`, each with the variants 0..`lastVariant`. */
inline Cues cuesUpTo(uint32 lastText, uint32 lastVariant) {
	Cues out;
	for (uint32 text = 0; text <= lastText; ++text) {
		for (uint32 variant = 0; variant <= lastVariant; ++variant)
			out.emplace_back(text, variant);
	}
	return out;
}

/**
 * The chunks a desert room loads, each of its stated size: animations of
 * empty frames, empty foregrounds, and one-pixel patches (colour 0x1000 +
 * chunk, in row 40 at x 100 + chunk).
 */
inline std::map<uint, Bytes> desertRoomChunks(uint16 room) {
	struct Set {
		uint16 room;
		std::vector<std::pair<uint, uint>> animations;
		std::vector<uint> patches, foregrounds;
		std::vector<uint> floors; ///< chunk of the mask; the region table follows it
	};
	static const Set kSets[] = {
	    {5010, {{9, 48}, {11, 186}, {14, 307}, {10, 700}, {12, 31}, {15, 1052}}, {3, 4, 5, 6, 7}, {}},
	    {5020, {{7, 947}, {4, 452}, {5, 667}, {6, 47}, {8, 662}, {10, 25}, {11, 39}}, {9}, {}},
	    {5050, {{10, 30}, {11, 46}, {12, 37}}, {6, 7, 8}, {4, 5}},
	    {5060,
	     {{5, 22}, {6, 26}, {7, 201}, {10, 28}, {11, 21}, {12, 195}, {13, 62}, {14, 6}, {15, 543}, {16, 411},
	      {17, 791}, {18, 769}, {19, 58}, {20, 201}, {21, 102}},
	     {4, 9},
	     {8}},
	    {5070, {{5, 896}, {6, 945}, {7, 953}, {8, 551}, {4, 48}, {9, 29}, {10, 10}, {11, 40}}, {}, {}},
	    {5080,
	     {{9, 47}, {15, 24}, {16, 455}, {17, 672}, {18, 769}, {19, 533}, {20, 631}, {22, 133}, {23, 35}, {24, 20},
	      {25, 28}, {26, 38}, {27, 13}},
	     {6, 7, 8, 21},
	     {11, 12, 13, 14},
	     {4}},
	    {5100,
	     {{4, 1}, {7, 27}, {8, 89}, {9, 151}, {10, 29}, {11, 19}, {12, 126}, {13, 38}, {14, 77}, {15, 16}, {16, 79},
	      {17, 52}},
	     {5, 6},
	     {},
	     {23, 26}},
	    {5110, {{4, 50}, {5, 50}, {6, 12}, {7, 12}, {8, 1}, {9, 2}, {10, 49}, {11, 49}, {12, 121}}, {13, 14}, {}},
	    {5130, {{4, 71}, {5, 33}}, {}, {}},
	    {5140, {{1, 130}, {2, 33}, {3, 51}, {4, 32}}, {}, {}},
	    {5160, {{4, 16}, {5, 24}, {6, 24}, {7, 93}, {12, 1}, {15, 73}, {16, 40}}, {8, 9, 10, 11, 13, 14}, {}},
	    {5170, {{4, 50}, {5, 24}, {6, 25}, {11, 3}, {12, 42}, {13, 29}}, {7, 8, 9, 10}, {}},
	};
	std::map<uint, Bytes> out;
	for (const Set &set : kSets) {
		if (set.room != room)
			continue;
		for (const auto &a : set.animations)
			out[a.first] = emptyAnimation(a.second);
		for (uint p : set.patches)
			out[p] = pixelPatch((uint16)(100 + p), 40, (uint16)(0x1000 + p));
		for (uint f : set.foregrounds)
			out[f] = Bytes{0, 0};
		const DashwickRoom *record = findDashwickRoom(room);
		for (uint f : set.floors) {
			RegionMap map(record->width, record->height, 1);
			RegionTable table;
			table.region(1, 1, 0, 1, 3);
			out[f] = map.runs();
			out[f + 1] = table.bytes;
		}
	}
	if (room == 5070) // the place's second look
		out[12] = DashwickFixtures::roomPicture(1372, 600);
	return out;
}

class DashwickDesertRoomTest : public ::testing::Test {
protected:
	void SetUp() override {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"hotspot.5010.1", "Place 1"},
		                                                            {"hotspot.5010.3", "Place 3"},
		                                                            {"hotspot.5010.4", "Place 4"},
		                                                            {"hotspot.5010.5", "Place 5"},
		                                                            {"hotspot.5010.7", "Named 7"},
		                                                            {"hotspot.5010.8", "Named 8"},
		                                                            {"hotspot.5010.9", "Named 9"},
		                                                            {"hotspot.5010.10", "Named 10"}}));
		ASSERT_TRUE(strings.load());
		inventory.startChapter(3);
	}

	/**
	 * Writes the archive of `number` (a plain floor of the record's size whose
	 * region 2 is hotspot `hotspot`, then the given chunks, which may replace the mask and table) and the room's
	 * stage with one line for each cue.
	 */
	void writeRoom(uint16 number, const std::map<uint, Bytes> &chunks, const Cues &cues, uint8 hotspot = 0) {
		writeArchive(number, chunks, hotspot);
		writeStages({number}, cues);
	}

	/** Writes the archive of `number`: the plain floor (see writeRoom) and the given chunks. */
	void writeArchive(uint16 number, const std::map<uint, Bytes> &chunks, uint8 hotspot = 0) {
		const DashwickRoom *record = findDashwickRoom(number);
		ASSERT_NE(record, nullptr);
		RegionMap map(record->width, record->height, 1);
		map.fill(0, 0, 10, 10, 2);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		table.region(2, 1, hotspot, 1, 3);
		if (layout)
			layout(map, table);
		std::vector<Bytes> archiveChunks = {DashwickFixtures::roomPicture(map.width, map.height), map.runs(),
		                                    table.bytes};
		for (const auto &c : chunks) {
			if (archiveChunks.size() <= c.first)
				archiveChunks.resize(c.first + 1);
			archiveChunks[c.first] = c.second;
		}
		const Common::String archive =
		    Common::String::format("RESOURCE.%c%02u", 64 + number / 1000, (number % 1000) / 10);
		folder.write(archive.c_str(), VelmoraFixtures::buildChunkArchive(archiveChunks));
	}

	/** Writes "RESOURCE.003": the static remarks 1..17 (variants 0..2) and the stages of `rooms`, a line per cue. */
	void writeStages(const std::vector<uint16> &rooms, const Cues &cues) {
		TextFixtures::StageTextFileBuilder builder;
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> stageCues;
		std::vector<std::string> lines;
		for (const auto &c : cues) {
			stageCues[c] = TextFixtures::Cue{(uint16)(500 + lines.size()), 1, 0};
			lines.push_back(stageLine(c.first, c.second));
		}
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
		for (uint16 room : rooms)
			builder.stage(room / 10, stageCues, {"-"}, lines);
		folder.write("RESOURCE.003", builder.build());
	}

	/** Makes the room `loaded` through the factory, with the story `story`, and starts it. */
	template<class Room>
	std::unique_ptr<Room> start(uint16 loaded, const DashwickRoomStory &story = DashwickRoomStory(),
	                            bool restored = false) {
		const DashwickRoom *record = findDashwickRoom(loaded);
		EXPECT_NE(record, nullptr);
		if (!record)
			return nullptr;
		std::unique_ptr<Room> room(
		    static_cast<Room *>(createDashwickRoomScene(*record, audio, inventory, strings, kDashwickFullGame)));
		EXPECT_NE(room, nullptr);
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
	std::vector<std::string> play(DashwickRoomScene &room, int frames = 40) {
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

	/** The lines said (with the speaker's colour) until the room holds still or changes. */
	std::vector<std::string> talk(DashwickRoomScene &room, int frames = 1500) {
		std::vector<std::string> out;
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			if (room.speaking()) {
				out.push_back(room.subtitle().encode().c_str() + std::string("@") +
				              std::to_string(room.subtitleColor()));
				room.skipSpeech();
			}
			room.update(now += 20, 0, false);
			if (inventory.pickingUp())
				inventory.endPickup();
		}
		return out;
	}
	static std::string line(uint32 text, uint32 variant, uint8 colour = 11) {
		return stageLine(text, variant) + "@" + std::to_string(colour);
	}
	/** When set, draws more regions into the floor and its table before the room is written. */
	std::function<void(RegionMap &, RegionTable &)> layout;
	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	uint32 now = 0;
};

} // namespace DashwickDesert
} // namespace Velmora

#endif
