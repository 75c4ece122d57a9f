#ifndef COMMON_FS_H
#define COMMON_FS_H

#include "common/archive.h"
#include "common/array.h"
#include "common/path.h"
#include "common/str.h"

#include <filesystem>
#include <map>
#include <string>

namespace Common {

class FSNode;
class SeekableReadStream;
class SeekableWriteStream;

typedef Array<FSNode> FSList;

/**
 * A file or directory of the real file system (which need not exist). Relative
 * paths are taken from the current directory when the node is made, so a node
 * always holds an absolute path.
 */
class FSNode {
public:
	typedef Common::ListMode ListMode;
	static constexpr ListMode kListDirectoriesOnly = Common::kListDirectoriesOnly;
	static constexpr ListMode kListFilesOnly = Common::kListFilesOnly;
	static constexpr ListMode kListAll = Common::kListAll;

	/** A node that names nothing: exists() is false. */
	FSNode() {}
	explicit FSNode(const Path &path);

	bool exists() const;
	bool isDirectory() const;
	bool isReadable() const;
	bool isWritable() const;

	/** The last component, case as on disk. */
	String getName() const;
	String getDisplayName() const { return getName(); }
	Path getPath() const;
	/** The path in the form the operating system takes it. */
	const std::filesystem::path &getNativePath() const { return _path; }

	/** The containing directory; the root is its own parent. */
	FSNode getParent() const;
	/**
	 * The entry `name` of this directory. When no entry is spelt exactly so, an
	 * existing entry whose name differs only in ASCII case is returned (the
	 * first in listing order); otherwise a node for the exact (missing) name.
	 */
	FSNode getChild(const String &name) const;

	/**
	 * Appends this directory's entries, sorted by name (byte-wise), to `list`.
	 * Hidden entries are those whose name starts with '.'. Returns false, and
	 * appends nothing, when the directory cannot be listed.
	 */
	bool getChildren(FSList &list, ListMode mode = kListDirectoriesOnly, bool includeHidden = true) const;

	/** A new stream over the file (the caller owns it), or null. */
	SeekableReadStream *createReadStream() const;
	/** A new stream that creates or truncates the file (the caller owns it), or null. */
	SeekableWriteStream *createWriteStream() const;
	/** Creates this directory (and missing parents); true when it exists afterwards. */
	bool createDirectory() const;

	bool operator<(const FSNode &other) const;
	bool operator==(const FSNode &other) const { return _path == other._path; }

private:
	static FSNode fromNative(const std::filesystem::path &path);

	std::filesystem::path _path;
};

/**
 * An archive over a directory and its subdirectories down to `depth` levels
 * (1: the directory's own files only). Member paths are relative to the
 * directory ("sub/file.dat"); with `flat` every file is known by its bare name
 * and the first found wins (the directory's own files before those of its
 * subdirectories, subdirectories in name order).
 *
 * Lookups ignore ASCII case. The directory is scanned once, on first use, into
 * a map from the lower-cased relative path to the entry on disk; call
 * rescan() after creating files in it.
 */
class FSDirectory : public Archive {
public:
	FSDirectory(const FSNode &node, int depth = 1, bool flat = false);
	FSDirectory(const Path &path, int depth = 1, bool flat = false);

	FSNode getFSNode() const { return _node; }
	/** Forgets the scanned listing; the next lookup scans again. */
	void rescan() const;

	bool hasFile(const Path &path) const override;
	bool isPathDirectory(const Path &path) const override;
	int listMembers(ArchiveMemberList &list) const override;
	ArchiveMemberPtr getMember(const Path &path) const override;
	SeekableReadStream *createReadStreamForMember(const Path &path) const override;
	bool getChildren(const Path &path, ArchiveMemberList &list, ListMode mode = kListAll, bool includeHidden = true) const override;

private:
	struct Entry {
		FSNode _node;
		Path _pathInArchive;
		bool _isDirectory;
	};

	void ensureScanned() const;
	void scan(const FSNode &directory, int depth, const Path &prefix) const;
	const Entry *lookup(const Path &path) const;
	ArchiveMemberPtr makeMember(const Entry &entry) const;

	FSNode _node;
	int _depth;
	bool _flat;
	mutable bool _scanned = false;
	/** Lower-cased relative path -> entry, in key order. */
	mutable std::map<std::string, Entry> _entries;
};

} // namespace Common

#endif
