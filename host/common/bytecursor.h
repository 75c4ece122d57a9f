#ifndef COMMON_BYTECURSOR_H
#define COMMON_BYTECURSOR_H

#include "common/endian.h"
#include "common/types.h"

#include <cstddef>
#include <cstring>

namespace Common {

/**
 * The one bounded reader for binary data already in memory (file images,
 * resources, save bodies). Every format reader walks its bytes with this
 * cursor instead of doing pointer arithmetic of its own.
 *
 * Bounds are always checked as `n <= size - pos` (pos never exceeds size), never
 * as `pos + n <= size`, which wraps when size_t is 32 bits. Values are built
 * from bytes in the byte order the name says; nothing casts a pointer to a
 * wider type, so unaligned data is fine.
 *
 * Two styles, usable together:
 *
 *  - Checked: `bool readUint16LE(uint16 &out)` and friends. On overrun they
 *    return false and leave both `out` and the position unchanged. Use them
 *    where the reader reacts to each failure (and names the record/offset).
 *
 *  - Sticky: `uint16 u16le()` and friends. On overrun they return 0, leave the
 *    position unchanged and set failed(); once failed(), every sticky read
 *    returns 0, so a whole record can be read straight through and checked
 *    once at the end.
 *
 * Both styles set failed() on overrun.
 */
class ByteCursor {
public:
	ByteCursor() {}
	ByteCursor(const byte *data, size_t size) : _data(data), _size(data ? size : 0) {}

	size_t pos() const { return _pos; }
	size_t size() const { return _size; }
	size_t remaining() const { return _size - _pos; }
	bool atEnd() const { return _pos == _size; }
	/** The whole buffer, and the byte at the current position (valid for remaining() bytes). */
	const byte *data() const { return _data; }
	const byte *current() const { return _data + _pos; }

	/** True when `n` more bytes can be read. */
	bool has(size_t n) const { return n <= _size - _pos; }

	/** Absolute move; false (nothing changes) past size(). Seeking to size() is fine. */
	bool seek(size_t pos) {
		if (pos > _size)
			return fail();
		_pos = pos;
		return true;
	}
	/** Relative move forward; false (nothing changes) past the end. */
	bool skip(size_t n) {
		if (!has(n))
			return fail();
		_pos += n;
		return true;
	}

	bool failed() const { return _failed; }
	void clearFailed() { _failed = false; }

	// --- Checked readers ---

	bool readByte(byte &out) { return readValue<1>(out, [](const byte *b) { return b[0]; }); }
	bool readSByte(int8 &out) { return readValue<1>(out, [](const byte *b) { return (int8)b[0]; }); }
	bool readUint16LE(uint16 &out) { return readValue<2>(out, READ_LE_UINT16); }
	bool readUint16BE(uint16 &out) { return readValue<2>(out, READ_BE_UINT16); }
	bool readSint16LE(int16 &out) { return readValue<2>(out, READ_LE_INT16); }
	bool readSint16BE(int16 &out) { return readValue<2>(out, READ_BE_INT16); }
	bool readUint24LE(uint32 &out) { return readValue<3>(out, READ_LE_UINT24); }
	bool readUint24BE(uint32 &out) { return readValue<3>(out, READ_BE_UINT24); }
	bool readUint32LE(uint32 &out) { return readValue<4>(out, READ_LE_UINT32); }
	bool readUint32BE(uint32 &out) { return readValue<4>(out, READ_BE_UINT32); }
	bool readSint32LE(int32 &out) { return readValue<4>(out, READ_LE_INT32); }
	bool readSint32BE(int32 &out) { return readValue<4>(out, READ_BE_INT32); }
	bool readUint64LE(uint64 &out) { return readValue<8>(out, READ_LE_UINT64); }
	bool readUint64BE(uint64 &out) { return readValue<8>(out, READ_BE_UINT64); }

	/** Copies `n` bytes to `dst`. */
	bool readBytes(void *dst, size_t n) {
		if (!has(n))
			return fail();
		if (n > 0)
			memcpy(dst, _data + _pos, n);
		_pos += n;
		return true;
	}
	/** Points `out` at the next `n` bytes without copying, and moves past them. */
	bool readSpan(const byte *&out, size_t n) {
		if (!has(n))
			return fail();
		out = _data + _pos;
		_pos += n;
		return true;
	}
	/** A cursor over the next `n` bytes (a chunk body), and moves past them. */
	bool readSub(ByteCursor &out, size_t n) {
		const byte *span;
		if (!readSpan(span, n))
			return false;
		out = ByteCursor(span, n);
		return true;
	}

	// --- Sticky readers ---

	byte u8() { return sticky<byte>(&ByteCursor::readByte); }
	int8 s8() { return sticky<int8>(&ByteCursor::readSByte); }
	uint16 u16le() { return sticky<uint16>(&ByteCursor::readUint16LE); }
	uint16 u16be() { return sticky<uint16>(&ByteCursor::readUint16BE); }
	int16 s16le() { return sticky<int16>(&ByteCursor::readSint16LE); }
	int16 s16be() { return sticky<int16>(&ByteCursor::readSint16BE); }
	uint32 u24le() { return sticky<uint32>(&ByteCursor::readUint24LE); }
	uint32 u24be() { return sticky<uint32>(&ByteCursor::readUint24BE); }
	uint32 u32le() { return sticky<uint32>(&ByteCursor::readUint32LE); }
	uint32 u32be() { return sticky<uint32>(&ByteCursor::readUint32BE); }
	int32 s32le() { return sticky<int32>(&ByteCursor::readSint32LE); }
	int32 s32be() { return sticky<int32>(&ByteCursor::readSint32BE); }
	uint64 u64le() { return sticky<uint64>(&ByteCursor::readUint64LE); }
	uint64 u64be() { return sticky<uint64>(&ByteCursor::readUint64BE); }

	/** Copies `n` bytes to `dst`; on overrun (or once failed) fills `dst` with zeros instead. */
	void bytes(void *dst, size_t n) {
		if (_failed || !readBytes(dst, n)) {
			if (n > 0)
				memset(dst, 0, n);
		}
	}

private:
	bool fail() {
		_failed = true;
		return false;
	}

	template<size_t N, typename T, typename Decode>
	bool readValue(T &out, Decode decode) {
		if (!has(N))
			return fail();
		out = (T)decode(_data + _pos);
		_pos += N;
		return true;
	}

	template<typename T>
	T sticky(bool (ByteCursor::*reader)(T &)) {
		T value = 0;
		if (_failed)
			return 0;
		(this->*reader)(value);
		return value;
	}

	const byte *_data = nullptr;
	size_t _size = 0;
	size_t _pos = 0;
	bool _failed = false;
};

} // namespace Common

#endif
