// The boiler room of the last chapter on a small built archive: its
// entries, the lever that starts the yard's scene once, the wandering
// gauges and the way back down.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using namespace Dashwick::Chapter6;
using Dashwick::Scene8263;

// Tests the last chapter's boiler-room scene against a small archive that the fixture writes
// before each test. SetUp names hotspot 3 and the steam lever, and builds the room's animation
// chunks, with chunk 27 holding one dot at (60, 40). It also makes the room speak stage 626.
// enter() starts the scene with a chosen yard stage and entry room. The tests drive it through
// execute(), settle() and play(), collecting the spoken lines and checking the animation, the
// gauge frames, where the hero stands and the next room.
class DashwickRoom8263Test : public TownRoomTest {
protected:
	void SetUp() override {
		catalogue = {{"hotspot.8263.3", "Lever"}, {"interface.steamOutletLever", "Steam lever"}};
		TownRoomTest::SetUp();
		std::map<uint, Bytes> chunks = emptyAnimations({{24, 24}, {25, 29}, {26, 64}, {30, 101}});
		chunks[27] = dotAnimation(1, 60, 40);
		for (uint g = 0; g < 4; ++g)
			chunks[31 + g] = emptyAnimation(31);
		writeRoom(8263, chunks, 0, 20);
		// The room speaks the yard's stage.
		stages.insert(626);
		writeStages();
	}

	// Puts yardStage in the finale slot for kRoom8260Stage and starts the scene as if arriving
	// from loaded, which defaults to the room itself.
	std::unique_ptr<Scene8263> enter(uint8 yardStage, uint16 loaded = 8263) {
		DashwickRoomStory story;
		story.finale[kRoom8260Stage] = yardStage;
		return start<Scene8263>(loaded, story);
	}

	// Draws the room and reads the pixel at chunk 27's dot, shifted down by kViewTop into screen
	// coordinates, comparing it with 0x8000.
	bool leverDrawn(Scene8263 &room) {
		room.draw();
		return room.screen().getPixel(60, DashwickRoomScene::kViewTop + 40) == 0x8000u;
	}
};

TEST_F(DashwickRoom8263Test, EntriesPlayTheirAnimationThenPlaceTheHero) {
	const struct {
		uint16 loaded;
		uint16 animation;
		std::vector<std::string> said;
		Common::Point position;
		uint8 facing;
	} cases[] = {
	    {8263, 400, {}, {252, 492}, 4},
	    {8264, 401, {stageLine(26, 2)}, {287, 505}, 1},
	};
	// Gauges B and C must start at exactly 30, while A and D only have to start at or below it.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.loaded);
		auto room = enter(1, c.loaded);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->animationAction(), c.animation);
		EXPECT_EQ(room->boilerFrame(), 41);
		EXPECT_EQ(room->gaugeFrame(Scene8263::kGaugeB), 30);
		EXPECT_EQ(room->gaugeFrame(Scene8263::kGaugeC), 30);
		EXPECT_LE(room->gaugeFrame(Scene8263::kGaugeA), 30);
		EXPECT_LE(room->gaugeFrame(Scene8263::kGaugeD), 30);
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(room->heroPosition(), c.position);
		EXPECT_EQ(room->heroFacing(), c.facing);
	}
}

