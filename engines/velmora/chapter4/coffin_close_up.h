#ifndef VELMORA_CHAPTER4_COFFIN_CLOSE_UP_H
#define VELMORA_CHAPTER4_COFFIN_CLOSE_UP_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

namespace Velmora {

class PlayableScene;

/** What the coffin close-up of one room reads and how it paces itself. */
struct CoffinCloseUpParams {
	uint16 room;
	uint32 checkedChunks[5];
	uint32 lidLayer;
	uint32 lidChunk;
	uint32 pictureChunk;
	uint32 paletteChunk;
	uint32 leadWaitMillis; ///< before the first clip
	uint32 firstClip;
	uint32 betweenWaitMillis;
	uint32 secondClip;
	const uint8 *closingFrameMap; ///< null: the closing lid plays its frames 3 down to 0
	uint32 closingFrameMapLength;
};

/**
 * The full-screen close-up of a coffin that rooms 4080 and 4090 share: the
 * lid opens, the screen closes to black, the close-up picture opens with its
 * own colours, two delta clips play while eight colours cycle, and the room
 * comes back with the lid closing. Everything it loads is released when it
 * ends.
 */
class CoffinCloseUp {
public:
	static const uint32 kDeltaClipSteps = 44;
	static const uint32 kDeltaClipFrames = 23;
	static const uint32 kPaletteCycleMillis = 60;

	/** `cycleElapsed` is the room's time toward the next turn of the close-up's colours. */
	CoffinCloseUp(PlayableScene &room, const CoffinCloseUpParams &params, uint32 &cycleElapsed)
	    : _room(room), _params(params), _cycleElapsed(cycleElapsed) {}

	/** True only when the close-up ran to its end, its flags were set and the lid closed again. */
	bool run();
	/** Opens `picture` with `palette` in a growing frame; true when it is fully shown. */
	bool reveal(const Graphics::ManagedSurface &picture, const Common::Array<byte> &palette);
	/** Closes the screen to black in a shrinking frame; true unless the room must stop. */
	bool clear();
	/** Plays the 44 steps of a 23-frame delta clip with its sounds; true when all were shown. */
	bool playDeltaClip(uint32 chunk);

	/** The clip frame shown at step 0..43. */
	static uint8 deltaClipFrame(uint32 step);
	/**
	 * Adds `elapsedMs` to `elapsed` and turns colours 168 to 175 of the room's
	 * palette once per whole 60 ms; true when they turned.
	 */
	static bool advancePaletteCycle(PlayableScene &room, uint32 &elapsed, uint32 elapsedMs);

private:
	/** Plays the lid strip on its layer; the layer stays unless `clearWhenDone`. */
	bool playLid(uint32 first, uint32 last, const uint8 *map, uint32 mapLength, bool clearWhenDone);
	void hideLid();

	PlayableScene &_room;
	const CoffinCloseUpParams &_params;
	uint32 &_cycleElapsed;
};

} // namespace Velmora

#endif
