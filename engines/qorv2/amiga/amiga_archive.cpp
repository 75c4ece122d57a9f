/*
 * Indexes the Amiga game files so that the engine can read them as ordinary archive members.
 * Records in "Mdir" point into the volumes "DataA", "DataB" and so on, and each record is checked
 * against the 8-byte header at its offset before it is stored under a name such as "MM_0040" in a
 * case-insensitive map. The scene table from DataA's MXMF header and the loose "Info" file are
 * added as extra members. Every read goes through readAndDecompressEntry, which copies the payload
 * and unpacks PowerPacker data. The mutex serialises the seeks and reads on the shared volume
 * files. open() must succeed before any lookup, and close() empties all indexed state.
 */
#include "amiga/amiga_archive.h"

#include "common/compression/powerpacker.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "debug_channels.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Qorv2 {

namespace {

const char kSceneTableName[] = "scene_table";
const char kInfoName[] = "Info";

// A type code is the first two name or header bytes read big-endian, so "MM" gives 0x4D4D.
bool isKnownType(uint16 code) {
	return code == kAmigaScene || code == kAmigaFont || code == kAmigaObject || code == kAmigaObjectSound;
}

/** Opens a loose file of the game folder; null when it is missing. */
std::unique_ptr<Common::File> openLoose(const char *name) {
	std::unique_ptr<Common::File> file(new Common::File());
	if (!file->open(Common::Path(name)))
		return nullptr;
	return file;
}

} // namespace

Qorv2AmigaArchive::Qorv2AmigaArchive() {
}

Qorv2AmigaArchive::~Qorv2AmigaArchive() {
	close();
}

const char *Qorv2AmigaArchive::typeName(AmigaResourceType type) {
	switch (type) {
	case kAmigaScene:
		return "MM";
	case kAmigaFont:
		return "FF";
	case kAmigaObject:
		return "OO";
	case kAmigaObjectSound:
		return "OS";
	default:
		return "??";
	}
}

Common::String Qorv2AmigaArchive::resourceName(AmigaResourceType type, uint16 number) {
	return Common::String::format("%s_%04u", typeName(type), number);
}

bool Qorv2AmigaArchive::parseResourceName(const Common::String &name, AmigaResourceType &type, uint16 &number) {
	if (name.equalsIgnoreCase(kSceneTableName) || name.equalsIgnoreCase(kInfoName))
		return false;
	// The name needs at least seven characters with '_' third, as in "MM_0040"; the scene table
	// and Info are never resources.
	if (name.size() <= 6 || name[2] != '_')
		return false;
	const uint16 code = (uint16)(((byte)name[0] << 8) | (byte)name[1]);
	if (!isKnownType(code)) {
		type = kAmigaUnknown;
		return false;
	}
	type = (AmigaResourceType)code;
	// The decimal digits after the underscore give the number, so "MM_0040" yields 40; parsing
	// stops at the first non-digit.
	number = (uint16)strtol(name.c_str() + 3, nullptr, 10);
	return true;
}

bool Qorv2AmigaArchive::open() {
	// Closing first makes a second open() start from an empty index.
	close();
	if (!loadMdir()) {
		// A failed directory load may have indexed some entries already, so they are dropped
		// again.
		close();
		return false;
	}
	// Info is optional: its failure leaves the defaults of AmigaInfo and does not fail open().
	loadInfo();
	debugC(1, kDebugResources, "Qorv2 Amiga archive: %u resources, %u scenes, %u volumes indexed", (uint)_entries.size(),
	       _sceneCount, (uint)_volumes.size());
	return !_entries.empty();
}

void Qorv2AmigaArchive::close() {
	Common::StackLock lock(_mutex);
	_entries.clear();
	_volumes.clear();
	_sceneCount = _memberCount = 0;
	_sceneTableSize = 0;
	// 14 is the length of DataA's MXMF header, where the scene table begins.
	_sceneTableOffset = 14;
	_info = AmigaInfo();
}

