/*
 * Tests the audio mixer by calling mixCallback directly and reading the interleaved left/right
 * frames it writes. It covers how channel volume, sound-type volume, mute and balance scale
 * output, clipping of sums, and the short ramp to silence when a sound ends, stops or pauses. It
 * also covers looping, elapsed time, rate conversion, limits on handles, ids and channels, and
 * what stopHandle and the query calls do while another thread is inside a mixing pass. A headless
 * backend then checks that delayMillis mixes exactly the elapsed frames, that its WAV dump
 * matches, and that engine settings and pauses reach the mixer.
 */
#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/decibels.h"
#include "audio/decoders/wave.h"
#include "audio/mixer.h"
#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/fs.h"
#include "engine/engine.h"
#include "support/tempdir.h"

#include "audio_test_support.h"
#include "support/warning_capture.h"
#include "support/case_names.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace Audio;
using AudioTest::makeConstantStream;
using AudioTest::makeSampleStream;
using AudioTest::TrackedStream;

/** Mixes `frames` frames; the result is interleaved left, right. */
std::vector<int16> mix(Mixer &mixer, uint frames) {
	// Prefilled with 0x5555, so any frame the mixer fails to write shows up as a wrong value
	// instead of a lucky zero.
	std::vector<int16> out(2 * frames, 0x5555);
	mixer.mixCallback(out.data(), frames);
	return out;
}

// Compares each sample with the one two slots back, that is the same channel one frame earlier.
// The result is the largest jump on either side.
int maxStep(const std::vector<int16> &out) {
	int step = 0;
	for (size_t i = 2; i < out.size(); i++)
		step = std::max(step, std::abs(out[i] - out[i - 2]));
	return step;
}

// --- Gains --------------------------------------------------------------------

struct GainCase {
	const char *name;
	byte volume;
	int typeVolume;
	bool muted;
	int8 balance;
	// Expected fractions of the 10000 input on each side.
	double left, right;
};

void PrintTo(const GainCase &c, std::ostream *os) {
	*os << c.name;
}

class MixerGainTest : public testing::TestWithParam<GainCase> {};

TEST_P(MixerGainTest, ScalesEveryFrameByChannelTypeAndBalance) {
	const GainCase &c = GetParam();
	Mixer mixer(8000);
	mixer.setVolumeForSoundType(Mixer::kSFXSoundType, c.typeVolume);
	mixer.muteSoundType(Mixer::kSFXSoundType, c.muted);
	SoundHandle h;
	mixer.playStream(Mixer::kSFXSoundType, &h, makeConstantStream(10000, 100, 8000), -1, c.volume, c.balance);
	// Only 50 of the stream's 100 frames are mixed, so no end ramp enters the checked output. The
	// tolerance of 1 absorbs integer rounding.
	const std::vector<int16> out = mix(mixer, 50);
	for (int f = 0; f < 50; f++) {
		ASSERT_NEAR(out[2 * f], 10000 * c.left, 1) << "frame " << f;
		ASSERT_NEAR(out[2 * f + 1], 10000 * c.right, 1) << "frame " << f;
	}
}

// In "both", 51/255 = 0.2 and 64/256 = 0.25 give 0.05. A positive balance b scales left by (127 −
// b)/127, so 64 gives 63/127. A negative balance scales right the same way, so -32 gives 95/127.
// -128 behaves like -127.
INSTANTIATE_TEST_SUITE_P(
    Table, MixerGainTest,
    testing::Values(GainCase{"full", 255, 256, false, 0, 1, 1},
                    GainCase{"halfChannel", 128, 256, false, 0, 128 / 255.0, 128 / 255.0},
                    GainCase{"halfType", 255, 128, false, 0, 0.5, 0.5},
                    GainCase{"both", 51, 64, false, 0, 0.05, 0.05},
                    GainCase{"muted", 255, 256, true, 0, 0, 0},
                    GainCase{"typeZero", 255, 0, false, 0, 0, 0},
                    GainCase{"hardRight", 255, 256, false, 127, 0, 1},
                    GainCase{"hardLeft", 255, 256, false, -127, 1, 0},
                    GainCase{"minus128IsHardLeft", 255, 256, false, -128, 1, 0},
                    GainCase{"halfRight", 255, 256, false, 64, 63 / 127.0, 1},
                    GainCase{"quieterLeftish", 128, 256, false, -32, 128 / 255.0, 128 / 255.0 * 95 / 127.0}),
    [](const testing::TestParamInfo<GainCase> &info) { return std::string(info.param.name); });

