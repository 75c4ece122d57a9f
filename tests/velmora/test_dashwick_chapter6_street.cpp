// The wide street of the last chapter on a small built archive and stage:
// its entries, Rutger's door, the figure beside it and Rutger's walk out.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_interface_fixture.h"
#include "dashwick_room_test.h"

#include <functional>

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;

// Fixture for room 8240: chunks 4, 5 and 10–12 are empty animations, chunks 6–8 are two zero bytes
// each, and chunks 9 and 13 are one-pixel patches, with cues for stages 0 and 16–20.
class DashwickRoom8240Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		std::map<uint, Bytes> chunks;
		chunks[4] = emptyAnimation(36);
		chunks[5] = emptyAnimation(19);
		// The chained assignment gives chunks 6, 7 and 8 the same two zero bytes.
		chunks[6] = chunks[7] = chunks[8] = Bytes(2, 0);
		chunks[9] = pixelPatch(10, 10, 0x1111);
		chunks[10] = emptyAnimation(48);
		chunks[11] = emptyAnimation(32);
		chunks[12] = emptyAnimation(152);
		chunks[13] = pixelPatch(20, 20, 0x2222);
		writeRoom(8240, chunks,
		          {{0, 1}, {16, 0}, {16, 1}, {17, 0}, {18, 0}, {18, 1}, {18, 2}, {18, 3}, {18, 4}, {18, 5}, {18, 6},
		           {18, 7}, {19, 0}, {19, 1}, {20, 0}, {20, 1}, {20, 2}, {20, 3}, {20, 4}});
	}
};

