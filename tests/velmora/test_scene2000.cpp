/*
 * Tests the chapter-two title card: a built archive supplies the background, palette, a twinkle
 * strip, an overlay block and a clip, and the card plays them and hands over to state 2030 unless
 * a quit keeps 2000. SetUp writes the archive before each test, and a keyed script can cut the
 * card short at several points, each checked against whether the overlay and the clip have drawn
 * yet. Separate tests pin the clip's step-to-frame schedule, the twinkle phases and how palette
 * size decides colour 255.
 */
#include "cut_scene_fixtures.h"
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "scenes/scene2000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

const uint8 kBackground = 3;
const uint8 kOverlayColour = 77;
const uint8 kTwinkleColour = 90;

/** RESOURCE.B00: twinkle strip at (300, 200) on, overlay at row 100, a clip writing pixel (0, 0). */
ChunkArchiveBuilder cardArchive(uint32 paletteBytes = 768) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	// The palette is filled with 40, so any entry the card does not rewrite reads 40; a 767-byte
	// palette is one byte short of 256 full colours.
	archive.chunk(1, filled(paletteBytes, 40));
	archive.chunk(2, ImageFixtures::pixelStrip(30, 300, 200, kTwinkleColour));
	archive.chunk(3, ImageFixtures::blockList({{100, 100, filled(20, kOverlayColour)}}));
	archive.chunk(4, CutSceneFixtures::emptyClip(129));
	return archive;
}

// Each test starts from a fresh presentation with the card archive written and the state at 2000.
class ChapterTwoCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.B00", cardArchive().build());
		state().gameplayState = 2000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// The scene buffer is read row by row with a stride of 1024, so (105, 100) is index 100 * 1024
	// + 105.
	static byte pixel(Scene2000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

// A full run moves to state 2030 in chapter 2 with ambient cue 11 and ends with music and sound
// stopped.
TEST_F(ChapterTwoCardTest, PlaysItsClipAndHandsOverToTheMerchants) {
	Scene2000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(2030, state().gameplayState);
	EXPECT_EQ(2, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	// The clip steps every 75 ms on the card's own beat (the first at 5025 ms),
	// reaches step 160 at 16950 ms and the card ends at second 17, between a
	// fade-in and a fade-out of 420 ms each.
	EXPECT_GE(millis(), 17000u + 840u);
	// 17000 ms of card plus two 420 ms fades is 17840 ms; the upper bound allows 40 ms of slack.
	EXPECT_LE(millis(), 17000u + 840u + 40u);
	EXPECT_EQ(Scene2000::kLastClipStep, scene.clipScheduleIndex());
	EXPECT_EQ(128, pixel(scene, 0, 0)); // the clip's last frame, applied after the top rows were restored
	EXPECT_EQ(kOverlayColour, pixel(scene, 105, 100));
	EXPECT_FALSE(scene.music().isPlaying());
	EXPECT_FALSE(scene.soundPlayer().isPlaying());
}

TEST_F(ChapterTwoCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool overlayDrawn;
		bool clipStarted;
		uint16 state;
	};
	// Quit keeps state 2000, while space in each case still hands over to 2030. At 2420 ms the
	// overlay is not yet drawn, at 5400 ms it is but no clip step has run, and at 6000 ms the clip
	// has begun.
	const Case cases[] = {
	    {"space at second 2", "2420 key SPACE", false, false, 2030},
	    {"space just before the clip", "5400 key SPACE", true, false, 2030},
	    {"space once the clip runs", "6000 key SPACE", true, true, 2030},
	    {"quit", "3000 quit", false, false, 2000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown and SetUp give each case its own engine, archive and clock before its input
		// script.
		TearDown();
		SetUp();
		script(c.input);
		Scene2000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.overlayDrawn, pixel(scene, 105, 100) == kOverlayColour);
		EXPECT_EQ(c.clipStarted, scene.clipScheduleIndex() > 0);
		// Clip frame 0 paints pixel (0, 0) with colour 0 from step 1 on.
		EXPECT_EQ(c.clipStarted, pixel(scene, 0, 0) != kBackground);
		EXPECT_FALSE(scene.soundPlayer().isPlaying());
	}
}

TEST_F(ChapterTwoCardTest, ScheduleHoldsFramesBetweenItsRuns) {
	// Each pair is a step and the frame shown: the frame is one behind the step at first, holds 29
	// from step 30 to 35 and 82 from 88 to 114, then stays at 128 from step 160 on.
	const uint8 cases[][2] = {{0, 0},    {1, 0},    {2, 1},    {30, 29},   {31, 29},   {35, 29},  {36, 30},
	                          {88, 82},  {89, 82},  {114, 82}, {115, 83},  {160, 128}, {255, 128}};
	for (const auto &c : cases)
		EXPECT_EQ(c[1], scene2000ClipFrame(c[0])) << "step " << (int)c[0];
}

// Over 3000 steps every twinkle's phase stays within 0..4, moves by at most one per step and
// always drops to 3 right after reaching 4; at least one must reach 4.
TEST_F(ChapterTwoCardTest, TwinklesRiseToFourAndFallBack) {
	Scene2000 scene(engine.get());
	uint8 previous[Scene2000::kTwinkleCount] = {};
	bool sawBrightest = false;
	for (int step = 0; step < 3000; step++) {
		scene.stepTwinkles();
		for (uint8 i = 0; i < Scene2000::kTwinkleCount; i++) {
			const int phase = scene.twinklePhase(i), before = previous[i];
			ASSERT_LE(phase, 4);
			ASSERT_LE(std::abs(phase - before), 1) << "twinkle " << (int)i;
			if (before == 4) {
				ASSERT_EQ(3, phase);
			}
			sawBrightest |= phase == 4;
			previous[i] = (uint8)phase;
		}
	}
	EXPECT_TRUE(sawBrightest);
}

// Colour 255 occupies bytes 765..767; with all 768 bytes present its first two components become
// 0, while with 767 they keep the fill value 40, and byte 764 of colour 254 stays 40 either way.
TEST_F(ChapterTwoCardTest, ColourTwoFiftyFiveIsBlackOnlyInAFullPalette) {
	struct Case {
		uint32 paletteBytes;
		uint8 lastColour;
	};
	for (const Case &c : {Case{768, 0}, Case{767, 40}}) {
		SCOPED_TRACE(c.paletteBytes);
		folder->write("RESOURCE.B00", cardArchive(c.paletteBytes).build());
		Scene2000 scene(engine.get());
		ASSERT_TRUE(scene.load());
		const Common::Array<byte> &palette = scene.fadeTargetPalette();
		EXPECT_EQ(c.lastColour, palette[765]);
		EXPECT_EQ(c.lastColour, palette[766]);
		EXPECT_EQ(40, palette[764]);
	}
}

} // namespace
