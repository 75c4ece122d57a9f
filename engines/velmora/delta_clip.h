#ifndef VELMORA_DELTA_CLIP_H
#define VELMORA_DELTA_CLIP_H

#include "common/array.h"
#include "common/types.h"

namespace Velmora {

/*
 * Delta clips: row-run animations that patch a picture frame by frame. Each
 * frame names only the pixels that differ from the frame before, so a clip
 * is played by applying its frames in order over the same buffer.
 *
 * A clip occupies data[clipOffset, clipOffset + clipSize), little-endian:
 *   frameCount uint32 frame offsets. Each offset counts from the END of this
 *   table, never from the start of the clip: in a clip of 3 frames an offset
 *   of 0 names clip byte 12. An offset that would only fit when counted from
 *   the clip start is out of range and refused.
 *   Frame record: uint16 first row, uint16 last row (first <= last), then per
 *   row a uint8 run count and that many runs {uint16 x, uint8 n}; n > 0 is
 *   followed by n literal pixels, n = 0 by {uint8 colour, uint8 count} (a fill).
 *
 * Every read is tested against the clip and every write against the
 * destination: a run whose x is at or past the width is skipped, a run is
 * cut to the width left, and a run that would end past destBytes is skipped.
 */

static const uint32 kDeltaClipWidth = 1024;
static const uint32 kDeltaClipHeight = 480;

/**
 * Applies frame `frame` of the clip to `dest` (width x height pixels, `pitch`
 * bytes a row, `destBytes` bytes). False without drawing for a null
 * destination, a frame not below frameCount, a clip outside `data`, a table
 * longer than the clip, a frame record outside the clip or a first row
 * above the last; false with the earlier rows drawn when a row or run is cut
 * off by the clip's end. True once the last row (or the destination's last
 * row) is drawn; a first row at or below the height draws nothing.
 */
bool drawResourceDeltaClipFrame(const Common::Array<byte> &data, uint32 clipOffset, uint32 clipSize,
                                uint32 frameCount, uint8 frame, byte *dest, uint32 width, uint32 height,
                                uint32 pitch, uint32 destBytes);

/** The same on a 1024 x 480 scene buffer with a pitch of 1024. */
bool drawResourceDeltaClipFrame(const Common::Array<byte> &data, uint32 clipOffset, uint32 clipSize,
                                uint32 frameCount, uint8 frame, byte *dest, uint32 destBytes);

} // namespace Velmora

#endif
