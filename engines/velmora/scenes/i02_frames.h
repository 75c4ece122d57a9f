#ifndef VELMORA_SCENES_I02_FRAMES_H
#define VELMORA_SCENES_I02_FRAMES_H

#include "common/array.h"
#include "common/types.h"

namespace Velmora {

class IndexedSurfaceBuffer;

/*
 * Frames of the short animation that closes intro scene 9010. A frame has
 * no header; its form is known from its content:
 *   block list:     uint16 count, then {uint32 position (x low 16 bits, row
 *                   high 16 bits), uint16 length, pixels}; bytes may follow
 *                   the last block;
 *   raw 640 x 480:  exactly 307,200 bytes, 480 rows of 640;
 *   raw 1024 x 480: exactly 491,520 bytes, copied over the buffer's start.
 */
enum I02PayloadFormat : uint32 {
	kI02FormatNone = 0,
	kI02FormatBlockList = 1,
	kI02FormatRaw640 = 2,
	kI02FormatRaw1024 = 3
};

static const uint32 kI02Raw640Bytes = 640 * 480;
static const uint32 kI02Raw1024Bytes = 1024 * 480;

/**
 * A block list whose every header and pixel run lies inside the payload and
 * whose every run (row x 1024 + x + length) ends within `destBytes`.
 */
bool isValidI02BlockListFrame(const Common::Array<byte> &payload, uint32 destBytes);
/** The first form that fits: block list, raw 640 x 480, raw 1024 x 480; none otherwise. */
I02PayloadFormat detectI02PayloadFormat(const Common::Array<byte> &payload, uint32 destBytes);
/** Whether the payload has the shape of `format`. */
bool i02PayloadHasFormat(const Common::Array<byte> &payload, I02PayloadFormat format, uint32 destBytes);
/**
 * Draws the payload in `preferred` when it has that shape, else in the first
 * form that fits; false (nothing drawn) when none does.
 */
bool drawI02FramePayload(const Common::Array<byte> &payload, I02PayloadFormat preferred, IndexedSurfaceBuffer &dest);

} // namespace Velmora

#endif
