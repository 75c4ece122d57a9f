#ifndef COMMON_RECT_H
#define COMMON_RECT_H

#include "common/textconsole.h"
#include "common/types.h"
#include "common/util.h"

namespace Common {

/** A screen position. */
struct Point {
	int16 x;
	int16 y;

	Point() : x(0), y(0) {}
	Point(int16 x1, int16 y1) : x(x1), y(y1) {}

	bool operator==(const Point &p) const { return x == p.x && y == p.y; }
	bool operator!=(const Point &p) const { return !(*this == p); }

	Point operator+(const Point &p) const { return Point(x + p.x, y + p.y); }
	Point operator-(const Point &p) const { return Point(x - p.x, y - p.y); }
	Point operator-() const { return Point(-x, -y); }
	Point &operator+=(const Point &p) {
		x += p.x;
		y += p.y;
		return *this;
	}
	Point &operator-=(const Point &p) {
		x -= p.x;
		y -= p.y;
		return *this;
	}
	Point operator*(int m) const { return Point(x * m, y * m); }
	Point operator/(int d) const { return Point(x / d, y / d); }

	/** Squared distance to `p`; saturates at 0xFFFFFFFF (only far-apart corners reach it). */
	uint sqrDist(const Point &p) const {
		int64 dx = (int64)x - p.x;
		int64 dy = (int64)y - p.y;
		uint64 d = (uint64)(dx * dx + dy * dy);
		return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint)d;
	}
};

/**
 * A rectangle whose right and bottom edges are exclusive. The member order
 * top, left, bottom, right is part of the interface: plug-ins initialise
 * Rects in aggregate-like order from tables.
 *
 * A reversed rectangle (left > right or top > bottom) is a fatal assertion at
 * construction. All comparisons are on signed 16-bit values.
 */
struct Rect {
	int16 top;
	int16 left;
	int16 bottom;
	int16 right;

	Rect() : top(0), left(0), bottom(0), right(0) {}
	Rect(int16 w, int16 h) : top(0), left(0), bottom(h), right(w) { assert(isValidRect()); }
	Rect(int16 x1, int16 y1, int16 x2, int16 y2) : top(y1), left(x1), bottom(y2), right(x2) {
		assert(isValidRect());
	}
	Rect(const Point &topLeft, const Point &bottomRight)
		: top(topLeft.y), left(topLeft.x), bottom(bottomRight.y), right(bottomRight.x) {
		assert(isValidRect());
	}
	Rect(const Point &topLeft, int16 w, int16 h)
		: top(topLeft.y), left(topLeft.x), bottom(topLeft.y + h), right(topLeft.x + w) {
		assert(isValidRect());
	}

	/** A `w` × `h` rectangle centred on (cx, cy). */
	static Rect center(int16 cx, int16 cy, int16 w, int16 h) {
		int16 x = cx - w / 2;
		int16 y = cy - h / 2;
		return Rect(x, y, x + w, y + h);
	}

	int16 width() const { return right - left; }
	int16 height() const { return bottom - top; }
	void setWidth(int16 w) { right = left + w; }
	void setHeight(int16 h) { bottom = top + h; }
	Point origin() const { return Point(left, top); }

	bool isEmpty() const { return left >= right || top >= bottom; }
	bool isValidRect() const { return left <= right && top <= bottom; }

	bool operator==(const Rect &r) const {
		return top == r.top && left == r.left && bottom == r.bottom && right == r.right;
	}
	bool operator!=(const Rect &r) const { return !(*this == r); }

	/** True when left <= x < right and top <= y < bottom. */
	bool contains(int16 x, int16 y) const { return left <= x && x < right && top <= y && y < bottom; }
	bool contains(const Point &p) const { return contains(p.x, p.y); }
	/** True when `r` lies entirely inside this rectangle. */
	bool contains(const Rect &r) const {
		return left <= r.left && r.right <= right && top <= r.top && r.bottom <= bottom;
	}

	/** True when the two share at least one pixel. */
	bool intersects(const Rect &r) const {
		return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
	}

	/** The shared area, or an empty Rect() when there is none. */
	Rect findIntersectingRect(const Rect &r) const {
		if (!intersects(r))
			return Rect();
		return Rect(MAX(left, r.left), MAX(top, r.top), MIN(right, r.right), MIN(bottom, r.bottom));
	}

	/**
	 * Shrinks this rectangle to its overlap with `r`. Without an overlap the
	 * result is empty but still valid (right == left or bottom == top).
	 */
	void clip(const Rect &r) {
		top = MAX(top, r.top);
		left = MAX(left, r.left);
		bottom = MIN(bottom, r.bottom);
		right = MIN(right, r.right);
		if (right < left)
			right = left;
		if (bottom < top)
			bottom = top;
	}

	/** Clips to (0, 0)-(maxw, maxh). */
	void clip(int16 maxw, int16 maxh) { clip(Rect(0, 0, maxw, maxh)); }

	/**
	 * Grows this rectangle to the bounding box of both. An empty operand adds
	 * nothing, so dirty areas can start from Rect() without pulling in (0, 0).
	 */
	void extend(const Rect &r) {
		if (r.isEmpty())
			return;
		if (isEmpty()) {
			*this = r;
			return;
		}
		top = MIN(top, r.top);
		left = MIN(left, r.left);
		bottom = MAX(bottom, r.bottom);
		right = MAX(right, r.right);
	}

	/** Moves every edge outwards by `offset` (inwards when negative). */
	void grow(int16 offset) {
		top -= offset;
		left -= offset;
		bottom += offset;
		right += offset;
	}

	void translate(int16 dx, int16 dy) {
		top += dy;
		left += dx;
		bottom += dy;
		right += dx;
	}

	/** Moves the top-left corner to (x, y), keeping the size. */
	void moveTo(int16 x, int16 y) {
		bottom += y - top;
		right += x - left;
		top = y;
		left = x;
	}
	void moveTo(const Point &p) { moveTo(p.x, p.y); }
};

} // namespace Common

#endif
