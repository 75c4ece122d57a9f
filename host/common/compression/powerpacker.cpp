#include "common/compression/powerpacker.h"

#include "common/endian.h"
#include "common/textconsole.h"

#include <cstring>
#include <new>
#include <vector>

namespace Common {

namespace {

constexpr uint32 kMagic = MKTAG('P', 'P', '2', '0');
constexpr uint32 kHeaderSize = 8;  // magic + efficiency bytes
constexpr uint32 kTrailerSize = 4; // 24-bit unpacked length + padding-bit count
// Real crunchers use 9 to 13 bits; anything wider than the output could ever
// reach is damage (and would overflow the bit buffer).
constexpr uint32 kMaxOffsetBits = 24;
// A match of length 5 or more flagged "short" uses this fixed offset width.
constexpr uint32 kShortLongMatchOffsetBits = 7;

/**
 * The most output `bits` packed bits can describe. The densest token is a long
 * match: each further 3-bit length group adds 7 bytes, so output never exceeds
 * 7/3 byte per bit plus the few bytes of a token's fixed part. Checked before
 * the output is allocated.
 */
uint64 maxUnpackedFor(uint64 bits) {
	return bits * 7 / 3 + 16;
}

/**
 * The packed bits, taken from the last byte towards the first, each byte from
 * its lowest bit up. Several bits read at once form a value most significant
 * bit first.
 */
class BackwardBitReader {
public:
	BackwardBitReader(const byte *data, uint32 size) : _data(data), _unread(size) {}

	/** `count` is at most 32. */
	bool read(uint32 count, uint32 &value) {
		while (_available < count) {
			if (_unread == 0)
				return false;
			_buffer |= (uint64)_data[--_unread] << _available;
			_available += 8;
		}
		value = 0;
		for (uint32 i = 0; i < count; ++i) {
			value = (value << 1) | (uint32)(_buffer & 1);
			_buffer >>= 1;
		}
		_available -= count;
		return true;
	}

	bool skip(uint32 count) {
		uint32 ignored;
		for (; count > 8; count -= 8) {
			if (!read(8, ignored))
				return false;
		}
		return read(count, ignored);
	}

