#ifndef VELMORA_DASHWICK_ACTOR_WALK_PATH_H
#define VELMORA_DASHWICK_ACTOR_WALK_PATH_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"

namespace Velmora {

class DashwickWalkMap;

/**
 * The hero's walk as a queue of 60 ms steps: the start from whatever he is
 * doing, turns on the spot, the walk cycle along each segment scaled by
 * perspective, the final turn and the stop. Playing it back counts the
 * footfalls the room turns into footstep sounds.
 *
 * Frames of a facing: 0 standing, 1..12 the walk cycle (3 and 9 can stop,
 * 6 and 12 are footfalls), 13-14 starting, 15-16 stopping from 3, 17-18
 * stopping from 9.
 */
class DashwickWalkPath {
public:
	static const uint32 kStepTime = 60;
	static const uint8 kFrames = 19;
	static const uint8 kNoFacing = 0xFF;

	struct Step {
		Common::Point position;
		uint8 facing = 0;
		uint8 frame = 0;
	};

	void reset(Common::Point position, byte frame);
	void clear();
	void setTarget(Common::Point target);
	void findPath(const DashwickWalkMap &map, Common::Point target);
	/** Appends one step per 45 degrees from the step's facing to `facing`, a half turn clockwise. */
	void appendTurn(Step &step, byte facing);
	/** Plans the walk over the waypoints; `scales` has one entry more than the waypoints. */
	void start(byte facing, byte arrivalFacing, const Common::Array<float> &scales, bool horizontalDiagonals,
	           bool stop);
	bool isSingleStep() const;
	/** Plays the steps that are due; the number of footfalls among them. */
	uint advance(uint elapsed, Common::Point &position, byte &facing);

	bool done() const { return _next >= _steps.size(); }
	Common::Point position() const { return _position; }
	uint8 frame() const { return _frame; }
	/** Milliseconds played towards the next step. */
	uint32 tickTime() const { return _tickTime; }
	const Common::Array<Common::Point> &points() const { return _points; }
	const Common::Array<Step> &steps() const { return _steps; }

private:
	Common::Point _position;
	Common::Array<Common::Point> _points;
	Common::Array<Step> _steps;
	uint32 _next = 0;
	uint32 _tickTime = 0;
	uint8 _frame = 0;
	bool _footfallLatch = false;
};

/** Keeps the hero in view: follows his walk and recentres him while he stands. */
class DashwickCamera {
public:
	static Common::Point followWalk(Common::Point camera, Common::Point previous, Common::Point current, int height,
	                                bool fastScrolling);
	Common::Point followIdle(Common::Point camera, Common::Point hero, int height, uint elapsed);
	void resetIdle() { _idleTime = 0; }

private:
	uint32 _idleTime = 0;
};

} // namespace Velmora

#endif
