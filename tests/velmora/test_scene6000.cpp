// Chapter 6's title card: the white colour, the image at second 3, the
// strip's steps with the held frame, the top rows at second 8, the end at
// second 10, and keys, quits and short palettes.

#include "cut_scene_fixtures.h"
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "chapter6/scene6000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// Chunk 0 fills the whole scene buffer with this value, so any pixel the image or strip left alone
// reads 3.
const uint8 kBackground = 3;
const uint8 kImageColour = 77;
const uint8 kStripColour = 100; ///< frame f is one pixel of colour 100 + f at (400, 200)

// The card archive holds four chunks. Chunk 0 is the background. Chunk 1 is a 768-byte palette of
// all 40s. Chunk 2 holds two 20-pixel image blocks at x 200, on rows 10 and 100. Chunk 3 is a
// strip of kStripFrames frames, each a single pixel.
ChunkArchiveBuilder cardArchive() {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2,
	              ImageFixtures::blockList({{200, 10, filled(20, kImageColour)}, {200, 100, filled(20, kImageColour)}}));
	std::vector<ImageFixtures::StripFrame> frames;
	for (uint16 f = 0; f < Scene6000::kStripFrames; f++)
		frames.push_back(ImageFixtures::StripFrame{400, 1, 200, 200, {{400, 200, {(byte)(kStripColour + f)}}}});
	archive.chunk(3, ImageFixtures::stripSprite(frames));
	return archive;
}

// Each test gets the card archive as RESOURCE.F00 and gameplay state 6000.
class ChapterSixCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		folder->write("RESOURCE.F00", cardArchive().build());
		state().gameplayState = 6000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// The scene buffer is 1024 bytes wide.
	static byte pixel(Scene6000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

// A full run ends in state 6010, with chapter 6 and music cue 11 set. The last strip frame stays
// drawn (colour 100 + 42). Row 100 keeps the image, but row 10 is background again. Palette entry
// 255 becomes 63, 40, 63, while entry 254 keeps 40.
TEST_F(ChapterSixCardTest, PlaysItsStripAndHandsOverToTheStudio) {
	Scene6000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(6010, state().gameplayState);
	EXPECT_EQ(6, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	// The last step comes at about 9.3 s and the card ends at second 10, between
	// a fade-in and a fade-out of 420 ms each.
	EXPECT_GE(millis(), 10000u + 840u);
	EXPECT_LE(millis(), 10000u + 840u + 40u);
	EXPECT_EQ(Scene6000::kLastStep, scene.titleAnimationStep());
	EXPECT_EQ(kStripColour + 42, pixel(scene, 400, 200)) << "the last frame stays drawn";
	EXPECT_EQ(kImageColour, pixel(scene, 205, 100));
	EXPECT_EQ(kBackground, pixel(scene, 205, 10)) << "the top rows came back at second 8";
	const Common::Array<byte> &palette = scene.fadeTargetPalette();
	ASSERT_EQ(palette.size(), 768u);
	EXPECT_EQ(63, palette[765]);
	EXPECT_EQ(63, palette[767]);
	EXPECT_EQ(40, palette[762]);
	EXPECT_FALSE(scene.music().isPlaying());
}

// A space at 2.42 s, before the image at 3 s, ends the card with no image. Escape at 5 s comes
// after the image but before any strip step. A space at 6.5 s comes after steps began. All three
// still hand over to 6010. A quit at 3 s keeps state 6000 with no image drawn.
TEST_F(ChapterSixCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool imageDrawn;
		bool animated;
		uint16 state;
	};
	const Case cases[] = {
	    {"space at second 2", "2420 key SPACE", false, false, 6010},
	    {"escape before the strip", "5000 key ESCAPE", true, false, 6010},
	    {"space during the strip", "6500 key SPACE", true, true, 6010},
	    {"quit", "3000 quit", false, false, 6000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown and SetUp give each case a clean engine and folder.
		TearDown();
		SetUp();
		script(c.input);
		Scene6000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.imageDrawn, pixel(scene, 205, 100) == kImageColour);
		EXPECT_EQ(c.animated, scene.titleAnimationStep() > 0);
	}
}

TEST_F(ChapterSixCardTest, TheStripHoldsItsEleventhFrame) {
	// Steps 0 to 10 show their own frame. Steps 11 to 26 hold frame 10. From step 27 the frame is
	// the step minus 16, so 58 gives 42. Any later step stays on 42.
	const uint8 cases[][2] = {{0, 0}, {1, 1}, {9, 9}, {10, 10}, {26, 10}, {27, 11}, {58, 42}, {59, 42}, {255, 42}};
	for (const auto &c : cases)
		EXPECT_EQ(c[1], scene6000StripFrame(c[0])) << "step " << (int)c[0];
}

/** The card with its palette open to the test. */
class PaletteProbe : public Scene6000 {
public:
	using Scene6000::Scene6000;
	// Exposes the fade target so tests can replace or inspect it.
	Common::Array<byte> &palette() { return _fadeTargetPalette; }
};

// A 767-byte palette lacks a full entry 255. After adjustPaletteAfterLoad() every byte must still
// be 40, so nothing was whitened.
TEST_F(ChapterSixCardTest, AShortPaletteKeepsItsLastEntry) {
	PaletteProbe scene(engine.get());
	scene.palette() = Common::Array<byte>(767, 40);
	scene.adjustPaletteAfterLoad();
	for (byte b : scene.palette())
		ASSERT_EQ(b, 40);
}

// Byte 597 is the red byte of entry 199, the last entry the 600-byte chunk fills.
TEST_F(ChapterSixCardTest, AShortPaletteChunkIsNotWhitenedAfterPadding) {
	// The loader pads the 600 bytes with black; entry 255 stays black.
	ChunkArchiveBuilder archive = cardArchive();
	archive.chunk(1, filled(600, 40));
	folder->write("RESOURCE.F00", archive.build());
	script("1000 key ESCAPE");
	PaletteProbe scene(engine.get());
	ASSERT_TRUE(scene.play());
	ASSERT_EQ(scene.palette().size(), 768u);
	EXPECT_EQ(0, scene.palette()[765]);
	EXPECT_EQ(0, scene.palette()[766]);
	EXPECT_EQ(0, scene.palette()[767]);
	EXPECT_EQ(40, scene.palette()[597]);
}

// A leave requested before play() makes it return at once: state 4321 stays and no strip step
// runs.
TEST_F(ChapterSixCardTest, AGameLoadedDuringTheCardKeepsItsState) {
	state().gameplayState = 4321;
	engine->requestLeaveCurrentFlow();
	Scene6000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(4321, state().gameplayState);
	EXPECT_EQ(0, scene.titleAnimationStep());
}

// Chunk 3, the strip, is absent, so play() fails and state 6000 stays.
TEST_F(ChapterSixCardTest, AMissingStripRefusesTheCard) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2, filled(16, 0));
	folder->write("RESOURCE.F00", archive.build());
	Scene6000 scene(engine.get());
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(6000, state().gameplayState);
}

} // namespace