TEST(MixerTest, TypeVolumesAndMutesApplyToTheirTypeOnly) {
	Mixer mixer(8000);
	EXPECT_EQ(mixer.getVolumeForSoundType(Mixer::kMusicSoundType), 256);
	mixer.playStream(Mixer::kMusicSoundType, nullptr, makeConstantStream(1000, 1000, 8000));
	mixer.playStream(Mixer::kSFXSoundType, nullptr, makeConstantStream(2000, 1000, 8000));
	mixer.playStream(Mixer::kSpeechSoundType, nullptr, makeConstantStream(4000, 1000, 8000));
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeConstantStream(8000, 1000, 8000));
	// 1000 + 2000 + 4000 + 8000 = 15000, read at frame 3.
	EXPECT_EQ(mix(mixer, 4)[6], 15000);

	mixer.setVolumeForSoundType(Mixer::kMusicSoundType, 0);
	// Music at volume 0 removes its 1000. Muting SFX then removes 2000 more (12000, read on the
	// right), and halving speech instead leaves 0 + 2000 + 2000 + 8000 = 12000.
	EXPECT_EQ(mix(mixer, 4)[6], 14000);
	mixer.muteSoundType(Mixer::kSFXSoundType, true);
	EXPECT_TRUE(mixer.isSoundTypeMuted(Mixer::kSFXSoundType));
	EXPECT_FALSE(mixer.isSoundTypeMuted(Mixer::kSpeechSoundType));
	EXPECT_EQ(mix(mixer, 4)[7], 12000);
	mixer.muteSoundType(Mixer::kSFXSoundType, false);
	mixer.setVolumeForSoundType(Mixer::kSpeechSoundType, 128);
	EXPECT_EQ(mix(mixer, 4)[6], 12000);

	// Type volumes are clamped to 0..256. A channel whose type is at volume 0 stays active.
	mixer.setVolumeForSoundType(Mixer::kSpeechSoundType, 300);
	EXPECT_EQ(mixer.getVolumeForSoundType(Mixer::kSpeechSoundType), 256);
	mixer.setVolumeForSoundType(Mixer::kSpeechSoundType, -5);
	EXPECT_EQ(mixer.getVolumeForSoundType(Mixer::kSpeechSoundType), 0);
	EXPECT_TRUE(mixer.hasActiveChannelOfType(Mixer::kSpeechSoundType));
}

TEST(MixerTest, ChannelVolumeAndBalanceChangeOnALiveHandle) {
	Mixer mixer(8000);
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, makeConstantStream(10000, 1000, 8000), -1, 200, 10);
	EXPECT_EQ(mixer.getChannelVolume(h), 200);
	EXPECT_EQ(mixer.getChannelBalance(h), 10);
	mixer.setChannelVolume(h, 255);
	mixer.setChannelBalance(h, 127);
	std::vector<int16> out = mix(mixer, 2);
	// Balance 127 at volume 255 sends all of the 10000 to the right and nothing to the left, from
	// frame 1 on.
	EXPECT_EQ(out[2], 0);
	EXPECT_EQ(out[3], 10000);
	mixer.setChannelBalance(h, -128);
	// -128 is stored as -127, matching the gain table.
	EXPECT_EQ(mixer.getChannelBalance(h), -127);
	mixer.setChannelVolume(h, 0);
	out = mix(mixer, 200);
	// After 200 frames, the change to volume 0 has fully taken effect.
	EXPECT_EQ(out[398], 0);
	EXPECT_EQ(out[399], 0);

	// A handle that names nothing answers zeros and ignores changes.
	SoundHandle none;
	mixer.setChannelVolume(none, 100);
	// An unset handle matches no channel, so getters answer 0 and setters change nothing.
	EXPECT_EQ(mixer.getChannelVolume(none), 0);
	EXPECT_EQ(mixer.getSoundElapsedTime(none), 0u);
}

TEST(MixerTest, MonoGoesToBothSidesAndReverseStereoSwapsThem) {
	Mixer mixer(8000);
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({1000, -2000, 1000, -2000}, 8000, true));
	std::vector<int16> out = mix(mixer, 1);
	EXPECT_EQ(out[0], 1000);
	EXPECT_EQ(out[1], -2000);
	mixer.stopAll();

	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({1000, -2000, 1000, -2000}, 8000, true), -1,
	                 255, 0, Common::DisposeAfterUse::YES, false, true);
	out = mix(mixer, 1);
	EXPECT_EQ(out[0], -2000 + 1000 * 63 / 64); // plus the ramp of the sound just stopped
	EXPECT_EQ(out[1], 1000 + -2000 * 63 / 64);
	mixer.stopAll();
	mix(mixer, 100);

	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeConstantStream(-77, 4, 8000));
	out = mix(mixer, 1);
	EXPECT_EQ(out[0], -77);
	EXPECT_EQ(out[1], -77);
}

