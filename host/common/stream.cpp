/*
 * Holds the out-of-line stream helpers: the seek-target check shared by seekable streams, float
 * conversion by bit reinterpretation, copying from one stream into another, and line reading. All
 * of them are built on read, write and the fixed-width integer helpers.
 */
#include "common/stream.h"

#include "common/memstream.h"
#include "common/str.h"

#include <bit>
#include <cstdlib>
#include <string>

namespace Common {

// With size 100 and current 40, seek(-50, SEEK_CUR) asks for -10 and gives -1, while seek(60,
// SEEK_CUR) gives exactly 100, which is allowed.
int64 resolveSeekTarget(int64 offset, int whence, int64 current, int64 size) {
	int64 base;
	switch (whence) {
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = current;
		break;
	case SEEK_END:
		base = size;
		break;
	default:
		return -1;
	}
	// Compare before adding so that huge offsets cannot overflow.
	if (offset < -base || offset > size - base)
		return -1;
	return base + offset;
}

// bit_cast keeps the float's bit pattern exactly, NaN payloads included.
void WriteStream::writeFloatLE(float value) {
	writeUint32LE(std::bit_cast<uint32>(value));
}

void WriteStream::writeFloatBE(float value) {
	writeUint32BE(std::bit_cast<uint32>(value));
}

void WriteStream::writeString(const String &str) {
	write(str.c_str(), str.size());
}

uint32 WriteStream::writeStream(SeekableReadStream *stream) {
	byte buf[4096];
	uint32 total = 0;
	for (;;) {
		uint32 got = stream->read(buf, sizeof(buf));
		if (got == 0)
			break;
		uint32 put = write(buf, got);
		total += put;
		// A full chunk may mean more data follows; a short read means the source is drained, and a
		// short write means the sink failed. The result counts bytes written, not bytes read.
		if (put < got || got < sizeof(buf))
			break;
	}
	return total;
}

float ReadStream::readFloatLE() {
	return std::bit_cast<float>(readUint32LE());
}

float ReadStream::readFloatBE() {
	return std::bit_cast<float>(readUint32BE());
}

SeekableReadStream *ReadStream::readStream(uint32 dataSize) {
	// The size may come from damaged data: grow with what actually arrives
	// instead of allocating the requested size up front.
	MemoryWriteStreamDynamic buffer(DisposeAfterUse::YES);
	byte chunk[4096];
	uint32 left = dataSize;
	while (left > 0) {
		uint32 want = left < sizeof(chunk) ? left : (uint32)sizeof(chunk);
		uint32 got = read(chunk, want);
		// Bytes from a short read are kept, so truncated data still yields a partial stream.
		buffer.write(chunk, got);
		left -= got;
		if (got < want)
			break;
	}
	return buffer.createReadStream();
}

String SeekableReadStream::readLine() {
	std::string line;
	byte c;
	// Reading one byte at a time leaves the position just after the LF. "ab\r\n" gives "ab", while
	// a final "ab\r" with no LF keeps its CR.
	while (read(&c, 1) == 1) {
		if (c == '\n') {
			if (!line.empty() && line.back() == '\r')
				line.pop_back();
			return String(std::move(line));
		}
		line.push_back((char)c);
	}
	return String(std::move(line));
}

} // namespace Common
