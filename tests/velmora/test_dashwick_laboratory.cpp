// The museum's laboratory in the second game: hotspots and pictures by the
// story, the thermal chamber's opening, timer and closing, the remarks and
// pick-ups, the light animations' frames, and the arrival with the examined
// crucifix that ends the chapter.

#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick_hero_fixture.h"
#include "dashwick_museum_fixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4100;
using DashwickMuseum::line;
using Lines = std::vector<std::string>;

// Story bytes of the laboratory.
const uint kVisited = 6, kTalked = 23, kOpen = 24, kItem11 = 25, kItem17 = 26, kItem18 = 27, kSeen = 28,
           kHotspot6Seen = 29, kUsed = 36, kHotspot8Seen = 40;

// Pairs handed to roomChunks for the room's animations. The load test drops them one at a time.
const std::vector<std::pair<uint, uint>> kAnimations = {
    {4, 121}, {5, 121}, {9, 49},  {10, 7},  {11, 7},  {12, 42}, {20, 45}, {21, 13}, {22, 60}, {23, 69},
    {24, 28}, {25, 45}, {26, 46}, {27, 21}, {29, 12}, {30, 5},  {31, 10}, {32, 36}, {33, 36}};
// Patch chunks. 13 to 16 show the chamber's states, 7 and 8 change with the pick-ups, and 28 is
// the lit scanner.
const std::vector<uint> kPatches = {6, 7, 8, 13, 14, 15, 16, 17, 18, 28};

class DashwickLaboratoryTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		setUpMuseum({{"hotspot.4100.3", "Chamber"}});
		writeArchive(kPatches);
		std::vector<std::pair<uint32, uint32>> cues;
		// Cues for every text and variant the expectations below name: texts 0 to 30 with variants
		// 0 to 9, and 80, 90, 91 and 92 with variants 0 to 4.
		for (uint32 text = 0; text <= 30; ++text) {
			for (uint32 variant = 0; variant <= 9; ++variant)
				cues.push_back({text, variant});
		}
		for (uint32 text : {80, 90, 91, 92}) {
			for (uint32 variant = 0; variant <= 4; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(410, cues);
	}

	/** The room's archive with the given patches; regions 2-5 carry hotspots 4, 5, 8, 10, regions 6-7 zones 4, 5. */
	void writeArchive(const std::vector<uint> &patches) {
		DashwickFixtures::RegionMap map(1536, 600, 1);
		DashwickFixtures::RegionTable table;
		// Region 1 fills the whole map, so any click outside the small squares lands on it.
		table.region(1, 1, 0, 1, 3);
		const uint8 spots[] = {4, 5, 8, 10};
		for (uint8 i = 0; i < 4; ++i) {
			map.fill(100 + 20 * i, 100, 110 + 20 * i, 110, (byte)(2 + i));
			table.region((byte)(2 + i), 1, spots[i], 1, 3);
		}
		map.fill(300, 100, 310, 110, 6);
		map.fill(320, 100, 330, 110, 7);
		table.region(6, 4, 0, 1, 3).region(7, 5, 0, 1, 3);
		folder.write("RESOURCE.D10", DashwickFixtures::roomArchive(map, table, DashwickFixtures::Bytes(),
		                                                           DashwickMuseum::roomChunks(kAnimations, patches)));
	}

	std::unique_ptr<DashwickMuseum::Filmed<Scene4100>> enter(const DashwickRoomStory &story) {
		return enterFilmed<Scene4100>(4100, story, true);
	}

	// Every story starts with kVisited set; the given bytes are written after it and can override
	// it.
	static DashwickRoomStory storyWith(const std::map<uint, uint8> &bytes) {
		DashwickRoomStory story;
		story.museum[kVisited] = 1;
		for (const auto &b : bytes)
			story.museum[b.first] = b.second;
		return story;
	}

	/** Whether patch `chunk` shows in the view (the camera at the room's left). */
	static bool patched(Scene4100 &room, uint chunk) {
		// With the camera at 0, screen x equals room x, so the patch dot at x = chunk can be read
		// directly.
		room.setCameraX(0);
		room.draw();
		return room.screen().getPixel(chunk, DashwickRoomScene::kViewTop + 590) == DashwickShack::patchColour(chunk);
	}
};

