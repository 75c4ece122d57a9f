/*
 * Scene9050's opening and interlude are exercised over archives built in memory: its pure position
 * and pan tables, the RESOURCE.I06 animation loop driven by scripted Space and Escape keys, the
 * timing of the gesture hold against RESOURCE.M09 cues, the palette flash, and failures from
 * missing chunks. The tests also check how RESOURCE.I05 splits into clip segments, and that a full
 * play writes state 9120 unless Escape cuts it short. SetUp writes a six-chunk RESOURCE.I06 before
 * every test. Cases that loop call TearDown and SetUp so that each case gets a fresh engine and
 * folder.
 */
#include "image_fixture.h"
#include "presentation_fixture.h"
#include "sound_fixture.h"

#include "scenes/scene9050.h"
#include "support/warning_capture.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;
using TestSupport::WarningCapture;

namespace {

// Chunk 0 is 768 bytes of 20, which the flash test reads back as the palette at 3 bytes a colour;
// chunks 2 to 5 are two pixel strips and two block lists.
ChunkArchiveBuilder openingArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(768, 20));
	archive.chunk(1, filled(4096, 5));
	archive.chunk(2, ImageFixtures::pixelStrip(31, 100, 100, 60));
	archive.chunk(3, ImageFixtures::pixelStrip(31, 200, 100, 61));
	archive.chunk(4, ImageFixtures::blockList({{10, 10, filled(4, 62)}}));
	archive.chunk(5, ImageFixtures::blockList({{20, 20, filled(4, 63)}}));
	return archive;
}

class Scene9050Test : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.I06", openingArchive().build());
	}
};

// Cases sit on both sides of each run edge; for example, 159 is still frame 15 and 160 already
// frame 16.
TEST(Scene9050Tables, PositionStripFollowsItsRuns) {
	struct Case {
		uint32 position;
		uint8 frame;
	};
	const Case cases[] = {{0, 15},   {159, 15}, {160, 16}, {174, 23}, {190, 23}, {192, 22}, {206, 15},
	                      {256, 14}, {284, 0},  {286, 0},  {324, 1},  {352, 15}, {388, 16}, {416, 30},
	                      {452, 29}, {548, 14}, {562, 7},  {580, 8},  {594, 15}, {639, 15}};
	for (const Case &c : cases)
		EXPECT_EQ(c.frame, Scene9050::positionStripFrame(c.position)) << c.position;
}

// The delta is 0 up to 159, -4 from 160 to 191, 0 again from 192, +4 across 256 to 319, -4 across
// 384 to 447, and +4 across 544 to 575.
TEST(Scene9050Tables, PanSteps) {
	const int expected[][2] = {{159, 0}, {160, -4}, {191, -4}, {192, 0}, {256, 4}, {319, 4},
	                           {384, -4}, {447, -4}, {544, 4}, {575, 4}, {576, 0}};
	for (const auto &e : expected)
		EXPECT_EQ(e[1], Scene9050::panDelta(e[0])) << e[0];
}

// Space at 500 ms ends the loop at once: the opening lands at position 383, scroll 320 and cue 12,
// the interlude at 511, 64 and 255. Both land on frame 15 with the overlay hidden, no more than 20
// ms after the key.
TEST_F(Scene9050Test, SpaceJumpsTheOpeningOrAnInterludeToItsEnd) {
	struct Case {
		const char *name;
		bool interlude;
		uint16 position;
		uint16 scroll;
		uint8 cue;
	};
	const Case cases[] = {
	    {"opening", false, 383, 320, 12},
	    {"interlude", true, 511, 64, 255},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		script("500 key SPACE");
		Scene9050 scene(engine.get());
		ASSERT_TRUE(scene.loadResourceI06Assets());
		if (c.interlude)
			scene.initializeResourceI06Interlude();
		else
			scene.initializeResourceI06AnimatedPresentation();
		// The loop returns false when it ran to its end, and true when Escape stopped it.
		EXPECT_FALSE(scene.runResourceI06AnimationLoop(c.interlude, false));
		EXPECT_EQ(c.position, scene.position());
		EXPECT_EQ(c.scroll, scene.scroll());
		EXPECT_EQ(15, scene.positionFrame());
		EXPECT_FALSE(scene.overlayVisible());
		EXPECT_EQ(c.cue, scene.musicCue());
		EXPECT_LE(millis(), 520u);
	}
}

