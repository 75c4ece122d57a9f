#ifndef TESTS_VELMORA_DASHWICK_ROOM_BASE_H
#define TESTS_VELMORA_DASHWICK_ROOM_BASE_H

// What every room fixture of the second game shares: the plain floor, rooms
// whose films play on stand-ins, and a base that writes the hero and the
// catalogue, makes rooms through the factory, starts them and plays them
// frame by frame with every line skipped at once.

#include <gtest/gtest.h>

#include "dashwick/rooms/room_factory.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_film_stand_ins.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DashwickFixtures {

/** A plain floor of a room's size: region 1 in walk zone `floorZone`, its top-left 10 x 10 square region 2, hotspot `hotspot`. */
struct PlainFloor {
	RegionMap map;
	RegionTable table;

	PlainFloor(const Velmora::DashwickRoom &record, uint8 hotspot, uint8 floorZone = 1)
	    : map(record.width, record.height, 1) {
		map.fill(0, 0, 10, 10, 2);
		table.region(1, floorZone, 0, 1, 3);
		table.region(2, floorZone, hotspot, 1, 3);
	}
};

/** A room whose films play on stand-ins of `kFrames` frames; the names of the films loaded go to `loads`. */
template<class Room, uint kFrames = 2000>
class FilmedRoom : public Room {
public:
	FilmedRoom(Velmora::DashwickAudio &audio, Velmora::DashwickInventory &inventory,
	           const Velmora::DashwickStrings &strings, std::vector<std::string> &loads)
	    : Room(audio, inventory, strings, Velmora::kDashwickFullGame), _loads(loads) {}

protected:
	Velmora::DashwickSequence *createFilmPlayer() override {
		return new DashwickStandIns::StandInSequence(this->_audio, _loads, kFrames);
	}

private:
	std::vector<std::string> &_loads;
};

/** The hero, the catalogue, the room's services, and rooms started and played in frames of 20 ms. */
class RoomFixture : public ::testing::Test {
protected:
	/** The hero's files and "velmora.dat" (see writeDat()). */
	void writeGame(const std::vector<std::pair<std::string, std::string>> &names = {}) {
		writeHero(folder);
		writeDat({}, names);
	}

	/** "velmora.dat" with the catalogue, the room names `names` and the other `members`, and loads it. */
	void writeDat(const std::vector<std::pair<std::string, Bytes>> &members,
	              const std::vector<std::pair<std::string, std::string>> &names = {}) {
		folder.write("velmora.dat", catalogueDat(names, members));
		ASSERT_TRUE(strings.load());
	}

	/** Writes the archive of room `number`: `chunks`, with the `replaced` ones put in (past the end too). */
	void writeArchiveFile(uint16 number, std::vector<Bytes> chunks, const std::map<uint, Bytes> &replaced) {
		for (const auto &c : replaced) {
			if (chunks.size() <= c.first)
				chunks.resize(c.first + 1);
			chunks[c.first] = c.second;
		}
		folder.write(roomArchiveName(number), VelmoraFixtures::buildChunkArchive(chunks));
	}

	/** Makes the room `loaded` through the factory with `story`, loads and starts it; null when it does not load. */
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

	/** Loads and starts a room the test made itself; null when it does not load. */
	template<class Room>
	std::unique_ptr<Room> begin(std::unique_ptr<Room> room, uint16 loaded, const Velmora::DashwickRoomStory &story,
	                            bool restored = false) {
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

	/** One frame of 20 ms; a pickup ends at once. */
	void step(Velmora::DashwickRoomScene &room) {
		room.update(now += 20, 0, false);
		if (inventory.pickingUp())
			inventory.endPickup();
	}

	/** The lines said over `frames` frames of 20 ms, each skipped at once; pickups end at once. */
	std::vector<std::string> play(Velmora::DashwickRoomScene &room, int frames = 40) {
		std::vector<std::string> out;
		for (int i = 0; i < frames; ++i) {
			if (room.speaking() && !room.playingVideo()) {
				out.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			step(room);
		}
		return out;
	}

	/** Plays until the room animation and every line are over (at most `frames` frames). */
	std::vector<std::string> settle(Velmora::DashwickRoomScene &room, int frames = 2000) {
		std::vector<std::string> out;
		for (int i = 0; i < frames && (room.animationAction() || room.speaking() || room.walking() || room.headMoving());
		     i += 10) {
			const std::vector<std::string> said = RoomFixture::play(room, 10);
			out.insert(out.end(), said.begin(), said.end());
		}
		return out;
	}

	VelmoraFixtures::GameFolder folder;
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickAudio audio{nullptr, false};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	uint32 now = 0;
};

} // namespace DashwickFixtures

#endif
