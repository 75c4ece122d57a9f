// Walk path building: the hero's whole path is computed into `_walkData`
// before he moves, leg by leg through the room's walk areas.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "tovik.h"
#include "room/walk_tables.h"

#include <cstdlib>

namespace Tovik {

// The scale at (x, y) sets both the sprite width w and its height. A sprite cut by a screen edge
// keeps only its visible columns, with clipStart as the 1-based first one. Example: w 30 at x 5
// gives left -10, so 20 columns show, starting at column 11. At x 310 right is 324, so 25 columns
// show, starting at column 1.
void TovikEngine::fillStepGeometry(WalkData &step, int x, int y) {
	const int s = getWalkScale(x, y);
	const int w = kWalkWidthScaleTable[s - 1], half = w / 2;
	const int left = x - half, right = x + (w - half) - 1;
	step.x = (int16)x;
	step.y = (int16)y;
	step.scale = (uint8)s;
	step.scaledHeight = (uint16)s;
	if (right >= kScreenWidth) {
		step.clipStart = 1;
		step.clipWidth = (uint16)MAX(0, w + 319 - right);
	} else if (left < 0) {
		step.clipWidth = (uint16)MAX(0, w + left);
		step.clipStart = (uint8)(w + 1 - step.clipWidth);
	} else {
		step.clipStart = 1;
		step.clipWidth = (uint16)w;
	}
}

// Writes at the last index and moves it on; once the limit is reached, each later step overwrites
// the same final slot.
void TovikEngine::addWalkStep(const WalkData &step) {
	_walkData[MIN<int>(_walkDataLastIndex, kMaxWalkIndex)] = step;
	advanceWalkDataLastIndex();
}

namespace {

// Which screen edge cuts a step's sprite; a sprite cut on both sides counts as cut on the right.
enum Cut { kCutLeft, kCutNone, kCutRight };

Cut cutOf(const WalkData &s, int width) {
	if (s.x + (width - width / 2) - 1 >= kScreenWidth)
		return kCutRight;
	if (s.x - width / 2 < 0)
		return kCutLeft;
	return kCutNone;
}

/** The horizontal margin of a step by leg direction and cut (marginOnLeft, dxPos). */
void setMargin(WalkData &s, int facing, bool towardRight, int d) {
	// The erase margin goes left of the sprite for rightward moves and right of it for leftward
	// moves and vertical legs going left. It is dropped when the screen cuts that side off. Legs
	// going up and right put it on the right only when the sprite is cut on the right.
	const Cut cut = cutOf(s, kWalkWidthScaleTable[s.scale - 1]);
	bool onLeft;
	int dx = d;
	if (facing == 2) { // right
		onLeft = true;
		if (cut == kCutLeft)
			dx = 0;
	} else if (facing == 4 || !towardRight) { // left, or a vertical leg going left
		onLeft = false;
		if (cut == kCutRight)
			dx = 0;
	} else if (facing == 1) { // up, going right
		onLeft = cut != kCutRight;
		if (cut == kCutLeft)
			dx = 0;
	} else { // down, going right
		onLeft = true;
		if (cut == kCutLeft)
			dx = 0;
	}
	s.marginOnLeft = onLeft;
	s.dxPos = (uint16)dx;
}

// dyPos is the number of rows between this step and the previous one. Going up the margin lies
// below the sprite, going down above it. Example: going up from y 100 to 96 gives dyPos 4, below.
void setVerticalMargin(WalkData &s, bool up, int fromY) {
	s.marginOnTop = !up;
	s.dyPos = (uint16)(up ? fromY - s.y : s.y - fromY);
}

} // namespace

void TovikEngine::buildWalkPath(int srcX, int srcY, int dstX, int dstY) {
	// A zero-length request leaves the existing path untouched.
	if (srcX == dstX && srcY == dstY) {
		debugC(kDebugWalk, "buildWalkPath() end _walkDataLastIndex %d", _walkDataLastIndex);
		return;
	}
	// Entry 0 becomes a copy of the entry at the last index, which is the hero's current position,
	// and new steps follow from index 1.
	_walkData[0] = _walkData[MIN<int>(_walkDataLastIndex, kMaxWalkIndex)];
	_walkDataLastIndex = 1;
	_walkPathTruncated = false;
	const int srcArea = getWalkArea(srcX, srcY), dstArea = getWalkArea(dstX, dstY);
	debugC(kDebugWalk, "srcArea = %d dstArea = %d", srcArea, dstArea);
	const int32 *col = _roomDataOffsets.col;
	const int n = col[1];
	int px = srcX, py = srcY;
	// col[1] is the number of areas; col[0], col[2] and col[3] are the table base and the strides
	// for route index, source area and destination area.
	bool routed = srcArea != 0 && dstArea != 0 && srcArea != dstArea && srcArea <= n && dstArea <= n;
	if (routed) {
		int prev = srcArea;
		// A route holds at most n - 1 areas; one that never reaches the
		// destination, or names an area outside 1..n, is finished with a straight leg.
		for (int k = 1; k <= n; k++) {
			// The k-th area on the route from srcArea to dstArea; each leg ends at a crossing
			// point between consecutive areas.
			const int pos = col[0] + k + srcArea * col[2] + dstArea * col[3];
			const int next = pos >= 0 && pos < kRoomActionTableSize ? _roomActionTable[pos] : 0;
			debugC(kDebugWalk, "nextArea %d (%d,%d,%d)", next, col[0], col[2], col[3]);
			if (next < 1 || next > n)
				break;
			int qx, qy;
			crossingPoint(prev, next, px, py, dstX, dstY, next == dstArea, qx, qy);
			debugC(kDebugWalk, "buildWalkPath() transitionArea = %d next %d,%d pos %d,%d offset 0x%X", next, qx, qy,
			       dstX, dstY, col[0]);
			// Legs of zero length add no entries.
			if (qx != px || qy != py)
				buildWalkPathArea(px, py, qx, qy);
			px = qx;
			py = qy;
			prev = next;
			if (next == dstArea)
				break;
		}
	}
	if (px != dstX || py != dstY)
		buildWalkPathArea(px, py, dstX, dstY);
	// A path cut at the 100-entry limit still ends on the entry that holds the target.
	if (!_walkPathTruncated)
		_walkDataLastIndex--;
	debugC(kDebugWalk, "buildWalkPath() end _walkDataLastIndex %d", _walkDataLastIndex);
}

// Each pair of areas has a 6-byte record holding three little-endian screen offsets. The chosen
// point is the one closest to the current position or, with withTarget, the one with the smallest
// sum of squared distances to the position and the target. Ties keep the earlier point; if the
// record is out of range, the target itself is returned.
void TovikEngine::crossingPoint(int srcArea, int dstArea, int px, int py, int tx, int ty, bool withTarget, int &qx,
                                int &qy) {
	if (dstArea < 1 || srcArea < 1)
		error("Assertion failed: dstArea >= 1 && srcArea >= 1");
	const int n = _roomDataOffsets.col[1];
	const int record = ((srcArea - 1) * n + (dstArea - 1)) * 6;
	qx = tx;
	qy = ty;
	if (record < 0 || record + 6 > kRoomActionTableSize)
		return;
	int64 best = -1;
	for (int i = 0; i < 3; i++) {
		const int o = READ_LE_UINT16(_roomActionTable + record + 2 * i);
		const int x = o % kScreenWidth, y = o / kScreenWidth;
		int64 v = (int64)(x - px) * (x - px) + (int64)(y - py) * (y - py);
		if (withTarget)
			v += (int64)(x - tx) * (x - tx) + (int64)(y - ty) * (y - ty);
		if (best < 0 || v < best) {
			best = v;
			qx = x;
			qy = y;
		}
	}
	debugC(kDebugWalk, withTarget ? "getClosestAreaTrianglePoint2() sqrDist %d pos %d,%d"
	                              : "getClosestAreaTrianglePoint() sqrDist %d pos %d,%d",
	       (int)best, qx, qy);
}

// Builds one straight leg from source to target, ignoring walk areas.
void TovikEngine::buildWalkPathSimple(int srcX, int srcY, int dstX, int dstY) {
	debugC(kDebugWalk, "TovikEngine::buildWalkPathSimple(%d, %d, %d, %d)", srcX, srcY, dstX, dstY);
	if (srcX == dstX && srcY == dstY)
		return;
	_walkData[0] = _walkData[MIN<int>(_walkDataLastIndex, kMaxWalkIndex)];
	_walkDataLastIndex = 1;
	_walkPathTruncated = false;
	buildWalkPathArea(srcX, srcY, dstX, dstY);
	if (!_walkPathTruncated)
		_walkDataLastIndex--;
}

void TovikEngine::buildWalkPathArea(int srcX, int srcY, int dstX, int dstY) {
	if (srcX == dstX && srcY == dstY)
		return;
	const int dx = dstX - srcX, dy = dstY - srcY;
	debugC(kDebugWalk, "buildWalkPathArea() dx = %d dy = %d src %d,%d dst %d,%d", dx, dy, srcX, srcY, dstX, dstY);
	// Each leg reads the previous entry, so entry 0 must already exist.
	if (_walkDataLastIndex == 0)
		error("Assertion failed: _walkDataLastIndex > 0");
	// Legs at least twice as wide as tall are horizontal: dx 20 with dy 10 walks right, while dx
	// 19 with dy 10 walks down.
	if (abs(dx) >= 2 * abs(dy)) {
		if (dstX > srcX)
			buildWalkPathAreaRightDirection(srcX, srcY, dstX, dstY);
		else
			buildWalkPathAreaLeftDirection(srcX, srcY, dstX, dstY);
	} else if (dstY < srcY) {
		buildWalkPathAreaUpDirection(srcX, srcY, dstX, dstY);
	} else {
		buildWalkPathAreaDownDirection(srcX, srcY, dstX, dstY);
	}
}

// Estimates the count from the average speed of the two ends, then simulates the steps from the
// current _walkFrame, counting those that still stop short of x2. The local frame cycles 1..8, and
// _walkFrame itself is unchanged. Returns 0 when even the first step reaches x2.
int TovikEngine::getHorizontalStepsCount(int x1, int y1, int x2, int y2) {
	const float speedFar = kWalkScaleSpeedTable[getWalkScale(x2, y2) - 1];
	const float speedNear = kWalkScaleSpeedTable[getWalkScale(x1, y1) - 1];
	debugC(kDebugWalk, "getHorizontalStepsCount() maxX - minX = %d r1 = %f r2 = %f", x2 - x1, speedFar, speedNear);
	const int16 estimate = (int16)((float)(x2 - x1) / ((speedNear + speedFar) * 0.5f) + 0.5f);
	if (estimate == 0)
		return 0;
	const float dy = (float)(y2 - y1) / estimate;
	int x = x1, frame = _walkFrame;
	int stepX = walkHorizontalStep(getWalkScale(x1, y1), frame);
	if (stepX >= x2 - x1)
		return 0;
	int count = 0;
	float fy = dy;
	do {
		x += stepX;
		const int yi = (int)fy;
		frame = frame == 8 ? 1 : frame + 1;
		fy += dy;
		stepX = walkHorizontalStep(getWalkScale(x, y1 + yi), frame);
		count++;
		// A scale whose step is 0 would never arrive; the game's tables have none.
		if (count > kWalkDataCount)
			break;
	} while (stepX < x2 - x);
	return count;
}

// When the endpoints' columns use profiles 1 and 3, the middle profile 2 is used throughout.
// Counts the steps that stop short of y2, so y1 must be the smaller y.
int TovikEngine::getVerticalStepsCount(int x1, int y1, int x2, int y2) {
	debugC(kDebugWalk, "getVerticalStepsCount() %d %d %d %d", x1, y1, x2, y2);
	const int p1 = _roomWalkColumnTable[CLIP(x1, 0, kScreenWidth - 1)];
	const int p2 = _roomWalkColumnTable[CLIP(x2, 0, kScreenWidth - 1)];
	int p = CLIP(p1, 1, 3);
	if ((p1 == 1 && p2 == 3) || (p1 == 3 && p2 == 1))
		p = 2;
	auto v = [&](int y) {
		return walkVerticalStep(CLIP<int>(_roomWalkRowTables[p - 1][CLIP(y, 0, kRoomHeight - 1)], 1, 50));
	};
	int y = y1, count = 0;
	while (v(y) < y2 - y) {
		y += v(y);
		count++;
	}
	return count;
}

void TovikEngine::buildWalkPathAreaRightDirection(int srcX, int srcY, int dstX, int dstY) {
	buildHorizontalLeg(srcX, srcY, dstX, dstY, true);
}

void TovikEngine::buildWalkPathAreaLeftDirection(int srcX, int srcY, int dstX, int dstY) {
	buildHorizontalLeg(srcX, srcY, dstX, dstY, false);
}

void TovikEngine::buildWalkPathAreaUpDirection(int srcX, int srcY, int dstX, int dstY) {
	buildVerticalLeg(srcX, srcY, dstX, dstY, true);
}

void TovikEngine::buildWalkPathAreaDownDirection(int srcX, int srcY, int dstX, int dstY) {
	buildVerticalLeg(srcX, srcY, dstX, dstY, false);
}

// Repeats the previous entry with a new facing and frame 1, which makes a pause in place.
void TovikEngine::addStandingStep(int facing) {
	WalkData stand = _walkData[_walkDataLastIndex - 1];
	stand.facing = (uint8)facing;
	stand.frame = 1;
	addWalkStep(stand);
}

// Builds one entry at (x, y) with the current frame, with margins taken from fromY and d.
void TovikEngine::addLegStep(int x, int y, int facing, bool up, int fromY, bool towardRight, int d) {
	WalkData step{};
	fillStepGeometry(step, x, y);
	step.facing = (uint8)facing;
	step.frame = _walkFrame;
	setVerticalMargin(step, up, fromY);
	setMargin(step, facing, towardRight, d);
	addWalkStep(step);
}

// Reversing horizontal direction first adds a turn entry facing up or down with frame 5. Each step
// moves by the speed at the current scale and frame, with y interpolated along the leg. Stepping
// stops before a step would reach the target, and the final entry lands exactly on it with the
// remaining distance as its margin. Frames cycle 1..8 and carry over between legs.
void TovikEngine::buildHorizontalLeg(int srcX, int srcY, int dstX, int dstY, bool right) {
	const int facing = right ? 2 : 4;
	if (_walkFacing == (right ? 4 : 2)) {
		WalkData turn = _walkData[_walkDataLastIndex - 1];
		turn.facing = dstY < srcY ? 1 : 3;
		turn.frame = 5;
		addWalkStep(turn);
	}
	const bool hadFacing = _walkFacing == facing;
	_walkFacing = facing;
	const bool up = dstY < srcY;
	const int steps = getHorizontalStepsCount(MIN(srcX, dstX), MIN(srcY, dstY), MAX(srcX, dstX), MAX(srcY, dstY));
	int x = srcX, y = srcY;
	if (steps >= 1) {
		const float dyStep = (float)abs(dstY - srcY) / steps;
		float fy = dyStep;
		for (int k = 1; k <= steps; k++) {
			const int stepX = walkHorizontalStep(getWalkScale(x, y), _walkFrame);
			const int nx = right ? x + stepX : x - stepX;
			if (right ? nx >= dstX : nx <= dstX)
				break;
			const int ny = up ? srcY - (int)fy : srcY + (int)fy;
			addLegStep(nx, ny, facing, up, _walkData[_walkDataLastIndex - 1].y, right, stepX);
			fy += dyStep;
			_walkFrame = _walkFrame == 8 ? 1 : _walkFrame + 1;
			x = nx;
			y = ny;
		}
	} else if (hadFacing && _walkToX == dstX && _walkToY == dstY) {
		addStandingStep(facing);
	}
	// The left leg's final entry measures from the last y the builder reached.
	addLegStep(dstX, dstY, facing, up, right ? _walkData[_walkDataLastIndex - 1].y : y, right, abs(dstX - x));
	_walkFrame = _walkFrame == 8 ? 1 : _walkFrame + 1;
}

// Reversing vertical direction first adds a sideways turn entry. Vertical walking uses frames
// 1..6, so a frame above 6 left by horizontal walking is wrapped. Going up, the count is measured
// from the target down to the source, so getVerticalStepsCount always scans downward.
void TovikEngine::buildVerticalLeg(int srcX, int srcY, int dstX, int dstY, bool up) {
	const int facing = up ? 1 : 3;
	if (_walkFacing == (up ? 3 : 1)) {
		WalkData turn = _walkData[_walkDataLastIndex - 1];
		if (up)
			turn.facing = srcX < dstX ? 2 : 4;
		else
			turn.facing = dstX < srcX ? 4 : 2;
		turn.frame = up ? 5 : 1;
		addWalkStep(turn);
	}
	const bool hadFacing = _walkFacing == facing;
	_walkFacing = facing;
	if (_walkFrame > 6)
		_walkFrame -= 6;
	const bool towardRight = dstX >= srcX;
	const int count = up ? getVerticalStepsCount(dstX, dstY, srcX, srcY) : getVerticalStepsCount(srcX, srcY, dstX, dstY);
	int x = srcX, y = srcY;
	if (count >= 1) {
		// x is spread evenly over the counted steps, while y moves by the vertical speed at each
		// step's scale.
		const float dx = (float)abs(dstX - srcX) / count;
		float fx = dx;
		for (int k = 1; k <= count; k++) {
			const int nx = towardRight ? srcX + (int)fx : srcX - (int)fx;
			const int v = walkVerticalStep(getWalkScale(nx, y));
			const int ny = up ? y - v : y + v;
			const WalkData &prev = _walkData[_walkDataLastIndex - 1];
			addLegStep(nx, ny, facing, up, prev.y, towardRight, towardRight ? nx - prev.x : prev.x - nx);
			_walkFrame = _walkFrame == 6 ? 1 : _walkFrame + 1;
			fx += dx;
			x = nx;
			y = ny;
		}
	} else if (hadFacing && _walkToX == dstX && _walkToY == dstY) {
		addStandingStep(facing);
	}
	// The final entry lands exactly on the target, whatever the counted steps left over.
	addLegStep(dstX, dstY, facing, up, _walkData[_walkDataLastIndex - 1].y, towardRight, abs(dstX - x));
	_walkFrame = _walkFrame == 6 ? 1 : _walkFrame + 1;
}

} // namespace Tovik