	/** Reads a count made of `width`-bit groups, each all-ones group asking for another. */
	bool readExtendedCount(uint32 width, uint32 limit, uint32 &count) {
		const uint32 allOnes = (1u << width) - 1;
		uint32 group;
		do {
			if (!read(width, group))
				return false;
			count += group;
			// Longer than the output could hold: stop before the sum can wrap.
			if (count > limit)
				return false;
		} while (group == allOnes);
		return true;
	}

private:
	const byte *_data;
	uint32 _unread;
	uint64 _buffer = 0;
	uint32 _available = 0;
};

bool fail(const char *what, uint32 unpacked, uint32 remaining) {
	warning("PowerPacker: %s (%u of %u bytes unpacked)", what, unpacked - remaining, unpacked);
	return false;
}

/** Fills `out[0, size)` from its end backwards. */
bool decrunch(const byte *bits, uint32 bitsLen, const byte *offsetBits, uint32 skipBits, byte *out, uint32 size) {
	BackwardBitReader in(bits, bitsLen);
	// `next` is the index of the byte written last: output runs from `size` down to 0.
	uint32 next = size;
	uint32 value;
	if (!in.skip(skipBits))
		return fail("padding longer than the packed data", size, next);

	while (next > 0) {
		uint32 flag;
		if (!in.read(1, flag))
			return fail("packed data ends early", size, next);
		if (flag == 0) {
			uint32 literals = 1;
			if (!in.readExtendedCount(2, next, literals))
				return fail("literal run is longer than the output", size, next);
			if (literals > next)
				return fail("literal run is longer than the output", size, next);
			for (uint32 i = 0; i < literals; ++i) {
				if (!in.read(8, value))
					return fail("packed data ends inside a literal run", size, next);
				out[--next] = (byte)value;
			}
			// A literal run is always followed by a match, except at the very end.
			if (next == 0)
				break;
		}

		uint32 lengthCode;
		if (!in.read(2, lengthCode))
			return fail("packed data ends early", size, next);
		uint32 width = offsetBits[lengthCode];
		uint32 length = lengthCode + 2;
		uint32 offset;
		if (lengthCode == 3) {
			uint32 wide;
			if (!in.read(1, wide))
				return fail("packed data ends early", size, next);
			if (!wide)
				width = kShortLongMatchOffsetBits;
			if (!in.read(width, offset))
				return fail("packed data ends early", size, next);
			if (!in.readExtendedCount(3, next, length))
				return fail("match is longer than the output", size, next);
		} else if (!in.read(width, offset)) {
			return fail("packed data ends early", size, next);
		}
		if (length > next)
			return fail("match is longer than the output", size, next);
		// The copy reads `offset + 1` bytes above each byte it writes; that
		// byte must already be unpacked.
		if (offset >= size - next)
			return fail("match refers to bytes not yet unpacked", size, next);
		for (uint32 i = 0; i < length; ++i) {
			out[next - 1] = out[next + offset];
			--next;
		}
	}
	return true;
}

} // namespace

bool PowerPackerStream::isPowerPacked(const byte *src, uint32 srcLen) {
	return src && srcLen >= kHeaderSize + kTrailerSize && READ_BE_UINT32(src) == kMagic;
}

byte *PowerPackerStream::unpackBuffer(const byte *src, uint32 srcLen, uint32 &outSize) {
	outSize = 0;
	if (!src || srcLen < kHeaderSize + kTrailerSize) {
		warning("PowerPacker: %u bytes are too few for packed data", srcLen);
		return nullptr;
	}
	if (READ_BE_UINT32(src) != kMagic) {
		warning("PowerPacker: no PP20 signature");
		return nullptr;
	}
	const byte *offsetBits = src + 4;
	for (uint32 i = 0; i < 4; ++i) {
		if (offsetBits[i] > kMaxOffsetBits) {
			warning("PowerPacker: efficiency byte %u is %u bits, at most %u allowed", i, offsetBits[i], kMaxOffsetBits);
			return nullptr;
		}
	}
	const byte *trailer = src + srcLen - kTrailerSize;
	const uint32 unpackedSize = READ_BE_UINT24(trailer);
	const uint32 skipBits = trailer[3];
	if (unpackedSize > kMaxUnpackedSize) {
		warning("PowerPacker: unpacked size %u exceeds the limit of %u bytes", unpackedSize, kMaxUnpackedSize);
		return nullptr;
	}

	const uint32 packedLen = srcLen - kHeaderSize - kTrailerSize;
	if (unpackedSize > maxUnpackedFor((uint64)packedLen * 8)) {
		warning("PowerPacker: %u packed bytes cannot hold %u unpacked bytes", packedLen, unpackedSize);
		return nullptr;
	}

	byte *out = new (std::nothrow) byte[unpackedSize ? unpackedSize : 1];
	if (!out) {
		warning("PowerPacker: cannot allocate %u bytes", unpackedSize);
		return nullptr;
	}
	if (!decrunch(src + kHeaderSize, packedLen, offsetBits, skipBits, out, unpackedSize)) {
		delete[] out;
		return nullptr;
	}
	outSize = unpackedSize;
	return out;
}

PowerPackerStream::PowerPackerStream(SeekableReadStream &stream) {
	const int64 start = stream.pos();
	const int64 total = stream.size();
	const int64 left = (start >= 0 && total >= start) ? total - start : 0;
	// Packed data is never larger than what it unpacks to by more than a few
	// bytes; raw data passed through has the same ceiling.
	if (left > (int64)kMaxUnpackedSize) {
		warning("PowerPacker: %lld bytes of input exceed the limit of %u", (long long)left, kMaxUnpackedSize);
		_failed = true;
		_data.reset(new MemoryReadStream(nullptr, 0));
		return;
	}

	std::vector<byte> input((size_t)left);
	const uint32 got = input.empty() ? 0 : stream.read(input.data(), (uint32)input.size());
	input.resize(got);

	if (!isPowerPacked(input.data(), got)) {
		_buffer.reset(new byte[got ? got : 1]);
		if (got)
			memcpy(_buffer.get(), input.data(), got);
		_data.reset(new MemoryReadStream(_buffer.get(), got));
		return;
	}

	uint32 size = 0;
	_buffer.reset(unpackBuffer(input.data(), got, size));
	_failed = !_buffer;
	_data.reset(new MemoryReadStream(_buffer.get(), size));
}

} // namespace Common
