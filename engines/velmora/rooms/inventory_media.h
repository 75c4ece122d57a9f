#ifndef VELMORA_ROOMS_INVENTORY_MEDIA_H
#define VELMORA_ROOMS_INVENTORY_MEDIA_H

#include "common/array.h"
#include "common/types.h"

#include "indexed_buffer.h"
#include "rooms/gameplay_loop.h"

namespace Velmora {

/**
 * Reads a whole chunk of a chunk archive into `out`. `expectedSize` 0 takes
 * any non-empty chunk; the size warning names the expected size when
 * `namesExpectedSize` is set. False with a warning when the chunk cannot be
 * opened, has another size or cannot be read whole.
 */
bool readWholeResourceChunk(const char *archive, uint32 chunk, Common::Array<byte> &out, uint32 expectedSize,
                            bool namesExpectedSize);

/**
 * One showing of RESOURCE.I04: a full-screen still (a 768-byte palette and
 * a 1024 x 480 picture) or the tape recorder (its palette, the recorder at
 * rest as a block list, and a strip sprite of ten reel frames).
 */
class InventoryMediaPlayer {
public:
	static const char *const kArchiveName;
	static const uint32 kStillCount = 5;
	static const uint32 kPaletteBytes = 768;
	static const uint32 kPictureBytes = 1024 * 480;
	static const uint8 kReelFrames = 10;

	Common::Array<byte> palette;
	Common::Array<byte> frameData;   ///< tape only: the block list, then the strip
	uint32 stripOffset = 0;          ///< tape only: where the strip starts in frameData
	IndexedSurfaceBuffer picture;

	/** Reads a whole chunk of the archive; `expectedSize` 0 takes any non-empty size. */
	static bool readChunk(uint32 chunk, Common::Array<byte> &out, uint32 expectedSize);
	bool loadStill(InventoryMediaId id);
	bool loadZivTape();
	/** Draws reel frame 0..9 of a loaded tape into the picture. */
	void drawZivTapeFrame(uint8 frame);
};

} // namespace Velmora

#endif
