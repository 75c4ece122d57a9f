/*
 * Gives the real file system as FSNode and FSDirectory, with reading and writing done through
 * stdio streams. An FSNode holds one absolute, lexically normalised std::filesystem path, and an
 * empty path stands for "no node" in every query. Each read or write stream owns its own FILE* and
 * tracks position, size and error flags itself. FSDirectory scans its tree lazily into a map keyed
 * by the lower-cased relative path, and every lookup goes through that map. Members are made on
 * demand from map entries.
 */
#include "common/fs.h"

#include "common/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

namespace fs = std::filesystem;

namespace {

/** Reads a file through its own FILE*, so that every open file has its own OS handle. */
class StdioReadStream : public SeekableReadStream {
public:
	// `size` is fixed at creation (from fstat), so growth of the file by others isn't seen.
	StdioReadStream(FILE *file, int64 size) : _file(file), _size(size) {}
	~StdioReadStream() override { fclose(_file); }

	bool eos() const override { return _eos; }
	bool err() const override { return _err; }
	void clearErr() override {
		_eos = false;
		_err = false;
		clearerr(_file);
	}

	uint32 read(void *dataPtr, uint32 dataSize) override {
		if (dataSize == 0)
			return 0;
		size_t got = fread(dataPtr, 1, dataSize, _file);
		// A short read always sets eos, but err only when stdio reports an error rather than end
		// of file.
		if (got < dataSize) {
			_eos = true;
			if (ferror(_file))
				_err = true;
		}
		_pos += (int64)got;
		return (uint32)got;
	}

	int64 pos() const override { return _pos; }
	int64 size() const override { return _size; }

	bool seek(int64 offset, int whence) override {
		int64 target = resolveSeekTarget(offset, whence, _pos, _size);
		// A negative target from resolveSeekTarget means the request is rejected, and the position
		// stays as it was.
		if (target < 0)
			return false;
		if (fseeko(_file, (off_t)target, SEEK_SET) != 0) {
			_err = true;
			return false;
		}
		// clearerr drops stdio's end-of-file flag, so reads after seeking back aren't refused.
		clearerr(_file);
		_pos = target;
		_eos = false;
		return true;
	}

private:
	FILE *_file;
	int64 _size;
	int64 _pos = 0;
	bool _eos = false;
	bool _err = false;
};

/** Writes a new file (created or truncated) through a FILE*. */
class StdioWriteStream : public SeekableWriteStream {
public:
	explicit StdioWriteStream(FILE *file) : _file(file) {}
	~StdioWriteStream() override { fclose(_file); }

	uint32 write(const void *dataPtr, uint32 dataSize) override {
		if (dataSize == 0)
			return 0;
		size_t put = fwrite(dataPtr, 1, dataSize, _file);
		if (put < dataSize)
			_err = true;
		_pos += (int64)put;
		// The size is the highest position written, since the file starts truncated. For example,
		// writing 10 bytes, seeking to 4 and writing 2 gives pos 6 and size 10.
		if (_pos > _size)
			_size = _pos;
		return (uint32)put;
	}

	bool flush() override {
		if (fflush(_file) != 0) {
			_err = true;
			return false;
		}
		return true;
	}

	bool err() const override { return _err; }
	void clearErr() override {
		_err = false;
		clearerr(_file);
	}
	int64 pos() const override { return _pos; }
	int64 size() const override { return _size; }

	bool seek(int64 offset, int whence) override {
		int64 target = resolveSeekTarget(offset, whence, _pos, _size);
		if (target < 0)
			return false;
		if (fseeko(_file, (off_t)target, SEEK_SET) != 0) {
			_err = true;
			return false;
		}
		_pos = target;
		return true;
	}

private:
	FILE *_file;
	int64 _pos = 0;
	int64 _size = 0;
	bool _err = false;
};

/** A file or directory found by an FSDirectory. */
class FSDirectoryMember : public ArchiveMember {
public:
	FSDirectoryMember(const FSNode &node, const Path &pathInArchive, bool isDirectory)
	    : _node(node), _path(pathInArchive), _isDirectory(isDirectory) {}

	// A directory member yields no stream.
	SeekableReadStream *createReadStream() const override { return _isDirectory ? nullptr : _node.createReadStream(); }
	String getName() const override { return _path.toString(); }
	Path getPathInArchive() const override { return _path; }
	String getFileName() const override { return _node.getName(); }
	bool isDirectory() const override { return _isDirectory; }

private:
	FSNode _node;
	Path _path;
	bool _isDirectory;
};

std::string nativeString(const Path &path) {
	return path.toString().toStdString();
}

} // namespace

// --- FSNode ---

