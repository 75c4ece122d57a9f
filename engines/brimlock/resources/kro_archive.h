#ifndef BRIMLOCK_RESOURCES_KRO_ARCHIVE_H
#define BRIMLOCK_RESOURCES_KRO_ARCHIVE_H

#include "common/array.h"
#include "common/str.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Brimlock {

struct KroArchiveEntry {
	uint32 unpackedSize = 0;
	uint32 packedSize = 0;
	uint32 offset = 0;
	/** 0 stored, 4 raw deflate. */
	uint32 compressionType = 0;
};

struct PakDirectoryEntry {
	Common::String pakName;
	uint32 baseIndex = 0;
};

/** A row of a built-in pak directory; a null name ends the table. */
struct _PakDirectoryEntry {
	const char *pakName;
	int32 baseIndex;
};

/** The running XOR's seed for a language directory block that does not show its own. */
extern const byte kPakDirectorySeed;

/**
 * The seed that makes `data` a whole directory block (a row count, then exactly
 * that many rows), found from the block's length; `fallback` when its first
 * bytes cannot be such a count.
 */
byte findPakDirectorySeed(const byte *data, uint32 size, byte fallback);

/** Replaces every byte of `data` by the running XOR of it with the previous plain byte. */
void descramblePakDirectory(byte *data, uint32 size, byte seed = kPakDirectorySeed);

/**
 * One ".KRO" archive: a table of numbered entries, stored or deflated, and the
 * pak directory that names groups of them. Every damaged count, offset or size
 * is fatal; nothing is read outside the file.
 */
class KroArchive {
public:
	KroArchive();
	~KroArchive();
	KroArchive(const KroArchive &) = delete;
	KroArchive &operator=(const KroArchive &) = delete;

	void open(const char *filename);
	/** Opens an archive held in `stream`, which the archive then owns. */
	void open(Common::SeekableReadStream *stream, const char *name);
	/** The unpacked bytes of entry `index` in a new buffer the caller frees with free(). */
	byte *load(uint index);
	uint32 getSize(uint index) const;
	uint getEntryCount() const { return _entries.size(); }

	void loadDirectory(const _PakDirectoryEntry *table);
	void loadDirectory(const char *filename, uint offset, bool encrypted);
	/** Reads a directory from a stream: length-prefixed and scrambled, or a plain row table. */
	void loadDirectory(Common::SeekableReadStream &stream, const char *filename, uint offset, bool encrypted);
	uint32 getPakBaseIndex(const Common::String &pakName) const;
	const Common::Array<PakDirectoryEntry> &getDirectory() const { return _directory; }

	void setResourceTypes(const int16 *types) { _resourceTypes = types; }
	bool hasResourceType(int16 type) const;

private:
	Common::SeekableReadStream *_file = nullptr;
	Common::String _filename;
	Common::Array<KroArchiveEntry> _entries;
	Common::Array<PakDirectoryEntry> _directory;
	const int16 *_resourceTypes = nullptr;

	void readEntries();
	const KroArchiveEntry &entry(uint index) const;
	void readDirectoryRows(const byte *rows, uint32 size, const char *filename);
};

} // namespace Brimlock

#endif
