/*
 * Checks a sound channel that hands one stream to a mixer and sets its volume and balance from a
 * base volume and an optional source point seen from the listener's x, with a roll-off. Those
 * levels are recomputed when the listener moves or the volume changes. Pause is passed on once per
 * change. Playing again, stop and destruction each delete the running stream. Bad arguments are
 * refused with a warning: a stream passed in is deleted, and the sound already playing is kept.
 * The decibel-to-mixer-volume mapping is checked separately.
 */
#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/mixer.h"
#include "common/textconsole.h"
#include "sound/sound_channel.h"
#include "support/warning_capture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using Velmora::SoundChannel;

/** A constant 16-bit mono stream that counts its own deletion. */
class CountedStream : public Audio::AudioStream {
public:
	// The default of 2^20 frames keeps a stream from running out during a test. The deletion
	// counter is shared by reference with the fixture.
	CountedStream(int &deletions, uint frames = 1u << 20) : _deletions(deletions), _left(frames) {}
	~CountedStream() override { _deletions++; }
	// Mono, so one sample per frame. Each sample is the constant 8000, so any mixed output is
	// audible. Once _left reaches 0, reads return 0 and endOfData is true.
	int readBuffer(int16 *buffer, const int numSamples) override {
		const int n = (int)std::min<uint>((uint)numSamples, _left);
		for (int i = 0; i < n; i++)
			buffer[i] = 8000;
		_left -= (uint)n;
		return n;
	}
	bool isStereo() const override { return false; }
	int getRate() const override { return 44100; }
	bool endOfData() const override { return _left == 0; }

private:
	int &_deletions;
	uint _left;
};

class VelmoraSoundChannelTest : public testing::Test {
protected:
	// Every call makes a new stream whose deletion is counted in _deletions.
	Audio::AudioStream *stream(uint frames = 1u << 20) { return new CountedStream(_deletions, frames); }

	// No position, roll-off 1 and attenuate-and-pan unless a test asks otherwise.
	bool play(SoundChannel &channel, uint8 volume, const Common::Point *position = nullptr, int listenerX = 0,
	          float rolloff = 1.0f, SoundChannel::PositionMode mode = SoundChannel::kPositionAttenuateAndPan) {
		return channel.play(&_mixer, Audio::Mixer::kSFXSoundType, stream(), volume, position, listenerX, rolloff, mode);
	}

	/** Mixes `frames` stereo frames and tells whether any of them was not silent. */
	bool mixHearsSomething(uint frames = 256) {
		// Two int16 samples per stereo frame.
		std::vector<int16> out(frames * 2);
		_mixer.mixCallback(out.data(), frames);
		for (int16 v : out)
			if (v != 0)
				return true;
		return false;
	}

	Audio::Mixer _mixer;
	int _deletions = 0;
};

// Every case agrees with 255 × 10^(h / 2000) rounded to the nearest value and capped at 255. For
// example, -1300 gives 57.1, so 57, and -4000 gives 2.55, so 3. From -9999 down the result is 0.
TEST(VelmoraSoundDecibels, MapsHundredthsOfDecibelsToMixerVolume) {
	const struct {
		int hundredths;
		uint8 volume;
	} cases[] = {{-20000, 0}, {-10000, 0}, {-9999, 0}, {-4000, 3}, {-2500, 14}, {-1300, 57},
	             {-100, 227}, {-1, 255},   {0, 255},     {5000, 255}};
	for (const auto &c : cases)
		EXPECT_EQ(Velmora::decibelsToMixerVolume(c.hundredths), c.volume) << c.hundredths;
}

struct LevelCase {
	const char *name;
	uint8 base;
	bool positional;
	Common::Point position;
	int listenerX;
	float rolloff;
	SoundChannel::PositionMode mode;
	uint8 volume;
	int8 balance;
};

