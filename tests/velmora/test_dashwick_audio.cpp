/*
 * Tests DashwickAudio against sound files written into a temporary game folder, with a headless
 * system installed as the global for each test. soundFile builds each file as an offset table,
 * optionally followed by a size table, and then the cue bytes. Each test makes the audio object
 * for chapter 2, in normal or museum mode. It then checks the lengths the play calls return, the
 * warnings they raise, whether effects and music are still playing, and when background music
 * starts.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "common/random.h"

#include "dashwick/sound/audio.h"
#include "support/warning_capture.h"
#include "velmora_fixtures.h"

#include <functional>
#include <memory>

namespace Velmora {
namespace {

using VelmoraFixtures::Bytes;

/** A sound file: `count` offsets (then `count` sizes when `withSizes`), then the cues back to back. */
Bytes soundFile(uint32 count, bool withSizes, const std::vector<Bytes> &cues) {
	// The table holds one 4-byte offset per cue, or 8 bytes per cue when a size follows. For
	// example, 100 cues without sizes take 400 bytes, and 6000 with sizes take 48000, so the first
	// cue starts at that byte.
	const uint32 table = count * (withSizes ? 8 : 4);
	Bytes out(table, 0);
	uint32 at = table;
	for (uint32 i = 0; i < count; ++i) {
		// Indices past the given cues get size 0, so their offsets all equal the end of the data.
		const uint32 size = i < cues.size() ? (uint32)cues[i].size() : 0;
		// Offset i is stored little-endian at byte i*4 and is the running position, which starts
		// just past the table.
		VelmoraFixtures::setUint32LE(out, i * 4, at);
		if (withSizes)
			VelmoraFixtures::setUint32LE(out, (count + i) * 4, size);
		if (i < cues.size())
			VelmoraFixtures::putBytes(out, cues[i]);
		// The position advances by this cue's size, so the next offset points just after it; an
		// empty cue therefore shares its offset with the next one.
		at += size;
	}
	return out;
}

class DashwickAudioTest : public ::testing::Test {
protected:
	// The previous global system is saved and replaced for the test's life, and the destructor
	// restores it before deleting the headless one.
	DashwickAudioTest() : _previous(g_system), _system(new HeadlessSystem()) {
		_system->initBackend();
		g_system = _system;
	}
	~DashwickAudioTest() override {
		g_system = _previous;
		delete _system;
	}
	std::unique_ptr<DashwickAudio> makeAudio(bool museum) {
		auto audio = std::make_unique<DashwickAudio>(_system->getMixer(), museum);
		// Chapter 2 matches the "…02" file names these tests write.
		audio->setChapter(2);
		return audio;
	}

	OSystem *_previous;
	HeadlessSystem *_system;
	VelmoraFixtures::GameFolder folder;
	TestSupport::WarningCapture warnings;
};

