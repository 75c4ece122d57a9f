/*
 * Writes little-endian words into growing byte vectors and lays out two table-file formats with
 * one routine. A chunk archive puts offsets at 0, and RESOURCE.000 puts a leading byte first with
 * its tables after. layOut places each body in index order, records its offset and size, and then
 * applies raw overrides. GameFolder couples a temporary directory to SearchMan, so files written
 * through it are found by name until the object is destroyed.
 */
#include "velmora_fixtures.h"

#include "common/archive.h"
#include "common/endian.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/textconsole.h"
#include "support/tempdir.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace VelmoraFixtures {

void putUint8(Bytes &out, uint8 value) {
	out.push_back(value);
}

void putUint16LE(Bytes &out, uint16 value) {
	// The vector grows first, so the checked set call always has room.
	out.resize(out.size() + 2);
	setUint16LE(out, out.size() - 2, value);
}

void putUint32LE(Bytes &out, uint32 value) {
	out.resize(out.size() + 4);
	setUint32LE(out, out.size() - 4, value);
}

void putBytes(Bytes &out, const Bytes &more) {
	out.insert(out.end(), more.begin(), more.end());
}

void setUint16LE(Bytes &out, size_t at, uint16 value) {
	// The check is a debug assert only, so release builds write without it.
	assert(at <= out.size() && out.size() - at >= 2);
	WRITE_LE_UINT16(out.data() + at, value);
}

void setUint32LE(Bytes &out, size_t at, uint32 value) {
	assert(at <= out.size() && out.size() - at >= 4);
	WRITE_LE_UINT32(out.data() + at, value);
}

Bytes filled(size_t count, byte value) {
	return Bytes(count, value);
}

Bytes sequence(size_t count, byte first) {
	Bytes out(count);
	for (size_t i = 0; i < count; ++i)
		out[i] = (byte)(first + i);
	return out;
}

Common::Array<byte> toArray(const Bytes &bytes) {
	return Common::Array<byte>(bytes.data(), bytes.size());
}

namespace {

// Shared layout of both table files: a header of `headerSize` bytes, the
// offset words at `offsetPos`, the size words at `sizePos`, bodies after.
struct TableLayout {
	uint32 entryCount;
	uint32 offsetPos;
	uint32 sizePos;
	uint32 bodyStart;
};

Bytes layOut(const TableLayout &layout, const std::map<uint32, Bytes> &bodies,
             const std::map<uint32, std::pair<uint32, uint32>> &raw, byte leading, std::vector<uint32> *offsetsOut) {
	// The header region is zero-filled up to bodyStart. Bodies are appended after it.
	Bytes out(layout.bodyStart, 0);
	// The leading byte is written only when the offset table does not start at byte 0. Otherwise
	// it would overwrite entry 0's offset.
	if (!out.empty() && layout.offsetPos > 0)
		out[0] = leading;
	std::vector<uint32> offsets(layout.entryCount, 0);
	for (uint32 i = 0; i < layout.entryCount; ++i) {
		// An entry without a body gets the current end as its offset and size 0, the place where
		// it would begin.
		offsets[i] = (uint32)out.size();
		uint32 size = 0;
		auto it = bodies.find(i);
		if (it != bodies.end()) {
			size = (uint32)it->second.size();
			putBytes(out, it->second);
		}
		setUint32LE(out, layout.offsetPos + 4 * i, offsets[i]);
		setUint32LE(out, layout.sizePos + 4 * i, size);
	}
	for (const auto &entry : raw) {
		// Raw entries beyond the table are ignored, since there is no word to overwrite.
		if (entry.first >= layout.entryCount)
			continue;
		setUint32LE(out, layout.offsetPos + 4 * entry.first, entry.second.first);
		setUint32LE(out, layout.sizePos + 4 * entry.first, entry.second.second);
	}
	if (offsetsOut)
		*offsetsOut = offsets;
	return out;
}

TableLayout chunkLayout(uint32 entryCount, uint32 gap) {
	// Offsets go at 0, sizes at 4n, and bodies start at 8n + gap. With 40 entries, sizes start at
	// 160 and bodies at 320.
	return TableLayout{entryCount, 0, 4 * entryCount, 8 * entryCount + gap};
}

// 100 entries: offsets at 1 … 400, sizes at 401 … 800, bodies from 801.
const TableLayout kResource000Layout = {100, 1, 401, 801};

} // namespace

