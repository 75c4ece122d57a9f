// The actor path controller: facings, legs, crossing points and whole walks
// over synthetic region maps.

#include "rooms/actor_path.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Velmora;

/** Regions by a function of the point; records the hook calls. */
class FakeRegions : public ActorPathControllerDelegate {
public:
	// Every point is region 1 unless a test replaces this, so by default a walk stays inside one
	// region and needs no crossing.
	std::function<uint8(int, int)> region = [](int, int) -> uint8 { return 1; };
	// These count calls of the segment and final hooks; the routed test expects one of each for a
	// single crossing.
	int segments = 0;
	int finals = 0;
	int forcedFacing = -1;

	uint8 paletteRegionAt(int x, int y) const override { return region(x, y); }
	bool customizeRouteSegment(uint8, uint8, const ActorPathBuildState &, const ScenePoint &, int &requested,
	                           bool &) override {
		segments++;
		// On every segment hook the requested facing is overwritten with forcedFacing, which is -1
		// unless a test sets it.
		requested = forcedFacing;
		return true;
	}
	bool customizeRouteFinal(uint8, uint8, const ActorPathBuildState &, int, int, int &, bool &) override {
		finals++;
		return false;
	}
};

// Builds a controller with step table set B4, so the stepDelta and walk tests below read
// kActorPathStepDeltaTableSetB4; the numeric arguments are used as they stand.
ActorPathController makeController() {
	ActorPathController controller;
	controller.initialize(1323, 8379, 21, 3, 19, kActorPathStepDeltaTableSetB4, kActorPathStepDeltaTableSize);
	return controller;
}

// Queues a routed walk through the delegate, keeping facing and cel after the walk unless the
// caller names them; every call uses the B4 table.
void queue(ActorPathController &c, FakeRegions &d, int sx, int sy, int tx, int ty, uint8 facing = 2, uint8 cel = 0,
           uint8 finalFacing = kKeepFacing, uint8 finalCel = kKeepCel) {
	c.queueWithPaletteRegionRouting(d, sx, sy, tx, ty, 1, facing, cel, finalFacing, finalCel, kKeepFacing, kKeepCel,
	                                kActorPathStepDeltaTableSetB4, kActorPathStepDeltaTableSize);
}

// Each row holds the expected chooseMovementFacing result (movement) and the expected
// calculateFacingTowardPoint result (toward) for one start and target.
struct FacingCase {
	int x, y, tx, ty;
	uint8 movement;
	uint8 toward;
};

TEST(ActorPath, FacingsOfLegsAndLooks) {
	// The two functions differ only on the rightward diagonals. From (0,10) to (10,0) movement
	// gives 0 but toward gives 1, and from (0,0) to (10,10) movement gives 3 but toward gives 2.
	// On the leftward diagonals both give 5 and 4.
	const FacingCase cases[] = {
	    {0, 0, 0, 10, 3, 3},     // straight down
	    {0, 10, 0, 0, 0, 0},     // straight up
	    {0, 10, 10, 0, 0, 1},    // up-right at slope 1
	    {10, 10, 0, 0, 5, 5},    // up-left at slope 1
	    {0, 0, 10, 10, 3, 2},    // down-right at slope 1
	    {10, 0, 0, 10, 4, 4},    // down-left at slope 1
	    {0, 100, 1000, 50, 2, 2}, // shallow up-right
	    {0, 100, 100, 50, 1, 1},  // steeper up-right
	    {100, 100, 0, 99, 4, 4},  // nearly flat leftward
	};
	ActorPathController controller = makeController();
	for (const FacingCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " -> " << c.tx << "," << c.ty);
		EXPECT_EQ(ActorPathController::chooseMovementFacing(c.x, c.y, c.tx, c.ty), c.movement);
		EXPECT_EQ(controller.calculateFacingTowardPoint(c.x, c.y, c.tx, c.ty), c.toward);
	}
}

TEST(ActorPath, StepDeltasAndCelCycle) {
	ActorPathController controller = makeController();
	// stepDelta takes a facing and a cel from 1 to 12 and reads entry facing * 12 + cel - 1. Cel
	// 0, cel 13 and facing 6 fall outside that range and give 0.
	EXPECT_EQ(controller.stepDelta(0, 1), 8);
	EXPECT_EQ(controller.stepDelta(5, 12), 9);
	EXPECT_EQ(controller.stepDelta(0, 0), 0);
	EXPECT_EQ(controller.stepDelta(0, 13), 0);
	EXPECT_EQ(controller.stepDelta(6, 1), 0);
	// With only 10 entries loaded, (1, 1) would read entry 12, which is past the end, so the
	// result is 0.
	controller.resetStepDeltas(kActorPathStepDeltaTableSet00, 10);
	EXPECT_EQ(controller.stepDelta(1, 1), 0) << "past a short table";
	// Walk cels cycle from 1 to 12: 12 wraps to 1, and 0 counts as before the first cel.
	EXPECT_EQ(nextWalkCel(12), 1);
	EXPECT_EQ(nextWalkCel(0), 1);
	EXPECT_EQ(nextWalkCel(4), 5);
}

