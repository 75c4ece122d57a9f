/*
 * Keeps the list of screen rectangles that need redrawing, merging each new one with those already
 * listed so the list stays short. Engine versions below 2 merge a pair when their even-aligned
 * union costs no more area than both, with a cap of 100 entries. Versions 2 and up align columns
 * to 2 or 4 pixels, merge when the waste is under the slack, or split a heavy overlap into bands.
 * Whenever the list fills, it falls back to a single full-screen rectangle.
 */
#include "render/dirty_rects.h"

#include <algorithm>

namespace Tumbry {

namespace {

// Splitting bands can feed itself; past this depth the list gives up and
// refreshes the whole screen instead.
const uint kMaxMergeDepth = 64;

int16 alignDown(int16 v, int16 g) {
	return (int16)(g * (v / g));
}

int16 alignUp(int16 v, int16 g) {
	// 13 with g = 4 rounds up to 16; alignDown gives 12.
	return (int16)(g * ((v + g - 1) / g));
}

} // namespace

uint32 rectArea(int32 width, int32 height, uint8 engineVersion) {
	const uint32 area = (uint32)(width * height);
	// Version 1 keeps 16 bits: 640 * 200 = 128000 becomes 62464.
	return engineVersion == 1 ? (area & 0xFFFF) : area;
}

void DirtyRectList::configure(int16 width, int16 height, uint8 engineVersion, bool hiResMode, uint16 slack) {
	_width = width;
	_height = height;
	_engineVersion = engineVersion;
	_hiResMode = hiResMode;
	_slack = slack;
	reset();
}

void DirtyRectList::clamp(TumbryRect &r) const {
	r.left = std::clamp<int16>(r.left, 0, _width);
	r.right = std::clamp<int16>(r.right, 0, _width);
	r.top = std::clamp<int16>(r.top, 0, _height);
	r.bottom = std::clamp<int16>(r.bottom, 0, _height);
}

void DirtyRectList::settlePendingRefresh() {
	if (_pendingFullFrameRefreshes == 0)
		return;
	_pendingFullFrameRefreshes--;
	addFullFrame();
}

void DirtyRectList::addFullFrame() {
	TumbryRect r = {0, 0, _width, _height, rectArea(_width, _height, _engineVersion)};
	add(r);
}

void DirtyRectList::invalidateFullFrame() {
	_count = 0;
	settlePendingRefresh();
	addFullFrame();
}

void DirtyRectList::removeAt(uint index) {
	_count--;
	// Order is not kept.
	_rects[index] = _rects[_count];
}

void DirtyRectList::add(TumbryRect r) {
	if (_engineVersion >= 2) {
		addMerged(r);
		return;
	}
	if (_engineVersion == 1)
		r.area &= 0xFFFF;
	clamp(r);
	if (_count >= 100) {
		_count = 0;
		settlePendingRefresh();
		addFullFrame();
		return;
	}
	for (int i = (int)_count - 1; i >= 0; i--) {
		TumbryRect &e = _rects[i];
		// Only a rectangle whose rows meet r's while r starts past its right edge is passed over.
		if (r.left > e.right && r.right >= e.left && r.top <= e.bottom && r.bottom >= e.top)
			continue;
		TumbryRect u;
		u.left = (int16)(std::min(r.left, e.left) & ~1);
		u.top = (int16)(std::min(r.top, e.top) & ~1);
		u.right = std::max(r.right, e.right);
		u.bottom = std::max(r.bottom, e.bottom);
		if (u.right & 1)
			u.right++;
		if (u.bottom & 1)
			u.bottom++;
		u.area = rectArea(u.right - u.left, u.bottom - u.top, _engineVersion);
		// Merged only if the union adds no area: two 10x10 squares side by side make a 20x10 union
		// of 200 = 100 + 100.
		if (r.area + e.area >= u.area) {
			e = u;
			return;
		}
	}
	_rects[_count++] = r;
}

void DirtyRectList::addMerged(TumbryRect r) {
	addMergedDepth(r, 0);
}

void DirtyRectList::addMergedDepth(TumbryRect r, uint depth) {
	// Past the depth limit the list becomes one full-screen rectangle.
	if (depth > kMaxMergeDepth) {
		_count = 0;
		TumbryRect full = {0, 0, _width, _height, rectArea(_width, _height, _engineVersion)};
		_rects[_count++] = full;
		return;
	}
	// Only columns are aligned, to 4 pixels in hi-res mode and 2 otherwise.
	const int16 g = _hiResMode ? 4 : 2;
	clamp(r);
	r.left = alignDown(r.left, g);
	r.right = std::min<int16>(alignUp(r.right, g), _width);
	if (r.right < r.left || r.bottom < r.top)
		return;
	r.area = rectArea(r.right - r.left, r.bottom - r.top, _engineVersion);
	if (r.area == 0)
		return;
	if (_count >= kCapacity) {
		_count = 0;
		settlePendingRefresh();
		addFullFrame();
		return;
	}
	for (int i = (int)_count - 1; i >= 0; i--) {
		const TumbryRect e = _rects[i];
		if (!(e.right > r.left && e.left < r.right && e.bottom > r.top && e.top < r.bottom))
			continue;
		TumbryRect u;
		u.left = alignDown(std::min(r.left, e.left), g);
		u.top = std::min(r.top, e.top);
		u.right = alignUp(std::max(r.right, e.right), g);
		u.bottom = std::max(r.bottom, e.bottom);
		u.area = rectArea(u.right - u.left, u.bottom - u.top, _engineVersion);
		const int32 interCols = alignDown(std::min(r.right, e.right), g) - alignUp(std::max(r.left, e.left), g);
		const int32 interRows = std::min(r.bottom, e.bottom) - std::max(r.top, e.top);
		const uint32 interArea =
		    (interCols > 0 && interRows > 0) ? rectArea(interCols, interRows, _engineVersion) : 0;
		// The aligned overlap is added back, since both areas count it: (0,0,10,10) and
		// (8,0,20,10) give 200 - 220 + 20 = 0.
		const uint32 waste = u.area - (r.area + e.area) + interArea;
		if (_slack > waste) {
			removeAt(i);
			// The union may now overlap other entries, so it is added again.
			addMergedDepth(u, depth + 1);
			return;
		}
		// A large overlap becomes three bands: the upper rectangle above the lower one's top, both
		// spans across the shared rows, and the deeper rectangle below.
		if (interArea > _slack) {
			const TumbryRect &upper = (r.top < e.top) ? r : e;
			const TumbryRect &lower = (r.top < e.top) ? e : r;
			const TumbryRect &deeper = (r.bottom > e.bottom) ? r : e;
			const int16 minBottom = std::min(r.bottom, e.bottom);
			const TumbryRect bands[3] = {
			    {upper.left, upper.top, upper.right, lower.top, 0},
			    {std::min(r.left, e.left), lower.top, std::max(r.right, e.right), minBottom, 0},
			    {deeper.left, minBottom, deeper.right, deeper.bottom, 0}};
			removeAt(i);
			for (const TumbryRect &band : bands) {
				if (band.right > band.left && band.bottom > band.top)
					addMergedDepth(band, depth + 1);
			}
			return;
		}
	}
	_rects[_count++] = r;
}

} // namespace Tumbry