ChunkArchiveBuilder &ChunkArchiveBuilder::chunk(uint32 index, const Bytes &payload) {
	_chunks[index] = payload;
	return *this;
}

ChunkArchiveBuilder &ChunkArchiveBuilder::rawEntry(uint32 index, uint32 offset, uint32 size) {
	_raw[index] = std::make_pair(offset, size);
	return *this;
}

ChunkArchiveBuilder &ChunkArchiveBuilder::gap(uint32 bytes) {
	_gap = bytes;
	return *this;
}

Bytes ChunkArchiveBuilder::build() const {
	return layOut(chunkLayout(_entryCount, _gap), _chunks, _raw, 0, nullptr);
}

uint32 ChunkArchiveBuilder::offsetOf(uint32 index) const {
	std::vector<uint32> offsets;
	// Raw entries are left out here, so this reports the layout's offset, not an overwritten one.
	layOut(chunkLayout(_entryCount, _gap), _chunks, {}, 0, &offsets);
	return index < offsets.size() ? offsets[index] : 0;
}

Bytes buildChunkArchive(const std::vector<Bytes> &chunks, uint32 entryCount) {
	ChunkArchiveBuilder builder(entryCount);
	for (uint32 i = 0; i < chunks.size(); ++i)
		builder.chunk(i, chunks[i]);
	return builder.build();
}

Resource000Builder &Resource000Builder::entry(uint32 index, const Bytes &payload) {
	_entries[index] = payload;
	return *this;
}

Resource000Builder &Resource000Builder::rawEntry(uint32 index, uint32 offset, uint32 size) {
	_raw[index] = std::make_pair(offset, size);
	return *this;
}

Resource000Builder &Resource000Builder::leadingByte(byte value) {
	_leading = value;
	return *this;
}

Bytes Resource000Builder::build() const {
	return layOut(kResource000Layout, _entries, _raw, _leading, nullptr);
}

uint32 Resource000Builder::offsetOf(uint32 index) const {
	std::vector<uint32> offsets;
	layOut(kResource000Layout, _entries, {}, _leading, &offsets);
	return index < offsets.size() ? offsets[index] : 0;
}

Bytes buildResource000(const std::map<uint32, Bytes> &entries) {
	Resource000Builder builder;
	for (const auto &entry : entries)
		builder.entry(entry.first, entry.second);
	return builder.build();
}

GameFolder::GameFolder() : _dir(new TestSupport::TempDir()) {
	// The counter gives each folder its own SearchMan name, so several can be registered at once.
	static std::atomic<int> counter{0};
	_searchName = Common::String::format("velmora-fixture-%d", counter++);
	_archive = new Common::FSDirectory(Common::Path(_dir->str().c_str()));
	// Priority 100 puts these files ahead of other search paths. The final true hands the
	// directory object to SearchMan.
	SearchMan.add(_searchName, _archive, 100, true);
}

GameFolder::~GameFolder() {
	// Removing the name also releases the directory object. The TempDir is deleted afterwards,
	// when _dir is destroyed.
	SearchMan.remove(_searchName);
}

std::filesystem::path GameFolder::write(const std::string &name, const Bytes &contents) {
	std::filesystem::path full = _dir->write(name, contents);
	// A rescan is needed to make a file written after registration visible to Common::File.
	_archive->rescan();
	return full;
}

std::filesystem::path GameFolder::write(const std::string &name, const std::string &contents) {
	std::filesystem::path full = _dir->write(name, contents);
	_archive->rescan();
	return full;
}

void GameFolder::remove(const std::string &name) {
	std::error_code ec;
	// Removal errors are ignored, so a missing file is not an error.
	std::filesystem::remove(_dir->path() / name, ec);
	_archive->rescan();
}

const std::filesystem::path &GameFolder::path() const {
	return _dir->path();
}

} // namespace VelmoraFixtures
