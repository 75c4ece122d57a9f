/*
 * Finds a named record in the all.bin archive and parses caption entries, trimming blank padding
 * from their text. findAllBinRecordData returns a pointer into the archive buffer itself, so the
 * result is valid only while that array is unchanged. readCaptionEntry works on a record held in
 * its own byte array, reading one three-line entry per call and advancing a cursor until a call
 * returns false.
 */
#include "resources/caption_records.h"

#include <cstdlib>

namespace Olm {

namespace {

const uint32 kDirectoryEntryBytes = 40;
const uint32 kNameBytes = 32;
// One count word plus one directory entry; any shorter archive cannot hold a record.
const uint32 kMinimumAllBinBytes = 44;
const uint32 kMaxCaptionLineBytes = 39;

uint32 readBE32(const byte *p) {
	return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | (uint32)p[3];
}

// Collects bytes up to the next CR LF, which is consumed; on failure cursor is left as it was.
// Example: at "12\r\n" the line is "12" and cursor moves on by 4, while a 40th byte before the CR
// fails.
bool readCaptionLine(const Common::Array<byte> &record, uint32 &cursor, Common::String &line) {
	line.clear();
	uint32 pos = cursor;
	for (;;) {
		if (record.size() - pos < 2) // pos never passes the end
			return false;
		if (record[pos] == '\r' && record[pos + 1] == '\n')
			break;
		line += (char)record[pos];
		pos++;
		if (line.size() > kMaxCaptionLineBytes)
			return false;
	}
	cursor = pos + 2;
	return true;
}

bool isBlankByte(char c) {
	return c == ' ' || c == '\t';
}

bool isFullWidthSpace(byte lead, byte trail) {
	return (lead == 0x81 && trail == 0x40) || (lead == 0xA1 && trail == 0xA1);
}

} // namespace

const byte *findAllBinRecordData(const Common::Array<byte> &allBin, const Common::String &name, uint32 &size) {
	size = 0;
	const uint64 fileSize = allBin.size();
	if (fileSize < kMinimumAllBinBytes)
		return nullptr;
	const uint32 count = readBE32(allBin.data());
	// Entries are 40 bytes from offset 4, so entry 2 covers bytes 84 to 123; a count larger than
	// the directory stops at the first entry that would run past the file.
	for (uint64 k = 0; k < count; k++) {
		const uint64 entry = 4 + kDirectoryEntryBytes * k;
		if (entry + kDirectoryEntryBytes > fileSize)
			return nullptr;
		const byte *p = allBin.data() + entry;
		const uint32 offset = readBE32(p);
		if (offset == 0xFFFFFFFF)
			return nullptr;
		const uint32 length = readBE32(p + 4);
		const char *entryName = (const char *)p + 8;
		uint32 nameLength = 0;
		while (nameLength < kNameBytes && entryName[nameLength] != 0)
			nameLength++;
		// Names compare exactly, case included, and the first matching entry wins.
		if (Common::String(entryName, nameLength) != name)
			continue;
		// 64-bit sum: offset and size near 4 GiB must not wrap into the file.
		if ((uint64)offset + length > fileSize)
			return nullptr;
		size = length;
		return allBin.data() + offset;
	}
	return nullptr;
}

bool readCaptionEntry(const Common::Array<byte> &record, uint32 &cursor, CaptionEntry &entry) {
	if (cursor > record.size())
		return false;
	// Lines are read through a local cursor, so a failed entry leaves cursor unchanged.
	uint32 pos = cursor;
	Common::String frame;
	if (!readCaptionLine(record, pos, frame) || !readCaptionLine(record, pos, entry.line1) ||
	    !readCaptionLine(record, pos, entry.line2))
		return false;
	cursor = pos;
	trimTimedCaptionLine(entry.line1);
	trimTimedCaptionLine(entry.line2);
	entry.frame = (uint32)strtoul(frame.c_str(), nullptr, 10);
	return true;
}

void trimTimedCaptionLine(Common::String &line) {
	const char *s = line.c_str();
	uint32 begin = 0, end = line.size();
	// Each pass removes one blank, so single-byte and two-byte blanks in any mix are all stripped.
	for (;;) {
		if (begin < end && isBlankByte(s[begin]))
			begin++;
		else if (end - begin >= 2 && isFullWidthSpace((byte)s[begin], (byte)s[begin + 1]))
			begin += 2;
		else
			break;
	}
	for (;;) {
		if (end > begin && isBlankByte(s[end - 1]))
			end--;
		else if (end - begin >= 2 && isFullWidthSpace((byte)s[end - 2], (byte)s[end - 1]))
			end -= 2;
		else
			break;
	}
	line = Common::String(s + begin, end - begin);
}

} // namespace Olm
