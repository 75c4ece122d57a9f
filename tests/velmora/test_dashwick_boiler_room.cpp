// Room 6263, the boiler room: filling, lighting and pressurising the
// boiler, the steam lever and the door, the gauges and the entries.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6263;

// The town bytes the room reads and writes.
const uint kYardItemStage = 22;
// These indices point into story.town.
const uint kItem23Uses = 23;
const uint kBoilerRemarked = 24;
const uint kRoomLeft = 25;
const uint kBoilerState = 26;
const uint kLeverIdentified = 27;
const uint kWheelState = 28;

class BoilerRoomTest : public TownRoomTest {
protected:
	// The catalogue is filled before the base SetUp runs; the hotspot names the tests expect,
	// "Steam lever" and "Wheel", come from it.
	void SetUp() override {
		catalogue = {{"interface.steamOutletLever", "Steam lever"}, {"interface.pressureWheel", "Wheel"}};
		TownRoomTest::SetUp();
		writeRoom(6263, chunks(), 0, 20);
	}
	// Chunks 24–29 are empty animations with the given frame counts. Chunk 30 is a 101-frame dot
	// at (40, 40), and chunks 31–34 are 31-frame dots at x 50–53 that gauge() reads back.
	static std::map<uint, Bytes> chunks() {
		std::map<uint, Bytes> out = emptyAnimations({{24, 24}, {25, 29}, {26, 64}, {27, 1}, {28, 162}, {29, 23}});
		out[30] = dotAnimation(101, 40, 40);
		for (uint g = 0; g < 4; ++g)
			out[31 + g] = dotAnimation(31, (uint16)(50 + g), 40);
		return out;
	}
	/** The room in `state` with the entry's animation and remark over. */
	std::unique_ptr<Scene6263> enter(uint8 state, uint8 uses = 0, uint8 yard = 0, uint16 loaded = 6263) {
		DashwickRoomStory story;
		story.town[kBoilerState] = state;
		story.town[kItem23Uses] = uses;
		story.town[kYardItemStage] = yard;
		// The remark byte is set to 1 so the entry says nothing; the entries test shows that 0
		// speaks stageLine(20, 0).
		story.town[kBoilerRemarked] = 1;
		auto room = start<Scene6263>(loaded, story);
		if (room)
			settle(*room);
		return room;
	}
	/** The gauge frame `g` the drawn picture shows. */
	static uint gauge(Scene6263 &room, uint g) {
		room.draw();
		// The drawn pixel minus 0x8000 is taken as the gauge's frame index; for example, 0x801E
		// reads as frame 30.
		return room.screen().getPixel(50 + g, DashwickRoomScene::kViewTop + 40) - 0x8000u;
	}
};

