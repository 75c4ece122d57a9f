/*
 * Drives the speaker both directly and through the mixer. Direct tests call play, then pull
 * samples with readBuffer and check the pitch, length, silence after the end and peak level of
 * each waveform. The mixer test installs a headless system as g_system before any speaker exists,
 * captures what the mixer outputs, and checks that destroying the speaker removes its channel.
 */
#include "audio/pcspk.h"
#include "backend/headless/headless_system.h"
#include "support/tempdir.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

namespace {

const int kRate = 44100;

// One row of the parameterised tone test: name becomes the test name, and freq is both the pitch
// that is played and the pitch the measurement must match within 0.5%.
struct WaveCase {
	const char *name;
	Audio::PCSpeaker::WaveForm wave;
	float freq;
};

class PCSpeakerWave : public ::testing::TestWithParam<WaveCase> {};

TEST_P(PCSpeakerWave, ToneHasItsFrequencyLengthAndLevel) {
	const WaveCase &c = GetParam();
	Audio::PCSpeaker speaker;
	speaker.setVolume(20);
	// The length check below treats 333000 as 333 ms; samples holds half a second, 22050 samples,
	// so playback must end inside this one read.
	speaker.play(c.wave, c.freq, 333000);
	ASSERT_TRUE(speaker.isPlaying());

	std::vector<int16> samples(kRate / 2);
	speaker.readBuffer(samples.data(), (int)samples.size());
	EXPECT_FALSE(speaker.isPlaying());

	// 333 ms at 44100 Hz, then silence.
	const size_t length = 333 * kRate / 1000;
	// 333 * 44100 / 1000 = 14685 samples of tone; the pitch is measured over exactly these, and
	// everything after them must be silent.
	const std::vector<int16> tone(samples.begin(), samples.begin() + length);
	EXPECT_NEAR(ToneTest::measureFrequency(tone, kRate), c.freq, c.freq * 0.005);
	EXPECT_EQ(ToneTest::rms(samples, length), 0.0);
	// At least one of the last two tone samples must be non-zero, so the tone is not cut short
	// before its full length.
	EXPECT_NE(samples[length - 1] | samples[length - 2], 0);
	int16 peak = 0;
	for (int16 s : tone)
		peak = std::max<int16>(peak, (int16)std::abs(s));
	// Volume 20 must give a peak of 20 * 64 = 1280, within 2, for every waveform.
	EXPECT_NEAR(peak, 20 * 64, 2);
}

INSTANTIATE_TEST_SUITE_P(Waves, PCSpeakerWave,
                         ::testing::Values(WaveCase{"Beep", Audio::PCSpeaker::kWaveFormSquare, 903.92578125f},
                                           WaveCase{"Sine", Audio::PCSpeaker::kWaveFormSine, 440.0f},
                                           WaveCase{"Saw", Audio::PCSpeaker::kWaveFormSaw, 250.0f},
                                           WaveCase{"Triangle", Audio::PCSpeaker::kWaveFormTriangle, 1000.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PCSpeaker, DivisorGivesThePitClockFrequency) {
	EXPECT_FLOAT_EQ(Audio::PCSpeaker::frequencyForDivisor(1320), 903.92578125f);
	// Divisor 0 must still give a finite, low pitch rather than a division by zero.
	EXPECT_NEAR(Audio::PCSpeaker::frequencyForDivisor(0), 18.2065, 0.001);
}

TEST(PCSpeaker, StopAndEndlessPlay) {
	Audio::PCSpeaker speaker;
	// A length of -1 plays without end: three seconds of reading leave it playing, and only stop
	// ends it, after which reads are silent.
	speaker.play(Audio::PCSpeaker::kWaveFormSquare, 500.0f, -1);
	std::vector<int16> samples(kRate * 3);
	speaker.readBuffer(samples.data(), (int)samples.size());
	EXPECT_TRUE(speaker.isPlaying());
	speaker.stop();
	EXPECT_FALSE(speaker.isPlaying());
	speaker.readBuffer(samples.data(), 1000);
	EXPECT_EQ(ToneTest::rms(std::vector<int16>(samples.begin(), samples.begin() + 1000)), 0.0);
}

TEST(PCSpeaker, PlaysThroughTheMixerAndOutlivesNothing) {
	TestSupport::TempDir dir;
	HeadlessSystem *system = new HeadlessSystem(dir.str());
	g_system = system;
	// g_system is set before initBackend and before the speaker's init, so both run against this
	// headless system.
	system->initBackend();
	{
		Audio::PCSpeaker speaker;
		ASSERT_TRUE(speaker.init());
		speaker.setVolume(20);
		speaker.play(Audio::PCSpeaker::kWaveFormSquare, 903.92578125f, 333000);
		system->setAudioCapture(true);
		// delayMillis lets the mixer run for 333 ms of audio while capture is on.
		system->delayMillis(333);
		// Captured audio is interleaved stereo; channelOf takes channel 0 of 2, the left side.
		const std::vector<int16> left = ToneTest::channelOf(system->capturedAudio(), 2, 0);
		EXPECT_NEAR(ToneTest::measureFrequency(left, kRate), 903.93, 903.93 * 0.005);
		EXPECT_GT(ToneTest::rms(left), 500.0);
	}
	// The speaker is gone: its stream ends at the next pass.
	system->delayMillis(50);
	EXPECT_FALSE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kSFXSoundType));
	// g_system is reset to null so later tests do not reach the deleted system.
	delete g_system;
	g_system = nullptr;
}

} // namespace