TEST(ActorPath, ZeroDistanceWalkHasTwoFramesOnTheStart) {
	ActorPathController controller = makeController();
	FakeRegions regions;
	// Start and target are the same and the start cel is 4, so both frames stay put and carry cel
	// 5, the next walk cel.
	queue(controller, regions, 50, 60, 50, 60, 2, 4);
	ASSERT_EQ(controller.frames().size(), 2u);
	for (const ActorPathFrame &f : controller.frames()) {
		EXPECT_EQ(f.x, 50);
		EXPECT_EQ(f.y, 60);
		EXPECT_EQ(f.cel, 5) << "the cel after the actor's";
	}
}

TEST(ActorPath, StraightDownLegSteppedByTheTable) {
	ActorPathController controller = makeController();
	FakeRegions regions;
	queue(controller, regions, 100, 100, 100, 160, 3, 0);
	const auto &frames = controller.frames();
	ASSERT_GE(frames.size(), 3u);
	// Start frame, then moving frames down with facing 3, then the closing frame on the target.
	int y = 100;
	// Frame 0 is the start frame and is skipped. The first moving frame uses cel 1, which comes
	// after the start cel 0.
	uint8 cel = 1;
	size_t i = 1;
	for (; i + 1 < frames.size(); i++) {
		// Each moving frame advances by the facing-3 entry for the current cel, so y accumulates
		// the same deltas the controller reads.
		y += kActorPathStepDeltaTableSetB4[3 * 12 + cel - 1];
		EXPECT_EQ(frames[i].facing, 3);
		EXPECT_EQ(frames[i].x, 100);
		EXPECT_EQ(frames[i].y, y);
		cel = nextWalkCel(cel);
	}
	// The gap the closing frame covers is at most one more step, so the final snap onto y 160 is
	// never longer than a normal stride.
	EXPECT_LE(160 - y, kActorPathStepDeltaTableSetB4[3 * 12 + cel - 1]);
	EXPECT_EQ(frames.back().y, 160);
	EXPECT_EQ(frames.back().x, 100);
}

TEST(ActorPath, LegAwayFromTheTargetOnlyTurnsThenCloses) {
	ActorPathController controller = makeController();
	FakeRegions regions;
	regions.forcedFacing = 0;
	controller.initialize(1323, 8379, 21, 3, 19, kActorPathStepDeltaTableSetB4, kActorPathStepDeltaTableSize);
	ActorPathBuildState state;
	state.facing = 2;
	state.cel = 1;
	state.x = 10;
	state.y = 10;
	// This call goes straight to buildFramesBetweenPoints, with no delegate. It runs from (10,10)
	// to (10,50) with requested facing 0, which points straight up while the target lies below, so
	// no step moves toward it.
	controller.buildFramesBetweenPoints(state, 10, 50, kKeepFacing, kKeepCel, 0, kKeepFacing, kKeepCel);
	// Turning 2 -> 0 passes 1 and 0, then the closing frame jumps onto the target.
	const auto &frames = controller.frames();
	ASSERT_EQ(frames.size(), 3u);
	EXPECT_EQ(frames[0].facing, 1);
	EXPECT_EQ(frames[1].facing, 0);
	EXPECT_EQ(frames[2].y, 50);
}

TEST(ActorPath, LongLegStopsAtThreeHundredOneSteps) {
	ActorPathController controller = makeController();
	controller.resetStepDeltas(kActorPathStepDeltaTableSet00, kActorPathStepDeltaTableSize);
	ActorPathBuildState state;
	state.facing = 3;
	state.cel = 2; // facing 3 cels 2 and 3 are zero-width: steps that cover nothing
	// A 30000-pixel leg with requested facing -1. The count stops at 301 moving frames plus the
	// closing frame on the target: 302 frames, the last still at y 30000.
	controller.buildFramesBetweenPoints(state, 0, 30000, kKeepFacing, kKeepCel, -1, kKeepFacing, kKeepCel);
	EXPECT_EQ(controller.frames().size(), 302u);
	EXPECT_EQ(controller.frames().back().y, 30000);
}

