/*
 * Builds a queue of walk steps (position, facing, frame) from the waypoints, then plays it back on
 * a timer; a camera follows the walker. findPath() or setTarget() fills the waypoints from the
 * current position before start() is called. For each segment, start() enters the walk cycle from
 * the shown frame and turns one facing at a time. It then spreads cycle frames 1..12 along the
 * segment by stride and scale, and a stop adds a stopping pose and frame 0. advance() consumes one
 * step per kStepTime and counts footfalls.
 */
#include "dashwick/actor/walk_path.h"

#include "common/debug.h"

#include "dashwick/actor/walk_map.h"
#include "debug_channels.h"

#include <cmath>

namespace Velmora {

namespace {

/** Pixels per walk frame at scale 1, by facing. */
const float kStride[8] = {8, 11, 19, 11, 8, 11, 19, 11};
// Tangents of 10 and 50 degrees, used as the sector limits in segmentFacing().
const float kTan10 = 0.176327f;
const float kTan50 = 1.191754f;
const float kMinScale = 0.0021978023f;

// A segment within 10 degrees of horizontal gives 2 or 6, and one steeper than 50 degrees gives 0
// or 4. A zero move keeps `current`, and the rest are diagonals. For example, dx 10 and dy 5 gives
// 3.
uint8 segmentFacing(float dx, float dy, uint8 current) {
	if (std::fabs(dx) * kTan10 > std::fabs(dy))
		return dx > 0 ? 2 : 6;
	if (std::fabs(dx) * kTan50 < std::fabs(dy))
		return dy > 0 ? 4 : 0;
	if (dx == 0 && dy == 0)
		return current;
	if (dy > 0)
		return dx > 0 ? 3 : 5;
	return dx > 0 ? 1 : 7;
}

} // namespace

void DashwickWalkPath::reset(Common::Point position, byte frame) {
	_points.clear();
	_steps.clear();
	_next = 0;
	_tickTime = 0;
	_footfallLatch = false;
	_position = position;
	_frame = frame < kFrames ? frame : 0;
}

void DashwickWalkPath::clear() {
	_points.clear();
	_steps.clear();
	_frame = 0;
	_next = 0;
	_tickTime = 0;
	_footfallLatch = false;
}

void DashwickWalkPath::setTarget(Common::Point target) {
	_points.clear();
	_points.push_back(target);
}

void DashwickWalkPath::findPath(const DashwickWalkMap &map, Common::Point target) {
	map.findPath(_position, target, _points);
	// When the map yields no waypoints, the current position becomes the only waypoint, so start()
	// sees a walk of zero length.
	if (_points.empty())
		_points.push_back(_position);
}

void DashwickWalkPath::appendTurn(Step &step, byte facing) {
	facing &= 7;
	// Turns the shorter way, one facing per queued step, going upwards on a tie at 4. For example,
	// 0 to 6 gives diff 6 and passes through 7 and then 6.
	const int diff = (facing + 8 - step.facing) % 8;
	const int direction = diff >= 1 && diff <= 4 ? 1 : -1;
	while (step.facing != facing) {
		step.facing = (uint8)((step.facing + 8 + direction) % 8);
		_steps.push_back(step);
	}
}

void DashwickWalkPath::start(byte facing, byte arrivalFacing, const Common::Array<float> &scales,
                             bool horizontalDiagonals, bool stop) {
	_steps.clear();
	_next = 0;
	_tickTime = 0;
	debugC(2, kDebugWalking, "Dashwick walk: from (%d,%d), facing %u, frame %u, arrival facing %u, stop %u, %u waypoints",
	       _position.x, _position.y, facing, _frame, arrivalFacing, stop ? 1 : 0, (uint)_points.size());
	Step s;
	s.position = _position;
	s.facing = facing & 7;
	s.frame = _frame;
	// Waypoints without a scale count as scale 1.
	const auto scaleAt = [&scales](uint32 i) { return i < scales.size() ? scales[i] : 1.0f; };

	for (uint32 i = 0; i < _points.size(); ++i) {
		const Common::Point w = _points[i];
		const Common::Point c = s.position;
		const float dx = (float)(w.x - c.x), dy = (float)(w.y - c.y);
		const bool last = i + 1 == _points.size();
		debugC(2, kDebugWalking, "Dashwick waypoint %u: (%d,%d) -> (%d,%d), scale %.3f -> %.3f", i, c.x, c.y, w.x, w.y,
		       scaleAt(i), scaleAt(i + 1));
		// A waypoint equal to the current position is skipped unless it is last. A last one
		// reached while standing only turns in place, through frames 13 and 14, and then queues
		// nothing more.
		if (w == c) {
			if (!last)
				continue;
			if (s.frame == 0) {
				if (arrivalFacing != kNoFacing && arrivalFacing != s.facing) {
					for (uint8 frame : {13, 14}) {
						s.frame = frame;
						_steps.push_back(s);
					}
					appendTurn(s, arrivalFacing);
					s.frame = 0;
					_steps.push_back(s);
				}
				break;
			}
		}

		const uint8 segment = segmentFacing(dx, dy, s.facing);
		// Entry into the walk cycle from the frame the walker shows.
		const auto append = [this, &s](uint8 frame) {
			s.frame = frame;
			_steps.push_back(s);
		};
		// Frames 15/16 lead back into frame 3 and 17/18 into frame 9, matching the stop poses
		// chosen below. A cycle frame advances by one without a queued step.
		switch (s.frame) {
		case 0:
			append(13);
			append(14);
			append(11);
			break;
		case 12:
			s.frame = 1;
			break;
		case 13:
		case 14:
			append(11);
			break;
		case 15:
			append(15);
			append(3);
			break;
		case 16:
			append(3);
			break;
		case 17:
			append(17);
			append(9);
			break;
		case 18:
			append(9);
			break;
		default:
			s.frame = (uint8)(s.frame + 1);
			break;
		}
		appendTurn(s, segment);

		// Vertical segments measure dy, and horizontal ones measure dx. Diagonals measure dx too
		// when `horizontalDiagonals` is set, and their full length otherwise.
		float distance;
		if (segment == 0 || segment == 4)
			distance = std::fabs(dy);
		else if (segment == 2 || segment == 6 || horizontalDiagonals)
			distance = std::fabs(dx);
		else
			distance = std::sqrt(dx * dx + dy * dy);
		float scale = (scaleAt(i) + scaleAt(i + 1)) * 0.5f;
		// Written as !(>=) so that a NaN scale also falls back to kMinScale.
		if (!(scale >= kMinScale))
			scale = kMinScale;
		// For example, facing 2 has stride 19; at scale 0.5 a distance of 95 asks for 95/9.5 = 10
		// frames.
		const float requested = distance / (kStride[segment] * scale);
		// Far beyond any room; keeps the count and the loop below bounded on absurd scales.
		int32 frames = requested < 100000.0f ? (int32)requested : 100000;
		// The count is rounded to the nearest frame.
		if (requested - (float)frames > 0.5f)
			++frames;
		// Stretches the count so the cycle ends on frame 3 or 9. Starting at frame 2 with 10
		// frames would end on 12, where q is 0, so 13 frames end on 3 instead.
		if (last && stop) {
			const int32 t = frames >= 1 ? s.frame + frames - 1 : s.frame;
			const int32 q = ((t % 12) + 1) % 6;
			frames = frames + 3 - q < 0 ? frames + 9 - q : frames + 3 - q;
		}
		debugC(2, kDebugWalking,
		       "Dashwick segment %u: facing %u, distance %.3f, stride %u, requested frames %.3f, movement frames %d", i,
		       segment, distance, (uint)kStride[segment], requested, frames);
		// Every segment queues at least one moving step.
		if (frames < 1)
			frames = 1;
		for (int32 k = 1; k <= frames; ++k) {
			// Positions count from the segment start, so the last step lands exactly on the
			// waypoint.
			s.position.x = (int16)(c.x + (int32)((float)k * dx / (float)frames));
			s.position.y = (int16)(c.y + (int32)((float)k * dy / (float)frames));
			s.frame = (uint8)(s.frame % 12 + 1);
			_steps.push_back(s);
		}

		if (last) {
			if (arrivalFacing != kNoFacing)
				appendTurn(s, arrivalFacing);
			if (stop) {
				const bool fromThree = s.frame == 3;
				append(fromThree ? 15 : 17);
				append(fromThree ? 16 : 18);
				// The standing pose has no pure side facing, so 2 becomes 3 and 6 becomes 5.
				if (s.facing == 2)
					s.facing = 3;
				else if (s.facing == 6)
					s.facing = 5;
				append(0);
			}
		}
	}
	if (_steps.empty())
		_frame = 0;
	debugC(2, kDebugWalking, "Dashwick walk queued: %u frames", (uint)_steps.size());
}

bool DashwickWalkPath::isSingleStep() const {
	// True when there is one waypoint and the queued steps change position at most once.
	if (_points.size() != 1)
		return false;
	uint changes = 0;
	Common::Point at = _position;
	for (const Step &step : _steps) {
		if (step.position != at) {
			at = step.position;
			if (++changes > 1)
				return false;
		}
	}
	return true;
}

uint DashwickWalkPath::advance(uint elapsed, Common::Point &position, byte &facing) {
	uint footfalls = 0;
	// Leftover time carries over to the next call.
	_tickTime += elapsed;
	while (_tickTime >= kStepTime && _next < _steps.size()) {
		_tickTime -= kStepTime;
		const Step &step = _steps[_next++];
		debugC(3, kDebugWalking, "Dashwick step %u/%u: (%d,%d) facing %u frame %u -> (%d,%d) facing %u frame %u", _next,
		       (uint)_steps.size(), _position.x, _position.y, facing, _frame, step.position.x, step.position.y, step.facing,
		       step.frame);
		if (step.position != _position || step.facing != facing || step.frame != _frame) {
			// A footfall on frame 0, 6 or 12 sets the latch, and the next changing step only
			// clears it, so two consecutive steps never both count.
			if (_footfallLatch) {
				_footfallLatch = false;
			} else if (step.frame == 0 || step.frame == 6 || step.frame == 12) {
				_footfallLatch = true;
				++footfalls;
			}
		}
		_position = step.position;
		_frame = step.frame;
		position = step.position;
		facing = step.facing;
	}
	return footfalls;
}

// --- Camera -------------------------------------------------------------------------

Common::Point DashwickCamera::followWalk(Common::Point camera, Common::Point previous, Common::Point current,
                                         int height, bool fastScrolling) {
	// The scroll speed per move is 1, 2 or 4 by `height`.
	const int speed = height < 228 ? 1 : height <= 341 ? 2 : 4;
	const int dx = current.x - previous.x, dy = current.y - previous.y;
	const int screenX = current.x - camera.x;
	const int screenY = current.y - height / 2 - camera.y;
	// The camera moves only when the walker is outside the 508..516 band and moving away from it.
	// Fast scrolling moves it by the walker's own delta.
	if ((screenX > 516 && dx > 0) || (screenX < 508 && dx < 0))
		camera.x = (int16)(camera.x + (fastScrolling ? dx : dx > 0 ? speed : -speed));
	if ((screenY > 304 && dy > 0) || (screenY < 296 && dy < 0))
		camera.y = (int16)(camera.y + (fastScrolling ? dy : dy > 0 ? speed : -speed));
	return camera;
}

Common::Point DashwickCamera::followIdle(Common::Point camera, Common::Point hero, int height, uint elapsed) {
	_idleTime += elapsed;
	const int speed = height > 341 ? 4 : 2;
	// Each 10 units of accumulated time moves the camera one speed step towards the same 508..516
	// and 296..304 bands.
	while (_idleTime >= 10) {
		_idleTime -= 10;
		const int screenX = hero.x - camera.x;
		if (screenX > 516)
			camera.x = (int16)(camera.x + speed);
		else if (screenX <= 507)
			camera.x = (int16)(camera.x - speed);
		const int screenY = hero.y - height / 2 - camera.y;
		if (screenY > 304)
			camera.y = (int16)(camera.y + speed);
		else if (screenY <= 295)
			camera.y = (int16)(camera.y - speed);
	}
	return camera;
}

} // namespace Velmora