// Item 14 turns state 0 into 1 and is used up. Item 15 lights the boiler (state 1 to 2) only with
// at least 5 uses, so 4 is refused; any other item only gets a remark.
TEST_F(BoilerRoomTest, ItemsOnTheBoilerFillAndLightItOnlyInTurn) {
	const struct {
		const char *name;
		uint8 held, state, uses;
		std::vector<std::string> said;
		uint8 stateAfter;
	} cases[] = {
	    {"water fills the empty boiler", 14, 0, 0, {stageLine(29, 0)}, 1},
	    {"no fire in an empty boiler", 15, 0, 9, {stageLine(33, 0)}, 0},
	    {"no fuel yet", 15, 1, 0, {stageLine(33, 1)}, 1},
	    {"not enough fuel", 15, 1, 4, {stageLine(33, 2)}, 1},
	    {"enough fuel lights it", 15, 1, 5, {stageLine(33, 3), stageLine(33, 4)}, 2},
	    {"already burning", 15, 2, 5, {stageLine(33, 5)}, 2},
	    {"any other item", 3, 0, 0, {stageLine(30, 0)}, 0},
	    {"any other item, burning", 3, 3, 0, {stageLine(30, 1)}, 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = enter(c.state, c.uses);
		ASSERT_TRUE(room);
		inventory.add(c.held, false);
		// The item action is looked up on hotspot 2 for the held item, and a missing entry fails
		// the case.
		const DashwickItemAction *entry = room->record()->findItemAction(2, c.held);
		ASSERT_NE(entry, nullptr);
		room->execute(entry->action, true);
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(room->story().town[kBoilerState], c.stateAfter);
		if (c.held == 14) {
			EXPECT_FALSE(inventory.contains(14));
		}
	}
}

TEST_F(BoilerRoomTest, LightingMovesTheMiddleGaugeAndStartsTheFire) {
	auto room = enter(1, 5);
	ASSERT_TRUE(room);
	EXPECT_EQ(gauge(*room, 1), 0u);
	// Five uses put gauge 2 at frame 30.
	EXPECT_EQ(gauge(*room, 2), 30u); // six steps a use
	room->execute(313, true);
	play(*room, 1); // the line
	// The loop steps until action 313 reaches frame 50 or ends, so the state and gauge are checked
	// mid-animation.
	while (room->animationIndex() < 50 && room->animationAction() == 313)
		play(*room, 1);
	EXPECT_EQ(room->story().town[kBoilerState], 2);
	// During lighting, gauge 1 follows the animation at an offset of 41, and it ends at frame 15.
	EXPECT_EQ(gauge(*room, 1), room->animationIndex() - 41);
	settle(*room);
	EXPECT_EQ(gauge(*room, 1), 15u);
	// The fire draws its flame frames at random, so one step may draw the
	// frame it shows again; within a second it shows another.
	const uint8 before = room->boilerFrame();
	// The loop is capped at 50 frames so that a fire which never changes fails instead of hanging.
	for (int frame = 0; frame < 50 && room->boilerFrame() == before; frame++)
		play(*room, 1);
	EXPECT_NE(room->boilerFrame(), before);
}

// The first use of the wheel adds stageLine(27, 0) and sets the wheel byte to 1. A burning boiler
// (state 2) becomes pressurised (3) with wheel 2. An already pressurised boiler only gets a
// remark.
TEST_F(BoilerRoomTest, TheWheelPressurisesOnlyABurningBoilerAndIsLookedAtFirst) {
	const struct {
		uint8 state, wheel;
		std::vector<std::string> said;
		uint8 stateAfter, wheelAfter;
	} cases[] = {
	    {0, 0, {stageLine(27, 0), stageLine(28, 0)}, 0, 1},
	    {2, 1, {stageLine(28, 1), stageLine(28, 2)}, 3, 2},
	    {2, 0, {stageLine(27, 0), stageLine(28, 1), stageLine(28, 2)}, 3, 2},
	    {3, 2, {stageLine(28, 3)}, 3, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.state << "/" << (int)c.wheel);
		auto room = enter(c.state);
		ASSERT_TRUE(room);
		// The wheel byte is set after entry so the entry sequence does not see it.
		room->story().town[kWheelState] = c.wheel;
		room->execute(308, true);
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(room->story().town[kBoilerState], c.stateAfter);
		EXPECT_EQ(room->story().town[kWheelState], c.wheelAfter);
	}
	auto room = enter(3);
	ASSERT_TRUE(room);
	// A pressurised boiler (state 3) shows gauge 1 at frame 30.
	EXPECT_EQ(gauge(*room, 1), 30u);
	room->story().town[kWheelState] = 2;
	EXPECT_EQ(room->hotspotName(4).encode(), "Wheel");
}

// Only state 3 with yard byte 0 runs the 41-frame lever animation and moves to room 6262. Every
// other case runs 56 frames, adds a refusal line and stays. In every case the lever is marked
// identified.
TEST_F(BoilerRoomTest, ThePressurisedLeverLeadsToTheYardWhileItsItemWaits) {
	const struct {
		uint8 state, yard;
		bool restored;
		uint listLength;
		std::vector<std::string> said;
		uint16 next;
	} cases[] = {
	    {3, 0, false, 41, {stageLine(25, 0)}, 6262},
	    {3, 1, false, 56, {stageLine(25, 0), stageLine(26, 3)}, 0},
	    {2, 0, false, 56, {stageLine(25, 0), stageLine(26, 1)}, 0},
	    {0, 0, false, 56, {stageLine(25, 0), stageLine(26, 0)}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.state << "/" << (int)c.yard);
		auto room = enter(c.state, 0, c.yard);
		ASSERT_TRUE(room);
		room->execute(306, true);
		uint length = 0;
		std::vector<std::string> said;
		while (room->animationAction() == 306 || room->speaking()) {
			// The length is the highest animation index seen plus one, taken while action 306 or
			// speech lasts.
			length = MAX<uint>(length, room->animationIndex() + 1);
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		const std::vector<std::string> rest = settle(*room);
		said.insert(said.end(), rest.begin(), rest.end());
		EXPECT_EQ(length, c.listLength);
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(room->story().town[kLeverIdentified], 1);
		EXPECT_EQ(room->hotspotName(3).encode(), "Steam lever");
		play(*room, 5);
		EXPECT_EQ(room->nextRoom, c.next);
	}
}

// Loading 6264 plays action 401 and places the hero at (287, 505) facing 1; loading 6263 plays
// 400. The fire starts at frame 41 when the boiler is burning and at 0 otherwise, and the remark
// byte always ends at 1.
TEST_F(BoilerRoomTest, EntriesPlayTheirAnimationAndTheBurningBoilerRestarts) {
	const struct {
		uint16 loaded;
		uint8 state, remarked;
		std::vector<std::string> said;
		Common::Point position;
		uint8 facing;
		uint8 fire;
	} cases[] = {
	    {6263, 0, 0, {stageLine(20, 0)}, {252, 492}, 4, 0},
	    {6263, 2, 1, {}, {252, 492}, 4, 41},
	    {6264, 3, 1, {stageLine(26, 2)}, {287, 505}, 1, 41},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.loaded);
		DashwickRoomStory story;
		story.town[kBoilerState] = c.state;
		story.town[kBoilerRemarked] = c.remarked;
		auto room = start<Scene6263>(c.loaded, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->animationAction(), c.loaded == 6264 ? 401 : 400);
		EXPECT_EQ(room->boilerFrame(), c.fire);
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(room->heroPosition(), c.position);
		EXPECT_EQ(room->heroFacing(), c.facing);
		EXPECT_EQ(room->story().town[kBoilerRemarked], 1);
	}
}

TEST_F(BoilerRoomTest, TheDoorSpeaksTheFirstTimeAndIsSkippableOnlyAfterwards) {
	auto room = enter(0);
	ASSERT_TRUE(room);
	// The exit cannot be skipped until the room-left byte is 1, which the first walk through the
	// door sets.
	EXPECT_FALSE(room->canSkipExit(1));
	room->execute(302, true);
	EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(22, 0)});
	play(*room, 3);
	EXPECT_EQ(room->nextRoom, 6261);
	EXPECT_EQ(room->story().town[kRoomLeft], 1);

	auto again = enter(0);
	ASSERT_TRUE(again);
	again->story().town[kRoomLeft] = 1;
	ASSERT_TRUE(again->canSkipExit(1));
	again->skipExit(1);
	// Skipping clears the running animation, and the room change follows with no line spoken.
	EXPECT_EQ(again->animationAction(), 0);
	EXPECT_TRUE(play(*again, 3).empty());
	EXPECT_EQ(again->nextRoom, 6261);
}

