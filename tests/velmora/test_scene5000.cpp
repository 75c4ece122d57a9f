/*
 * Checks Scene5000, the chapter five card, against a RESOURCE.E00 archive built in memory. The
 * cases cover a full play that hands over to state 5010, keys and quit that cut the card short,
 * refusal when a chunk is missing, the mapping from strip steps to frames, the strip's step
 * machine and the draw of ambient effect samples. Before each test the fixture writes the archive
 * and sets the gameplay state to 5000, so any other state afterwards comes from the scene. Each
 * probe reads one pixel of the scene buffer. The background, image and strip colours all differ,
 * so a single read tells which of them last drew a point.
 */
#include "cut_scene_fixtures.h"
#include "image_fixture.h"
#include "presentation_fixture.h"

#include "chapter5/scene5000.h"

using namespace Velmora;
using namespace VelmoraTest;
using namespace VelmoraFixtures;

namespace {

// The three colours differ so that one pixel read tells background, image and strip apart;
// kStripColour + f must stay below 256 for every strip frame f.
const uint8 kBackground = 3;
const uint8 kImageColour = 77;
const uint8 kStripColour = 120;
// Every strip frame draws at this one point, away from the image runs at x 200 to 219.
const uint16 kStripX = 500;
const uint16 kStripY = 300;

/** A strip whose frame f is one pixel of colour kStripColour + f, all at the same point. */
Bytes stripAtOnePoint() {
	// Frame f is drawn in colour 120 + f, so shownStripFrame recovers f by subtracting
	// kStripColour; colour 125, for example, reads as frame 5.
	std::vector<ImageFixtures::StripFrame> frames;
	for (uint8 f = 0; f < Scene5000::kStripFrames; f++)
		frames.push_back({kStripX, 1, kStripY, kStripY, {{kStripX, kStripY, {(byte)(kStripColour + f)}}}});
	return ImageFixtures::stripSprite(frames);
}

/** RESOURCE.E00: an image with a run in the wiped top rows and one below, the strip, a clip writing pixel (0, 0). */
ChunkArchiveBuilder cardArchive() {
	ChunkArchiveBuilder archive;
	// Chunk 0 fills the whole presentation buffer with the background, so any point that no layer
	// draws reads 3.
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	// Both runs are 20 pixels long at x 200. The run on row 10 lies in the rows the card wipes
	// later, and the run on row 100 survives to the end.
	archive.chunk(2, ImageFixtures::blockList({{200, 10, filled(20, kImageColour)}, {200, 100, filled(20, kImageColour)}}));
	archive.chunk(3, stripAtOnePoint());
	// The clip has kClipFrames frames; as the assertions below show, pixel (0, 0) carries the
	// index of the clip frame last shown.
	archive.chunk(4, CutSceneFixtures::emptyClip(Scene5000::kClipFrames));
	return archive;
}

class ChapterFiveCardTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		// The archive is written after the base SetUp, which provides the folder and the engine.
		// The state is set to 5000 so that a test can tell whether play handed over.
		folder->write("RESOURCE.E00", cardArchive().build());
		state().gameplayState = 5000;
	}
	GameplayState &state() { return engine->gameplayState(); }
	// Rows are 1024 bytes wide, so (205, 100) reads index 102605.
	static byte pixel(Scene5000 &scene, uint32 x, uint32 y) { return *scene.sceneBuffer()[y * 1024 + x]; }
	static int shownStripFrame(Scene5000 &scene) { return pixel(scene, kStripX, kStripY) - kStripColour; }
};

TEST_F(ChapterFiveCardTest, PlaysItsClipAndHandsOverToTheHub) {
	Scene5000 scene(engine.get());
	// No script is queued, so the card runs to its end.
	ASSERT_TRUE(scene.play());
	EXPECT_EQ(5010, state().gameplayState);
	EXPECT_EQ(5, state().chapterIndex);
	EXPECT_EQ(11, state().ambientMusicCue);
	// 1,001 frames of 10 ms between a fade-in and a fade-out of 420 ms each.
	EXPECT_GE(millis(), 10000u + 840u);
	// The lower bound counts 1,000 waited frames, and the upper bound counts all 1,001 frames plus
	// 40 ms of slack.
	EXPECT_LE(millis(), 10010u + 840u + 40u);
	EXPECT_EQ(Scene5000::kClipFrames - 1, scene.clipFrame());
	// Pixel (0, 0) holds the clip frame index, so the last frame drawn was kClipFrames - 1.
	EXPECT_EQ(Scene5000::kClipFrames - 1, pixel(scene, 0, 0));
	EXPECT_EQ(kBackground, pixel(scene, 205, 10)); // wiped with the top rows at second 8
	EXPECT_EQ(kImageColour, pixel(scene, 205, 100));
	// The strip's pixel shows the frame that its final step maps to.
	EXPECT_EQ(scene5000StripFrame(scene.stripStep()), shownStripFrame(scene));
	EXPECT_FALSE(scene.music().isPlaying());
	EXPECT_FALSE(scene.effectPlayer().isPlaying());
}

