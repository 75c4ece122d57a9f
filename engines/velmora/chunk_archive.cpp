/*
 * Reads chunked archive files. Each starts with a table of uint32 offsets followed by uint32
 * sizes, and every read checks the one chunk it touches against the file size. ResourceChunkTable
 * parses that table. ChunkArchive keeps the file open and sends every read through isChunkReadable
 * and then readChunkBytes. Resource000ChunkTables reads RESOURCE.000, whose tables start at byte
 * 1, and createResourceChunkReadStream wraps one chunk in a stream that owns its file. The free
 * readUint*LE functions give bounds-checked reads inside a chunk already loaded into memory.
 */
#include "chunk_archive.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/substream.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "debug_channels.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

const char *const Resource000ChunkTables::kFileName = "RESOURCE.000";

namespace {

// Every archive of the first game has 40 entries; the one-shot chunk stream
// serves those only.
const uint32 kStreamEntryCount = 40;

/** Reads `count` little-endian words; false on a short read or a stream error. */
bool readWords(Common::SeekableReadStream &stream, uint32 *dest, uint32 count) {
	for (uint32 i = 0; i < count; ++i)
		dest[i] = stream.readUint32LE();
	// A read that runs past the end sets eos, so a table cut short is rejected even though every
	// word call returned something.
	return !stream.err() && !stream.eos();
}

} // namespace

uint16 readUint16LE(const Common::Array<byte> &data, uint32 offset) {
	// Example: with a 3-byte array, offset 2 fails, because only 1 byte remains after it. Any
	// offset past the end also fails, with no addition that could wrap.
	if (!rangeFits(offset, 2, data.size()))
		return 0;
	return READ_LE_UINT16(data.data() + offset);
}

int16 readSint16LE(const Common::Array<byte> &data, uint32 offset) {
	// Reinterprets the same bits as signed; an out-of-range read still gives 0.
	return (int16)readUint16LE(data, offset);
}

uint32 readUint32LE(const Common::Array<byte> &data, uint32 offset) {
	if (!rangeFits(offset, 4, data.size()))
		return 0;
	return READ_LE_UINT32(data.data() + offset);
}

// --- ResourceChunkTable ---

void ResourceChunkTable::clear() {
	count = 0;
	// Zeroing both arrays keeps entries from an earlier load from surviving a failed one.
	std::fill(offsets, offsets + kMaxEntries, 0u);
	std::fill(sizes, sizes + kMaxEntries, 0u);
}

bool ResourceChunkTable::load(Common::SeekableReadStream &stream, uint32 entryCount) {
	clear();
	// Each entry needs 8 bytes (an offset word and a size word), so a 40-entry table needs a
	// stream of at least 320 bytes.
	if (entryCount == 0 || entryCount > kMaxEntries || stream.size() < 8 * (int64)entryCount)
		return false;
	if (!stream.seek(0))
		return false;
	if (!readWords(stream, offsets, entryCount) || !readWords(stream, sizes, entryCount))
		return false;
	// count is set only after both tables have been read. Any earlier failure leaves it at 0, so
	// isValidChunk rejects every chunk even if some words were filled in.
	count = entryCount;
	return true;
}

bool ResourceChunkTable::isValidChunk(uint32 chunk) const {
	// A zero size marks an unused slot, so it is treated as not listed.
	return chunk < count && sizes[chunk] != 0;
}

bool ResourceChunkTable::isChunkInFile(uint32 chunk, int64 fileSize) const {
	// A negative fileSize (size unknown) fails every chunk.
	return isValidChunk(chunk) && fileSize >= 0 && rangeFits(offsets[chunk], sizes[chunk], (uint64)fileSize);
}

// --- Resource000ChunkTables ---

void Resource000ChunkTables::clear() {
	std::fill(offsets, offsets + kEntryCount, 0u);
	std::fill(sizes, sizes + kEntryCount, 0u);
}

bool Resource000ChunkTables::load(Common::SeekableReadStream &stream) {
	clear();
	// Seeking to kOffsetTablePos skips the single unused first byte.
	if (stream.size() < (int64)kHeaderSize || !stream.seek(kOffsetTablePos))
		return false;
	if (!readWords(stream, offsets, kEntryCount) || !readWords(stream, sizes, kEntryCount)) {
		// A failed read may have filled part of the tables, so they are cleared again.
		clear();
		return false;
	}
	return true;
}

