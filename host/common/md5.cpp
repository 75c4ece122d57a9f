/*
 * Computes MD5 digests incrementally: update() gathers input into 64-byte blocks, each full block
 * is mixed into the four-word state by transform(), and finish() pads the message, appends its bit
 * length and writes the state out little-endian. A partial block waits in _buffer between calls,
 * so callers may feed slices of any size, but reset() must follow finish() before the object is
 * fed again. md5Buffer() and computeStreamMD5() each wrap one MD5 object over memory or a stream,
 * and md5DigestToString() renders the 16 bytes as hex.
 */
#include "common/md5.h"

#include "common/endian.h"
#include "common/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Common {

namespace {

// floor(|sin(i + 1)| * 2^32), the additive constant of step i (RFC 1321, 3.4).
const uint32 kStepConstants[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
	0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
	0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
	0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
	0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
	0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
	0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
	0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
	0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round, repeated over the round's 16 steps.
const int kRotations[4][4] = {
	{7, 12, 17, 22},
	{5, 9, 14, 20},
	{4, 11, 16, 23},
	{6, 10, 15, 21},
};

// How much of a stream is read at a time.
const uint32 kStreamChunkBytes = 8192;

} // namespace

// Restores the fixed starting state and forgets all input, so one object can hash several messages
// in turn.
void MD5::reset() {
	_state[0] = 0x67452301;
	_state[1] = 0xefcdab89;
	_state[2] = 0x98badcfe;
	_state[3] = 0x10325476;
	_lengthBytes = 0;
	_buffered = 0;
}

// Input words are read little-endian whatever the host byte order.
void MD5::transform(const byte block[64]) {
	uint32 x[16];
	for (int i = 0; i < 16; ++i)
		x[i] = READ_LE_UINT32(block + i * 4);

	uint32 a = _state[0], b = _state[1], c = _state[2], d = _state[3];
	// Each step picks a mixing function and a message-word order by round: round 1 takes the words
	// in order, round 2 steps by 5 from word 1, round 3 by 3 from word 5 and round 4 by 7 from
	// word 0; for example step 17 uses word (85 + 1) % 16 = 6.
	for (int i = 0; i < 64; ++i) {
		const int round = i / 16;
		uint32 f;
		int word;
		switch (round) {
		case 0:
			f = (b & c) | (~b & d);
			word = i;
			break;
		case 1:
			f = (d & b) | (~d & c);
			word = (5 * i + 1) % 16;
			break;
		case 2:
			f = b ^ c ^ d;
			word = (3 * i + 5) % 16;
			break;
		default:
			f = c ^ (b | ~d);
			word = (7 * i) % 16;
			break;
		}
		const uint32 sum = a + f + kStepConstants[i] + x[word];
		// The four working words shift one place per step, and only b receives the newly mixed
		// value.
		a = d;
		d = c;
		c = b;
		b = b + std::rotl(sum, kRotations[round][i % 4]);
	}
	// Adding the block's result into the previous state chains each block to the ones before it.
	_state[0] += a;
	_state[1] += b;
	_state[2] += c;
	_state[3] += d;
}

void MD5::update(const void *data, size_t size) {
	const byte *in = static_cast<const byte *>(data);
	_lengthBytes += size;
	// A partly filled buffer is topped up first; if the new data still does not complete it,
	// nothing is transformed yet.
	if (_buffered > 0) {
		const size_t take = std::min(size, sizeof(_buffer) - _buffered);
		memcpy(_buffer + _buffered, in, take);
		_buffered += take;
		in += take;
		size -= take;
		if (_buffered < sizeof(_buffer))
			return;
		transform(_buffer);
		_buffered = 0;
	}
	// Whole blocks are transformed straight from the caller's data, without copying into _buffer.
	for (; size >= 64; in += 64, size -= 64)
		transform(in);
	if (size > 0) {
		memcpy(_buffer, in, size);
		_buffered = size;
	}
}

void MD5::finish(uint8 digest[kMD5DigestBytes]) {
	// Padding: one 0x80 byte, zeros up to 56 mod 64, then the message length
	// in bits as a little-endian 64-bit value.
	const uint64 lengthBits = _lengthBytes * 8;
	static const byte kPadding[64] = {0x80};
	// Worked: with 10 bytes buffered, 46 padding bytes reach 56; with 60 buffered, 60 padding
	// bytes reach 120, so one block is transformed and 56 bytes remain. The 8-byte length then
	// completes the final block exactly.
	const size_t padBytes = _buffered < 56 ? 56 - _buffered : 120 - _buffered;
	// lengthBits is taken before this call because update() also counts the padding and length
	// into _lengthBytes.
	update(kPadding, padBytes);
	byte lengthField[8];
	WRITE_LE_UINT32(lengthField, (uint32)lengthBits);
	WRITE_LE_UINT32(lengthField + 4, (uint32)(lengthBits >> 32));
	update(lengthField, sizeof(lengthField));

	for (int i = 0; i < 4; ++i)
		WRITE_LE_UINT32(digest + i * 4, _state[i]);
}

void md5Buffer(const byte *data, size_t size, uint8 digest[kMD5DigestBytes]) {
	MD5 md5;
	md5.update(data, size);
	md5.finish(digest);
}

bool computeStreamMD5(SeekableReadStream &stream, uint8 digest[kMD5DigestBytes], uint32 length) {
	// Never ask for more than the stream holds, so that hashing a whole file
	// does not leave the stream at end-of-stream.
	const int64 pos = stream.pos();
	const int64 size = stream.size();
	// Without a usable position and size, left stays 0 and the result is the digest of no input.
	uint64 left = (pos >= 0 && size >= pos) ? (uint64)(size - pos) : 0;
	if (length != 0)
		left = std::min<uint64>(left, length);

	MD5 md5;
	byte chunk[kStreamChunkBytes];
	while (left > 0) {
		const uint32 want = (uint32)std::min<uint64>(left, sizeof(chunk));
		// A short read still has its bytes hashed before the loop stops, so the digest covers what
		// did arrive.
		const uint32 got = stream.read(chunk, want);
		md5.update(chunk, got);
		if (got < want)
			break;
		left -= got;
	}
	md5.finish(digest);
	// The digest is written even after a read error; only the return value reports it.
	return !stream.err();
}

String md5DigestToString(const uint8 digest[kMD5DigestBytes]) {
	static const char kHex[] = "0123456789abcdef";
	char text[kMD5DigestBytes * 2];
	for (size_t i = 0; i < kMD5DigestBytes; ++i) {
		// The high nibble comes first, so the byte 0x3a becomes "3a".
		text[i * 2] = kHex[digest[i] >> 4];
		text[i * 2 + 1] = kHex[digest[i] & 0x0f];
	}
	// The length is passed explicitly because text has no terminating zero.
	return String(text, sizeof(text));
}

String computeStreamMD5AsString(SeekableReadStream &stream, uint32 length) {
	uint8 digest[kMD5DigestBytes];
	// The read-error result is dropped here; the string is the digest of whatever was read.
	computeStreamMD5(stream, digest, length);
	return md5DigestToString(digest);
}

} // namespace Common
