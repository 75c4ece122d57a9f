// Room 6370, the meeting with Sushi: the first meeting from the entry walk
// to the way back to the square, later meetings, her topics and drawing.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6370;

// Indexes into story().town, the byte array the room reads and writes.
const uint kVisited = 1;
const uint kTalkDone = 3;
const uint kChoice3Taken = 4;
const uint kBroadStreetVisit = 5;
const uint kGateStreetSeen = 9;
const uint kRoom6250Visited = 17;
const uint kItem17Taken = 86;

class SushiTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		// Chunk 5 is an empty animation of 20 frames. With 19 frames the room refuses to start
		// (last test).
		writeRoom(6370, {{4, dotAnimation(88, 700, 300)}, {5, emptyAnimation(20)}});
	}
	/** Plays until the conversation offers its choices (or `frames` frames); the lines said. */
	std::vector<std::string> untilChoices(DashwickRoomScene &room, int frames = 3000) {
		std::vector<std::string> said;
		// Plays one frame at a time, so it stops on the exact frame the choices appear. It also
		// stops when a room change is set or the frame limit is reached.
		for (int i = 0; i < frames && room.dialogueChoices().empty() && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}
	// Builds the expected spoken lines, in order, from (first, second) pairs through stageLine.
	static std::vector<std::string> lines(std::initializer_list<std::pair<uint, uint>> list) {
		std::vector<std::string> out;
		for (const auto &l : list)
			out.push_back(stageLine(l.first, l.second));
		return out;
	}
};

TEST_F(SushiTest, TheFirstMeetingRunsFromTheWalkToTheSquare) {
	auto room = start<Scene6370>(6370);
	ASSERT_TRUE(room);
	// The visited byte is set as soon as the room starts, before any dialogue.
	EXPECT_EQ(room->story().town[kVisited], 1);
	EXPECT_EQ(room->cameraY(), 200);
	// Speakers 90 and 80 alternate through variants 0–2, then 80 and 90 through variants 5–10.
	// Variants 3 and 4 are not said on the first meeting.
	std::vector<std::string> expected = lines({{90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}});
	for (uint v = 5; v <= 10; ++v) {
		expected.push_back(stageLine(80, v));
		expected.push_back(stageLine(90, v));
	}
	EXPECT_EQ(untilChoices(*room), expected);
	EXPECT_EQ(room->heroPosition(), Common::Point(1292, 689));
	EXPECT_EQ(room->sushiFrame(), Scene6370::kTalking);
	EXPECT_EQ(room->conversation(), 5);
	// Row 0: entries 0, 2, 3 and 6 (the leave entry).
	ASSERT_EQ(room->dialogueChoices().size(), 4u);
	// Index 3 is the fourth offered choice, which the comment above gives as the leave entry 6.
	room->chooseDialogue(3);
	const std::vector<std::string> last = untilChoices(*room);
	// Leaving says variant 20 for both speakers, then sets the talk-done byte and hands over to
	// room 6222.
	EXPECT_EQ(last, lines({{80, 20}, {90, 20}}));
	EXPECT_EQ(room->story().town[kTalkDone], 1);
	EXPECT_EQ(room->sushiFrame(), Scene6370::kLeaving);
	EXPECT_EQ(room->nextRoom, 6222);
	EXPECT_EQ(room->heroPosition(), Common::Point(1443, 648));
}

TEST_F(SushiTest, ALaterMeetingGoesStraightToTheMainTalk) {
	DashwickRoomStory story;
	story.town[kTalkDone] = 1;
	auto room = start<Scene6370>(6370, story);
	ASSERT_TRUE(room);
	// With kTalkDone already set, the opening lines are skipped and the talk begins at variant 11.
	EXPECT_EQ(untilChoices(*room), lines({{80, 11}, {90, 11}, {80, 12}, {90, 12}}));
	EXPECT_FALSE(room->dialogueTopic(0, 0).available);
	EXPECT_TRUE(room->dialogueTopic(0, 1).available);
}

