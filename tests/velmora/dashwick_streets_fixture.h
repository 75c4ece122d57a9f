#ifndef TESTS_VELMORA_DASHWICK_STREETS_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_STREETS_FIXTURE_H

// The town rooms of the second game's fourth chapter on small synthetic
// files: a plain floor of the record's size with one square per hotspot,
// the room's extra chunks, a stage with one line for every (text, variant)
// and a "velmora.dat" that may carry the can patch.

#include "dashwick/rooms/room_classes.h"
#include "dashwick_room_base.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DashwickStreets {

using DashwickFixtures::Bytes;
using DashwickFixtures::emptyAnimation;
using DashwickFixtures::pixelPatch;

/** Hotspot h is region 20 + h, a 10 x 10 square at room x 20 h, y 0; its walk zone is h. */
inline byte hotspotRegion(byte hotspot) { return (byte)(20 + hotspot); }
inline Common::Point hotspotPoint(byte hotspot) { return Common::Point(20 * hotspot + 5, 5); }

/** The subtitle of the stage line (text, variant). */
inline constexpr auto &line = DashwickFixtures::stageLine;

/** A room whose films play on stand-ins of 3000 frames; the names of the films loaded go to `loads`. */
template<class Room>
using Filmed = DashwickFixtures::FilmedRoom<Room, 3000>;

class StreetTest : public DashwickFixtures::RoomFixture {
protected:
	void SetUp() override {
		writeGame();
		inventory.startChapter(4);
	}

	/**
	 * The archive of `number`: the floor (region 1, walk zone `floorZone`),
	 * hotspots 1 to `hotspots` as hotspotRegion() says, then `chunks` from 3
	 * on; and its stage (`stage`, 0: the room's own), texts 0..29 and the
	 * conversation texts 80..99 with variants 0..24 one line each (with
	 * `everyLine`, texts 0..39 and 80..99 with variants 0..39; `moreTexts`
	 * besides). The stages of the rooms written before stay in the stage
	 * file (written at once unless `holdStages`).
	 */
	void writeRoom(uint16 number, const std::map<uint, Bytes> &chunks, byte hotspots = 10, byte floorZone = 1,
	               uint32 stage = 0) {
		const Velmora::DashwickRoom *record = Velmora::findDashwickRoom(number);
		ASSERT_NE(record, nullptr);
		const std::pair<Bytes, Bytes> maps = roomMaps(number, hotspots, floorZone);
		writeArchiveFile(number, {DashwickFixtures::roomPicture(record->width, record->height), maps.first, maps.second},
		                 chunks);

		stages.insert(stage ? stage : number / 10);
		if (!holdStages)
			writeStages();
	}

	/** "RESOURCE.003" with the static remarks and every stage written so far. */
	void writeStages() {
		TextFixtures::StageTextFileBuilder builder;
		DashwickFixtures::StageRows rows;
		std::set<uint32> texts(moreTexts);
		for (uint32 text = 0; text < 100; text = text == (everyLine ? 39u : 29u) ? 80 : text + 1)
			texts.insert(text);
		for (uint32 text : texts) {
			for (uint32 variant = 0; variant < (everyLine ? 40u : 25u); ++variant)
				rows.add(text, variant, line(text, variant));
		}
		DashwickFixtures::addStaticRemarks(builder, 30, 3, moreRemarks);
		for (uint32 s : stages)
			rows.addTo(builder, s);
		folder.write("RESOURCE.003", builder.build());
	}

	/** The mask runs and region table writeRoom() gives room `number`. */
	static std::pair<Bytes, Bytes> roomMaps(uint16 number, byte hotspots, byte floorZone) {
		const Velmora::DashwickRoom *record = Velmora::findDashwickRoom(number);
		DashwickFixtures::RegionMap map(record->width, record->height, 1);
		DashwickFixtures::RegionTable table;
		table.region(1, floorZone, 0, 1, 3);
		for (byte h = 1; h <= hotspots; ++h) {
			map.fill(20 * h, 0, 20 * h + 10, 10, hotspotRegion(h));
			table.region(hotspotRegion(h), h, h, 1, 3);
		}
		return {map.runs(), table.bytes};
	}

	/** Makes, loads and starts the room entered as `loaded`, its films played on stand-ins (see `loads`). */
	template<class Room>
	std::unique_ptr<Filmed<Room>> startFilmed(uint16 loaded,
	                                          const Velmora::DashwickRoomStory &story = Velmora::DashwickRoomStory(),
	                                          bool restored = false) {
		return begin(std::make_unique<Filmed<Room>>(audio, inventory, strings, loads), loaded, story, restored);
	}

	/** The lines said over `frames` frames of 20 ms, each skipped at once; pickups end at once. */
	std::vector<std::string> play(Velmora::DashwickRoomScene &room, int frames = 300) {
		return RoomFixture::play(room, frames);
	}

	/** Runs `action` at once and plays until the room holds still. */
	std::vector<std::string> run(Velmora::DashwickRoomScene &room, uint16 action, int frames = 300) {
		room.execute(action, true);
		return play(room, frames);
	}

	/** The hotspot the room reads at hotspot h's square, the camera moved to 0. */
	static uint8 hotspotShown(Velmora::DashwickRoomScene &room, byte h) {
		room.setCameraX(0);
		const Common::Point p = hotspotPoint(h);
		return room.hotspotAt(Common::Point(p.x, Velmora::DashwickRoomScene::kViewTop + p.y));
	}

	/** The story with the given town bytes set. */
	static Velmora::DashwickRoomStory town(std::initializer_list<std::pair<uint, uint8>> bytes) {
		Velmora::DashwickRoomStory story;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return story;
	}

	std::vector<std::string> loads; ///< films loaded by the stand-ins
	std::set<uint32> stages;        ///< the stages the stage file holds
	bool everyLine = false;         ///< every stage answers texts 0..39 and 80..99, variants 0..39
	bool holdStages = false;        ///< writeRoom() leaves the stage file to writeStages()
	std::set<uint32> moreTexts;     ///< stage texts answered beside those above
	std::set<uint32> moreRemarks;   ///< static remarks (variants 0..2) written beside texts 1..30
};

} // namespace DashwickStreets

#endif
