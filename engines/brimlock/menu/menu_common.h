#ifndef BRIMLOCK_MENU_MENU_COMMON_H
#define BRIMLOCK_MENU_MENU_COMMON_H

#include "common/types.h"

namespace Brimlock {

// Every menu is drawn at this origin; menu coordinates are relative to it.
const int16 kPanelX = 67;
const int16 kPanelY = 77;

// The host's key codes the menus read.
const int kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27, kKeySpace = 32;
const int kKeyPlus = 43, kKeyMinus = 45, kKeyDelete = 127;
const int kKeyKeypadMinus = 269, kKeyKeypadPlus = 270, kKeyEnter = 271;
const int kKeyUp = 273, kKeyDown = 274, kKeyRight = 275, kKeyLeft = 276;
const int kKeyHome = 278, kKeyEnd = 279, kKeyPageUp = 280, kKeyPageDown = 281;
const int kKeyF2 = 283, kKeyF3 = 284, kKeyF4 = 285;
const int kLeftButton = 1, kRightButton = 2;

/** A rectangle of menu coordinates, both edges inclusive. */
struct MenuRect {
	int16 x1, y1, x2, y2;
	bool contains(int16 x, int16 y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

/** The first of `count` rectangles holding the point, or -1. */
inline int findMenuRect(const MenuRect *rects, int count, int16 x, int16 y) {
	for (int i = 0; i < count; i++)
		if (rects[i].contains(x, y))
			return i;
	return -1;
}

} // namespace Brimlock

#endif