bool Resource000ChunkTables::isEntryInFile(uint32 entry, int64 fileSize) const {
	// Unlike ResourceChunkTable::isChunkInFile, this does not test for a non-zero size, so a
	// zero-size entry inside the file passes.
	return entry < kEntryCount && fileSize >= 0 && rangeFits(offsets[entry], sizes[entry], (uint64)fileSize);
}

bool Resource000ChunkTables::readRawTables(Common::SeekableReadStream &stream, Common::Array<byte> &offsetBytes,
                                           Common::Array<byte> &sizeBytes) {
	if (stream.size() < (int64)kHeaderSize || !stream.seek(kOffsetTablePos))
		return false;
	offsetBytes.resize(kTableBytes);
	sizeBytes.resize(kTableBytes);
	// Both 400-byte reads must deliver in full.
	return stream.read(offsetBytes.data(), kTableBytes) == kTableBytes &&
	       stream.read(sizeBytes.data(), kTableBytes) == kTableBytes;
}

bool Resource000ChunkTables::readEntry(Common::SeekableReadStream &stream, uint32 entry, uint32 &offset,
                                       uint32 &size) {
	offset = 0;
	size = 0;
	// 4e + 405 is the end of entry e's size word (401 + 4e + 4). For the last entry, 99, that is
	// 801 bytes.
	if (entry >= kEntryCount || stream.size() < (int64)(4 * entry + 405))
		return false;
	if (!stream.seek(kOffsetTablePos + 4 * entry))
		return false;
	uint32 readOffset = stream.readUint32LE();
	if (!stream.seek(kSizeTablePos + 4 * entry))
		return false;
	uint32 readSize = stream.readUint32LE();
	if (stream.err() || stream.eos())
		return false;
	// The outputs are written only after both reads succeed, so any failure leaves them 0 and 0.
	offset = readOffset;
	size = readSize;
	return true;
}

// --- createResourceChunkReadStream ---

Common::SeekableReadStream *createResourceChunkReadStream(const Common::Path &path, uint32 chunk) {
	if (chunk >= kStreamEntryCount)
		return nullptr;
	// The file is on the heap because the returned substream takes ownership of it.
	Common::File *file = new Common::File();
	if (!file->open(path)) {
		delete file;
		return nullptr;
	}
	ResourceChunkTable table;
	int64 fileSize = file->size();
	// The table needs 320 bytes, and the requested chunk must lie fully inside the file before a
	// stream is made over it.
	if (fileSize < 8 * (int64)kStreamEntryCount || !table.load(*file, kStreamEntryCount) ||
	    !table.isChunkInFile(chunk, fileSize)) {
		delete file;
		return nullptr;
	}
	// The substream covers offset to offset + size. DisposeAfterUse::YES makes deleting it also
	// delete the file.
	return new Common::SeekableSubReadStream(file, table.offsets[chunk], table.offsets[chunk] + table.sizes[chunk],
	                                         Common::DisposeAfterUse::YES);
}

// --- ChunkArchive ---

ChunkArchive::~ChunkArchive() {
	file.close();
}

Common::String ChunkArchive::pathText() const {
	return path.toString('/');
}

bool ChunkArchive::open(const Common::Path &archivePath, uint32 entryCount) {
	// Closing first resets the file, path, table and isOpen when an open archive is reopened.
	close();
	path = archivePath;
	// On this failure the path stays assigned, so later warnings can still name it.
	if (!file.open(archivePath)) {
		table.clear();
		return false;
	}
	// These are the same limits load checks; repeating them here makes the archive close its file
	// on failure.
	if (entryCount == 0 || entryCount > ResourceChunkTable::kMaxEntries || file.size() < 8 * (int64)entryCount ||
	    !table.load(file, entryCount)) {
		close();
		return false;
	}
	isOpen = true;
	return true;
}

void ChunkArchive::close() {
	file.close();
	path = Common::Path();
	table.clear();
	isOpen = false;
}

uint32 ChunkArchive::chunkSize(uint32 chunk) const {
	return chunk < table.count ? table.sizes[chunk] : 0;
}

uint32 ChunkArchive::totalChunkSize(uint32 first, uint32 last) const {
	// Example: with a 40-entry table, first 38 and last 100 clip to chunks 38 and 39. A first at
	// or beyond count gives 0.
	if (first > last || first >= table.count)
		return 0;
	last = std::min(last, table.count - 1);
	// Only chunks a read could deliver count, so an arena sized from this sum
	// is never larger than what the file can fill; the 64-bit sum cannot wrap.
	int64 fileSize = isOpen ? file.size() : 0;
	uint64 total = 0;
	for (uint32 chunk = first; chunk <= last; ++chunk) {
		if (table.isChunkInFile(chunk, fileSize))
			total += table.sizes[chunk];
	}
	// Saturates at 0xFFFFFFFF rather than truncating the 64-bit sum.
	return (uint32)std::min<uint64>(total, 0xFFFFFFFFu);
}

