#ifndef TESTS_VELMORA_DASHWICK_ROOM_TEST_H
#define TESTS_VELMORA_DASHWICK_ROOM_TEST_H

// A fixture for the second game's rooms: the hero, the catalogue, one room's
// archive and stage written on demand, rooms made through the factory and
// played frame by frame with every line skipped at once.

#include <gtest/gtest.h>

#include "common/endian.h"

#include "dashwick/rooms/room_factory.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"
#include "text_fixtures.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

using DashwickFixtures::Bytes;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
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

/** The subtitles of the stage lines (text, variant) in order. */
inline std::vector<std::string> stageLines(std::initializer_list<std::pair<uint32, uint32>> cues) {
	std::vector<std::string> out;
	for (const auto &c : cues)
		out.push_back(stageLine(c.first, c.second));
	return out;
}

/** The subtitle of line (text, variant) of a stage other than the room's own. */
inline std::string otherStageLine(uint32 stage, uint32 text, uint32 variant) {
	return "Stage " + std::to_string(stage) + ":" + std::to_string(text) + "/" + std::to_string(variant);
}

class DashwickRoomTest : public ::testing::Test {
protected:
	/** The hero, the catalogue with `names` (key, text) and the inventory of chapter `chapter`. */
	void setUpRooms(uint8 chapter, const std::vector<std::pair<std::string, std::string>> &names) {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(names));
		ASSERT_TRUE(strings.load());
		inventory.startChapter(chapter);
	}

	/**
	 * Writes the archive of `number` (a plain floor of the record's size, in
	 * walk zone `floorZone`, whose region 2 is hotspot `hotspot`, then the
	 * given chunks, which may replace the mask and table) and the room's stage
	 * with one line for each cue, and the `otherStages` with lines of
	 * otherStageLine().
	 */
	void writeRoom(uint16 number, const std::map<uint, Bytes> &chunks, const Cues &cues, uint8 hotspot = 0,
	               uint8 floorZone = 1, const std::map<uint32, Cues> &otherStages = {}) {
		writeArchive(number, chunks, hotspot, floorZone);
		writeStages({number}, cues, otherStages);
	}

	/** Writes the archive of `number`: the plain floor (see writeRoom), drawn on by `layout`, and the given chunks. */
	void writeArchive(uint16 number, const std::map<uint, Bytes> &chunks, uint8 hotspot = 0, uint8 floorZone = 1) {
		const DashwickRoom *record = findDashwickRoom(number);
		ASSERT_NE(record, nullptr);
		RegionMap map(record->width, record->height, 1);
		map.fill(0, 0, 10, 10, 2);
		RegionTable table;
		table.region(1, floorZone, 0, 1, 3);
		table.region(2, floorZone, hotspot, 1, 3);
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

	/**
	 * Writes "RESOURCE.003": the static remarks 1..17 (variants 0..2), the
	 * stages of `rooms` with a line for each cue, and the `otherStages` with
	 * lines of otherStageLine().
	 */
	void writeStages(const std::vector<uint16> &rooms, const Cues &cues,
	                 const std::map<uint32, Cues> &otherStages = {}) {
		TextFixtures::StageTextFileBuilder builder;
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> stageCues;
		std::vector<std::string> lines;
		for (const auto &c : cues) {
			stageCues[c] = TextFixtures::Cue{(uint16)(500 + lines.size()), 1, 0};
			lines.push_back(stageLine(c.first, c.second));
		}
		// Static remarks 1..17, variants 0..2, one line each.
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
			builder.stage(room >= 8000 && room <= 8999 ? (room - 2000) / 10 : room / 10, stageCues, {"-"}, lines);
		for (const auto &other : otherStages) {
			std::map<std::pair<uint32, uint32>, TextFixtures::Cue> otherCues;
			std::vector<std::string> otherLines;
			for (const auto &c : other.second) {
				otherCues[c] = TextFixtures::Cue{(uint16)(500 + otherLines.size()), 1, 0};
				otherLines.push_back(otherStageLine(other.first, c.first, c.second));
			}
			builder.stage(other.first, otherCues, {"-"}, otherLines);
		}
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

	/** When set, draws more regions into the floor and its table before a room's archive is written. */
	std::function<void(RegionMap &, RegionTable &)> layout;
	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	uint32 now = 0;
};

} // namespace Velmora

#endif
