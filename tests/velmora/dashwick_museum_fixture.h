#ifndef TESTS_VELMORA_DASHWICK_MUSEUM_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_MUSEUM_FIXTURE_H

// What the museum room tests share: the tiny hero and the catalogue, a
// room's stage rows named after their cues, the room made through the
// factory and played frame by frame with its lines noted.

#include "dashwick/rooms/room_classes.h"
#include "dashwick/state/save_state.h"
#include "dashwick_room_base.h"
#include "dashwick_shack_fixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DashwickMuseum {

/** The subtitle of stage line (text, variant) of the rows writeStage() writes. */
inline std::string line(uint32 text, uint32 variant) {
	return "Museum " + std::to_string(text) + "/" + std::to_string(variant);
}

/** A museum room whose films play on stand-ins; the names of the films loaded go to `loads`. */
template<class Room>
using Filmed = DashwickFixtures::FilmedRoom<Room>;

/**
 * A room archive's chunks from 4 on: the `animations` (chunk, frame count)
 * of empty frames, and for each of `patches` a one-pixel patch at (chunk, 590).
 */
inline std::vector<DashwickFixtures::Bytes> roomChunks(const std::vector<std::pair<uint, uint>> &animations,
                                                       const std::vector<uint> &patches) {
	std::vector<DashwickFixtures::Bytes> chunks;
	const auto slot = [&chunks](uint chunk) -> DashwickFixtures::Bytes & {
		if (chunks.size() <= chunk - 4)
			chunks.resize(chunk - 3);
		return chunks[chunk - 4];
	};
	for (const auto &a : animations)
		slot(a.first) = DashwickShack::frames(a.second);
	for (uint p : patches)
		slot(p) = DashwickShack::patch((uint16)p, 590, DashwickShack::patchColour(p));
	return chunks;
}

class RoomTest : public DashwickFixtures::RoomFixture {
protected:
	RoomTest() { now = 1000; }

	/** The hero, the catalogue with `names`, and chapter 2's items. */
	void setUpMuseum(const std::vector<std::pair<std::string, std::string>> &names) {
		writeGame(names);
		inventory.startChapter(2);
	}

	/**
	 * "RESOURCE.003" with stage `stage`, and the same rows as each of the
	 * `sharing` stages: one row per cue of `cues`, reading line(text, variant).
	 */
	void writeStage(uint32 stage, const std::vector<std::pair<uint32, uint32>> &cues,
	                const std::vector<uint32> &sharing = {}) {
		TextFixtures::StageTextFileBuilder builder;
		DashwickFixtures::StageRows rows;
		for (const auto &c : cues)
			rows.add(c.first, c.second, line(c.first, c.second));
		builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
		    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
		rows.addTo(builder, stage);
		for (uint32 other : sharing)
			rows.addTo(builder, other);
		folder.write("RESOURCE.003", builder.build());
	}

	/**
	 * Room `room` made, given `story`, loaded and started as a new chapter
	 * starts it, or with `arriving` entered as a room change enters it (the
	 * inventory kept).
	 */
	template<class Room>
	std::unique_ptr<Room> enter(uint16 room, const Velmora::DashwickRoomStory &story, bool arriving = false) {
		std::unique_ptr<Room> scene(static_cast<Room *>(Velmora::createDashwickRoomScene(
		    *Velmora::findDashwickRoom(room), audio, inventory, strings, Velmora::kDashwickFullGame)));
		return begin(std::move(scene), room, story, arriving);
	}

	/** Room `room` as enter() makes it, its films played on stand-ins. */
	template<class Room>
	std::unique_ptr<Filmed<Room>> enterFilmed(uint16 room, const Velmora::DashwickRoomStory &story,
	                                          bool arriving = false) {
		return begin(std::make_unique<Filmed<Room>>(audio, inventory, strings, films), room, story, arriving);
	}

	/** Loads `scene` as room `room` with `story` and starts it, or enters it as enter() says with `arriving`. */
	template<class Room>
	std::unique_ptr<Room> begin(std::unique_ptr<Room> scene, uint16 room, const Velmora::DashwickRoomStory &story,
	                            bool arriving = false) {
		EXPECT_NE(scene, nullptr);
		if (!scene)
			return scene;
		scene->story() = story;
		EXPECT_TRUE(scene->load(room));
		scene->setOptions(true, false);
		if (!arriving) {
			scene->start(now);
			return scene;
		}
		Velmora::DashwickSaveState state;
		scene->captureState(state);
		state.gameType = Velmora::kDashwickFullGame;
		EXPECT_TRUE(scene->restoreState(state, now, true));
		scene->resume();
		return scene;
	}

	/** Plays `ms` in frames of 20 ms; each line is noted and skipped, pickups end at once. */
	void play(Velmora::DashwickRoomScene &room, uint32 ms) {
		for (uint32 t = 0; t < ms; t += 20) {
			if (room.playingVideo()) {
				room.skipVideo();
			} else if (room.speaking()) {
				said.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			step(room);
		}
	}

	std::vector<std::string> said;
	std::vector<std::string> films;
};

} // namespace DashwickMuseum

#endif
