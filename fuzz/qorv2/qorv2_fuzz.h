#ifndef FUZZ_QORV2_QORV2_FUZZ_H
#define FUZZ_QORV2_QORV2_FUZZ_H

// What the qorv2 fuzz targets share: a silent log, fatal errors that unwind
// instead of ending the run, an engine over the input and an archive that
// serves slices of the input under file names.

#include "../fuzz_support.h"
#include "common/archive.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "qorv2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qorv2Fuzz {

using FuzzSupport::check;
using FuzzSupport::quiet;
using FuzzSupport::setUp;
using FuzzSupport::copyStream;

/** An engine (no system) for a DOS or Amiga description. */
inline std::unique_ptr<Qorv2::Qorv2Engine> makeEngine(bool amiga) {
	static ADGameDescription dos{}, ami{};
	dos.gameId = ami.gameId = "qorv2";
	dos.platform = Common::kPlatformDOS;
	ami.platform = Common::kPlatformAmiga;
	return std::unique_ptr<Qorv2::Qorv2Engine>(new Qorv2::Qorv2Engine(nullptr, amiga ? &ami : &dos));
}

/** Serves named slices of the input (the input outlives the archive). */
class SliceArchive : public Common::Archive {
public:
	void add(const char *name, const uint8_t *data, size_t size) { _files.push_back({name, {data, size}}); }

	bool hasFile(const Common::Path &path) const override { return find(path) != nullptr; }
	int listMembers(Common::ArchiveMemberList &list) const override {
		for (const auto &file : _files)
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(file.first), *this)));
		return (int)_files.size();
	}
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override {
		return hasFile(path) ? Common::ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this))
		                     : Common::ArchiveMemberPtr();
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::Path &path) const override {
		const std::pair<const uint8_t *, size_t> *slice = find(path);
		return slice ? new Common::MemoryReadStream(slice->first, (uint32)slice->second) : nullptr;
	}

private:
	const std::pair<const uint8_t *, size_t> *find(const Common::Path &path) const {
		for (const auto &file : _files)
			if (path.equalsIgnoreCase(Common::Path(file.first)))
				return &file.second;
		return nullptr;
	}

	std::vector<std::pair<const char *, std::pair<const uint8_t *, size_t>>> _files;
};

/** Splits the input into `count` slices by leading u32 little-endian lengths (the last takes the rest). */
inline std::vector<std::pair<const uint8_t *, size_t>> split(const uint8_t *data, size_t size, size_t count) {
	std::vector<std::pair<const uint8_t *, size_t>> slices;
	size_t header = 4 * (count - 1);
	if (size < header)
		return slices;
	const uint8_t *at = data + header;
	size_t left = size - header;
	for (size_t i = 0; i + 1 < count; i++) {
		size_t length = (size_t)data[4 * i] | (size_t)data[4 * i + 1] << 8 | (size_t)data[4 * i + 2] << 16 |
		                (size_t)data[4 * i + 3] << 24;
		if (length > left)
			length = left;
		slices.push_back({at, length});
		at += length;
		left -= length;
	}
	slices.push_back({at, left});
	return slices;
}

} // namespace Qorv2Fuzz

#endif