TEST_F(ChapterFiveCardTest, KeysAndQuitCutTheCardShort) {
	struct Case {
		const char *name;
		const char *input;
		bool imageDrawn;
		bool topWiped;
		uint16 state;
	};
	// Each input is a script line: the millisecond at which the event arrives, then the event.
	// imageDrawn and topWiped say how far the card got by then. Only quit leaves the state at
	// 5000; every key hands over to 5010.
	const Case cases[] = {
	    {"escape in the fade-in", "100 key ESCAPE", false, false, 5010},
	    {"space at second 2", "2420 key SPACE", false, false, 5010},
	    {"return after the image", "4000 key RETURN", true, false, 5010},
	    {"escape after the wipe", "9000 key ESCAPE", true, true, 5010},
	    {"quit", "3000 quit", false, false, 5000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// TearDown and SetUp give each case a fresh engine and archive, with the state back at
		// 5000.
		TearDown();
		SetUp();
		script(c.input);
		Scene5000 scene(engine.get());
		ASSERT_TRUE(scene.play());
		EXPECT_EQ(c.state, state().gameplayState);
		// (205, 100) lies in the lower run and shows the image once it is drawn; (205, 10) lies in
		// the upper run and shows the image only before the wipe clears the top rows.
		EXPECT_EQ(c.imageDrawn, pixel(scene, 205, 100) == kImageColour);
		EXPECT_EQ(c.imageDrawn && !c.topWiped, pixel(scene, 205, 10) == kImageColour);
		// Every cut stops the clip before its last frame, and pixel (0, 0) still names the frame
		// reached.
		EXPECT_LT(scene.clipFrame(), Scene5000::kClipFrames - 1);
		EXPECT_EQ(scene.clipFrame(), pixel(scene, 0, 0));
		EXPECT_FALSE(scene.effectPlayer().isPlaying());
	}
}

// Chunk 4, the clip, is absent and chunks 2 and 3 hold only 16 zero bytes. So play returns false,
// the state stays 5000 and music never starts.
TEST_F(ChapterFiveCardTest, MissingChunkRefusesTheCardAndKeepsTheState) {
	ChunkArchiveBuilder archive;
	archive.chunk(0, filled(kPresentationBufferBytes, kBackground));
	archive.chunk(1, filled(768, 40));
	archive.chunk(2, filled(16, 0));
	archive.chunk(3, filled(16, 0));
	folder->write("RESOURCE.E00", archive.build());
	Scene5000 scene(engine.get());
	EXPECT_FALSE(scene.play());
	EXPECT_EQ(5000, state().gameplayState);
	EXPECT_FALSE(scene.music().isPlaying());
}

TEST_F(ChapterFiveCardTest, StripFramesOfEachSequence) {
	// The pairs are {step, expected frame}. The frame is not the step itself: step 2 shows 1 and
	// step 20 shows 9. Steps 11 and 29 end their sweeps on frame 0, and steps past 29 also read 0.
	const uint8 cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {6, 5}, {11, 0}, {12, 1}, {20, 9}, {29, 0}, {30, 0}, {255, 0}};
	for (const auto &c : cases)
		EXPECT_EQ(c[1], scene5000StripFrame(c[0])) << "step " << (int)c[0];
}

TEST_F(ChapterFiveCardTest, StripMachineRunsWholeSweepsAndRestsBetween) {
	Scene5000 scene(engine.get());
	bool twitched = false, shortSweep = false, longSweep = false;
	// Each of the 20,000 advances is checked against the sequence that was active before it. Steps
	// out of rest vary from run to run, so the loop is long enough to see a twitch and both kinds
	// of sweep finish.
	for (int i = 0; i < 20000; i++) {
		const uint8 step = scene.stripStep();
		const uint8 sequence = scene.stripSequence();
		scene.advanceStrip();
		const uint8 next = scene.stripStep();
		switch (sequence) {
		case Scene5000::kStripIdle:
			// At rest, a nonzero step, such as a twitch to 1, drops back to 0. From step 0 the
			// only moves are to stay, twitch to 1, or start at 2 or 12.
			if (step != 0) {
				ASSERT_EQ(0, next);
			} else {
				ASSERT_TRUE(next == 0 || next == 1 || next == 2 || next == 12) << (int)next;
				twitched |= next == 1;
			}
			break;
		case Scene5000::kStripShortSweep:
			// A short sweep climbs one step at a time to 11 and then returns to 0.
			ASSERT_EQ(step == 11 ? 0 : step + 1, next);
			shortSweep |= step == 11;
			break;
		default:
			// Any other sequence is the long sweep, which climbs to 29 before returning to 0.
			ASSERT_EQ(step == 29 ? 0 : step + 1, next);
			longSweep |= step == 29;
			break;
		}
	}
	EXPECT_TRUE(twitched && shortSweep && longSweep);
}

TEST_F(ChapterFiveCardTest, AmbientEffectsNeverRepeatInARow) {
	// Without the bank no sample sounds, so every call draws the next one.
	Scene5000 scene(engine.get());
	uint8 previous = scene.lastEffectSample();
	// The value is 0xFF before the first draw, outside the sample range, so the first draw may be
	// any of the three samples.
	EXPECT_EQ(0xFF, previous);
	bool seen[3] = {};
	for (int i = 0; i < 300; i++) {
		scene.updateAmbientEffect();
		const uint8 sample = scene.lastEffectSample();
		// Every draw lies in 37 to 39 and differs from the one before it, and all three samples
		// must appear within 300 draws.
		ASSERT_GE(sample, 37);
		ASSERT_LE(sample, 39);
		ASSERT_NE(previous, sample);
		seen[sample - 37] = true;
		previous = sample;
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

} // namespace
