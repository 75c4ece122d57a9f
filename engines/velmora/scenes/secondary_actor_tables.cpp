/*
 * Reads one actor's sprite tables and part of a palette from the RESOURCE.000 chunk archive. After
 * the header's offset and size tables are loaded, the stream is placed once at entry 52 and then
 * read straight through: six body pixel blocks, the body descriptor records, six speech pixel
 * blocks and the speech descriptor records. Each length comes from the header's size table. Only
 * the palette entry is reached by a second seek. Any failure warns once and returns false, with
 * the tables filled up to that point.
 */
#include "scenes/secondary_actor_tables.h"

#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "chunk_archive.h"

#include <algorithm>

namespace Velmora {

namespace {

const char *const kFile = "RESOURCE.000";
const uint32 kFirstBodyEntry = 52;
const uint32 kBodyDescriptorEntry = 58;
const uint32 kFirstSpeechEntry = 59;
const uint32 kSpeechDescriptorEntry = 65;
const uint32 kPaletteEntry = 66;
const uint32 kFacings = 6;
const uint32 kBodyRecordBytes = 28;
const uint32 kSpeechRecordBytes = 16;
const uint32 kPaletteAt = 624;
const uint32 kPaletteBytes = 75;

/** Whether the next n bytes are within `limit` (0: none) and the rest of the file. */
bool fitsNext(Common::SeekableReadStream &file, uint32 n, uint32 limit) {
	// A zero limit turns off the first test, so descriptor entries are bounded only by the bytes
	// left. The remainder is measured from the current position: with 1,000 bytes left, n = 1,000
	// fits and n = 1,001 fails.
	return (limit == 0 || n <= limit) && (int64)n <= file.size() - file.pos();
}

/** `count` copies of `value`, reusing the array's storage. */
template<class T>
void resetTable(Common::Array<T> &table, uint32 count, const T &value) {
	// Resizing and then filling every element wipes values from an earlier load. A short entry
	// therefore leaves zeros or default descriptors, not stale data.
	table.resize(count);
	std::fill(table.begin(), table.end(), value);
}

} // namespace

bool loadSecondaryActorTables(Common::SeekableReadStream &file, SecondaryActorTables &tables,
                              Common::Array<byte> &palette) {
	// The file must be larger than both header tables together before the header is parsed.
	if (file.size() <= (int64)Resource000ChunkTables::kTableBytes * 2) {
		warning("%s is too small for actor tables", kFile);
		return false;
	}
	Resource000ChunkTables header;
	if (!header.load(file)) {
		warning("Failed to read %s actor tables", kFile);
		return false;
	}
	// Only entry 52's offset is checked against the file. The later entries up to 65 are not found
	// by offset; they follow it in the stream.
	if ((int64)header.offsets[kFirstBodyEntry] >= file.size()) {
		warning("%s secondary actor bank is out of range", kFile);
		return false;
	}

	ActorSpriteBank &body = tables.body;
	// Each facing owns a fixed slot of kAnimationBlockSize bytes. Facing k therefore always starts
	// at k times that size, however short its entry is.
	resetTable(body.pixels, kFacings * ActorSpriteBank::kAnimationBlockSize, (byte)0);
	resetTable(body.descriptors, SecondaryActorTables::kBodyDescriptorCount, ActiveActorSpriteDescriptor());
	// This is the only seek before the palette. The reads that follow rely on entries 52 to 65
	// lying back to back.
	file.seek(header.offsets[kFirstBodyEntry]);
	for (uint32 k = 0; k < kFacings; k++) {
		const uint32 n = header.sizes[kFirstBodyEntry + k];
		// The header's size must fit both the facing's slot and the rest of the file. An entry
		// shorter than the slot leaves the tail of the slot zero.
		if (!fitsNext(file, n, ActorSpriteBank::kAnimationBlockSize)) {
			warning("%s secondary actor facing %u is out of range", kFile, k);
			return false;
		}
		if (file.read(&body.pixels[k * ActorSpriteBank::kAnimationBlockSize], n) != n) {
			warning("Failed to read %s secondary actor facing %u", kFile, k);
			return false;
		}
	}

	uint32 n = header.sizes[kBodyDescriptorEntry];
	// The entry must be a whole number of 28-byte records: 2,184 bytes gives 78 records, while
	// 2,185 fails.
	if (n % kBodyRecordBytes != 0 || !fitsNext(file, n, 0)) {
		warning("%s secondary actor descriptors are invalid", kFile);
		return false;
	}
	Common::Array<byte> records(n, 0);
	if (file.read(records.data(), n) != n) {
		warning("Failed to read %s secondary actor descriptors", kFile);
		return false;
	}
	// Records past the 78th are still read, which moves the stream past them to the speech frames,
	// but they are ignored. Fewer than 78 records leave the remaining descriptors at their
	// defaults.
	for (uint32 i = 0; i < MIN(n / kBodyRecordBytes, SecondaryActorTables::kBodyDescriptorCount); i++) {
		const byte *r = records.data() + i * kBodyRecordBytes;
		body.descriptors[i] = readActiveActorSpriteDescriptor(r);
	}

	// Speech frames use the same slot layout with 16,000-byte slots, and are read from where the
	// body descriptor records ended.
	resetTable(tables.speechPixels, kFacings * SecondaryActorTables::kSpeechBlockSize, (byte)0);
	resetTable(tables.speechFrames, SecondaryActorTables::kSpeechDescriptorCount, SecondaryActorSpriteDescriptor());
	for (uint32 k = 0; k < kFacings; k++) {
		n = header.sizes[kFirstSpeechEntry + k];
		if (!fitsNext(file, n, SecondaryActorTables::kSpeechBlockSize)) {
			warning("%s secondary speech facing %u is out of range", kFile, k);
			return false;
		}
		if (file.read(&tables.speechPixels[k * SecondaryActorTables::kSpeechBlockSize], n) != n) {
			warning("Failed to read %s secondary speech facing %u", kFile, k);
			return false;
		}
	}

	n = header.sizes[kSpeechDescriptorEntry];
	// The same check with 16-byte records, so 480 bytes makes 30 records.
	if (n % kSpeechRecordBytes != 0 || !fitsNext(file, n, 0)) {
		warning("%s secondary speech descriptors are invalid", kFile);
		return false;
	}
	// The body record buffer is reused and resized to exactly this entry's length.
	records.resize(n);
	if (file.read(records.data(), n) != n) {
		warning("Failed to read %s secondary speech descriptors", kFile);
		return false;
	}
	for (uint32 i = 0; i < MIN(n / kSpeechRecordBytes, SecondaryActorTables::kSpeechDescriptorCount); i++) {
		const byte *r = records.data() + i * kSpeechRecordBytes;
		SecondaryActorSpriteDescriptor &out = tables.speechFrames[i];
		// The fields are little-endian at bytes 0, 4, 8 and 12, and the two 16-bit values are
		// taken as signed. Bytes 10, 11, 14 and 15 of each record are not read.
		out.streamOffset = READ_LE_UINT32(r);
		out.runCount = READ_LE_UINT32(r + 4);
		out.hotX = (int16)READ_LE_UINT16(r + 8);
		out.hotY = (int16)READ_LE_UINT16(r + 12);
	}

	const uint32 paletteOffset = header.offsets[kPaletteEntry];
	// The palette must start inside the file with at least 75 bytes after its offset. With a
	// 1,000-byte file, offset 925 passes and 926 fails. The caller's palette must already hold 699
	// bytes, because it is not resized here.
	if ((int64)paletteOffset >= file.size() || file.size() - paletteOffset <= (int64)kPaletteBytes - 1 ||
	    palette.size() < kPaletteAt + kPaletteBytes) {
		warning("%s secondary actor palette is out of range", kFile);
		return false;
	}
	file.seek(paletteOffset);
	if (file.read(&palette[kPaletteAt], kPaletteBytes) != kPaletteBytes) {
		warning("Failed to read %s secondary actor palette", kFile);
		return false;
	}
	return true;
}

} // namespace Velmora
