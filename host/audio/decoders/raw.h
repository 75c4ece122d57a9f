#ifndef AUDIO_DECODERS_RAW_H
#define AUDIO_DECODERS_RAW_H

#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Audio {

class SeekableAudioStream;

/**
 * Layout of raw sample data. Without FLAG_16BITS samples are 8-bit; without
 * FLAG_UNSIGNED they are signed; 16-bit samples are big-endian unless
 * FLAG_LITTLE_ENDIAN; stereo data interleaves left and right.
 */
enum RawFlags {
	FLAG_UNSIGNED = 1 << 0,
	FLAG_16BITS = 1 << 1,
	FLAG_LITTLE_ENDIAN = 1 << 2,
	FLAG_STEREO = 1 << 3
};

/**
 * Plays the whole of `stream` (from offset 0 to its size) as raw samples in
 * the layout `flags` gives. A trailing partial frame is ignored; a read error
 * ends the sound early with a warning. With YES the raw stream owns `stream`.
 * Null for a null stream or a rate ≤ 0 (an owned stream is then deleted).
 */
SeekableAudioStream *makeRawStream(Common::SeekableReadStream *stream, int rate, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse = Common::DisposeAfterUse::YES);

/**
 * The same over `size` bytes in memory. With YES the buffer is released with
 * free() when the stream goes, so it must come from malloc().
 */
SeekableAudioStream *makeRawStream(const byte *buffer, uint32 size, int rate, byte flags,
                                   Common::DisposeAfterUse::Flag disposeAfterUse = Common::DisposeAfterUse::YES);

/** Bytes of one sample (one channel) in the layout `flags` gives: 1 or 2. */
inline uint rawSampleBytes(byte flags) {
	return (flags & FLAG_16BITS) ? 2 : 1;
}

/** Turns `count` samples of raw data in the layout `flags` gives into signed 16-bit samples. */
void decodeRawSamples(const byte *src, int16 *dst, uint count, byte flags);

} // namespace Audio

#endif
