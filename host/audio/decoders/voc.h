#ifndef AUDIO_DECODERS_VOC_H
#define AUDIO_DECODERS_VOC_H

#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Audio {

class SeekableAudioStream;

/**
 * Decodes Creative Voice data starting at the stream's current position,
 * which is either the 26-byte "Creative Voice File\x1A" header (skipped by its
 * header-size field) or directly the first block (VOC data inside a larger
 * file). Blocks are read up to the terminator block (0); the bytes after it
 * are never touched.
 *
 * Blocks: 1 sound data (rate byte d → 1000000 / (256 − d) Hz to the nearest Hz, 8-bit PCM),
 * 2 continuation, 3 silence, 4 marker and 5 text (skipped), 6/7 repeat start
 * and end (a repeat count n plays the enclosed blocks n + 1 times; the
 * endless count 0xFFFF plays them once, wrap the stream in a looping stream
 * to repeat), 8 extended (time constant and stereo for the next block 1),
 * 9 sound data with explicit rate, bits, channels and codec (8-bit PCM or
 * 16-bit signed little-endian PCM).
 *
 * 8-bit data is read as unsigned when `flags` has FLAG_UNSIGNED (raw.h), as
 * signed otherwise. The stream plays at the rate and channel count of the
 * first sound block; later blocks of another rate play at that rate (with a
 * warning), blocks with another channel count or a codec we do not decode are
 * skipped with a warning. A block claiming more bytes than the file holds
 * plays what is there; a missing terminator ends the data at the end of the
 * file; both with a warning.
 *
 * With YES the decoder owns the stream (and deletes it when it returns null).
 * Null, with a warning, when no sound block is found.
 */
SeekableAudioStream *makeVOCStream(Common::SeekableReadStream *stream, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse);

} // namespace Audio

#endif
