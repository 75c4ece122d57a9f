/*
 * Reads one ".KRO" archive and the pak directory that names groups of its entries. open() reads
 * the entry table from the stream it takes over. load() bounds-checks an entry against the file,
 * then copies it or inflates it into a malloc'd buffer. The directory is filled either from a
 * built-in table or from a row block; an encrypted block is first descrambled with a running XOR
 * whose seed findPakDirectorySeed works out from the block's own length. hasResourceType answers
 * from the -1-terminated type list set by the owner, so callers can choose an archive by resource
 * type.
 */
#include "resources/kro_archive.h"

#include "common/compression/inflate.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Brimlock {

// The seed used when a directory block does not show its own (see findPakDirectorySeed).
const byte kPakDirectorySeed = 0xA5;

namespace {

// The header is two little-endian words; only the second, the entry count, is used.
const uint32 kHeaderSize = 8;
// Each entry record is five little-endian words: unpacked size, packed size, an ignored word, data
// offset and compression type.
const uint32 kEntryRecordSize = 20;
// A directory row is an 8-byte pak name, padded with zero bytes, followed by a 4-byte base index.
const uint32 kDirectoryRowSize = 12;
const uint32 kPakNameSize = 8;
const uint32 kCompressionStored = 0;
const uint32 kCompressionDeflate = 4;
// Deflate cannot expand data by more than this factor (plus a few bytes).
const uint64 kMaxDeflateRatio = 1032;

} // namespace

// Descrambling gives plain[0] = seed ^ data[0] and plain[i] = plain[i-1] ^ data[i], so plain bytes
// 1..3 do not depend on the seed. Example: size 28 implies count 2, so the plain count bytes must
// be 02 00 00 00; this holds only when data[1..3] are 02 00 00. With data[0] = 0x57 the seed is
// 0x57 ^ 0x02 = 0x55. A length that is not 4 plus whole rows, or any mismatch, gives the fallback.
byte findPakDirectorySeed(const byte *data, uint32 size, byte fallback) {
	// The block is the row count and its rows: the count its length implies gives
	// the first plain byte, and the three after it must then spell the rest of it.
	if (size < 4 || (size - 4) % kDirectoryRowSize)
		return fallback;
	const uint32 count = (size - 4) / kDirectoryRowSize;
	byte plain = (byte)count;
	for (int i = 1; i < 4; i++) {
		plain ^= data[i];
		if (plain != (byte)(count >> (8 * i)))
			return fallback;
	}
	return (byte)(data[0] ^ (byte)count);
}

// Works in place from the front, reading each byte before overwriting it. Each output byte is the
// seed XORed with every input byte up to and including it.
void descramblePakDirectory(byte *data, uint32 size, byte seed) {
	byte key = seed;
	for (uint32 i = 0; i < size; i++) {
		key ^= data[i];
		data[i] = key;
	}
}

KroArchive::KroArchive() {}

KroArchive::~KroArchive() {
	delete _file;
}

// The File is handed to the stream overload, which owns it from then on; the destructor deletes
// it.
void KroArchive::open(const char *filename) {
	Common::File *file = new Common::File();
	if (!file->open(Common::Path(filename))) {
		delete file;
		error("KroArchive::open() Could not open %s", filename);
	}
	open(file, filename);
}

void KroArchive::open(Common::SeekableReadStream *stream, const char *name) {
	// Reopening replaces the old stream and clears the entry table, but rows already loaded into
	// _directory stay.
	delete _file;
	_file = stream;
	_filename = name;
	_entries.clear();
	readEntries();
}

void KroArchive::readEntries() {
	const int64 fileSize = _file->size();
	_file->seek(0);
	_file->readUint32LE();
	const uint32 count = _file->readUint32LE();
	// A file shorter than 8 bytes stops here, before fileSize - kHeaderSize can be used.
	if (_file->eos() || _file->err())
		error("KroArchive::open() %s is too short for its header", _filename.c_str());
	// The count may not exceed the records the file could hold. Example: a 108-byte file has room
	// for (108 - 8) / 20 = 5 entries, so a count of 6 is fatal.
	const uint64 room = (uint64)(fileSize - kHeaderSize) / kEntryRecordSize;
	if (count > room)
		error("KroArchive::open() %s declares %u entries but holds room for %u", _filename.c_str(), count, (uint)room);
	_entries.reserve(count);
	for (uint32 i = 0; i < count; i++) {
		KroArchiveEntry entry;
		entry.unpackedSize = _file->readUint32LE();
		entry.packedSize = _file->readUint32LE();
		_file->readUint32LE();
		entry.offset = _file->readUint32LE();
		entry.compressionType = _file->readUint32LE();
		_entries.push_back(entry);
	}
}

const KroArchiveEntry &KroArchive::entry(uint index) const {
	if (index >= _entries.size())
		error("KroArchive::load(%d) Entry index outside the %u entries of %s", index, (uint)_entries.size(), _filename.c_str());
	return _entries[index];
}

uint32 KroArchive::getSize(uint index) const {
	return entry(index).unpackedSize;
}

