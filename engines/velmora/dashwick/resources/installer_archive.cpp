/*
 * Presents an uninstalled disc as one archive. Two loose data files answer to RESOURCE.003 and
 * RESOURCE.004, and every other name goes to the InstallShield cabinet. The memcaching base class
 * calls readContentsForPath() for a member's bytes, and readWhole() reads the chosen stream whole
 * into a buffer that it hands over. The factory checks the folder first and returns null when the
 * loose data2.ps file or the cabinet cannot be had.
 */
#include "dashwick/resources/installer_archive.h"

#include "common/archive.h"
#include "common/fs.h"
#include "common/installshield-archive.h"
#include "common/memcache-archive.h"
#include "common/ptr.h"
#include "common/stream.h"

#include <memory>
#include <new>

namespace Velmora {

namespace {

const char kDashwickLooseResource3[] = "RESOURCE.003";
const char kDashwickLooseResource4[] = "RESOURCE.004";
// 128 MiB, passed to the memcaching base class as its cache limit.
const uint32 kDashwickInstallerCacheLimit = 134217728;

class DashwickInstallerArchive : public Common::MemcachingCaseInsensitiveArchive {
public:
	DashwickInstallerArchive(Common::Archive *cabinet, const Common::FSNode &data2, const Common::FSNode &data3)
	    : MemcachingCaseInsensitiveArchive(kDashwickInstallerCacheLimit), _cabinet(cabinet), _data2(data2),
	      _data3(data3), _hasData3(data3.exists() && !data3.isDirectory()) {}

	bool hasFile(const Common::Path &path) const override {
		// The loose names match case-insensitively and are tested before the cabinet is asked.
		if (isName(path, kDashwickLooseResource3) || (_hasData3 && isName(path, kDashwickLooseResource4)))
			return true;
		return _cabinet->hasFile(path);
	}

	int listMembers(Common::ArchiveMemberList &list) const override {
		Common::ArchiveMemberList cabinetMembers;
		_cabinet->listMembers(cabinetMembers);
		int added = 0;
		for (const Common::ArchiveMemberPtr &m : cabinetMembers) {
			// Cabinet members are re-wrapped with this archive as their owner, so opening them
			// goes through this archive.
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(m->getPathInArchive(), *this)));
			++added;
		}
		// RESOURCE.003 is listed unconditionally, since the factory makes no archive without
		// data2.ps.
		list.push_back(memberFor(Common::Path(kDashwickLooseResource3)));
		++added;
		// RESOURCE.004 is added only when the cabinet lacks it, so the name is not listed twice.
		if (_hasData3 && !_cabinet->hasFile(Common::Path(kDashwickLooseResource4))) {
			list.push_back(memberFor(Common::Path(kDashwickLooseResource4)));
			++added;
		}
		return added;
	}

	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override {
		return hasFile(path) ? memberFor(path) : Common::ArchiveMemberPtr();
	}

	Common::SharedArchiveContents readContentsForPath(const Common::Path &translatedPath) const override {
		// The loose files take precedence over any cabinet member of the same name.
		if (isName(translatedPath, kDashwickLooseResource3))
			return readWhole(_data2.createReadStream());
		if (_hasData3 && isName(translatedPath, kDashwickLooseResource4))
			return readWhole(_data3.createReadStream());
		return readWhole(_cabinet->createReadStreamForMember(translatedPath));
	}

private:
	static bool isName(const Common::Path &path, const char *name) {
		return path.toString().equalsIgnoreCase(name);
	}

	Common::ArchiveMemberPtr memberFor(const Common::Path &path) const {
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this));
	}

	/** The whole stream as a buffer; missing for no stream, 4 GiB or more, a short read or a read error. */
	static Common::SharedArchiveContents readWhole(Common::SeekableReadStream *raw) {
		Common::ScopedPtr<Common::SeekableReadStream> stream(raw);
		if (!stream)
			return Common::SharedArchiveContents::makeFileNotFound();
		const int64 size = stream->size();
		// Sizes of 4 GiB or more do not fit the 32-bit read count used below.
		if (size < 0 || size >= (int64)0x100000000LL)
			return Common::SharedArchiveContents::makeFileNotFound();
		// An empty stream still gets a one-byte buffer, so a null result here means only that
		// allocation failed.
		byte *data = new (std::nothrow) byte[size > 0 ? (size_t)size : 1];
		if (!data)
			return Common::SharedArchiveContents::makeFileNotFound();
		stream->seek(0);
		const uint32 got = stream->read(data, (uint32)size);
		if (got != (uint32)size || stream->err()) {
			// The buffer is freed only on failure; on success it passes to the returned contents.
			delete[] data;
			return Common::SharedArchiveContents::makeFileNotFound();
		}
		return Common::SharedArchiveContents(data, (uint32)size);
	}

	Common::ScopedPtr<Common::Archive> _cabinet;
	Common::FSNode _data2;
	Common::FSNode _data3;
	bool _hasData3;
};

} // namespace

Common::Archive *makeDashwickInstallerArchive(const Common::FSNode &folder) {
	const Common::FSNode data2 = folder.getChild("data2.ps");
	// Without data2.ps as a file there is no RESOURCE.003, so no archive is made.
	if (!data2.exists() || data2.isDirectory())
		return nullptr;
	Common::Archive *cabinet = Common::makeInstallShieldArchive(folder.getChild("data1.cab"));
	if (!cabinet)
		return nullptr;
	// The archive takes over the cabinet; data3.ps is passed even when absent, and the constructor
	// checks it.
	return new DashwickInstallerArchive(cabinet, data2, folder.getChild("data3.ps"));
}

} // namespace Velmora