bool ChunkArchive::isChunkReadable(uint32 chunk) const {
	// isOpen is tested first, so a closed file's size is never consulted.
	return isOpen && table.isChunkInFile(chunk, file.size());
}

bool ChunkArchive::readChunkBytes(uint32 chunk, byte *dest, uint32 capacity) {
	if (!isChunkReadable(chunk))
		return false;
	uint32 size = table.sizes[chunk];
	// The capacity must hold the whole chunk; partial reads are never made.
	if (dest == nullptr || capacity < size)
		return false;
	if (!file.seek(table.offsets[chunk]))
		return false;
	// A short read returns false, and the bytes already copied stay in dest.
	return file.read(dest, size) == size;
}

bool ChunkArchive::readChunkTo(uint32 chunk, Common::Array<byte> &dest, uint32 byteOffset) {
	if (!isChunkReadable(chunk)) {
		warning("Failed to open %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	uint32 size = table.sizes[chunk];
	// Example: a 1000-byte array with byteOffset 900 cannot take a 200-byte chunk.
	if (!rangeFits(byteOffset, size, dest.size())) {
		warning("%s chunk %u does not fit destination buffer", pathText().c_str(), chunk);
		return false;
	}
	// Everything from byteOffset to the end is passed as capacity; the check above already
	// guarantees it holds the chunk.
	uint64 room = dest.size() - byteOffset;
	if (!readChunkBytes(chunk, dest.data() + byteOffset, (uint32)std::min<uint64>(room, 0xFFFFFFFFu))) {
		warning("Failed to read %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	return true;
}

bool ChunkArchive::readVariableChunk(uint32 chunk, Common::Array<byte> &dest) {
	if (!isChunkReadable(chunk)) {
		warning("Failed to open %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	uint32 size = table.sizes[chunk];
	// dest keeps the chunk's size even if the read below fails.
	dest.resize(size);
	if (!readChunkBytes(chunk, dest.data(), size)) {
		warning("Failed to read %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	debugC(1, kDebugResources, "Loaded %s variable chunk %u: offset=%u size=%u", pathText().c_str(), chunk,
	       table.offsets[chunk], size);
	return true;
}

bool ChunkArchive::readFixedChunk(uint32 chunk, byte *dest, uint32 capacity, uint32 limit, const char *label) {
	if (!isChunkReadable(chunk)) {
		warning("Failed to open %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	uint32 size = table.sizes[chunk];
	// The limit must lie between the chunk size and the capacity. Example: a 700-byte chunk with
	// limit 768 into a 1024-byte buffer passes. A null dest is allowed only with capacity 0.
	if (limit < size || limit > capacity || (dest == nullptr && capacity > 0)) {
		warning("%s chunk %u does not fit its fixed %s destination", pathText().c_str(), chunk, label ? label : "");
		return false;
	}
	// Zero-filling first leaves every byte past the chunk's end at 0.
	if (capacity > 0)
		memset(dest, 0, capacity);
	// The capacity here is at least limit, which is at least size, so readChunkBytes cannot fail
	// for lack of room.
	if (!readChunkBytes(chunk, dest, capacity)) {
		warning("Failed to read %s chunk %u", pathText().c_str(), chunk);
		return false;
	}
	debugC(1, kDebugResources, "Loaded %s fixed chunk %u: offset=%u size=%u", pathText().c_str(), chunk,
	       table.offsets[chunk], size);
	return true;
}

bool ChunkArchive::readFixedChunk(uint32 chunk, Graphics::ManagedSurface &dest, uint32 limit, const char *label) {
	// A surface with no pixels gets capacity 0. Any listed chunk has a non-zero size, so it then
	// fails the limit check.
	uint64 capacity = dest.getPixels() && dest.h > 0 && dest.pitch > 0 ? (uint64)dest.h * (uint64)dest.pitch : 0;
	return readFixedChunk(chunk, (byte *)dest.getPixels(), (uint32)std::min<uint64>(capacity, 0xFFFFFFFFu), limit,
	                      label);
}

bool ChunkArchive::readFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 limit, const char *label) {
	return readFixedChunk(chunk, dest.data(), (uint32)std::min<uint64>(dest.size(), 0xFFFFFFFFu), limit, label);
}

} // namespace Velmora
