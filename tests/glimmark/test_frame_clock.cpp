// The 59.94 Hz frame clock on a virtual millisecond clock.

#include "frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Glimmark::FrameClock;

// With each frame begun exactly at the previous end, the clock carries the fraction: the first
// four frames take 16, 17, 17 and 16 ms, and 16384 frames at 59.94 Hz add up to 273340 ms with no
// drift.
TEST(FrameClock, FramesStartingAtTheLastEndTimeDoNotDrift) {
	FrameClock clock;
	clock.reset();
	uint32 now = 1000;
	std::vector<uint32> steps;
	for (int frame = 0; frame < 16384; frame++) {
		const uint32 end = clock.beginFrame(now);
		if (frame < 4)
			steps.push_back(end - now);
		// A frame end that is reached on time counts as zero late frames.
		EXPECT_EQ(clock.lateFrames(end), 0);
		now = end;
	}
	EXPECT_EQ(steps, (std::vector<uint32>{16, 17, 17, 16}));
	EXPECT_EQ(now - 1000, 273340u);
}

TEST(FrameClock, LateAndEarlyFrameEnds) {
	struct Case {
		uint32 overrun;
		uint16 late;
	};
	// 40 ms is 2.39 frames, truncated; 16 ms is less than one.
	const Case cases[] = {{0, 0}, {16, 0}, {17, 1}, {40, 2}, {1000, 59}, {0x10000000, 0x83A5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.overrun);
		FrameClock clock;
		const uint32 end = clock.beginFrame(500);
		EXPECT_EQ(clock.lateFrames(end + c.overrun), c.late);
		// Once the end time has passed, no wait remains.
		EXPECT_EQ(clock.delay(end + c.overrun), 0u);
	}
	FrameClock clock;
	const uint32 end = clock.beginFrame(500);
	EXPECT_EQ(clock.delay(505), end - 505);
	EXPECT_EQ(clock.lateFrames(505), 0);
}

TEST(FrameClock, ResetDropsTheCarriedFraction) {
	FrameClock clock;
	// Without the reset, the fraction carried from the first frame would change the next frame's
	// length.
	clock.beginFrame(0);
	clock.reset();
	EXPECT_EQ(clock.beginFrame(0), 16u);
}

} // namespace
