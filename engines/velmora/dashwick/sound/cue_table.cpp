/*
 * Finds one cue of a sound file through the little-endian table at its start, and checks that the
 * cue's bytes lie after the table, inside the file and in whole frames.
 */
#include "dashwick/sound/cue_table.h"

#include "common/endian.h"

namespace Velmora {

DashwickCueCheck findDashwickCue(Common::SeekableReadStream &file, uint32 cue, uint32 count, bool withSizes,
                                 uint32 frameSize, uint32 &offset, uint32 &size) {
	// Without sizes a cue ends at the next offset, so count 10 gives cues 0..8. Count 0 is tested
	// separately because count - 1 would wrap to the maximum.
	const uint64 lastCue = withSizes ? (uint64)count : (uint64)count - 1;
	if (count == 0 || cue >= lastCue)
		return DashwickCueCheck::kUnreadable;
	const uint64 tableBytes = (uint64)count * (withSizes ? 8 : 4);
	const int64 fileSize = file.size();
	if (fileSize < 0 || (uint64)fileSize < tableBytes)
		return DashwickCueCheck::kUnreadable;

	byte word[8];
	bool readOk = file.seek((int64)cue * 4) && file.read(word, 8) == 8;
	offset = READ_LE_UINT32(word);
	if (withSizes) {
		// The sizes follow all count offsets, so cue 2 of 10 reads its size at byte 40 + 8 = 48.
		readOk = readOk && file.seek((int64)count * 4 + (int64)cue * 4) && file.read(word + 4, 4) == 4;
		size = READ_LE_UINT32(word + 4);
	} else {
		const uint32 next = READ_LE_UINT32(word + 4);
		size = next > offset ? next - offset : 0;
	}
	// Written so that no sum can wrap: the cue must fit behind its offset.
	const uint64 end = (uint64)fileSize;
	if (!readOk || file.err() || size == 0 || offset < tableBytes || offset > end || end - offset < size ||
	    frameSize == 0 || size % frameSize != 0)
		return DashwickCueCheck::kInvalidRange;
	return DashwickCueCheck::kOk;
}

} // namespace Velmora
