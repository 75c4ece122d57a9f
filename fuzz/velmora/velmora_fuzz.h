#ifndef FUZZ_VELMORA_VELMORA_FUZZ_H
#define FUZZ_VELMORA_VELMORA_FUZZ_H

// What the velmora fuzz targets share: a silent log, a check that stops the
// run, the fuzz input served under game file names through SearchMan, and a
// headless system with the Spanish first game's description for an engine.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/memstream.h"
#include "common/path.h"
#include "common/textconsole.h"
#include "engine/advancedDetector.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace VelmoraFuzz {

inline void quiet(const char *) {}

inline void check(bool condition) {
	if (!condition)
		abort();
}

/** Every name given opens the same bytes: the fuzz input, which it does not own. */
class InputArchive : public Common::Archive {
public:
	InputArchive(const uint8_t *data, uint32 size, std::initializer_list<const char *> names)
	    : _data(data), _size(size), _names(names) {}

	bool hasFile(const Common::Path &path) const override { return nameOf(path) != nullptr; }
	int listMembers(Common::ArchiveMemberList &list) const override {
		for (const char *name : _names)
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(name), *this)));
		return (int)_names.size();
	}
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override {
		const char *name = nameOf(path);
		if (!name)
			return Common::ArchiveMemberPtr();
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(name), *this));
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::Path &path) const override {
		return hasFile(path) ? new Common::MemoryReadStream(_data, _size) : nullptr;
	}

private:
	const char *nameOf(const Common::Path &path) const {
		for (const char *name : _names)
			if (path.equalsIgnoreCase(Common::Path(name)))
				return name;
		return nullptr;
	}

	const uint8_t *_data;
	uint32 _size;
	std::vector<const char *> _names;
};

/**
 * Splits the input into records {uint8 chunk, uint16 length, bytes} filling
 * `entries` chunks (the chunk number taken modulo `entries`, a length cut to
 * what is left); a chunk given twice keeps its last bytes.
 */
inline std::vector<std::vector<uint8_t>> chunkRecords(const uint8_t *data, size_t size, uint32 entries) {
	std::vector<std::vector<uint8_t>> chunks(entries);
	for (size_t at = 0; at + 3 <= size;) {
		const uint32 chunk = data[at] % entries;
		const size_t length = MIN<size_t>(READ_LE_UINT16(data + at + 1), size - at - 3);
		at += 3;
		chunks[chunk].assign(data + at, data + at + length);
		at += length;
	}
	return chunks;
}

/** A chunk archive: the table of offsets, the table of sizes, then the chunks. */
inline std::vector<uint8_t> chunkArchive(const std::vector<std::vector<uint8_t>> &chunks) {
	const uint32 entries = (uint32)chunks.size();
	std::vector<uint8_t> bytes(8 * entries, 0);
	for (uint32 i = 0; i < entries; ++i) {
		WRITE_LE_UINT32(&bytes[4 * i], (uint32)bytes.size());
		WRITE_LE_UINT32(&bytes[4 * (entries + i)], (uint32)chunks[i].size());
		bytes.insert(bytes.end(), chunks[i].begin(), chunks[i].end());
	}
	return bytes;
}

/** Serves the input under `names` while alive (SearchMan owns the archive). */
class ScopedInputArchive {
public:
	ScopedInputArchive(const char *searchName, const uint8_t *data, uint32 size,
	                   std::initializer_list<const char *> names)
	    : _searchName(searchName) {
		SearchMan.add(_searchName, new InputArchive(data, size, names), 1000, true);
	}
	~ScopedInputArchive() { SearchMan.remove(_searchName); }
	ScopedInputArchive(const ScopedInputArchive &) = delete;
	ScopedInputArchive &operator=(const ScopedInputArchive &) = delete;

private:
	const char *_searchName;
};

/** The headless system and the game description an engine is made with, set up once. */
struct EngineSetUp {
	HeadlessSystem *system;
	ADGameDescription desc{};

	EngineSetUp() : system(new HeadlessSystem()) {
		Common::setLogSink(quiet);
		system->initBackend();
		g_system = system;
		ConfMan.addGameDomain("fuzz");
		ConfMan.setActiveDomain("fuzz");
		desc.gameId = "grumlets";
		desc.extra = "";
		desc.language = Common::ES_ESP;
		desc.platform = Common::kPlatformWindows;
		desc.guiOptions = "";
	}
};

inline EngineSetUp &engineSetUp() {
	static EngineSetUp setUp;
	return setUp;
}

} // namespace VelmoraFuzz

#endif
