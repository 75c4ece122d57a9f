#include "common/installshield-archive.h"

#include "common/fs.h"
#include "common/installshield-header.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <libunshield.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

namespace {

// The library looks for "<prefix>1.hdr", "<prefix>1.cab", "<prefix>2.cab", ...;
// a set with more volumes than this is taken for damage.
constexpr int kMaxVolumes = 64;

void quietLibrary() {
	// The library logs globally, to standard error, at a high level by default.
	static std::once_flag once;
	std::call_once(once, [] { unshield_set_log_level(UNSHIELD_LOG_LEVEL_LOWEST); });
}

/**
 * The library's volume prefix: the file name cut at its first '.' or digit
 * ("data1.cab" -> "data"). The other files of the set are "<prefix><n>.<ext>".
 */
String volumePrefix(const String &fileName) {
	String prefix;
	for (uint32 i = 0; i < fileName.size(); ++i) {
		const char c = fileName[i];
		if (c == '.' || isdigit((unsigned char)c))
			break;
		prefix += c;
	}
	return prefix;
}

enum class Lookup { Missing, Found, Ambiguous };

/** Finds `name` in `directory` ignoring case, as the library does; two candidates would let it pick either. */
Lookup findIgnoringCase(const FSNode &directory, const String &name, FSNode &out) {
	FSList files;
	directory.getChildren(files, kListFilesOnly, true);
	int found = 0;
	for (const FSNode &file : files) {
		if (file.getName().equalsIgnoreCase(name)) {
			out = file;
			++found;
		}
	}
	return found == 0 ? Lookup::Missing : found == 1 ? Lookup::Found : Lookup::Ambiguous;
}

/** A whole file mapped read-only; only the pages the header check touches are read. */
class MappedFile {
public:
	explicit MappedFile(const FSNode &node) {
		const int fd = open(node.getNativePath().c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return;
		struct stat st;
		if (fstat(fd, &st) == 0) {
			_opened = true;
			if (st.st_size > 0) {
				void *mapped = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
				if (mapped != MAP_FAILED) {
					_data = (const byte *)mapped;
					_size = (size_t)st.st_size;
				} else {
					_opened = false;
				}
			}
		}
		close(fd);
	}
	~MappedFile() {
		if (_data)
			munmap((void *)_data, _size);
	}
	MappedFile(const MappedFile &) = delete;
	MappedFile &operator=(const MappedFile &) = delete;

	bool opened() const { return _opened; }
	const byte *data() const { return _data; }
	size_t size() const { return _size; }

private:
	const byte *_data = nullptr;
	size_t _size = 0;
	bool _opened = false;
};

/**
 * Checks every header the library will read when it opens `cabinet`: for each
 * volume number, "<prefix>n.hdr" if present (and then no further), else
 * "<prefix>n.cab". The first header fixes the layout version for all.
 */
bool checkCabinetHeaders(const FSNode &cabinet, const String &displayName, int &majorVersion) {
	const FSNode directory = cabinet.getParent();
	const String prefix = volumePrefix(cabinet.getName());
	majorVersion = -1;
	for (int volume = 1; volume <= kMaxVolumes; ++volume) {
		FSNode header;
		bool last = false;
		for (const char *suffix : {"hdr", "cab"}) {
			const String name = String::format("%s%d.%s", prefix.c_str(), volume, suffix);
			const Lookup lookup = findIgnoringCase(directory, name, header);
			if (lookup == Lookup::Ambiguous) {
				warning("InstallShield cabinet '%s': several files are called '%s' ignoring case", displayName.c_str(),
				        name.c_str());
				return false;
			}
			if (lookup == Lookup::Found) {
				last = suffix[0] == 'h';
				break;
			}
			header = FSNode();
		}
		if (!header.exists()) {
			if (volume == 1) {
				warning("InstallShield cabinet '%s': no '%s1.hdr' or '%s1.cab' beside it", displayName.c_str(),
				        prefix.c_str(), prefix.c_str());
				return false;
			}
			return true;
		}
		MappedFile file(header);
		if (!file.opened()) {
			warning("InstallShield cabinet '%s': cannot read '%s'", displayName.c_str(), header.getName().c_str());
			return false;
		}
		String problem;
		int version = 0;
		if (!checkInstallShieldHeader(file.data(), file.size(), version, problem, majorVersion)) {
			warning("InstallShield cabinet '%s': header '%s' is damaged: %s", displayName.c_str(),
			        header.getName().c_str(), problem.c_str());
			return false;
		}
		majorVersion = version;
		if (last)
			return true;
	}
	warning("InstallShield cabinet '%s': more than %d volumes", displayName.c_str(), kMaxVolumes);
	return false;
}

/** Reads a whole file descriptor from its start; null (and a warning) when it does not hold `expected` bytes. */
byte *readWhole(int fd, uint64 expected, const char *archive, const char *member) {
	struct stat st;
	if (fstat(fd, &st) != 0 || (uint64)st.st_size != expected) {
		warning("InstallShield cabinet '%s': member '%s' unpacked to %lld bytes instead of %llu", archive, member,
		        (long long)st.st_size, (unsigned long long)expected);
		return nullptr;
	}
	byte *data = (byte *)malloc(expected ? (size_t)expected : 1);
	if (!data) {
		warning("InstallShield cabinet '%s': cannot allocate %llu bytes for member '%s'", archive,
		        (unsigned long long)expected, member);
		return nullptr;
	}
	uint64 got = 0;
	while (got < expected) {
		const ssize_t n = pread(fd, data + got, (size_t)(expected - got), (off_t)got);
		if (n <= 0) {
			free(data);
			warning("InstallShield cabinet '%s': cannot read back member '%s'", archive, member);
			return nullptr;
		}
		got += (uint64)n;
	}
	return data;
}

/**
 * libunshield over a cabinet set in one folder. The folder is held open and
 * named to the library as "/proc/self/fd/<n>/<file>": short (the library cuts
 * file names at 256 bytes), and still valid if the folder is renamed. The
 * library is not thread-safe: every call into it is made under the mutex.
 */
class InstallShieldArchive : public Archive {
public:
	InstallShieldArchive(Unshield *unshield, int directoryFd, const String &name, const std::filesystem::path &tempDir)
	    : _unshield(unshield), _directoryFd(directoryFd), _name(name), _tempDir(tempDir) {
		index();
	}

