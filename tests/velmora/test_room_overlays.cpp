// Overlays, delta clips, transition frames, palette fades and fullscreen
// animations of a loaded test room, and the blocking steps built on them.

#include "backend/headless/script.h"
#include "support/case_names.h"
#include "support/warning_capture.h"

#include "delta_clip_fixture.h"
#include "engine_fixture.h"
#include "room_fixture.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Velmora;
using DeltaClipFixtures::Run;

// --- Steps of an overlay -----------------------------------------------------------------

struct StepCase {
	const char *name;
	// spec is the overlay under test, and images lists imageOfStep for each of its steps in order.
	ActionOverlaySpec spec;
	std::vector<uint32> images;
};

// Builds an overlay with the given image count, no frame table and 20 as its frame time, then lets
// the case change fields.
ActionOverlaySpec overlay(uint32 images, void (*adjust)(ActionOverlaySpec &)) {
	ActionOverlaySpec spec(5, images, nullptr, 0, 20);
	adjust(spec);
	return spec;
}

class OverlayStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(OverlayStepTest, ShowsItsImages) {
	const ActionOverlaySpec &spec = GetParam().spec;
	std::vector<uint32> images;
	for (uint32 step = 0; step < spec.stepCount(); ++step)
		images.push_back(spec.imageOfStep(step));
	EXPECT_EQ(images, GetParam().images);
}

const uint8 kTable[] = {4, 4, 2};

// Traced over four images: endsOnFirstFrame adds a closing step back to 0, and startsWithLastFrame
// adds an opening step on 3. repeatedFrame 1 shows image 1 twice, endFrame 2 stops after two
// steps, and an endFrame past the images is ignored. No images means no steps even with a closing
// frame. A three-entry table over nine images gives three steps showing images 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Steps, OverlayStepTest,
    ::testing::Values(
        StepCase{"Plain", overlay(4, [](ActionOverlaySpec &) {}), {0, 1, 2, 3}},
        StepCase{"EndsOnFirst", overlay(4, [](ActionOverlaySpec &s) { s.endsOnFirstFrame = true; }), {0, 1, 2, 3, 0}},
        StepCase{"StartsWithLast", overlay(4, [](ActionOverlaySpec &s) { s.startsWithLastFrame = true; }),
                 {3, 0, 1, 2, 3}},
        StepCase{"StartsWithLastReversed",
                 overlay(4,
                         [](ActionOverlaySpec &s) {
	                         s.startsWithLastFrame = true;
	                         s.playsReversed = true;
                         }),
                 {3, 2, 1, 0, 3}},
        StepCase{"RepeatedFrame", overlay(4, [](ActionOverlaySpec &s) { s.repeatedFrame = 1; }), {0, 1, 1, 2, 3}},
        StepCase{"Reversed", overlay(3, [](ActionOverlaySpec &s) { s.playsReversed = true; }), {2, 1, 0}},
        StepCase{"StepLimit", overlay(4, [](ActionOverlaySpec &s) { s.endFrame = 2; }), {0, 1}},
        StepCase{"LimitPastTheEnd", overlay(2, [](ActionOverlaySpec &s) { s.endFrame = 9; }), {0, 1}},
        StepCase{"NoImages", overlay(0, [](ActionOverlaySpec &s) { s.endsOnFirstFrame = true; }), {}},
        StepCase{"TableCountsImages", overlay(9, [](ActionOverlaySpec &s) {
	                                          s.frameTable = kTable;
	                                          s.frameTableLength = 3;
                                          }),
                 {0, 1, 2}}),
    TestSupport::CaseName());

// --- A room that records what the services do ----------------------------------------------

class OverlayRoom : public PlayableScene {
public:
	explicit OverlayRoom(VelmoraEngine *engine, const PlayableSceneConfig &config) : PlayableScene(engine, config) {}

	// Runs on each hook event and records the step, the image the overlay layer shows, and whether
	// the overlay replaces the actor at that moment.
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override {
		steps.push_back(frame);
		images.push_back(_overlayPlayer.layer.frame);
		replacedDuringOverlay = _overlayPlayer.replacesActor;
	}
	// Samples one working palette byte on every poll, so a fade's progress can be traced pass by
	// pass.
	bool pollEvents(bool allowSkip) override {
		polls.push_back(surfaces().workingPalette[watchedByte]);
		return PlayableScene::pollEvents(allowSkip);
	}
	// Records each tick handed to the transition. slowTicks adds that many milliseconds to the
	// clock inside each pass, which makes the next tick long.
	void advanceTransitionAnimation(uint32 elapsedMs) override {
		transitionTicks.push_back(elapsedMs);
		if (slowTicks)
			g_system->delayMillis(slowTicks);
		PlayableScene::advanceTransitionAnimation(elapsedMs);
	}