// The region table's second half (index 256 + region) holds each region's hotspot. For example,
// with kUsed alone, region 2 points at 4 instead of 3, and with kSeen alone region 3 points at 5.
// Taking items 17 and 18 clears regions 4 and 5 to 0 and shows patches 7 and 8.
TEST_F(DashwickLaboratoryTest, HotspotsAndPicturesFollowTheStory) {
	const struct {
		const char *name;
		std::map<uint, uint8> story;
		uint8 spot4, spot5, spot8, spot10;
		std::vector<uint> patches;
	} cases[] = {
	    {"untouched", {}, 3, 3, 8, 10, {13}},
	    {"the chamber used", {{kUsed, 1}}, 4, 3, 8, 10, {13}},
	    {"the chamber used and open", {{kUsed, 1}, {kOpen, 1}}, 3, 3, 8, 10, {15}},
	    {"the chamber seen", {{kSeen, 1}}, 3, 5, 8, 10, {13}},
	    {"item 11 taken", {{kSeen, 1}, {kItem11, 1}}, 3, 3, 8, 10, {14}},
	    {"item 11 taken, open", {{kItem11, 1}, {kOpen, 1}}, 3, 3, 8, 10, {16}},
	    {"items 17 and 18 taken", {{kItem17, 1}, {kItem18, 1}}, 3, 3, 0, 0, {13, 7, 8}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = enter(storyWith(c.story));
		const Common::Array<byte> &table = room->regionTable();
		EXPECT_EQ(table[256 + 2], c.spot4);
		EXPECT_EQ(table[256 + 3], c.spot5);
		EXPECT_EQ(table[256 + 4], c.spot8);
		EXPECT_EQ(table[256 + 5], c.spot10);
		EXPECT_EQ(table[6], 0) << "walk zone 4 is never walked";
		EXPECT_EQ(table[7], 0) << "walk zone 5 is never walked";
		for (uint chunk : {7u, 8u, 13u, 14u, 15u, 16u}) {
			const bool expected = std::find(c.patches.begin(), c.patches.end(), chunk) != c.patches.end();
			EXPECT_EQ(patched(*room, chunk), expected) << "patch " << chunk;
		}
		// The chamber's caption variant is "open" only when the story has kOpen.
		EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), c.story.count(kOpen) ? "open" : nullptr);
	}
}

TEST_F(DashwickLaboratoryTest, NamesAndApproachesChangeOnceLookedAt) {
	auto room = enter(storyWith({}));
	EXPECT_EQ(room->hotspotName(3).encode(), "Chamber");
	// A first look walks to the spot (1), and a later call with true gets 0. When an item is used
	// (7), the record's own approach, 5, is kept.
	EXPECT_EQ(room->customizeSceneActionApproach(6, false, 0, 5), 1) << "the first look walks there";
	EXPECT_EQ(room->customizeSceneActionApproach(5, true, 0, 5), 0);
	EXPECT_EQ(room->customizeSceneActionApproach(6, false, 7, 5), 5) << "items keep the record's approach";
	const struct {
		uint16 action;
		uint8 hotspot;
		DashwickStrings::TextId name;
	} looks[] = {{305, 3, DashwickStrings::kTextThermalChamber},
	             {315, 7, DashwickStrings::kTextNitrogenTank},
	             {313, 8, DashwickStrings::kTextKey},
	             {317, 9, DashwickStrings::kTextElectronMicroscope}};
	// Each look renames its hotspot to the matching string.
	for (const auto &l : looks) {
		room->execute(l.action, true);
		play(*room, 400);
		EXPECT_EQ(room->hotspotName(l.hotspot), strings.text(l.name));
	}
	room->execute(311, true);
	play(*room, 400);
	EXPECT_EQ(room->customizeSceneActionApproach(6, false, 0, 5), 0) << "later the hero only turns";
}

