// Walking: path building as a table of cases, the 100-entry limit, target
// correction and the walk itself.

#include "common/textconsole.h"

#include "support/warning_capture.h"
#include "tovik_fixtures.h"
#include "room/walk_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

// Builds engines that are not started and sets walk state directly on their members, without
// loading any room files.
class TovikWalk : public EngineFixture {
protected:
	/** A room of one walk area at scale `scale` everywhere. */
	Tovik::TovikEngine &flatRoom(int scale) {
		Tovik::TovikEngine &e = makeEngine();
		// Each of the 320 columns gets a column value of 1, and every byte of the row tables gets
		// `scale`, so any row reads the same scale.
		memset(e._roomWalkColumnTable, 1, 320);
		memset(e._roomWalkRowTables, scale, sizeof(e._roomWalkRowTables));
		// Every pixel of the 320×144 mask is 1, and record 1 maps to area 1, so the whole room is
		// one walk area.
		memset(e._roomMaskLayer, 1, 320 * 144);
		e._roomObjectAreas[1].area = 1;
		e._gameState.enableLight = 1;
		return e;
	}
	void standAt(Tovik::TovikEngine &e, int x, int y, uint8 frame, uint8 facing) {
		// Leaves only entry 0 as the path. Its position, with `_walkFrame` and `_walkFacing`, is
		// what `buildWalkPath` starts from.
		e._walkDataLastIndex = 0;
		e._walkData[0] = Tovik::WalkData{};
		e._walkData[0].x = (int16)x;
		e._walkData[0].y = (int16)y;
		e._walkFrame = frame;
		e._walkFacing = facing;
	}
};

TEST(TovikWalkTables, TellingRowsAndSteps) {
	EXPECT_EQ(Tovik::walkRowMap(25, 0), 1);
	EXPECT_EQ(Tovik::walkRowMap(25, 24), 49);
	EXPECT_EQ(Tovik::walkRowMap(10, 0), 4);
	EXPECT_EQ(Tovik::walkRowMap(1, 0), 49);
	EXPECT_EQ(Tovik::walkColumnMap(30, 29), 29);
	EXPECT_EQ(Tovik::walkColumnMap(10, 0), 2);
	EXPECT_EQ(Tovik::walkColumnMap(1, 0), 29);
	// Horizontal step per frame 1-8 at scales 1, 25 and 50. The scale-50 row starts 8, 8, 9, 5,
	// 10, the same as the dxPos values of the "right" case below.
	const int scale1[8] = {1, 1, 1, 0, 1, 1, 0, 0}, scale25[8] = {4, 4, 5, 3, 5, 5, 3, 3},
	          scale50[8] = {8, 8, 9, 5, 10, 9, 6, 6};
	for (int f = 1; f <= 8; f++) {
		EXPECT_EQ(Tovik::walkHorizontalStep(1, f), scale1[f - 1]);
		EXPECT_EQ(Tovik::walkHorizontalStep(25, f), scale25[f - 1]);
		EXPECT_EQ(Tovik::walkHorizontalStep(50, f), scale50[f - 1]);
	}
	EXPECT_EQ(Tovik::walkVerticalStep(18), 1);
	EXPECT_EQ(Tovik::walkVerticalStep(19), 2);
	EXPECT_EQ(Tovik::walkVerticalStep(35), 3);
}

// One leg from (fromX, fromY) to (toX, toY). The vectors give the expected entries from index 1
// on; an empty dxPos or dyPos skips that check. `nextFrame` is the expected `_walkFrame` after
// building.
struct PathCase {
	const char *name;
	int fromX, fromY, toX, toY;
	uint8 frame, facing;
	std::vector<int> xs, ys, frames, dxPos, dyPos;
	int lastIndex;
	uint8 nextFrame;
};

class TovikPaths : public TovikWalk, public ::testing::WithParamInterface<PathCase> {};