// The state is set to 2 after entry. While the fire is below 40, each change moves one frame up;
// from 40 on, changes jump to anywhere in 41–100. Gauges 0 and 3 never pass 30.
TEST_F(BoilerRoomTest, TheFireStepsEvery80MsAndFlickersPast40) {
	auto room = enter(0);
	ASSERT_TRUE(room);
	room->story().town[kBoilerState] = 2;
	uint8 last = room->boilerFrame();
	for (int i = 0; i < 400; ++i) {
		play(*room, 1);
		const uint8 f = room->boilerFrame();
		if (f != last) {
			EXPECT_TRUE(last < 40 ? f == last + 1 : f >= 41 && f <= 100) << (int)last << " -> " << (int)f;
		}
		last = f;
		for (uint g : {0u, 3u})
			EXPECT_LE(room->gaugeFrame(g), 30);
	}
	EXPECT_GE(last, 41);
}

TEST_F(BoilerRoomTest, AMissingBoilerOrGaugeAnimationRefusesTheRoom) {
	// Chunk 27 is replaced with a 0-frame animation, and chunks 30 and 34 with 3-frame ones; each
	// of these alone keeps the room from starting.
	for (uint chunk : {27u, 30u, 34u}) {
		SCOPED_TRACE(chunk);
		std::map<uint, Bytes> damaged = chunks();
		damaged[chunk] = emptyAnimation(chunk == 27 ? 0 : 3);
		writeRoom(6263, damaged, 0, 20);
		EXPECT_FALSE(start<Scene6263>(6263));
	}
}

} // namespace
} // namespace Velmora
