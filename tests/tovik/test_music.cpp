// Music cues: audio-CD tracks, and CMF songs with the sequencer's segments and delays.

#include "audio/cdaudio.h"

#include "sound/midi.h"
#include "support/warning_capture.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace TovikFixtures;

class TovikMusic : public EngineFixture {
protected:
	Tovik::TovikEngine &cmfGame(int edition) {
		TableFileBuilder game = standardGame(edition);
		// Each song: a note and its end some 50 ms later.
		for (int id : {302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 1275})
			game.resource(id, cmfSong({0x00, 0x90, (byte)(0x30 + id % 16), 0x64, 0x0A, 0xFF, 0x2F, 0x00}));
		writeGame(game, 10);
		Tovik::TovikEngine &e = makeEngine(edition, Tovik::kGameFlagAdlib);
		e.startUp();
		return e;
	}
	/** The resource whose song the engine holds now. */
	int playing(Tovik::TovikEngine &e) {
		for (int id : {302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 1275}) {
			const Tovik::ResourceEntry *r = e.findData(id);
			int size = 0;
			uint8 *data = e.loadData(id, nullptr, &size);
			const bool same = e._musicData && memcmp(data, e._musicData, size) == 0;
			free(data);
			if (same && r)
				return id;
		}
		return 0;
	}
	void runMillis(Tovik::TovikEngine &e, uint32 ms) {
		for (uint32 t = 0; t < ms; t += 10) {
			g_system->delayMillis(10);
			e.updateMusic();
		}
	}
};

TEST_F(TovikMusic, CdTracksFollowTheCue) {
	Tovik::TovikEngine &e = startEngine(0, Tovik::kGameFlagSpeech);
	TestSupport::WarningCapture warnings;
	e.playMusic(5, false);
	EXPECT_EQ(e._gameState.musicCue, 5);
	// The game folder has no track files: the host names the track it was asked for.
	EXPECT_TRUE(warnings.saw("no file for CD track 6")) << warnings.all();
	e._gameState.musicSegment = 3;
	e.playMusic(5, false);
	EXPECT_EQ(e._gameState.musicSegment, 3);
}

TEST_F(TovikMusic, FloppySegmentsOfCueTwoNeverRepeat) {
	Tovik::TovikEngine &e = cmfGame(3);
	e.playMusic(2, false);
	EXPECT_EQ(playing(e), 307);
	int last = 307;
	for (int i = 0; i < 4; i++) {
		for (int t = 0; t < 100 && playing(e) == last; t++)
			runMillis(e, 10);
		const int now = playing(e);
		EXPECT_NE(now, last);
		EXPECT_GE(now, 307);
		EXPECT_LE(now, 309);
		last = now;
	}
	e.playMusic(12, false);
	EXPECT_EQ(playing(e), 306);
	runMillis(e, 500);
	EXPECT_FALSE(e.midiPlayer()->isPlaying());
	EXPECT_EQ(playing(e), 306);
}

TEST_F(TovikMusic, CdEditionsDelayTheStart) {
	Tovik::TovikEngine &e = cmfGame(0);
	e.playMusic(3, false);
	EXPECT_EQ(e._musicDelayCounter, 0);
	EXPECT_FALSE(e.midiPlayer()->isPlaying());
	// Before the first song the music clock runs at 18.2 ticks a second:
	// the 51 ticks of the delay take some 2.8 s.
	runMillis(e, 2700);
	EXPECT_FALSE(e.midiPlayer()->isPlaying());
	runMillis(e, 200);
	EXPECT_EQ(playing(e), 311);
	// From then on ticks come 291 a second: the song ends and starts again 51 ticks later.
	runMillis(e, 400);
	EXPECT_EQ(playing(e), 311);
	e.playMusic(12, false);
	EXPECT_EQ(playing(e), 306);
	// Cue 14 is recorded but leaves the song alone.
	e.playMusic(14, false);
	EXPECT_EQ(e._gameState.musicCue, 14);
	EXPECT_EQ(playing(e), 306);
	// Cue 7 resumes at its saved segment when forced.
	e._gameState.musicCue = 7;
	e._gameState.musicSegment = 3;
	e.playMusic(7, true);
	runMillis(e, 200);
	EXPECT_EQ(playing(e), 315);
	// Its end arms the short gap, then the next segment.
	runMillis(e, 100);
	EXPECT_EQ(playing(e), 316);
}

TEST_F(TovikMusic, APauseProducesNoTicks) {
	Tovik::TovikEngine &e = cmfGame(0);
	e.playMusic(3, false);
	{
		PauseToken pause = e.pauseEngine();
		runMillis(e, 1000);
	}
	EXPECT_EQ(e._musicDelayCounter, 0);
}

} // namespace
