/*
 * Checks the chapter-four card scene built from a fabricated RESOURCE.D00 archive. The fixture
 * writes that archive and sets gameplay state 4000 before every test. The tests then play a
 * Scene4000 and inspect the handed-over state, the elapsed clock, pixels of the scene buffer and
 * the sound players. Scripted keys and a quit cut the card short at chosen moments. Further cases
 * cover a missing chunk, the mapping from clip steps to clip frames and how variation samples are
 * drawn.
 */
#include "cut_scene_fixtures.h"
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "chapter4/scene4000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// Chunk 0 is filled with this colour, so a pixel that still holds it was never drawn over.
const uint8 kBackground = 3;
// The block-list image uses this colour, so finding it at (205, 100) shows the image was drawn.
const uint8 kImageColour = 77;

/** RESOURCE.D00: a block-list image at row 100, an unused chunk 3, a clip writing pixel (0, 0). */
ChunkArchiveBuilder cardArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	// One entry at x 200, row 100, 20 pixels wide, so columns 200 to 219 of that row take the
	// image colour.
	archive.chunk(2, ImageFixtures::blockList({{200, 100, filled(20, kImageColour)}}));
	archive.chunk(3, filled(16, 0));
	// The clip has kClipFrames frames and writes its frame index at pixel (0, 0).
	archive.chunk(4, CutSceneFixtures::emptyClip(Scene4000::kClipFrames));
	return archive;
}

class ChapterFourCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.D00", cardArchive().build());
		// Play starts from state 4000; a finished card moves it to 4010.
		state().gameplayState = 4000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// The scene buffer is read with a stride of 1024 bytes per row, so (205, 100) is byte 100 *
	// 1024 + 205 = 102605.
	static byte pixel(Scene4000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

TEST_F(ChapterFourCardTest, PlaysItsClipAndHandsOverToTheFirstRoom) {
	Scene4000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(4010, state().gameplayState);
	EXPECT_EQ(4, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	// The clip's first step comes at 6010 ms and its 197th at 6010 + 196 * 55 =
	// 16790 ms; the card ends at second 17, between a fade-in and a fade-out
	// of 420 ms each.
	EXPECT_GE(millis(), 17000u + 840u);
	// The 40 ms above the expected end is the slack allowed for the last tick.
	EXPECT_LE(millis(), 17000u + 840u + 40u);
	EXPECT_EQ(Scene4000::kLastClipStep, scene.clipStep());
	// Pixel (0, 0) carries the index of the last applied frame, which is kClipFrames - 1 once the
	// whole clip has run.
	EXPECT_EQ(Scene4000::kClipFrames - 1, pixel(scene, 0, 0)); // applied after the top rows were restored
	EXPECT_EQ(kImageColour, pixel(scene, 205, 100));
	EXPECT_FALSE(scene.music().isPlaying());
	EXPECT_FALSE(scene.loopPlayer().isPlaying());
	EXPECT_FALSE(scene.variationPlayer().isPlaying());
	EXPECT_FALSE(scene.accentPlayer().isPlaying());
}

TEST_F(ChapterFourCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool imageDrawn;
		bool accents;
		bool clipStarted;
		uint16 state;
	};
	// Times are in milliseconds from the start. A key hands over to 4010 wherever it lands, while
	// the quit leaves 4000. The flags show how far the card got: the image is in place by 4900 ms,
	// the accents by 6400 ms and the clip by 7000 ms.
	const Case cases[] = {
	    {"space at second 2", "2420 key SPACE", false, false, false, 4010},
	    {"space before the accents", "4900 key SPACE", true, false, false, 4010},
	    {"space just before the clip", "6400 key SPACE", true, true, false, 4010},
	    {"escape once the clip runs", "7000 key ESCAPE", true, true, true, 4010},
	    {"quit", "3000 quit", false, false, false, 4000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Tearing down and setting up again gives every case a fresh engine, archive and state
		// 4000.
		TearDown();
		SetUp();
		script(c.input);
		Scene4000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.imageDrawn, pixel(scene, 205, 100) == kImageColour);
		EXPECT_EQ(c.accents, scene.accentsEnabled());
		if (!c.accents) {
			// Accents that were never enabled leave the last accent sample at 255.
			EXPECT_EQ(255, scene.lastAccentSample());
		}
		EXPECT_EQ(c.clipStarted, scene.clipStep() > 0);
		// Pixel (0, 0) keeps the background until the clip's first step writes its frame index
		// there.
		EXPECT_EQ(c.clipStarted, pixel(scene, 0, 0) != kBackground);
		EXPECT_FALSE(scene.loopPlayer().isPlaying());
		EXPECT_FALSE(scene.accentPlayer().isPlaying());
	}
}

// The archive stops at chunk 2, so the image and clip chunks are missing. Play then returns false
// and the state stays 4000.
TEST_F(ChapterFourCardTest, MissingChunkRefusesTheCardAndKeepsTheState) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2, filled(16, 0));
	folder->write("RESOURCE.D00", archive.build());
	Scene4000 scene(engine.get());
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(4000, state().gameplayState);
}

TEST_F(ChapterFourCardTest, ClipHoldsFramesSixtyAndNinetySeven) {
	// Pairs of {step, frame}. Steps 60 to 62 all give frame 60, so that frame is held for three
	// steps, and step 63 then gives 61 (63 - 2). Frame 97 is held from step 99 through 122, after
	// which frames again rise one per step: step 123 gives 98 (123 - 25) and step 197 gives 172.
	// Steps past 197 stay at 172.
	const uint8 cases[][2] = {{0, 0},   {1, 1},   {60, 60},  {61, 60},  {62, 60},  {63, 61},  {99, 97},
	                          {100, 97}, {122, 97}, {123, 98}, {197, 172}, {198, 172}, {255, 172}};
	for (const auto &c : cases)
		EXPECT_EQ(c[1], scene4000ClipFrame(c[0])) << "step " << (int)c[0];
}

TEST_F(ChapterFourCardTest, VariationSamplesNeverRepeatInARow) {
	// Without the bank no sample sounds, so every call draws the next one.
	Scene4000 scene(engine.get());
	// Before any draw the last variation sample reads 255.
	EXPECT_EQ(255, scene.lastVariationSample());
	uint8 previous = scene.lastVariationSample();
	bool seen[3] = {};
	for (int i = 0; i < 300; i++) {
		scene.updateSoundCues();
		const uint8 sample = scene.lastVariationSample();
		ASSERT_GE(sample, 11);
		ASSERT_LE(sample, 13);
		// Each draw must differ from the draw before it.
		ASSERT_NE(previous, sample);
		// Samples lie in 11 to 13, so sample - 11 indexes the three seen slots.
		seen[sample - 11] = true;
		previous = sample;
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
	EXPECT_EQ(255, scene.lastAccentSample()); // no accent before they are enabled
}

} // namespace
