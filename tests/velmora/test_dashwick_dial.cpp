// Room 6390, the combination dial: turns and their wrap, the number strip,
// the automatic run, the three numbers in turn and the way out.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6390;

// Indices into the story's town bytes: the dial's number 0 to 99, and how many combination numbers
// have been matched.
const uint kItem17Taken = 86;
const uint kDialSeen = 88;
const uint kPosition = 89;
const uint kProgress = 90;

/** The dial with a mouse the test moves and presses. */
class ScriptedDial : public Scene6390 {
public:
	using Scene6390::Scene6390;
	// The overridden readMouse returns these, so the test can hold the button and drag without
	// real input.
	Common::Point mouse;
	bool down = false;

protected:
	void readMouse(Common::Point &position, bool &leftDown) const override {
		position = mouse;
		leftDown = down;
	}
};

const int kTop = DashwickRoomScene::kViewTop;
// Button 2 turns the dial upward, as 50 turning to 51 shows; kOutside lies on no control, and
// clicking it leaves the room.
const Common::Point kButton1(20, kTop + 20), kButton2(70, kTop + 20), kOutside(600, kTop + 500);

class DialTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(6390, dialChunks());
		// The dial speaks from room 6250's texts.
		stages.insert(625);
		writeStages();
	}
	// Entry remarks are played out before the room is returned, so the lines a case checks start
	// clean.
	std::unique_ptr<ScriptedDial> enter(uint16 loaded = 6390, uint8 position = 69, uint8 progress = 0,
	                                    bool item17 = true) {
		DashwickRoomStory story;
		story.town[kPosition] = position;
		story.town[kProgress] = progress;
		story.town[kItem17Taken] = item17;
		// The room is built here rather than with start<>, so the scripted mouse is in place.
		auto room = begin(std::make_unique<ScriptedDial>(audio, inventory, strings, kDashwickFullGame), loaded, story);
		if (room)
			settle(*room);
		return room;
	}
	uint8 position(const Scene6390 &room) const { return room.story().town[kPosition]; }
	uint8 progress(const Scene6390 &room) const { return room.story().town[kProgress]; }
	/** Turns `steps` times in `direction` through the room's own step. */
	static void turn(Scene6390 &room, uint8 direction, uint steps) {
		for (uint i = 0; i < steps; ++i)
			room.turnDial(direction);
	}
};

// Direction 1 counts down and wraps 0 to 99; direction 2 counts up and wraps 99 to 0. The knob
// loops over frames 6 to 14: direction 1 goes up and wraps 14 to 6, direction 2 goes down and
// wraps 6 to 14, and frame 0 joins the loop at 6 or 14.
TEST_F(DialTest, TurnsWrapAndMoveTheKnob) {
	const struct {
		uint8 from, direction, to, knobFrom, knobTo;
	} cases[] = {
	    {0, 1, 99, 0, 6}, {99, 2, 0, 0, 14}, {50, 1, 49, 13, 14}, {50, 1, 49, 14, 6}, {50, 2, 51, 7, 6}, {50, 2, 51, 6, 14},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.from << " dir " << (int)c.direction);
		auto room = enter(6390, c.from, 0, false);
		ASSERT_TRUE(room);
		// The knob is brought to the wanted frame within 20 turns.
		for (uint8 i = 0; room->knobFrame() != c.knobFrom && i < 20; ++i)
			room->turnDial(c.knobFrom >= 7 ? 2 : 1); // bring the knob where the case wants it
		// These turns moved the number too, so it is set again.
		room->story().town[kPosition] = c.from;
		room->turnDial(c.direction);
		EXPECT_EQ(position(*room), c.to);
		EXPECT_EQ(room->knobFrame(), c.knobTo);
	}
}

TEST_F(DialTest, ThreeNumbersInTurnOpenTheDialAndLeave) {
	auto room = enter(6390, 69);
	ASSERT_TRUE(room);
	const uint8 *combination = Scene6390::kCombination;
	// Each number is reached by one turn from its neighbour: down onto the first, up onto the
	// second and down onto the third.
	room->story().town[kPosition] = (uint8)(combination[0] + 1);
	room->turnDial(1);
	EXPECT_EQ(progress(*room), 1);
	room->story().town[kPosition] = (uint8)(combination[1] - 1);
	room->turnDial(2);
	EXPECT_EQ(progress(*room), 2);
	room->story().town[kPosition] = (uint8)(combination[2] + 1);
	room->turnDial(1);
	EXPECT_EQ(progress(*room), 3);
	play(*room, 3);
	EXPECT_EQ(room->nextRoom, 6251);
	room->turnDial(1); // an open dial stays
	EXPECT_EQ(position(*room), combination[2]);
}

