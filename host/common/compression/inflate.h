#ifndef COMMON_COMPRESSION_INFLATE_H
#define COMMON_COMPRESSION_INFLATE_H

#include "common/types.h"

namespace Common {

/**
 * Inflates raw deflate data (no zlib header, no trailer) into `dst`.
 *
 * True only when the deflate stream ends and produced exactly `dstLen` bytes:
 * a stream that would produce more, or ends early, or is damaged, gives false.
 * Bytes after the end of the deflate stream are ignored. `dst` may be touched
 * even when the call fails.
 */
bool inflateZlibHeaderless(byte *dst, uint dstLen, const byte *src, uint srcLen);

/** As inflateZlibHeaderless, for data with a zlib header and Adler-32 trailer (checked). */
bool inflateZlib(byte *dst, uint dstLen, const byte *src, uint srcLen);

} // namespace Common

#endif