// Right screen edge: the source is 320 pixels right of the listener and the balance is +53. The
// left edge mirrors it at -53. With the source at the listener in attenuate mode, 200 × √0.5 ≈
// 141.
const LevelCase kLevelCases[] = {
	{"unpositioned", 200, false, Common::Point(900, 0), 0, 1.0f, SoundChannel::kPositionAttenuateAndPan, 200, 0},
	// At the listener: both sides at the square root of one half.
	{"at listener, attenuated", 200, true, Common::Point(0, 0), 0, 1.0f, SoundChannel::kPositionAttenuateAndPan, 141, 0},
	{"at listener, pan only", 200, true, Common::Point(0, 0), 0, 1.0f, SoundChannel::kPositionPanOnly, 200, 0},
	// The players' right screen edge: source (x, 320), listener 320 to its left.
	{"right screen edge", 200, true, Common::Point(640, 320), 320, 0.0f, SoundChannel::kPositionPanOnly, 200, 53},
	{"left screen edge", 200, true, Common::Point(0, 320), 320, 0.0f, SoundChannel::kPositionPanOnly, 200, -53},
	// No roll-off: only the louder side's gain of 1 remains.
	{"far right, no rolloff", 180, true, Common::Point(1000, 0), 0, 0.0f, SoundChannel::kPositionAttenuateAndPan, 180,
	 127},
	{"far left, rolloff", 255, true, Common::Point(0, 0), 1001, 0.01f, SoundChannel::kPositionAttenuateAndPan, 23, -127},
	// The y of the source is a distance in itself, and straight ahead.
	{"ahead at distance 3", 200, true, Common::Point(0, 3), 0, 0.5f, SoundChannel::kPositionAttenuateAndPan, 71, 0},
};

class VelmoraSoundChannelLevelTest : public VelmoraSoundChannelTest, public testing::WithParamInterface<LevelCase> {};

