/*
 * Checks the timed animators: the idle head's glances, directed head turns, Carla's gesture and
 * idle cycle, and the antenna's swing. Each animator moves only through update calls that take the
 * current time in milliseconds and a Common::RandomSource. Seeded sources and fixed time steps
 * therefore make every run repeat, and the tests check the steps, timings and frames that each
 * state shows. The antenna also takes a DashwickAudio, and each sound it asks for is counted
 * through the captured warnings.
 */
#include <gtest/gtest.h>

#include "common/random.h"

#include "dashwick/actor/animators.h"
#include "dashwick/sound/audio.h"

#include "support/warning_capture.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace Velmora {
namespace {

TEST(DashwickIdleHead, GlancesStepOncePerStepAndBlinkOnTheirFrames) {
	Common::RandomSource random("animators");
	random.setSeed(12345);
	DashwickIdleHead head;
	head.update(1000, true, random, true); // first enabled update only resets
	// After the reset the head sits at position 6, the middle of the 0 to 12 span that its targets
	// cover.
	EXPECT_EQ(head.position(), 6);
	std::set<uint8> targets;
	uint8 lastPosition = head.position();
	uint32 lastMove = 1000;
	bool blinked = false;
	// Runs about 400 s in 10 ms steps. Each change of position must be exactly one step and come
	// at least 60 ms after the previous change.
	for (uint32 now = 1010; now < 400000; now += 10) {
		head.update(now, true, random, true);
		targets.insert(head.target());
		if (head.position() != lastPosition) {
			EXPECT_EQ(std::abs(head.position() - lastPosition), 1) << now;
			EXPECT_GE(now - lastMove, 60u) << now;
			lastPosition = head.position();
			lastMove = now;
		}
		const uint8 open = dashwickHeadFrame(false, head.position());
		// The closed-eye frame is the open frame plus 6 at the centre position 6 and plus 1
		// elsewhere. For example, open frame f at position 3 blinks as f + 1.
		const uint8 closed = open + (head.position() == 6 ? 6 : 1);
		EXPECT_EQ(head.frame(), head.blinking() ? closed : open) << now;
		blinked |= head.blinking();
	}
	EXPECT_TRUE(blinked);
	// The glance targets are only 0, 6 and 12, and the long run reaches all three.
	EXPECT_TRUE(targets.count(0) && targets.count(12) && targets.count(6));
	for (uint8 t : targets)
		EXPECT_TRUE(t == 0 || t == 6 || t == 12) << (int)t;

	// A disabled update puts the head back at position 6 with frame 0 at once.
	head.update(500000, false, random, true);
	EXPECT_EQ(head.position(), 6);
	EXPECT_EQ(head.frame(), 0);
}

// Each direction starts at position 6 at time 1000 and steps once every 60 ms. Nothing moves at
// 1059, the first step at 1060 shows firstFrame, and six steps later, at 1360, the turn holds on
// heldFrame, five frames on. Directions 0 and 2 give the same frames, and direction 9 gives the
// same frames as 4.
TEST(DashwickHeadMovement, DirectionPicksTableAndSide) {
	const struct {
		uint8 direction;
		uint8 firstFrame, heldFrame;
	} cases[] = {{0, 12, 17}, {1, 19, 24}, {2, 12, 17}, {3, 33, 38}, {4, 26, 31}, {9, 26, 31}};
	for (const auto &c : cases) {
		Common::RandomSource random("animators");
		DashwickHeadMovement head;
		head.start(c.direction, 0, 1000);
		head.update(1059, random);
		EXPECT_EQ(head.position(), 6) << (int)c.direction;
		head.update(1060, random);
		EXPECT_EQ(head.frame(), c.firstFrame) << (int)c.direction;
		head.update(1360, random);
		EXPECT_EQ(head.state(), DashwickHeadMovement::kHolding) << (int)c.direction;
		EXPECT_EQ(head.frame(), c.heldFrame) << (int)c.direction;
	}
}

TEST(DashwickHeadMovement, HoldsForItsUnitsOrUntilTold) {
	Common::RandomSource random("animators");
	DashwickHeadMovement head;
	head.start(1, 0, 0);
	head.update(360, random); // six steps reach position 0
	ASSERT_EQ(head.state(), DashwickHeadMovement::kHolding);
	// With units 0 the hold lasts 250 ms: reached at 360, it still holds at 609 and turns back at
	// 610.
	head.update(609, random);
	EXPECT_EQ(head.state(), DashwickHeadMovement::kHolding);
	EXPECT_LE(head.frame() - 24, 1); // 24 or blinking 25
	head.update(610, random);
	EXPECT_EQ(head.state(), DashwickHeadMovement::kTurningBack);
	EXPECT_EQ(head.frame(), 24);
	// Turning back takes six more 60 ms steps from 610: position 5 is reached at 910 and still
	// shown at 969, and at 970 the head is idle with frame 0.
	head.update(969, random);
	EXPECT_EQ(head.position(), 5);
	head.update(970, random);
	EXPECT_EQ(head.state(), DashwickHeadMovement::kIdle);
	EXPECT_EQ(head.frame(), 0);

	// kHoldUntilTold keeps holding through an hour of time. returnToCenter starts the way back at
	// once on direction 4's held frame 31, and six steps (360 ms) later the head is idle.
	head.start(4, DashwickHeadMovement::kHoldUntilTold, 0);
	head.update(3600000, random);
	EXPECT_EQ(head.state(), DashwickHeadMovement::kHolding);
	head.returnToCenter(3600000);
	EXPECT_EQ(head.frame(), 31);
	head.update(3600000 + 360, random);
	EXPECT_EQ(head.state(), DashwickHeadMovement::kIdle);

	// A paused movement does not step while its clocks lie ahead.
	head.start(1, 0, 0);
	// pause moves the movement's clocks to 1000, so an update at 500 does nothing and the first
	// step comes 60 ms later, at 1060.
	head.pause(1000);
	head.update(500, random);
	EXPECT_EQ(head.position(), 6);
	head.update(1060, random);
	EXPECT_EQ(head.position(), 5);
}

// While the second argument is true the gesture (state 3) advances one frame per 80 ms update. It
// shows 50 at the first update and 50 + 31 = 81 after 31 more, and the next update moves it to
// state 4.
TEST(DashwickCarlaAnimation, GestureHoldsAndReleases) {
	Common::RandomSource random("animators");
	DashwickCarlaAnimation carla;
	carla.update(0, true, random);
	EXPECT_EQ(carla.state(), 3);
	EXPECT_EQ(carla.frame(0), 50u);
	uint32 now = 0;
	for (int i = 0; i < 31; ++i)
		carla.update(now += 80, true, random);
	EXPECT_EQ(carla.state(), 3);
	EXPECT_EQ(carla.frame(0), 81u);
	carla.update(now += 80, true, random);
	EXPECT_EQ(carla.state(), 4);
	EXPECT_EQ(carla.frame(2), 83u);
	// Turning the flag off releases the gesture into state 5. That state runs 32 updates down to
	// frame 49 and then returns to state 0, frame 0.
	carla.update(now += 10, false, random);
	EXPECT_EQ(carla.state(), 5);
	for (int i = 0; i < 32; ++i)
		carla.update(now += 80, false, random);
	EXPECT_EQ(carla.frame(0), 49u);
	carla.update(now += 80, false, random);
	EXPECT_EQ(carla.state(), 0);
	EXPECT_EQ(carla.frame(0), 0u);
}

// With the flag off, Carla stays in states 0 to 2. Outside state 2 her frames stay at or below 23,
// while state 2 plays frames 23 to 49 until gestureDone is set. The run lasts up to 2000 s in 80
// ms steps with a fixed seed.
TEST(DashwickCarlaAnimation, IdleCountsPausesAndGestures) {
	Common::RandomSource random("animators");
	random.setSeed(777);
	DashwickCarlaAnimation carla;
	std::set<uint> gestureFrames;
	bool done = false;
	for (uint32 now = 80; now < 2000000 && !done; now += 80) {
		carla.update(now, false, random);
		ASSERT_LE(carla.state(), 2);
		const uint f = carla.frame(0);
		if (carla.state() == 2)
			gestureFrames.insert(f);
		else
			EXPECT_LE(f, 23u);
		done = carla.gestureDone;
	}
	ASSERT_TRUE(done);
	EXPECT_EQ(*gestureFrames.begin(), 23u);
	EXPECT_EQ(*gestureFrames.rbegin(), 49u);
}

// Over about 4000 s in 80 ms steps the antenna moves at most one position per update, only toward
// targets 0, 47 or 96. It stops one update after reaching its target, so the update that arrives
// still reports moving.
TEST(DashwickAntennaAnimation, SwingsBetweenRestAndEndsAndStopsOneStepLate) {
	Common::RandomSource random("animators");
	random.setSeed(4242);
	TestSupport::WarningCapture log; // the motor sound's file is missing: each start asks for it once
	DashwickAudio audio(nullptr, false);
	DashwickAntennaAnimation antenna;
	size_t starts = 0;
	std::set<uint8> targets;
	uint8 lastPosition = antenna.position();
	bool lastMoving = false, arrivedLastStep = false;
	int stops = 0;
	for (uint32 now = 80; now < 4000000; now += 80) {
		antenna.update(now, random, audio);
		EXPECT_LE(std::abs(antenna.position() - lastPosition), 1);
		if (lastMoving && !antenna.moving()) {
			EXPECT_TRUE(arrivedLastStep);
			EXPECT_EQ(antenna.position(), antenna.target());
			++stops;
		}
		if (antenna.moving())
			targets.insert(antenna.target());
		// A start is an update where moving turns on.
		starts += antenna.moving() && !lastMoving;
		arrivedLastStep = antenna.moving() && antenna.position() == antenna.target();
		lastPosition = antenna.position();
		lastMoving = antenna.moving();
	}
	// At least three swings end within the run.
	EXPECT_GE(stops, 3);
	// Each start asks once for the motor sound, whose missing file leaves one warning containing
	// "cue 55". The count of those warnings therefore equals the starts counted above.
	EXPECT_EQ(log.count("cue 55"), starts);
	for (uint8 t : targets)
		EXPECT_TRUE(t == 0 || t == 47 || t == 96) << (int)t;
}

} // namespace
} // namespace Velmora