bool Qorv2AmigaArchive::loadMdir() {
	std::unique_ptr<Common::File> mdir = openLoose("Mdir");
	if (!mdir) {
		warning("Qorv2 Amiga: Mdir not found");
		return false;
	}
	const int64 size = mdir->size();
	// The 18-byte header holds "MXDR", the member count at 10 and the scene count at 16.
	if (size < 18) {
		warning("Qorv2 Amiga: Mdir too small");
		return false;
	}
	byte header[18];
	mdir->read(header, sizeof(header));
	if (memcmp(header, "MXDR", 4)) {
		warning("Qorv2 Amiga: Mdir is not MXDR");
		return false;
	}
	_memberCount = READ_BE_UINT16(header + 10);
	_sceneCount = READ_BE_UINT16(header + 16);

	// Records are 10 bytes each (type, number and volume words, then the offset as a long, all
	// big-endian); a trailing partial record is dropped, so a 48-byte file gives 3 records.
	const uint32 records = (uint32)((size - 18) / 10);
	Common::Array<AmigaDirEntry> directory;
	directory.reserve(records);
	for (uint32 i = 0; i < records; i++) {
		byte raw[10];
		if (mdir->read(raw, sizeof(raw)) != sizeof(raw))
			break;
		AmigaDirEntry entry;
		const uint16 code = READ_BE_UINT16(raw);
		entry.type = isKnownType(code) ? (AmigaResourceType)code : kAmigaUnknown;
		entry.number = READ_BE_UINT16(raw + 2);
		entry.volume = READ_BE_UINT16(raw + 4);
		entry.offset = READ_BE_UINT32(raw + 6);
		directory.push_back(entry);
	}

	// Each record is confirmed against the header at its offset: type word, number word, payload
	// length long.
	for (const AmigaDirEntry &record : directory) {
		if (record.type == kAmigaUnknown)
			continue;
		if (!openVolume(record.volume))
			return false;
		// The reference is taken only after openVolume, which may grow _volumes and move its
		// elements.
		Volume &volume = _volumes[record.volume];
		const Common::String name = resourceName(record.type, record.number);
		if ((uint64)record.offset + 8 > volume.size) {
			warning("Qorv2 Amiga: entry %s offset past end of volume", name.c_str());
			continue;
		}
		volume.file->seek(record.offset);
		const uint16 type = volume.file->readUint16BE();
		const uint16 number = volume.file->readUint16BE();
		const uint32 payload = volume.file->readUint32BE();
		if (!isKnownType(type) || type != record.type || number != record.number) {
			warning("Qorv2 Amiga: Mdir/Data mismatch for %s", name.c_str());
			continue;
		}
		// The payload must be non-empty and fit after the 8-byte header; e.g. offset 100 and
		// payload 50 need a volume of at least 158 bytes.
		if (payload == 0 || (uint64)record.offset + 8 + payload > volume.size) {
			warning("Qorv2 Amiga: bad payload size for %s", name.c_str());
			continue;
		}
		Entry entry;
		entry.type = record.type;
		entry.number = record.number;
		entry.volume = record.volume;
		entry.offset = record.offset;
		entry.size = payload;
		entry.name = name;
		// A later record with the same name replaces the earlier one.
		_entries.setVal(Common::Path(name), entry);
	}

	// DataA is required even when no record refers to it, since it holds the scene table.
	if (!openVolume(0))
		return false;
	Common::File &dataA = *_volumes[0].file;
	dataA.seek(0);
	byte header0[14] = {};
	dataA.read(header0, sizeof(header0));
	if (memcmp(header0, "MXMF", 4)) {
		warning("Qorv2 Amiga: DataA is not MXMF");
		return false;
	}
	// MXMF stores a member count at 8, which overrides Mdir's only when non-zero, and the first
	// block's size at 10.
	if (const uint16 members = READ_BE_UINT16(header0 + 8))
		_memberCount = members;
	_sceneTableSize = READ_BE_UINT32(header0 + 10);
	_sceneTableOffset = 14;
	if (_sceneTableSize == 0 || 14 + (uint64)_sceneTableSize > _volumes[0].size) {
		warning("Qorv2 Amiga: invalid first PP20 block size");
		return false;
	}
	// The scene table has no 8-byte record header and is found only by its name, not through
	// hasResource.
	Entry table;
	table.type = kAmigaObject;
	table.number = 0xFFFF;
	table.volume = 0;
	table.offset = _sceneTableOffset;
	table.size = _sceneTableSize;
	table.name = kSceneTableName;
	_entries.setVal(Common::Path(kSceneTableName), table);
	return true;
}

