// Ambient sound and music of a room: the profiles, the period, the cue
// sequences and their ranges. No sound archive exists here, so every cue
// fails to start and the next application draws again.

#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"

#include "gameplay_state.h"
#include "rooms/playable_scene.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace Velmora;

// Returns the public profile field, so a test can swap profiles between updates.
class AmbientRoom : public PlayableScene {
public:
	explicit AmbientRoom(VelmoraEngine *engine) : PlayableScene(engine, RoomFixtures::roomConfig()) {}
	AmbientAudioProfile ambientAudioProfile() const override { return profile; }
	AmbientAudioProfile profile = createLoopingAmbientAudioProfile(100);
};

class RoomAmbientTest : public VelmoraTest::HostFixture {
protected:
	/** The music cue after each of `count` applications. */
	std::vector<uint8> cues(AmbientRoom &room, int count) {
		// Each update passes 250 ms, the looping profile's period, and records the music cue it
		// leaves.
		std::vector<uint8> out;
		for (int i = 0; i < count; i++) {
			room.updateAmbientAudioAndMusicCues(250);
			out.push_back(engine->gameplayState().ambientMusicCue);
		}
		return out;
	}
	TestSupport::WarningCapture warnings;
};

TEST(AmbientProfiles, BuildersFillTheirFields) {
	const AmbientAudioProfile looping = createLoopingAmbientAudioProfile(70);
	EXPECT_EQ(looping.periodMs, 250u);
	EXPECT_EQ(looping.loopingSample, 11);
	EXPECT_EQ(looping.soundVolume, 70);
	EXPECT_EQ(looping.fixedMusicCue, 15);
	EXPECT_EQ(looping.firstRandomMusicCue, 12);
	EXPECT_EQ(looping.randomMusicCueCount, 3);
	const AmbientAudioProfile mine = createMineAmbientAudioProfile(4, 2, 9);
	EXPECT_EQ(mine.soundMode, AmbientAudioProfile::kRandomSounds);
	EXPECT_EQ(mine.firstRandomSample, 13);
	EXPECT_EQ(mine.randomSampleCount, 8);
	EXPECT_EQ(mine.randomSampleChance, 25);
	ASSERT_EQ(mine.sampleVolumeCount, 8);
	// Volumes are indexed from sample 13, the first random sample: sample 16 gets 2 and sample 20
	// gets 100.
	EXPECT_EQ(mine.sampleVolumes[16 - 13], 2);
	EXPECT_EQ(mine.sampleVolumes[20 - 13], 100);
	EXPECT_EQ(mine.musicCueVolume, 100);
	EXPECT_EQ(mine.randomMusicChance, 9);
}

TEST_F(RoomAmbientTest, FixedCueAlternatesWithRandomOnes) {
	makeEngine(VelmoraTest::fullGame());
	AmbientRoom room(engine.get());
	const std::vector<uint8> seen = cues(room, 12);
	// Even updates set the fixed cue 15, and odd ones set a random cue from 12 to 14.
	for (size_t i = 0; i < seen.size(); i++) {
		if (i % 2 == 0) {
			EXPECT_EQ(seen[i], 15);
		} else {
			EXPECT_GE(seen[i], 12);
			EXPECT_LE(seen[i], 14);
			if (i >= 3) {
				EXPECT_NE(seen[i], seen[i - 2]) << "never the same random cue twice in a row";
			}
		}
	}
}

TEST_F(RoomAmbientTest, PeriodAppliesOncePerCall) {
	makeEngine(VelmoraTest::fullGame());
	AmbientRoom room(engine.get());
	// 100 ms is below the 250 ms period, so nothing applies yet.
	room.updateAmbientAudioAndMusicCues(100);
	EXPECT_EQ(engine->gameplayState().ambientMusicCue, 0);
	room.updateAmbientAudioAndMusicCues(900);
	EXPECT_EQ(engine->gameplayState().ambientMusicCue, 15) << "one application, however long the time";
	room.updateAmbientAudioAndMusicCues(249);
	EXPECT_EQ(engine->gameplayState().ambientMusicCue, 15) << "1000 ms kept nothing over";

	// A period of 0 turns the updates off whatever time is passed.
	room.profile.periodMs = 0;
	engine->gameplayState().ambientMusicCue = 0;
	room.updateAmbientAudioAndMusicCues(5000);
	EXPECT_EQ(engine->gameplayState().ambientMusicCue, 0);
}

TEST_F(RoomAmbientTest, RandomCuesStayInTheirRange) {
	makeEngine(VelmoraTest::fullGame());
	AmbientRoom room(engine.get());
	room.profile = createRandomAmbientAudioProfile(30, 1, 50, 1, 20, 4, 60, 1);
	std::set<uint8> seen;
	// Over 40 updates the cues must stay within 20 to 23 and take more than one value.
	for (uint8 cue : cues(room, 40)) {
		EXPECT_GE(cue, 20);
		EXPECT_LE(cue, 23);
		seen.insert(cue);
	}
	EXPECT_GT(seen.size(), 1u);
	EXPECT_EQ(room.ambientSoundCue(), 30) << "a range of one sample";
}

TEST_F(RoomAmbientTest, SingleRandomCueDoesNotHang) {
	makeEngine(VelmoraTest::fullGame());
	AmbientRoom room(engine.get());
	room.profile = createRandomAmbientAudioProfile(0, 0, 0, 0, 7, 1, 60, 1);
	// With one cue in the range and that cue already set, the draw must still end, and it leaves
	// 7.
	engine->gameplayState().ambientMusicCue = 7;
	EXPECT_EQ(cues(room, 3), (std::vector<uint8>{7, 7, 7}));
	room.profile = createLoopingAmbientAudioProfile(100);
	// With one random cue, the looping profile alternates 15 and 12.
	room.profile.randomMusicCueCount = 1;
	EXPECT_EQ(cues(room, 4), (std::vector<uint8>{15, 12, 15, 12}));
}

TEST_F(RoomAmbientTest, OnlyThreeAmbientChannels) {
	makeEngine(VelmoraTest::fullGame());
	AmbientRoom room(engine.get());
	warnings.clear();
	// Channel 3 is past the three channels, so nothing starts and nothing warns. Channel 2 tries
	// the sample and warns because no sound archive exists.
	room.ensureAmbientSoundCuePlaying(3, 5, 100);
	EXPECT_TRUE(warnings.empty()) << "nothing tried on a fourth channel";
	room.ensureAmbientSoundCuePlaying(2, 5, 100);
	EXPECT_FALSE(warnings.empty()) << "the third channel tries the sample";
}

} // namespace
