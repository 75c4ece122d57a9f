#ifndef TOVIK_ROOM_TEXT_H
#define TOVIK_ROOM_TEXT_H

#include "common/types.h"

namespace Tovik {

// Room texts, dialogue texts and the CD edition's main texts are stored with
// every letter moved up by this constant; the loaders take it off again.
constexpr uint8 kTextOffset = 0x20;

// The stored codes of the seven accented letters, and the code page 437
// characters the fonts draw for them: á é í ó ú ñ Ñ.
constexpr uint8 kAccentCodes[7] = {0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1};
constexpr uint8 kAccentChars[7] = {0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

/** One stored room-text byte as the character the fonts draw. */
uint8 decodeRoomChar(uint8 c);

} // namespace Tovik

#endif
