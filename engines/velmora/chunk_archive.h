#ifndef VELMORA_CHUNK_ARCHIVE_H
#define VELMORA_CHUNK_ARCHIVE_H

#include "common/array.h"
#include "common/file.h"
#include "common/path.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

/**
 * Little-endian reads at a byte offset of a chunk held in memory. Offsets come
 * from game data, so a read that would pass the end (or whose offset is
 * already past it) gives 0 instead of touching memory it does not own.
 */
uint16 readUint16LE(const Common::Array<byte> &data, uint32 offset);
int16 readSint16LE(const Common::Array<byte> &data, uint32 offset);
uint32 readUint32LE(const Common::Array<byte> &data, uint32 offset);

/**
 * True when `size` bytes from `offset` lie inside a block of `total` bytes.
 * The test never adds the two values, so huge offsets cannot wrap past it.
 */
inline bool rangeFits(uint64 offset, uint64 size, uint64 total) {
	return offset <= total && size <= total - offset;
}

/**
 * The chunk table at the start of a chunk archive: `count` uint32 offsets,
 * then `count` uint32 sizes. The table is not compared with the file when it
 * is loaded; every read tests the one chunk it touches.
 */
struct ResourceChunkTable {
	static const uint32 kMaxEntries = 50;

	uint32 offsets[kMaxEntries] = {};
	uint32 sizes[kMaxEntries] = {};
	uint32 count = 0;

	void clear();
	/** Reads `entryCount` offsets and sizes from the start of `stream`; false (count 0) on any failure. */
	bool load(Common::SeekableReadStream &stream, uint32 entryCount);
	/** Listed: below `count` with a non-zero size. */
	bool isValidChunk(uint32 chunk) const;
	/** Listed and lying completely inside a file of `fileSize` bytes. */
	bool isChunkInFile(uint32 chunk, int64 fileSize) const;
};

/**
 * The header of the first game's RESOURCE.000: one unused byte, 100 uint32
 * offsets, 100 uint32 sizes. Its readers live with their owners (font, audio
 * players, scene tables, panel art); each opens the file itself and checks
 * the entries it uses against the file size.
 */
struct Resource000ChunkTables {
	static const char *const kFileName;     ///< "RESOURCE.000"
	static const uint32 kEntryCount = 100;
	static const uint32 kOffsetTablePos = 1;
	static const uint32 kSizeTablePos = 401;
	static const uint32 kTableBytes = 400;
	/** The whole-table readers want a file of at least this many bytes. */
	static const uint32 kHeaderSize = 801;

	uint32 offsets[kEntryCount] = {};
	uint32 sizes[kEntryCount] = {};

	void clear();
	/** Reads both tables; false (tables cleared) when the stream is 800 bytes or shorter or a read is short. */
	bool load(Common::SeekableReadStream &stream);
	/** Entry `entry` is below 100 and lies completely inside a file of `fileSize` bytes. */
	bool isEntryInFile(uint32 entry, int64 fileSize) const;

	/**
	 * The two tables as raw 400-byte arrays (the form the scene tables keep):
	 * both arrays become 400 bytes; false on a stream of 800 bytes or fewer
	 * or a short read.
	 */
	static bool readRawTables(Common::SeekableReadStream &stream, Common::Array<byte> &offsetBytes,
	                          Common::Array<byte> &sizeBytes);
	/**
	 * One entry's offset and size words read straight from the file (at
	 * 1 + 4e and 401 + 4e); false when e >= 100, the stream is shorter than
	 * 4e + 405 bytes or a read fails.
	 */
	static bool readEntry(Common::SeekableReadStream &stream, uint32 entry, uint32 &offset, uint32 &size);
};

/**
 * A new stream over exactly one chunk of a 40-entry archive, or null when the
 * file, its table or the chunk is missing or the chunk passes the end of the
 * file. The stream owns the file; the caller deletes the stream.
 */
Common::SeekableReadStream *createResourceChunkReadStream(const Common::Path &path, uint32 chunk);

/**
 * An open chunk archive. The file stays open for the archive's whole life so
 * that a scene can read chunks at any time. Members are public: scenes read
 * the table directly.
 */
class ChunkArchive {
public:
	Common::File file;
	Common::Path path;
	ResourceChunkTable table;
	bool isOpen = false;

	ChunkArchive() {}
	~ChunkArchive();
	ChunkArchive(const ChunkArchive &) = delete;
	ChunkArchive &operator=(const ChunkArchive &) = delete;

	/** Opens `path` with an `entryCount`-entry table (1..50); a failure leaves the archive closed and the table empty. */
	bool open(const Common::Path &archivePath, uint32 entryCount);
	void close();

	/** sizes[chunk] below `count`, else 0. */
	uint32 chunkSize(uint32 chunk) const;
	/**
	 * Sum of the sizes of chunks first..last (clipped to the table), counting
	 * only chunks that lie inside the file; summed wide and saturated, so a
	 * damaged table cannot ask for more than the file can hold per chunk.
	 */
	uint32 totalChunkSize(uint32 first, uint32 last) const;
	/** The per-chunk test every read starts with: open, listed and inside the file. */
	bool isChunkReadable(uint32 chunk) const;

	/** Reads the whole chunk to `dest`; silent false on any failure. */
	bool readChunkBytes(uint32 chunk, byte *dest, uint32 capacity);
	/** Reads the chunk into `dest` at `byteOffset`; never resizes `dest`. */
	bool readChunkTo(uint32 chunk, Common::Array<byte> &dest, uint32 byteOffset);
	/** Makes `dest` exactly as long as the chunk and reads it. */
	bool readVariableChunk(uint32 chunk, Common::Array<byte> &dest);
	/**
	 * Reads a chunk of at most `limit` bytes into a zero-filled destination of
	 * `capacity` bytes; `limit` itself must fit the destination. `label` names
	 * the destination in the warning.
	 */
	bool readFixedChunk(uint32 chunk, byte *dest, uint32 capacity, uint32 limit, const char *label);
	/** Destination = the surface's pixels, capacity = height x pitch. */
	bool readFixedChunk(uint32 chunk, Graphics::ManagedSurface &dest, uint32 limit, const char *label);
	/** Destination = the array's storage, capacity = its size. */
	bool readFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 limit, const char *label);

	/** The path as text with '/' separators, as the messages show it. */
	Common::String pathText() const;
};

} // namespace Velmora

#endif
