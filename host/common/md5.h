#ifndef COMMON_MD5_H
#define COMMON_MD5_H

#include "common/str.h"
#include "common/types.h"

#include <cstddef>

// MD5 (RFC 1321). Engines use it to recognise data files: a digest of a file
// (or of its first bytes) is compared, as 32 lower-case hex characters, with
// a value stored in an index that our tools write.

namespace Common {

class SeekableReadStream;

static const size_t kMD5DigestBytes = 16;

/** An MD5 computation fed in slices of any size. */
class MD5 {
public:
	MD5() { reset(); }

	void reset();
	void update(const void *data, size_t size);
	/** Writes the digest; the object must be reset() before it is fed again. */
	void finish(uint8 digest[kMD5DigestBytes]);

private:
	void transform(const byte block[64]);

	uint32 _state[4];
	uint64 _lengthBytes;
	byte _buffer[64];
	size_t _buffered;
};

/** The digest of `size` bytes in memory. */
void md5Buffer(const byte *data, size_t size, uint8 digest[kMD5DigestBytes]);

/**
 * The digest of the stream from its current position: `length` bytes, or
 * everything left when `length` is 0. A stream with fewer bytes left than
 * `length` gives the digest of what it has. The stream is left after the
 * bytes read. Returns false when the stream reported a read error (the
 * digest then covers the bytes read before it).
 */
bool computeStreamMD5(SeekableReadStream &stream, uint8 digest[kMD5DigestBytes], uint32 length = 0);

/** As computeStreamMD5(), as 32 lower-case hex characters. */
String computeStreamMD5AsString(SeekableReadStream &stream, uint32 length = 0);

/** A digest as 32 lower-case hex characters. */
String md5DigestToString(const uint8 digest[kMD5DigestBytes]);

} // namespace Common

#endif