TEST(MixerTest, SumsAreClipped) {
	Mixer mixer(8000);
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({30000, -30000}, 8000, true));
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({30000, -30000}, 8000, true));
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({-32768, 32767}, 8000, true));
	std::vector<int16> out = mix(mixer, 1);
	// The sum is taken in a wider type before clipping: 30000 + 30000 − 32768 = 27232 and −30000 −
	// 30000 + 32767 = −27233, even though the partial sum of ±60000 passes the 16-bit range.
	EXPECT_EQ(out[0], 27232);
	EXPECT_EQ(out[1], -27233);
	mixer.stopAll();
	mix(mixer, 100);
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({30000, -30000}, 8000, true));
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({30000, -30000}, 8000, true));
	out = mix(mixer, 1);
	// Without the third stream, ±60000 is clipped to the int16 limits.
	EXPECT_EQ(out[0], 32767);
	EXPECT_EQ(out[1], -32768);
}

// --- Ends, stops, pauses ---------------------------------------------------------

TEST(MixerTest, ASoundThatEndsIsFreedAndRampsToSilence) {
	Mixer mixer(8000);
	std::atomic<int> deleted{0};
	SoundHandle h;
	mixer.playStream(Mixer::kSFXSoundType, &h, new TrackedStream(makeConstantStream(8000, 100, 8000), deleted));
	std::vector<int16> out = mix(mixer, 99);
	// After 99 of the 100 frames, the sound still has data and its handle stays active.
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	std::vector<int16> rest = mix(mixer, 200);
	out.insert(out.end(), rest.begin(), rest.end());
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
	EXPECT_EQ(deleted, 1);

	for (int f = 0; f < 100; f++)
		ASSERT_EQ(out[2 * f], 8000) << f;
	// Then the last value falls to zero over kFadeFrames frames instead of at once.
	EXPECT_EQ(out[200], 8000 * 63 / 64);
	EXPECT_EQ(out[2 * (100 + Mixer::kFadeFrames - 1)], 0);
	for (size_t i = 2 * (100 + Mixer::kFadeFrames); i < out.size(); i++)
		ASSERT_EQ(out[i], 0) << i;
	// No step between frames exceeds one ramp step, about 8000 / kFadeFrames.
	EXPECT_LE(maxStep(out), 8000 / Mixer::kFadeFrames + 1);
}

class MixerEndRateTest : public testing::TestWithParam<int> {};

TEST_P(MixerEndRateTest, AStreamEndingOnAPeakDoesNotClick) {
	// A 1 kHz sine cut near its peak: the largest step between output frames
	// must stay that of the sine itself (about 2850 at 44.1 kHz), far from the
	// 18000 a cut to zero would make.
	const int rate = GetParam();
	std::vector<int16> samples;
	// Generates at least a tenth of a second of a 1 kHz sine, then stops on the first sample above
	// 18000, so the stream ends near a peak.
	for (int n = 0;; n++) {
		const double v = 20000 * std::sin(2 * M_PI * 1000 * n / rate);
		samples.push_back((int16)std::lround(v));
		if (n > rate / 10 && v > 18000)
			break;
	}
	Mixer mixer(44100);
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream(samples, rate));
	// 0.2 s of output outlasts the stream, so both its end and its full ramp are in the output.
	const std::vector<int16> out = mix(mixer, 44100 / 5);
	EXPECT_LT(maxStep(out), 3000);
	EXPECT_EQ(out.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerEndRateTest, testing::Values(8000, 11025, 22050, 44100, 48000),
                         TestSupport::NumberName{"rate"});

TEST(MixerTest, StopHandleFreesAtOnceAndRampsTheLastValue) {
	Mixer mixer(8000);
	std::atomic<int> deleted{0};
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, new TrackedStream(makeConstantStream(10000, 1000, 8000), deleted));
	mix(mixer, 10);
	// The stream is deleted before stopHandle returns, yet the next pass still ramps. The ramp
	// starts from the last mixed value, not from the stream.
	mixer.stopHandle(h);
	EXPECT_EQ(deleted, 1);
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
	const std::vector<int16> out = mix(mixer, 100);
	EXPECT_EQ(out[0], 10000 * 63 / 64);
	EXPECT_EQ(out[2 * (Mixer::kFadeFrames - 1)], 0);
	EXPECT_EQ(out[199], 0);
	// Stopping again, or a default handle, does nothing.
	mixer.stopHandle(h);
	mixer.stopHandle(SoundHandle());
}

TEST(MixerTest, LoopingStreamsPlayTheirPassesThroughTheMixer) {
	Mixer mixer(8000);
	SoundHandle once, endless;
	// Three passes of three samples on the hard-right side, with loop count 3.
	mixer.playStream(Mixer::kPlainSoundType, &once,
	                 makeLoopingAudioStream(makeSampleStream({100, 200, 300}, 8000), 3), -1, 255, 127);
	// Loop count 0 repeats without end, on the hard-left side.
	mixer.playStream(Mixer::kPlainSoundType, &endless,
	                 makeLoopingAudioStream(makeSampleStream({1, 2}, 8000), 0), -1, 255, -127);
	const std::vector<int16> out = mix(mixer, 8000);
	for (int f = 0; f < 9; f++) {
		EXPECT_EQ(out[2 * f + 1], 100 * (f % 3 + 1)) << f;
		EXPECT_EQ(out[2 * f], f % 2 + 1) << f;
	}
	// The 3-pass loop ends after 9 frames and its last value, 300, starts ramping.
	EXPECT_EQ(out[2 * 9 + 1], 300 * 63 / 64);
	EXPECT_FALSE(mixer.isSoundHandleActive(once));
	EXPECT_TRUE(mixer.isSoundHandleActive(endless));
	// Frame 7999 is odd, so the endless loop is at its second sample, 2.
	EXPECT_EQ(out[2 * 7999], 2);
}

