#ifndef TESTS_VELMORA_VELMORA_FIXTURES_H
#define TESTS_VELMORA_VELMORA_FIXTURES_H

// Builders of small synthetic game files for the velmora tests, fuzz seeds
// and benchmarks: chunk archives, the RESOURCE.000 header, and a temporary
// game folder that Common::File finds through SearchMan.

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Common {
class FSDirectory;
} // namespace Common

namespace TestSupport {
class TempDir;
} // namespace TestSupport

namespace VelmoraFixtures {

using Bytes = std::vector<byte>;

void putUint8(Bytes &out, uint8 value);
void putUint16LE(Bytes &out, uint16 value);
void putUint32LE(Bytes &out, uint32 value);
void putBytes(Bytes &out, const Bytes &more);
/** Overwrites bytes at `at`, which must already lie inside `out`. */
void setUint16LE(Bytes &out, size_t at, uint16 value);
void setUint32LE(Bytes &out, size_t at, uint32 value);
/** `count` bytes of `value`. */
Bytes filled(size_t count, byte value);
/** count bytes 0, 1, 2, ... (mod 256) starting at `first`: easy to tell apart. */
Bytes sequence(size_t count, byte first = 0);
Common::Array<byte> toArray(const Bytes &bytes);

/**
 * A chunk archive file: `entryCount` uint32 offsets, `entryCount` uint32
 * sizes, then the chunk payloads back to back in chunk order. A chunk without
 * payload (or an empty one) gets size 0 and the offset where it would begin.
 * rawEntry() overwrites one table entry after the layout, for damaged tables.
 */
class ChunkArchiveBuilder {
public:
	explicit ChunkArchiveBuilder(uint32 entryCount = 40) : _entryCount(entryCount) {}

	ChunkArchiveBuilder &chunk(uint32 index, const Bytes &payload);
	ChunkArchiveBuilder &rawEntry(uint32 index, uint32 offset, uint32 size);
	/** Bytes written between the table and the first payload. */
	ChunkArchiveBuilder &gap(uint32 bytes);
	Bytes build() const;
	/** Where chunk `index` begins in build()'s output. */
	uint32 offsetOf(uint32 index) const;

private:
	uint32 _entryCount;
	uint32 _gap = 0;
	std::map<uint32, Bytes> _chunks;
	std::map<uint32, std::pair<uint32, uint32>> _raw;
};

/** Chunk i = chunks[i]; 40 entries unless stated. */
Bytes buildChunkArchive(const std::vector<Bytes> &chunks, uint32 entryCount = 40);

/**
 * RESOURCE.000: leading byte, 100 uint32 offsets (file bytes 1..400), 100
 * uint32 sizes (401..800), then the entries' bodies back to back in entry
 * order from byte 801. Entries without payload are size 0 at the offset where
 * they would begin. rawEntry() overwrites one entry's two words.
 */
class Resource000Builder {
public:
	Resource000Builder &entry(uint32 index, const Bytes &payload);
	Resource000Builder &rawEntry(uint32 index, uint32 offset, uint32 size);
	Resource000Builder &leadingByte(byte value);
	Bytes build() const;
	uint32 offsetOf(uint32 index) const;

private:
	byte _leading = 0;
	std::map<uint32, Bytes> _entries;
	std::map<uint32, std::pair<uint32, uint32>> _raw;
};

Bytes buildResource000(const std::map<uint32, Bytes> &entries);

/**
 * A temporary folder registered in SearchMan (at a high priority, so its
 * files win) for the object's lifetime: Common::File::open("NAME") finds what
 * write() put there. Names match ignoring case.
 */
class GameFolder {
public:
	GameFolder();
	~GameFolder();
	GameFolder(const GameFolder &) = delete;
	GameFolder &operator=(const GameFolder &) = delete;

	std::filesystem::path write(const std::string &name, const Bytes &contents);
	std::filesystem::path write(const std::string &name, const std::string &contents);
	void remove(const std::string &name);
	const std::filesystem::path &path() const;
	const Common::String &searchName() const { return _searchName; }

private:
	std::unique_ptr<TestSupport::TempDir> _dir;
	Common::String _searchName;
	Common::FSDirectory *_archive = nullptr;  // owned by SearchMan
};

} // namespace VelmoraFixtures

#endif
