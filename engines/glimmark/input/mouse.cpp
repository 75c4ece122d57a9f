/*
 * Turns pointer moves and clicks over screen rectangles into queued pad events. Each TraceRegion
 * is a grid of cells mapped to game-cursor coordinates. followMouse finds the cell under the
 * pointer and asks the region's tracker where the game's cursor is. planPath then queues direction
 * steps from there to that cell, with getStepDistance measuring each step and jumping to a
 * neighbouring region of the same tracker. Clicks and wheel turns queue the region's mapped
 * events, and raiseNextEvent hands the queue out one event at a time, letting held bits go once it
 * empties.
 */
#include "input/mouse.h"

#include "common/textconsole.h"

#include "input/input.h"

#include <algorithm>
#include <cstdlib>

namespace Glimmark {

namespace {

// A ControllerEvent's flag 1 puts its bits in the press word and flag 2 in the held word; 3 does
// both.
const uint8 kPressedFlag = 1;
const uint8 kHeldFlag = 2;

/** A region's values along one axis: the major one when `swp` is false means x. */
template<bool swp>
struct Axis {
	static int16 origin(const MouseHandler::TraceRegion &r) { return swp ? r.originY : r.originX; }
	static int16 otherOrigin(const MouseHandler::TraceRegion &r) { return swp ? r.originX : r.originY; }
	static int16 step(const MouseHandler::TraceRegion &r) { return swp ? r.stepY : r.stepX; }
	static int16 otherStep(const MouseHandler::TraceRegion &r) { return swp ? r.stepX : r.stepY; }
	static int16 count(const MouseHandler::TraceRegion &r) { return swp ? r.rows : r.cols; }
	static int16 otherCount(const MouseHandler::TraceRegion &r) { return swp ? r.cols : r.rows; }
	static int16 low(const MouseHandler::TraceRegion &r) { return swp ? r.boxTop : r.boxLeft; }
	static int16 high(const MouseHandler::TraceRegion &r) { return swp ? r.boxBottom : r.boxRight; }
	static int16 otherLow(const MouseHandler::TraceRegion &r) { return swp ? r.boxLeft : r.boxTop; }
	static int16 otherHigh(const MouseHandler::TraceRegion &r) { return swp ? r.boxRight : r.boxBottom; }
};

} // namespace

// Cells fit as (size + gap) / (cell + gap): width 0x29, cells 9 and gap 7 give 48 / 16 = 3
// columns. The box reaches half a step past the first and last cell: origin 4, step 3 and one
// column give boxLeft 3 and boxRight 5.
MouseHandler::TraceRegion::TraceRegion(int16 x_, int16 y_, uint16 width, uint16 height, uint16 cellWidth_,
                                       uint16 cellHeight_, uint16 gapX_, uint16 gapY_, const MouseTracker *tracker_,
                                       uint8 mode, int16 originX_, int16 originY_, int16 stepX_, int16 stepY_,
                                       const EventMapping *mapping)
	: x(x_), y(y_), right((int16)(x_ + width - 1)), bottom((int16)(y_ + height - 1)),
	  cols((int16)((width + gapX_) / std::max(1, cellWidth_ + gapX_))),
	  rows((int16)((height + gapY_) / std::max(1, cellHeight_ + gapY_))), cellWidth(cellWidth_),
	  cellHeight(cellHeight_), gapX(gapX_), gapY(gapY_), originX(originX_), originY(originY_), stepX(stepX_),
	  stepY(stepY_), eventMapping(mapping), tracker(tracker_), trackingMode(mode), lastTarget(0, 0) {
	boxLeft = (int16)(originX - (stepX - 1) / 2);
	boxRight = (int16)(originX + stepX * (cols - 1) + stepX / 2);
	boxTop = (int16)(originY - (stepY - 1) / 2);
	boxBottom = (int16)(originY + stepY * (rows - 1) + stepY / 2);
	// The starting target is the cursor's own cell, so pointing at that cell plans nothing.
	if (tracker && tracker->handler && hasCells())
		tracker->handler->mouseTrackingCallback(tracker->id, lastTarget);
}

MouseHandler::MouseHandler(int realScreenWidth, int realScreenHeight, int virtualWidth, int virtualHeight)
	: _realScreenWidth(realScreenWidth), _realScreenHeight(realScreenHeight), _virtualWidth(virtualWidth),
	  _virtualHeight(virtualHeight) {
	if (!(realScreenWidth > 0 && realScreenHeight > 0 && virtualWidth > 0 && virtualHeight > 0))
		error("%s(): Assertion failed: realScreenWidth > 0 && realScreenHeight > 0 && virtualWidth > 0 && "
		      "virtualHeight > 0",
		      "MouseHandler");
}

void MouseHandler::addTraceRegion(const TraceRegion &region) {
	if (region.cols <= 0 || region.rows <= 0)
		return;
	_traceRegions.push_back(std::make_unique<TraceRegion>(region));
}

void MouseHandler::clearTraceRegions() {
	_pathHeldBits = _leftReleaseBits = _rightReleaseBits = 0;
	_currentRegion = nullptr;
	_previousRegion = nullptr;
	_traceRegions.clear();
}

void MouseHandler::reset() {
	_leftButtonDown = _rightButtonDown = 0;
	_leftHeldBits = _rightHeldBits = 0;
	_eventQueue.clear();
	clearTraceRegions();
}

void MouseHandler::leftButtonUp() {
	if (_leftHeldBits) {
		// The button's held bits move to the release set, which raiseNextEvent clears from the
		// held word once the queue empties.
		_leftReleaseBits |= _leftHeldBits;
		_leftHeldBits = 0;
	}
	_leftButtonDown = 0;
}

void MouseHandler::rightButtonUp() {
	if (_rightHeldBits) {
		_rightReleaseBits |= _rightHeldBits;
		_rightHeldBits = 0;
	}
	_rightButtonDown = 0;
}

// Every region holding the pointer is handled in the order added. Only a region with a nonzero
// tracking mode can become current.
void MouseHandler::followMouse(const Common::Point &pos, int eventType) {
	_currentRegion = nullptr;
	for (const std::unique_ptr<TraceRegion> &owned : _traceRegions) {
		TraceRegion &r = *owned;
		if (!r.contains(pos)) {
			// Once the queue is idle, a region left behind forgets its last target, so coming back
			// plans a path again.
			if (_eventQueue.empty() && r.lastTarget.x != -1)
				r.lastTarget = Common::Point(-1, -1);
			continue;
		}
		if (r.trackingMode)
			_currentRegion = &r;
		Common::Point cur(0, 0);
		if (r.tracker && r.tracker->handler)
			r.tracker->handler->mouseTrackingCallback(r.tracker->id, cur);
		Common::Point target = cur;
		if (r.hasCells()) {
			if (r.cols <= 0)
				continue;
			// The cell under the pointer; a pointer in a gap belongs to no cell.
			const int pitchX = std::max(1, r.cellWidth + r.gapX);
			const int pitchY = std::max(1, r.cellHeight + r.gapY);
			// Example for the digits region: an x offset of 20 with pitch 16 is column 1, 4 pixels
			// into the cell. An offset of 26 is 10 in, which falls in the gap.
			const int column = (pos.x - r.x) / pitchX;
			const int row = (pos.y - r.y) / pitchY;
			if (column >= r.cols || row >= r.rows || (pos.x - r.x) % pitchX >= r.cellWidth ||
			    (pos.y - r.y) % pitchY >= r.cellHeight)
				continue;
			target = Common::Point((int16)(r.originX + column), (int16)(r.originY + row));
		}
		if (!r.eventMapping)
			continue;
		const EventMapping &m = *r.eventMapping;
		const uint8 mode = r.trackingMode;
		const bool plan = (eventType == kLeftDown && (mode & kTrackLeftDown)) ||
		                  (eventType == kRightDown && (mode & kTrackRightDown)) ||
		                  (eventType == kMove && ((mode & kTrackMove) || (_leftButtonDown && (mode & kTrackLeftDrag)) ||
		                                          (_rightButtonDown && (mode & kTrackRightDrag)))) ||
		                  eventType == kGotoLastClick;
		if (plan)
			planPath(r, cur, target);
		// The down flag lets only the first region mapping the button queue a click's event. The
		// click's position is kept for gotoLastClickPos.
		if (eventType == kLeftDown && m[kLeftButton].flags && !_leftButtonDown) {
			if (m[kLeftButton].flags & kHeldFlag)
				_leftHeldBits |= (uint8)m[kLeftButton].bits;
			_eventQueue.push_back(m[kLeftButton]);
			_lastClickPos = pos;
			_leftButtonDown = 1;
		} else if (eventType == kRightDown && m[kRightButton].flags && !_rightButtonDown) {
			if (m[kRightButton].flags & kHeldFlag)
				_rightHeldBits |= (uint8)m[kRightButton].bits;
			_eventQueue.push_back(m[kRightButton]);
			_lastClickPos = pos;
			_rightButtonDown = 1;
		} else if (eventType == kWheelUpEvent && m[kWheelUp].flags) {
			_eventQueue.push_back(m[kWheelUp]);
		} else if (eventType == kWheelDownEvent && m[kWheelDown].flags) {
			_eventQueue.push_back(m[kWheelDown]);
		}
	}
	// Moving from a tracked region to none, or to one with another tracker id, drops the queued
	// steps while holds or releases are pending. It also forgets the last click.
	if (_currentRegion != _previousRegion && _previousRegion &&
	    (!_currentRegion || (_currentRegion->tracker && _previousRegion->tracker &&
	                         _currentRegion->tracker->id != _previousRegion->tracker->id))) {
		if (_previousRegion->eventMapping && (_pathHeldBits || _leftReleaseBits || _rightReleaseBits)) {
			_eventQueue.clear();
			_previousRegion->lastTarget = Common::Point(-1, -1);
		}
		_lastClickPos.y = -1;
	}
	_previousRegion = _currentRegion;
}

void MouseHandler::planPath(TraceRegion &r, const Common::Point &cur, const Common::Point &target) {
	// Moves within one cell leave the current plan alone. A new target replaces the whole queue.
	if (target == cur || target == r.lastTarget)
		return;
	_eventQueue.clear();
	std::string path;
	const int dx = std::abs(target.x - cur.x);
	const int dy = std::abs(target.y - cur.y);
	r.lastTarget = target;

	const EventMapping &m = *r.eventMapping;
	const ControllerEvent none = {0, 0};
	const ControllerEvent &h = target.x < cur.x ? m[kStepLeft] : target.x > cur.x ? m[kStepRight] : none;
	const char hLetter = target.x < cur.x ? 'L' : 'R';
	const int16 hSign = target.x < cur.x ? -1 : 1;
	const ControllerEvent &v = target.y < cur.y ? m[kStepUp] : target.y > cur.y ? m[kStepDown] : none;
	const char vLetter = target.y < cur.y ? 'U' : 'D';
	const int16 vSign = target.y < cur.y ? -1 : 1;
	for (const ControllerEvent *e : {&h, &v}) {
		if (e->flags & kHeldFlag)
			_pathHeldBits |= (uint8)e->bits;
	}

	const bool xMajor = dx >= dy;
	const ControllerEvent &majE = xMajor ? h : v;
	const ControllerEvent &minE = xMajor ? v : h;
	const char majLetter = xMajor ? hLetter : vLetter;
	const char minLetter = xMajor ? vLetter : hLetter;
	const int16 majSign = xMajor ? hSign : vSign;
	const int16 minSign = xMajor ? vSign : hSign;
	auto majorStep = [&](int16 major, int16 minor, int16 remMaj, int16 remMin, int16 sign, int16 &out) {
		return xMajor ? getStepDistance<false>(major, minor, remMaj, remMin, sign, out)
		              : getStepDistance<true>(major, minor, remMaj, remMin, sign, out);
	};
	auto minorStep = [&](int16 minor, int16 major, int16 remMin, int16 remMaj, int16 sign, int16 &out) {
		return xMajor ? getStepDistance<true>(minor, major, remMin, remMaj, sign, out)
		              : getStepDistance<false>(minor, major, remMin, remMaj, sign, out);
	};

	const int majDist = xMajor ? dx : dy;
	const int minDist = xMajor ? dy : dx;
	// The minor-per-major ratio in 16.16 fixed point. dx 4 and dy 1 give 2 * 65536 / 5 = 26214, so
	// with unit steps acc passes 0x10000 on the third major step, where the minor step comes.
	const int64 slope = minDist == 0 ? 0 : ((int64)(minDist + 1) * 65536) / (majDist + 1);
	int remMajor = majDist;
	int remMinor = minDist;
	int64 acc = 0;
	uint8 flags = 0;
	int16 out1 = 0;
	int pMaj = xMajor ? cur.x : cur.y;
	int pMin = xMajor ? cur.y : cur.x;
	const int tMaj = xMajor ? target.x : target.y;
	const int tMin = xMajor ? target.y : target.x;
	bool aborted = false;
	for (int iteration = 1;; iteration++) {
		int16 out2 = 0;
		int majStep = remMajor < 1 ? 0 : majorStep((int16)pMaj, (int16)pMin, (int16)remMajor, (int16)remMinor, majSign, out1);
		// When getStepDistance reports a blocked step with out1 = -remMajor and no minor distance
		// is left, out2 takes the whole remaining major distance in one move.
		if (majStep == 0 && remMinor == 0 && out1 == -remMajor)
			out2 = (int16)remMajor;
		acc += slope * std::max(majStep, 1);
		int minStep = 0;
		int corr = out2;
		if (acc >= 0x10000 && remMinor >= 1) {
			acc -= 0x10000;
			// The minor step is measured at the major position after this step, then at the
			// current one if that gives none.
			minStep = minorStep((int16)pMin, (int16)(pMaj + majSign * majStep), (int16)remMinor,
			                    (int16)(remMajor - majStep), minSign, out2);
			if (!minStep)
				minStep = minorStep((int16)pMin, (int16)pMaj, (int16)remMinor, (int16)(remMajor - majStep), minSign, out2);
			int16 o1 = out1;
			const int newMinor = pMin + minSign * minStep;
			// After the minor move, a shorter major step from the new row replaces the first one.
			if (remMajor >= 1 && minStep > 0) {
				const int again = majorStep((int16)pMaj, (int16)newMinor, (int16)remMajor, (int16)remMinor, majSign, out1);
				if (again < majStep) {
					majStep = again;
					o1 = out1;
				}
			}
			pMin = newMinor;
			corr = out2 - o1;
			acc -= slope * corr;
			remMinor -= minStep;
		}
		const int majMove = majStep + corr;
		pMaj += majSign * majMove;
		uint16 bits = 0;
		if (majMove) {
			flags |= majE.flags;
			path += majLetter;
			path += '-';
			bits = majE.bits;
			out1 = 0;
		}
		if (minStep) {
			flags |= minE.flags;
			path += minLetter;
			path += '-';
			bits |= minE.bits;
		}
		// One event per iteration carries both axes' bits. flags gather over the whole path and
		// are never reset.
		if (bits)
			_eventQueue.push_back({flags, bits});
		const bool arrived = pMaj == tMaj && pMin == tMin;
		if (remMinor < 0) {
			aborted = true;
			break;
		}
		remMajor -= majMove;
		// The loop aborts when a remainder goes negative, when both run out short of the target,
		// or after kMaxPathSteps iterations.
		if (remMajor < 0 || (!remMajor && !remMinor && !arrived) || (iteration == kMaxPathSteps && !arrived)) {
			aborted = true;
			break;
		}
		if (arrived)
			break;
	}
	if (!aborted)
		return;
	// The steps planned so far stay queued.
	if (!path.empty())
		path.pop_back();
	path += "...ABORT ";
	path.pop_back();
	warning("%s(): Pathfinding from (%d, %d) to (%d, %d)...%s\n  Path='%s'", "followMouse", cur.x, cur.y, target.x,
	        target.y, "FAILED", path.c_str());
}

// The first pass keeps the last region whose box holds the point and takes its step. A step that
// would pass the box edge gives 0 with out set to -remMajor: high 5, major 4 and step 3 give 3 >
// -1, so it is blocked. The second pass looks for a region of the same tracker within one step
// past the edge, to jump to its nearest cell.
template<bool swp>
int16 MouseHandler::getStepDistance(int16 major, int16 minor, int16 remMajor, int16 remMinor, int16 sign,
                                    int16 &out) const {
	using A = Axis<swp>;
	if (_traceRegions.empty())
		return 1;
	int16 result = 1;
	const TraceRegion *found = nullptr;
	for (const std::unique_ptr<TraceRegion> &owned : _traceRegions) {
		const TraceRegion &r = *owned;
		if (A::otherOrigin(r) == -1)
			continue;
		if (major < A::low(r) || major > A::high(r) || minor < A::otherLow(r) || minor > A::otherHigh(r))
			continue;
		const int16 step = A::step(r);
		result = step;
		found = &r;
		if ((sign > 0 && step > A::high(r) - major - step + 1) || (sign < 0 && step > major - A::low(r) - step + 1)) {
			result = 0;
			out = (int16)-remMajor;
		}
	}
	if (!found)
		return result;
	if (!found->tracker)
		error("%s(): Assertion failed: r1->tracker", "getStepDistance");

	int dist = 0;
	for (const std::unique_ptr<TraceRegion> &owned : _traceRegions) {
		const TraceRegion &r2 = *owned;
		if (&r2 == found || A::otherOrigin(r2) == -1)
			continue;
		if (r2.tracker && r2.tracker->id != found->tracker->id)
			continue;
		if (minor < A::otherLow(r2) || minor > A::otherHigh(r2))
			continue;
		const int lastRow = A::otherOrigin(r2) + A::otherStep(r2) * (A::otherCount(r2) - 1);
		// If the remaining distance reaches the neighbour, the gap is jumped with no minor
		// correction. Otherwise the step becomes 0 while minor distance remains, or 1 when none
		// does, with out -1.
		auto within = [&] {
			if (remMajor >= dist) {
				out = 0;
			} else if (remMinor > 0) {
				dist = 0;
				out = -1;
				result = 0;
			} else {
				out = -1;
				dist = 1;
			}
		};
		if (sign > 0) {
			if (!(major < A::low(r2) && A::low(r2) - major <= A::step(*found)))
				continue;
			dist = A::origin(r2) - major;
			if (A::otherOrigin(r2) > minor)
				out = (int16)(minor - A::otherOrigin(r2));
			else if (lastRow >= minor)
				within();
			else
				out = 1;
		} else {
			if (!(major > A::high(r2) && major - A::high(r2) <= A::step(*found)))
				continue;
			dist = major - (A::origin(r2) + A::step(r2) * (A::count(r2) - 1));
			if (lastRow < minor)
				out = (int16)(lastRow - minor);
			else if (A::otherOrigin(r2) > minor)
				out = (int16)(A::otherOrigin(r2) - minor);
			else
				within();
		}
	}
	// A jump to a neighbour wins. Otherwise the step is capped at the remaining distance, so it
	// never overshoots.
	return (int16)(dist > 0 ? dist : std::min<int>(result, remMajor));
}

template int16 MouseHandler::getStepDistance<false>(int16, int16, int16, int16, int16, int16 &) const;
template int16 MouseHandler::getStepDistance<true>(int16, int16, int16, int16, int16, int16 &) const;

// One event is handed out per call, after which _eventInterval calls are skipped. The same counter
// holds back the start of a replayed path.
void MouseHandler::raiseNextEvent(uint16 &pressed, uint16 &held) {
	if (_delayCounter) {
		_delayCounter--;
		return;
	}
	_delayCounter = _eventInterval;
	if (!_eventQueue.empty()) {
		const ControllerEvent e = _eventQueue.front();
		_eventQueue.pop_front();
		if (e.flags & kPressedFlag)
			pressed = e.bits;
		if (e.flags & kHeldFlag)
			held = e.bits;
		if (!_eventQueue.empty())
			return;
	}
	if (_pathHeldBits) {
		held = (uint16)((held & ~_pathHeldBits) | _leftHeldBits | _rightHeldBits);
		_pathHeldBits = 0;
	}
	if (_leftReleaseBits) {
		held &= ~_leftReleaseBits;
		_leftReleaseBits = 0;
	}
	if (_rightReleaseBits) {
		held &= ~_rightReleaseBits;
		_rightReleaseBits = 0;
	}
}

void MouseHandler::gotoLastClickPos(int delay) {
	// Replays only a recorded click that is still inside a region. It goes through as
	// kGotoLastClick, so a path is planned whatever the region's mode.
	if (_lastClickPos.y == -1)
		return;
	for (const std::unique_ptr<TraceRegion> &r : _traceRegions) {
		if (r->contains(_lastClickPos)) {
			followMouse(_lastClickPos, kGotoLastClick);
			_delayCounter = delay;
			return;
		}
	}
}

} // namespace Glimmark
