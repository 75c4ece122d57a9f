#ifndef TESTS_VELMORA_DASHWICK_MUSEUM_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_MUSEUM_FIXTURE_H

// What the museum room tests share: the tiny hero and the catalogue, a
// room's stage rows named after their cues, the room made through the
// factory and played frame by frame with its lines noted.

#include <gtest/gtest.h>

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
#include <string>
#include <vector>

namespace DashwickMuseum {

/** The subtitle of stage line (text, variant) of the rows writeStage() writes. */
inline std::string line(uint32 text, uint32 variant) {
	return "Museum " + std::to_string(text) + "/" + std::to_string(variant);
}

class RoomTest : public ::testing::Test {
protected:
	/** The hero, the catalogue with `names`, and chapter 2's items. */
	void setUpMuseum(const std::vector<std::pair<std::string, std::string>> &names) {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(names));
		ASSERT_TRUE(strings.load());
		inventory.startChapter(2);
	}

	/** "RESOURCE.003" with stage `stage`: one row per cue of `cues`, reading line(text, variant). */
	void writeStage(uint32 stage, const std::vector<std::pair<uint32, uint32>> &cues) {
		TextFixtures::StageTextFileBuilder builder;
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> table;
		std::vector<std::string> rows;
		for (const auto &c : cues) {
			table[c] = TextFixtures::Cue{(uint16)(500 + rows.size()), 1, 0};
			rows.push_back(line(c.first, c.second));
		}
		builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
		    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"})
		    .stage(stage, table, {"-"}, rows);
		folder.write("RESOURCE.003", builder.build());
	}

	/** Room `room` made, given `story`, loaded and started. */
	template<class Room>
	std::unique_ptr<Room> enter(uint16 room, const Velmora::DashwickRoomStory &story) {
		std::unique_ptr<Room> scene(static_cast<Room *>(Velmora::createDashwickRoomScene(
		    *Velmora::findDashwickRoom(room), audio, inventory, strings, Velmora::kDashwickFullGame)));
		EXPECT_NE(scene, nullptr);
		scene->story() = story;
		EXPECT_TRUE(scene->load(room));
		scene->setOptions(true, false);
		scene->start(now);
		return scene;
	}

	/** Plays `ms` in frames of 20 ms; each line is noted and skipped, pickups end at once. */
	void play(Velmora::DashwickRoomScene &room, uint32 ms) {
		for (uint32 t = 0; t < ms; t += 20) {
			if (room.speaking()) {
				said.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			room.update(now += 20, 0, false);
			if (inventory.pickingUp())
				inventory.endPickup();
		}
	}

	VelmoraFixtures::GameFolder folder;
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickAudio audio{nullptr, false};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	std::vector<std::string> said;
	uint32 now = 1000;
};

} // namespace DashwickMuseum

#endif
