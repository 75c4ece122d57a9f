#ifndef COMMON_ARCHIVE_H
#define COMMON_ARCHIVE_H

#include "common/list.h"
#include "common/path.h"
#include "common/ptr.h"
#include "common/str.h"
#include "common/types.h"

#include <vector>

namespace Common {

class Archive;
class FSNode;
class SeekableReadStream;

/** Secondary data some file systems attach to a file. */
enum class AltStreamType {
	Invalid,
	MacFinderInfo,
	MacResourceFork
};

/** What a directory listing returns (FSNode::getChildren, Archive::getChildren). */
enum ListMode {
	kListDirectoriesOnly = 0,
	kListFilesOnly = 1,
	kListAll = 2
};

/** One file (or directory) inside an archive. */
class ArchiveMember {
public:
	virtual ~ArchiveMember() {}
	/** A new stream the caller owns; null when the member cannot be read. */
	virtual SeekableReadStream *createReadStream() const = 0;
	virtual SeekableReadStream *createReadStreamForAltStream(AltStreamType altStreamType) const { return nullptr; }
	/** The member's path inside its archive, '/'-separated. */
	virtual String getName() const = 0;
	virtual Path getPathInArchive() const = 0;
	/** The last component of the path. */
	virtual String getFileName() const = 0;
	virtual bool isDirectory() const { return false; }
};

typedef SharedPtr<ArchiveMember> ArchiveMemberPtr;
typedef List<ArchiveMemberPtr> ArchiveMemberList;

/** A member that only names a path and asks its archive for the data. */
class GenericArchiveMember : public ArchiveMember {
public:
	GenericArchiveMember(const Path &path, const Archive &parent) : _path(path), _parent(parent) {}

	SeekableReadStream *createReadStream() const override;
	SeekableReadStream *createReadStreamForAltStream(AltStreamType altStreamType) const override;
	String getName() const override { return _path.toString(); }
	Path getPathInArchive() const override { return _path; }
	String getFileName() const override { return _path.baseName(); }
	bool isDirectory() const override;

private:
	Path _path;
	const Archive &_parent;
};

/**
 * A collection of named files. Plug-ins derive from it, so the order of the
 * virtual functions is part of the plug-in interface: keep it.
 *
 * Streams an archive returns belong to the caller and stay valid after the
 * archive itself is deleted.
 */
class Archive {
public:
	Archive() {}
	virtual ~Archive() {}
	Archive(const Archive &) = delete;
	Archive &operator=(const Archive &) = delete;

	virtual bool hasFile(const Path &path) const = 0;
	virtual bool isPathDirectory(const Path &path) const { return false; }

	/**
	 * Appends the members whose path matches `pattern` (wildcards as in
	 * String::matchString, ignoring case) and returns how many were appended.
	 * With `matchPathComponents`, '*' and '?' stay within one path component.
	 */
	virtual int listMatchingMembers(ArchiveMemberList &list, const Path &pattern, bool matchPathComponents = false) const;
	/** Appends every member and returns how many were appended. */
	virtual int listMembers(ArchiveMemberList &list) const = 0;
	/** The member, or an empty pointer. */
	virtual ArchiveMemberPtr getMember(const Path &path) const = 0;
	/** A new stream the caller owns, or null when the archive lacks the file. */
	virtual SeekableReadStream *createReadStreamForMember(const Path &path) const = 0;
	virtual SeekableReadStream *createReadStreamForMemberAltStream(const Path &path, AltStreamType altStreamType) const { return nullptr; }
	/**
	 * The file from the archives that come after `starting` in search order.
	 * Only search sets have an order; other archives return null.
	 */
	virtual SeekableReadStream *createReadStreamForMemberNext(const Path &path, const Archive *starting) const { return nullptr; }
	virtual char getPathSeparator() const { return '/'; }
	/**
	 * Appends the members directly under `path` (the root when empty), including
	 * the directories implied by deeper members. False when `path` is not a
	 * directory of this archive.
	 */
	virtual bool getChildren(const Path &path, ArchiveMemberList &list, ListMode mode = kListAll, bool includeHidden = true) const;
};

/**
 * An ordered set of archives, searched from the highest priority down; equal
 * priorities in the order they were added. A search set may contain other
 * search sets, including one that (indirectly) contains itself: a lookup that
 * comes back to a set already busy with the same question gets "not found"
 * from that set instead of recursing.
 *
 * Lookups may nest (an archive's lookup calls back into the search manager).
 * No lock is held across archive calls; search sets are used from the main
 * thread only.
 */
class SearchSet : public Archive {
public:
	SearchSet() {}
	~SearchSet() override;