TEST_F(DialTest, WrongTurnsResetAndSpeakOnlyOnceItem17IsTaken) {
	const struct {
		const char *name;
		uint16 loaded;
		bool item17;
		uint8 progress, direction;
		uint8 progressAfter;
		std::vector<std::string> said;
	} cases[] = {
	    {"wrong way after the first number", 6390, true, 1, 1, 0, {stageLine(8, 3), stageLine(8, 2)}},
	    {"wrong way before item 17", 6390, false, 1, 1, 0, {}},
	    {"first number before item 17 counts nothing", 6390, false, 0, 1, 0, {}},
	    {"second variant refuses the wrong way", 6391, false, 1, 1, 1, {stageLine(9, 5)}},
	    {"second variant, third number the wrong way", 6391, false, 2, 2, 2, {stageLine(9, 6)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = enter(c.loaded, 0, c.progress, c.item17);
		ASSERT_TRUE(room);
		room->story().town[kPosition] = (uint8)(Scene6390::kCombination[c.progress] + (c.direction == 1 ? 1 : 99) % 100);
		// Variant 6390 resets on a wrong turn once item 17 is taken; variant 6391 keeps its
		// progress and speaks instead.
		room->turnDial(c.direction);
		EXPECT_EQ(progress(*room), c.progressAfter);
		EXPECT_EQ(settle(*room), c.said);
	}
}

TEST_F(DialTest, TheStripPicksTargetsAndTheDialRunsToThem) {
	const struct {
		int x;
		int32 target;
		uint8 direction, marker;
	} cases[] = {
	    {72, 0, 2, 11}, {471, 99, 2, 110}, {472, -1, 0, 111}, {551, -1, 0, 130}, {552, 0, 1, 131}, {951, 99, 1, 230},
	    {0, -1, 0, 0}, {1023, -1, 0, 240},
	};
	// The cases fit two strips at 4 px per number: 72 to 471 runs 0 to 99 upward, and 552 to 951
	// runs 0 to 99 downward, with no target in between. The marker fits (x − 72) / 4 + 11 held to
	// 0 to 240, e.g. 471 gives 99 + 11 = 110.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.x);
		auto room = enter();
		ASSERT_TRUE(room);
		room->updateSlider(Common::Point((int16)c.x, kTop + 210));
		EXPECT_EQ(room->sliderTarget(), c.target);
		EXPECT_EQ(room->markerFrame(), c.marker);
		if (c.target >= 0) {
			EXPECT_EQ(room->turnDirection(), c.direction);
		}
	}

	// Drag to 64 on the upper half and let go: the dial runs there and stops, the release does not stop it.
	auto room = enter(6390, 60, 0, false);
	ASSERT_TRUE(room);
	// x = 72 + 4 × 64 = 328 targets 64 on the first strip.
	room->mouse = Common::Point(72 + 4 * 64, kTop + 210);
	room->down = true;
	room->click(room->mouse, kDashwickVerbUse, 0);
	EXPECT_TRUE(room->dragging());
	play(*room, 2);
	room->down = false;
	// Releasing ends the drag while the run toward the target goes on.
	play(*room, 1);
	EXPECT_FALSE(room->dragging());
	EXPECT_TRUE(room->autoTurning());
	play(*room, 40);
	EXPECT_FALSE(room->autoTurning());
	EXPECT_EQ(position(*room), 64);
}

TEST_F(DialTest, AHeldButtonTurnsAtOnceThenAfter350MsThenEvery80) {
	auto room = enter(6390, 50, 0, false);
	ASSERT_TRUE(room);
	room->down = true;
	// The press turns at once; at 20 ms a step, the 18th step crosses 350 ms for the second turn,
	// and four steps more (80 ms) give the third.
	room->click(kButton2, kDashwickVerbUse, 0);
	EXPECT_EQ(position(*room), 51);
	play(*room, 17); // 340 ms
	EXPECT_EQ(position(*room), 51);
	play(*room, 1);
	EXPECT_EQ(position(*room), 52);
	play(*room, 4);
	EXPECT_EQ(position(*room), 53);
	room->down = false;
	play(*room, 10);
	EXPECT_EQ(position(*room), 53);
	EXPECT_EQ(room->turnDirection(), 0);
}

TEST_F(DialTest, EntriesSpeakAndAClickOutsideLeaves) {
	const struct {
		uint16 loaded;
		bool seen, item17;
		std::string line;
		uint16 leaveTo;
	} cases[] = {
	    {6390, false, false, stageLine(8, 0), 6251},
	    {6390, true, false, stageLine(8, 1), 6251},
	    {6390, true, true, stageLine(8, 2), 6251},
	    {6391, false, false, stageLine(9, 1), 6252},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		DashwickRoomStory story;
		story.town[kDialSeen] = c.seen;
		story.town[kItem17Taken] = c.item17;
		auto room = start<Scene6390>(c.loaded, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(settle(*room), std::vector<std::string>{c.line});
		// Every entry marks the dial seen, whatever it says.
		EXPECT_EQ(room->story().town[kDialSeen], 1);
		room->click(kOutside, kDashwickVerbUse, 0);
		play(*room, 2);
		EXPECT_EQ(room->nextRoom, c.leaveTo);
	}
	// The second variant: the strip is two more buttons.
	auto room = enter(6391, 50, 0, false);
	ASSERT_TRUE(room);
	// On variant 6391 the strip answers as hotspots 1 and 2 by side.
	EXPECT_EQ(room->hotspotAt(Common::Point(100, kTop + 210)), 1);
	EXPECT_EQ(room->hotspotAt(Common::Point(700, kTop + 210)), 2);
}

TEST_F(DialTest, APositionOutsideTheDialDrawsNoNumber) {
	auto room = enter(6390, 150);
	ASSERT_TRUE(room);
	room->draw(); // no frame 150 of the hundred: nothing drawn, nothing read past the animation
	// A valid number draws after the bad one.
	room->story().town[kPosition] = 99;
	room->draw();
}

} // namespace
} // namespace Velmora