// The levels the channel reports must match what the mixer holds for its handle.
TEST_P(VelmoraSoundChannelLevelTest, StartsAtComputedLevels) {
	const LevelCase &c = GetParam();
	SoundChannel channel;
	ASSERT_TRUE(play(channel, c.base, c.positional ? &c.position : nullptr, c.listenerX, c.rolloff, c.mode));
	uint8 volume;
	int8 balance;
	channel.mixerLevels(volume, balance);
	EXPECT_EQ(volume, c.volume);
	EXPECT_EQ(balance, c.balance);
	EXPECT_EQ(_mixer.getChannelVolume(channel.handle()), c.volume);
	EXPECT_EQ(_mixer.getChannelBalance(channel.handle()), c.balance);
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// is replaced with '_'.
INSTANTIATE_TEST_SUITE_P(Cases, VelmoraSoundChannelLevelTest, testing::ValuesIn(kLevelCases),
                         [](const testing::TestParamInfo<LevelCase> &info) {
	                         std::string name = info.param.name;
	                         for (char &ch : name)
		                         if (!isalnum((unsigned char)ch))
			                         ch = '_';
	                         return name;
                         });

// Moving the listener onto the source's x brings the positional channel's balance back to 0. The
// unpositioned channel ignores the move: its listener stays 320, its balance 0 and its volume 200.
TEST_F(VelmoraSoundChannelTest, ListenerMovesOnlyPositionalSounds) {
	SoundChannel positional, plain;
	const Common::Point source(640, 320);
	ASSERT_TRUE(play(positional, 200, &source, 320, 0.0f, SoundChannel::kPositionPanOnly));
	ASSERT_TRUE(play(plain, 200, nullptr, 320));

	positional.setListenerPosition(640);
	plain.setListenerPosition(640);

	EXPECT_EQ(positional.listenerX(), 640);
	EXPECT_EQ(_mixer.getChannelBalance(positional.handle()), 0);
	EXPECT_EQ(plain.listenerX(), 320);
	EXPECT_EQ(_mixer.getChannelBalance(plain.handle()), 0);
	EXPECT_EQ(_mixer.getChannelVolume(plain.handle()), 200);
}

// Changing the volume keeps the balance of +53 that the position gave.
TEST_F(VelmoraSoundChannelTest, VolumeChangeKeepsPan) {
	SoundChannel channel;
	const Common::Point source(640, 320);
	ASSERT_TRUE(play(channel, 200, &source, 320, 0.0f, SoundChannel::kPositionPanOnly));
	channel.setVolume(90);
	EXPECT_EQ(channel.baseVolume(), 90);
	EXPECT_EQ(_mixer.getChannelVolume(channel.handle()), 90);
	EXPECT_EQ(_mixer.getChannelBalance(channel.handle()), 53);

	// An idle channel only remembers the volume for the next play.
	SoundChannel idle;
	idle.setVolume(12);
	EXPECT_EQ(idle.baseVolume(), 12);
	EXPECT_FALSE(idle.isPlaying());
}

TEST_F(VelmoraSoundChannelTest, PauseReachesTheMixerOncePerChange) {
	SoundChannel channel;
	ASSERT_TRUE(play(channel, 255));
	// The second pause must not reach the mixer; otherwise the single resume below would leave the
	// sound silent.
	channel.pause(true);
	channel.pause(true);
	EXPECT_TRUE(channel.isPaused());
	EXPECT_FALSE(mixHearsSomething(2048));
	// The mixer counts pauses: one resume is enough only if the second pause never reached it.
	channel.pause(false);
	EXPECT_TRUE(mixHearsSomething());
	EXPECT_TRUE(channel.isPlaying());
}

// Playing on a paused channel stops and deletes the first stream and clears the paused state. Stop
// deletes the second stream and forgets the mixer. After that, stop and pause do nothing, and
// pause does not mark the channel paused.
TEST_F(VelmoraSoundChannelTest, PlayReplacesAndStopForgetsTheMixer) {
	SoundChannel channel;
	ASSERT_TRUE(play(channel, 100));
	const Audio::SoundHandle first = channel.handle();
	channel.pause(true);
	ASSERT_TRUE(play(channel, 100));
	EXPECT_FALSE(_mixer.isSoundHandleActive(first));
	EXPECT_EQ(_deletions, 1);
	EXPECT_FALSE(channel.isPaused());
	EXPECT_TRUE(channel.isPlaying());

	channel.stop();
	EXPECT_EQ(_deletions, 2);
	EXPECT_FALSE(channel.isPlaying());
	EXPECT_EQ(channel.mixer(), nullptr);
	channel.stop();
	channel.pause(true);
	EXPECT_FALSE(channel.isPaused());
}

// The 100-frame stream runs dry within the 1024 frames mixed, and the mixer deletes it. The
// channel then reports not playing but keeps its mixer pointer until stop.
TEST_F(VelmoraSoundChannelTest, EndedSoundKeepsTheMixerUntilStopped) {
	SoundChannel channel;
	ASSERT_TRUE(channel.play(&_mixer, Audio::Mixer::kSFXSoundType, stream(100), 255, nullptr, 0, 1.0f,
	                         SoundChannel::kPositionAttenuateAndPan));
	mixHearsSomething(1024);
	EXPECT_FALSE(channel.isPlaying());
	EXPECT_EQ(channel.mixer(), &_mixer);
	EXPECT_EQ(_deletions, 1);
}

// Leaving scope stops the handle and deletes the stream.
TEST_F(VelmoraSoundChannelTest, DestructorStops) {
	Audio::SoundHandle handle;
	{
		SoundChannel channel;
		ASSERT_TRUE(play(channel, 100));
		handle = channel.handle();
	}
	EXPECT_FALSE(_mixer.isSoundHandleActive(handle));
	EXPECT_EQ(_deletions, 1);
}

// Four refused calls: no stream, no mixer, negative roll-off and infinite roll-off. Each must log
// the refusal, delete any stream passed in, and leave the first sound playing with volume 100 and
// no position.
TEST_F(VelmoraSoundChannelTest, RefusesBadArgumentsAndKeepsPlaying) {
	SoundChannel channel;
	ASSERT_TRUE(play(channel, 100));
	const Audio::SoundHandle playing = channel.handle();

	const struct {
		const char *what;
		bool withMixer;
		bool withStream;
		float rolloff;
	} cases[] = {{"no stream", true, false, 1.0f},
	             {"no mixer", false, true, 1.0f},
	             {"negative rolloff", true, true, -0.5f},
	             {"infinite rolloff", true, true, std::numeric_limits<float>::infinity()}};
	int expectedDeletions = 0;
	for (const auto &c : cases) {
		TestSupport::WarningCapture log;
		const Common::Point source(10, 10);
		EXPECT_FALSE(channel.play(c.withMixer ? &_mixer : nullptr, Audio::Mixer::kSFXSoundType,
		                          c.withStream ? stream() : nullptr, 50, &source, 0, c.rolloff,
		                          SoundChannel::kPositionPanOnly))
			<< c.what;
		EXPECT_TRUE(log.saw("Sound channel refused")) << c.what;
		// A stream handed over is never leaked.
		expectedDeletions += c.withStream ? 1 : 0;
		EXPECT_EQ(_deletions, expectedDeletions) << c.what;
		EXPECT_TRUE(channel.isPlaying()) << c.what;
		EXPECT_TRUE(channel.handle() == playing) << c.what;
		EXPECT_EQ(channel.baseVolume(), 100) << c.what;
		// The first play had no position, and a refused call's source point (10, 10) must not be
		// kept.
		EXPECT_FALSE(channel.hasPosition()) << c.what;
	}
}

} // namespace