byte *KroArchive::load(uint index) {
	const KroArchiveEntry &e = entry(index);
	debug(1, "KroArchive::load(%08X)", index);
	const uint64 fileSize = (uint64)_file->size();
	if (e.compressionType != kCompressionStored && e.compressionType != kCompressionDeflate)
		error("KroArchive::load(%d) Unknown compression type %d", index, e.compressionType);
	// A stored entry occupies its unpacked size in the file; a deflated one occupies its packed
	// size.
	const uint32 stored = e.compressionType == kCompressionStored ? e.unpackedSize : e.packedSize;
	// The sum is done in 64 bits so that offset plus size cannot wrap past the 32-bit range.
	if ((uint64)e.offset + stored > fileSize)
		error("KroArchive::load(%d) Entry data lies past the end of %s", index, _filename.c_str());
	// This refuses sizes that no deflate stream of packedSize bytes could produce before any
	// buffer is allocated. Example: 10 packed bytes allow at most 10 * 1032 + 64 = 10384 unpacked
	// bytes.
	if (e.compressionType == kCompressionDeflate && e.unpackedSize > (uint64)e.packedSize * kMaxDeflateRatio + 64)
		error("KroArchive::load(%d) Error decompressing type %d", index, e.compressionType);

	// At least one byte is allocated, so an empty entry still returns a non-null buffer the caller
	// can free(). The unique_ptr pairs malloc with free, matching what the caller is told to use.
	std::unique_ptr<byte, decltype(&free)> buffer((byte *)malloc(e.unpackedSize ? e.unpackedSize : 1), &free);
	_file->seek(e.offset);
	if (e.compressionType == kCompressionStored) {
		if (_file->read(buffer.get(), e.unpackedSize) != e.unpackedSize)
			error("KroArchive::load(%d) Entry data of %s reads short", index, _filename.c_str());
		return buffer.release();
	}
	std::unique_ptr<byte[]> packed(new byte[e.packedSize ? e.packedSize : 1]);
	// A short read of the packed bytes and a failed inflate are reported as the same error.
	if (_file->read(packed.get(), e.packedSize) != e.packedSize ||
	    !Common::inflateZlibHeaderless(buffer.get(), e.unpackedSize, packed.get(), e.packedSize))
		error("KroArchive::load(%d) Error decompressing type %d", index, e.compressionType);
	return buffer.release();
}

void KroArchive::loadDirectory(const _PakDirectoryEntry *table) {
	// Copies rows until the null pakName that ends the table; the int32 base index is stored
	// unsigned.
	for (; table->pakName; table++) {
		PakDirectoryEntry row;
		row.pakName = table->pakName;
		row.baseIndex = (uint32)table->baseIndex;
		_directory.push_back(row);
	}
}

void KroArchive::loadDirectory(const char *filename, uint offset, bool encrypted) {
	debug(0, "%s", filename);
	Common::File file;
	if (!file.open(Common::Path(filename)))
		error("PakDirectory::load() Could not open %s", filename);
	loadDirectory(file, filename, offset, encrypted);
}

// Encrypted: a 4-byte length at `offset`, then that many scrambled bytes. Plain: the whole stream,
// from its start, is the row block and `offset` is ignored.
void KroArchive::loadDirectory(Common::SeekableReadStream &stream, const char *filename, uint offset, bool encrypted) {
	const int64 streamSize = stream.size();
	uint32 size;
	if (encrypted) {
		debug(0, "Directory from encrypted data");
		stream.seek(offset);
		size = stream.readUint32LE();
		debug(0, "dirDataSize = %d", size);
		// The declared length must fit in what is left of the stream after the length word.
		if (stream.eos() || (int64)size > streamSize - stream.pos())
			error("PakDirectory::load() %s is shorter than its directory block", filename);
	} else {
		debug(0, "Directory from non-encrypted data");
		stream.seek(0);
		size = (uint32)streamSize;
	}
	Common::Array<byte> block(size);
	if (size && stream.read(block.data(), size) != size)
		error("PakDirectory::load() %s is shorter than its directory block", filename);
	if (encrypted)
		descramblePakDirectory(block.data(), size, findPakDirectorySeed(block.data(), size, kPakDirectorySeed));
	readDirectoryRows(block.data(), size, filename);
}

// Fatal unless the block holds its 4-byte count and at least count rows. The eos test comes first,
// so a block under 4 bytes never reaches the size - 4 subtraction.
void KroArchive::readDirectoryRows(const byte *rows, uint32 size, const char *filename) {
	Common::MemoryReadStream stream(rows, size);
	const uint32 count = stream.readUint32LE();
	if (stream.eos() || count > (size - 4) / kDirectoryRowSize)
		error("PakDirectory::load() %s is shorter than its %u directory rows", filename, count);
	// Rows are appended after any already loaded; getPakBaseIndex returns the first row with a
	// matching name.
	_directory.reserve(_directory.size() + count);
	for (uint32 i = 0; i < count; i++) {
		char name[kPakNameSize + 1] = {};
		stream.read(name, kPakNameSize);
		PakDirectoryEntry row;
		// strnlen drops the zero padding; a full 8-character name has no terminator in the file,
		// and the extra zeroed byte of `name` supplies one.
		row.pakName = Common::String(name, strnlen(name, kPakNameSize));
		row.baseIndex = stream.readUint32LE();
		debug(0, "{\"%s\", %d}, ", row.pakName.c_str(), row.baseIndex);
		_directory.push_back(row);
	}
}

uint32 KroArchive::getPakBaseIndex(const Common::String &pakName) const {
	for (const PakDirectoryEntry &row : _directory)
		if (row.pakName == pakName)
			return row.baseIndex;
	// A name absent from every loaded row is fatal, so callers never receive a made-up index.
	error("KroArchive::getPakBaseIndex() PakName %s not found", pakName.c_str());
}

// Without a type list the archive serves no type at all. The list ends at the first -1.
bool KroArchive::hasResourceType(int16 type) const {
	if (!_resourceTypes)
		return false;
	for (const int16 *t = _resourceTypes; *t != -1; t++)
		if (*t == type)
			return true;
	return false;
}

} // namespace Brimlock