TEST_P(TovikPaths, BuildsTheSteps) {
	const PathCase &c = GetParam();
	Tovik::TovikEngine &e = flatRoom(50);
	standAt(e, c.fromX, c.fromY, c.frame, c.facing);
	e.buildWalkPath(c.fromX, c.fromY, c.toX, c.toY);
	// Asserts before the loop, because a wrong count would make the indexed checks misleading.
	ASSERT_EQ(e._walkDataLastIndex, c.lastIndex);
	for (size_t i = 0; i < c.xs.size(); i++) {
		const Tovik::WalkData &w = e._walkData[i + 1];
		EXPECT_EQ(w.x, c.xs[i]) << c.name << " step " << i;
		EXPECT_EQ(w.y, c.ys[i]) << c.name << " step " << i;
		EXPECT_EQ(w.frame, c.frames[i]) << c.name << " step " << i;
		if (!c.dxPos.empty()) {
			EXPECT_EQ(w.dxPos, c.dxPos[i]) << c.name << " step " << i;
		}
		if (!c.dyPos.empty()) {
			EXPECT_EQ(w.dyPos, c.dyPos[i]) << c.name << " step " << i;
		}
	}
	EXPECT_EQ(e._walkFrame, c.nextFrame) << c.name;
	EXPECT_EQ(e._walkData[c.lastIndex].x, c.toX);
	EXPECT_EQ(e._walkData[c.lastIndex].y, c.toY);
}

// "right": 100+8+8+9+5 reaches 130, and the fifth step of 10 lands on 140. "up": six steps of 3
// reach 102, and a last step of 2 reaches 100, with the frame wrapping from 6 back to 1. "right
// turning after left": starts from facing 4 and spends a step at x 100 on frame 5. "short right
// leg": 5 pixels take a single step.
INSTANTIATE_TEST_SUITE_P(
    Legs, TovikPaths,
    ::testing::Values(
        PathCase{"right", 100, 100, 140, 100, 1, 2, {108, 116, 125, 130, 140}, {100, 100, 100, 100, 100},
                 {1, 2, 3, 4, 5}, {8, 8, 9, 5, 10}, {0, 0, 0, 0, 0}, 5, 6},
        PathCase{"up", 100, 120, 100, 100, 1, 1, {100, 100, 100, 100, 100, 100, 100},
                 {117, 114, 111, 108, 105, 102, 100}, {1, 2, 3, 4, 5, 6, 1}, {}, {3, 3, 3, 3, 3, 3, 2}, 7, 2},
        PathCase{"right turning after left", 100, 100, 140, 100, 1, 4, {100, 108}, {100, 100}, {5, 1}, {}, {}, 6,
                 6},
        PathCase{"short right leg", 100, 100, 105, 100, 1, 3, {105}, {100}, {1}, {}, {}, 1, 2}),
    [](const ::testing::TestParamInfo<PathCase> &info) {
	    // Test names may only hold letters, digits and underscores, so every other character
	    // becomes '_'.
	    std::string name = info.param.name;
	    for (char &ch : name)
		    if (!isalnum((unsigned char)ch))
			    ch = '_';
	    return name;
    });

TEST_F(TovikWalk, LegDirectionFollowsTheSlope) {
	Tovik::TovikEngine &e = flatRoom(50);
	standAt(e, 100, 100, 1, 0);
	e.buildWalkPath(100, 100, 120, 110);
	// At 10 rows down, 20 columns across gives facing 2 and 19 across gives facing 3.
	EXPECT_EQ(e._walkFacing, 2);
	standAt(e, 100, 100, 1, 0);
	e.buildWalkPath(100, 100, 119, 110);
	EXPECT_EQ(e._walkFacing, 3);
}

TEST_F(TovikWalk, SameStartAndTargetChangesNothing) {
	Tovik::TovikEngine &e = flatRoom(50);
	standAt(e, 100, 100, 1, 2);
	// The state set here differs from the call's point, and it must come through unchanged when
	// start equals target.
	e._walkDataLastIndex = 3;
	e._walkData[0].x = 7;
	e.buildWalkPath(50, 50, 50, 50);
	EXPECT_EQ(e._walkDataLastIndex, 3);
	EXPECT_EQ(e._walkData[0].x, 7);
}