TEST(MixerTest, PausesNestAndStopTheClock) {
	Mixer mixer(8000);
	std::vector<int16> ramp(1000);
	for (int i = 0; i < 1000; i++)
		ramp[i] = (int16)(i * 10);
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, makeSampleStream(ramp, 8000));
	mix(mixer, 100);
	// 100 frames at 8 kHz are 12.5 ms, truncated to 12.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 12u); // 100 frames at 8 kHz

	mixer.pauseHandle(h, true);
	std::vector<int16> out = mix(mixer, 100);
	// Pausing ramps from the last mixed sample, 99 × 10 = 990, and keeps the handle active with
	// its clock frozen.
	EXPECT_EQ(out[0], 990 * 63 / 64);
	EXPECT_EQ(out[199], 0);
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 12u);

	// Pauses count: after two pauses, one unpause still leaves the handle paused and silent.
	mixer.pauseHandle(h, true);
	mixer.pauseHandle(h, false);
	out = mix(mixer, 10);
	EXPECT_EQ(out[0], 0);
	mixer.pauseHandle(h, false);
	out = mix(mixer, 10);
	// Frames 100 and 109 of the ramp are 1000 and 1090.
	EXPECT_EQ(out[0], 1000); // resumes at frame 100
	EXPECT_EQ(out[18], 1090);

	// pauseAll pauses what plays now; a sound started afterwards plays.
	mixer.pauseAll(true);
	SoundHandle later;
	mixer.playStream(Mixer::kPlainSoundType, &later, makeConstantStream(5, 100, 8000));
	out = mix(mixer, 100);
	EXPECT_EQ(out[198], 5);
	// Only the 110 frames that actually played count: 110 frames at 8 kHz are 13.75 ms, truncated
	// to 13. Frames mixed while h was paused by pauseAll do not count.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 13u);
	mixer.stopHandle(later);
	mix(mixer, 100);
	mixer.pauseAll(false);
	out = mix(mixer, 1);
	// Resumes exactly at frame 110.
	EXPECT_EQ(out[0], 1100);
}

TEST(MixerTest, ElapsedTimeCountsFramesMixedAtTheOutputRate) {
	Mixer mixer(44100);
	SoundHandle h;
	mixer.playStream(Mixer::kMusicSoundType, &h, makeConstantStream(1, 22050, 22050));
	mix(mixer, 4410);
	// Elapsed time follows output frames, not stream frames: 4410 frames at 44100 Hz are 100 ms,
	// even though the stream runs at 22050 Hz.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 100u);
	mix(mixer, 30870);
	// 4410 + 30870 = 35280 frames, or 800 ms.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 800u);
	mix(mixer, 10000);
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
	// The 1 s stream has ended within 45280 output frames. An inactive handle reports 0.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 0u);
}

// --- Rate conversion ------------------------------------------------------------

class MixerRateTest : public testing::TestWithParam<int> {};

TEST_P(MixerRateTest, AConstantSignalStaysExactAndKeepsItsDuration) {
	const int rate = GetParam();
	const uint frames = (uint)rate / 10; // 100 ms
	Mixer mixer(44100);
	SoundHandle h;
	// Even rates give a stereo stream and odd rates (11025) a mono one, so both conversion paths
	// are covered.
	mixer.playStream(Mixer::kPlainSoundType, &h, makeConstantStream(12345, frames, rate, rate % 2 == 0));
	const std::vector<int16> out = mix(mixer, 44100 / 5);
	size_t exact = 0;
	// Counts leading frames that still hold the exact value on both sides.
	while (exact < out.size() / 2 && out[2 * exact] == 12345 && out[2 * exact + 1] == 12345)
		exact++;
	// The converted duration must be frames × 44100 / rate, which is 4410 frames for every rate,
	// within one frame.
	EXPECT_NEAR((double)exact, (double)frames * 44100 / rate, 1.0);
	// The first inexact frame is the start of the end ramp, so it is below the constant.
	EXPECT_LT(out[2 * exact], 12345);
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerRateTest, testing::Values(8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000),
                         TestSupport::NumberName{"rate"});