	std::vector<uint32> steps;
	std::vector<uint32> images;
	std::vector<uint8> polls;
	std::vector<uint32> transitionTicks;
	uint32 watchedByte = 0;
	uint32 slowTicks = 0;
	bool replacedDuringOverlay = false;
};

class Recorder : public PlayableScene::TransitionFrameRenderer {
public:
	// Records each frame drawn, in order.
	void drawFrame(uint8 frame) override { frames.push_back(frame); }
	std::vector<uint8> frames;
};

const uint32 kClipChunk = 6;

class RoomOverlayTest : public VelmoraTest::HostFixture {
protected:
	OverlayRoom &loadRoom(RoomFixtures::RoomFiles files = RoomFixtures::standardRoom()) {
		PlayableSceneConfig config = RoomFixtures::roomConfig();
		// When the room carries a clip in chunk 6, the arena range is extended to it so the clip
		// loads with the room.
		if (files.chunks.count(kClipChunk))
			config.resourceLayout.lastArenaChunk = kClipChunk;
		RoomFixtures::installRoom(folder, files);
		// The engine is put in the room's gameplay state before the room is built and loaded.
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = RoomFixtures::kRoom;
		room = std::make_unique<OverlayRoom>(engine.get(), config);
		EXPECT_TRUE(room->load());
		room->initializePreviewState();
		return *room;
	}
	void at(uint32 ms, const Common::Event &event) {
		// Replaces the input script with a single event, ms after the current clock.
		InputScript input;
		input.add(system->getMillis() + ms, event);
		system->setInputScript(input);
	}
	static Common::Event key(Common::KeyCode code) {
		Common::Event e;
		e.type = Common::EVENT_KEYDOWN;
		e.kbd.keycode = code;
		return e;
	}
	static Common::Event quit() {
		Common::Event e;
		e.type = Common::EVENT_QUIT;
		return e;
	}
	/** Four steps of a one-image strip, each firing the hook that records it. */
	static ActionOverlaySpec recordedOverlay(uint32 frameMillis) {
		// Four table entries all show image 0, and the hook fires on every frame, so each step is
		// recorded.
		static const uint8 table[] = {0, 0, 0, 0};
		ActionOverlaySpec spec(5, 1, table, 4, frameMillis);
		AnimationFrameEvent event;
		event.everyFrame = true;
		event.kind = AnimationFrameEvent::kHook;
		spec.frameEvents.push_back(event);
		return spec;
	}
	uint8 pixelAt(int x, int y) {
		return *(const uint8 *)room->surfaces().sceneFramebuffer.getBasePtr(x, y);
	}

	VelmoraFixtures::GameFolder folder;
	std::unique_ptr<OverlayRoom> room;
	TestSupport::WarningCapture warnings;
};

TEST_F(RoomOverlayTest, AnOverlayWithoutWaitsRunsAtOnceWithoutDrawing) {
	OverlayRoom &r = loadRoom();
	const uint32 frames = system->getFrameCount();
	const uint32 start = system->getMillis();
	r.runActorReplacement(recordedOverlay(0));
	// With 0 ms frames the four steps run with no present and no clock movement. The actor is
	// replaced while they run and released after.
	EXPECT_EQ(r.steps, (std::vector<uint32>{0, 1, 2, 3}));
	EXPECT_EQ(system->getFrameCount(), frames);
	EXPECT_EQ(system->getMillis(), start);
	EXPECT_TRUE(r.replacedDuringOverlay);
	EXPECT_FALSE(r.overlayPlayer().active);
	EXPECT_FALSE(r.overlayPlayer().replacesActor);

	ActionOverlaySpec redrawn = recordedOverlay(0);
	redrawn.skipsFinalRedraw = false;
	// Clearing skipsFinalRedraw costs exactly one present, and a scene overlay does not replace
	// the actor.
	r.runSceneOverlay(redrawn);
	EXPECT_EQ(system->getFrameCount(), frames + 1);
	EXPECT_FALSE(r.replacedDuringOverlay);
}