	~InstallShieldArchive() override {
		unshield_close(_unshield);
		close(_directoryFd);
		if (!_tempDir.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(_tempDir, ec);
		}
	}

	bool hasFile(const Path &path) const override { return find(path) != nullptr; }

	bool isPathDirectory(const Path &path) const override {
		const Path normalized = path.normalize();
		return normalized.empty() || _directories.count(normalized.toLowercaseKey().toStdString()) != 0;
	}

	int listMembers(ArchiveMemberList &list) const override {
		for (const Entry &entry : _entries)
			list.push_back(ArchiveMemberPtr(new GenericArchiveMember(entry._path, *this)));
		return (int)_entries.size();
	}

	ArchiveMemberPtr getMember(const Path &path) const override {
		const Entry *entry = find(path);
		if (entry)
			return ArchiveMemberPtr(new GenericArchiveMember(entry->_path, *this));
		if (isPathDirectory(path) && !path.normalize().empty())
			return ArchiveMemberPtr(new GenericArchiveMember(path.normalize(), *this));
		return ArchiveMemberPtr();
	}

	SeekableReadStream *createReadStreamForMember(const Path &path) const override {
		const Entry *entry = find(path);
		return entry ? extract(*entry) : nullptr;
	}

private:
	struct Entry {
		int _index;
		Path _path;
		uint64 _size;
	};

	void index() {
		const int count = unshield_file_count(_unshield);
		for (int i = 0; i < count; ++i) {
			if (!unshield_file_is_valid(_unshield, i))
				continue;
			const char *file = unshield_file_name(_unshield, i);
			if (!file || !*file)
				continue;
			const char *folder = unshield_directory_name(_unshield, unshield_file_directory(_unshield, i));
			String spelled = folder && *folder ? String(folder) + "\\" + file : String(file);
			// The cabinet's own separator is '\'.
			for (uint32 c = 0; c < spelled.size(); ++c) {
				if (spelled[c] == '\\')
					spelled.setChar('/', c);
			}
			const Path path = Path(spelled).normalize();
			if (path.empty())
				continue;
			// Several file groups may install the same path: the first is kept.
			if (!_byKey.emplace(path.toLowercaseKey().toStdString(), _entries.size()).second)
				continue;
			_entries.push_back(Entry{i, path, (uint64)unshield_file_size(_unshield, i)});
			for (Path parent = path.getParent(); !parent.empty(); parent = parent.getParent()) {
				if (!_directories.insert(parent.toLowercaseKey().toStdString()).second)
					break;
			}
		}
	}