TEST_F(Scene9050Test, EscapeEndsTheLoopWithoutItsEndState) {
	script("500 key ESCAPE");
	Scene9050 scene(engine.get());
	ASSERT_TRUE(scene.loadResourceI06Assets());
	scene.initializeResourceI06AnimatedPresentation();
	// Escape stops the loop before position 383 and leaves animationDone false, so none of the end
	// state is written.
	EXPECT_TRUE(scene.runResourceI06AnimationLoop(false, false));
	EXPECT_LT(scene.position(), 383);
	EXPECT_FALSE(scene.animationDone());
}

// Without the music archive neither gesture cue can play: the hold counts
// on as if the cues had ended, and the opening reaches its end by itself.
TEST_F(Scene9050Test, OpeningEndsWhenTheGestureCuesCannotPlay) {
	Scene9050 scene(engine.get());
	ASSERT_TRUE(scene.loadResourceI06Assets());
	scene.initializeResourceI06AnimatedPresentation();
	EXPECT_FALSE(scene.runResourceI06AnimationLoop(false, false));
	EXPECT_TRUE(scene.animationDone());
	EXPECT_EQ(383, scene.position());
	// No key is scripted, so the 30-second bound shows the opening ends without input.
	EXPECT_LT(millis(), 30000u);
}

// After the gesture the hold counts only while the second cue plays: a cue
// that ends early is started again, and the steps that start it do not count,
// so the figure holds its pose longer than with a cue that outlasts the hold.
TEST_F(Scene9050Test, TheHoldStartsAShortSecondCueAgain) {
	// Each call rebuilds the fixture with a cue 11 of 2205 bytes, about 100 ms, and a cue 12
	// lasting holdCueMillis, then returns how long the opening took.
	auto openingMillis = [&](uint32 holdCueMillis) {
		TearDown();
		SetUp();
		// Signed 16-bit samples at 11,025 Hz: 22 bytes a millisecond, near enough.
		folder->write("RESOURCE.M09", OffsetTableBuilder(100)
		                                  .body(11, filled(2205, 16))
		                                  .body(12, filled(22 * holdCueMillis, 16))
		                                  .build());
		Scene9050 scene(engine.get());
		EXPECT_TRUE(scene.loadResourceI06Assets());
		scene.initializeResourceI06AnimatedPresentation();
		const uint32 start = millis();
		EXPECT_FALSE(scene.runResourceI06AnimationLoop(false, false));
		EXPECT_EQ(383, scene.position());
		EXPECT_EQ(12, scene.musicCue());
		return millis() - start;
	};
	const uint32 withLongCue = openingMillis(3000);
	const uint32 withShortCue = openingMillis(100);
	// About 20 more steps of 75 ms, one for each start of the short cue.
	EXPECT_GE(withShortCue, withLongCue + 1000) << withLongCue;
}

TEST_F(Scene9050Test, FlashBrightensOnlyColours1To147) {
	Scene9050 scene(engine.get());
	ASSERT_TRUE(scene.loadResourceI06Assets());
	scene.initializeResourceI06AnimatedPresentation();
	// The first flash begins on the 96th step of 50 ms; its eighth step is the brightest.
	for (int step = 0; step < 103; step++)
		scene.advanceResourceI06Timers(50);
	// Bytes 0 to 2 are colour 0 and keep 20. Byte 3 starts colour 1 and byte 443 ends colour 147,
	// both raised to 28. Byte 444 starts colour 148 and keeps 20.
	EXPECT_EQ(20, scene.palette()[0]);
	EXPECT_EQ(28, scene.palette()[3]);
	EXPECT_EQ(28, scene.palette()[443]);
	EXPECT_EQ(20, scene.palette()[444]);
}