TEST_F(DashwickRoom8263Test, TheLeverStartsTheYardsSceneOnlyOnce) {
	const struct {
		uint8 stage;
		uint steps;
		std::vector<std::string> said;
		uint16 next;
	} cases[] = {
	    {0, 41, {}, 8262},
	    {1, 56, {stageLine(26, 3)}, 0},
	    {3, 56, {stageLine(26, 3)}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.stage);
		auto room = enter(c.stage);
		ASSERT_TRUE(room);
		settle(*room);
		EXPECT_TRUE(leverDrawn(*room));
		room->execute(306, true);
		uint steps = 0;
		std::vector<std::string> said;
		// Steps the scene one tick at a time while action 306 is active, capped at 400 ticks.
		// steps ends as the highest animation index seen plus one, so indices 0..40 give 41. The
		// lever must be hidden on every shown frame.
		for (int i = 0; i < 400 && room->animationAction() == 306; ++i) {
			if (room->roomAnimationShown()) {
				steps = MAX<uint>(steps, room->animationIndex() + 1);
				EXPECT_FALSE(leverDrawn(*room));
			}
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(steps, c.steps);
		const std::vector<std::string> more = settle(*room);
		said.insert(said.end(), more.begin(), more.end());
		play(*room, 5);
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(room->nextRoom, c.next);
	}
}

TEST_F(DashwickRoom8263Test, GaugesWanderWithinTheirLimits) {
	auto room = enter(1);
	ASSERT_TRUE(room);
	// Counts how often B (index 0) and C (index 1) dip from 30 to 28.
	uint dips[2] = {};
	// Over 2000 steps, A moves by at most 1, stays at or below 30 and never falls below 1 once it
	// is at 1 or above. D either holds or moves by exactly 2. B and C either stay at 30 or dip to
	// 28, and after a dip they return to 30 on the next step.
	for (int i = 0; i < 2000; ++i) {
		uint8 before[4];
		for (uint g = 0; g < 4; ++g)
			before[g] = room->gaugeFrame(g);
		room->stepGauges();
		const int a = room->gaugeFrame(Scene8263::kGaugeA), d = room->gaugeFrame(Scene8263::kGaugeD);
		EXPECT_LE(abs(a - before[Scene8263::kGaugeA]), 1);
		EXPECT_LE(a, 30);
		if (before[Scene8263::kGaugeA] >= 1)
			EXPECT_GE(a, 1);
		EXPECT_TRUE(d == before[Scene8263::kGaugeD] || abs(d - before[Scene8263::kGaugeD]) == 2);
		EXPECT_LE(d, 30);
		for (uint m = 0; m < 2; ++m) {
			const uint g = Scene8263::kGaugeB + m;
			const uint8 now = room->gaugeFrame(g);
			if (before[g] == 30) {
				EXPECT_TRUE(now == 30 || now == 28);
				dips[m] += now == 28;
			} else {
				EXPECT_EQ(now, 30);
			}
		}
	}
	EXPECT_GT(dips[0], dips[1]) << "gauge B dips more often than C";
	EXPECT_GT(dips[1], 0u);
}

TEST_F(DashwickRoom8263Test, TheWayDownPlaysItsAnimationUnlessSkipped) {
	auto room = enter(1);
	ASSERT_TRUE(room);
	settle(*room);
	room->execute(302, true);
	EXPECT_EQ(room->animationAction(), 302);
	settle(*room);
	play(*room, 3);
	EXPECT_EQ(room->nextRoom, 8261);

	auto again = enter(1);
	ASSERT_TRUE(again);
	settle(*again);
	// Skipping exit 1 drops the walk-down animation, so the action is 0, yet three ticks still
	// reach 8261.
	ASSERT_TRUE(again->canSkipExit(1));
	again->skipExit(1);
	EXPECT_EQ(again->animationAction(), 0);
	play(*again, 3);
	EXPECT_EQ(again->nextRoom, 8261);

}

TEST_F(DashwickRoom8263Test, NamesAreTheRoomsOwnAndHotspot7IsRemembered) {
	auto room = enter(1);
	ASSERT_TRUE(room);
	settle(*room);
	room->story().town[kRoom6263Hotspot3Identified] = 1;
	EXPECT_EQ(room->hotspotName(3).encode(), "Lever");
	EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), "identified");
	for (uint8 variant : {0, 1}) {
		room->execute(316, true);
		EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(36, variant)});
		EXPECT_EQ(room->story().town[kRoom6263Hotspot7Used], 1);
	}
}

} // namespace
} // namespace Velmora
