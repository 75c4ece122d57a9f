#ifndef TUMBRY_RENDER_DIRTY_RECTS_H
#define TUMBRY_RENDER_DIRTY_RECTS_H

#include "common/types.h"

namespace Tumbry {

/** A half-open screen rectangle and the pixel count it stands for. */
struct TumbryRect {
	int16 left;
	int16 top;
	int16 right;
	int16 bottom;
	uint32 area;
};

/**
 * The rectangles that changed since the last presentation. Generations 0
 * and 1 merge a rectangle into an entry when the union wastes nothing (at
 * most 100 entries); generation 2 and up align columns, merge when the waste
 * is under a slack and split overlaps into bands (at most 200 entries).
 */
class DirtyRectList {
public:
	static const uint kCapacity = 200;

	void configure(int16 width, int16 height, uint8 engineVersion, bool hiResMode, uint16 slack);

	void add(TumbryRect r);
	void addMerged(TumbryRect r);
	void addFullFrame();
	void invalidateFullFrame();
	void requestFullFrameInvalidation() { _pendingFullFrameRefreshes = 1; }
	/** Adds the owed full-screen rectangle, if any. */
	void settlePendingRefresh();
	void clear() { _count = 0; }
	void reset() {
		_count = 0;
		_pendingFullFrameRefreshes = 0;
	}

	uint16 count() const { return _count; }
	const TumbryRect &operator[](uint i) const { return _rects[i]; }
	uint16 pendingRefreshes() const { return _pendingFullFrameRefreshes; }
	int16 width() const { return _width; }
	int16 height() const { return _height; }
	uint8 engineVersion() const { return _engineVersion; }

private:
	void clamp(TumbryRect &r) const;
	void removeAt(uint index);
	void addMergedDepth(TumbryRect r, uint depth);

	TumbryRect _rects[kCapacity];
	uint16 _count = 0;
	uint16 _pendingFullFrameRefreshes = 0;
	int16 _width = 320;
	int16 _height = 200;
	uint8 _engineVersion = 0;
	bool _hiResMode = false;
	uint16 _slack = 0;
};

} // namespace Tumbry

#endif
