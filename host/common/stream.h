#ifndef COMMON_STREAM_H
#define COMMON_STREAM_H

#include "common/endian.h"
#include "common/types.h"

#include <cstdio> // SEEK_SET, SEEK_CUR, SEEK_END

namespace Common {

class String;
class SeekableReadStream;

/** Error state shared by read and write streams. */
class Stream {
public:
	virtual ~Stream() {}

	/** True after an I/O error (not after merely reaching the end). */
	virtual bool err() const { return false; }
	virtual void clearErr() {}
};

/** A sink of bytes. Multi-byte values are written in the byte order the name says. */
class WriteStream : public Stream {
public:
	/** Returns the number of bytes written; fewer than asked means an error. */
	virtual uint32 write(const void *dataPtr, uint32 dataSize) = 0;
	/** Pushes buffered bytes to their destination; false on failure. */
	virtual bool flush() { return true; }
	/** Called before the stream is closed; flushes by default. */
	virtual void finalize() { flush(); }
	virtual int64 pos() const = 0;

	void writeByte(byte value) { write(&value, 1); }
	void writeSByte(int8 value) { writeByte((byte)value); }

	void writeUint16LE(uint16 value) {
		byte b[2];
		WRITE_LE_UINT16(b, value);
		write(b, 2);
	}
	void writeUint16BE(uint16 value) {
		byte b[2];
		WRITE_BE_UINT16(b, value);
		write(b, 2);
	}
	void writeUint24LE(uint32 value) {
		byte b[3] = {(byte)value, (byte)(value >> 8), (byte)(value >> 16)};
		write(b, 3);
	}
	void writeUint24BE(uint32 value) {
		byte b[3] = {(byte)(value >> 16), (byte)(value >> 8), (byte)value};
		write(b, 3);
	}
	void writeUint32LE(uint32 value) {
		byte b[4];
		WRITE_LE_UINT32(b, value);
		write(b, 4);
	}
	void writeUint32BE(uint32 value) {
		byte b[4];
		WRITE_BE_UINT32(b, value);
		write(b, 4);
	}
	void writeUint64LE(uint64 value) {
		writeUint32LE((uint32)value);
		writeUint32LE((uint32)(value >> 32));
	}
	void writeUint64BE(uint64 value) {
		writeUint32BE((uint32)(value >> 32));
		writeUint32BE((uint32)value);
	}
	void writeSint16LE(int16 value) { writeUint16LE((uint16)value); }
	void writeSint16BE(int16 value) { writeUint16BE((uint16)value); }
	void writeSint32LE(int32 value) { writeUint32LE((uint32)value); }
	void writeSint32BE(int32 value) { writeUint32BE((uint32)value); }
	void writeSint64LE(int64 value) { writeUint64LE((uint64)value); }
	void writeSint64BE(int64 value) { writeUint64BE((uint64)value); }
	void writeFloatLE(float value);
	void writeFloatBE(float value);

	/** The string's bytes, without a terminator. */
	void writeString(const String &str);
	/** Copies everything left in `stream`; returns the bytes copied. */
	uint32 writeStream(SeekableReadStream *stream);
};

/** A sink that can move its write position (component savers patch headers). */
class SeekableWriteStream : public WriteStream {
public:
	/** Same rules as SeekableReadStream::seek. */
	virtual bool seek(int64 offset, int whence = SEEK_SET) = 0;
	virtual int64 size() const = 0;
};

/**
 * A source of bytes.
 *
 * The end-of-stream rule that every implementation keeps: eos() becomes true
 * only when a read asked for more bytes than were left. Standing exactly at the
 * end after reading everything is NOT eos (a save body that ends exactly at
 * the end of its file must load). Missing bytes of a short read count as 0.
 */
class ReadStream : public Stream {
public:
	/** True once a read ran short; cleared by a successful seek. */
	virtual bool eos() const = 0;
	/** Returns the number of bytes read; a short count sets eos(). */
	virtual uint32 read(void *dataPtr, uint32 dataSize) = 0;

	byte readByte() {
		byte b = 0;
		read(&b, 1);
		return b;
	}
	int8 readSByte() { return (int8)readByte(); }

	uint16 readUint16LE() {
		byte b[2] = {0, 0};
		read(b, 2);
		return READ_LE_UINT16(b);
	}
	uint16 readUint16BE() {
		byte b[2] = {0, 0};
		read(b, 2);
		return READ_BE_UINT16(b);
	}
	uint32 readUint24LE() {
		byte b[3] = {0, 0, 0};
		read(b, 3);
		return READ_LE_UINT24(b);
	}
	uint32 readUint24BE() {
		byte b[3] = {0, 0, 0};
		read(b, 3);
		return READ_BE_UINT24(b);
	}
	uint32 readUint32LE() {
		byte b[4] = {0, 0, 0, 0};
		read(b, 4);
		return READ_LE_UINT32(b);
	}
	uint32 readUint32BE() {
		byte b[4] = {0, 0, 0, 0};
		read(b, 4);
		return READ_BE_UINT32(b);
	}
	uint64 readUint64LE() {
		byte b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
		read(b, 8);
		return READ_LE_UINT64(b);
	}
	uint64 readUint64BE() {
		byte b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
		read(b, 8);
		return READ_BE_UINT64(b);
	}
	int16 readSint16LE() { return (int16)readUint16LE(); }
	int16 readSint16BE() { return (int16)readUint16BE(); }
	int32 readSint32LE() { return (int32)readUint32LE(); }
	int32 readSint32BE() { return (int32)readUint32BE(); }
	int64 readSint64LE() { return (int64)readUint64LE(); }
	int64 readSint64BE() { return (int64)readUint64BE(); }
	float readFloatLE();
	float readFloatBE();

	/**
	 * Reads up to `dataSize` bytes into a new, owning MemoryReadStream. A short
	 * read gives a shorter stream (and sets eos() here).
	 */
	SeekableReadStream *readStream(uint32 dataSize);
};

/** A source with a position and a known size. */
class SeekableReadStream : public ReadStream {
public:
	virtual int64 pos() const = 0;
	virtual int64 size() const = 0;

	/**
	 * Moves the read position. A target before 0 or past size() fails,
	 * returning false and leaving the position as it was; a target of exactly
	 * size() is fine. A successful seek clears eos().
	 */
	virtual bool seek(int64 offset, int whence = SEEK_SET) = 0;
	/** Moves forward by `offset` bytes; false (position unchanged) past the end. */
	virtual bool skip(uint32 offset) { return seek(offset, SEEK_CUR); }

	/**
	 * One line of text: reads through the next LF and returns the bytes before
	 * it, minus a CR right before the LF. A last line without a line end is
	 * returned as it is (and eos() is then set).
	 */
	virtual String readLine();
};

/**
 * The absolute position a seek(offset, whence) asks for, or -1 when it lies
 * outside [0, size] (or `whence` is unknown). Shared by every seekable stream.
 */
int64 resolveSeekTarget(int64 offset, int whence, int64 current, int64 size);

} // namespace Common

#endif