TEST(MixerTest, UpsamplingInterpolatesLinearly) {
	Mixer mixer(44100);
	// 11025 to 44100 is ×4, so each output frame moves a quarter of the 4000 step between inputs:
	// 1000 per frame.
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream({0, 4000, 8000, 12000}, 11025));
	const std::vector<int16> out = mix(mixer, 20);
	for (int f = 0; f <= 12; f++)
		EXPECT_EQ(out[2 * f], f * 1000) << f;
	// The last input frame holds for its whole span, then ramps.
	EXPECT_EQ(out[2 * 15], 12000);
	EXPECT_EQ(out[2 * 16], 12000 * 63 / 64);
}

TEST(MixerTest, DownsamplingSkipsFrames) {
	std::vector<int16> ramp(200);
	for (int i = 0; i < 200; i++)
		ramp[i] = (int16)(i * 100);
	Mixer mixer(22050);
	mixer.playStream(Mixer::kPlainSoundType, nullptr, makeSampleStream(ramp, 44100));
	// 44100 to 22050 takes every second input frame, so output frame f is input 2f, or f × 200.
	const std::vector<int16> out = mix(mixer, 100);
	for (int f = 0; f < 100; f++)
		ASSERT_EQ(out[2 * f], f * 200) << f;
}

// --- Handles, ids and limits ------------------------------------------------------

TEST(MixerTest, NullStreamsDuplicateIdsAndAFullTableAreDropped) {
	Mixer mixer(8000);
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, makeConstantStream(1, 10, 8000));
	ASSERT_TRUE(mixer.isSoundHandleActive(h));
	// Playing a null stream resets the handle to the default value, which is never active.
	mixer.playStream(Mixer::kPlainSoundType, &h, nullptr);
	EXPECT_TRUE(h == SoundHandle());
	EXPECT_FALSE(mixer.isSoundHandleActive(SoundHandle()));

	std::atomic<int> deleted{0};
	SoundHandle first, second;
	mixer.playStream(Mixer::kSFXSoundType, &first, new TrackedStream(makeConstantStream(1, 1000, 8000), deleted), 5);
	// The second stream with id 5 is refused and deleted at once, while the first keeps playing.
	mixer.playStream(Mixer::kSFXSoundType, &second, new TrackedStream(makeConstantStream(1, 1000, 8000), deleted), 5);
	EXPECT_TRUE(mixer.isSoundHandleActive(first));
	EXPECT_FALSE(mixer.isSoundHandleActive(second));
	EXPECT_EQ(deleted, 1);
	EXPECT_TRUE(mixer.isSoundIDActive(5));
	// stopID stops and deletes the first stream.
	mixer.stopID(5);
	EXPECT_FALSE(mixer.isSoundIDActive(5));
	EXPECT_EQ(deleted, 2);

	mixer.stopAll();
	for (int i = 0; i < Mixer::kMaxChannels; i++)
		mixer.playStream(Mixer::kPlainSoundType, nullptr, makeConstantStream(0, 10, 8000));
	TestSupport::WarningCapture warnings;
	SoundHandle extra;
	// With every one of kMaxChannels channels busy, the extra stream is deleted and its handle is
	// not active.
	mixer.playStream(Mixer::kPlainSoundType, &extra, new TrackedStream(makeConstantStream(0, 10, 8000), deleted));
	EXPECT_FALSE(mixer.isSoundHandleActive(extra));
	EXPECT_EQ(deleted, 3);
	EXPECT_TRUE(warnings.saw("channels are busy"));
}

TEST(MixerTest, APermanentChannelOutlivesItsStreamUntilStopAll) {
	Mixer mixer(8000);
	Audio::AudioStream *stream = makeConstantStream(3, 10, 8000);
	SoundHandle h;
	// DisposeAfterUse::NO keeps the stream with the test. The following true marks the channel
	// permanent, so it remains after endOfData until stopAll.
	mixer.playStream(Mixer::kPlainSoundType, &h, stream, -1, 255, 0, Common::DisposeAfterUse::NO, true);
	mix(mixer, 1000);
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	EXPECT_TRUE(stream->endOfData());
	mixer.stopAll();
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
	delete stream; // never the mixer's
}

TEST(MixerTest, AQueueThatIsNotFinishedKeepsItsChannel) {
	Mixer mixer(8000);
	QueuingAudioStream *queue = makeQueuingAudioStream(8000, false);
	SoundHandle h;
	mixer.playStream(Mixer::kSpeechSoundType, &h, queue);
	mix(mixer, 1000);
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	queue->queueAudioStream(makeConstantStream(500, 10, 8000));
	// The queued 10 frames play. The queue then runs dry while unfinished, so the channel ramps
	// but stays active.
	std::vector<int16> out = mix(mixer, 20);
	EXPECT_EQ(out[0], 500);
	EXPECT_EQ(out[18], 500);
	EXPECT_EQ(out[20], 500 * 63 / 64); // ran dry: ramps, but stays
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	// The clock counts only frames the queue supplied, not the 1000 empty frames before them.
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 1u); // 10 frames at 8 kHz
	queue->finish();
	// Once finish() is called on the empty queue, the next pass frees the channel.
	mix(mixer, 1);
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
}