FSNode::FSNode(const Path &path) {
	// An empty path leaves `_path` empty, so exists() and every other query report false.
	if (path.empty())
		return;
	std::error_code ec;
	fs::path native(nativeString(path));
	fs::path absolute = fs::absolute(native, ec);
	// If the current directory can't be read, the relative path is kept as given.
	if (ec)
		absolute = native;
	absolute = absolute.lexically_normal();
	// "dir/" normalises to "dir/" with an empty file name; keep the name.
	if (!absolute.has_filename() && absolute.has_relative_path())
		absolute = absolute.parent_path();
	_path = absolute;
}

FSNode FSNode::fromNative(const fs::path &path) {
	FSNode node;
	node._path = path;
	return node;
}

bool FSNode::exists() const {
	std::error_code ec;
	return !_path.empty() && fs::exists(_path, ec);
}

bool FSNode::isDirectory() const {
	std::error_code ec;
	return !_path.empty() && fs::is_directory(_path, ec);
}

bool FSNode::isReadable() const {
	return !_path.empty() && access(_path.c_str(), R_OK) == 0;
}

bool FSNode::isWritable() const {
	return !_path.empty() && access(_path.c_str(), W_OK) == 0;
}

String FSNode::getName() const {
	return String(_path.filename().string());
}

Path FSNode::getPath() const {
	return Path(String(_path.string()));
}

FSNode FSNode::getParent() const {
	if (_path.empty())
		return FSNode();
	return fromNative(_path.parent_path());
}

FSNode FSNode::getChild(const String &name) const {
	if (_path.empty())
		return FSNode();
	// The exact spelling is tried first. On a case-sensitive disk, asking for "DATA.BIN" when only
	// "data.bin" exists falls through to the scan below.
	fs::path exact = _path / fs::path(name.toStdString());
	std::error_code ec;
	if (fs::exists(exact, ec))
		return fromNative(exact);
	FSList children;
	if (getChildren(children, kListAll, true)) {
		for (const FSNode &child : children) {
			if (child.getName().equalsIgnoreCase(name))
				return child;
		}
	}
	// With no match, a node for the exact missing name is returned, so callers can still create
	// it.
	return fromNative(exact);
}

bool FSNode::getChildren(FSList &list, ListMode mode, bool includeHidden) const {
	if (_path.empty())
		return false;
	std::error_code ec;
	fs::directory_iterator it(_path, ec);
	if (ec)
		return false;

	std::vector<fs::path> found;
	for (; it != fs::directory_iterator(); it.increment(ec)) {
		if (ec)
			return false;
		const fs::path &entry = it->path();
		std::string name = entry.filename().string();
		// Hidden means the name starts with '.', and that filter runs before any stat call.
		if (!includeHidden && !name.empty() && name[0] == '.')
			continue;
		std::error_code statError;
		// fs::status follows links, so a link whose target is missing is skipped rather than
		// listed.
		fs::file_status status = fs::status(entry, statError);
		if (statError || !fs::exists(status))
			continue; // a dangling link
		const bool isDir = fs::is_directory(status);
		if ((isDir && mode == kListFilesOnly) || (!isDir && mode == kListDirectoriesOnly))
			continue;
		found.push_back(entry);
	}
	if (ec)
		return false;

	// Entries are collected and sorted before anything is appended, so an iteration error returns
	// false with `list` untouched.
	std::sort(found.begin(), found.end(), [](const fs::path &a, const fs::path &b) {
		return a.filename().string() < b.filename().string();
	});
	for (const fs::path &entry : found)
		list.push_back(fromNative(entry));
	return true;
}

SeekableReadStream *FSNode::createReadStream() const {
	if (_path.empty())
		return nullptr;
	FILE *file = fopen(_path.c_str(), "rb");
	if (!file)
		return nullptr;
	struct stat info;
	// fopen can succeed on a directory or device, and S_ISREG rejects those. The size comes from
	// the same open handle.
	if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
		fclose(file);
		return nullptr;
	}
	return new StdioReadStream(file, (int64)info.st_size);
}

SeekableWriteStream *FSNode::createWriteStream() const {
	if (_path.empty())
		return nullptr;
	FILE *file = fopen(_path.c_str(), "wb");
	if (!file)
		return nullptr;
	return new StdioWriteStream(file);
}

bool FSNode::createDirectory() const {
	if (_path.empty())
		return false;
	std::error_code ec;
	// The error from create_directories is ignored. The result is whether the directory exists
	// afterwards, so an existing directory counts as success.
	fs::create_directories(_path, ec);
	return fs::is_directory(_path, ec);
}

bool FSNode::operator<(const FSNode &other) const {
	// Only the last component is compared, so nodes with the same name in different folders are
	// not ordered against each other.
	return _path.filename().string() < other._path.filename().string();
}