TEST_F(SushiTest, TopicsFollowTheStory) {
	const struct {
		const char *name;
		std::vector<uint> set;
		bool broadStreet4, gate5, item17Topic, before6250, after6250;
	} cases[] = {
	    {"nothing yet", {}, false, false, true, true, false},
	    {"ready for the broad street", {kChoice3Taken, kBroadStreetVisit}, true, false, true, true, false},
	    {"item 17 already taken", {kChoice3Taken, kBroadStreetVisit, kItem17Taken}, false, false, false, true, false},
	    {"the gate seen, 6250 visited", {kGateStreetSeen, kRoom6250Visited}, false, true, true, false, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		for (uint b : c.set)
			story.town[b] = 1;
		auto room = start<Scene6370>(6370, story);
		ASSERT_TRUE(room);
		// Opens the conversation directly, without playing frames, so topic availability reflects
		// only the story bytes set above.
		room->startSushiConversation(false);
		// In these four cases, topic 0/4 opens only with both kChoice3Taken and kBroadStreetVisit
		// set and kItem17Taken clear.
		EXPECT_EQ(room->dialogueTopic(0, 4).available != 0, c.broadStreet4);
		EXPECT_EQ(room->dialogueTopic(0, 5).available != 0, c.gate5);
		EXPECT_EQ(room->dialogueTopic(10, 1).available != 0, c.item17Topic);
		// Topics 12/0 and 12/1 swap once kRoom6250Visited is set.
		EXPECT_EQ(room->dialogueTopic(12, 0).available != 0, c.before6250);
		EXPECT_EQ(room->dialogueTopic(12, 1).available != 0, c.after6250);
		// Topic 0/2 leads back to menu 0 in every case.
		EXPECT_EQ(room->dialogueTopic(0, 2).nextMenu, 0);
	}
}

TEST_F(SushiTest, RestoredContentAddsRowsAndShortensChoice2) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		DashwickRoomStory story;
		story.town[kTalkDone] = 1;
		// The third start argument turns the restored content on.
		auto room = start<Scene6370>(6370, story, restored);
		ASSERT_TRUE(room);
		untilChoices(*room);
		ASSERT_FALSE(room->dialogueChoices().empty());
		// With restored content, entry 0/2 has navigation 1 instead of 3. The lines after it stop
		// after variant 6, without the four lines of variants 7 and 8.
		EXPECT_EQ(room->dialogueTopic(0, 2).navigation, restored ? 1 : 3);
		// Topic 14/1 exists only with restored content.
		EXPECT_EQ(room->dialogueTopic(14, 1).available != 0, restored);
		room->chooseDialogue(1); // entry 0/2
		std::vector<std::string> said = lines({{80, 15}, {90, 15}, {90, 6}});
		if (!restored) {
			const std::vector<std::string> more = lines({{80, 7}, {90, 7}, {80, 8}, {90, 8}});
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(untilChoices(*room), said);
	}
}

TEST_F(SushiTest, HeightAndSushisFrames) {
	auto room = start<Scene6370>(6370);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->sushiFrame(), 0);
	// Height is linear in y with slope 40/63: 648 × 40/63 − 13935/63 = (25920 − 13935)/63 ≈
	// 190.24.
	EXPECT_NEAR(room->actorHeight(), 648 * 40.0f / 63 - 13935.0f / 63, 1e-3); // standing at the entry, y 648
	auto restored = start<Scene6370>(6370);
	ASSERT_TRUE(restored);
	untilChoices(*restored);
	// Action 403 is run once the choices are up. The drawn frame starts at 79 and, 100 frames
	// later, has reached 87.
	restored->execute(403, true);
	const uint first = restored->sushiDrawnFrame();
	play(*restored, 100);
	EXPECT_EQ(first, 79u);
	EXPECT_EQ(restored->sushiDrawnFrame(), 87u); // 79 + at most 8
}

TEST_F(SushiTest, AMissingAnimationRefusesTheRoom) {
	// Same room as SetUp except chunk 5 has 19 frames.
	writeRoom(6370, {{4, dotAnimation(88, 700, 300)}, {5, emptyAnimation(19)}});
	EXPECT_FALSE(start<Scene6370>(6370));
}

} // namespace
} // namespace Velmora