bool Qorv2AmigaArchive::openVolume(uint16 number) {
	// Slots below the requested number are filled with unopened volumes.
	while (_volumes.size() <= number)
		_volumes.push_back(Volume());
	Volume &volume = _volumes[number];
	if (volume.file)
		return true;
	// Volume 0 is DataA and 1 is DataB; every number from 25 up maps to DataZ.
	volume.fileName = Common::String::format("Data%c", 'A' + (number < 25 ? number : 25));
	volume.file = Common::SharedPtr<Common::File>(new Common::File());
	if (!volume.file->open(Common::Path(volume.fileName))) {
		warning("Qorv2 Amiga: cannot open volume %s", volume.fileName.c_str());
		volume.file.reset();
		return false;
	}
	volume.size = (uint32)volume.file->size();
	return true;
}

bool Qorv2AmigaArchive::hasFile(const Common::Path &path) const {
	return _entries.contains(path);
}

Common::ArchiveMemberPtr Qorv2AmigaArchive::getMember(const Common::Path &path) const {
	if (!hasFile(path))
		return Common::ArchiveMemberPtr();
	return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this));
}

int Qorv2AmigaArchive::listMembers(Common::ArchiveMemberList &list) const {
	int count = 0;
	for (const auto &node : _entries) {
		list.push_back(getMember(node._key));
		count++;
	}
	return count;
}

Common::SeekableReadStream *Qorv2AmigaArchive::createReadStreamForMember(const Common::Path &path) const {
	Entry entry;
	if (!_entries.tryGetVal(path, entry))
		return nullptr;
	return readAndDecompressEntry(entry);
}

bool Qorv2AmigaArchive::hasResource(AmigaResourceType type, uint16 number) const {
	return hasFile(Common::Path(resourceName(type, number)));
}

Common::SeekableReadStream *Qorv2AmigaArchive::createReadStreamForResource(AmigaResourceType type,
                                                                           uint16 number) const {
	return createReadStreamForMember(Common::Path(resourceName(type, number)));
}

Common::SeekableReadStream *Qorv2AmigaArchive::createSceneTableStream() const {
	return createReadStreamForMember(Common::Path(kSceneTableName));
}

Common::SeekableReadStream *Qorv2AmigaArchive::readAndDecompressEntry(const Entry &entry) const {
	// Info lives outside the volumes, so it is reread from its loose file on every request; an
	// empty file still gets a one-byte buffer.
	if (entry.name.equalsIgnoreCase(kInfoName)) {
		std::unique_ptr<Common::File> file = openLoose(kInfoName);
		if (!file)
			return nullptr;
		const uint32 size = (uint32)file->size();
		byte *data = (byte *)malloc(size ? size : 1);
		if (!data || file->read(data, size) != size) {
			free(data);
			return nullptr;
		}
		return new Common::MemoryReadStream(data, size, Common::DisposeAfterUse::YES);
	}
	// Seek and read on a shared volume file must not interleave with another thread's read.
	Common::StackLock lock(_mutex);
	if (entry.volume == 0xFFFF || entry.volume >= _volumes.size() || !_volumes[entry.volume].file)
		return nullptr;
	const Volume &volume = _volumes[entry.volume];
	// Skips the 8-byte record header, which the scene table does not have.
	const uint32 start = entry.name.equalsIgnoreCase(kSceneTableName) ? entry.offset : entry.offset + 8;
	// At least four bytes are needed for the "PP20" magic test below.
	if ((uint64)start + entry.size > volume.size || entry.size <= 3)
		return nullptr;
	Common::Array<byte> packed(entry.size, 0);
	volume.file->seek(start);
	if (volume.file->read(packed.data(), entry.size) != entry.size)
		return nullptr;
	byte *data;
	uint32 size;
	if (!memcmp(packed.data(), "PP20", 4)) {
		data = decompressPP20(packed.data(), packed.size(), size);
		if (!data)
			return nullptr;
	} else {
		size = packed.size();
		data = (byte *)malloc(size);
		if (!data)
			return nullptr;
		memcpy(data, packed.data(), size);
	}
	// The stream owns the malloc buffer and frees it.
	return new Common::MemoryReadStream(data, size, Common::DisposeAfterUse::YES);
}

