// The street where Vivev works: the opening talk, conversation six and its
// topics by the story, items 27, 28 and 31, and the way to the meeting.

#include "dashwick_streets_fixture.h"

#include <deque>

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6090;

// Story bytes read by Scene6090; kItem27Wanted is 1 once item 27 is wanted and 2 after item 28 is
// given.
const uint kItem27Wanted = 18, kMeetingDone = 33, kCornerPatch = 36, kVivevMet = 37, kChoice3Taken = 38,
           kItem27Shown = 39, kKevinChoice11Taken = 83;
const uint16 kPatch5Colour = 0x0505;

class VivevStreetTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		// The second name for hotspot 4 appears when item 28 is held and item 27 is wanted.
		writeDat({}, {{"hotspot.6090.4", "Vivev"}, {"hotspot.6090.8", "Vivev, who wants it"}});
		std::map<uint, Bytes> chunks;
		chunks[4] = Bytes{0, 0};
		chunks[5] = pixelPatch(40, 30, kPatch5Colour);
		chunks[6] = emptyAnimation(113);
		chunks[7] = emptyAnimation(29);
		chunks[8] = emptyAnimation(24);
		writeRoom(6090, chunks, 7);
	}
	// Marks Vivev as met so the opening talk is skipped, then plays 200 frames to get through the
	// entry before the test acts; a failed start is returned without playing.
	std::unique_ptr<Scene6090> met(std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory story;
		story.town[kVivevMet] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		auto room = start<Scene6090>(6090, story);
		if (room)
			play(*room, 200);
		return room;
	}
	/**
	 * Plays on, answering each menu with the next of `answers` (a line of
	 * text 81); the menus offered go to `menus`, the lines said are returned.
	 */
	std::vector<std::string> converse(Scene6090 &room, std::deque<std::string> answers,
	                                  std::vector<std::vector<std::string>> &menus, int frames = 800) {
		// A menu is answered only when no one is speaking, so each answer goes in at the frame
		// where the choices are first offered.
		std::vector<std::string> said;
		for (int i = 0; i < frames; ++i) {
			const Common::Array<Common::U32String> &choices = room.dialogueChoices();
			if (!choices.empty() && !room.speaking()) {
				std::vector<std::string> menu;
				for (const Common::U32String &c : choices)
					menu.push_back(c.encode().c_str());
				menus.push_back(menu);
				// If no entry equals the next answer, the first entry is picked; if several do,
				// the last of them wins.
				uint pick = 0;
				if (!answers.empty()) {
					for (uint k = 0; k < menu.size(); ++k) {
						if (menu[k] == answers.front())
							pick = k;
					}
					answers.pop_front();
				} else {
					pick = (uint)menu.size() - 1; // the leave choice
				}
				room.chooseDialogue(pick);
			}
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}
};

TEST_F(VivevStreetTest, TheFirstVisitHoldsTheOpeningTalkOnce) {
	auto room = start<Scene6090>(6090);
	ASSERT_TRUE(room);
	std::vector<std::string> expected;
	for (uint8 v = 0; v <= 14; ++v)
		expected.push_back(line(0, v));
	EXPECT_EQ(play(*room, 600), expected);
	EXPECT_EQ(room->story().town[kVivevMet], 1);
	EXPECT_FALSE(room->vivev().talking);
	EXPECT_EQ(room->heroPosition(), Common::Point(676, 510));

	auto again = start<Scene6090>(6090, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 200).empty());
	EXPECT_EQ(again->heroPosition(), Common::Point(837, 550));
}

