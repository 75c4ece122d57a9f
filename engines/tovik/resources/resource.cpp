/*
 * Reads the table file TOVIK.TBL and loads resources through it. readTableFileContents checks the
 * magic and a version of 4 to 6, picks the resource and sound table offsets listed for the main
 * data file's size, then reads sorted resource records, sound offsets and the strings kept for the
 * game language, stopping with an error on any short or out-of-range read. readTableFile copies
 * the result into the engine's arrays, after which findData binary-searches resource ids and
 * loadData reads a resource's bytes from the main data file or, for source 2, from the table file.
 */
#include "resources/resource.h"

#include "common/debug.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstdlib>
#include <cstring>

namespace Tovik {

namespace {

const char *const kTableFileName = "TOVIK.TBL";
constexpr int kHostLanguageEnglish = 7;
constexpr int kHostLanguageSpanish = 10;

[[noreturn]] void tableError() {
	error("Unable to read '%s'", kTableFileName);
}

/** Bounded reads: a table file that ends early is a damaged table file. */
class TableReader {
public:
	explicit TableReader(Common::SeekableReadStream &in) : _in(in) {}

	// Values are big-endian; a short read ends in tableError, which does not return.
	uint32 u32() { return take<4>() ? READ_BE_UINT32(_buf) : 0; }
	uint16 u16() { return take<2>() ? READ_BE_UINT16(_buf) : 0; }
	uint8 u8() { return take<1>() ? _buf[0] : 0; }
	void seek(uint32 offset) {
		if (offset > _in.size() || !_in.seek(offset))
			tableError();
	}
	// Skipping goes through seek, so it is bounded by the stream size too.
	void skip(uint32 n) { seek((uint32)_in.pos() + n); }
	void bytes(char *dst, uint32 n) {
		if (_in.read(dst, n) != n)
			tableError();
	}
	/** Whether `records` records of `size` bytes remain, checked before anything is allocated. */
	void need(uint32 records, uint32 size) {
		// The product is taken in 64 bits, so 65535 records of 11 bytes cannot wrap.
		const int64 left = _in.size() - _in.pos();
		if (left < 0 || (uint64)records * size > (uint64)left)
			tableError();
	}

private:
	template<int N>
	bool take() {
		if (_in.read(_buf, N) != N)
			tableError();
		return true;
	}

