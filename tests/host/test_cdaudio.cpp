#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/cdaudio.h"
#include "audio/mixer.h"
#include "common/archive.h"
#include "common/path.h"
#include "support/tempdir.h"

#include "audio_test_support.h"
#include "support/warning_capture.h"
#include "support/case_names.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// CD tracks are files the tests make with sox (and ffmpeg for MP3): one
// second of stereo at 44100 Hz, half a second of silence then half a second
// of a 440 Hz tone, so that where playback starts can be heard. Frames are
// 1/75 s: the tone starts at frame 37.5.

namespace {

using TestSupport::WarningCapture;

constexpr int kRate = 44100;
/** Mixing step: 10 ms. */
constexpr int kChunk = 441;

bool run(const std::string &command) {
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/** Makes `dir/name.ext`; false when the tools cannot make that format. */
bool makeTrack(const TestSupport::TempDir &dir, const std::string &name, const std::string &ext, double seconds = 1.0) {
	const std::string base = dir.str() + "/" + name;
	const std::string wav = dir.str() + "/source-" + name + ".wav";
	char synth[160];
	snprintf(synth, sizeof(synth), "sox -n -r %d -c 2 -b 16 '%s' synth %.3f sine 440 pad %.3f", kRate, wav.c_str(),
	         seconds / 2, seconds / 2);
	if (!run(synth))
		return false;
	if (ext == "wav")
		return run("mv '" + wav + "' '" + base + ".wav'");
	if (ext == "flac" || ext == "ogg")
		return run("sox '" + wav + "' '" + base + "." + ext + "'") && run("rm '" + wav + "'");
	if (ext == "mp3") {
		if (run("sox '" + wav + "' '" + base + ".mp3'"))
			return run("rm '" + wav + "'");
		return run("ffmpeg -y -loglevel error -i '" + wav + "' -c:a libmp3lame -b:a 192k '" + base + ".mp3'") &&
		       run("rm '" + wav + "'");
	}
	return false;
}

struct Played {
	int frames = 0;
	double firstChunkRms = 0;
	double maxRms = 0;
	double leftRms = 0;
	double rightRms = 0;
};

double chunkRms(const std::vector<int16> &buffer, int channel = -1) {
	double sum = 0;
	int n = 0;
	for (size_t i = 0; i < buffer.size(); i++) {
		if (channel >= 0 && (int)(i % 2) != channel)
			continue;
		sum += (double)buffer[i] * buffer[i];
		n++;
	}
	return n ? std::sqrt(sum / n) : 0;
}

/** Mixes until the CD stops (at most `limitFrames`); frames counted in whole chunks. */
Played playOut(Audio::Mixer &mixer, AudioCDManager &cd, int limitFrames = kRate * 10) {
	Played played;
	std::vector<int16> buffer(kChunk * 2);
	double left = 0, right = 0;
	while (cd.isPlaying() && played.frames < limitFrames) {
		mixer.mixCallback(buffer.data(), kChunk);
		const double r = chunkRms(buffer);
		if (played.frames == 0)
			played.firstChunkRms = r;
		played.maxRms = std::max(played.maxRms, r);
		left = std::max(left, chunkRms(buffer, 0));
		right = std::max(right, chunkRms(buffer, 1));
		played.frames += kChunk;
	}
	played.leftRms = left;
	played.rightRms = right;
	return played;
}

class CDTracks : public ::testing::TestWithParam<const char *> {
protected:
	void SetUp() override {
		if (!run("sox --version"))
			GTEST_SKIP() << "sox is not installed";
		if (!makeTrack(dir, "track01", GetParam()))
			GTEST_SKIP() << "cannot make " << GetParam() << " files here";
		SearchMan.addDirectory("cdtracks", Common::Path(dir.str().c_str()), 0, 1);
	}
	void TearDown() override { SearchMan.remove("cdtracks"); }

	/** Lossy formats may be a few ms longer (encoder padding). */
	int tolerance() const { return std::string(GetParam()) == "wav" || std::string(GetParam()) == "flac" ? kChunk : 3 * kChunk; }

	TestSupport::TempDir dir;
	Audio::Mixer mixer{kRate};
	AudioCDManager cd{&mixer};
};

TEST_P(CDTracks, PlaysTheWholeTrackOnce) {
	ASSERT_TRUE(cd.open());
	ASSERT_TRUE(cd.play(1, 1, 0, 0));
	EXPECT_TRUE(cd.getStatus().playing);
	const Played played = playOut(mixer, cd);
	EXPECT_NEAR(played.frames, kRate, tolerance());
	EXPECT_LT(played.firstChunkRms, 50.0); // the silent half comes first
	EXPECT_GT(played.maxRms, 3000.0);
	EXPECT_FALSE(cd.isPlaying());
	EXPECT_FALSE(cd.getStatus().playing);
}

TEST_P(CDTracks, HonoursStartFrameDurationAndLoops) {
	// From frame 0 for 30 frames (0.4 s): only the silent half. First, so
	// that no earlier sound's fade-out is heard.
	ASSERT_TRUE(cd.play(1, 1, 0, 30));
	Played played = playOut(mixer, cd);
	EXPECT_LT(played.maxRms, 50.0);
	EXPECT_NEAR(played.frames, 2 * kRate / 5, kChunk);

	// From frame 45 (0.6 s, inside the tone) for 15 frames (0.2 s).
	ASSERT_TRUE(cd.play(1, 1, 45, 15));
	played = playOut(mixer, cd);
	EXPECT_GT(played.firstChunkRms, 3000.0);
	EXPECT_NEAR(played.frames, kRate / 5, kChunk);

	// Three times over.
	ASSERT_TRUE(cd.play(1, 3, 45, 15));
	played = playOut(mixer, cd);
	EXPECT_NEAR(played.frames, 3 * kRate / 5, 3 * kChunk);

}

TEST_P(CDTracks, EndlessLoopPlaysUntilStopped) {
	ASSERT_TRUE(cd.play(1, -1, 40, 0));
	const Played played = playOut(mixer, cd, kRate * 3);
	EXPECT_GE(played.frames, kRate * 3);
	EXPECT_TRUE(cd.isPlaying());
	cd.stop();
	EXPECT_FALSE(cd.isPlaying());
	EXPECT_FALSE(mixer.hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
}

TEST_P(CDTracks, StartFramesFarIntoALongTrackLandInTheRightPlace) {
	// 12 s: silence to 6 s, then the tone. Starts this far in are found by
	// the demuxer's seek rather than by decoding from the start.
	if (!makeTrack(dir, "track02", GetParam(), 12.0))
		GTEST_SKIP() << "cannot make " << GetParam() << " files here";
	ASSERT_TRUE(cd.play(2, 1, 390, 45)); // 5.2 s to 5.8 s: silent
	Played played = playOut(mixer, cd);
	EXPECT_LT(played.maxRms, 50.0);
	EXPECT_NEAR(played.frames, kRate * 6 / 10, kChunk);

	ASSERT_TRUE(cd.play(2, 1, 465, 30)); // 6.2 s to 6.6 s: the tone from the first chunk on
	played = playOut(mixer, cd);
	EXPECT_GT(played.firstChunkRms, 3000.0);
	EXPECT_NEAR(played.frames, kRate * 4 / 10, kChunk);

	// To the end of the track from 11 s.
	ASSERT_TRUE(cd.play(2, 1, 825, 0));
	EXPECT_NEAR(playOut(mixer, cd).frames, kRate, tolerance());
}

INSTANTIATE_TEST_SUITE_P(Formats, CDTracks, ::testing::Values("wav", "flac", "ogg", "mp3"),
                         TestSupport::nameBy([](const char *format) { return format; }));

class CDManager : public ::testing::Test {
protected:
	void SetUp() override {
		if (!run("sox --version"))
			GTEST_SKIP() << "sox is not installed";
	}
	void TearDown() override { SearchMan.remove("cdtracks"); }
	void mount() { SearchMan.addDirectory("cdtracks", Common::Path(dir.str().c_str()), 0, 1); }

	TestSupport::TempDir dir;
	Audio::Mixer mixer{kRate};
	AudioCDManager cd{&mixer};
};

TEST_F(CDManager, MissingTrackWarnsAndPlaysNothing) {
	ASSERT_TRUE(makeTrack(dir, "track01", "wav"));
	mount();
	ASSERT_TRUE(cd.play(1, -1, 0, 0));
	WarningCapture warnings;
	EXPECT_FALSE(cd.play(7, 1, 0, 0));
	EXPECT_TRUE(warnings.saw("CD track 7")) << warnings.all();
	// The track that played is replaced by nothing.
	EXPECT_FALSE(cd.isPlaying());
	// A start past the end of an existing track is refused too.
	EXPECT_FALSE(cd.play(1, 1, 200, 0));
	EXPECT_FALSE(cd.isPlaying());
}

TEST_F(CDManager, TwoDigitNameWinsOverOneDigit) {
	ASSERT_TRUE(makeTrack(dir, "track02", "wav", 0.5));
	ASSERT_TRUE(makeTrack(dir, "track2", "wav", 1.0));
	ASSERT_TRUE(makeTrack(dir, "track3", "flac", 1.0));
	mount();
	ASSERT_TRUE(cd.play(2, 1, 0, 0));
	EXPECT_NEAR(playOut(mixer, cd).frames, kRate / 2, kChunk);
	// Only the one-digit name exists for track 3.
	ASSERT_TRUE(cd.play(3, 1, 0, 0));
	EXPECT_NEAR(playOut(mixer, cd).frames, kRate, kChunk);
}

TEST_F(CDManager, VolumeAndBalanceApplyToThePlayingTrack) {
	ASSERT_TRUE(makeTrack(dir, "track01", "wav"));
	mount();
	ASSERT_TRUE(cd.play(1, 1, 40, 0));
	cd.setBalance(-127);
	Played played = playOut(mixer, cd);
	EXPECT_GT(played.leftRms, 3000.0);
	EXPECT_LT(played.rightRms, 50.0);

	cd.setBalance(0);
	cd.setVolume(0);
	ASSERT_TRUE(cd.play(1, 1, 40, 0));
	EXPECT_EQ(cd.getStatus().volume, 0);
	played = playOut(mixer, cd);
	EXPECT_LT(played.maxRms, 1.0);
}

} // namespace