TEST_F(RoomOverlayTest, SkipsDuringAnOverlay) {
	struct Case {
		Common::KeyCode key;
		std::vector<uint32> steps;
		bool skipPending;
	};
	for (const Case &c : {Case{Common::KEYCODE_ESCAPE, {0, 1}, true},
	                      Case{Common::KEYCODE_RETURN, {0, 1, 2, 3}, false}}) {
		SCOPED_TRACE(c.key);
		OverlayRoom &r = loadRoom();
		at(150, key(c.key));
		const uint32 start = system->getMillis();
		r.runActorReplacement(recordedOverlay(100));
		EXPECT_EQ(r.steps, c.steps);
		EXPECT_LT(system->getMillis() - start, 300u);
		EXPECT_EQ(r.skipRequested(), c.skipPending);
		EXPECT_FALSE(r.stepAdvanceRequested());
		EXPECT_FALSE(r.overlayPlayer().active);
	}
}

TEST_F(RoomOverlayTest, FadeFromBlackRisesHighBytesFirst) {
	OverlayRoom &r = loadRoom();
	// Entry 30's red component is 30 in the test palette.
	r.watchedByte = 90;
	ASSERT_EQ(r.surfaces().workingPalette[90], 30);
	const std::vector<uint8> target(r.surfaces().workingPalette.begin(), r.surfaces().workingPalette.end());
	const uint32 frames = system->getFrameCount();
	EXPECT_FALSE(r.fadePaletteFromBlack());
	// Traced on entry 30's red byte: 22 presents and 21 polls. The byte is still 0 at pass 11,
	// then rises by 3 a pass, from 3 at pass 12 to 30 at pass 21.
	EXPECT_EQ(system->getFrameCount() - frames, 22u);
	ASSERT_EQ(r.polls.size(), 21u) << "no poll after the last pass";
	EXPECT_EQ(r.polls[10], 0) << "pass 11";
	EXPECT_EQ(r.polls[11], 3) << "pass 12";
	EXPECT_EQ(r.polls[19], 27);
	EXPECT_EQ(r.polls[20], 30) << "pass 21";
	EXPECT_EQ(std::vector<uint8>(r.surfaces().workingPalette.begin(), r.surfaces().workingPalette.end()), target);

	EXPECT_FALSE(r.fadePaletteToBlack());
	for (uint8 b : r.surfaces().workingPalette)
		ASSERT_EQ(b, 0);
}

TEST_F(RoomOverlayTest, AFadeEndsOnQuit) {
	OverlayRoom &r = loadRoom();
	at(55, quit());
	// A quit at 55 ms ends the fade early and makes it return true.
	EXPECT_TRUE(r.fadePaletteToBlack());
	EXPECT_LT(r.polls.size(), 22u);
}

TEST_F(RoomOverlayTest, TransitionFrames) {
	OverlayRoom &r = loadRoom();
	Recorder single;
	// First and last frames are inclusive: 5 to 5 draws one frame. A first above the last, or a 0
	// ms frame, draws none and returns false.
	EXPECT_TRUE(r.playTransitionFrames(single, 5, 5, 50, PlayableScene::kTransitionFrameEveryFrame, true));
	EXPECT_EQ(single.frames, std::vector<uint8>{5});
	Recorder none;
	EXPECT_FALSE(r.playTransitionFrames(none, 6, 5, 50, PlayableScene::kTransitionFrameEveryFrame, true));
	EXPECT_FALSE(r.playTransitionFrames(none, 0, 5, 0, PlayableScene::kTransitionFrameEveryFrame, true));
	EXPECT_TRUE(none.frames.empty());

	Recorder every;
	const uint32 start = system->getMillis();
	EXPECT_TRUE(r.playTransitionFrames(every, 0, 4, 50, PlayableScene::kTransitionFrameEveryFrame, true));
	EXPECT_EQ(every.frames, (std::vector<uint8>{0, 1, 2, 3, 4}));
	EXPECT_GE(system->getMillis() - start, 200u);
	EXPECT_LT(system->getMillis() - start, 260u);
}

