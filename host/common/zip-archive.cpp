#include "common/zip-archive.h"

#include "common/file.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/ptr.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <zip.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Common {

namespace {

std::string lowerKey(const String &name) {
	return Path(name).normalize().toLowercaseKey().toStdString();
}

/**
 * libzip over an archive held in memory. libzip handles are not thread-safe,
 * and streams are made on whatever thread asks, so every libzip call is made
 * under the archive's mutex. The streams themselves are plain memory.
 */
class ZipArchive : public Archive {
public:
	ZipArchive(zip_t *zip, const String &name, bool flat);
	~ZipArchive() override;

	bool hasFile(const Path &path) const override;
	bool isPathDirectory(const Path &path) const override;
	int listMembers(ArchiveMemberList &list) const override;
	ArchiveMemberPtr getMember(const Path &path) const override;
	SeekableReadStream *createReadStreamForMember(const Path &path) const override;

private:
	struct Entry {
		zip_uint64_t _index;
		String _name; // as the archive spells it, '/'-separated, without a trailing '/'
		bool _isDirectory;
	};

	/** The entry for `path`, or null. Caller holds _mutex. */
	const Entry *locate(const Path &path) const;
	SeekableReadStream *unpack(const Entry &entry) const;

	zip_t *_zip;
	String _name;
	bool _flat;
	std::vector<Entry> _entries;
	std::map<zip_uint64_t, size_t> _entryByIndex;
	std::set<std::string> _directories; // lower-cased, explicit and implied
	mutable std::mutex _mutex;
};

ZipArchive::ZipArchive(zip_t *zip, const String &name, bool flat) : _zip(zip), _name(name), _flat(flat) {
	const zip_int64_t count = zip_get_num_entries(_zip, 0);
	for (zip_int64_t i = 0; i < count; ++i) {
		const char *raw = zip_get_name(_zip, (zip_uint64_t)i, 0);
		if (!raw || !*raw)
			continue;
		String spelled(raw);
		const bool isDirectory = spelled.lastChar() == '/';
		Path path = Path(spelled).normalize();
		if (path.empty())
			continue;
		_entryByIndex[(zip_uint64_t)i] = _entries.size();
		_entries.push_back(Entry{(zip_uint64_t)i, path.toString(), isDirectory});
		// Every folder on the way is a directory, listed or not.
		Path parent = isDirectory ? path : path.getParent();
		while (!parent.empty()) {
			if (!_directories.insert(parent.toLowercaseKey().toStdString()).second)
				break;
			parent = parent.getParent();
		}
	}
}

ZipArchive::~ZipArchive() {
	// Read-only: closing writes nothing and frees the in-memory source.
	zip_discard(_zip);
}

const ZipArchive::Entry *ZipArchive::locate(const Path &path) const {
	const String name = path.normalize().toString();
	if (name.empty())
		return nullptr;
	zip_flags_t flags = ZIP_FL_NOCASE;
	if (_flat)
		flags |= ZIP_FL_NODIR;
	// A file first; a folder may be listed with its trailing '/'.
	zip_int64_t index = zip_name_locate(_zip, name.c_str(), flags);
	if (index < 0 && !_flat)
		index = zip_name_locate(_zip, (name + "/").c_str(), flags);
	if (index < 0)
		return nullptr;
	auto it = _entryByIndex.find((zip_uint64_t)index);
	return it == _entryByIndex.end() ? nullptr : &_entries[it->second];
}

bool ZipArchive::hasFile(const Path &path) const {
	std::lock_guard<std::mutex> lock(_mutex);
	const Entry *entry = locate(path);
	return entry && !entry->_isDirectory;
}

bool ZipArchive::isPathDirectory(const Path &path) const {
	const Path normalized = path.normalize();
	if (normalized.empty())
		return true;
	if (_flat)
		return false;
	return _directories.count(normalized.toLowercaseKey().toStdString()) != 0;
}

int ZipArchive::listMembers(ArchiveMemberList &list) const {
	int count = 0;
	std::set<std::string> seen;
	for (const Entry &entry : _entries) {
		if (entry._isDirectory)
			continue;
		Path path(entry._name);
		if (_flat) {
			// Known by the bare name; the first of equal names is the one lookups find.
			path = Path(path.baseName());
			if (!seen.insert(lowerKey(path.toString())).second)
				continue;
		}
		list.push_back(ArchiveMemberPtr(new GenericArchiveMember(path, *this)));
		++count;
	}
	return count;
}

ArchiveMemberPtr ZipArchive::getMember(const Path &path) const {
	const Entry *entry;
	{
		std::lock_guard<std::mutex> lock(_mutex);
		entry = locate(path);
	}
	if (entry) {
		Path spelled(entry->_name);
		return ArchiveMemberPtr(new GenericArchiveMember(_flat ? Path(spelled.baseName()) : spelled, *this));
	}
	// A folder implied by deeper members only.
	if (isPathDirectory(path) && !path.normalize().empty())
		return ArchiveMemberPtr(new GenericArchiveMember(path.normalize(), *this));
	return ArchiveMemberPtr();
}

SeekableReadStream *ZipArchive::createReadStreamForMember(const Path &path) const {
	std::lock_guard<std::mutex> lock(_mutex);
	const Entry *entry = locate(path);
	if (!entry || entry->_isDirectory)
		return nullptr;
	return unpack(*entry);
}

SeekableReadStream *ZipArchive::unpack(const Entry &entry) const {
	const char *archive = _name.c_str();
	const char *member = entry._name.c_str();
	zip_stat_t st;
	zip_stat_init(&st);
	if (zip_stat_index(_zip, entry._index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
		warning("ZIP archive '%s': member '%s' has no size: %s", archive, member, zip_strerror(_zip));
		return nullptr;
	}
	if (st.size > kMaxZipMemberSize) {
		warning("ZIP archive '%s': member '%s' declares %llu bytes, more than the limit of %u", archive, member,
		        (unsigned long long)st.size, kMaxZipMemberSize);
		return nullptr;
	}
	const uint32 size = (uint32)st.size;

	zip_file_t *file = zip_fopen_index(_zip, entry._index, 0);
	if (!file) {
		warning("ZIP archive '%s': cannot open member '%s': %s", archive, member, zip_strerror(_zip));
		return nullptr;
	}
	byte *data = (byte *)malloc(size ? size : 1);
	if (!data) {
		zip_fclose(file);
		warning("ZIP archive '%s': cannot allocate %u bytes for member '%s'", archive, size, member);
		return nullptr;
	}

	uint32 got = 0;
	bool ok = true;
	while (got < size) {
		const zip_int64_t n = zip_fread(file, data + got, size - got);
		if (n < 0) {
			warning("ZIP archive '%s': member '%s' is damaged at byte %u: %s", archive, member, got, zip_file_strerror(file));
			ok = false;
			break;
		}
		if (n == 0)
			break;
		got += (uint32)n;
	}
	if (ok && got != size) {
		warning("ZIP archive '%s': member '%s' declares %u bytes but holds only %u", archive, member, size, got);
		ok = false;
	}
	if (ok) {
		// Reading on to the end makes libzip compare the checksum, and shows
		// data beyond the declared size.
		byte extra;
		const zip_int64_t n = zip_fread(file, &extra, 1);
		if (n < 0) {
			warning("ZIP archive '%s': member '%s' is damaged: %s", archive, member, zip_file_strerror(file));
			ok = false;
		} else if (n > 0) {
			warning("ZIP archive '%s': member '%s' holds more than its declared %u bytes", archive, member, size);
			ok = false;
		}
	}
	zip_fclose(file);
	if (!ok) {
		free(data);
		return nullptr;
	}
	return new MemoryReadStream(data, size, DisposeAfterUse::YES);
}

String streamName(SeekableReadStream *stream) {
	const File *file = dynamic_cast<const File *>(stream);
	if (file && *file->getName())
		return file->getName();
	return "<stream>";
}

Archive *openZip(SeekableReadStream *stream, const String &name, bool flat) {
	ScopedPtr<SeekableReadStream> owned(stream);
	const int64 size = owned->size();
	if (size == 0) {
		// libzip would take an empty file for a new, empty archive.
		warning("makeZipArchive: '%s' is not a readable ZIP archive: the file is empty", name.c_str());
		return nullptr;
	}
	if (size < 0 || size > (int64)kMaxZipArchiveSize) {
		warning("makeZipArchive: '%s' is %lld bytes, outside the readable range", name.c_str(), (long long)size);
		return nullptr;
	}
	byte *data = (byte *)malloc(size ? (size_t)size : 1);
	if (!data) {
		warning("makeZipArchive: cannot allocate %lld bytes for '%s'", (long long)size, name.c_str());
		return nullptr;
	}
	if (!owned->seek(0) || owned->read(data, (uint32)size) != (uint32)size || owned->err()) {
		free(data);
		warning("makeZipArchive: cannot read '%s'", name.c_str());
		return nullptr;
	}
	owned.reset();

	zip_error_t error;
	zip_error_init(&error);
	// With freep set, the source frees `data` when it goes.
	zip_source_t *source = zip_source_buffer_create(data, (zip_uint64_t)size, 1, &error);
	if (!source) {
		free(data);
		warning("makeZipArchive: '%s': %s", name.c_str(), zip_error_strerror(&error));
		zip_error_fini(&error);
		return nullptr;
	}
	// ZIP_CHECKCONS compares every local header with the central directory,
	// so that damage is found here rather than when a member is opened.
	zip_t *zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
	if (!zip) {
		// A failed open leaves the source to us.
		zip_source_free(source);
		warning("makeZipArchive: '%s' is not a readable ZIP archive: %s", name.c_str(), zip_error_strerror(&error));
		zip_error_fini(&error);
		return nullptr;
	}
	zip_error_fini(&error);
	return new ZipArchive(zip, name, flat);
}

} // namespace

Archive *makeZipArchive(const Path &name, bool flattenTree) {
	File *file = new File();
	if (!file->open(name)) {
		delete file;
		// A path on disk that the search manager does not cover.
		FSNode node(name);
		if (node.exists() && !node.isDirectory())
			return makeZipArchive(node, flattenTree);
		return nullptr;
	}
	return openZip(file, name.toString(), flattenTree);
}

Archive *makeZipArchive(const FSNode &node, bool flattenTree) {
	if (!node.exists() || node.isDirectory())
		return nullptr;
	SeekableReadStream *stream = node.createReadStream();
	if (!stream) {
		warning("makeZipArchive: cannot open '%s'", node.getPath().toString().c_str());
		return nullptr;
	}
	return openZip(stream, node.getPath().toString(), flattenTree);
}

Archive *makeZipArchive(SeekableReadStream *stream, bool flattenTree) {
	if (!stream)
		return nullptr;
	return openZip(stream, streamName(stream), flattenTree);
}

} // namespace Common