TEST(MixerTest, ReadinessAndOutputFacts) {
	Mixer mixer(22050);
	EXPECT_EQ(mixer.getOutputRate(), 22050u);
	EXPECT_TRUE(mixer.getOutputStereo());
	EXPECT_TRUE(mixer.isReady());
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, makeConstantStream(9, 22050, 22050));
	mixer.setReady(false);
	EXPECT_FALSE(mixer.isReady());
	std::vector<int16> out(200, 1);
	// While not ready, a pass returns 0 frames, zeroes the whole buffer and does not advance sound
	// clocks. When ready again, it returns the requested count.
	EXPECT_EQ(mixer.mixCallback(out.data(), 100), 0);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(out[199], 0);
	EXPECT_EQ(mixer.getSoundElapsedTime(h), 0u);
	mixer.setReady(true);
	EXPECT_EQ(mixer.mixCallback(out.data(), 100), 100);
	EXPECT_EQ(out[0], 9);
}

// --- Threads ------------------------------------------------------------------------

/** A stream that holds the mixing pass inside readBuffer until released. */
struct Gate {
	std::mutex mutex;
	std::condition_variable cv;
	bool entered = false;
	bool released = false;
	std::atomic<bool> reading{false};
	std::atomic<bool> destroyed{false};

	void waitEntered() {
		std::unique_lock<std::mutex> lock(mutex);
		// Times out after 5 s, so a mixer that never reaches the stream fails the test instead of
		// hanging it.
		cv.wait_for(lock, std::chrono::seconds(5), [this] { return entered; });
	}
	void release() {
		std::lock_guard<std::mutex> lock(mutex);
		released = true;
		cv.notify_all();
	}
};

class BlockingStream : public Audio::AudioStream {
public:
	explicit BlockingStream(Gate &gate) : _gate(gate) {}
	~BlockingStream() override { _gate.destroyed = true; }
	int readBuffer(int16 *buffer, const int numSamples) override {
		// Set before taking the lock, and cleared only after the wait, so the flag stays true for
		// the whole time the pass is inside readBuffer.
		_gate.reading = true;
		std::unique_lock<std::mutex> lock(_gate.mutex);
		_gate.entered = true;
		_gate.cv.notify_all();
		_gate.cv.wait_for(lock, std::chrono::seconds(5), [this] { return _gate.released; });
		std::fill(buffer, buffer + numSamples, (int16)100);
		_gate.reading = false;
		return numSamples;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 8000; }
	// Never reports end of data, so the channel can only go away through stopHandle.
	bool endOfData() const override { return false; }

private:
	Gate &_gate;
};

TEST(MixerThreadTest, StopHandleWaitsForThePassWhileQueriesDoNot) {
	Mixer mixer(8000);
	Gate gate;
	SoundHandle h;
	mixer.playStream(Mixer::kPlainSoundType, &h, new BlockingStream(gate));
	std::thread audio([&] {
		int16 buffer[2 * 64];
		mixer.mixCallback(buffer, 64);
	});
	gate.waitEntered();
	ASSERT_TRUE(gate.reading);

	// The pass is stuck inside the stream: handle calls still answer at once.
	EXPECT_TRUE(mixer.isSoundHandleActive(h));
	// Volume changes, new plays and pauses on other handles do not wait for the blocked pass.
	mixer.setChannelVolume(h, 10);
	EXPECT_EQ(mixer.getChannelVolume(h), 10);
	SoundHandle other;
	mixer.playStream(Mixer::kPlainSoundType, &other, makeConstantStream(1, 8000, 8000));
	EXPECT_TRUE(mixer.isSoundHandleActive(other));
	mixer.pauseHandle(other, true);

	std::atomic<bool> stopped{false};
	std::atomic<bool> readingWhenStopped{true};
	std::thread stopper([&] {
		mixer.stopHandle(h);
		readingWhenStopped = gate.reading.load();
		stopped = true;
	});
	// Gives stopHandle time to return if it did not wait. It must still be blocked, with the
	// stream alive.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(stopped);
	EXPECT_FALSE(gate.destroyed);

	gate.release();
	stopper.join();
	audio.join();
	EXPECT_TRUE(stopped);
	// stopHandle returned only after readBuffer had finished, and the stream was deleted after
	// that.
	EXPECT_FALSE(readingWhenStopped);
	EXPECT_TRUE(gate.destroyed);
	EXPECT_FALSE(mixer.isSoundHandleActive(h));
	EXPECT_TRUE(mixer.isSoundHandleActive(other));
}