	Common::SeekableReadStream &_in;
	byte _buf[4] = {};
};

} // namespace

// Flag 1 keeps a string only for English, flag 2 only for Spanish; any other flag keeps it for
// every language.
bool tableStringKept(uint8 flag, int language) {
	if (flag == 1)
		return language == kHostLanguageEnglish;
	if (flag == 2)
		return language == kHostLanguageSpanish;
	return true;
}

void readTableFileContents(Common::SeekableReadStream &in, int64 mainDataFileSize, int language,
                           TableFileContents &out) {
	TableReader r(in);
	r.seek(0);
	char magic[4];
	r.bytes(magic, 4);
	if (memcmp(magic, "TTBL", 4) != 0)
		tableError();
	out.version = r.u32();
	if (out.version < 4 || out.version > 6)
		tableError();
	const uint32 stringsOffset = r.u32();

	// Each entry is 12 bytes: main data file size, resource table offset, sound table offset; a
	// size that does not match skips the two offsets. Zero offsets count as not found.
	const uint8 entries = r.u8();
	uint32 resourcesOffset = 0, soundsOffset = 0;
	bool found = false;
	for (int i = 0; i < entries && !found; i++) {
		const uint32 size = r.u32();
		if ((int64)size != mainDataFileSize) {
			r.skip(8);
			continue;
		}
		resourcesOffset = r.u32();
		soundsOffset = r.u32();
		found = true;
	}
	if (!found || resourcesOffset == 0 || soundsOffset == 0)
		tableError();

	r.seek(resourcesOffset);
	const uint16 resourceCount = r.u16();
	// A record is id 2, offset 4 and size 4 bytes, plus a source byte from version 5.
	const uint32 recordSize = out.version == 4 ? 10 : 11;
	r.need(resourceCount, recordSize);
	out.resources.resize(resourceCount);
	for (uint32 i = 0; i < resourceCount; i++) {
		ResourceEntry &e = out.resources[i];
		e.id = r.u16();
		e.offset = (int32)r.u32();
		e.size = (int32)r.u32();
		e.source = 0;
		if (out.version >= 5) {
			e.source = r.u8();
			// Source 0 reads from the main data file; source 2, allowed only in version 6, reads
			// from the table file.
			if (e.source != 0 && !(e.source == 2 && out.version == 6))
				error("Invalid resource source in '%s'", kTableFileName);
		}
		if (e.size < 0 || e.offset < 0)
			error("Invalid resource %d in '%s'", e.id, kTableFileName);
		// Ids must rise strictly for findData's binary search, so a duplicate id is rejected too.
		if (i > 0 && e.id <= out.resources[i - 1].id)
			error("Unsorted resource table in '%s' at resource %d", kTableFileName, e.id);
	}

	r.seek(soundsOffset);
	const uint16 soundCount = r.u16();
	r.need(soundCount, 4);
	out.soundOffsets.resize(soundCount);
	for (uint32 i = 0; i < soundCount; i++)
		out.soundOffsets[i] = r.u32();

	r.seek(stringsOffset);
	const uint16 stringCount = r.u16();
	// Only the four fixed bytes per string are checked here; each text is checked as it is read.
	r.need(stringCount, 4);
	for (uint32 i = 0; i < stringCount; i++) {
		StringEntry entry;
		entry.id = r.u16();
		const uint8 flag = r.u8();
		const uint8 length = r.u8();
		// length is at most 255, so the text always fits.
		char text[256];
		// The text is read even when dropped, keeping the stream at the next record.
		r.bytes(text, length);
		if (!tableStringKept(flag, language))
			continue;
		entry.text = Common::String(text, length);
		out.strings.push_back(entry);
	}
}

void TovikEngine::readTableFile() {
	if (!_tableFile.open(Common::Path(kTableFileName)))
		tableError();
	TableFileContents contents;
	readTableFileContents(_tableFile, _mainDataFile.size(), _gameLanguage, contents);

	freeTables();
	_resourceEntriesCount = (int)contents.resources.size();
	// One spare element keeps the allocation size above zero for an empty table.
	_resourceEntries = (ResourceEntry *)malloc(sizeof(ResourceEntry) * (_resourceEntriesCount + 1));
	if (!_resourceEntries)
		error("Unable to allocate %d bytes", (int)sizeof(ResourceEntry) * _resourceEntriesCount);
	for (int i = 0; i < _resourceEntriesCount; i++)
		_resourceEntries[i] = contents.resources[i];
	_soundOffsetsCount = (int)contents.soundOffsets.size();
	_soundOffsets = (uint32 *)malloc(sizeof(uint32) * (_soundOffsetsCount + 1));
	if (!_soundOffsets)
		error("Unable to allocate %d bytes", (int)sizeof(uint32) * _soundOffsetsCount);
	for (int i = 0; i < _soundOffsetsCount; i++)
		_soundOffsets[i] = contents.soundOffsets[i];
	_stringEntries = contents.strings;
}

// Binary search over the ids sorted by readTableFileContents; a missing id, or an empty table, is
// fatal rather than returning null.
ResourceEntry *TovikEngine::findData(int id) {
	int lo = 0, hi = _resourceEntriesCount - 1;
	while (lo <= hi) {
		const int mid = (lo + hi) / 2;
		const int cmp = id - _resourceEntries[mid].id;
		if (cmp == 0)
			return &_resourceEntries[mid];
		if (cmp < 0)
			hi = mid - 1;
		else
			lo = mid + 1;
	}
	error("findData() resource %d not found", id);
}

uint8 *TovikEngine::loadData(int id, uint8 *buffer, int *size) {
	debugC(9, kDebugResources, "loadData() id %d", id);
	const ResourceEntry *entry = findData(id);
	uint8 *data = buffer;
	if (!data) {
		// A zero-size resource still gets a one-byte buffer.
		data = (uint8 *)malloc(entry->size > 0 ? entry->size : 1);
		if (!data)
			error("Unable to allocate %d bytes", entry->size);
	}
	Common::File &file = entry->source == 2 ? _tableFile : _mainDataFile;
	if (!file.isOpen() || !file.seek(entry->offset) || file.read(data, entry->size) != (uint32)entry->size) {
		// Only a buffer allocated here is freed; a caller's buffer is left alone.
		if (!buffer)
			free(data);
		if (entry->source == 2)
			error("Unable to read resource %d from '%s'", id, kTableFileName);
		error("Unable to read resource %d from '%s'", id, _mainDataFileName);
	}
	if (size)
		*size = entry->size;
	return data;
}

void TovikEngine::loadDataInto(int id, uint8 *buffer, int capacity, int *size) {
	const ResourceEntry *entry = findData(id);
	// The size is checked before loadData writes into the caller's buffer.
	if (entry->size > capacity)
		error("Resource %d of %d bytes does not fit in %d bytes", id, entry->size, capacity);
	loadData(id, buffer, size);
}

uint8 *TovikEngine::loadResourceBuffer(int id, int &size) {
	return loadData(id, nullptr, &size);
}

// Returns the text of the first string with the id, or nullptr when none has it.
const char *TovikEngine::getString(int id) const {
	for (const StringEntry &entry : _stringEntries)
		if (entry.id == id)
			return entry.text.c_str();
	return nullptr;
}

} // namespace Tovik
