/*
 * Exercises PresentationScene's blocking waits, fixed-rate frame loop, presentation, subtitles and
 * band and curtain clears, all driven by the fixture's scripted input, fake clock and frame
 * counter. Each input script line gives a millisecond time, an event kind and its arguments.
 * ProbeScene only counts stopAudio calls, so a test can see whether Escape or a quit shut the
 * audio. Every test starts from a fresh engine and scene at clock 0.
 */
#include "presentation_fixture.h"

#include "scenes/presentation_scene.h"

#include <cstring>

using namespace Velmora;
using namespace VelmoraTest;

namespace {

// Both buffer sizes default to kPresentationBufferBytes, and stopAudio only bumps a counter.
class ProbeScene : public PresentationScene {
public:
	explicit ProbeScene(VelmoraEngine *engine, uint32 bufferBytes = kPresentationBufferBytes)
	    : PresentationScene(engine, "probe scene", bufferBytes, kPresentationBufferBytes) {}
	void stopAudio() override { audioStops++; }
	int audioStops = 0;
};

class PresentationSceneTest : public PresentationFixture {
protected:
	void SetUp() override {
		PresentationFixture::SetUp();
		scene = std::make_unique<ProbeScene>(engine.get());
	}
	void TearDown() override {
		// The scene holds the fixture's engine pointer, so it is released before the fixture's own
		// teardown runs.
		scene.reset();
		PresentationFixture::TearDown();
	}
	std::unique_ptr<ProbeScene> scene;
};

// --- Waits ------------------------------------------------------------------------

struct DelayCase {
	const char *name;
	const char *input;
	// skippable is passed to delay; the other fields are what the case expects back: delay's
	// result, the clock, the scene's stop flag and the engine's quit flag.
	bool skippable;
	bool interrupted;
	uint32 elapsed;
	bool stopped;
	bool quit;
};

TEST_F(PresentationSceneTest, DelayEndsOnTheKeysItMay) {
	// Every case waits 200 ms. A step key ends the wait at its time: Space at 30 gives true and a
	// clock of 30. Other keys and a repeated Space are ignored, but Escape counts even as a
	// repeat. With skippable false, keys do nothing, yet a quit still ends the wait at 60.
	const DelayCase cases[] = {
	    {"nothing", "", true, false, 200, false, false},
	    {"space", "30 key SPACE", true, true, 30, false, false},
	    {"return", "50 key RETURN", true, true, 50, false, false},
	    {"keypad enter", "50 key KP_ENTER", true, true, 50, false, false},
	    {"other key", "30 key a", true, false, 200, false, false},
	    {"repeated space", "30 keydown SPACE repeat", true, false, 200, false, false},
	    {"repeated escape", "30 keydown ESCAPE repeat", true, true, 30, true, false},
	    {"escape", "40 key ESCAPE", true, true, 40, true, false},
	    {"keys while unskippable", "30 key SPACE\n40 key ESCAPE", false, false, 200, false, false},
	    {"quit while unskippable", "60 quit", false, true, 60, false, true},
	    {"return to launcher", "60 rtl", true, true, 60, false, true},
	};
	for (const DelayCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case needs its own clock at 0 and no pending stop, quit or key.
		TearDown();
		SetUp();
		script(c.input);
		EXPECT_EQ(c.interrupted, scene->delay(200, c.skippable));
		EXPECT_EQ(c.elapsed, millis());
		EXPECT_EQ(c.stopped, scene->stopRequested());
		EXPECT_EQ(c.quit, engine->shouldQuit());
		// Escape and quit stop the scene's audio; a step key does not.
		EXPECT_EQ(c.stopped || c.quit ? 1 : 0, scene->audioStops);
		// The wait consumes the step key that ended it.
		EXPECT_FALSE(scene->stepAdvanceRequested());
	}
}

TEST_F(PresentationSceneTest, EscapeEndsEveryLaterWaitAtOnce) {
	script("10 key ESCAPE");
	EXPECT_TRUE(scene->delay(100, true));
	// Escape latched a stop: later waits, skippable or not, return true without moving the clock.
	const uint32 at = millis();
	EXPECT_TRUE(scene->delay(100, true));
	EXPECT_TRUE(scene->delay(100, false));
	EXPECT_EQ(at, millis());
	EXPECT_TRUE(scene->animationPlaybackShouldStop());
}

TEST_F(PresentationSceneTest, ZeroDelayOnlyConsumesALeftOverStepKey) {
	// With no pending key a zero delay returns false. pollEvents records a Space as a step
	// advance, and the next zero delay reports and consumes it.
	EXPECT_FALSE(scene->delay(0, true));
	script("0 key SPACE");
	EXPECT_TRUE(scene->pollEvents(true));
	EXPECT_TRUE(scene->stepAdvanceRequested());
	EXPECT_TRUE(scene->delay(0, true));
	EXPECT_FALSE(scene->stepAdvanceRequested());
	EXPECT_FALSE(scene->consumeStepAdvanceRequest());
	EXPECT_EQ(0u, millis());
}

// --- Fixed-rate loop ------------------------------------------------------------------

TEST_F(PresentationSceneTest, BoundedLoopShortensItsLastFrame) {
	struct Case {
		uint32 total, frame;
		std::vector<uint32> sleeps;
	};
	// Traced: 1000 ms at 300 ms a frame gives three full frames and a 100 ms last one. A frame
	// length of 0 runs 1 ms frames, and a total of 0 runs no frame.
	const Case cases[] = {{1000, 300, {300, 300, 300, 100}}, {3, 0, {1, 1, 1}}, {0, 10, {}}, {20, 10, {10, 10}}};
	for (const Case &c : cases) {
		PresentationScene::TimedPresentationLoop loop(*scene, c.total, c.frame, true);
		std::vector<uint32> sleeps;
		const uint32 start = millis();
		while (loop.beginFrame())
			sleeps.push_back(loop.finishFrame());
		EXPECT_EQ(c.sleeps, sleeps);
		EXPECT_EQ(c.total, millis() - start);
	}
}

TEST_F(PresentationSceneTest, LoopsEndOnAStepKeyAndLeaveItForTheScene) {
	script("25 key SPACE");
	// Frames begin at 0, 10 and 20. The Space at 25 makes the fourth beginFrame return false, and
	// the key stays pending instead of becoming a stop.
	PresentationScene::TimedPresentationLoop loop(*scene, PresentationScene::kOpenEnded, 10, true);
	uint32 frames = 0;
	while (loop.beginFrame()) {
		loop.finishFrame();
		frames++;
	}
	EXPECT_EQ(3u, frames);
	EXPECT_TRUE(scene->consumeStepAdvanceRequest());
	EXPECT_FALSE(scene->stopRequested());
}

// --- Presenting ------------------------------------------------------------------------

TEST_F(PresentationSceneTest, PresentShowsTheWindowAndBlackOutside) {
	byte *pixels = scene->sceneBuffer().data();
	for (uint32 i = 0; i < kPresentationBufferBytes; i++)
		pixels[i] = (byte)(1 + (i % kIndexedBufferWidth) % 200);
	scene->palette()[3 * 5] = 63;

	// The second argument is a horizontal offset: pixel (0, 0) shows column 100, value 101, and
	// (639, 479) shows column 739, value 140. Palette byte 63 is presented as 252, four times as
	// large.
	scene->presentFrame(0, 100);
	EXPECT_EQ(101, presentedPixel(0, 0));
	EXPECT_EQ((byte)(1 + 739 % 200), presentedPixel(639, 479));
	EXPECT_EQ(252, system->getPresentedPalette()[3 * 5]);

	scene->presentFrame(0, 400);  // 400 + 640 does not fit in 1024
	EXPECT_EQ(0, presentedPixel(0, 0));
	EXPECT_EQ(0, presentedPixel(639, 479));

	// A vertical offset of 460 shows source rows 460 to 479 in the first 20 rows, and everything
	// below them is black.
	scene->presentFrame(460, 0);
	EXPECT_EQ(1, presentedPixel(0, 19));
	EXPECT_EQ(0, presentedPixel(0, 20));
	EXPECT_EQ(0, presentedPixel(5, 479));
}

TEST_F(PresentationSceneTest, SubtitlesNeedTextSubtitlesAndAFont) {
	// The test engine has no font loaded: nothing is shown however it is asked.
	EXPECT_FALSE(scene->showAnchoredSubtitle("Hola", 251, 320, 200, kSpeechWrapFixed));
	EXPECT_FALSE(scene->subtitle().visible);
	EXPECT_FALSE(scene->showAnchoredSubtitle("", 251, 320, 200, kSpeechWrapFixed));
	scene->showPositionedSubtitle("Hola", 251, 320, 200, kSpeechWrapFixed);
	EXPECT_FALSE(scene->subtitle().visible);
}

// --- Bands and curtains -------------------------------------------------------------------

uint32 countNonZeroInWindow(IndexedSurfaceBuffer &buffer) {
	uint32 n = 0;
	for (uint32 row = 0; row < kPresentHeight; row++)
		for (uint32 x = 0; x < kPresentWidth; x++)
			n += *buffer[row * kIndexedBufferWidth + x] != 0;
	return n;
}

TEST_F(PresentationSceneTest, BandsCoverTheirRingOnly) {
	scene->sceneBuffer().clear(9);
	// Inset 20 and width 10 clear rows 20 to 29 and 450 to 459, and, between them, columns 20 to
	// 29 and 610 to 619. The inside and the outside keep 9.
	scene->clearSceneFramebufferBand(20, 10);
	IndexedSurfaceBuffer &b = scene->sceneBuffer();
	auto at = [&](uint32 x, uint32 y) { return *b[y * kIndexedBufferWidth + x]; };
	EXPECT_EQ(9, at(19, 20));   // left of the ring
	EXPECT_EQ(0, at(20, 20));   // top-left corner
	EXPECT_EQ(0, at(619, 29));  // top strip's right end
	EXPECT_EQ(9, at(620, 29));
	EXPECT_EQ(0, at(25, 200));  // left side strip
	EXPECT_EQ(9, at(30, 200));  // inside
	EXPECT_EQ(0, at(615, 200)); // right side strip
	EXPECT_EQ(0, at(300, 459)); // bottom strip
	EXPECT_EQ(9, at(300, 460));
	EXPECT_EQ(9, at(300, 19));
	// A band whose strips meet in the middle, and one with no width.
	scene->sceneBuffer().clear(9);
	// With inset 230 and width 20, the top and bottom strips both cover rows 230 to 249, so the
	// centre is cleared.
	scene->clearSceneFramebufferBand(230, 20);
	EXPECT_EQ(0, at(320, 240));
	EXPECT_EQ(9, at(320, 229));
	// An inset of 320 leaves no width, and the runs reach outside the buffer. The one on row 10
	// from column 1020 still clears that row's last byte.
	scene->clearSceneFramebufferBand(320, 20);
	scene->clearSceneFramebufferRun(-1, 0, 5);
	scene->clearSceneFramebufferRun(10, 1020, 100);
	EXPECT_EQ(0, at(1023, 10));
}

TEST_F(PresentationSceneTest, ClosingCurtainClearsTheWindowOneBandAFrame) {
	scene->sceneBuffer().clear(9);
	EXPECT_FALSE(scene->clearSceneFramebufferWithCurtain(20));
	// Band width 20 over half the window height, 240, gives 12 bands with one present each.
	EXPECT_EQ(12u, frames());
	EXPECT_EQ(0u, countNonZeroInWindow(scene->sceneBuffer()));
	EXPECT_EQ(9, *scene->sceneBuffer()[640]);  // outside the window
	EXPECT_EQ(0u, millis());                    // no waits between bands
}

TEST_F(PresentationSceneTest, StepKeyFinishesACurtainWithOnePresent) {
	scene->sceneBuffer().clear(9);
	script("0 key SPACE");
	// The pending Space makes the curtain finish the whole window in a single present and consumes
	// the key.
	EXPECT_FALSE(scene->clearSceneFramebufferWithCurtain(20));
	EXPECT_EQ(1u, frames());
	EXPECT_EQ(0u, countNonZeroInWindow(scene->sceneBuffer()));
	EXPECT_FALSE(scene->stepAdvanceRequested());
}

TEST_F(PresentationSceneTest, CurtainsReturnAtOnceWhenStopped) {
	script("0 key ESCAPE");
	// Escape during this wait sets the stop. After that, every curtain call returns true at once,
	// with no present and the window untouched.
	scene->delay(10, true);
	ASSERT_TRUE(scene->stopRequested());
	scene->sceneBuffer().clear(9);
	EXPECT_TRUE(scene->clearSceneFramebufferWithCurtain(20));
	EXPECT_TRUE(scene->revealSavedFramebufferWithCurtain(20));
	EXPECT_TRUE(scene->clearSceneFramebufferWithCurtain(0));
	EXPECT_EQ(0u, frames());
	EXPECT_EQ(kPresentWidth * kPresentHeight, countNonZeroInWindow(scene->sceneBuffer()));
}

TEST_F(PresentationSceneTest, OpeningCurtainRevealsTheSavedFrameFromTheCentre) {
	byte *saved = scene->savedFramebuffer().data();
	for (uint32 i = 0; i < kPresentationBufferBytes; i++)
		saved[i] = (byte)(1 + i % 251);
	scene->revealSavedFramebufferBand(220, 20, 0);
	// The first band is the 200 x 40 block in the middle.
	EXPECT_EQ(200u * 40u, countNonZeroInWindow(scene->sceneBuffer()));
	// The full curtain copies every window row from the saved buffer in 12 presents.
	EXPECT_FALSE(scene->revealSavedFramebufferWithCurtain(20));
	EXPECT_EQ(12u, frames());
	for (uint32 row = 0; row < kPresentHeight; row++)
		ASSERT_EQ(0, memcmp(scene->sceneBuffer()[row * 1024], saved + row * 1024, kPresentWidth)) << row;
	// Bytes past the window's right edge are not copied, so column 640 of row 0 stays 0.
	EXPECT_EQ(0, *scene->sceneBuffer()[kPresentWidth]);
}

} // namespace
