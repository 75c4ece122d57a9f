#include "common/winexe_ne.h"

#include "common/bytecursor.h"
#include "common/textconsole.h"

#include <algorithm>
#include <vector>

// The NE resource table (at the offset the NE header gives, relative to that
// header):
//
//   uint16 alignment shift: resource offsets and lengths count units of 1 << shift bytes
//   type records, until a type id of 0:
//     uint16 type id (high bit set: integer id in the low 15 bits; else the
//                     offset of the type's name from the table's start)
//     uint16 resource count, uint32 reserved
//     count name records of 12 bytes:
//       uint16 offset (units), uint16 length (units), uint16 flags,
//       uint16 id (same rule as the type id), uint32 reserved
//   the names: length-prefixed strings (one length byte, no terminator)
//
// Name offsets are 16-bit, so the whole table lies within 64 KB of its start.

namespace Common {

namespace {

const uint32 kNewHeaderPointerOffset = 0x3C;
const uint32 kNEHeaderSize = 0x40;
const uint32 kResourceTableField = 0x24;
const uint32 kResidentNameTableField = 0x26;
const uint32 kMaxTableBytes = 0x10000;
const uint32 kNameRecordSize = 12;
const uint16 kIntegerIdFlag = 0x8000;
// 0xFFFF << 16 is the largest offset that still fits 32 bits; the linkers
// used 9 (512-byte units) or less.
const uint16 kMaxAlignShift = 16;

/** An id field: an integer, or a name stored at that offset of the table. */
bool readId(const ByteCursor &table, uint16 value, WinResourceID &out) {
	if (value & kIntegerIdFlag) {
		out = WinResourceID((uint32)(value & ~kIntegerIdFlag));
		return true;
	}
	ByteCursor name(table.data(), table.size());
	byte length;
	const byte *chars;
	if (!name.seek(value) || !name.readByte(length) || !name.readSpan(chars, length))
		return false;
	out = WinResourceID(String((const char *)chars, length));
	return true;
}

} // namespace

bool NEResources::readResourceTable() {
	const uint32 fileSize = exeSize();
	byte pointer[4];
	if (!readAt(kNewHeaderPointerOffset, pointer, 4))
		return false;
	const uint32 headerOffset = READ_LE_UINT32(pointer);

	byte header[kNEHeaderSize];
	if (!readAt(headerOffset, header, kNEHeaderSize) || header[0] != 'N' || header[1] != 'E') {
		warning("NEResources: %s: the NE header at offset 0x%x is cut short", _name.c_str(), headerOffset);
		return false;
	}

	const uint16 tableField = READ_LE_UINT16(header + kResourceTableField);
	const uint16 residentNamesField = READ_LE_UINT16(header + kResidentNameTableField);
	// The resident-name table follows the resource table; when they start at
	// the same place, the program has no resources.
	if (tableField == residentNamesField)
		return true;

	const uint64 tableOffset = (uint64)headerOffset + tableField;
	if (tableOffset >= fileSize) {
		warning("NEResources: %s: the resource table at offset 0x%llx lies past the end of the file", _name.c_str(),
		        (unsigned long long)tableOffset);
		return false;
	}
	const uint32 tableBytes = std::min<uint32>(kMaxTableBytes, fileSize - (uint32)tableOffset);
	std::vector<byte> tableData(tableBytes);
	if (!readAt((uint32)tableOffset, tableData.data(), tableBytes)) {
		warning("NEResources: %s: cannot read the resource table at offset 0x%llx", _name.c_str(),
		        (unsigned long long)tableOffset);
		return false;
	}

	const ByteCursor table(tableData.data(), tableData.size());
	ByteCursor in = table;
	uint16 shift = 0;
	if (!in.readUint16LE(shift)) {
		warning("NEResources: %s: the resource table at offset 0x%llx is cut short", _name.c_str(),
		        (unsigned long long)tableOffset);
		return true;
	}
	if (shift > kMaxAlignShift) {
		warning("NEResources: %s: the resource table at offset 0x%llx has an alignment shift of %u (at most %u)",
		        _name.c_str(), (unsigned long long)tableOffset, shift, kMaxAlignShift);
		return false;
	}

	for (;;) {
		const size_t recordPos = in.pos();
		const uint16 typeValue = in.u16le();
		if (!in.failed() && typeValue == 0)
			break;
		const uint16 count = in.u16le();
		in.skip(4);
		if (in.failed()) {
			warning("NEResources: %s: the resource table is cut short at offset 0x%llx", _name.c_str(),
			        (unsigned long long)(tableOffset + recordPos));
			break;
		}
		if (count > in.remaining() / kNameRecordSize) {
			warning("NEResources: %s: the type record at offset 0x%llx lists %u resources, more than the table holds",
			        _name.c_str(), (unsigned long long)(tableOffset + recordPos), count);
			break;
		}

		WinResourceID type;
		const bool typeKnown = readId(table, typeValue, type);
		if (!typeKnown)
			warning("NEResources: %s: the type record at offset 0x%llx names its type outside the table",
			        _name.c_str(), (unsigned long long)(tableOffset + recordPos));

		for (uint16 i = 0; i < count; i++) {
			const size_t entryPos = in.pos();
			const uint16 offsetUnits = in.u16le();
			const uint16 lengthUnits = in.u16le();
			in.skip(2); // flags
			const uint16 idValue = in.u16le();
			in.skip(4);
			if (!typeKnown)
				continue;

			WinResourceID id;
			if (!readId(table, idValue, id)) {
				warning("NEResources: %s: resource record at offset 0x%llx names its resource outside the table",
				        _name.c_str(), (unsigned long long)(tableOffset + entryPos));
				continue;
			}
			const uint64 offset = (uint64)offsetUnits << shift;
			const uint64 length = (uint64)lengthUnits << shift;
			// Lengths count whole units, so a resource includes the padding up
			// to the next unit; the linkers wrote that padding too.
			if (offset > fileSize || length > fileSize - offset) {
				warning("NEResources: %s: resource %s/%s (%llu bytes at offset 0x%llx) lies past the end of the file",
				        _name.c_str(), type.toString().c_str(), id.toString().c_str(), (unsigned long long)length,
				        (unsigned long long)offset);
				continue;
			}
			const uint32 size = (uint32)length;
			addResource(type, id, WinResourceID(0), Location{(uint32)offset, size});
		}
	}
	return true;
}

} // namespace Common