TEST_F(DashwickLaboratoryTest, RemarksAndPickUpsByTheStory) {
	const struct {
		const char *name;
		uint16 action;
		std::map<uint, uint8> story;
		std::map<uint, uint8> itemStates;
		Lines lines;
		uint8 item;
	} cases[] = {
	    {"the chamber, first look", 305, {}, {}, {line(4, 0)}, 0},
	    {"the chamber, again", 305, {{kSeen, 1}}, {}, {line(4, 1)}, 0},
	    {"the chamber, emptied", 305, {{kSeen, 1}, {kItem11, 1}}, {}, {line(4, 2)}, 0},
	    {"the chamber used again", 306, {{kUsed, 1}}, {}, {line(5, 1)}, 0},
	    {"hotspot 6 again", 311, {{kHotspot6Seen, 1}}, {}, {line(10, 1)}, 0},
	    {"item 17 unseen", 314, {}, {}, {line(12, 0), line(13, 0), line(13, 1), line(13, 2)}, 17},
	    {"item 17 seen", 314, {{kHotspot8Seen, 1}}, {}, {line(13, 0), line(13, 1), line(13, 2)}, 17},
	    {"item 18", 329, {}, {}, {}, 18},
	    {"item on the panel", 320, {}, {{5, 1}}, {line(19, 1)}, 0},
	    {"item 5 before the story allows", 321, {{kTalked, 1}}, {}, {line(20, 0)}, 0},
	    {"item 5, the person busy", 321, {{kTalked, 1}}, {{2, 1}, {6, 1}}, {line(20, 2)}, 0},
	    {"item 5, given already", 321, {{kTalked, 1}}, {{2, 1}, {6, 2}}, {line(20, 1)}, 0},
	    {"item 18 on the tank too early", 325, {}, {}, {line(23, 0)}, 0},
	    {"item 6 on the tank", 330, {}, {{4, 1}}, {line(27, 1)}, 0},
	    {"the closed chamber's inside", 310, {}, {}, {line(9, 0)}, 0},
	    {"the closed chamber's opening", 309, {}, {}, {}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The shared inventory is restarted for each case before that case's item states are
		// written.
		inventory.startChapter(2);
		for (const auto &s : c.itemStates)
			inventory.museumStates[s.first] = s.second;
		auto room = enter(storyWith(c.story));
		said.clear();
		room->execute(c.action, true);
		play(*room, 1000);
		EXPECT_EQ(said, c.lines);
		if (c.item)
			EXPECT_TRUE(inventory.contains(c.item));
	}
}

// Using item 5 with museumStates[2] = 1 and [6] = 3 opens the chamber within 15 s. A counter of at
// least 29980 means it was read within one 20 ms tick of opening, so roughly 30 s remain.
TEST_F(DashwickLaboratoryTest, TheChamberOpensForThirtySecondsAndClosesWhenNothingWaits) {
	inventory.startChapter(2);
	inventory.museumStates[2] = 1;
	inventory.museumStates[6] = 3;
	auto room = enter(storyWith({{kTalked, 1}}));
	said.clear();
	room->execute(321, true);
	for (int t = 0; t < 15000 && !room->chamberOpen(); t += 20)
		play(*room, 20);
	ASSERT_TRUE(room->chamberOpen());
	EXPECT_GE(room->story().museumCounter, 29980u);
	play(*room, 200);
	EXPECT_EQ(said, (Lines{line(20, 7), line(90, 0), line(91, 1), line(90, 2), line(20, 8)}));
	// Opening moves museumStates[6] from 3 to 4 and sets kUsed.
	EXPECT_EQ(inventory.museumStates[6], 4);
	EXPECT_EQ(room->story().museum[kUsed], 1);
	EXPECT_TRUE(patched(*room, 15));
	EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), "open");
	const uint32 left = room->story().museumCounter;

	play(*room, left - 500);
	EXPECT_TRUE(room->chamberOpen());
	// A step under way holds the closing back until it is done.
	room->execute(308, true);
	play(*room, 1000);
	EXPECT_EQ(room->story().museumCounter, 0u);
	EXPECT_TRUE(room->chamberOpen());
	EXPECT_EQ(room->animationAction(), 308);
	play(*room, 4000);
	EXPECT_FALSE(room->chamberOpen());
	EXPECT_TRUE(patched(*room, 13));
}

TEST_F(DashwickLaboratoryTest, Item11IsTakenFromTheOpenChamberWhichThenCloses) {
	// An action file for item 11, so taking it can play.
	folder.write("RESOURCE.001", DashwickHero::actionFile({{11, 11}}));
	auto room = enter(storyWith({{kOpen, 1}, {kUsed, 1}, {kSeen, 1}}));
	room->story().museumCounter = 20000;
	play(*room, 2000);
	said.clear();
	room->execute(310, true);
	play(*room, 6000);
	EXPECT_EQ(said, (Lines{line(9, 1), line(9, 2)}));
	EXPECT_TRUE(inventory.contains(11));
	EXPECT_EQ(room->story().museum[kItem11], 1);
	// Taking item 11 closes the chamber even with 20000 ms left on the counter.
	EXPECT_FALSE(room->chamberOpen()) << "it closes at once";
	EXPECT_TRUE(patched(*room, 14)) << "the emptied chamber";
	EXPECT_EQ(room->regionTable()[256 + 3], 3) << "nothing left inside";
}

TEST_F(DashwickLaboratoryTest, LeavingClosesTheChamberForGood) {
	// Walking out through action 302 and skipping the exit both end in room 4062 at (1095, 300)
	// facing 3, with the chamber closed and the counter cleared.
	for (bool skipped : {false, true}) {
		SCOPED_TRACE(skipped);
		auto room = enter(storyWith({{kOpen, 1}, {kUsed, 1}}));
		room->story().museumCounter = 20000;
		play(*room, 2000);
		ASSERT_FALSE(room->busy()) << "the entry is over";
		if (skipped)
			room->skipExit(1);
		else
			room->execute(302, true);
		play(*room, 6000);
		EXPECT_EQ(room->nextRoom, 4062);
		EXPECT_EQ(room->entryPosition, Common::Point(1095, 300));
		EXPECT_EQ(room->entryFacing, 3);
		EXPECT_FALSE(room->chamberOpen());
		EXPECT_EQ(room->story().museumCounter, 0u);
	}
}