TEST_F(TovikWalk, LongPathsEndOnTheTarget) {
	// At scale 1 each step moves 0 or 1 pixel, so 290 pixels need far more than 100 entries.
	Tovik::TovikEngine &e = flatRoom(1);
	standAt(e, 10, 100, 1, 2);
	TestSupport::WarningCapture warnings;
	e.buildWalkPath(10, 100, 300, 100);
	EXPECT_TRUE(warnings.has("Walk path too long, truncating"));
	EXPECT_EQ(e._walkDataLastIndex, 100);
	// The path stops at entry 100, and that entry is still put on the target x.
	EXPECT_EQ(e._walkData[100].x, 300);
}

TEST_F(TovikWalk, RoutesThroughTheAreaGraph) {
	Tovik::TovikEngine &e = flatRoom(50);
	// Three areas side by side: x < 100 area 1, 100-199 area 2, 200+ area 3.
	for (int y = 0; y < 144; y++)
		for (int x = 0; x < 320; x++)
			e._roomMaskLayer[y * 320 + x] = (uint8)(x < 100 ? 1 : x < 200 ? 2 : 3);
	for (int a = 1; a <= 3; a++)
		e._roomObjectAreas[a].area = (uint8)a;
	const int n = 3;
	// The fields of `_roomDataOffsets` tell the engine where the crossing points and routes lie
	// within `_roomActionTable`.
	e._roomDataOffsets.col[0] = 5 * n * n;
	e._roomDataOffsets.col[1] = n;
	e._roomDataOffsets.col[2] = n * (n - 1);
	e._roomDataOffsets.col[3] = n - 1;
	// Writes the three crossing points of the pair (a, b) as LE16 values y*320+x. Record (1, 2)
	// lies at x 99, and its first point, row 100, is on the hero's line.
	auto record = [&](int a, int b, std::array<int, 3> points) {
		for (int i = 0; i < 3; i++)
			WRITE_LE_UINT16(e._roomActionTable + ((a - 1) * n + (b - 1)) * 6 + 2 * i, points[i]);
	};
	record(1, 2, {100 * 320 + 99, 50 * 320 + 99, 120 * 320 + 99});
	record(2, 3, {100 * 320 + 199, 60 * 320 + 199, 130 * 320 + 199});
	// Route (1, 3): bytes 58 and 59 hold 2 and 3.
	e._roomActionTable[58] = 2;
	e._roomActionTable[59] = 3;
	standAt(e, 20, 100, 1, 2);
	e.buildWalkPath(20, 100, 280, 100);
	bool crossedFirst = false, crossedSecond = false;
	// The path must pass each crossing's first point, (99, 100) and (199, 100).
	for (int i = 1; i <= e._walkDataLastIndex; i++) {
		crossedFirst |= e._walkData[i].x == 99 && e._walkData[i].y == 100;
		crossedSecond |= e._walkData[i].x == 199 && e._walkData[i].y == 100;
	}
	EXPECT_TRUE(crossedFirst);
	EXPECT_TRUE(crossedSecond);
	EXPECT_EQ(e._walkData[e._walkDataLastIndex].x, 280);

	// A route naming an area outside the graph ends with one straight leg.
	e._roomActionTable[58] = 9;
	standAt(e, 20, 100, 1, 2);
	e.buildWalkPath(20, 100, 280, 100);
	EXPECT_EQ(e._walkData[e._walkDataLastIndex].x, 280);
}

TEST_F(TovikWalk, FixWalkPosition) {
	Tovik::TovikEngine &e = flatRoom(50);
	memset(e._roomMaskLayer, 0, 320 * 144);
	// Only rows 100-129 are walkable.
	for (int y = 100; y < 130; y++)
		memset(e._roomMaskLayer + y * 320, 1, 320);
	struct Case {
		const char *name;
		int part;
		bool clickFix;
		int x, y, wantX, wantY;
	};
	e.setRoomWalkBounds(10, 20, 300, 140, -1, -1);
	const Case cases[] = {{"bounds, below the floor", 10, false, 50, 10, 50, 100},
	                      {"bounds, left of x1", 10, false, 2, 110, 10, 110},
	                      {"part 22 keeps y1", 220, false, 50, 120, 50, 20},
	                      {"part 50 clamps to (224, 119), then searches down", 500, false, 300, 150, 224, 120},
	                      {"click fix searches down", 10, true, 60, 40, 60, 100},
	                      {"click fix searches up", 10, true, 60, 138, 60, 129}};
	for (const Case &c : cases) {
		e._currentPart = (int16)c.part;
		// Cleared for each case, so a click fix set by one case does not reach the next.
		e._roomClickFix.enabled = false;
		if (c.clickFix)
			e.setRoomClickFix(143, -1, -1, true, 143);
		int x = c.x, y = c.y;
		e.fixWalkPosition(&x, &y);
		EXPECT_EQ(x, c.wantX) << c.name;
		EXPECT_EQ(y, c.wantY) << c.name;
	}
	// A room without walkable ground: every search ends.
	memset(e._roomMaskLayer, 0, 320 * 144);
	// No result is checked: each of these parts only has to return on a mask with no walkable
	// pixel.
	for (int part : {10, 130, 170, 500, 810}) {
		e._currentPart = (int16)part;
		int x = 150, y = 70;
		e.fixWalkPosition(&x, &y);
	}
}

