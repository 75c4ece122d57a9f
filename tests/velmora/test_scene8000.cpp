// Chapter 8's title card: its length and hand-over, the picture and the
// sprite that start at second 3, keys and quit, and the figure's gestures.

#include "image_fixture.h"
#include "presentation_fixture.h"

#include "chapter8/scene8000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// Each colour marks one source in the scene buffer: the background fill, the picture block, and
// the first image of each sprite strip, whose image f is drawn in colour + f.
const uint8 kBackground = 3;
const uint8 kPictureColour = 77;
const uint8 kMainColour = 100;
const uint8 kSecondColour = 140;
const uint16 kMainX = 500;
const uint16 kSecondX = 600;
const uint16 kSpriteY = 300;

/** A strip of `images` images, image f one pixel of colour `colour` + f at (x, kSpriteY). */
Bytes stripAtOnePoint(uint8 images, uint16 x, uint8 colour) {
	// Each frame of the strip is a single pixel at (x, kSpriteY), so the buffer pixel there shows
	// which image was drawn last.
	std::vector<ImageFixtures::StripFrame> frames;
	for (uint8 f = 0; f < images; f++)
		frames.push_back({x, 1, kSpriteY, kSpriteY, {{x, kSpriteY, {(byte)(colour + f)}}}});
	return ImageFixtures::stripSprite(frames);
}

class ChapterEightCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		ChunkArchiveBuilder archive;
		// Chunks 0 to 4 hold the background, a 768-byte palette of 256 RGB triples, the picture as
		// a 20-pixel block at (200, 100), the main strip of 24 images and the second strip of 42.
		archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
		archive.chunk(1, filled(768, 40));
		archive.chunk(2, ImageFixtures::blockList({{200, 100, filled(20, kPictureColour)}}));
		archive.chunk(3, stripAtOnePoint(24, kMainX, kMainColour));
		archive.chunk(4, stripAtOnePoint(42, kSecondX, kSecondColour));
		folder->write("RESOURCE.H00", archive.build());
		state().gameplayState = 8000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// The scene buffer is 1024 pixels wide, so pixel (x, y) is entry y * 1024 + x.
	static byte pixel(Scene8000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
};

TEST_F(ChapterEightCardTest, EndsTwoSecondsAfterTheSpriteAndHandsOverToTheFisherman) {
	Scene8000 scene(engine.get());
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(8010, state().gameplayState);
	EXPECT_EQ(8, state().chapterIndex);
	EXPECT_EQ(kOwnerVuv, state().inventoryOwner);
	EXPECT_EQ(11, state().ambientMusicCue);
	// The sprite starts at second 3 and shows its last image 42 steps of 60 ms
	// later; the count then jumps to 47 and the card ends at second 49, 7 s in.
	EXPECT_GE(millis(), 7000u + 840u);
	EXPECT_LE(millis(), 7010u + 840u + 40u);
	EXPECT_EQ(42, scene.secondSpriteFrame());
	EXPECT_EQ(49u, scene.elapsedSeconds());
	// Pixel (205, 100) lies inside the 20-pixel picture block that starts at x 200.
	EXPECT_EQ(kPictureColour, pixel(scene, 205, 100));
	// The second sprite ends on its 42nd image, colour 140 + 41.
	EXPECT_EQ(kSecondColour + 41, pixel(scene, kSecondX, kSpriteY));
	// The figure shows an image of its own strip, but not the last of its 24.
	EXPECT_GE(pixel(scene, kMainX, kSpriteY), kMainColour);
	EXPECT_NE(kMainColour + 23, pixel(scene, kMainX, kSpriteY));
	EXPECT_FALSE(scene.music().isPlaying());
	EXPECT_FALSE(scene.secondSpriteSoundPlayer().isPlaying());
}

TEST_F(ChapterEightCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool spriteStarted;
		uint16 state;
	};
	// Each input is a time in ms followed by an event. Only the return at 4420 ms comes after the
	// picture and the sprite start at second 3, and only the quit keeps state 8000.
	const Case cases[] = {
	    {"escape in the fade-in", "100 key ESCAPE", false, 8010},
	    {"space at second 2", "2420 key SPACE", false, 8010},
	    {"return while the sprite plays", "4420 key RETURN", true, 8010},
	    {"quit", "2000 quit", false, 8000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown then SetUp gives each case a fresh engine and archive before its script.
		TearDown();
		SetUp();
		script(c.input);
		Scene8000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.spriteStarted, scene.secondSpriteVisible());
		EXPECT_EQ(c.spriteStarted, pixel(scene, 205, 100) == kPictureColour);
		EXPECT_LT(scene.secondSpriteFrame(), 42);
		EXPECT_FALSE(scene.openingSoundPlayer().isPlaying());
	}
}

TEST_F(ChapterEightCardTest, TheFigureRunsWholeGesturesAndNeverShowsItsSpareImage) {
	Scene8000 scene(engine.get());
	// One entry for each of the four kinds of motion, to show that the 50000 steps reached all of
	// them.
	bool seen[4] = {};
	for (int i = 0; i < 50000; i++) {
		const uint8 step = scene.mainSpriteFrame();
		const uint8 kind = scene.mainSpriteState();
		const bool changed = scene.advanceMainSprite();
		const uint8 next = scene.mainSpriteFrame();
		// No kind ever steps into image 1, the spare image.
		ASSERT_NE(1, next);
		ASSERT_LT(next, Scene8000::kMainSpriteSteps);
		switch (kind) {
		case Scene8000::kResting:
			ASSERT_EQ(0, step);
			// Resting stays at image 0 until it sets off into image 2, 8 or 9, and it repeats at
			// most 5 times.
			ASSERT_TRUE(changed ? (next == 2 || next == 8 || next == 9) : next == 0) << (int)next;
			ASSERT_LE(scene.mainSpriteRepeats(), 5);
			break;
		case Scene8000::kForwardLoop:
			ASSERT_TRUE(changed);
			// The forward loop climbs to 8, then restarts at 2 or returns to rest at 0; the
			// backward loop mirrors it from 8 down to 2.
			ASSERT_TRUE(step < 8 ? next == step + 1 : (next == 2 || next == 0));
			break;
		case Scene8000::kBackwardLoop:
			ASSERT_TRUE(changed);
			ASSERT_TRUE(step > 2 ? next == step - 1 : (next == 8 || next == 0));
			break;
		default:
			ASSERT_TRUE(changed);
			// Any other kind counts up through image 15 and then returns to 0.
			ASSERT_EQ(step < 15 ? step + 1 : 0, next);
			break;
		}
		seen[kind] = true;
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

} // namespace