byte *Qorv2AmigaArchive::decompressPP20(const byte *data, uint32 size, uint32 &outSize) {
	outSize = 0;
	if (!data || size < 12 || memcmp(data, "PP20", 4))
		return nullptr;
	uint32 count = 0;
	// unpackBuffer's new[] buffer is copied into a malloc one so that the caller can free() it.
	std::unique_ptr<byte[]> unpacked(Common::PowerPackerStream::unpackBuffer(data, size, count));
	if (!unpacked || count == 0)
		return nullptr;
	byte *copy = (byte *)malloc(count);
	if (!copy)
		return nullptr;
	memcpy(copy, unpacked.get(), count);
	outSize = count;
	return copy;
}

bool Qorv2AmigaArchive::loadInfo() {
	std::unique_ptr<Common::File> file = openLoose(kInfoName);
	if (!file || file->size() < 90)
		return false;
	byte raw[90];
	// Info is 90 bytes: "MXIN", version word 1, a zero word, the start scene at 8, 13 pen words at
	// 18 and 16 colour words at 44.
	if (file->read(raw, sizeof(raw)) != sizeof(raw) || memcmp(raw, "MXIN", 4) || READ_BE_UINT16(raw + 4) != 1 ||
	    READ_BE_UINT16(raw + 6) != 0)
		return false;
	AmigaInfo info;
	const uint32 start = READ_BE_UINT32(raw + 8);
	// A start scene outside 1..65535 becomes 0.
	info.startScene = (start >= 1 && start <= 65535) ? (uint16)start : 0;
	for (uint k = 0; k < 13; k++)
		info.pens[k] = READ_BE_UINT16(raw + 18 + 2 * k);
	for (uint k = 0; k < 5; k++)
		info.cursorObjects[k] = info.pens[k];
	for (uint k = 0; k < 16; k++)
		info.uiColors[k] = READ_BE_UINT16(raw + 44 + 2 * k);
	info.fixedCursorObject = 23;
	info.loaded = true;
	_info = info;
	// PREF is read only after _info is assigned, because it writes into _info and would otherwise
	// be overwritten.
	loadPrefMenuMode();
	// Without PREF the default menu mode 2 stays, so the flag is true.
	_info.menuModeFlag = _info.menuMode != 0;

	Entry entry;
	// Volume 0xFFFF sends reads of this entry to the loose file.
	entry.volume = 0xFFFF;
	entry.size = (uint32)file->size();
	entry.name = kInfoName;
	_entries.setVal(Common::Path(kInfoName), entry);
	return true;
}

bool Qorv2AmigaArchive::loadPrefMenuMode() {
	std::unique_ptr<Common::File> file = openLoose("PREF");
	if (!file)
		return false;
	const int64 size = file->size();
	if (size <= 0 || size > 65536)
		return false;
	// The extra zero byte ends the text for strstr.
	Common::Array<char> text((uint32)size + 1, 0);
	if (file->read(text.data(), (uint32)size) != (uint32)size)
		return false;
	const char *begin = text.data();
	const char *end = begin + size;
	// Scanning starts at the "* PREF" line if there is one, else at the file start.
	const char *p = strstr(begin, "* PREF");
	if (!p)
		p = begin;
	Common::Array<uint32> numbers;
	auto blank = [](char c) { return c == ' ' || c == '\t'; };
	// Each entry is '*', a key, ':' and a decimal value; up to 16 values are kept in order.
	while (p < end && numbers.size() < 16) {
		while (p < end && *p != '*')
			p++;
		if (p >= end)
			break;
		p++;
		while (p < end && blank(*p))
			p++;
		while (p < end && *p != ':' && *p != '\r' && *p != '\n' && *p != '*')
			p++;
		// An entry with no ':' before the line ends or before the next '*' is skipped.
		if (p >= end || *p != ':')
			continue;
		p++;
		while (p < end && blank(*p))
			p++;
		// A non-numeric value adds nothing, so later values move down one place.
		if (p < end && *p >= '0' && *p <= '9') {
			uint32 value = 0;
			while (p < end && *p >= '0' && *p <= '9')
				value = value * 10 + (uint32)(*p++ - '0');
			numbers.push_back(value);
		}
	}
	if (numbers.size() < 2)
		return false;
	// The second value is the menu mode, keeping its low byte; for "*A: 5" and "*MENUMODE: 258",
	// numbers is {5, 258} and menuMode is 2.
	_info.menuMode = (byte)(numbers[1] & 0xFF);
	debugC(1, kDebugResources, "Amiga PREF MENUMODE=%u (0=SHADE/1=GFX/2=SOLID/3=POINTS)", _info.menuMode);
	return true;
}

} // namespace Qorv2
