#include <gtest/gtest.h>

#include "dashwick/actor/walk_path.h"

#include <vector>

namespace Velmora {
namespace {

struct StepRow {
	int x, y;
	int facing, frame;
};

std::vector<StepRow> stepsOf(const DashwickWalkPath &path) {
	std::vector<StepRow> out;
	for (const DashwickWalkPath::Step &s : path.steps())
		out.push_back({s.position.x, s.position.y, s.facing, s.frame});
	return out;
}

bool operator==(const StepRow &a, const StepRow &b) {
	return a.x == b.x && a.y == b.y && a.facing == b.facing && a.frame == b.frame;
}

void PrintTo(const StepRow &s, std::ostream *os) {
	*os << "(" << s.x << "," << s.y << " f" << s.facing << " #" << s.frame << ")";
}

/** A walk from `from` at `frame` to the single point `to`, all scales `scale`. */
DashwickWalkPath plan(Common::Point from, byte frame, byte facing, Common::Point to, byte arrival, bool stop,
                      float scale = 1.0f) {
	DashwickWalkPath path;
	path.reset(from, frame);
	path.setTarget(to);
	Common::Array<float> scales;
	scales.push_back(scale);
	scales.push_back(scale);
	path.start(facing, arrival, scales, false, stop);
	return path;
}

TEST(DashwickWalkPath, ElevenStepsToAPointOnTheRight) {
	DashwickWalkPath path = plan(Common::Point(200, 400), 0, 3, Common::Point(300, 400), 0xFF, true);
	const std::vector<StepRow> expected = {
	    {200, 400, 3, 13}, {200, 400, 3, 14}, {200, 400, 3, 11}, {200, 400, 2, 11}, {225, 400, 2, 12}, {250, 400, 2, 1},
	    {275, 400, 2, 2},  {300, 400, 2, 3},  {300, 400, 2, 15}, {300, 400, 2, 16}, {300, 400, 3, 0}};
	EXPECT_EQ(stepsOf(path), expected);
	EXPECT_TRUE(path.isSingleStep() == false);

	// 660 ms play the whole walk; 59 ms play nothing.
	Common::Point position(200, 400);
	byte facing = 3;
	EXPECT_EQ(path.advance(59, position, facing), 0u);
	EXPECT_EQ(position, Common::Point(200, 400));
	path.advance(601, position, facing);
	EXPECT_TRUE(path.done());
	EXPECT_EQ(position, Common::Point(300, 400));
	EXPECT_EQ(facing, 3);
	EXPECT_EQ(path.frame(), 0);
}

TEST(DashwickWalkPath, TurnsTakeTheShorterWayAndAHalfTurnClockwise) {
	const struct {
		int from, to;
		std::vector<int> facings;
	} cases[] = {{0, 4, {1, 2, 3, 4}}, {0, 5, {7, 6, 5}}, {3, 3, {}}, {7, 1, {0, 1}}, {2, 1, {1}}};
	for (const auto &c : cases) {
		DashwickWalkPath path;
		DashwickWalkPath::Step step;
		step.facing = (uint8)c.from;
		path.appendTurn(step, (byte)c.to);
		std::vector<int> facings;
		for (const DashwickWalkPath::Step &s : path.steps())
			facings.push_back(s.facing);
		EXPECT_EQ(facings, c.facings) << c.from << " -> " << c.to;
	}
}

TEST(DashwickWalkPath, MovementFrameCounts) {
	// Walking on (frame 5, no entry steps, no stop): the movement steps alone, straight right.
	const struct {
		int distance;
		float scale;
		size_t frames;
	} cases[] = {{19 * 5 / 2, 1.0f, 2},    // 2.5 rounds down
	             {48, 1.0f, 3},            // 2.526 rounds up
	             {19, 0.0f, 455},          // scale 0 is raised to 1/455
	             {38, 0.5f, 4}};
	for (const auto &c : cases) {
		DashwickWalkPath path = plan(Common::Point(0, 300), 5, 2, Common::Point((int16)c.distance, 300), 0xFF, false,
		                             c.scale);
		EXPECT_EQ(path.steps().size(), c.frames) << c.distance << " at " << c.scale;
		EXPECT_EQ(path.steps().back().position.x, c.distance);
	}
}

TEST(DashwickWalkPath, StoppingOnTheSpotEndsOnAStopFrame) {
	// Length 0 entered at walk frame 1: one movement step on frame 3, stop 15, 16.
	DashwickWalkPath a = plan(Common::Point(50, 50), 1, 4, Common::Point(50, 50), 0xFF, true);
	const std::vector<StepRow> fromOne = {{50, 50, 4, 3}, {50, 50, 4, 15}, {50, 50, 4, 16}, {50, 50, 4, 0}};
	EXPECT_EQ(stepsOf(a), fromOne);
	EXPECT_TRUE(a.isSingleStep());

	// Entered at walk frame 2: five movement frames 4..8, then stop 17, 18.
	DashwickWalkPath b = plan(Common::Point(50, 50), 2, 4, Common::Point(50, 50), 0xFF, true);
	std::vector<int> frames;
	for (const DashwickWalkPath::Step &s : b.steps())
		frames.push_back(s.frame);
	EXPECT_EQ(frames, (std::vector<int>{4, 5, 6, 7, 8, 17, 18, 0}));

	// Standing, only a turn asked for: start frames, the turn, standing.
	DashwickWalkPath c = plan(Common::Point(50, 50), 0, 4, Common::Point(50, 50), 2, true);
	const std::vector<StepRow> turn = {{50, 50, 4, 13}, {50, 50, 4, 14}, {50, 50, 3, 14}, {50, 50, 2, 14}, {50, 50, 2, 0}};
	EXPECT_EQ(stepsOf(c), turn);

	// Standing, facing already right: nothing queued, the frame stays 0.
	DashwickWalkPath d = plan(Common::Point(50, 50), 0, 4, Common::Point(50, 50), 4, true);
	EXPECT_TRUE(d.steps().empty());
	EXPECT_EQ(d.frame(), 0);
}

TEST(DashwickWalkPath, FootfallsCountOnceForTwoInARow) {
	const struct {
		byte frame, facing;
		int targetX;
		std::vector<uint> footfalls; ///< per 120 ms
	} cases[] = {
	    // Frames 6..12, 1: footfalls on 6 and on 12.
	    {4, 2, 19 * 8, {1, 0, 0, 1}},
	    // Turning on footfall frame 12 (four turn steps), then frames 1, 2: each pair counts once.
	    {11, 2, -19 * 2, {1, 1, 0}},
	};
	for (const auto &c : cases) {
		DashwickWalkPath path = plan(Common::Point(0, 0), c.frame, c.facing, Common::Point((int16)c.targetX, 0),
		                             0xFF, false);
		Common::Point position;
		byte facing = c.facing;
		std::vector<uint> footfalls;
		while (!path.done())
			footfalls.push_back(path.advance(120, position, facing));
		EXPECT_EQ(footfalls, c.footfalls) << (int)c.frame;
		EXPECT_EQ(position.x, c.targetX);
	}
}

TEST(DashwickCamera, FollowsOnlyTheWayTheHeroWalks) {
	const struct {
		int heroX, dx, height;
		bool fast;
		int cameraX;
	} cases[] = {{600, -5, 455, false, 0}, {600, 5, 455, false, 4}, {600, 5, 455, true, 5}, {600, 5, 300, false, 2},
	             {600, 5, 200, false, 1},  {512, 5, 455, false, 0}, {400, -3, 455, true, -3}};
	for (const auto &c : cases) {
		const Common::Point current((int16)c.heroX, 500);
		const Common::Point previous((int16)(c.heroX - c.dx), 500);
		const Common::Point camera =
		    DashwickCamera::followWalk(Common::Point(0, 0), previous, current, c.height, c.fast);
		EXPECT_EQ(camera.x, c.cameraX) << c.heroX << " " << c.dx << " " << c.height << " " << c.fast;
	}
}

TEST(DashwickCamera, RecentresAStandingHeroInTenMillisecondTicks) {
	DashwickCamera camera;
	Common::Point at = camera.followIdle(Common::Point(0, 0), Common::Point(700, 700), 455, 25);
	EXPECT_EQ(at, Common::Point(8, 8));
	at = camera.followIdle(at, Common::Point(700, 700), 455, 5); // with the 5 ms kept: one more tick
	EXPECT_EQ(at, Common::Point(12, 12));
	// Centred within 508..516 horizontally and 296..304 vertically: nothing moves.
	EXPECT_EQ(camera.followIdle(Common::Point(0, 0), Common::Point(512, 527), 455, 100), Common::Point(0, 0));
}

} // namespace
} // namespace Velmora
