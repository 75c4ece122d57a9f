// The museum's exhibition room of the second game: item 14 by the story,
// the exhibits' remarks and names, the first-entry remark and the still view.

#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick_museum_fixture.h"
#include "dashwick_shack_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4090;
using DashwickFixtures::Bytes;

using DashwickMuseum::line;

// Enters room 4090 over the folder that the museum fixture and SetUp prepare. Each test builds its
// rooms through enter, so every room reads the files written here.
class DashwickExhibitionTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		// The catalogue names hotspot 4 of room 4090, and the second test reads it back as
		// "Showcase".
		setUpMuseum({{"hotspot.4090.4", "Showcase"}});

		// The region map is 1124 by 600 and filled with region 1. The archive also carries a patch
		// of value 0xF804 at (4, 10), which the first test expects on screen exactly when the
		// showcase's item is out.
		DashwickFixtures::RegionMap map(1124, 600, 1);
		DashwickFixtures::RegionTable table;
		table.region(1, 1, 0, 1, 3);
		folder.write("RESOURCE.D09", DashwickFixtures::roomArchive(map, table, Bytes(),
		                                                           {DashwickShack::patch(4, 10, 0xF804)}));

		// Cues cover texts 0 to 13 with variants 0 to 3 in stage 409. Every line(text, variant)
		// the tests expect therefore has a cue.
		std::vector<std::pair<uint32, uint32>> cues;
		for (uint32 text = 0; text <= 13; ++text) {
			for (uint32 variant = 0; variant <= 3; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(409, cues);
	}

	std::unique_ptr<Scene4090> enter(const DashwickRoomStory &story) { return RoomTest::enter<Scene4090>(4090, story); }
};

TEST_F(DashwickExhibitionTest, Item14WaitsForTheWorkshopAndTheHallsItem) {
	const struct {
		const char *name;
		uint16 action;
		uint8 workshopStage, item15Examined, seen, taken;
		std::vector<std::string> lines;
		bool takes;
	} cases[] = {
	    {"first look", 307, 0, 0, 0, 0, {line(5, 0)}, false},
	    {"later look", 307, 1, 0, 1, 0, {line(5, 1)}, false},
	    {"use too early", 308, 0, 1, 0, 0, {line(6, 0)}, false},
	    {"look when allowed", 307, 1, 1, 0, 0, {line(6, 1), line(6, 2)}, true},
	    {"use when allowed", 308, 1, 1, 1, 0, {line(6, 1), line(6, 2)}, true},
	    {"a later workshop stage", 308, 2, 1, 0, 0, {line(6, 0)}, false},
	    {"look once taken", 307, 1, 1, 1, 1, {line(5, 2)}, false},
	    {"use once taken", 308, 1, 1, 1, 1, {line(6, 3)}, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(2);
		DashwickRoomStory story;
		// Byte 10 marks the first entry as done, so entering adds no first-entry remark to the
		// lines being checked.
		story.museum[10] = 1;
		story.museum[0] = c.workshopStage;
		story.museum[15] = c.item15Examined;
		story.museum[34] = c.seen;
		story.museum[35] = c.taken;
		std::unique_ptr<Scene4090> room = enter(story);
		said.clear();
		room->execute(c.action, true);
		play(*room, 600);
		EXPECT_EQ(said, c.lines);
		EXPECT_EQ(inventory.contains(14), c.takes);
		// Byte 35 records the take and is never cleared. A case that starts taken keeps it, and a
		// case that takes sets it.
		EXPECT_EQ(room->story().museum[35], c.takes || c.taken);
		// Only a plain look marks the showcase seen.
		EXPECT_EQ(room->story().museum[34], c.seen || (c.action == 307 && !c.takes && !c.taken));
		room->draw();
		// The patched pixel is read kViewTop rows below its place in the archive. It appears only
		// once item 14 is out, whether it was taken in this case or before.
		EXPECT_EQ(room->screen().getPixel(4, DashwickRoomScene::kViewTop + 10) == 0xF804, c.takes || c.taken)
		    << "the emptied showcase";
	}
}

TEST_F(DashwickExhibitionTest, ExhibitsRemarkAgainAndTakeTheirNamesOnceLookedAt) {
	DashwickRoomStory story;
	std::unique_ptr<Scene4090> room = enter(story);
	play(*room, 600);
	// The first entry says text 0, variant 0 and sets byte 10. The re-entry at the end of the test
	// depends on that byte.
	EXPECT_EQ(said, std::vector<std::string>{line(0, 0)}) << "the first entry";
	EXPECT_EQ(room->story().museum[10], 1);
	const struct {
		uint8 hotspot;
		uint16 action;
		uint16 text;
		DashwickStrings::TextId name;
	} exhibits[] = {{7, 313, 10, DashwickStrings::kTextExhibitBucket},
	                {8, 315, 12, DashwickStrings::kTextTeapot},
	                {9, 317, 13, DashwickStrings::kTextExhibitBowl}};
	// Each exhibit is used twice. The first use says variant 0 and the second says variant 1. The
	// hotspot only takes its string-table name once it has been looked at.
	for (const auto &e : exhibits) {
		SCOPED_TRACE(e.hotspot);
		EXPECT_NE(room->hotspotName(e.hotspot), strings.text(e.name));
		said.clear();
		room->execute(e.action, true);
		play(*room, 600);
		room->execute(e.action, true);
		play(*room, 600);
		EXPECT_EQ(said, (std::vector<std::string>{line(e.text, 0), line(e.text, 1)}));
		EXPECT_EQ(room->hotspotName(e.hotspot), strings.text(e.name));
	}
	EXPECT_EQ(room->hotspotName(4).encode(), "Showcase");
	room->setCameraX(100);
	// setCameraX(100) has no effect in this room, and the camera stays at 0.
	EXPECT_EQ(room->cameraX(), 0) << "the view never scrolls";

	// A later entry says nothing.
	said.clear();
	// The story carries byte 10 over from the first entry, so this entry is silent.
	std::unique_ptr<Scene4090> again = enter(room->story());
	play(*again, 600);
	EXPECT_TRUE(said.empty());
}

} // namespace
} // namespace Velmora
