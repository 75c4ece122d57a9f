#ifndef TESTS_VELMORA_DASHWICK_STREETS_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_STREETS_FIXTURE_H

// The town rooms of the second game's fourth chapter on small synthetic
// files: a plain floor of the record's size with one square per hotspot,
// the room's extra chunks, a stage with one line for every (text, variant)
// and a "velmora.dat" that may carry the can patch.

#include <gtest/gtest.h>

#include "common/endian.h"

#include "dashwick/rooms/room_classes.h"
#include "dashwick/rooms/room_factory.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_film_stand_ins.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"
#include "text_fixtures.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DashwickStreets {

using DashwickFixtures::Bytes;

/** Hotspot h is region 20 + h, a 10 x 10 square at room x 20 h, y 0; its walk zone is h. */
inline byte hotspotRegion(byte hotspot) { return (byte)(20 + hotspot); }
inline Common::Point hotspotPoint(byte hotspot) { return Common::Point(20 * hotspot + 5, 5); }

/** A patch of one pixel of `colour` at (x, y). */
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
	return DashwickFixtures::animation(std::vector<std::vector<DashwickFixtures::AnimationRun>>(frames));
}

/** The subtitle of the stage line (text, variant). */
inline std::string line(uint32 text, uint32 variant) {
	return "Stage " + std::to_string(text) + "/" + std::to_string(variant);
}

/** A room whose films play on stand-ins of 3000 frames; the names of the films loaded go to `loads`. */
template<class Room>
class Filmed : public Room {
public:
	Filmed(Velmora::DashwickAudio &audio, Velmora::DashwickInventory &inventory,
	       const Velmora::DashwickStrings &strings, std::vector<std::string> &loads)
	    : Room(audio, inventory, strings, Velmora::kDashwickFullGame), _loads(loads) {}

protected:
	Velmora::DashwickSequence *createFilmPlayer() override {
		return new DashwickStandIns::StandInSequence(this->_audio, _loads, 3000);
	}

private:
	std::vector<std::string> &_loads;
};

class StreetTest : public ::testing::Test {
protected:
	void SetUp() override {
		DashwickFixtures::writeHero(folder);
		writeDat({});
		inventory.startChapter(4);
	}

	/** "velmora.dat" with the catalogue, the room names `names` and the other `members`. */
	void writeDat(const std::vector<std::pair<std::string, Bytes>> &members,
	              const std::vector<std::pair<std::string, std::string>> &names = {}) {
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(names, members));
		ASSERT_TRUE(strings.load());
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
		std::vector<Bytes> archive = {DashwickFixtures::roomPicture(record->width, record->height)};
		const std::pair<Bytes, Bytes> maps = roomMaps(number, hotspots, floorZone);
		archive.push_back(maps.first);
		archive.push_back(maps.second);
		for (const auto &c : chunks) {
			if (archive.size() <= c.first)
				archive.resize(c.first + 1);
			archive[c.first] = c.second;
		}
		const std::string name = "RESOURCE." + std::string(1, (char)(64 + number / 1000)) +
		                         (((number % 1000) / 10) < 10 ? "0" : "") + std::to_string((number % 1000) / 10);
		folder.write(name, VelmoraFixtures::buildChunkArchive(archive));

		stages.insert(stage ? stage : number / 10);
		if (!holdStages)
			writeStages();
	}

	/** "RESOURCE.003" with the static remarks and every stage written so far. */
	void writeStages() {
		TextFixtures::StageTextFileBuilder builder;
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
		std::vector<std::string> lines;
		std::set<uint32> texts(moreTexts);
		for (uint32 text = 0; text < 100; text = text == (everyLine ? 39u : 29u) ? 80 : text + 1)
			texts.insert(text);
		for (uint32 text : texts) {
			for (uint32 variant = 0; variant < (everyLine ? 40u : 25u); ++variant) {
				cues[{text, variant}] = TextFixtures::Cue{(uint16)(500 + lines.size()), 1, 0};
				lines.push_back(line(text, variant));
			}
		}
		std::set<uint32> remarkTexts(moreRemarks);
		for (uint32 text = 1; text <= 30; ++text)
			remarkTexts.insert(text);
		std::vector<std::string> remarks;
		for (uint32 text : remarkTexts) {
			for (uint32 variant = 0; variant < 3; ++variant) {
				builder.staticCue(TextFixtures::StageTextFileBuilder::kFirstStaticBlock, text, variant,
				                  TextFixtures::Cue{(uint16)(remarks.size() + 1), 1, 0});
				remarks.push_back(DashwickFixtures::remarkText(text, variant));
			}
		}
		builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, remarks)
		    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
		for (uint32 s : stages)
			builder.stage(s, cues, {"-"}, lines);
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

	/** Makes the room entered as `loaded` through the factory with `story`, loads and starts it. */
	template<class Room>
	std::unique_ptr<Room> start(uint16 loaded, const Velmora::DashwickRoomStory &story = Velmora::DashwickRoomStory(),
	                            bool restored = false) {
		const Velmora::DashwickRoom *record = Velmora::findDashwickRoom(loaded);
		EXPECT_NE(record, nullptr);
		if (!record)
			return nullptr;
		std::unique_ptr<Room> room(static_cast<Room *>(
		    Velmora::createDashwickRoomScene(*record, audio, inventory, strings, Velmora::kDashwickFullGame)));
		return begin(std::move(room), loaded, story, restored);
	}

	/** The same for a room whose films play on stand-ins (see `loads`). */
	template<class Room>
	std::unique_ptr<Filmed<Room>> startFilmed(uint16 loaded,
	                                          const Velmora::DashwickRoomStory &story = Velmora::DashwickRoomStory(),
	                                          bool restored = false) {
		return begin(std::make_unique<Filmed<Room>>(audio, inventory, strings, loads), loaded, story, restored);
	}

	template<class Room>
	std::unique_ptr<Room> begin(std::unique_ptr<Room> room, uint16 loaded, const Velmora::DashwickRoomStory &story,
	                            bool restored) {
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
	std::vector<std::string> play(Velmora::DashwickRoomScene &room, int frames = 300) {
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

	VelmoraFixtures::GameFolder folder;
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickAudio audio{nullptr, false};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	std::vector<std::string> loads; ///< films loaded by the stand-ins
	std::set<uint32> stages;        ///< the stages the stage file holds
	bool everyLine = false;         ///< every stage answers texts 0..39 and 80..99, variants 0..39
	bool holdStages = false;        ///< writeRoom() leaves the stage file to writeStages()
	std::set<uint32> moreTexts;     ///< stage texts answered beside those above
	std::set<uint32> moreRemarks;   ///< static remarks (variants 0..2) written beside texts 1..30
	uint32 now = 0;
};

} // namespace DashwickStreets

#endif