TEST_F(RoomOverlayTest, ATransitionAdvancesByTheCappedTick) {
	OverlayRoom &r = loadRoom();
	r.slowTicks = 1000;
	Recorder latest;
	// Each pass stalls 1000 ms, but the tick is capped at 250 ms. With 100 ms frames, latest-only
	// mode moves at most 3 frames a pass and still ends on 20.
	EXPECT_TRUE(r.playTransitionFrames(latest, 0, 20, 100, PlayableScene::kTransitionFrameLatestOnly, true));
	ASSERT_GE(latest.frames.size(), 2u);
	EXPECT_EQ(latest.frames.back(), 20);
	for (size_t i = 1; i < latest.frames.size(); ++i)
		EXPECT_LE(latest.frames[i] - latest.frames[i - 1], 3) << "a stalled pass counts as 250 ms at most";
	for (uint32 tick : r.transitionTicks)
		EXPECT_LE(tick, 250u);
}

TEST_F(RoomOverlayTest, SkippingATransition) {
	struct Case {
		Common::KeyCode key;
		bool result;
		PlayableScene::TransitionFrameMode mode;
		std::vector<uint8> frames;
	};
	// A Space at 5 ms hurries through every frame and returns true. An Escape returns false and,
	// in latest-only mode, jumps from 0 straight to the last frame.
	for (const Case &c : {Case{Common::KEYCODE_SPACE, true, PlayableScene::kTransitionFrameEveryFrame, {0, 1, 2, 3}},
	                      Case{Common::KEYCODE_ESCAPE, false, PlayableScene::kTransitionFrameLatestOnly, {0, 3}}}) {
		OverlayRoom &r = loadRoom();
		at(5, key(c.key));
		Recorder recorder;
		EXPECT_EQ(r.playTransitionFrames(recorder, 0, 3, 100, c.mode, true), c.result);
		EXPECT_EQ(recorder.frames, c.frames);
		EXPECT_FALSE(r.stepAdvanceRequested());
	}
}

RoomFixtures::RoomFiles clipRoom(const DeltaClipFixtures::Bytes &clip) {
	RoomFixtures::RoomFiles files = RoomFixtures::standardRoom();
	files.chunks[kClipChunk] = clip;
	return files;
}

const DeltaClipFixtures::Bytes kThreeFrames =
    DeltaClipFixtures::clip({DeltaClipFixtures::frame(10, 10, {{Run::fill(0, 41, 5)}}),
                             DeltaClipFixtures::frame(11, 11, {{Run::fill(0, 42, 5)}}),
                             DeltaClipFixtures::frame(12, 12, {{Run::fill(0, 43, 5)}})});

TEST_F(RoomOverlayTest, DeltaClipsPatchTheSceneFramebuffer) {
	OverlayRoom &r = loadRoom(clipRoom(kThreeFrames));
	r.drawPlayableComposite();
	const uint32 frames = system->getFrameCount();
	// Two presents, after which rows 11 and 12 carry colours 42 and 43.
	r.playDeltaClip(kClipChunk, 3, 3, 20, 1);
	EXPECT_EQ(system->getFrameCount() - frames, 2u);
	EXPECT_EQ(pixelAt(0, 10), RoomFixtures::kPictureColour) << "frame 0 not played";
	EXPECT_EQ(pixelAt(4, 11), 42);
	EXPECT_EQ(pixelAt(4, 12), 43);
}

TEST_F(RoomOverlayTest, ASkippedDeltaClipShowsItsLastFrameAtOnce) {
	OverlayRoom &r = loadRoom(clipRoom(kThreeFrames));
	at(5, key(Common::KEYCODE_ESCAPE));
	const uint32 frames = system->getFrameCount();
	// The Escape arrives before the first 500 ms wait ends, yet both presents still happen and the
	// last frame's colour is shown at once.
	r.playDeltaClip(kClipChunk, 3, 3, 500, 0);
	EXPECT_EQ(system->getFrameCount() - frames, 2u);
	EXPECT_EQ(pixelAt(0, 12), 43);
	EXPECT_TRUE(r.skipRequested()) << "an Escape stays pending";
}

TEST_F(RoomOverlayTest, AnInvalidClipChunkIsPresentedAndWaited) {
	OverlayRoom &r = loadRoom();
	const uint32 start = system->getMillis();
	const uint32 frames = system->getFrameCount();
	// Even for an invalid chunk the clip presents twice and waits its 30 ms per frame.
	r.playDeltaClip(33, 2, 2, 30, 0);
	EXPECT_EQ(system->getFrameCount() - frames, 2u);
	EXPECT_GE(system->getMillis() - start, 60u);
}

