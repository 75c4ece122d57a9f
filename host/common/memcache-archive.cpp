#include "common/memcache-archive.h"

#include "common/memstream.h"
#include "common/textconsole.h"

namespace Common {

namespace {

/** A stream over shared contents: holds its own reference, so it outlives the cache entry and the archive. */
class SharedContentsReadStream : public MemoryReadStream {
public:
	SharedContentsReadStream(const std::shared_ptr<const byte> &data, uint32 size)
	    : MemoryReadStream(data.get(), data ? size : 0), _data(data) {}

private:
	std::shared_ptr<const byte> _data;
};

/** Removes a key from the "being built" set however the build ends (error() may throw in tests). */
class BuildingScope {
public:
	BuildingScope(std::mutex &mutex, std::set<std::string> &building, const std::string &key)
	    : _mutex(mutex), _building(building), _key(key) {}
	~BuildingScope() {
		std::lock_guard<std::mutex> lock(_mutex);
		_building.erase(_key);
	}
	BuildingScope(const BuildingScope &) = delete;
	BuildingScope &operator=(const BuildingScope &) = delete;

private:
	std::mutex &_mutex;
	std::set<std::string> &_building;
	const std::string &_key;
};

} // namespace

// --- SharedArchiveContents ---

SharedArchiveContents::SharedArchiveContents(byte *data, uint32 size) : _missing(false) {
	if (!data) {
		if (size != 0)
			warning("SharedArchiveContents: no buffer for %u bytes; treated as an empty file", size);
		// An empty file still gets a buffer: a null one means "expired" to the cache.
		data = new byte[1];
		size = 0;
	}
	_data = std::shared_ptr<const byte>(data, [](const byte *p) { delete[] p; });
	_size = size;
}

// --- MemcachingCaseInsensitiveArchive ---

MemcachingCaseInsensitiveArchive::MemcachingCaseInsensitiveArchive(uint32 maxStronglyCachedSize)
    : _maxStronglyCachedSize(maxStronglyCachedSize) {
}

MemcachingCaseInsensitiveArchive::~MemcachingCaseInsensitiveArchive() {
}

Path MemcachingCaseInsensitiveArchive::translatePath(const Path &path) const {
	return Path(path.normalize().toLowercaseKey());
}

SharedArchiveContents MemcachingCaseInsensitiveArchive::readContentsForPathAltStream(const Path &translatedPath,
                                                                                      AltStreamType altStreamType) const {
	return SharedArchiveContents::makeFileNotFound();
}

SeekableReadStream *MemcachingCaseInsensitiveArchive::createReadStreamForMember(const Path &path) const {
	const Path translated = translatePath(path);
	return streamFor(translated.toString().toStdString(), translated, AltStreamType::Invalid);
}

SeekableReadStream *MemcachingCaseInsensitiveArchive::createReadStreamForMemberAltStream(const Path &path,
                                                                                        AltStreamType altStreamType) const {
	if (altStreamType == AltStreamType::Invalid)
		return nullptr;
	const Path translated = translatePath(path);
	// Alternate streams share the member's name: keep them apart in the cache.
	std::string key = translated.toString().toStdString();
	key.push_back('\0');
	key.push_back((char)('0' + (int)altStreamType));
	return streamFor(key, translated, altStreamType);
}

SeekableReadStream *MemcachingCaseInsensitiveArchive::streamFor(const std::string &key, const Path &translatedPath,
                                                                AltStreamType altStreamType) const {
	SharedArchiveContents contents;
	if (!lookup(key, contents)) {
		{
			std::lock_guard<std::mutex> lock(_mutex);
			if (!_building.insert(key).second) {
				warning("MemcachingCaseInsensitiveArchive: '%s' was asked for while it is being built",
				        translatedPath.toString().c_str());
				return nullptr;
			}
		}
		{
			BuildingScope scope(_mutex, _building, key);
			// No lock here: building may call back into this archive.
			if (altStreamType == AltStreamType::Invalid)
				contents = readContentsForPath(translatedPath);
			else
				contents = readContentsForPathAltStream(translatedPath, altStreamType);
		}
		if (contents.isFileMissing())
			return nullptr;
		store(key, contents);
	}
	return new SharedContentsReadStream(contents._data, contents._size);
}

bool MemcachingCaseInsensitiveArchive::lookup(const std::string &key, SharedArchiveContents &out) const {
	std::lock_guard<std::mutex> lock(_mutex);
	auto it = _cache.find(key);
	if (it == _cache.end())
		return false;
	Entry &entry = it->second;
	std::shared_ptr<const byte> data = entry._strong ? entry._strong : entry._weak.lock();
	if (!data) {
		// Dropped from the cache and no stream holds it any more.
		_cache.erase(it);
		return false;
	}
	if (entry._size <= _maxStronglyCachedSize) {
		// Most recently used now; held again if it had been dropped.
		if (entry._lru != _lru.end())
			_lru.erase(entry._lru);
		else
			_strongBytes += entry._size;
		_lru.push_front(key);
		entry._lru = _lru.begin();
		entry._strong = data;
		evictBeyondLimit(key);
	}
	out = SharedArchiveContents(data, entry._size);
	return true;
}

void MemcachingCaseInsensitiveArchive::store(const std::string &key, const SharedArchiveContents &contents) const {
	std::lock_guard<std::mutex> lock(_mutex);
	// A nested build may have stored this key meanwhile: the newer contents win.
	auto existing = _cache.find(key);
	if (existing != _cache.end()) {
		dropStrong(existing->second);
		_cache.erase(existing);
	}
	Entry &entry = _cache[key];
	entry._weak = contents._data;
	entry._size = contents._size;
	entry._lru = _lru.end();
	if (contents._size > _maxStronglyCachedSize)
		return;
	entry._strong = contents._data;
	_lru.push_front(key);
	entry._lru = _lru.begin();
	_strongBytes += contents._size;
	evictBeyondLimit(key);
}

void MemcachingCaseInsensitiveArchive::evictBeyondLimit(const std::string &keep) const {
	while (_strongBytes > _maxStronglyCachedSize && !_lru.empty() && _lru.back() != keep)
		dropStrong(_cache.find(_lru.back())->second);
}

void MemcachingCaseInsensitiveArchive::dropStrong(Entry &entry) const {
	if (entry._lru == _lru.end())
		return;
	_lru.erase(entry._lru);
	entry._lru = _lru.end();
	entry._strong.reset();
	_strongBytes -= entry._size;
}

void MemcachingCaseInsensitiveArchive::clearCache() {
	std::lock_guard<std::mutex> lock(_mutex);
	_cache.clear();
	_lru.clear();
	_strongBytes = 0;
}

uint32 MemcachingCaseInsensitiveArchive::stronglyCachedSize() const {
	std::lock_guard<std::mutex> lock(_mutex);
	return (uint32)_strongBytes;
}

} // namespace Common