TEST_F(DashwickLaboratoryTest, TheExaminedCrucifixEndsTheChapter) {
	inventory.startChapter(2);
	// museumStates[1] = 1 makes the arrival play the scan. Two films run and four lines are said,
	// and the room ends escaped with the scanner lit.
	inventory.museumStates[1] = 1;
	auto room = enter(storyWith({}));
	said.clear();
	play(*room, 30000);
	EXPECT_EQ(said, (Lines{line(28, 1), line(28, 0), line(92, 0), line(92, 1)}));
	EXPECT_EQ(films.size(), 2u) << "the scan and the chapter's end";
	EXPECT_TRUE(room->scannerOn());
	EXPECT_FALSE(room->cliveShown());
	EXPECT_TRUE(room->escaped());
	EXPECT_TRUE(patched(*room, 28)) << "the scanner lit";
}

TEST_F(DashwickLaboratoryTest, AMissingScannerPictureIsFatal) {
	// The same patches without 28: the scanner picture is only needed during play, where its
	// absence throws FatalError.
	writeArchive({6, 7, 8, 13, 14, 15, 16, 17, 18});
	inventory.startChapter(2);
	inventory.museumStates[1] = 1;
	auto room = enter(storyWith({}));
	EXPECT_THROW(play(*room, 30000), Common::FatalError);
}

TEST_F(DashwickLaboratoryTest, AMissingAnimationOrForegroundFailsTheLoad) {
	// Chunk 6 is only a patch, while 4 and 30 are only animations. Dropping any of them makes
	// load() fail.
	for (uint missing : {6u, 4u, 30u}) {
		SCOPED_TRACE(missing);
		std::vector<std::pair<uint, uint>> animations;
		for (const auto &a : kAnimations) {
			if (a.first != missing)
				animations.push_back(a);
		}
		std::vector<uint> patches;
		for (uint p : kPatches) {
			if (p != missing)
				patches.push_back(p);
		}
		DashwickFixtures::RegionMap map(1536, 600, 1);
		DashwickFixtures::RegionTable table;
		table.region(1, 1, 0, 1, 3);
		folder.write("RESOURCE.D10", DashwickFixtures::roomArchive(map, table, DashwickFixtures::Bytes(),
		                                                           DashwickMuseum::roomChunks(animations, patches)));
		// Built directly rather than through enter(), so load()'s return value can be checked.
		std::unique_ptr<Scene4100> room(new Scene4100(audio, inventory, strings, kDashwickFullGame));
		EXPECT_FALSE(room->load(4100));
	}
}

TEST_F(DashwickLaboratoryTest, LightFramesFollowTheirDurations) {
	const struct {
		uint light;
		uint ticks;
		uint frame;
	} cases[] = {
	    {0, 0, 0}, {0, 2, 0}, {0, 3, 1}, {0, 4, 1}, {0, 5, 2}, {0, 28, 7}, {0, 29, 8}, {0, 512, 41}, {0, 9999, 41},
	    {1, 0, 0}, {1, 3, 1}, {1, 5, 2}, {1, 7, 3}, {1, 405, 44}, {1, 406, 44},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Scene4100::lightFrame(c.light, c.ticks), c.frame) << c.light << " after " << c.ticks;
}

TEST_F(DashwickLaboratoryTest, LightsRunUpWhileOpenAndFlickerWhileClosed) {
	// With 100 s on the counter, 48 s of play runs both lights up to their final ticks, 512 and
	// 405.
	auto open = enter(storyWith({{kOpen, 1}, {kUsed, 1}}));
	open->story().museumCounter = 100000;
	play(*open, 80 * 600);
	EXPECT_EQ(open->lightsATicks(), 512);
	EXPECT_EQ(open->lightsBTicks(), 405);

	auto closed = enter(storyWith({}));
	// While closed, both lights stay at or under 5 ticks, and the first light never reaches 5.
	for (int i = 0; i < 2000; ++i) {
		play(*closed, 80);
		EXPECT_LE(closed->lightsATicks(), 5);
		EXPECT_LE(closed->lightsBTicks(), 5);
		EXPECT_NE(closed->lightsATicks(), 5) << "the first light flickers to 4";
	}
}

} // namespace
} // namespace Velmora