TEST_F(Scene9050Test, MissingChunksFailThePlay) {
	struct Case {
		const char *name;
		bool dropOpeningChunk;
	};
	const Case cases[] = {{"opening chunk 5 missing", true}, {"no clip archive", false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		if (c.dropOpeningChunk) {
			ChunkArchiveBuilder broken;
			for (uint32 chunk = 0; chunk < 5; chunk++)
				broken.chunk(chunk, filled(768, 1));
			folder->write("RESOURCE.I06", broken.build());
		}
		script("100 key SPACE");
		WarningCapture warnings;
		Scene9050 scene(engine.get());
		EXPECT_FALSE(scene.play());
		EXPECT_NE(9120, engine->gameplayState().gameplayState);
	}
}

TEST_F(Scene9050Test, SegmentLayoutFollowsChunk35) {
	WarningCapture warnings;
	Scene9050 scene(engine.get());
	EXPECT_FALSE(scene.loadResourceI05ClipSegment(0));
	ChunkArchiveBuilder five;
	// Every fifth chunk is a large one and the rest are 768 bytes, so the test expects 5 chunks a
	// segment; segment 7 loads and segment 8 does not.
	for (uint32 chunk = 0; chunk < 35; chunk++)
		five.chunk(chunk, chunk % 5 == 0 ? filled(491520, 3) : filled(768, 4));
	folder->write("RESOURCE.I05", five.build());
	EXPECT_TRUE(scene.loadResourceI05ClipSegment(7));
	EXPECT_EQ(5, scene.chunksPerSegment());
	EXPECT_FALSE(scene.loadResourceI05ClipSegment(8));
}

} // namespace

namespace {

// RESOURCE.I05 gets 40 chunks in a repeating six-chunk pattern: one large chunk, two 768-byte
// chunks, a 16-byte chunk and two pixel strips. RESOURCE.I07 and RESOURCE.I08 each get a large
// chunk, a 768-byte chunk and a pixel strip.
void writeStageArchives(GameFolder &folder) {
	ChunkArchiveBuilder segments;
	for (uint32 chunk = 0; chunk < 40; chunk++) {
		switch (chunk % 6) {
		case 0:
			segments.chunk(chunk, filled(491520, 3));
			break;
		case 1:
		case 2:
			segments.chunk(chunk, filled(768, 4));
			break;
		case 3:
			segments.chunk(chunk, filled(16, 0));
			break;
		default:
			segments.chunk(chunk, ImageFixtures::pixelStrip(10, 50, 50, 70));
			break;
		}
	}
	folder.write("RESOURCE.I05", segments.build());
	for (const char *name : {"RESOURCE.I07", "RESOURCE.I08"}) {
		ChunkArchiveBuilder picture;
		picture.chunk(0, filled(491520, 8));
		picture.chunk(1, filled(768, 9));
		picture.chunk(2, ImageFixtures::pixelStrip(21, 60, 60, 71));
		folder.write(name, picture.build());
	}
}

TEST_F(Scene9050Test, AFullRunWritesTheNextStateAndEscapeDoesNot) {
	struct Case {
		const char *name;
		const char *input;
		bool writesState;
	};
	const Case cases[] = {{"no input", "", true}, {"escape in the first clip", "27000 key ESCAPE", false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		writeStageArchives(*folder);
		script(c.input);
		// The state starts at 0, so a 9120 afterwards can only come from this play.
		engine->gameplayState().gameplayState = 0;
		Scene9050 scene(engine.get());
		EXPECT_TRUE(scene.play());
		EXPECT_EQ(c.writesState, engine->gameplayState().gameplayState == 9120);
		// Byte 3 * 8 is the first byte of colour 8; both runs leave it at 0 and stop the loop
		// bank, whether or not the state is written.
		EXPECT_EQ(0, system->getPresentedPalette()[3 * 8]);
		EXPECT_FALSE(scene.loopBank().isPlaying());
	}
}

} // namespace