/** Stops its own channel (and another) from inside the pass, as a driver callback may. */
class SelfStoppingStream : public Audio::AudioStream {
public:
	// The handles are held by reference, so the stream stops the values playStream writes later,
	// not copies taken at construction.
	SelfStoppingStream(Mixer &mixer, SoundHandle &self, SoundHandle &victim)
	    : _mixer(mixer), _self(self), _victim(victim) {}
	int readBuffer(int16 *buffer, const int numSamples) override {
		std::fill(buffer, buffer + numSamples, (int16)300);
		// Calls stopHandle on its own channel from inside the mixing pass without deadlocking.
		_mixer.stopHandle(_self);
		_mixer.stopHandle(_victim);
		return numSamples;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 8000; }
	bool endOfData() const override { return false; }

private:
	Mixer &_mixer;
	SoundHandle &_self;
	SoundHandle &_victim;
};

TEST(MixerThreadTest, ACallbackMayStopSoundsInsideThePass) {
	Mixer mixer(8000);
	std::atomic<int> deleted{0};
	SoundHandle self, victim;
	mixer.playStream(Mixer::kPlainSoundType, &victim, new TrackedStream(makeConstantStream(7, 1000, 8000), deleted));
	mixer.playStream(Mixer::kPlainSoundType, &self,
	                 new TrackedStream(new SelfStoppingStream(mixer, self, victim), deleted));
	const std::vector<int16> out = mix(mixer, 600);
	EXPECT_FALSE(mixer.isSoundHandleActive(self));
	EXPECT_FALSE(mixer.isSoundHandleActive(victim));
	EXPECT_EQ(deleted, 2);
	// Both finished the chunk they were in, then ramped out in the next one.
	EXPECT_EQ(out[0], 307);
	EXPECT_EQ(out[2 * 511], 307);
	// Each ramp is rounded separately: 295 + 6 = 301.
	EXPECT_EQ(out[2 * 512], 300 * 63 / 64 + 7 * 63 / 64);
	EXPECT_EQ(out[2 * 599], 0);
}

TEST(MixerThreadTest, PlayingAndStoppingWhileTheAudioThreadMixes) {
	Mixer mixer(44100);
	std::atomic<bool> done{false};
	std::atomic<int> passes{0};
	std::thread audio([&] {
		int16 buffer[2 * 256];
		while (!done) {
			mixer.mixCallback(buffer, 256);
			passes++;
		}
	});

	std::atomic<int> deleted{0};
	int created = 0;
	std::vector<SoundHandle> handles;
	for (int i = 0; i < 2000; i++) {
		SoundHandle h;
		const Mixer::SoundType type = (Mixer::SoundType)(i % 4);
		// Streams of 50 to 349 frames at 22050 Hz cycle through the four sound types, so many end
		// on their own during the loop.
		mixer.playStream(type, &h, new TrackedStream(makeConstantStream((int16)i, 50 + i % 300, 22050), deleted));
		created++;
		handles.push_back(h);
		mixer.setChannelVolume(h, (byte)i);
		// Balances stay in -127..127 and type volumes in 0..256.
		mixer.setChannelBalance(h, (int8)(i % 255 - 127));
		(void)mixer.getSoundElapsedTime(handles[i / 2]);
		(void)mixer.isSoundHandleActive(handles[i / 3]);
		if (i % 3 == 0)
			mixer.stopHandle(handles[i / 2]);
		if (i % 7 == 0)
			mixer.pauseHandle(handles[i / 4], i % 2 == 0);
		if (i % 50 == 0)
			mixer.setVolumeForSoundType(type, i % 257);
		if (i % 200 == 0)
			mixer.pauseAll(i % 400 == 0);
		if (i % 500 == 0)
			mixer.stopAll();
	}
	// Makes sure the audio thread ran at least 20 passes before the final stopAll.
	while (passes < 20)
		std::this_thread::yield();
	mixer.stopAll();
	done = true;
	audio.join();
	// Every stream created, whether stopped, refused, ended or cleared, must be deleted exactly
	// once.
	EXPECT_EQ(deleted, created);
}

// --- Volume helpers and wiring ----------------------------------------------------

TEST(DecibelsTest, HundredthsOfADecibelToChannelVolume) {
	const struct {
		int centibels;
		byte volume;
	} cases[] = {{0, 255},   {100, 255}, {-600, 128}, {-2000, 26},   {-4000, 3},
	             {-6000, 0}, {-9999, 0}, {-10000, 0}, {-20000, 0}, {-2500 + 24 * 50, 57}};
	for (const auto &c : cases)
		EXPECT_EQ(decibelsToMixerVolume(c.centibels), c.volume) << c.centibels;
}

class HeadlessAudioTest : public testing::Test {
protected:
	void SetUp() override {
		// The backend is published as g_system, which TearDown deletes, so the mixer goes with it.
		system = new HeadlessSystem(dir.str());
		g_system = system;
		system->initBackend();
		mixer = system->getMixer();
	}
	void TearDown() override {
		delete g_system;
		g_system = nullptr;
	}

