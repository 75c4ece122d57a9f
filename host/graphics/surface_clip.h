#ifndef GRAPHICS_SURFACE_CLIP_H
#define GRAPHICS_SURFACE_CLIP_H

// Clipping helpers shared by Surface and ManagedSurface. Not part of the
// plug-in interface.
//
// Coordinates are plain ints so that a rectangle that would not fit in
// Common::Rect's int16 fields, or a line running far off the surface, is
// clipped exactly instead of wrapping.

#include "common/rect.h"
#include "common/util.h"
#include "graphics/surface.h"

namespace Graphics {

/** A half-open box [x0, x1) x [y0, y1). */
struct ClipBox {
	int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

	ClipBox() = default;
	ClipBox(int left, int top, int right, int bottom) : x0(left), y0(top), x1(right), y1(bottom) {}
	static ClipBox fromRect(const Common::Rect &r) { return ClipBox(r.left, r.top, r.right, r.bottom); }
	static ClipBox of(const Surface &s) { return ClipBox(0, 0, s.w, s.h); }

	int width() const { return x1 > x0 ? x1 - x0 : 0; }
	int height() const { return y1 > y0 ? y1 - y0 : 0; }
	bool isEmpty() const { return x1 <= x0 || y1 <= y0; }

	ClipBox intersect(const ClipBox &o) const {
		return ClipBox(MAX(x0, o.x0), MAX(y0, o.y0), MIN(x1, o.x1), MIN(y1, o.y1));
	}
	ClipBox clippedTo(const Surface &s) const { return intersect(of(s)); }
	/** As a Rect; only for boxes already clipped to a surface (they fit int16). */
	Common::Rect toRect() const {
		return isEmpty() ? Common::Rect() : Common::Rect((int16)x0, (int16)y0, (int16)x1, (int16)y1);
	}
};

/**
 * Clips a copy of `from` (in `src`) to `to` (in `dst`, same size) so that both
 * lie inside their surfaces, cutting the same rows and columns from both.
 * False when nothing is left.
 */
inline bool clipCopy(ClipBox &from, ClipBox &to, const Surface &src, const Surface &dst) {
	ClipBox f = from.clippedTo(src);
	to = ClipBox(to.x0 + f.x0 - from.x0, to.y0 + f.y0 - from.y0, to.x1 + f.x1 - from.x1, to.y1 + f.y1 - from.y1);
	ClipBox t = to.clippedTo(dst);
	from = ClipBox(f.x0 + t.x0 - to.x0, f.y0 + t.y0 - to.y0, f.x1 + t.x1 - to.x1, f.y1 + t.y1 - to.y1);
	to = t;
	return !to.isEmpty() && !from.isEmpty();
}

/** True when the pixel memory of the two surfaces overlaps. */
inline bool sharesMemory(const Surface &a, const Surface &b) {
	if (a.empty() || b.empty())
		return false;
	const byte *aBegin = static_cast<const byte *>(a.getPixels());
	const byte *bBegin = static_cast<const byte *>(b.getPixels());
	const byte *aEnd = aBegin + (size_t)(a.h - 1) * a.pitch + (size_t)a.w * a.format.bytesPerPixel;
	const byte *bEnd = bBegin + (size_t)(b.h - 1) * b.pitch + (size_t)b.w * b.format.bytesPerPixel;
	return aBegin < bEnd && bBegin < aEnd;
}

/** Fills `box` (clipped to the surface) with `color`. */
void fillBox(Surface &s, ClipBox box, uint32 color);

/**
 * Calls fn(x, y) for the points of the line from (x0, y0) to (x1, y1) that
 * fall inside `clip`, in order from the start point. Along the longer axis
 * every step is one point; the other coordinate is the exact one rounded
 * half away from the start. Only the steps inside the clip box's range on
 * the longer axis are visited, so far-off end points cost nothing.
 */
template<typename Fn>
void forEachLinePoint(int x0, int y0, int x1, int y1, const ClipBox &clip, Fn fn) {
	const int64 dx = (int64)x1 - x0, dy = (int64)y1 - y0;
	const bool xMajor = ABS(dx) >= ABS(dy);
	const int64 major = xMajor ? ABS(dx) : ABS(dy);
	const int64 minor = xMajor ? ABS(dy) : ABS(dx);
	const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
	const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
	const int64 majorStart = xMajor ? x0 : y0;
	const int64 minorStart = xMajor ? y0 : x0;
	const int64 lo = xMajor ? clip.x0 : clip.y0, hi = xMajor ? clip.x1 : clip.y1;

	// Steps i in [first, last] keep the major coordinate inside [lo, hi).
	int64 first, last;
	if (majorStep > 0) {
		first = lo - majorStart;
		last = hi - 1 - majorStart;
	} else {
		first = majorStart - (hi - 1);
		last = majorStart - lo;
	}
	first = MAX<int64>(first, 0);
	last = MIN<int64>(last, major);
	for (int64 i = first; i <= last; i++) {
		const int64 a = majorStart + i * majorStep;
		const int64 b = minorStart + (major ? (2 * i * minor + major) / (2 * major) : 0) * minorStep;
		const int64 x = xMajor ? a : b, y = xMajor ? b : a;
		if (x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1)
			fn((int)x, (int)y);
	}
}

} // namespace Graphics

#endif
