#ifndef TESTS_VELMORA_DASHWICK_ROOM_TEST_H
#define TESTS_VELMORA_DASHWICK_ROOM_TEST_H

// A fixture for the second game's rooms: the hero, the catalogue, one room's
// archive and stage written on demand, rooms made through the factory and
// played frame by frame with every line skipped at once.

#include "dashwick_room_base.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

using DashwickFixtures::Bytes;
using DashwickFixtures::Cues;
using DashwickFixtures::emptyAnimation;
using DashwickFixtures::pixelPatch;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
using DashwickFixtures::stageLine;
using DashwickFixtures::stageLines;

/** The subtitle of line (text, variant) of a stage other than the room's own. */
inline std::string otherStageLine(uint32 stage, uint32 text, uint32 variant) {
	return "Stage " + std::to_string(stage) + ":" + std::to_string(text) + "/" + std::to_string(variant);
}

class DashwickRoomTest : public DashwickFixtures::RoomFixture {
protected:
	/** The hero, the catalogue with `names` (key, text) and the inventory of chapter `chapter`. */
	void setUpRooms(uint8 chapter, const std::vector<std::pair<std::string, std::string>> &names) {
		writeGame(names);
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
		DashwickFixtures::PlainFloor floor(*record, hotspot, floorZone);
		if (layout)
			layout(floor.map, floor.table);
		writeArchiveFile(number,
		                 {DashwickFixtures::roomPicture(record->width, record->height), floor.map.runs(), floor.table.bytes},
		                 chunks);
	}

	/**
	 * Writes "RESOURCE.003": the static remarks 1..17 (variants 0..2), the
	 * stages of `rooms` with a line for each cue, and the `otherStages` with
	 * lines of otherStageLine().
	 */
	void writeStages(const std::vector<uint16> &rooms, const Cues &cues,
	                 const std::map<uint32, Cues> &otherStages = {}) {
		TextFixtures::StageTextFileBuilder builder;
		DashwickFixtures::StageRows own;
		for (const auto &c : cues)
			own.add(c.first, c.second, stageLine(c.first, c.second));
		DashwickFixtures::addStaticRemarks(builder, 17);
		for (uint16 room : rooms)
			own.addTo(builder, room >= 8000 && room <= 8999 ? (room - 2000) / 10 : room / 10);
		for (const auto &other : otherStages) {
			DashwickFixtures::StageRows rows;
			for (const auto &c : other.second)
				rows.add(c.first, c.second, otherStageLine(other.first, c.first, c.second));
			rows.addTo(builder, other.first);
		}
		folder.write("RESOURCE.003", builder.build());
	}

	/** The story with the given bytes of the last chapter set. */
	static DashwickRoomStory storyWith(std::initializer_list<std::pair<uint, uint8>> bytes) {
		DashwickRoomStory story;
		for (const auto &b : bytes)
			story.finale[b.first] = b.second;
		return story;
	}

	/** When set, draws more regions into the floor and its table before a room's archive is written. */
	std::function<void(RegionMap &, RegionTable &)> layout;
};

} // namespace Velmora

#endif