	TestSupport::TempDir dir;
	HeadlessSystem *system = nullptr;
	Mixer *mixer = nullptr;
};

TEST_F(HeadlessAudioTest, DelaysMixExactlyTheFramesThatElapse) {
	ASSERT_TRUE(mixer);
	EXPECT_EQ(mixer->getOutputRate(), 44100u);
	system->setAudioCapture(true);
	SoundHandle h;
	mixer->playStream(Mixer::kMusicSoundType, &h, makeConstantStream(321, 44100 * 3, 44100));
	// 44.1 frames per millisecond: a thousand 1 ms steps are one second, to the frame.
	for (int i = 0; i < 1000; i++)
		system->delayMillis(1);
	// At 44.1 frames per millisecond, a thousand 1 ms steps capture 44100 frames of 2 samples
	// each.
	EXPECT_EQ(system->capturedAudio().size(), 2u * 44100);
	EXPECT_EQ(mixer->getSoundElapsedTime(h), 1000u);
	system->delayMillis(7);
	system->delayMillis(3);
	// 7 ms and 3 ms add 441 frames, giving 44541.
	EXPECT_EQ(system->capturedAudio().size(), 2u * 44541);
	EXPECT_EQ(system->capturedAudio()[0], 321);
	EXPECT_EQ(system->capturedAudio().back(), 321);

	system->clearCapturedAudio();
	system->setAudioCapture(false);
	system->delayMillis(100);
	EXPECT_TRUE(system->capturedAudio().empty());
	// Delays with capture turned off still mix, so the clock reaches 1000 + 10 + 100 = 1110 ms.
	EXPECT_EQ(mixer->getSoundElapsedTime(h), 1110u);
}

TEST_F(HeadlessAudioTest, TheWavDumpHoldsWhatWasMixed) {
	const std::string path = (dir.path() / "mix.wav").string();
	ASSERT_TRUE(system->setAudioDumpPath(path.c_str()));
	system->setAudioCapture(true);
	// A 441-frame (10 ms) sound on the right only, mixed over a 20 ms delay.
	mixer->playStream(Mixer::kSFXSoundType, nullptr, makeConstantStream(-1234, 441, 44100), -1, 255, 127);
	system->delayMillis(20);

	Common::File file;
	ASSERT_TRUE(file.open(Common::FSNode(Common::Path(path))));
	// 20 ms at 44100 Hz is 882 stereo 16-bit frames of 4 bytes, after a 44-byte header.
	EXPECT_EQ(file.size(), 44 + 882 * 4);
	std::unique_ptr<SeekableAudioStream> wav(makeSeekableWAVStream(&file, Common::DisposeAfterUse::NO));
	ASSERT_TRUE(wav);
	EXPECT_TRUE(wav->isStereo());
	EXPECT_EQ(wav->getRate(), 44100);
	EXPECT_EQ(AudioTest::readAll(*wav), system->capturedAudio());
	EXPECT_EQ(system->capturedAudio()[1], -1234);
	// Balance 127 leaves the left side silent.
	EXPECT_EQ(system->capturedAudio()[0], 0);
}

TEST_F(HeadlessAudioTest, EngineSoundSettingsAndPauseReachTheMixer) {
	// A minimal engine whose run does nothing, used only for its sound-setting and pause calls.
	class Bare : public Engine {
	public:
		using Engine::Engine;
		Common::Error run() override { return Common::kNoError; }
	};
	// A domain of its own holds the volumes the engine reads. It is removed at the end.
	ConfMan.setActiveDomain("audiotest");
	ConfMan.setInt("music_volume", 100);
	ConfMan.setInt("sfx_volume", 200);
	ConfMan.setInt("speech_volume", 256);
	ConfMan.setBool("mute", false);
	{
		Bare engine(system);
		engine.syncSoundSettings();
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kMusicSoundType), 100);
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kSFXSoundType), 200);
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kSpeechSoundType), 256);
		// Muting sets every type volume to 0.
		engine.flipMute();
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kMusicSoundType), 0);
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kSFXSoundType), 0);
		EXPECT_EQ(mixer->getVolumeForSoundType(Mixer::kSpeechSoundType), 0);

		SoundHandle h;
		mixer->playStream(Mixer::kPlainSoundType, &h, makeConstantStream(1, 44100, 44100));
		system->delayMillis(100);
		{
			PauseToken pause = engine.pauseEngine();
			system->delayMillis(100);
			// While the pause token lives, the sound's clock stays at the 100 ms played before it.
			EXPECT_EQ(mixer->getSoundElapsedTime(h), 100u);
		}
		system->delayMillis(100);
		// Leaving the scope releases the token and resumes the sound. Only the 100 ms after that
		// are added.
		EXPECT_EQ(mixer->getSoundElapsedTime(h), 200u);
	}
	ConfMan.removeGameDomain("audiotest");
	ConfMan.setActiveDomain("");
}

} // namespace