	/** Adds `archive` under `name`. With `autoFree` the set deletes it when it is removed. */
	void add(const String &name, Archive *archive, int priority = 0, bool autoFree = true);
	/** Adds an FSDirectory over `directory` (nothing happens when it is not a directory). */
	void addDirectory(const String &name, const Path &directory, int priority = 0, int depth = 1, bool flat = false);
	void addDirectory(const String &name, const FSNode &directory, int priority = 0, int depth = 1, bool flat = false);
	/** As above, named by the directory's path. */
	void addDirectory(const FSNode &directory, int priority = 0, int depth = 1, bool flat = false);
	void addDirectory(const Path &directory, int priority = 0, int depth = 1, bool flat = false);

	// Adds every subdirectory of `directory` matching `pattern`, one archive per
	// directory, named by its path. The pattern may span several levels
	// ("dos/CD/*/GRUMLETS"); each level is a wildcard pattern for one name.
	void addSubDirectoriesMatching(const FSNode &directory, const String &pattern, bool ignoreCase, int priority = 0,
	                               int depth = 1, bool flat = false);
	void addSubDirectoryMatching(const FSNode &directory, const String &pattern, bool ignoreCase, int priority = 0,
	                             int depth = 1, bool flat = false) {
		addSubDirectoriesMatching(directory, pattern, ignoreCase, priority, depth, flat);
	}

	/** Removes (and, when it was added with autoFree, deletes) the archive called `name`. */
	void remove(const String &name);
	bool hasArchive(const String &name) const;
	Archive *getArchive(const String &name) const;
	/** Removes every archive. */
	void clear();
	/** Moves an archive to a new priority (after the others of that priority). */
	void setPriority(const String &name, int priority);
	/** The names in search order. */
	std::vector<String> getArchiveNames() const;

	bool hasFile(const Path &path) const override;
	bool isPathDirectory(const Path &path) const override;
	/** Members found in several archives are listed once, from the first archive in search order. */
	int listMatchingMembers(ArchiveMemberList &list, const Path &pattern, bool matchPathComponents = false) const override;
	int listMembers(ArchiveMemberList &list) const override;
	ArchiveMemberPtr getMember(const Path &path) const override;
	SeekableReadStream *createReadStreamForMember(const Path &path) const override;
	SeekableReadStream *createReadStreamForMemberAltStream(const Path &path, AltStreamType altStreamType) const override;
	SeekableReadStream *createReadStreamForMemberNext(const Path &path, const Archive *starting) const override;
	bool getChildren(const Path &path, ArchiveMemberList &list, ListMode mode = kListAll, bool includeHidden = true) const override;

	/** True when `archive` is in this set or in a set nested in it. */
	bool containsArchive(const Archive *archive) const;

private:
	struct Node {
		int _priority;
		String _name;
		Archive *_arc;
		bool _autoFree;
	};

	/** What a lookup in progress is asking, for recognising a cycle. */
	struct ActiveLookup {
		int _kind;
		const void *_starting;
		int _variant;
		String _key;
	};
	class LookupScope;
	friend class LookupScope;

	std::vector<Node>::iterator find(const String &name);
	std::vector<Node>::const_iterator find(const String &name) const;
	void insert(const Node &node);
	void release(Node &node);
	std::vector<Archive *> snapshot() const;
	bool stillMember(const Archive *archive) const;
	bool containsArchive(const Archive *archive, std::vector<const SearchSet *> &visited) const;
	void addSubDirectoriesMatching(const FSNode &directory, const Array<String> &levels, uint level,
	                               bool ignoreCase, int priority, int depth, bool flat);

	std::vector<Node> _nodes;
	mutable std::vector<ActiveLookup> _active;
	/** Archives removed while a lookup was running; deleted once it ends. */
	mutable std::vector<Archive *> _deferredFree;
};

/**
 * The global search path every Common::File opens through. Usual members: the
 * game directory "game" (depth 4, priority 0), "extrapath" (priority 0) and the
 * host data directory "hostdata" (priority -10).
 */
class SearchManager : public SearchSet {
public:
	static SearchManager &instance();
	static bool hasInstance();
	static void destroyInstance();

	static const char *const kGameDirectoryName;
	static const char *const kExtraPathName;
	static const char *const kHostDataName;

	/** Replaces "game" with `directory` (depth 4, priority 0). */
	void addGameDirectory(const FSNode &directory, int depth = 4);
	/** Replaces "extrapath" with `directory` (priority 0). */
	void addExtraPath(const FSNode &directory, int depth = 1);
	/** Replaces "hostdata" with `directory` (priority -10). */
	void addHostDataDirectory(const FSNode &directory);

private:
	SearchManager() {}
};

} // namespace Common

#define SearchMan Common::SearchManager::instance()

#endif
