/*
 * Tests Scene9000, which plays four animations from RESOURCE.I00 while cue 13 of RESOURCE.M09
 * plays, then waits for the music to end. PresentationFixture supplies the fake clock, the
 * scripted input and the game folder. introArchive builds four palette/strip chunk pairs, and
 * introMusic sizes the cue by its length. The tests check end times, that the music has stopped,
 * the final buffer and palette, and whether damaged archives fail before the music starts.
 */
#include "image_fixture.h"
#include "presentation_fixture.h"
#include "sound_fixture.h"

#include "scenes/scene9000.h"
#include "support/warning_capture.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// One animation: 22 grow steps of 50 ms, 4 s held, 22 shrink steps.
const uint32 kAnimationMillis = 22 * 50 + 4000 + 22 * 50;

// Chunks 0, 2, 4 and 6 are 768-byte palettes filled with 20 + pair; chunks 1, 3, 5 and 7 are the
// strips.
ChunkArchiveBuilder introArchive() {
	ChunkArchiveBuilder archive;
	for (uint32 pair = 0; pair < 4; pair++) {
		archive.chunk(2 * pair, filled(768, (byte)(20 + pair)));
		archive.chunk(2 * pair + 1, ImageFixtures::pixelStrip(21, 300, (uint16)(100 + pair), 40));
	}
	return archive;
}

/** Cue 13 of RESOURCE.M09, `ms` long. */
Bytes introMusic(uint32 ms) {
	// 11025 samples per second at 2 bytes each. For example, 30000 ms gives 330750 samples, or
	// 661500 bytes.
	return OffsetTableBuilder(100).body(13, filled(ms * 11025 / 1000 * 2, 0)).build();
}

class Scene9000Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I00", introArchive().build());
	}
};

TEST_F(Scene9000Test, FourAnimationsThenTheMusicsEnd) {
	folder->write("RESOURCE.M09", introMusic(30000));
	Scene9000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	// About 25 s of animation, then the wait for the 30-s cue.
	EXPECT_GE(millis(), 30000u);
	EXPECT_LE(millis(), 30100u);
	EXPECT_FALSE(scene.music().isPlaying());
	// Each animation shrank back to its first frame.
	EXPECT_EQ(40, *scene.sceneBuffer()[103 * 1024 + 300]);
	EXPECT_EQ(0, system->getPresentedPalette()[3 * 100]);
}

TEST_F(Scene9000Test, KeysSkipOneAnimationOrTheScene) {
	struct Case {
		const char *name;
		const char *input;
		uint32 endsAt;
	};
	const Case cases[] = {
	    // The first animation is cut; the other three play; no wait for the music.
	    {"space in the first", "500 key SPACE", 500 + 3 * kAnimationMillis},
	    {"space in the fourth", "19500 key SPACE", 19500},
	    {"escape in the second hold", "7800 key ESCAPE", 7800},
	    {"quit", "7800 quit", 7800},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Rebuilds the fixture so that each case's clock, folder and script start fresh.
		TearDown();
		SetUp();
		// A 60 s cue is longer than every case, so an end time before it shows that the scene did
		// not wait for the music.
		folder->write("RESOURCE.M09", introMusic(60000));
		script(c.input);
		Scene9000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_GE(millis(), c.endsAt);
		EXPECT_LE(millis(), c.endsAt + 60);
		EXPECT_FALSE(scene.music().isPlaying());
		const byte *palette = system->getPresentedPalette();
		EXPECT_EQ(0, palette[0]);
		EXPECT_EQ(0, palette[3 * 200]);
	}
}

TEST_F(Scene9000Test, DamagedArchivesFailBeforeOrWithoutMusic) {
	struct Case {
		const char *name;
		Bytes archive;
		bool musicStarted;
	};
	const Case cases[] = {
	    {"no chunk 5", introArchive().rawEntry(5, 0, 0).build(), false},
	    {"palette too long", introArchive().chunk(4, filled(769, 1)).build(), true},
	    {"no archive", Bytes(), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.archive.empty())
			folder->remove("RESOURCE.I00");
		else
			folder->write("RESOURCE.I00", c.archive);
		TestSupport::WarningCapture warnings;
		Scene9000 scene(engine.get());
		EXPECT_FALSE(scene.play());
		// A warning naming RESOURCE.M09 is taken as the sign that the music had started.
		EXPECT_EQ(c.musicStarted, warnings.saw("RESOURCE.M09")) << warnings.all();
		EXPECT_FALSE(scene.music().isPlaying());
	}
}

} // namespace