TEST_F(TovikWalk, WaitForTovikMoveDrawsEveryOtherFrame) {
	Tovik::TovikEngine &e = startEngine();
	enterRoom(100, 100);
	e._walkFrame = 1;
	e._walkFacing = 2;
	e._walkDataLastIndex = 0;
	e.buildWalkPath(100, 100, 140, 100);
	// The same five steps as the "right" case, here on a started engine in the standard room.
	ASSERT_EQ(e._walkDataLastIndex, 5);
	e._walkDataCurrentIndex = 1;
	e._gameState.walkInProgress = true;
	const uint32 start = g_system->getMillis();
	EXPECT_FALSE(e.waitForTovikMove(nullptr, false, false, -1));
	// Walking runs past the last step to index 6, and the entry count grows to match.
	EXPECT_EQ(e._walkDataCurrentIndex, 6);
	EXPECT_EQ(e._walkDataLastIndex, 6);
	EXPECT_FALSE(e._gameState.walkInProgress);
	// Five steps, one every other 27 ms frame, and the frame that ends the walk.
	EXPECT_GE(g_system->getMillis() - start, 10u * 27);
	// The hero is on screen at his last step, in his colours.
	EXPECT_GE(e._screenLayer[100 * 320 + 140], 0xC0);
	// (140, 100) is the last step, and its pixel must come from the hero frames.
	EXPECT_LE(e._screenLayer[100 * 320 + 140], 0xCF);
}

TEST_F(TovikWalk, EscapeSkipsASkippableWalk) {
	Tovik::TovikEngine &e = startEngine();
	enterRoom(100, 100);
	e._walkFrame = 1;
	e._walkDataLastIndex = 0;
	e.buildWalkPath(100, 100, 140, 100);
	e._walkDataCurrentIndex = 1;
	e._gameState.walkInProgress = true;
	e._input.escape = 1;
	// With skippable set and escape pressed, the call returns true and jumps the index past the
	// end.
	EXPECT_TRUE(e.waitForTovikMove(nullptr, true, false, -1));
	EXPECT_EQ(e._walkDataCurrentIndex, 6);
	EXPECT_FALSE(e._gameState.walkInProgress);
}

TEST_F(TovikWalk, StepsOutsideTheScratchAreCut) {
	Tovik::TovikEngine &e = startEngine();
	enterRoom(310, 143);
	// Copies the hero entry, then pushes the step to the room's right edge with positions and
	// margins far outside the drawing area.
	Tovik::WalkData &w = e._walkData[1];
	w = e._walkData[0];
	w.x = 318;
	w.y = 143;
	w.dxPos = 400;
	w.dyPos = 200;
	w.marginOnLeft = 1;
	w.marginOnTop = 1;
	e._walkDataCurrentIndex = 1;
	e.moveTovik(2, 3);
	w.dxPos = 0xFFFF;
	// The calls before the warning capture only have to return without a crash.
	e.moveTovik(2, 3);
	TestSupport::WarningCapture warnings;
	e.moveTovik(7, 3);
	EXPECT_TRUE(warnings.has("moveTovik: invalid facing 7, step not drawn"));
	e._gameState.enableLight = 0;
	// Drawing with `enableLight` cleared throws a fatal error.
	EXPECT_THROW(e.moveTovik(2, 1), Common::FatalError);
}

} // namespace
