#include "video/avi_decoder.h"

#include "common/bytecursor.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <vector>

namespace Video {

namespace {

constexpr uint32 fourCC(const char (&tag)[5]) {
	return (uint32)(byte)tag[0] | (uint32)(byte)tag[1] << 8 | (uint32)(byte)tag[2] << 16 | (uint32)(byte)tag[3] << 24;
}

/** Reads a chunk header (tag, size) at the stream's position. */
bool readChunkHeader(Common::SeekableReadStream &stream, uint32 &tag, uint32 &size) {
	byte header[8];
	if (stream.read(header, 8) != 8)
		return false;
	tag = READ_LE_UINT32(header);
	size = READ_LE_UINT32(header + 4);
	return true;
}

/**
 * Each entry of the legacy index ("idx1", 16 bytes: tag, flags, offset,
 * size) must point inside the movie list. Offsets count from the "movi" tag
 * in most files and from the file's start in a few: the first entry's tag
 * tells which.
 */
bool checkIndex(Common::SeekableReadStream &stream, uint32 indexSize, int64 moviTag, int64 moviEnd) {
	std::vector<byte> index(indexSize);
	if (stream.read(index.data(), indexSize) != indexSize)
		return false;
	Common::ByteCursor cursor(index.data(), index.size());
	int64 base = moviTag;
	for (size_t n = 0; cursor.has(16); n++) {
		uint32 tag = 0, flags = 0, offset = 0, size = 0;
		cursor.readUint32LE(tag);
		cursor.readUint32LE(flags);
		cursor.readUint32LE(offset);
		cursor.readUint32LE(size);
		if (n == 0) {
			byte found[4] = {};
			if (!stream.seek(moviTag + offset) || stream.read(found, 4) != 4 || READ_LE_UINT32(found) != tag)
				base = 0;
		}
		if (base + offset < moviTag || (int64)size > moviEnd - (base + offset + 8)) {
			warning("AVI film: index entry %u points past the movie data (offset %u, size %u)", (uint)n, offset, size);
			return false;
		}
	}
	return true;
}

} // namespace

bool AVIDecoder::checkContainer(Common::SeekableReadStream &stream) const {
	const int64 fileSize = stream.size();
	uint32 tag = 0, riffSize = 0;
	byte form[4] = {};
	if (!readChunkHeader(stream, tag, riffSize) || stream.read(form, 4) != 4 || tag != fourCC("RIFF") ||
	    READ_LE_UINT32(form) != fourCC("AVI ")) {
		warning("AVI film: not an AVI file");
		return false;
	}
	if ((int64)riffSize > fileSize - 8 || riffSize < 4) {
		warning("AVI film: truncated (%u bytes stated, %lld present)", riffSize + 8, (long long)fileSize);
		return false;
	}
	const int64 riffEnd = 8 + (int64)riffSize;
	bool headers = false;
	int64 moviTag = -1, moviEnd = -1;
	for (int64 pos = 12; pos + 8 <= riffEnd;) {
		uint32 size = 0;
		if (!stream.seek(pos) || !readChunkHeader(stream, tag, size))
			return false;
		if ((int64)size > riffEnd - pos - 8) {
			warning("AVI film: chunk at offset %lld runs past the end", (long long)pos);
			return false;
		}
		if (tag == fourCC("LIST") && size >= 4) {
			byte type[4];
			if (stream.read(type, 4) != 4)
				return false;
			if (READ_LE_UINT32(type) == fourCC("hdrl"))
				headers = true;
			else if (READ_LE_UINT32(type) == fourCC("movi") && moviTag < 0) {
				moviTag = pos + 8;
				moviEnd = pos + 8 + size;
			}
		} else if (tag == fourCC("idx1") && moviTag >= 0 && !checkIndex(stream, size, moviTag, moviEnd)) {
			return false;
		}
		pos += 8 + (int64)size + (size & 1);
	}
	if (!headers || moviTag < 0) {
		warning("AVI film: no %s", headers ? "movie data" : "headers");
		return false;
	}
	return true;
}

} // namespace Video
