/*
 * Locates a versioned engine data ZIP, checks its version.dat, and can register one directory of
 * it with SearchMan. openDataFile finds the file, parseVersion checks the version text, and
 * SubtreeArchive presents the `<directory>/` subtree as if it were the archive root. The folder
 * list in g_engineDataPaths is the only state shared between calls.
 */
#include "common/engine-data.h"

#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/ptr.h"
#include "common/stream.h"
#include "common/ustr.h"
#include "common/zip-archive.h"

#include <cctype>

namespace Common {

const char *const kEngineDataArchiveName = "data";

namespace {

// Set by setEngineDataPaths and searched in order by openDataFile, after the search manager has
// failed.
Array<Path> g_engineDataPaths;

// version.dat is a few bytes of text; anything longer is not one.
constexpr uint32 kMaxVersionFileSize = 64;

/** The `<directory>/` subtree of an archive, seen with that prefix stripped. */
class SubtreeArchive : public Archive {
public:
	SubtreeArchive(Archive *parent, const Path &prefix) : _parent(parent), _prefix(prefix.normalize()) {}

	// An empty path is refused; otherwise it would map to the prefix directory itself.
	bool hasFile(const Path &path) const override { return !path.normalize().empty() && _parent->hasFile(inner(path)); }
	bool isPathDirectory(const Path &path) const override { return _parent->isPathDirectory(inner(path)); }

	// Lists the parent's members and keeps those under the prefix, renamed without it. Returns how
	// many were added.
	int listMembers(ArchiveMemberList &list) const override {
		ArchiveMemberList all;
		_parent->listMembers(all);
		int count = 0;
		for (const ArchiveMemberPtr &member : all) {
			Path stripped;
			if (member && strip(member->getPathInArchive(), stripped)) {
				list.push_back(ArchiveMemberPtr(new GenericArchiveMember(stripped, *this)));
				++count;
			}
		}
		return count;
	}

	ArchiveMemberPtr getMember(const Path &path) const override {
		// A member is returned only if its path in the parent lies strictly below the prefix.
		ArchiveMemberPtr member = path.normalize().empty() ? ArchiveMemberPtr() : _parent->getMember(inner(path));
		Path stripped;
		if (!member || !strip(member->getPathInArchive(), stripped))
			return ArchiveMemberPtr();
		return ArchiveMemberPtr(new GenericArchiveMember(stripped, *this));
	}

	SeekableReadStream *createReadStreamForMember(const Path &path) const override {
		if (path.normalize().empty())
			return nullptr;
		return _parent->createReadStreamForMember(inner(path));
	}

private:
	// Maps an outer path into the parent, so "fonts/a.fnt" with prefix "dw" becomes
	// "dw/fonts/a.fnt".
	Path inner(const Path &path) const { return _prefix.join(path.normalize()); }

	/** `path` without the prefix; false when it lies outside the subtree. */
	bool strip(const Path &path, Path &out) const {
		// Components are compared case-insensitively. With prefix "dw", "DW/fonts/a.fnt" yields
		// "fonts/a.fnt", while "dw" alone returns false because nothing is left after the prefix.
		const Array<String> prefix = _prefix.splitComponents();
		const Array<String> components = path.normalize().splitComponents();
		if (components.size() <= prefix.size())
			return false;
		for (uint i = 0; i < prefix.size(); ++i) {
			if (!components[i].equalsIgnoreCase(prefix[i]))
				return false;
		}
		out = Path::joinComponents(Array<String>(components.begin() + prefix.size(), components.end()));
		return true;
	}

	ScopedPtr<Archive> _parent;
	Path _prefix;
};

/** The data file through the search manager, else from the engine data folders. */
SeekableReadStream *openDataFile(const String &filename) {
	// File::open is tried first. On failure the File is deleted, and each data folder is checked
	// for a regular file of that name.
	File *file = new File();
	if (file->open(Path(filename)))
		return file;
	delete file;
	for (const Path &folder : g_engineDataPaths) {
		FSNode node = FSNode(folder).getChild(filename);
		if (node.exists() && !node.isDirectory()) {
			if (SeekableReadStream *stream = node.createReadStream())
				return stream;
		}
	}
	return nullptr;
}

/** Reads "major.minor" (surrounding white space allowed). */
bool parseVersion(SeekableReadStream &stream, int &major, int &minor) {
	// Files over 64 bytes are refused before reading, which keeps the zeroed 65-byte buffer
	// NUL-terminated.
	if (stream.size() > kMaxVersionFileSize)
		return false;
	char text[kMaxVersionFileSize + 1] = {};
	const uint32 n = stream.read(text, (uint32)stream.size());
	String version(text, n);
	version.trim();
	const char *p = version.c_str();
	auto number = [&p](int &out) {
		if (!isdigit((unsigned char)*p))
			return false;
		out = 0;
		// The check comes before each digit is added, so at most six digits are taken and int
		// cannot overflow. "1234567" fails at its seventh digit.
		for (; isdigit((unsigned char)*p); ++p) {
			if (out > 99999)
				return false;
			out = out * 10 + (*p - '0');
		}
		return true;
	};
	// "1.2" passes. "1", "1.", "1.2b" and ".2" fail, as does anything after the minor number.
	if (!number(major) || *p++ != '.' || !number(minor))
		return false;
	return *p == '\0';
}

} // namespace

void setEngineDataPaths(const Array<Path> &paths) {
	g_engineDataPaths = paths;
}

const Array<Path> &getEngineDataPaths() {
	return g_engineDataPaths;
}

bool load_engine_data(const String &filename, const String &directory, int major, int minor, U32String &errorMessage,
                      bool addToSearchMan) {
	// Cleared first, so a successful call leaves errorMessage empty.
	errorMessage = U32String();
	SeekableReadStream *stream = openDataFile(filename);
	if (!stream) {
		errorMessage = U32String(String::format("Unable to locate the '%s' engine data file.", filename.c_str()));
		return false;
	}
	ScopedPtr<Archive> zip(makeZipArchive(stream));
	const String corrupt = String::format("The '%s' engine data file is corrupt.", filename.c_str());
	if (!zip) {
		errorMessage = U32String(corrupt);
		return false;
	}
	// A missing version.dat or an unparsable one is reported as a corrupt file, like an unopenable
	// ZIP.
	ScopedPtr<SeekableReadStream> versionFile(zip->createReadStreamForMember(Path(directory).appendComponent("version.dat")));
	int foundMajor = 0, foundMinor = 0;
	if (!versionFile || !parseVersion(*versionFile, foundMajor, foundMinor)) {
		errorMessage = U32String(corrupt);
		return false;
	}
	// Both numbers must match exactly; a newer minor version is refused as well.
	if (foundMajor != major || foundMinor != minor) {
		errorMessage = U32String(String::format(
		    "Incorrect version of the '%s' engine data file found. Expected %d.%d but got %d.%d.", filename.c_str(),
		    major, minor, foundMajor, foundMinor));
		return false;
	}
	if (addToSearchMan) {
		// Any earlier "data" registration is removed first, so repeated loads replace each other.
		// zip.release() gives the archive to the SubtreeArchive, which deletes it through its
		// ScopedPtr.
		SearchMan.remove(kEngineDataArchiveName);
		SearchMan.add(kEngineDataArchiveName, new SubtreeArchive(zip.release(), Path(directory)), 0, true);
	}
	return true;
}

} // namespace Common