TEST(ActorPath, RoutedWalkCrossesAtTheBestCandidate) {
	ActorPathController controller = makeController();
	Common::Array<uint8> chunk;
	// The table loader accepts 13796 bytes; ShortChunkKeepsTheTables shows that one byte fewer is
	// rejected.
	chunk.resize(13796);
	// Each candidate is stored as two little-endian 16-bit values at 125 + 4 * index, matching the
	// first offset passed to loadRouteTables.
	auto point = [&](uint32 index, int16 x, int16 y) {
		chunk[125 + 4 * index] = (uint8)x;
		chunk[126 + 4 * index] = (uint8)(x >> 8);
		chunk[127 + 4 * index] = (uint8)y;
		chunk[128 + 4 * index] = (uint8)(y >> 8);
	};
	// Three candidates for the region pair 1 and 2, at slots (1 * 21 + 2) * 3 + k. All lie on x =
	// 200, the boundary of the region function below.
	point((1 * 21 + 2) * 3 + 0, 200, 10);
	point((1 * 21 + 2) * 3 + 1, 200, 100);
	point((1 * 21 + 2) * 3 + 2, 200, 190);
	// This byte sits in the second table at 5417 plus the pair index times 19. The final frame's
	// drawOrder check expects the 2 written here.
	chunk[5417 + (1 * 21 + 2) * 19] = 2;
	ASSERT_TRUE(controller.loadRouteTables(chunk, 125, 5417, "Scene 1"));

	FakeRegions regions;
	regions.region = [](int x, int) -> uint8 { return x < 200 ? 1 : 2; };
	// The walk runs from (100,100) to (300,100). Through (200,100) each half is 100 long; through
	// (200,10) or (200,190) each half is about 134.5, so the middle candidate gives the shortest
	// walk.
	queue(controller, regions, 100, 100, 300, 100);
	EXPECT_EQ(regions.segments, 1);
	EXPECT_EQ(regions.finals, 1);
	bool crossed = false;
	for (const ActorPathFrame &f : controller.frames())
		crossed |= f.x == 200 && f.y == 100;
	EXPECT_TRUE(crossed) << "the middle candidate is nearest to both ends";
	EXPECT_EQ(controller.frames().back().x, 300);
	EXPECT_EQ(controller.frames().back().drawOrder, 2);
}

TEST(ActorPath, TiesPreferCandidateOneThenTwo) {
	ActorPathController controller = makeController();
	// All candidates at (0, 0): equal scores.
	EXPECT_EQ(controller.nearestPaletteRouteBoundaryPoint(5, 5, 1, 2), ScenePoint(0, 0));
	Common::Array<uint8> chunk;
	chunk.resize(13796);
	// Candidates 0 and 2 score alike, 1 worse: 2 wins over 0.
	auto point = [&](uint32 i, int16 x, int16 y) {
		chunk[125 + 4 * i] = (uint8)x;
		chunk[127 + 4 * i] = (uint8)y;
	};
	const uint32 first = 3 * (1 * 21 + 2);
	point(first + 0, 10, 12);
	point(first + 1, 90, 90);
	point(first + 2, 12, 10);
	ASSERT_TRUE(controller.loadRouteTables(chunk, 125, 5417, "Scene 1"));
	// From (10,10), candidates (10,12) and (12,10) are both 2 away while (90,90) is far off, so
	// the tie goes to candidate 2.
	EXPECT_EQ(controller.nearestPaletteRouteBoundaryPoint(10, 10, 1, 2), ScenePoint(12, 10));
	// All three alike: candidate 1 wins.
	point(first + 1, 8, 10);
	ASSERT_TRUE(controller.loadRouteTables(chunk, 125, 5417, "Scene 1"));
	EXPECT_EQ(controller.nearestPaletteRouteBoundaryPoint(10, 10, 1, 2), ScenePoint(8, 10));
	// Pair indexes past the table give (0, 0).
	EXPECT_EQ(controller.nearestPaletteRouteBoundaryPoint(10, 10, 200, 200), ScenePoint(0, 0));
}

TEST(ActorPath, ShortChunkKeepsTheTables) {
	ActorPathController controller = makeController();
	Common::Array<uint8> chunk;
	chunk.resize(13795);
	// Loading fails on the short chunk and the controller keeps what it had, which here is no
	// route. The walk below therefore crosses x 200 in one straight leg and ends on the target.
	EXPECT_FALSE(controller.loadRouteTables(chunk, 125, 5417, "Scene 9"));
	FakeRegions regions;
	regions.region = [](int x, int) -> uint8 { return x < 200 ? 1 : 2; };
	queue(controller, regions, 100, 100, 300, 100);
	EXPECT_EQ(controller.frames().back().x, 300) << "no route: one straight leg";
}

TEST(ActorPath, FramesSaturateToSixteenBits) {
	ActorPathController controller = makeController();
	ActorPathBuildState state;
	state.x = 100000;
	state.y = -100000;
	// appendFrame clamps the state's coordinates into the int16 range instead of wrapping them.
	controller.appendFrame(state);
	EXPECT_EQ(controller.frames()[0].x, 32767);
	EXPECT_EQ(controller.frames()[0].y, -32768);
}

} // namespace
