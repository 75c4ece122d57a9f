// The animated room below the broad street: arrivals and returns, the
// scene that gives item 17 once the dial is open, and the ways out.

#include "dashwick_streets_fixture.h"

#include "common/textconsole.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6250;

// Indexes into `story().town` that these tests set or read.
const uint kRoom6250Visited = 17, kRoom6250Remark = 84, kItem17Taken = 86, kHotspot3Tried = 87, kDialPosition = 89,
           kDialProgress = 90;

class AnimatedRoomTest : public StreetTest {
protected:
	// Room 6250 gets a two-byte chunk 4 and empty animations of 61 to 145 frames in chunks 5 to
	// 11.
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[4] = Bytes{0, 0};
		chunks[5] = emptyAnimation(61);
		chunks[6] = emptyAnimation(79);
		chunks[7] = emptyAnimation(33);
		chunks[8] = emptyAnimation(24);
		chunks[9] = emptyAnimation(36);
		chunks[10] = emptyAnimation(112);
		chunks[11] = emptyAnimation(145);
		writeRoom(6250, chunks, 5);
	}
	/** Plays on, skipping lines and films; the animations begun go to `animations`. */
	std::vector<std::string> watch(DashwickRoomScene &room, std::vector<uint16> &animations, int frames = 1200) {
		// Skips any playing film. An action is recorded only when it differs from the last one
		// recorded, so back-to-back repeats appear once.
		std::vector<std::string> said;
		for (int i = 0; i < frames; ++i) {
			if (room.playingVideo())
				room.skipVideo();
			if (room.animationAction() && (animations.empty() || animations.back() != room.animationAction()))
				animations.push_back(room.animationAction());
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}
};

// Entry 6250 starts action 400, says line (0, 0) and sets both the visited and the remark flags. A
// restart from that story says nothing.
TEST_F(AnimatedRoomTest, TheArrivalRemarksOnlyTheFirstTime) {
	auto room = start<Scene6250>(6250);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->animationAction(), 400);
	EXPECT_EQ(play(*room, 400), std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->story().town[kRoom6250Visited], 1);
	EXPECT_EQ(room->story().town[kRoom6250Remark], 1);
	auto again = start<Scene6250>(6250, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 400).empty());
}