// Only the first visit speaks (0/1) and goes straight on to 8230, stopping at (395, 402). Later
// entries from 8240, 8242 and 8241 stay, each at its own spot. Every entry leaves kRoom8240Visited
// at 1.
TEST_F(DashwickRoom8240Test, EntriesWalkTheHeroInAndTheFirstVisitGoesStraightToRutger) {
	const struct {
		const char *name;
		uint16 entered;
		DashwickRoomStory story;
		std::vector<std::string> said;
		uint16 next;
		Common::Point at;
	} cases[] = {
	    {"first visit", 8240, storyWith({}), stageLines({{0, 1}}), 8230, {395, 402}},
	    {"later visit", 8240, storyWith({{kRoom8240Visited, 1}}), {}, 0, {88, 403}},
	    {"out of Rutger's door", 8242, storyWith({{kRoom8240Visited, 1}}), {}, 0, {386, 427}},
	    {"down the steps", 8241, storyWith({{kRoom8240Visited, 1}}), {}, 0, {783, 408}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = start<Dashwick::Scene8240>(c.entered, c.story);
		ASSERT_TRUE(room);
		EXPECT_EQ(play(*room, 400), c.said);
		EXPECT_EQ(room->nextRoom, c.next);
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(room->story().finale[kRoom8240Visited], 1);
	}
}

// Item 9 on the door (action 318) opens room 8231 only when both a seance stage and the pipe hint
// are set; either one alone gives 16/0 and no room. Item 10 (action 319) always says 17/0 and goes
// to 8232.
TEST_F(DashwickRoom8240Test, ItemsOnTheDoorOpenRutgersScenesOnlyWhenDue) {
	const struct {
		const char *name;
		uint16 action;
		DashwickRoomStory story;
		std::vector<std::string> said;
		uint16 next;
	} cases[] = {
	    {"item 9 before any seance", 318, storyWith({{kRutgerPipeHint, 1}}), stageLines({{16, 0}}), 0},
	    {"item 9 before the hint", 318, storyWith({{kSeanceStage, 1}}), stageLines({{16, 0}}), 0},
	    {"item 9 when due", 318, storyWith({{kSeanceStage, 1}, {kRutgerPipeHint, 1}}), stageLines({{16, 1}}), 8231},
	    {"item 10", 319, storyWith({}), stageLines({{17, 0}}), 8232},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story = c.story;
		// The visited flag is forced on so that entry 8240 does not jump to Rutger's room before
		// the action is tried.
		story.finale[kRoom8240Visited] = 1;
		auto room = start<Dashwick::Scene8240>(8240, story);
		ASSERT_TRUE(room);
		play(*room, 200);
		room->execute(c.action, true);
		EXPECT_EQ(play(*room, 400), c.said);
		EXPECT_EQ(room->nextRoom, c.next);
	}
}

// figurePicture reads one of two tables by index and gives 0 past each table's end. The usual
// figure ends at 64 (65 gives 0), and Rutger's at 149 (150 gives 0). A 0 can also appear inside a
// table, as index 18 shows.
TEST_F(DashwickRoom8240Test, FigurePicturesFollowTheirTablesAndStopAtTheirEnds) {
	const struct {
		bool rutger;
		uint index;
		uint8 picture;
	} cases[] = {
	    {false, 16, 16}, {false, 18, 0},  {false, 20, 17}, {false, 37, 32},  {false, 43, 36},
	    {false, 44, 35}, {false, 47, 34}, {false, 50, 33}, {false, 64, 47},  {false, 65, 0},
	    {true, 46, 46},  {true, 49, 46},  {true, 53, 49},  {true, 56, 46},   {true, 61, 51},
	    {true, 69, 46},  {true, 70, 53},  {true, 149, 132}, {true, 150, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.index);
		EXPECT_EQ(Dashwick::Scene8240::figurePicture(c.rutger, c.index), c.picture);
	}
}

// Each check advances four play frames, one 80 ms step, and compares the figure's state and frame
// before and after.
TEST_F(DashwickRoom8240Test, TheUsualFigureStepsEvery80MsThroughItsFourStates) {
	auto room = start<Dashwick::Scene8240>(8240, storyWith({{kRoom8240Visited, 1}}));
	ASSERT_TRUE(room);
	EXPECT_FALSE(room->rutgerHere());
	bool seen[4] = {};
	bool special = false;
	for (int step = 0; step < 3000; ++step) {
		const uint state = room->figureState(), frame = room->figureFrame();
		seen[state] = true;
		play(*room, 4);
		const std::pair<uint, uint> now(room->figureState(), room->figureFrame());
		using P = std::pair<uint, uint>;
		// State 0 counts frames 0–16, then restarts or moves to state 1 at frame 20. State 1
		// counts to 35, then state 2 at 40. State 2 steps by two below 45, then either returns to
		// 41 or moves to state 3 at 51. State 3 counts to 64, then goes back to state 0 at frame
		// 0.
		switch (state) {
		case 0:
			if (frame < 16)
				EXPECT_EQ(now, P(0, frame + 1));
			else
				EXPECT_TRUE(now == P(0, 0) || now == P(1, 20)) << now.first << "/" << now.second;
			break;
		case 1:
			EXPECT_EQ(now, frame < 35 ? P(1, frame + 1) : P(2, 40));
			break;
		case 2:
			if (frame < 45)
				EXPECT_EQ(now, P(2, frame + 2));
			else
				EXPECT_TRUE(now == P(2, 41) || now == P(3, 51)) << now.first << "/" << now.second;
			break;
		default:
			EXPECT_EQ(now, frame < 64 ? P(3, frame + 1) : P(0, 0));
			break;
		}
		// Looking at the door says which the figure is doing.
		if (!special && now.first != 0) {
			special = true;
			room->execute(305, true);
			EXPECT_EQ(play(*room, 1), stageLines({{19, 1}}));
		}
	}
	for (uint state = 0; state < 4; ++state)
		EXPECT_TRUE(seen[state]) << state;
}

TEST_F(DashwickRoom8240Test, RutgerComesOutThenHisSceneEndsInTheSeanceHouse) {
	auto room = start<Dashwick::Scene8240>(8243);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->rutgerHere());
	std::vector<std::string> said;
	const auto playUntil = [&](const std::function<bool()> &done) {
		for (int i = 0; i < 3000 && !done(); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
	};
	playUntil([&] { return room->rutgerArriving(); });
	EXPECT_EQ(said, stageLines({{18, 0}, {18, 1}, {18, 2}}));
	EXPECT_EQ(room->heroPosition(), Common::Point(902, 369));

	// 47 steps of 80 ms with nothing else of the room running.
	play(*room, 46 * 4);
	EXPECT_TRUE(room->rutgerArriving());
	EXPECT_EQ(room->figureFrame(), 46u);
	EXPECT_TRUE(room->actionDeferred()) << "action 414 waits for him";
	// The 47th step ends the arrival and moves the figure from frame 46 to 50.
	play(*room, 4);
	EXPECT_FALSE(room->rutgerArriving());
	EXPECT_EQ(room->figureFrame(), 50u);

	// His walk down follows the room animation's steps and ends where the figure takes over.
	said.clear();
	uint lastStep = 0;
	playUntil([&] {
		if (room->animationAction() == 414 && room->roomAnimationShown()) {
			// While action 414's room animation is shown, the drawn figure step is the animation
			// index plus 69. The last index, 62, therefore leaves the figure at 131, which
			// figureFrame carries on from.
			EXPECT_EQ(room->drawnFigureStep(), room->animationIndex() + 69);
			lastStep = room->animationIndex();
		}
		return room->filmNumber() != 0;
	});
	EXPECT_EQ(lastStep, 62u);
	EXPECT_EQ(said, stageLines({{18, 3}, {18, 4}, {18, 5}, {18, 6}}));
	EXPECT_GE(room->figureFrame(), 131u);

	playUntil([&] { return room->nextRoom != 0; });
	EXPECT_EQ(room->nextRoom, 8103);
	EXPECT_EQ(room->story().finale[kRutgerGreeting], 2);
	EXPECT_EQ(room->filmNumber(), 0u);
}

// RESOURCE.000 is rebuilt from the interface fixture's global chunks, the hero chunks and picture
// 151, so the film has its still.
TEST_F(DashwickRoom8240Test, RutgersLastTopicShowsThePictureThenThePodsAreCollected) {
	// The global file with the film's still, picture 151.
	const Bytes still = DashwickFixtures::roomPicture(1024, 600);
	const DashwickHero::Pieces pieces;
	std::map<uint, const Bytes *> global;
	for (const auto &c : DashwickInterfaceFixture::globalChunks())
		global[c.first] = &c.second;
	DashwickHero::addHeroChunks(pieces, {10, 27, 44, 61, 78, 95}, global);
	global[151] = &still;
	folder.write("RESOURCE.000", DashwickInterfaceFixture::globalFile(global));

	auto room = start<Dashwick::Scene8240>(8242, storyWith({{kRoom8240Visited, 1}, {kRutgerFinalTopic, 1}}));
	ASSERT_TRUE(room);
	std::vector<std::string> said;
	bool filmed = false, collecting = false;
	// The loop ends when kRutgerFinalTopic is cleared. Both the film (number 1) and the pod
	// collection, shown with the inventory open, must have been seen before then.
	for (int i = 0; i < 3000 && room->story().finale[kRutgerFinalTopic]; ++i) {
		filmed = filmed || room->filmNumber() == 1;
		collecting = collecting || (room->collectingPods() && room->inventoryPresentation());
		// Lines spoken over the video are taken from the subtitle and skipped by hand here, so
		// they join the lines play() returns.
		if (room->playingVideo() && room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_TRUE(filmed);
	EXPECT_TRUE(collecting);
	EXPECT_EQ(room->heroPosition(), Common::Point(676, 531));
	EXPECT_EQ(said, stageLines({{20, 0}, {20, 1}, {20, 2}, {20, 3}, {20, 4}}));
	EXPECT_TRUE(inventory.contains(20));
	EXPECT_EQ(room->story().finale[kItem19Findable], 1);
	EXPECT_FALSE(room->collectingPods());
	EXPECT_EQ(room->nextRoom, 0);
}

} // namespace
} // namespace Velmora