	const Entry *find(const Path &path) const {
		auto it = _byKey.find(path.normalize().toLowercaseKey().toStdString());
		return it == _byKey.end() ? nullptr : &_entries[it->second];
	}

	SeekableReadStream *extract(const Entry &entry) const {
		const String member = entry._path.toString();
		if (entry._size > kMaxInstallShieldMemberSize) {
			warning("InstallShield cabinet '%s': member '%s' declares %llu bytes, more than the limit of %u",
			        _name.c_str(), member.c_str(), (unsigned long long)entry._size, kMaxInstallShieldMemberSize);
			return nullptr;
		}
		// The library writes only to named files: a memory file reached through /proc.
		const int fd = memfd_create("installshield-member", MFD_CLOEXEC);
		if (fd < 0) {
			warning("InstallShield cabinet '%s': cannot create a memory file for member '%s'", _name.c_str(),
			        member.c_str());
			return nullptr;
		}
		const std::string target = "/proc/self/fd/" + std::to_string(fd);
		bool saved;
		{
			std::lock_guard<std::mutex> lock(_mutex);
			saved = unshield_file_save(_unshield, entry._index, target.c_str());
		}
		byte *data = nullptr;
		if (!saved)
			warning("InstallShield cabinet '%s': cannot unpack member '%s' (damaged data or checksum)", _name.c_str(),
			        member.c_str());
		else
			data = readWhole(fd, entry._size, _name.c_str(), member.c_str());
		close(fd);
		if (!data)
			return nullptr;
		return new MemoryReadStream(data, (uint32)entry._size, DisposeAfterUse::YES);
	}