// Music cue 0 (64000 bytes) and speech cue 0 (16000 bytes) both return 1000. The 6-byte music cue,
// music cue 99 of the 100-entry table, speech cue 5999 of the sized table and a missing speech
// file each return 0 with their own warning.
TEST_F(DashwickAudioTest, CueLengthsAndRefusals) {
	folder.write("RESOURCE.M02", soundFile(100, false, {Bytes(64000, 1), Bytes(6, 1)}));
	folder.write("RESOURCE.S02", soundFile(1000, false, {Bytes(32000, 1), Bytes(), Bytes(7, 1)}));
	folder.write("DATAACA2.000", soundFile(6000, true, {Bytes(16000, 128)}));
	auto audio = makeAudio(false);
	const struct {
		const char *what;
		std::function<uint32()> play;
		uint32 ms;
		// A null warning means the case expects no warning at all.
		const char *warning; // null: none
	} cases[] = {
	    {"stereo music", [&] { return audio->playMusic(0, false, false); }, 1000, nullptr},
	    {"stereo cue of 6 bytes", [&] { return audio->playMusic(1, false, false); }, 0, "invalid RESOURCE.M02 cue 1 range"},
	    {"last music cue is 98", [&] { return audio->playMusic(99, false, false); }, 0, "cannot read RESOURCE.M02 cue 99"},
	    {"speech", [&] { return audio->playSpeech(0, false); }, 1000, nullptr},
	    {"speech cue 5999 has a size", [&] { return audio->playSpeech(5999, false); }, 0, "invalid DATAACA2.000 cue 5999"},
	    {"missing speech file", [&] { return audio->playSpeech(0, true); }, 0, "cannot read DATAACA0.000 cue 0"},
	};
	for (const auto &c : cases) {
		// Warnings are cleared per case so each check sees only its own play call.
		warnings.clear();
		EXPECT_EQ(c.play(), c.ms) << c.what;
		if (c.warning)
			EXPECT_TRUE(warnings.saw(c.warning)) << c.what << ": " << warnings.all();
		else
			EXPECT_EQ(warnings.count(), 0u) << c.what << ": " << warnings.all();
	}
	warnings.clear();
	// Effect cue 1 was written empty, so its offset equals that of cue 2.
	audio->playEffect(1, 100, 0, false);
	EXPECT_TRUE(warnings.saw("invalid RESOURCE.S02 cue 1 range")); // next offset equals its own
	audio->playEffect(0, 100, 1, true);
	EXPECT_TRUE(audio->effectPlaying(1));
	// Setting the same chapter keeps channel 1's effect playing; only a change to chapter 3 stops
	// it.
	audio->setChapter(2);
	EXPECT_TRUE(audio->effectPlaying(1));
	audio->setChapter(3);
	EXPECT_FALSE(audio->effectPlaying(1));
}

// In museum mode effect 58 plays cue 3 of RESOURCE.S04, and effect 30 has no cue there, so channel
// 0 is left playing at level 3200. Speech returns 0, and any music request plays cue 11 looping.
TEST_F(DashwickAudioTest, TheMuseumPlaysItsOwnCues) {
	folder.write("RESOURCE.S04", soundFile(1000, false, {Bytes(), Bytes(11025, 128), Bytes(), Bytes(11025, 128)}));
	folder.write("RESOURCE.M04", soundFile(100, false, std::vector<Bytes>(12, Bytes(88200, 0))));
	auto audio = makeAudio(true);
	audio->playEffect(58, 100, 0, false); // door: museum cue 3
	EXPECT_TRUE(audio->effectPlaying(0));
	audio->playEffect(30, 100, 0, false); // no museum cue: channel 0 keeps playing
	EXPECT_TRUE(audio->effectPlaying(0));
	EXPECT_EQ(audio->effectLevel(0), 3200);
	EXPECT_EQ(audio->playSpeech(0, false), 0u);

	EXPECT_EQ(audio->playMusic(3, false, true), 0u); // cue 11 looping, whatever was asked
	EXPECT_EQ(audio->musicCue(), 11);
	EXPECT_TRUE(audio->musicPlaying());
	EXPECT_EQ(audio->playMusic(11, true, false), 0u);
}

// With pause 500, the first call at time 1000 starts nothing, 1499 still nothing, and 1500 starts
// cue 12. After stopMusic, a pause of 0 starts music on the very next call.
TEST_F(DashwickAudioTest, BackgroundRotationWaitsItsPause) {
	folder.write("RESOURCE.M02", soundFile(100, false, std::vector<Bytes>(16, Bytes(400, 0))));
	auto audio = makeAudio(false);
	Common::RandomSource random("dashwick-test");
	audio->updateBackgroundMusic(1000, random, 12, 1, 100, 500);
	EXPECT_FALSE(audio->musicPlaying());
	audio->updateBackgroundMusic(1499, random, 12, 1, 100, 500);
	EXPECT_FALSE(audio->musicPlaying());
	audio->updateBackgroundMusic(1500, random, 12, 1, 100, 500);
	EXPECT_TRUE(audio->musicPlaying());
	EXPECT_EQ(audio->musicCue(), 12);
	audio->stopMusic();
	audio->updateBackgroundMusic(1600, random, 12, 1, 100, 0);
	EXPECT_TRUE(audio->musicPlaying());
}

} // namespace
} // namespace Velmora
