#ifndef VELMORA_DASHWICK_SOUND_CUE_TABLE_H
#define VELMORA_DASHWICK_SOUND_CUE_TABLE_H

#include "common/stream.h"
#include "common/types.h"

namespace Velmora {

/** What the cue table of a sound file says about one cue. */
enum class DashwickCueCheck {
	kOk,
	kUnreadable,  ///< no such cue in the table, or the file is shorter than its table
	kInvalidRange ///< the cue's byte range is empty, inside the table, past the end or not whole frames
};

/**
 * Finds cue `cue` in a sound file whose table holds `count` offsets (then
 * `count` sizes when `withSizes`); a cue without sizes runs to the next
 * offset. On kOk `offset` and `size` name the cue's bytes.
 */
DashwickCueCheck findDashwickCue(Common::SeekableReadStream &file, uint32 cue, uint32 count, bool withSizes,
                                 uint32 frameSize, uint32 &offset, uint32 &size);

} // namespace Velmora

#endif
