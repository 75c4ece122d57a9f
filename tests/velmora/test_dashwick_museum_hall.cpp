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

// Fixture for the scene of room 4060. SetUp writes a hand-built room archive and stage text into
// the test folder before each test, and the two helpers either build the scene directly or bring
// it in through a room change.
class DashwickMuseumHallTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		setUpMuseum({});
		// Region 1 (upstairs floor) carries hotspot 2, region 2 (downstairs) Willy.
		DashwickFixtures::RegionMap map(1760, 1200, 1);
		// Every row from y 700 to the bottom becomes region 2, the lower floor, and the rest stays
		// region 1. The Willy test below checks `y >= 700` against this same boundary.
		map.fill(0, 700, 1760, 1200, 2);
		DashwickFixtures::RegionTable table;
		// Region 1 gets 5 and hotspot 2, region 2 gets 3 and hotspot 14, and region 3 gets 1 and
		// hotspot 12, the stairs whose caption the floor test reads. The floor test expects
		// updateMaps to zero the entries of the floor the hero is not on.
		table.region(1, 5, 2).region(2, 3, 14).region(3, 1, 12);
		// The door, Willy idle, item 15, the door's lock, the chapter's end, the keypad, the telephone, Willy walking.
		folder.write("RESOURCE.D06",
		             DashwickFixtures::roomArchive(
		                 map, table, Bytes(),
		                 DashwickMuseum::roomChunks(
		                     {{4, 13}, {8, 22}, {9, 49}, {10, 19}, {11, 21}, {12, 7}, {13, 27}, {16, 216}}, {5, 14, 15})));

		// Text 0..40 crossed with variant 0..8 gives 41 × 9 = 369 cues, so every line the hall may
		// ask for exists in stage 406.
		std::vector<std::pair<uint32, uint32>> cues;
		for (uint32 text = 0; text <= 40; ++text) {
			for (uint32 variant = 0; variant <= 8; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(406, cues, {401});
	}

	// Builds the scene directly as room 4061 with the given story. No room change or opening films
	// take place.
	std::unique_ptr<Scene4060> enter(const DashwickRoomStory &story) { return RoomTest::enter<Scene4060>(4061, story); }

	/** The hall entered as `room` by a room change, its films on stand-ins. */
	std::unique_ptr<DashwickMuseum::Filmed<Scene4060>> arrive(uint16 room, const DashwickRoomStory &story) {
		// Used by tests that count the fixture's `films` after playing, since only this path goes
		// through the room change.
		return enterFilmed<Scene4060>(room, story, true);
	}
};

// Each case places the hero on one floor and checks which hotspots survive, the stairs' caption
// and the camera limits. For example, downstairs keeps hotspot 14 for region 2 and clears region
// 1's hotspot 2 and its value 5.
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
		// (607, 323) lies above the y 700 boundary in region 1, and (921, 813) lies below it in
		// region 2.
		room->changeFloor(c.upper, c.upper ? Common::Point(607, 323) : Common::Point(921, 813));
		// updateMaps reads the room's own story, so the Willy flag is set there right before the
		// maps are recomputed.
		room->story().museum[19] = c.willyAway;
		room->updateMaps();
		EXPECT_EQ(room->regionTable()[256 + 1], c.hotspot2);
		EXPECT_EQ(room->regionTable()[256 + 2], c.hotspot14);
		EXPECT_EQ(room->regionTable()[1], c.upperZone);
		EXPECT_STREQ(room->actionCaptionVariant(12, false, 0), c.stairs);
		EXPECT_EQ(room->actionCaptionVariant(12, true, 0), nullptr) << "a look has no variant";
		// On the lower floor the camera is clamped to 200..600: 900 becomes 600 and 0 becomes 200.
		// On the upper floor it is pinned at 0.
		room->setCameraY(900);
		EXPECT_EQ(room->cameraY(), c.upper ? 0 : 600) << "the view stays on its floor";
		room->setCameraY(0);
		EXPECT_EQ(room->cameraY(), c.upper ? 0 : 200);
	}
}

// story.museum[20] is the keypad stage, [21] the call stage and [19] Willy away. Every case here
// is a refusal: no room change follows, the keypad stage is unchanged, and only the first line
// said is compared.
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
		// Cleared so that `said.front()` is the first line caused by this action, not a line from
		// entering.
		said.clear();
		room->execute(c.action, true);
		play(*room, 2000);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), c.said);
		EXPECT_EQ(room->nextRoom, c.nextRoom);
		EXPECT_EQ(room->story().museum[20], c.keypadStage) << "a refused code changes nothing";
	}
}

