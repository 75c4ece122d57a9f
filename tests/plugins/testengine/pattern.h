#ifndef TESTENGINE_PATTERN_H
#define TESTENGINE_PATTERN_H

#include "common/types.h"

// What the test engine draws, shared with the tests that check its frames.
// Frame n shows diagonal bands of 8 x 8 blocks moving by 5 colours a frame;
// palette entry i is (i, 3i mod 256, 255 - i), so every entry has its own
// red value and a screenshot pixel names its index.

namespace TestEngine {

const int kScreenWidth = 320;
const int kScreenHeight = 200;

inline byte patternPixel(int x, int y, uint32 frame) {
	return (byte)((x / 8 + (y / 8) * 3 + frame * 5) & 0xFF);
}

inline void paletteColor(int index, byte rgb[3]) {
	rgb[0] = (byte)index;
	rgb[1] = (byte)((index * 3) & 0xFF);
	rgb[2] = (byte)(255 - index);
}

} // namespace TestEngine

#endif
