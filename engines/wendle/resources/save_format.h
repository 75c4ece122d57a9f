#ifndef WENDLE_RESOURCES_SAVE_FORMAT_H
#define WENDLE_RESOURCES_SAVE_FORMAT_H

// A saved game, little-endian:
//   0     "OLMS"
//   4     int16 format version, 1
//   6     int16 size of the state block, 1024
//   8     the 256 state words, uint32 each
//   1032  the host's extended save header
// A file of exactly 1024 bytes without the magic is the state words alone.

#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Olm {

const uint16 kSaveVersion = 1;
const int kMaxSaveSlot = 8;

/** Positions the stream on the state words; false for anything but a version-1 file or a bare state file. */
bool seekToSavedState(Common::SeekableReadStream &in);
/**
 * Reads the 256 words of a save into `words` only when all of them could be
 * read; a damaged file leaves `words` untouched.
 */
bool readSavedState(Common::SeekableReadStream &in, uint32 *words);
/** Writes the magic, the version, the size and the words. */
void writeSavedState(Common::WriteStream &out, const uint32 *words);
/** "Prologue: November 10, 7:00 PM" and the like, from the disc index and the clock. */
Common::String describeSavedState(uint32 discIndex, uint32 clockTicks);

} // namespace Olm

#endif
