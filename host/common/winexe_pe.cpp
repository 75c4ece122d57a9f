#include "common/winexe_pe.h"

#include "common/bytecursor.h"
#include "common/textconsole.h"
#include "common/ustr.h"

#include <algorithm>
#include <cstring>

// A PE file: the "PE\0\0" signature, a 20-byte COFF header (section count at
// +2, optional-header size at +16 of it), the optional header (its magic tells PE32
// from PE32+, which moves the data directories), then the section table.
//
// Data directory 2 gives the resource tree's RVA. The tree has three levels,
// type -> name -> language. Each directory is 16 bytes (named-entry count at
// +12, id-entry count at +14) followed by 8-byte entries:
//   uint32 name: high bit set: offset (from the tree's start) of a UTF-16
//                name, a uint16 length in code units then the units; else an integer id
//   uint32 data: high bit set: offset of a subdirectory; else offset of a
//                16-byte data entry (uint32 RVA of the bytes, uint32 size, code page, reserved)
// Offsets inside the tree are relative to its start; the bytes themselves are
// addressed by RVA and may lie in any section.

namespace Common {

namespace {

const uint32 kNewHeaderPointerOffset = 0x3C;
const uint32 kSignatureAndCoffSize = 24;
const uint32 kSectionCountField = 6;
const uint32 kOptionalHeaderSizeField = 20;
const uint32 kSectionRecordSize = 40;
const uint16 kMagicPE32 = 0x10B;
const uint16 kMagicPE32Plus = 0x20B;
const uint32 kResourceDirectoryIndex = 2;
const uint32 kDirectoryHeaderSize = 16;
const uint32 kDirectoryEntrySize = 8;
const uint32 kDataEntrySize = 16;
const uint32 kHighBit = 0x80000000u;
// type, name, language
const int kTreeLevels = 3;

const char *const kLevelNames[kTreeLevels] = {"type", "name", "language"};

/** UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD. */
String utf16ToString(const byte *units, uint16 count) {
	U32String text;
	for (uint16 i = 0; i < count; i++) {
		uint32 c = READ_LE_UINT16(units + 2 * i);
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
			const uint32 low = READ_LE_UINT16(units + 2 * (i + 1));
			if (low >= 0xDC00 && low < 0xE000) {
				c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
				i++;
			}
		}
		if (c >= 0xD800 && c < 0xE000)
			c = 0xFFFD;
		text += (u32char_type_t)c;
	}
	return text.encode(kUtf8);
}

bool readEntryId(const ByteCursor &tree, uint32 field, WinResourceID &out) {
	if (!(field & kHighBit)) {
		out = WinResourceID(field);
		return true;
	}
	ByteCursor name(tree.data(), tree.size());
	uint16 length;
	const byte *units;
	if (!name.seek(field & ~kHighBit) || !name.readUint16LE(length) || !name.readSpan(units, (size_t)length * 2))
		return false;
	out = WinResourceID(utf16ToString(units, length));
	return true;
}

} // namespace

bool PEResources::readResourceTable() {
	_sections.clear();
	_treeFileOffset = 0;
	const uint32 fileSize = exeSize();

	byte pointer[4];
	if (!readAt(kNewHeaderPointerOffset, pointer, 4))
		return false;
	const uint32 headerOffset = READ_LE_UINT32(pointer);

	byte coff[kSignatureAndCoffSize];
	if (!readAt(headerOffset, coff, kSignatureAndCoffSize) || memcmp(coff, "PE\0\0", 4) != 0) {
		warning("PEResources: %s: the PE header at offset 0x%x is cut short", _name.c_str(), headerOffset);
		return false;
	}
	const uint16 sectionCount = READ_LE_UINT16(coff + kSectionCountField);
	const uint16 optionalSize = READ_LE_UINT16(coff + kOptionalHeaderSizeField);
	const uint64 optionalOffset = (uint64)headerOffset + kSignatureAndCoffSize;

	// The optional header: at most 64 KB by its 16-bit size field.
	if (optionalOffset > fileSize || optionalSize > fileSize - optionalOffset) {
		warning("PEResources: %s: the optional header at offset 0x%llx is cut short", _name.c_str(),
		        (unsigned long long)optionalOffset);
		return false;
	}
	std::vector<byte> optional(optionalSize);
	if (optionalSize > 0 && !readAt((uint32)optionalOffset, optional.data(), optionalSize))
		return false;
	ByteCursor opt(optional.data(), optional.size());
	const uint16 magic = opt.u16le();
	uint32 countField, directoriesField;
	if (magic == kMagicPE32) {
		countField = 92;
		directoriesField = 96;
	} else if (magic == kMagicPE32Plus) {
		countField = 108;
		directoriesField = 112;
	} else {
		warning("PEResources: %s: unknown optional header magic 0x%x at offset 0x%llx", _name.c_str(), magic,
		        (unsigned long long)optionalOffset);
		return false;
	}
	uint32 directoryCount = 0, treeRva = 0, treeSize = 0;
	if (!opt.seek(countField) || !opt.readUint32LE(directoryCount))
		return true; // a header too short to list directories: no resources
	if (directoryCount <= kResourceDirectoryIndex)
		return true;
	if (!opt.seek(directoriesField + 8 * kResourceDirectoryIndex) || !opt.readUint32LE(treeRva) ||
	    !opt.readUint32LE(treeSize))
		return true;
	if (treeRva == 0)
		return true;

	const uint64 sectionsOffset = optionalOffset + optionalSize;
	if (sectionsOffset > fileSize || sectionCount > (fileSize - sectionsOffset) / kSectionRecordSize) {
		warning("PEResources: %s: the section table at offset 0x%llx (%u sections) is cut short", _name.c_str(),
		        (unsigned long long)sectionsOffset, sectionCount);
		return false;
	}
	std::vector<byte> sectionData((size_t)sectionCount * kSectionRecordSize);
	if (!sectionData.empty() && !readAt((uint32)sectionsOffset, sectionData.data(), (uint32)sectionData.size()))
		return false;
	for (uint16 i = 0; i < sectionCount; i++) {
		const byte *record = sectionData.data() + (size_t)i * kSectionRecordSize;
		_sections.push_back(Section{READ_LE_UINT32(record + 12), READ_LE_UINT32(record + 16),
		                            READ_LE_UINT32(record + 20)});
	}

	// The tree reaches at most to the end of its section's bytes in the file.
	const Section *home = nullptr;
	for (const Section &s : _sections) {
		if (treeRva >= s.virtualAddress && treeRva - s.virtualAddress < s.rawSize) {
			home = &s;
			break;
		}
	}
	uint32 treeOffset = 0;
	if (!home || !rvaToFileOffset(treeRva, 1, treeOffset)) {
		warning("PEResources: %s: the resource tree at RVA 0x%x is in no section of the file", _name.c_str(), treeRva);
		return false;
	}
	const uint32 treeBytes = std::min(home->rawSize - (treeRva - home->virtualAddress), fileSize - treeOffset);
	std::vector<byte> treeData(treeBytes);
	if (!readAt(treeOffset, treeData.data(), treeBytes)) {
		warning("PEResources: %s: cannot read the resource tree at offset 0x%x", _name.c_str(), treeOffset);
		return false;
	}
	_treeFileOffset = treeOffset;

	const ByteCursor tree(treeData.data(), treeData.size());
	std::set<uint32> visited;
	WinResourceID path[kTreeLevels];
	readDirectory(tree, 0, 0, path, visited);
	return true;
}

