/*
 * Loads the static speech tables from a resource stream and decodes them. A fixed-size cue table
 * is read from a fixed offset. The two row counts are read straight after it, and the row data
 * start at an offset stored at a fixed entry. Each row table gets one zero-filled row in front, so
 * record n sits at n times the row width and record 0 stays empty. cue() and largeRow() index
 * these arrays with bounds checks, so they need a prior successful read to return anything.
 */
#include "chapter7/owner0_speech.h"

#include "common/stream.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "text_translation.h"

#include <cstring>

namespace Velmora {

namespace {

// A cue is 5 bytes: a 16-bit little-endian record, a line count, and a 16-bit little-endian
// sample.
const uint32 kCueSize = 5;

bool readAt(Common::SeekableReadStream &stream, uint64 offset, byte *dest, uint32 length) {
	// Offsets past the end are refused before seeking, and any short read reports failure.
	if (offset > (uint64)stream.size() || !stream.seek((int64)offset))
		return false;
	return stream.read(dest, length) == length;
}

void decodeRows(Common::Array<byte> &rows, uint32 width, const Common::Array<byte> &key) {
	const uint32 keyBytes = MIN<uint32>(width, key.size());
	// Starting at `width` skips the zero row that the reader puts in front. Every later row has
	// the key subtracted bytewise from its first min(width, key size) bytes, wrapping modulo 256.
	for (uint32 start = width; start + width <= rows.size(); start += width)
		for (uint32 i = 0; i < keyBytes; i++)
			rows[start + i] = (byte)(rows[start + i] - key[i]);
}

} // namespace

bool Owner0StaticSpeech::cue(uint16 textId, uint8 variant, uint16 &record, uint8 &lineCount, uint16 &sample) const {
	// Ten variant slots per text: text 3, variant 2 gives (30 + 2) * 5 = 160.
	const uint32 at = ((uint32)textId * 10 + variant) * kCueSize;
	if (at + kCueSize > cueTable.size())
		return false;
	const byte *c = cueTable.data() + at;
	record = (uint16)(c[0] | (c[1] << 8));
	lineCount = c[2];
	sample = (uint16)(c[3] | (c[4] << 8));
	// Record 0 means the cue names no text.
	return record != 0;
}

Common::String Owner0StaticSpeech::largeRow(uint16 record) const {
	// The 64-bit product keeps the bounds test from wrapping, and record 0 would only reach the
	// empty leading row.
	const uint64 start = (uint64)record * kLargeRowWidth;
	if (record == 0 || start + kLargeRowWidth > largeRows.size())
		return Common::String();
	const char *text = reinterpret_cast<const char *>(largeRows.data() + start);
	// strnlen stops at the row width when the row holds no zero byte.
	return Common::String(text, strnlen(text, kLargeRowWidth));
}

bool readOwner0StaticSpeech(Common::SeekableReadStream &stream, const char *name, const Common::Array<byte> &key,
                            const TextTranslation *translation, Owner0StaticSpeech &out) {
	typedef Owner0StaticSpeech T;
	// The minimum covers the cue table plus the three count bytes that follow it.
	if (stream.size() < (int64)T::kMinimumFileSize) {
		warning("%s owner 0 speech cue table is out of range", name);
		return false;
	}
	out.cueTable.clear();
	out.cueTable.resize(T::kCueTableSize, 0);
	if (!readAt(stream, T::kCueTableOffset, out.cueTable.data(), T::kCueTableSize)) {
		warning("Failed to read %s owner 0 speech cue table", name);
		return false;
	}
	byte counts[3];
	byte offset[4];
	// The counts are read without a seek, so they come from where the cue table read left the
	// stream. The offset entry is read after them, because that read moves the stream.
	if (stream.read(counts, 3) != 3 || !readAt(stream, T::kRowsOffsetEntry, offset, 4)) {
		warning("%s owner 0 text rows are out of range", name);
		return false;
	}
	const uint32 smallCount = counts[0];
	// The small count is one byte; the large count is 16-bit little-endian.
	const uint32 largeCount = counts[1] | (counts[2] << 8);
	const uint64 rowsOffset = offset[0] | (offset[1] << 8) | (offset[2] << 16) | ((uint32)offset[3] << 24);
	const uint32 smallBytes = smallCount * T::kSmallRowWidth;
	const uint32 largeBytes = largeCount * T::kLargeRowWidth;
	// Both row tables must fit in the stream, back to back from rowsOffset, and an offset of 0 is
	// refused.
	if (rowsOffset == 0 || rowsOffset + smallBytes + largeBytes > (uint64)stream.size()) {
		warning("%s owner 0 text rows are out of range", name);
		return false;
	}
	out.smallRows.clear();
	// Each table gets one extra row for the empty record 0 in front.
	out.smallRows.resize(smallBytes + T::kSmallRowWidth, 0);
	out.largeRows.clear();
	out.largeRows.resize(largeBytes + T::kLargeRowWidth, 0);
	// The large rows are read without a seek, directly after the small rows.
	if (!readAt(stream, rowsOffset, out.smallRows.data() + T::kSmallRowWidth, smallBytes) ||
	    stream.read(out.largeRows.data() + T::kLargeRowWidth, largeBytes) != largeBytes) {
		warning("Failed to read %s owner 0 text rows", name);
		return false;
	}
	decodeRows(out.smallRows, T::kSmallRowWidth, key);
	decodeRows(out.largeRows, T::kLargeRowWidth, key);
	// Translation is applied only after decoding, to the plain rows.
	if (translation) {
		translation->applyRows("static0-small", out.smallRows, T::kSmallRowWidth, 1, 1);
		translation->applyRows("static0-large", out.largeRows, T::kLargeRowWidth, 1, 1);
	}
	return true;
}

} // namespace Velmora