// Keypad stage 4 makes hotspot 7 show cursor 4 and the caption "unlocked". Action 318 then always
// leads to 4100. The entry point, facing and film count depend on inventory.museumStates[1].
TEST_F(DashwickMuseumHallTest, TheUnlockedDoorLeadsToTheLaboratory) {
	const struct {
		const char *name;
		uint8 crucifixExamined;
		Common::Point entry;
		uint8 facing;
		size_t films;
	} cases[] = {
	    {"a visit", 0, {141, 468}, 3, 0},
	    {"with the examined crucifix", 1, {906, 470}, 0, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// `films` belongs to the fixture, so it is emptied for each case.
		films.clear();
		inventory.startChapter(2);
		inventory.museumStates[1] = c.crucifixExamined;
		DashwickRoomStory story;
		story.museum[20] = 4;
		auto room = arrive(4060, story);
		EXPECT_EQ(room->actionCursor(7), 4);
		EXPECT_STREQ(room->actionCaptionVariant(7, false, 0), "unlocked");
		room->execute(318, true);
		play(*room, 12000);
		EXPECT_EQ(room->nextRoom, 4100);
		EXPECT_EQ(room->entryPosition, c.entry);
		EXPECT_EQ(room->entryFacing, c.facing);
		EXPECT_EQ(films.size(), c.films) << "film 10 before the chapter's end";
	}
}

TEST_F(DashwickMuseumHallTest, TheTelephoneAnswersByTheStory) {
	const struct {
		const char *name;
		bool item13;
		uint8 willyAway, callMade, keypadStage, remarkSaid;
		std::vector<std::string> lines;
	} cases[] = {
	    {"without item 13", false, 0, 0, 0, 0, {line(15, 0)}},
	    {"Willy away", true, 1, 0, 0, 0, {line(15, 1), line(15, 8), line(15, 7)}},
	    {"Willy away, remarked before", true, 1, 0, 0, 1, {line(15, 7)}},
	    {"the keypad passed", true, 0, 1, 2, 0, {line(15, 6)}},
	    {"called, the keypad untried", true, 0, 1, 0, 0, {line(15, 3)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(2);
		if (c.item13)
			inventory.add(13, false);
		DashwickRoomStory story;
		story.museum[22] = c.callMade;
		story.museum[20] = c.keypadStage;
		story.museum[11] = c.remarkSaid;
		auto room = arrive(4060, story);
		room->story().museum[19] = c.willyAway;
		said.clear();
		room->execute(325, true);
		play(*room, 2000);
		EXPECT_EQ(said, c.lines);
		EXPECT_EQ(room->story().museum[22], c.callMade) << "no call";
	}
}

// The one successful call: item 13 held, keypad stage 1, call stage 2. Afterwards the call flag
// and Willy's away flag are set to 1, the keypad stage moves from 1 to 2, the call stage stays 2,
// one film plays, and Willy's walk and the animation are over.
TEST_F(DashwickMuseumHallTest, TheCallSendsWillyOutOfTheHall) {
	inventory.startChapter(2);
	inventory.add(13, false);
	DashwickRoomStory story;
	story.museum[20] = 1;
	story.museum[21] = 2;
	auto room = arrive(4060, story);
	said.clear();
	room->execute(325, true);
	play(*room, 40000);
	EXPECT_EQ(films.size(), 1u) << "film 7";
	EXPECT_EQ(said, (std::vector<std::string>{line(15, 1), line(15, 4), line(15, 5)}));
	const uint8 *m = room->story().museum;
	EXPECT_EQ(m[22], 1) << "called";
	EXPECT_EQ(m[19], 1) << "Willy away";
	EXPECT_EQ(m[21], 2);
	EXPECT_EQ(m[20], 2) << "the second code is due";
	EXPECT_EQ(room->animationAction(), 0);
	EXPECT_FALSE(room->willyWalking());
}

// Arriving as 4064 starts Willy's sequence by museum[19]. With 1 he goes on the errand, the flag
// stays 1 and the hero stays downstairs. With 2 he is back, the flag returns to 0 and the hero
// ends upstairs.
TEST_F(DashwickMuseumHallTest, WillyLeavesAndComesBackByTheStory) {
	const struct {
		const char *name;
		uint8 willyAway;
		std::vector<std::string> lines;
		uint8 willyAwayAfter;
		bool upper;
	} cases[] = {
	    {"sent on the errand", 1, {line(38, 1), line(38, 2)}, 1, false},
	    {"back from the coffee", 2, {line(36, 3), line(36, 4), line(36, 5)}, 0, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.museum[19] = c.willyAway;
		story.museum[21] = 1;
		auto room = arrive(4064, story);
		// 700 is the region boundary written in SetUp, so this checks that the arrival puts the
		// hero on region 2.
		EXPECT_EQ(room->heroPosition().y >= 700, true) << "the lower floor";
		said.clear();
		play(*room, 40000);
		EXPECT_EQ(said, c.lines);
		EXPECT_EQ(room->story().museum[19], c.willyAwayAfter);
		EXPECT_EQ(room->heroPosition().y < 700, c.upper);
		EXPECT_EQ(room->animationAction(), 0) << "the sequence is over";
		EXPECT_FALSE(room->willyWalking());
	}
}

// Arriving from 4010 plays the chapter's films first. The room then reports 4060 as loaded and
// puts the hero at the same upper-floor point the floor test uses, so region 1 keeps hotspot 2.
TEST_F(DashwickMuseumHallTest, TheChapterOpensWithItsFilmsOnTheUpperFloor) {
	auto room = arrive(4010, DashwickRoomStory());
	EXPECT_TRUE(room->playingVideo());
	play(*room, 2000);
	EXPECT_FALSE(room->playingVideo());
	EXPECT_FALSE(films.empty());
	EXPECT_EQ(room->loadedRoom, 4060) << "saved as the hall";
	EXPECT_EQ(room->heroPosition(), Common::Point(607, 323));
	EXPECT_EQ(room->regionTable()[256 + 1], 2) << "the upper floor's hotspots";
}

} // namespace
} // namespace Velmora