// Both return entries place the hero at (462, 312) with action 401. From 6251, line (8, 4) is said
// only while item 17 is untaken.
TEST_F(AnimatedRoomTest, TheReturnsWithoutTheOpenDial) {
	const struct {
		uint16 entry;
		uint8 item17;
		std::vector<std::string> said;
	} cases[] = {{6252, 0, {line(9, 7)}}, {6252, 1, {line(9, 7)}}, {6251, 0, {line(8, 4)}}, {6251, 1, {}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.entry << "/" << (int)c.item17);
		auto room = start<Scene6250>(c.entry, town({{kRoom6250Remark, 1}, {kItem17Taken, c.item17}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->heroPosition(), Common::Point(462, 312));
		EXPECT_EQ(room->animationAction(), 401);
		EXPECT_EQ(play(*room, 400), c.said);
		EXPECT_EQ(room->story().town[kRoom6250Visited], 0); // only the arrival marks the visit
	}
}

// With dial progress 3 and position 12 the scene runs. Both branches end with item 17 taken,
// progress 0 and position 69.
TEST_F(AnimatedRoomTest, TheOpenDialPlaysTheSceneThatGivesItem17) {
	for (uint8 taken : {0, 1}) {
		SCOPED_TRACE((int)taken);
		inventory.startChapter(4);
		auto room = startFilmed<Scene6250>(
		    6251, town({{kRoom6250Remark, 1}, {kDialProgress, 3}, {kDialPosition, 12}, {kItem17Taken, taken}}));
		ASSERT_TRUE(room);
		std::vector<uint16> animations;
		std::vector<std::string> said;
		if (taken) {
			said = watch(*room, animations);
			EXPECT_EQ(said, (std::vector<std::string>{line(8, 5), line(9, 12)}));
			EXPECT_EQ(animations, (std::vector<uint16>{401, 402, 405, 407}));
			EXPECT_FALSE(inventory.contains(17));
		} else {
			// The picture film asks for global image 146, which these files lack: fatal.
			std::string failure;
			// The fatal error comes after item 17 was given, so the inventory keeps it.
			try {
				said = watch(*room, animations);
			} catch (const Common::FatalError &e) {
				failure = e.what();
			}
			EXPECT_EQ(failure, "Cannot load Dashwick image 146");
			EXPECT_TRUE(inventory.contains(17));
			EXPECT_EQ(room->filmCommands().size(), 0u);
			// The film's end, in a room that stands where that one stood.
			room = startFilmed<Scene6250>(6250, room->story());
			ASSERT_TRUE(room);
			play(*room, 400);
			room->finishCustomFilm();
			EXPECT_TRUE(room->sceneFollows());
			said = watch(*room, animations);
			EXPECT_EQ(said, std::vector<std::string>{line(9, 12)});
		}
		EXPECT_EQ(room->story().town[kItem17Taken], 1);
		EXPECT_EQ(room->story().town[kDialProgress], 0);
		EXPECT_EQ(room->story().town[kDialPosition], 69);
		EXPECT_FALSE(room->sceneFollows());
		EXPECT_EQ(room->sceneLayerFrame(), 0u);
	}
}

TEST_F(AnimatedRoomTest, TheWaysOutAndHotspot3) {
	const struct {
		uint16 action;
		bool skip;
		uint16 animation;
		uint16 room;
	} cases[] = {{306, false, 406, 6191}, {306, true, 0, 6191}, {309, false, 409, 6390}};
	// Action 306 plays 406 and leads to 6191, and skipping exit 2 gets there with no animation.
	// Action 309 plays 409 and leads to 6390.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		auto room = start<Scene6250>(6250, town({{kRoom6250Remark, 1}}));
		ASSERT_TRUE(room);
		play(*room, 400);
		if (c.skip)
			room->skipExit(2);
		else
			room->execute(c.action, true);
		EXPECT_EQ(room->animationAction(), c.animation);
		play(*room, 300);
		EXPECT_EQ(room->nextRoom, c.room);
	}

	// 65 steps: the opening frame twice, up to 31, back to 20 and up again, then down from 19.
	std::vector<uint> expected(2, 0);
	for (uint f = 1; f <= 31; ++f)
		expected.push_back(f);
	for (uint f = 20; f <= 31; ++f)
		expected.push_back(f);
	for (int f = 19; f >= 0; --f)
		expected.push_back((uint)f);
	// 2 + 31 + 12 + 20 = 65 steps.
	ASSERT_EQ(expected.size(), 65u);
	{
		// The upper part of the scene layer shows the animation's frame at each step.
		auto steps = start<Scene6250>(6250, town({{kRoom6250Remark, 1}}));
		ASSERT_TRUE(steps);
		play(*steps, 400);
		steps->execute(304, true);
		std::vector<uint> shown;
		// One frame is recorded per animation index. The 2000-step cap stops the loop if action
		// 404 never ends.
		for (int i = 0; i < 2000 && steps->animationAction() == 404; ++i) {
			if (steps->animationIndex() == shown.size())
				shown.push_back(steps->sceneLayerFrame() - 112);
			play(*steps, 1);
		}
		EXPECT_EQ(shown, expected);
	}
	auto room = start<Scene6250>(6250, town({{kRoom6250Remark, 1}}));
	ASSERT_TRUE(room);
	play(*room, 400);
	room->execute(304, true);
	ASSERT_EQ(room->animationAction(), 404);
	play(*room, 5);
	EXPECT_GE(room->sceneLayerFrame(), 112u); // the upper part of the scene layer
	EXPECT_EQ(play(*room, 300), std::vector<std::string>{line(4, 0)});

	// Using item 7 on hotspot 310 says line (9, 0), marks the try, empties the hand and sends the
	// hero to 6391.
	inventory.add(7, false);
	inventory.select(7);
	EXPECT_EQ(run(*room, 310, 300), std::vector<std::string>{line(9, 0)});
	EXPECT_EQ(room->story().town[kHotspot3Tried], 1);
	EXPECT_EQ(inventory.heldItem(), 0);
	EXPECT_EQ(room->nextRoom, 6391);

	auto later = start<Scene6250>(6250, town({{kRoom6250Remark, 1}, {kItem17Taken, 1}}));
	ASSERT_TRUE(later);
	play(*later, 400);
	// Once item 17 is taken, hotspot 310 says line (9, 11) instead.
	EXPECT_EQ(run(*later, 310, 20), std::vector<std::string>{line(9, 11)});
	Common::Point p(900, 300);
	// The walk target (900, 300) is refused, yet its x is still moved to 516.
	EXPECT_FALSE(later->adjustCustomWalkTargetToFloorMask(p));
	EXPECT_EQ(p.x, 516);
}

} // namespace
} // namespace Velmora