	Unshield *_unshield;
	int _directoryFd;
	String _name;
	std::filesystem::path _tempDir;
	std::vector<Entry> _entries;
	std::map<std::string, size_t> _byKey;
	std::set<std::string> _directories;
	mutable std::mutex _mutex;
};

/** Opens the cabinet `cabinet` (a real file); `tempDir` is removed with the archive (or now, on failure). */
Archive *openCabinet(const FSNode &cabinet, const String &displayName, const std::filesystem::path &tempDir) {
	auto discard = [&]() {
		if (!tempDir.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(tempDir, ec);
		}
	};
	quietLibrary();
	int version;
	if (!checkCabinetHeaders(cabinet, displayName, version)) {
		discard();
		return nullptr;
	}
	const int directoryFd = open(cabinet.getParent().getNativePath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (directoryFd < 0) {
		warning("InstallShield cabinet '%s': cannot open its folder", displayName.c_str());
		discard();
		return nullptr;
	}
	const std::string path = "/proc/self/fd/" + std::to_string(directoryFd) + "/" + cabinet.getName().c_str();
	Unshield *unshield = unshield_open_force_version(path.c_str(), version);
	if (!unshield) {
		warning("InstallShield cabinet '%s' cannot be opened", displayName.c_str());
		close(directoryFd);
		discard();
		return nullptr;
	}
	return new InstallShieldArchive(unshield, directoryFd, displayName, tempDir);
}

// --- Finding the cabinet on disk through the search manager ---

enum class Where { Nowhere, OnDisk, InArchive };

/** The first archive of `set` (in search order, into nested sets) that has `path`: on disk, or some other archive. */
Where locate(const SearchSet &set, const Path &path, FSNode &node, const Archive *&holder,
             std::vector<const SearchSet *> &visited) {
	for (const SearchSet *seen : visited) {
		if (seen == &set)
			return Where::Nowhere;
	}
	visited.push_back(&set);
	for (const String &name : set.getArchiveNames()) {
		const Archive *archive = set.getArchive(name);
		if (!archive)
			continue;
		if (const SearchSet *nested = dynamic_cast<const SearchSet *>(archive)) {
			const Where where = locate(*nested, path, node, holder, visited);
			if (where != Where::Nowhere)
				return where;
			continue;
		}
		if (!archive->hasFile(path))
			continue;
		holder = archive;
		if (const FSDirectory *directory = dynamic_cast<const FSDirectory *>(archive)) {
			ArchiveMemberPtr member = directory->getMember(path);
			if (member) {
				// The member's path is spelt as on disk, relative to the folder
				// (a flat folder gives only the bare name, and no node).
				FSNode candidate = directory->getFSNode();
				for (const String &component : member->getPathInArchive().splitComponents())
					candidate = candidate.getChild(component);
				if (candidate.exists() && !candidate.isDirectory()) {
					node = candidate;
					return Where::OnDisk;
				}
			}
		}
		return Where::InArchive;
	}
	return Where::Nowhere;
}

bool copyStream(SeekableReadStream &in, const std::filesystem::path &to) {
	std::ofstream out(to, std::ios::binary);
	std::vector<char> buffer(65536);
	while (true) {
		const uint32 n = in.read(buffer.data(), (uint32)buffer.size());
		if (n > 0)
			out.write(buffer.data(), n);
		if (n < buffer.size())
			break;
	}
	return !in.err() && out.good();
}

/** Copies `name` of `folder` in `holder` to `tempDir`; false when `holder` lacks it or the copy fails. */
bool copyMember(const Archive &holder, const Path &folder, const String &name, const std::filesystem::path &tempDir,
                bool &failed) {
	std::unique_ptr<SeekableReadStream> stream(holder.createReadStreamForMember(folder.appendComponent(name)));
	if (!stream)
		return false;
	if (!copyStream(*stream, tempDir / name.c_str())) {
		warning("InstallShield cabinet: cannot copy '%s' to a temporary folder", name.c_str());
		failed = true;
		return false;
	}
	return true;
}

/**
 * The cabinet `path` is inside `holder`, an archive of files that are not on
 * disk: copies it, and the other files of its set that `holder` has, into a
 * new private folder that lives as long as the archive.
 */
Archive *openFromArchive(const Archive &holder, const Path &path) {
	std::string folderName = (std::filesystem::temp_directory_path() / "quarnel-cabinet-XXXXXX").string();
	if (!mkdtemp(folderName.data())) {
		warning("InstallShield cabinet '%s': cannot create a temporary folder for it", path.toString().c_str());
		return nullptr;
	}
	const std::filesystem::path tempDir(folderName);
	const String fileName = path.baseName();
	const Path folder = path.getParent();
	const String prefix = volumePrefix(fileName);

	bool failed = false;
	if (copyMember(holder, folder, fileName, tempDir, failed)) {
		copyMember(holder, folder, String::format("%s1.hdr", prefix.c_str()), tempDir, failed);
		for (int volume = 1; volume <= kMaxVolumes && !failed; ++volume) {
			const String name = String::format("%s%d.cab", prefix.c_str(), volume);
			if (!name.equalsIgnoreCase(fileName) && !copyMember(holder, folder, name, tempDir, failed))
				break;
		}
	} else {
		failed = true;
	}
	if (failed) {
		std::error_code ec;
		std::filesystem::remove_all(tempDir, ec);
		return nullptr;
	}
	return openCabinet(FSNode(Path((tempDir / fileName.c_str()).string().c_str())), path.toString(), tempDir);
}

} // namespace

Archive *makeInstallShieldArchive(const Path &baseName) {
	if (baseName.isAbsolute()) {
		FSNode node(baseName);
		if (node.exists() && !node.isDirectory())
			return makeInstallShieldArchive(node);
	}
	FSNode node;
	const Archive *holder = nullptr;
	std::vector<const SearchSet *> visited;
	switch (locate(SearchMan, baseName, node, holder, visited)) {
	case Where::OnDisk:
		return openCabinet(node, node.getPath().toString(), std::filesystem::path());
	case Where::InArchive:
		return openFromArchive(*holder, baseName);
	case Where::Nowhere:
		break;
	}
	return nullptr;
}

Archive *makeInstallShieldArchive(const FSNode &baseName) {
	if (!baseName.exists() || baseName.isDirectory())
		return nullptr;
	return openCabinet(baseName, baseName.getPath().toString(), std::filesystem::path());
}

} // namespace Common
