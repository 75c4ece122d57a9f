// Willy's close-up in the museum of the second game: the first talk and
// its errand, the topics the story offers, the coffee and item 14 handed
// over, and the walk back to the hall that ends every visit.

#include <gtest/gtest.h>

#include "dashwick_museum_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4070;
using DashwickMuseum::line;
using Lines = std::vector<std::string>;

// Each test enters Scene4070 through the museum fixture, plays it for a set number of
// milliseconds, then checks the lines collected in `said`, the dialogue menu, the story bytes and
// the room the scene asks to go to next.
class DashwickWillyDeskTest : public DashwickMuseum::RoomTest {
protected:
	void SetUp() override {
		setUpMuseum({});
		DashwickFixtures::RegionMap map(1024, 600, 1);
		DashwickFixtures::RegionTable table;
		table.region(1, 1, 0, 1, 3);
		folder.write("RESOURCE.D07", DashwickFixtures::roomArchive(
		                                 map, table, DashwickFixtures::Bytes(),
		                                 DashwickMuseum::roomChunks({{4, 188}, {5, 53}, {6, 72}}, {})));
		std::vector<std::pair<uint32, uint32>> cues;
		// Each of the nine text ids gets variants 0 to 25, which is 9 × 26 = 234 cues, so stage
		// 406 has a cue for any line these tests expect to hear.
		for (uint32 text : {32, 33, 36, 38, 50, 80, 81, 90, 91}) {
			for (uint32 variant = 0; variant <= 25; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(406, cues);
	}

	// Fixes the scene type to Scene4070 so tests only pass the room number and the story.
	std::unique_ptr<Scene4070> enter(uint16 room, const DashwickRoomStory &story) {
		return RoomTest::enter<Scene4070>(room, story, true);
	}

	/** The lines of the conversation's menu. */
	static Lines menu(const Scene4070 &room) {
		Lines out;
		// Each choice is encoded to a byte string so that menus compare as std::string against
		// DashwickMuseum::line().
		for (const Common::U32String &choice : room.dialogueChoices())
			out.push_back(choice.encode().c_str());
		return out;
	}

	// Every visit ends the same way: next room 4064, entry point (921, 813) and facing 7. The
	// talk, gift and leave tests all share this check.
	void expectBackInTheHall(const Scene4070 &room) {
		EXPECT_EQ(room.nextRoom, 4064);
		EXPECT_EQ(room.entryPosition, Common::Point(921, 813));
		EXPECT_EQ(room.entryFacing, 7);
	}
};

TEST_F(DashwickWillyDeskTest, FirstTalkEndsInTheErrand) {
	std::unique_ptr<Scene4070> room = enter(4070, DashwickRoomStory());
	play(*room, 6000);
	EXPECT_EQ(said, (Lines{line(80, 0), line(90, 0), line(80, 1), line(90, 1), line(80, 2), line(90, 2), line(80, 3),
	                       line(90, 3), line(50, 0), line(80, 4)}));
	EXPECT_TRUE(inventory.contains(13));
	EXPECT_EQ(inventory.museumStates[0], 1);
	EXPECT_EQ(room->story().museum[12], 1);
	// The menu after the first talk has four entries, so index 1 below is line(80, 9).
	ASSERT_EQ(menu(*room), (Lines{line(80, 6), line(80, 9), line(80, 10), line(80, 12)}));

	// Whatever is asked first, Willy cuts it short with his errand.
	said.clear();
	// Asking line(80, 9) is answered with the errand's 91 lines rather than a reply to the
	// question.
	room->chooseDialogue(1);
	play(*room, 20000);
	EXPECT_EQ(said, (Lines{line(80, 9), line(91, 0), line(91, 1), line(91, 2), line(91, 3), line(91, 4), line(91, 5),
	                       line(91, 6), line(81, 0), line(38, 0)}));
	const uint8 *m = room->story().museum;
	// Story byte 12 goes from 1 after the introduction to 2 after the errand.
	EXPECT_EQ(m[12], 2);
	EXPECT_EQ(m[19], 1) << "Willy goes away";
	EXPECT_EQ(m[21], 1);
	expectBackInTheHall(*room);
}

// Each row sets the inventory item states, whether item 6 is held, and story bytes 15, 14, 12 and
// 6, then reads the menu. Entries 6 and 12 are always offered, while 9 and 10 drop out as topics
// appear. With three topics, 7, 8 and 11 replace 9 and 10, so no row's menu grows past five
// entries.
TEST_F(DashwickWillyDeskTest, TopicsFollowTheStory) {
	const struct {
		const char *name;
		uint8 itemState2, itemState4;
		bool item6;
		uint8 item15Examined, item15Stage, introduced, visited4100;
		std::vector<uint32> lines;
	} cases[] = {
	    {"nothing new", 0, 0, false, 0, 0, 1, 0, {6, 9, 10, 12}},
	    {"the coffee", 1, 0, true, 0, 0, 1, 0, {6, 7, 9, 10, 12}},
	    {"the coffee, item 6 not held", 1, 0, false, 0, 0, 1, 0, {6, 9, 10, 12}},
	    {"the coffee, already settled", 1, 1, true, 0, 0, 1, 0, {6, 9, 10, 12}},
	    {"item 15", 0, 0, false, 1, 0, 1, 0, {6, 8, 9, 10, 12}},
	    {"item 15 already dealt with", 0, 0, false, 1, 1, 1, 0, {6, 9, 10, 12}},
	    {"the laboratory", 0, 0, false, 0, 0, 2, 0, {6, 9, 10, 11, 12}},
	    {"the laboratory, visited", 0, 0, false, 0, 0, 2, 1, {6, 9, 10, 12}},
	    {"two topics", 1, 0, true, 1, 0, 1, 0, {6, 7, 8, 9, 12}},
	    {"three topics", 1, 0, true, 1, 0, 2, 0, {6, 7, 8, 11, 12}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Rows such as "item 6 not held" follow a row that adds item 6, so each row first calls
		// startChapter(2) before setting its own states.
		inventory.startChapter(2);
		inventory.museumStates[2] = c.itemState2;
		inventory.museumStates[4] = c.itemState4;
		if (c.item6)
			inventory.add(6, false);
		DashwickRoomStory story;
		story.museum[15] = c.item15Examined;
		story.museum[14] = c.item15Stage;
		story.museum[12] = c.introduced;
		story.museum[6] = c.visited4100;
		std::unique_ptr<Scene4070> room = enter(4070, story);
		said.clear();
		play(*room, 3000);
		// Story byte 12 is nonzero in every row, so the greeting is the short line(80, 5),
		// line(90, 4) pair with no introduction.
		EXPECT_EQ(said, (Lines{line(80, 5), line(90, 4)})) << "no introduction after the first talk";
		Lines expected;
		for (uint32 v : c.lines)
			expected.push_back(line(80, v));
		EXPECT_EQ(menu(*room), expected);
	}
}

TEST_F(DashwickWillyDeskTest, LeavingTheTalkWalksBackToTheHall) {
	DashwickRoomStory story;
	story.museum[12] = 2;
	story.museum[6] = 1;
	std::unique_ptr<Scene4070> room = enter(4070, story);
	play(*room, 3000);
	// A question with a reply a level deeper, then the way back and out.
	room->chooseDialogue(0);
	play(*room, 1000);
	EXPECT_EQ(menu(*room), (Lines{line(80, 13), line(80, 14), line(80, 15), line(80, 16)}));
	room->chooseDialogue(0);
	play(*room, 1000);
	// After 13 is asked it leaves the menu, and the last entry becomes line(80, 22). Choosing
	// index 2 next takes it back to the top level.
	EXPECT_EQ(menu(*room), (Lines{line(80, 14), line(80, 15), line(80, 22)})) << "the way back is worded anew";
	room->chooseDialogue(2);
	play(*room, 1000);
	said.clear();
	// On the top level the last entry is line(80, 12), which the said lines then confirm and which
	// ends the visit.
	room->chooseDialogue(menu(*room).size() - 1);
	play(*room, 8000);
	EXPECT_EQ(said, (Lines{line(80, 12), line(90, 11)}));
	EXPECT_EQ(room->story().museum[19], 0) << "Willy stays";
	EXPECT_FALSE(room->story().museum[13]);
	expectBackInTheHall(*room);
}

// Each row enters a different room number: 4071 plays the coffee hand-over and 4072 plays item 14.
// Each row checks the lines and story bytes 14, 19, 17 and 18.
TEST_F(DashwickWillyDeskTest, GiftsAreTakenByTheStory) {
	const struct {
		const char *name;
		uint16 room;
		uint8 coffeeAsked, itemState3;
		Lines lines;
		uint8 item15Stage, willyAway, coffeeOffered, item14Refused;
	} cases[] = {
	    {"coffee",
	     4071,
	     0,
	     0,
	     {line(32, 0), line(33, 3), line(33, 4), line(33, 7), line(36, 2)},
	     1,
	     2,
	     0,
	     0},
	    {"coffee after asking for it",
	     4071,
	     1,
	     0,
	     {line(32, 0), line(33, 3), line(33, 4), line(33, 5), line(36, 1), line(33, 6), line(33, 7), line(36, 2)},
	     1,
	     2,
	     0,
	     0},
	    {"item 14 refused", 4072, 0, 0, {line(32, 0), line(33, 0)}, 0, 0, 0, 1},
	    {"item 14 welcome", 4072, 0, 1, {line(32, 0), line(33, 1), line(32, 1), line(33, 2)}, 0, 0, 1, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(2);
		inventory.add(19, false);
		inventory.museumStates[3] = c.itemState3;
		DashwickRoomStory story;
		story.museum[12] = 2;
		// When story byte 13 (coffee asked) is set, the coffee row gains line(33, 5), line(36, 1)
		// and line(33, 6) in the middle of its talk.
		story.museum[13] = c.coffeeAsked;
		std::unique_ptr<Scene4070> room = enter(c.room, story);
		said.clear();
		play(*room, 20000);
		EXPECT_EQ(said, c.lines);
		const uint8 *m = room->story().museum;
		EXPECT_EQ(m[14], c.item15Stage);
		EXPECT_EQ(m[19], c.willyAway);
		EXPECT_EQ(m[17], c.coffeeOffered);
		EXPECT_EQ(m[18], c.item14Refused);
		// Item 19 is held before entering and is taken only in room 4071.
		EXPECT_EQ(inventory.contains(19), c.room != 4071) << "Willy keeps the coffee";
		expectBackInTheHall(*room);
	}
}

TEST_F(DashwickWillyDeskTest, AGameLoadedDuringTheErrandWritesNothingMore) {
	std::unique_ptr<Scene4070> room = enter(4070, DashwickRoomStory());
	play(*room, 6000);
	DashwickSaveState saved;
	// The state is captured after the first talk, before any errand has started.
	room->captureState(saved);
	saved.gameType = kDashwickFullGame;
	room->chooseDialogue(0);
	// 200 ms is enough to start the errand's queued steps in the old scene object.
	play(*room, 200);

	// Loading makes the room anew from the saved game; the errand's steps go with the old one.
	room = RoomTest::begin(std::make_unique<Scene4070>(audio, inventory, strings, kDashwickFullGame), 4070,
	                       DashwickRoomStory());
	ASSERT_TRUE(room->restoreState(saved, now, false));
	said.clear();
	play(*room, 20000);
	// rfind(prefix, 0) == 0 means the line starts with the prefix. No line spoken after the load
	// may be one of the errand's line-91 replies.
	for (const std::string &l : said)
		EXPECT_NE(l.rfind("Museum 91/", 0), 0u) << l;
	// Story bytes 19 and 21, which the errand sets to 1, stay 0 after the load.
	EXPECT_EQ(room->story().museum[19], 0);
	EXPECT_EQ(room->story().museum[21], 0);
}

} // namespace
} // namespace Velmora
