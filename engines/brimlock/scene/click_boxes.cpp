/*
 * Keeps a fixed table of kClickBoxCount rectangles with tags. addClickBox fills the first unused
 * entry, puts the corners in order and returns its index. That index is later passed to
 * isPointInClickBox or getClickBoxTag. findClickBoxAtPos returns the lowest enabled hit, and a tag
 * of -1 matches any tag.
 */
#include "scene/click_boxes.h"

#include "common/textconsole.h"

#include <utility>

namespace Brimlock {

int16 ClickBoxTable::addClickBox(int16 x1, int16 y1, int16 x2, int16 y2, int16 tag) {
	for (int16 i = 0; i < kClickBoxCount; i++) {
		ClickBox &b = _boxes[i];
		if (b.used)
			continue;
		if (x1 > x2)
			std::swap(x1, x2);
		if (y1 > y2)
			std::swap(y1, y2);
		b.used = b.enabled = true;
		b.x1 = x1;
		b.y1 = y1;
		b.x2 = x2;
		b.y2 = y2;
		b.tag = tag;
		return i;
	}
	error("ObjectStorage::getFreeSlot() No free slots found");
}

int16 ClickBoxTable::findClickBoxAtPos(int16 x, int16 y, int16 tag) const {
	for (int16 i = 0; i < kClickBoxCount; i++) {
		const ClickBox &b = _boxes[i];
		if (b.used && b.enabled && (tag == -1 || b.tag == tag) && isPointInClickBox(i, x, y))
			return i;
	}
	return -1;
}

bool ClickBoxTable::isPointInClickBox(int16 index, int16 x, int16 y) const {
	if (!isValid(index))
		return false;
	const ClickBox &b = _boxes[index];
	// Edges are inclusive: a box from 10 to 20 contains both x=10 and x=20.
	return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

int16 ClickBoxTable::getClickBoxTag(int16 index) const {
	return isValid(index) ? _boxes[index].tag : -1;
}

void ClickBoxTable::clear() {
	for (ClickBox &b : _boxes)
		b = ClickBox();
}

} // namespace Brimlock
