// Blocking sequences of a loaded test room: what runs, what is skipped and
// what may be committed after skips, quits and damaged steps.

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora;
using Sequence = PlayableScene::BlockingSequence;

// Adds one behind-actor layer at construction; layer holds the index appendSceneLayer returned, so
// tests can address it.
class SequenceRoom : public PlayableScene {
public:
	explicit SequenceRoom(VelmoraEngine *engine) : PlayableScene(engine, RoomFixtures::roomConfig()) {
		layer = appendSceneLayer(kSceneStratumBehindActor, 5, 1, nullptr, 0, true, 0);
	}
	uint32 layer = 0;
};

SceneActorPose pose(int x, int y, uint8 facing) {
	SceneActorPose p;
	p.x = x;
	p.y = y;
	p.facing = facing;
	return p;
}

AnimationFrameRange range(uint32 first, uint32 last, uint32 ms) {
	AnimationFrameRange r;
	r.firstFrame = first;
	r.lastFrame = last;
	r.frameMillis = ms;
	return r;
}

class RoomSequenceTest : public VelmoraTest::HostFixture {
protected:
	// Installs the standard room files, puts the engine in the room state, loads the room and
	// places the actor at (100,300) facing 2. Every test measures actor moves against that x of
	// 100.
	SequenceRoom &loadRoom() {
		RoomFixtures::installRoom(folder, RoomFixtures::standardRoom());
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = RoomFixtures::kRoom;
		room = std::make_unique<SequenceRoom>(engine.get());
		EXPECT_TRUE(room->load());
		room->initializePreviewState();
		room->setActiveActorPose(100, 300, 2, 0);
		return *room;
	}
	// Schedules one event ms after the current host time, through a fresh input script.
	void at(uint32 ms, const Common::Event &event) {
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

	VelmoraFixtures::GameFolder folder;
	std::unique_ptr<SequenceRoom> room;
	TestSupport::WarningCapture quiet; ///< the test room has no sound archives
};

TEST_F(RoomSequenceTest, AChainBuiltWhileQuittingDoesNothing) {
	SequenceRoom &r = loadRoom();
	// The engine is already quitting when the chain is built. Every step is a no-op, the pose is
	// not applied, and neither running nor finalizing is allowed.
	engine->quitGame();
	Sequence sequence(r);
	sequence.actorPose(pose(300, 300, 1), 0).framebufferPatch(0);
	EXPECT_EQ(r.activeActorX(), 100);
	EXPECT_FALSE(sequence.canRun());
	EXPECT_FALSE(sequence.canFinalize());
}

TEST_F(RoomSequenceTest, QuitDuringAWalkMakesLaterStepsNoOps) {
	SequenceRoom &r = loadRoom();
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	// The quit lands 100 ms in, during the walk to x 400 that follows the instant layer frames.
	// The walk stops partway, the later pose to x 50 never applies, and the chain reports aborted.
	at(100, quit);
	Sequence sequence(r);
	sequence.layerFrames(r.layer, range(0, 0, 0)).actorPath(pose(400, 300, 2), 0, false).actorPose(pose(50, 250, 3), 0);
	EXPECT_TRUE(sequence.aborted());
	EXPECT_NE(r.activeActorX(), 50);
	EXPECT_FALSE(sequence.canFinalize());
}

TEST_F(RoomSequenceTest, AMissingLayerStopsMediaButStateStepsApply) {
	SequenceRoom &r = loadRoom();
	Sequence sequence(r);
	// Index size() is one past the last layer, so the frame step fails and blocks further media.
	// The later walk is skipped, but the pose step still applies and the chain may finalize.
	sequence.layerFrames(r.layerStack().size(), range(0, 1, 10));
	EXPECT_FALSE(sequence.canRun());
	sequence.actorPath(pose(400, 300, 2), 0, false).actorPose(pose(60, 260, 3), 0);
	EXPECT_EQ(r.activeActorX(), 60) << "the walk was skipped, the pose applied";
	EXPECT_EQ(r.activeActorFacing(), 3);
	EXPECT_TRUE(sequence.canFinalize());
}

TEST_F(RoomSequenceTest, EnterDuringFramesIsConsumedAndTheChainGoesOn) {
	SequenceRoom &r = loadRoom();
	// Enter arrives 15 ms into the 40 ms-per-frame run. It is consumed without leaving a skip or
	// step request, so the later walk still reaches x 200.
	at(15, key(Common::KEYCODE_RETURN));
	Sequence sequence(r);
	sequence.presentedLayerFrames(r.layer, range(0, 0, 0));
	sequence.layerFrames(r.layer, range(0, 5, 40));
	EXPECT_TRUE(sequence.canRun());
	EXPECT_FALSE(r.skipRequested());
	EXPECT_FALSE(r.stepAdvanceRequested());
	sequence.actorPath(pose(200, 300, 2), 0, false);
	EXPECT_EQ(r.activeActorX(), 200);
	EXPECT_TRUE(sequence.canFinalize());
}

TEST_F(RoomSequenceTest, EscapeDuringAWalkWithStopOnSkipStopsTheMedia) {
	SequenceRoom &r = loadRoom();
	// Escape comes 130 ms into the walk, with stopOnSkip set. It stops further media and leaves
	// the actor short of 400, yet the chain may still be finalized.
	at(130, key(Common::KEYCODE_ESCAPE));
	Sequence sequence(r);
	sequence.actorPath(pose(400, 300, 2), 0, true);
	EXPECT_FALSE(sequence.canRun());
	EXPECT_LT(r.activeActorX(), 400) << "left where it stood";
	EXPECT_TRUE(sequence.canFinalize());
	sequence.stopSound();
}

} // namespace
