#ifndef COMMON_MEMCACHE_ARCHIVE_H
#define COMMON_MEMCACHE_ARCHIVE_H

#include "common/archive.h"
#include "common/path.h"
#include "common/types.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Common {

/**
 * The whole contents of one archive member, shared by the cache and by every
 * stream over it; the bytes live as long as any holder.
 *
 * Default-constructed (or makeFileNotFound()) it means "this archive has no
 * such file". Constructed from a buffer it takes ownership (delete[]); a
 * null buffer of size 0 is an existing, empty file.
 */
class SharedArchiveContents {
public:
	SharedArchiveContents(byte *data, uint32 size);
	SharedArchiveContents() {}

	static SharedArchiveContents makeFileNotFound() { return SharedArchiveContents(); }

	bool isFileMissing() const { return _missing; }
	uint32 size() const { return _size; }
	const byte *get() const { return _data.get(); }

private:
	friend class MemcachingCaseInsensitiveArchive;
	SharedArchiveContents(std::shared_ptr<const byte> data, uint32 size) : _data(std::move(data)), _size(size), _missing(false) {}

	std::shared_ptr<const byte> _data;
	uint32 _size = 0;
	bool _missing = true;
};

/**
 * Base for archives that build each member's contents whole (unpacking,
 * patching, decoding). The subclass implements readContentsForPath() and the
 * listing slots (hasFile, getMember, listMembers); this class turns contents
 * into streams and caches them, so each member is built at most once while it
 * stays cached.
 *
 * Caching: contents of at most `maxStronglyCachedSize` bytes are kept by the
 * cache itself, least recently used dropped first once their total exceeds
 * that size. Larger contents are only remembered while some stream still
 * holds them. A stream keeps its contents alive after eviction and after the
 * archive is deleted.
 *
 * A "missing" result gives a null stream and is not cached: the search set
 * then asks the next archive, and a later lookup asks this one again.
 *
 * Re-entrancy: readContentsForPath() may call back into the search manager
 * (typically SearchMan.createReadStreamForMemberNext(path, this) for the game's
 * own file of that name) and into this archive for other members. A nested
 * request for the member being built gets "missing" and a warning.
 */
class MemcachingCaseInsensitiveArchive : public Archive {
public:
	explicit MemcachingCaseInsensitiveArchive(uint32 maxStronglyCachedSize);
	~MemcachingCaseInsensitiveArchive() override;

	SeekableReadStream *createReadStreamForMember(const Path &path) const override;
	SeekableReadStream *createReadStreamForMemberAltStream(const Path &path, AltStreamType altStreamType) const override;

	// Virtual slots continue after Archive's in this order: keep it.

	/** The cache key, and the path readContentsForPath() receives: normalised and lower-cased. */
	virtual Path translatePath(const Path &path) const;
	/** The whole member at `translatedPath`, or SharedArchiveContents::makeFileNotFound(). */
	virtual SharedArchiveContents readContentsForPath(const Path &translatedPath) const = 0;
	virtual SharedArchiveContents readContentsForPathAltStream(const Path &translatedPath, AltStreamType altStreamType) const;

	/** Forgets every cached member (streams already made keep theirs). */
	void clearCache();
	/** Bytes held by the cache itself. */
	uint32 stronglyCachedSize() const;

private:
	struct Entry {
		std::weak_ptr<const byte> _weak;
		std::shared_ptr<const byte> _strong; // set while in the LRU list
		uint32 _size = 0;
		std::list<std::string>::iterator _lru;
	};

	SeekableReadStream *streamFor(const std::string &key, const Path &translatedPath, AltStreamType altStreamType) const;
	bool lookup(const std::string &key, SharedArchiveContents &out) const;
	void store(const std::string &key, const SharedArchiveContents &contents) const;
	void dropStrong(Entry &entry) const;
	void evictBeyondLimit(const std::string &keep) const;

	const uint32 _maxStronglyCachedSize;
	mutable std::mutex _mutex; // guards the cache only, never held while building contents
	mutable std::map<std::string, Entry> _cache;
	mutable std::list<std::string> _lru; // most recently used first
	mutable uint64 _strongBytes = 0;
	mutable std::set<std::string> _building;
};

} // namespace Common

#endif