// --- FSDirectory ---

FSDirectory::FSDirectory(const FSNode &node, int depth, bool flat) : _node(node), _depth(depth), _flat(flat) {
}

FSDirectory::FSDirectory(const Path &path, int depth, bool flat) : FSDirectory(FSNode(path), depth, flat) {
}

void FSDirectory::rescan() const {
	_scanned = false;
	_entries.clear();
}

void FSDirectory::ensureScanned() const {
	if (_scanned)
		return;
	// The flag is set before scanning, so a partial scan (unreadable folders) isn't retried until
	// rescan().
	_scanned = true;
	_entries.clear();
	scan(_node, _depth, Path());
}

void FSDirectory::scan(const FSNode &directory, int depth, const Path &prefix) const {
	// Depth counts levels. With depth 2, the root's files and subfolders are taken, then each
	// subfolder's files and subfolder entries, but scan(…, 0) adds nothing from deeper folders.
	if (depth <= 0)
		return;
	// A name that exists in several spellings (or, when flat, in several
	// folders) keeps the first one met: files before subfolders, each in
	// name order. emplace() never replaces.
	FSList files;
	directory.getChildren(files, kListFilesOnly, true);
	for (const FSNode &file : files) {
		Path path = prefix.appendComponent(file.getName());
		_entries.emplace(path.toLowercaseKey().toStdString(), Entry{file, path, false});
	}
	FSList subdirectories;
	directory.getChildren(subdirectories, kListDirectoriesOnly, true);
	for (const FSNode &subdirectory : subdirectories) {
		Path path = prefix.appendComponent(subdirectory.getName());
		// When flat, folders get no entries and the prefix stays empty, so every file is keyed by
		// its bare name.
		if (!_flat)
			_entries.emplace(path.toLowercaseKey().toStdString(), Entry{subdirectory, path, true});
		scan(subdirectory, depth - 1, _flat ? Path() : path);
	}
}

const FSDirectory::Entry *FSDirectory::lookup(const Path &path) const {
	ensureScanned();
	// The query is normalised and lower-cased the same way the keys were made, so "Sub/FILE.dat"
	// finds "sub/file.dat".
	auto it = _entries.find(path.normalize().toLowercaseKey().toStdString());
	return it == _entries.end() ? nullptr : &it->second;
}

ArchiveMemberPtr FSDirectory::makeMember(const Entry &entry) const {
	return ArchiveMemberPtr(new FSDirectoryMember(entry._node, entry._pathInArchive, entry._isDirectory));
}

bool FSDirectory::hasFile(const Path &path) const {
	const Entry *entry = lookup(path);
	return entry && !entry->_isDirectory;
}

bool FSDirectory::isPathDirectory(const Path &path) const {
	// An empty normalised path names the scanned directory itself, which has no map entry.
	if (path.normalize().empty())
		return true;
	const Entry *entry = lookup(path);
	return entry && entry->_isDirectory;
}

int FSDirectory::listMembers(ArchiveMemberList &list) const {
	ensureScanned();
	int count = 0;
	// Only files are listed, in lower-cased key order, and the return value counts what was
	// appended.
	for (const auto &item : _entries) {
		if (item.second._isDirectory)
			continue;
		list.push_back(makeMember(item.second));
		++count;
	}
	return count;
}

ArchiveMemberPtr FSDirectory::getMember(const Path &path) const {
	const Entry *entry = lookup(path);
	return entry ? makeMember(*entry) : ArchiveMemberPtr();
}

SeekableReadStream *FSDirectory::createReadStreamForMember(const Path &path) const {
	const Entry *entry = lookup(path);
	if (!entry || entry->_isDirectory)
		return nullptr;
	return entry->_node.createReadStream();
}

bool FSDirectory::getChildren(const Path &path, ArchiveMemberList &list, ListMode mode, bool includeHidden) const {
	if (!isPathDirectory(path))
		return false;
	ensureScanned();
	const String dirKey = path.normalize().toLowercaseKey();
	// A linear pass over all entries keeps those whose parent key equals the requested folder's
	// key. With `flat`, every file has an empty parent, so all of them are children of the root.
	for (const auto &item : _entries) {
		const Entry &entry = item.second;
		if (entry._pathInArchive.getParent().toLowercaseKey() != dirKey)
			continue;
		if ((entry._isDirectory && mode == kListFilesOnly) || (!entry._isDirectory && mode == kListDirectoriesOnly))
			continue;
		if (!includeHidden && entry._pathInArchive.baseName().hasPrefix("."))
			continue;
		list.push_back(makeMember(entry));
	}
	return true;
}

} // namespace Common
