/*
 * Tests for two props, VivevAnimation and SaloonDoors, driven by update() calls with a running
 * clock. VivevAnimation steps through an idle run, a pause and, when allowed, work sequences.
 * SaloonDoors swing open while pushed, hold, and then swing shut one step at a time. Both play
 * sounds through a DashwickAudio created with nullptr, and the cues it plays are counted through
 * WarningCapture as "cue N".
 */
#include <gtest/gtest.h>

#include "common/random.h"

#include "dashwick/props/shared_props.h"
#include "dashwick/sound/audio.h"

#include "support/warning_capture.h"

#include <vector>

namespace Velmora {
namespace {

using Dashwick::SaloonDoors;
using Dashwick::VivevAnimation;

TEST(DashwickVivev, IdleLoopPausesBetweenRounds) {
	Common::RandomSource random("vivev");
	DashwickAudio audio(nullptr, false);
	VivevAnimation vivev;
	// Idle starts at frame 71, before any update.
	vivev.startIdle();
	EXPECT_EQ(vivev.frame(false, 0), 71u);
	uint32 now = 0;
	std::vector<uint> frames;
	// One frame per 80 ms update: 34 updates go from 72 to 105.
	for (int i = 0; i < 34; ++i) {
		vivev.update(now += 80, random, audio, false);
		frames.push_back(vivev.frame(false, 0));
	}
	EXPECT_EQ(frames.front(), 72u);
	EXPECT_EQ(frames.back(), 105u);
	vivev.update(now += 80, random, audio, false);
	EXPECT_EQ(vivev.index(), VivevAnimation::kPauseIndex);
	// Both frame() arguments stay false/0 through the idle run.
	EXPECT_EQ(vivev.frame(false, 0), 105u); // variant 0 shows 106 as 105
	// The pause outlasts 1999 ms, but has ended by 5000 ms in total.
	vivev.update(now += 1999, random, audio, false);
	EXPECT_EQ(vivev.index(), VivevAnimation::kPauseIndex);
	vivev.update(now += 3001, random, audio, false);
	EXPECT_EQ(vivev.index(), 130);

	// While talking, frame() picks a talking frame from its two arguments, and update() leaves the
	// index where it is, even after 10 s.
	vivev.talking = true;
	EXPECT_EQ(vivev.frame(true, 8), 109u);
	EXPECT_EQ(vivev.frame(false, 8), 107u);
	vivev.update(now += 10000, random, audio, false);
	EXPECT_EQ(vivev.index(), 130);
}

TEST(DashwickVivev, WorkPlaysTheirSequencesAndTheLoopSound) {
	Common::RandomSource random("vivev");
	// A fixed seed makes the choice of work sequences the same on every run.
	random.setSeed(99);
	TestSupport::WarningCapture log;
	DashwickAudio audio(nullptr, false);
	VivevAnimation vivev;
	vivev.variant = 1;
	vivev.area = 6;
	vivev.startIdle();
	bool first = false, second = false;
	// About 400 s of 80 ms frames with work allowed, which is long enough to see both work
	// sequences.
	for (uint32 now = 80; now < 400000; now += 80) {
		vivev.update(now, random, audio, true);
		first |= vivev.state() == VivevAnimation::kFirstWork;
		second |= vivev.state() == VivevAnimation::kSecondWork;
		const uint16 i = vivev.index();
		if (vivev.state() == VivevAnimation::kFirstWork) {
			EXPECT_LE(i, 62);
		} else if (vivev.state() == VivevAnimation::kSecondWork) {
			EXPECT_TRUE(i >= 70 && i <= 121) << i;
		}
	}
	EXPECT_TRUE(first && second);
	EXPECT_GT(log.count("cue 63"), 0u); // the idle loop sound of area 6
	EXPECT_GT(log.count("cue 64"), 0u); // the one-shot of the second work animation
	// Cues 76 and 80 never play for variant 1 in area 6.
	EXPECT_EQ(log.count("cue 76") + log.count("cue 80"), 0u);
}

TEST(DashwickSaloonDoors, SwingOpenHoldAndSwingShut) {
	TestSupport::WarningCapture log;
	DashwickAudio audio(nullptr, false);
	SaloonDoors doors;
	doors.resume(0, false);
	uint32 now = 0;
	// Not pushed at rest: the doors stay at frame 0 and play no sound.
	doors.update(now += 1000, false, audio, 40);
	EXPECT_EQ(doors.frame(), 0);
	EXPECT_EQ(log.count(), 0u);
	// Each step needs a full 80 ms: at 79 ms the frame is still the previous one.
	for (int i = 1; i <= 7; ++i) {
		doors.update(now += 79, true, audio, 40);
		EXPECT_EQ(doors.frame(), i - 1); // 79 ms is not yet a step
		doors.update(now += 1, true, audio, 40);
		EXPECT_EQ(doors.frame(), i);
	}
	// The opening sound plays once for the whole swing, not once per step.
	EXPECT_EQ(log.count("cue 40"), 1u);
	doors.update(now += 5000, true, audio, 40);
	EXPECT_EQ(doors.frame(), SaloonDoors::kOpen); // held open
	doors.update(now += 80, false, audio, 40);
	EXPECT_EQ(doors.frame(), 8);
	// Steps do not catch up: a 10 s wait still moves only one frame.
	doors.update(now += 10000, false, audio, 40); // one step however long it waited
	EXPECT_EQ(doors.frame(), 9);
	EXPECT_EQ(log.count("cue 41"), 1u);
	// 21 more steps take the doors from 9 to frame 30.
	for (int i = 0; i < 21; ++i)
		doors.update(now += 80, false, audio, 40);
	EXPECT_EQ(doors.frame(), 30);
	// Pushed again mid-swing, the doors restart at frame 1 and the opening sound plays a second
	// time.
	doors.update(now += 80, true, audio, 40); // pushed open again from the start
	EXPECT_EQ(doors.frame(), 1);
	EXPECT_EQ(log.count("cue 40"), 2u);
	doors.update(now += 10, false, audio, 40);
	// With no push, 70 more steps bring the doors back to rest at frame 0, and a further step
	// leaves them there.
	for (int i = 0; i < 70; ++i)
		doors.update(now += 80, false, audio, 40);
	EXPECT_EQ(doors.frame(), 0);
	doors.update(now += 80, false, audio, 40); // at rest
	EXPECT_EQ(doors.frame(), 0);
}

} // namespace
} // namespace Velmora
