#ifndef GLIMMARK_CONSOLE_H
#define GLIMMARK_CONSOLE_H

// How console values reach the host's video renderer.

#include "common/endian.h"
#include "common/types.h"

namespace Glimmark {

/** The renderer stores words in host order: console words are handed over byte-swapped. */
inline uint16 rendererWord(uint16 consoleWord) {
	return SWAP_BYTES_16(consoleWord);
}

/** A console colour word, 0000 BBB0 GGG0 RRR0, as 8-bit R, G, B: level L becomes L × 255 / 7. */
inline void consoleColorToRGB(uint16 color, uint8 *rgb) {
	for (int i = 0; i < 3; i++) {
		const int level = (color >> (1 + 4 * i)) & 7;
		rgb[i] = (uint8)(level * 255 / 7);
	}
}

} // namespace Glimmark

#endif