Common::Array<uint8> paletteOf(uint8 value, uint32 size = 768) {
	return Common::Array<uint8>(size, value);
}

TEST_F(RoomOverlayTest, FullscreenAnimationsRestoreTheRoom) {
	struct Case {
		const char *name;
		DeltaClipFixtures::Bytes clip;
		uint32 frameCount;
		bool result;
		const char *warning;
	};
	const DeltaClipFixtures::Bytes broken = DeltaClipFixtures::clip(
	    {DeltaClipFixtures::frame(0, 0, {{Run::fill(0, 7, 3)}}), DeltaClipFixtures::frame(2, 1, {})});
	// The broken clip's second frame does not decode, so the call returns false and warns. In both
	// cases the viewport, the room picture and the working palette come back as they were.
	for (const Case &c : {Case{"plays", kThreeFrames, 3, true, nullptr},
	                      Case{"damaged frame", broken, 2, false, "Scene 1010 failed to decode fullscreen delta frame 1"}}) {
		SCOPED_TRACE(c.name);
		OverlayRoom &r = loadRoom();
		r.setViewportX(100);
		const std::vector<uint8> palette(r.surfaces().workingPalette.begin(), r.surfaces().workingPalette.end());
		warnings.clear();
		EXPECT_EQ(r.playFullscreenDeltaAnimation(Common::Array<uint8>(2, 0), paletteOf(9),
		                                         DeltaClipFixtures::toArray(c.clip), c.frameCount, 20),
		          c.result);
		EXPECT_EQ(r.viewportX(), 100);
		EXPECT_EQ(pixelAt(0, 10), RoomFixtures::kPictureColour);
		EXPECT_EQ(std::vector<uint8>(r.surfaces().workingPalette.begin(), r.surfaces().workingPalette.end()),
		          palette);
		if (c.warning) {
			EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
		}
	}
}

TEST_F(RoomOverlayTest, FullscreenAnimationsRefuseInvalidResources) {
	struct Case {
		const char *name;
		uint32 paletteSize;
		uint32 clipSize;
		uint32 frameCount;
	};
	// Each case breaks one resource: a palette under 768 bytes, zero frames, 257 frames, or a clip
	// under 8 bytes. Each is refused with the same warning before anything is drawn.
	for (const Case &c : {Case{"short palette", 767, 8, 2}, Case{"no frames", 768, 8, 0},
	                      Case{"too many frames", 768, 4096, 257}, Case{"short clip", 768, 7, 2}}) {
		SCOPED_TRACE(c.name);
		OverlayRoom &r = loadRoom();
		warnings.clear();
		const uint32 frames = system->getFrameCount();
		EXPECT_FALSE(r.playFullscreenDeltaAnimation(Common::Array<uint8>(), paletteOf(1, c.paletteSize),
		                                            Common::Array<uint8>(c.clipSize, 0), c.frameCount, 20));
		EXPECT_TRUE(warnings.has("Scene 1010 fullscreen delta animation has invalid resources")) << warnings.all();
		EXPECT_EQ(system->getFrameCount(), frames) << "nothing drawn";
	}
}

TEST_F(RoomOverlayTest, SequenceStepsOfOverlaysAndFades) {
	OverlayRoom &r = loadRoom();
	PlayableScene::BlockingSequence sequence(r);
	// Steps run as they are chained, so the hook steps are recorded before the sequence is
	// checked.
	sequence.actorReplacement(recordedOverlay(10)).fadeFromBlack();
	EXPECT_EQ(r.steps.size(), 4u);
	EXPECT_TRUE(sequence.canRun());
	EXPECT_TRUE(sequence.canFinalize());

	at(15, quit());
	PlayableScene::BlockingSequence quitting(r);
	r.steps.clear();
	// The quit at 15 ms ends the fade, so the chained overlay never runs and the sequence cannot
	// finalise.
	quitting.fadeFromBlack().actorReplacement(recordedOverlay(10));
	EXPECT_TRUE(r.steps.empty());
	EXPECT_FALSE(quitting.canFinalize());
}

} // namespace