bool PEResources::rvaToFileOffset(uint32 rva, uint32 size, uint32 &fileOffset) const {
	const uint32 fileSize = exeSize();
	for (const Section &s : _sections) {
		if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize)
			continue;
		const uint64 offset = (uint64)s.rawOffset + (rva - s.virtualAddress);
		if (offset > fileSize || size > fileSize - offset)
			return false;
		fileOffset = (uint32)offset;
		return true;
	}
	return false;
}

void PEResources::readDirectory(const ByteCursor &tree, uint32 dirOffset, int level, const WinResourceID *path,
                                std::set<uint32> &visited) {
	const unsigned long long where = (unsigned long long)_treeFileOffset + dirOffset;
	// Each directory is read once: a directory reached again belongs to a
	// loop (or is shared, which no linker does), and following it could
	// multiply the work without bound.
	if (!visited.insert(dirOffset).second) {
		warning("PEResources: %s: the %s directory at offset 0x%llx is reached a second time", _name.c_str(),
		        kLevelNames[level], where);
		return;
	}

	ByteCursor in(tree.data(), tree.size());
	in.seek(dirOffset);
	in.skip(kDirectoryHeaderSize - 4); // characteristics, time stamp, version
	const uint32 namedCount = in.u16le();
	const uint32 idCount = in.u16le();
	const uint32 entryCount = namedCount + idCount;
	if (in.failed() || entryCount > in.remaining() / kDirectoryEntrySize) {
		warning("PEResources: %s: the %s directory at offset 0x%llx is cut short", _name.c_str(),
		        kLevelNames[level], where);
		return;
	}

	WinResourceID childPath[kTreeLevels];
	for (int i = 0; i < level; i++)
		childPath[i] = path[i];

	for (uint32 i = 0; i < entryCount; i++) {
		const uint32 nameField = in.u32le();
		const uint32 dataField = in.u32le();
		if (!readEntryId(tree, nameField, childPath[level])) {
			warning("PEResources: %s: entry %u of the %s directory at offset 0x%llx has its name outside the tree",
			        _name.c_str(), i, kLevelNames[level], where);
			continue;
		}
		const bool isDirectory = (dataField & kHighBit) != 0;
		const uint32 target = dataField & ~kHighBit;
		if (level + 1 < kTreeLevels) {
			if (!isDirectory) {
				warning("PEResources: %s: %s %s in the directory at offset 0x%llx has data instead of a directory",
				        _name.c_str(), kLevelNames[level], childPath[level].toString().c_str(), where);
				continue;
			}
			readDirectory(tree, target, level + 1, childPath, visited);
		} else {
			if (isDirectory) {
				warning("PEResources: %s: language %s of resource %s/%s nests deeper than three levels",
				        _name.c_str(), childPath[level].toString().c_str(), childPath[0].toString().c_str(),
				        childPath[1].toString().c_str());
				continue;
			}
			readDataEntry(tree, target, childPath);
		}
	}
}

void PEResources::readDataEntry(const ByteCursor &tree, uint32 entryOffset, const WinResourceID *path) {
	ByteCursor in(tree.data(), tree.size());
	in.seek(entryOffset);
	const uint32 rva = in.u32le();
	const uint32 size = in.u32le();
	in.skip(kDataEntrySize - 8);
	if (in.failed()) {
		warning("PEResources: %s: the data entry of resource %s/%s at offset 0x%llx is cut short", _name.c_str(),
		        path[0].toString().c_str(), path[1].toString().c_str(),
		        (unsigned long long)_treeFileOffset + entryOffset);
		return;
	}
	uint32 fileOffset;
	if (!rvaToFileOffset(rva, size, fileOffset)) {
		warning("PEResources: %s: resource %s/%s (%u bytes at RVA 0x%x) lies outside the file", _name.c_str(),
		        path[0].toString().c_str(), path[1].toString().c_str(), size, rva);
		return;
	}
	addResource(path[0], path[1], path[2], Location{fileOffset, size});
}

} // namespace Common
