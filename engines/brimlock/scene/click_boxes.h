#ifndef BRIMLOCK_SCENE_CLICK_BOXES_H
#define BRIMLOCK_SCENE_CLICK_BOXES_H

#include "common/types.h"

namespace Brimlock {

const int kClickBoxCount = 110;

struct ClickBox {
	bool used = false;
	bool enabled = false;
	int16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	int16 tag = 0;
};

/** Screen rectangles that answer hit tests, each with its caller's tag; edges are inclusive. */
class ClickBoxTable {
public:
	/** Stores the box (corners in any order) in the first unused slot; a full table is fatal. */
	int16 addClickBox(int16 x1, int16 y1, int16 x2, int16 y2, int16 tag);
	/** The first used and enabled box holding the point whose tag is `tag` (any when -1); -1 if none. */
	int16 findClickBoxAtPos(int16 x, int16 y, int16 tag) const;
	/** Whether box `index` holds the point, used or not; false for an index outside the table. */
	bool isPointInClickBox(int16 index, int16 x, int16 y) const;
	/** The box's tag; -1 for an index outside the table. */
	int16 getClickBoxTag(int16 index) const;
	void clear();

	const ClickBox &box(int16 index) const { return _boxes[index]; }

private:
	ClickBox _boxes[kClickBoxCount];

	static bool isValid(int16 index) { return index >= 0 && index < kClickBoxCount; }
};

} // namespace Brimlock

#endif
