// The museum hall of the second game: which hotspots each floor offers,
// the stairs' captions, the camera's floor limits and the keypad's
// answers by the story.

#include <gtest/gtest.h>

#include "dashwick_museum_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4060;
using DashwickFixtures::Bytes;
using DashwickMuseum::line;

class DashwickMuseumHallTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		setUpMuseum({});
		// Region 1 (upstairs floor) carries hotspot 2, region 2 (downstairs) Willy.
		DashwickFixtures::RegionMap map(1760, 1200, 1);
		map.fill(0, 700, 1760, 1200, 2);
		DashwickFixtures::RegionTable table;
		table.region(1, 5, 2).region(2, 3, 14).region(3, 1, 12);
		folder.write("RESOURCE.D06", DashwickFixtures::roomArchive(map, table, Bytes(), {}));

		std::vector<std::pair<uint32, uint32>> cues;
		for (uint32 text = 0; text <= 40; ++text) {
			for (uint32 variant = 0; variant <= 8; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(406, cues);
	}

	std::unique_ptr<Scene4060> enter(const DashwickRoomStory &story) { return RoomTest::enter<Scene4060>(4061, story); }
};

TEST_F(DashwickMuseumHallTest, EachFloorOffersItsOwnHotspotsAndStairCaptions) {
	const struct {
		const char *name;
		bool upper;
		uint8 willyAway;
		uint8 hotspot2, hotspot14, upperZone;
		const char *stairs;
	} cases[] = {
	    {"upstairs", true, 0, 2, 0, 5, "downstairs"},
	    {"downstairs", false, 0, 0, 14, 0, "upstairs"},
	    {"downstairs, Willy away", false, 1, 0, 0, 0, "upstairs"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.museum[19] = c.willyAway;
		std::unique_ptr<Scene4060> room = enter(story);
		room->changeFloor(c.upper, c.upper ? Common::Point(607, 323) : Common::Point(921, 813));
		room->story().museum[19] = c.willyAway;
		room->updateMaps();
		EXPECT_EQ(room->regionTable()[256 + 1], c.hotspot2);
		EXPECT_EQ(room->regionTable()[256 + 2], c.hotspot14);
		EXPECT_EQ(room->regionTable()[1], c.upperZone);
		EXPECT_STREQ(room->actionCaptionVariant(12, false, 0), c.stairs);
		EXPECT_EQ(room->actionCaptionVariant(12, true, 0), nullptr) << "a look has no variant";
		room->setCameraY(900);
		EXPECT_EQ(room->cameraY(), c.upper ? 0 : 600) << "the view stays on its floor";
		room->setCameraY(0);
		EXPECT_EQ(room->cameraY(), c.upper ? 0 : 200);
	}
}

TEST_F(DashwickMuseumHallTest, KeypadAndDoorAnswerByTheStory) {
	const struct {
		const char *name;
		uint16 action;
		uint8 keypadStage, callStage, willyAway;
		std::string said;
		uint16 nextRoom;
	} cases[] = {
	    {"Willy away", 337, 0, 1, 1, line(28, 0), 0},
	    {"before the errand", 337, 0, 0, 0, line(26, 0), 0},
	    {"the second code too early", 338, 1, 1, 0, line(27, 1), 0},
	    {"nothing more to try", 337, 3, 2, 0, line(26, 3), 0},
	    {"the locked door", 318, 3, 2, 0, line(13, 0), 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.museum[20] = c.keypadStage;
		story.museum[21] = c.callStage;
		std::unique_ptr<Scene4060> room = enter(story);
		room->story().museum[19] = c.willyAway;
		said.clear();
		room->execute(c.action, true);
		play(*room, 2000);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), c.said);
		EXPECT_EQ(room->nextRoom, c.nextRoom);
		EXPECT_EQ(room->story().museum[20], c.keypadStage) << "a refused code changes nothing";
	}
}

} // namespace
} // namespace Velmora