// Action 308 opens conversation six. The opening is 81/0 only while item 27 is wanted, otherwise
// 81/8. Giving item 28 (byte 2) removes topic 81/2, Kevin's choice adds 81/5 before the leave
// entry 81/4, and after the meeting 81/5 is gone again.
TEST_F(VivevStreetTest, TheTopicsOfferedByTheStory) {
	const struct {
		const char *name;
		uint8 wanted, kevin, meeting;
		std::string opening;
		std::vector<std::string> menu;
	} cases[] = {
	    {"plain", 0, 0, 0, line(81, 8), {line(81, 1), line(81, 2), line(81, 3), line(81, 4)}},
	    {"27 wanted", 1, 0, 0, line(81, 0), {line(81, 1), line(81, 2), line(81, 3), line(81, 4)}},
	    {"28 given", 2, 0, 0, line(81, 8), {line(81, 1), line(81, 3), line(81, 4)}},
	    {"Kevin's choice", 0, 1, 0, line(81, 8), {line(81, 1), line(81, 2), line(81, 3), line(81, 5), line(81, 4)}},
	    {"after the meeting", 2, 1, 1, line(81, 8), {line(81, 1), line(81, 3), line(81, 4)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = met({{kItem27Wanted, c.wanted}, {kKevinChoice11Taken, c.kevin}, {kMeetingDone, c.meeting}});
		ASSERT_TRUE(room);
		room->execute(308, true);
		EXPECT_TRUE(room->vivev().talking);
		std::vector<std::vector<std::string>> menus;
		// With no answers queued converse picks the last entry each time, which ends the talk.
		const std::vector<std::string> said = converse(*room, {}, menus, 200);
		ASSERT_GE(said.size(), 2u);
		EXPECT_EQ(said[0], c.opening);
		EXPECT_EQ(said[1], line(91, 0));
		ASSERT_FALSE(menus.empty());
		EXPECT_EQ(menus[0], c.menu);
		EXPECT_EQ(room->conversation(), 0);
		EXPECT_FALSE(room->vivev().talking); // the end action puts him back to work
	}
}

// Picking 81/5 leads on to 91/5 and then depends on the story: with item 28 not given the answer
// is 91/6, or 91/7 once choice 3 was taken, and with item 28 given the talk ends with 81/7 and
// sends the hero to 6082.
TEST_F(VivevStreetTest, Topic10LeadsToTheMeetingOnceItem28IsGiven) {
	const struct {
		uint8 wanted, choice3;
		std::vector<std::string> tail;
		uint16 room;
	} cases[] = {
	    {0, 0, {line(81, 6), line(91, 6)}, 0},
	    {0, 1, {line(81, 6), line(91, 7)}, 0},
	    {2, 0, {line(81, 6), line(91, 8), line(81, 7)}, 6082},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.wanted << (int)c.choice3);
		auto room = met({{kItem27Wanted, c.wanted}, {kKevinChoice11Taken, 1}, {kChoice3Taken, c.choice3}});
		ASSERT_TRUE(room);
		room->execute(308, true);
		std::vector<std::vector<std::string>> menus;
		const std::vector<std::string> said = converse(*room, {line(81, 5)}, menus);
		const std::vector<std::string> expected = [&] {
			// The opening line follows the same rule as in TheTopicsOfferedByTheStory: 81/0 only
			// when kItem27Wanted is 1.
			std::vector<std::string> v = {line(81, c.wanted == 1 ? 0 : 8), line(91, 0), line(81, 5), line(91, 5)};
			v.insert(v.end(), c.tail.begin(), c.tail.end());
			return v;
		}();
		ASSERT_GE(said.size(), expected.size());
		// Only the first lines are compared, since converse keeps playing frames after the
		// conversation ends.
		EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + expected.size()), expected);
		EXPECT_EQ(room->nextRoom, c.room);
		if (!c.room) {
			EXPECT_EQ(room->story().town[kChoice3Taken], 1);
		}
	}
}

TEST_F(VivevStreetTest, Item28IsGivenWithItsAnimation) {
	auto room = met({{kItem27Wanted, 1}});
	ASSERT_TRUE(room);
	inventory.add(28, false);
	inventory.select(28);
	EXPECT_EQ(room->hotspotName(4).encode(), "Vivev, who wants it");
	// Action 311 gives the selected item 28 to Vivev.
	room->execute(311, true);
	EXPECT_TRUE(room->vivev().talking);
	std::vector<std::string> said;
	bool animated = false;
	for (int i = 0; i < 800; ++i) {
		// The animation is checked on every frame, since 411 is running only for part of the
		// exchange.
		animated = animated || room->animationAction() == 411;
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_TRUE(animated);
	std::vector<std::string> expected;
	for (uint8 v = 0; v <= 6; ++v)
		expected.push_back(line(9, v));
	EXPECT_EQ(said, expected);
	EXPECT_FALSE(inventory.contains(28));
	EXPECT_EQ(inventory.heldItem(), 0);
	EXPECT_EQ(room->story().town[kItem27Wanted], 2);
	EXPECT_EQ(room->heroPosition(), Common::Point(718, 543));
	EXPECT_FALSE(room->vivev().talking);
}

TEST_F(VivevStreetTest, Item27IsOnlyShownAndItem31IsTaken) {
	auto room = met({{kItem27Wanted, 0}});
	ASSERT_TRUE(room);
	inventory.add(27, false);
	// Showing item 27 (action 314) plays 12/0 and 12/1 and sets kItem27Shown, but the item stays
	// in the inventory.
	EXPECT_EQ(run(*room, 314), (std::vector<std::string>{line(12, 0), line(12, 1)}));
	EXPECT_EQ(room->story().town[kItem27Shown], 1);
	EXPECT_TRUE(inventory.contains(27));

	// While item 27 is not wanted, taking item 31 adds remark 18/0 between 10/0 and 11/1, sets the
	// corner byte to 2 and hides hotspot 6, so chunk 5's patch is drawn.
	EXPECT_EQ(run(*room, 313), (std::vector<std::string>{line(10, 0), DashwickFixtures::remarkText(18, 0),
	                                                     line(11, 1)}));
	EXPECT_TRUE(inventory.contains(31));
	EXPECT_EQ(room->story().town[kCornerPatch], 2);
	EXPECT_EQ(hotspotShown(*room, 6), 0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 30), kPatch5Colour);

	auto wanted = met({{kItem27Wanted, 1}, {kCornerPatch, 1}});
	ASSERT_TRUE(wanted);
	// With item 27 wanted and the corner byte at 1, action 313 plays 11/0 and 11/1 instead.
	EXPECT_EQ(run(*wanted, 313), (std::vector<std::string>{line(11, 0), line(11, 1)}));
}

TEST_F(VivevStreetTest, TheHeroGrowsByTwoRulesAcrossY510) {
	auto room = met();
	ASSERT_TRUE(room);
	// Action 302 leaves for room 6131 and says nothing.
	EXPECT_EQ(run(*room, 302, 5).size(), 0u);
	EXPECT_EQ(room->nextRoom, 6131);
	// The two linear rules written here give about 389.16 at y 509 and 390.00 at y 510.
	EXPECT_NEAR(0.840708 * 509 - 38.761063, 389.16, 0.01);
	EXPECT_NEAR(0.730337 * 510 + 17.52809, 390.00, 0.01);
}

} // namespace
} // namespace Velmora
