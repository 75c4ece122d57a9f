/*
 * Implements archive members, a default Archive listing built on listMembers(), and SearchSet,
 * which passes each lookup to its archives in priority order. Each SearchSet lookup opens a
 * LookupScope. The scope records the question in _active, so a cycle of nested sets answers not
 * found instead of recursing. Each lookup walks a snapshot of the archive pointers and checks
 * stillMember(), so nested lookups may add or remove archives safely. Archives removed during a
 * lookup are parked in _deferredFree and deleted when the set's outermost scope ends.
 * SearchManager is a lazily created global SearchSet with fixed names for its game, extra-path and
 * host-data directories.
 */
#include "common/archive.h"

#include "common/fs.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <string>
#include <unordered_set>

namespace Common {

namespace {

/** A directory that is only implied by the paths of deeper members. */
class ImpliedDirectoryMember : public ArchiveMember {
public:
	explicit ImpliedDirectoryMember(const Path &path) : _path(path) {}
	SeekableReadStream *createReadStream() const override { return nullptr; }
	String getName() const override { return _path.toString(); }
	Path getPathInArchive() const override { return _path; }
	String getFileName() const override { return _path.baseName(); }
	bool isDirectory() const override { return true; }

private:
	Path _path;
};

// Members whose normalized paths give the same key count as one file across archives. The first
// one appended wins.
std::string memberKey(const ArchiveMemberPtr &member) {
	return member->getPathInArchive().normalize().toLowercaseKey().toStdString();
}

/** Appends the members of `from` whose key is new; returns how many were appended. */
int appendUnique(ArchiveMemberList &to, const ArchiveMemberList &from, std::unordered_set<std::string> &seen) {
	int count = 0;
	for (const ArchiveMemberPtr &member : from) {
		// Null members are dropped. insert().second is false for a key already seen, including
		// keys seen in earlier archives that share the same `seen` set.
		if (member && seen.insert(memberKey(member)).second) {
			to.push_back(member);
			++count;
		}
	}
	return count;
}

} // namespace

// --- GenericArchiveMember ---

SeekableReadStream *GenericArchiveMember::createReadStream() const {
	return _parent.createReadStreamForMember(_path);
}

SeekableReadStream *GenericArchiveMember::createReadStreamForAltStream(AltStreamType altStreamType) const {
	return _parent.createReadStreamForMemberAltStream(_path, altStreamType);
}

bool GenericArchiveMember::isDirectory() const {
	return _parent.isPathDirectory(_path);
}

// --- Archive ---

int Archive::listMatchingMembers(ArchiveMemberList &list, const Path &pattern, bool matchPathComponents) const {
	// The default lists every member and then filters. Only members actually appended are counted.
	ArchiveMemberList all;
	listMembers(all);
	int matches = 0;
	for (const ArchiveMemberPtr &member : all) {
		if (member && member->getPathInArchive().matchPattern(pattern, true, matchPathComponents)) {
			list.push_back(member);
			++matches;
		}
	}
	return matches;
}

bool Archive::getChildren(const Path &path, ArchiveMemberList &list, ListMode mode, bool includeHidden) const {
	const Path dir = path.normalize();
	const Array<String> dirComponents = dir.splitComponents();
	// The root always counts as a directory. Otherwise the archive's own answer is the start, and
	// any member found under `dir` also makes the result true.
	bool found = dir.empty() || isPathDirectory(dir);

	ArchiveMemberList all;
	listMembers(all);
	std::unordered_set<std::string> seen;
	for (const ArchiveMemberPtr &member : all) {
		if (!member)
			continue;
		const Array<String> components = member->getPathInArchive().normalize().splitComponents();
		// Only members strictly deeper than `dir` can be its children. For example, with dir "a",
		// the member "a" itself is skipped and "a/b/c" is kept.
		if (components.size() <= dirComponents.size())
			continue;
		bool under = true;
		for (uint i = 0; i < dirComponents.size() && under; ++i)
			under = components[i].equalsIgnoreCase(dirComponents[i]);
		if (!under)
			continue;
		// This is set before the hidden and mode filters, so a directory whose children are all
		// filtered out still reports true.
		found = true;

		// The child is the component right after the directory's components. For dir "a" and
		// member "a/b/c", it is "b".
		const String &name = components[dirComponents.size()];
		if (!includeHidden && name.hasPrefix("."))
			continue;
		const bool direct = components.size() == dirComponents.size() + 1;
		// A member two or more levels deeper stands for an implied directory. For example, "a/b/c"
		// under "a" yields directory "a/b" even when "a/b" has no member of its own.
		const bool isDir = !direct || member->isDirectory();
		if ((isDir && mode == kListFilesOnly) || (!isDir && mode == kListDirectoriesOnly))
			continue;

		// Spelt as the member spells it, not as the caller asked.
		Array<String> childComponents(components.begin(), components.begin() + dirComponents.size() + 1);
		Path childPath = Path::joinComponents(childComponents);
		// Each child is listed once. If a real member "a/b" comes before "a/b/c", the member is
		// listed. In the other order, an ImpliedDirectoryMember is listed and the later real
		// member is skipped.
		if (!seen.insert(childPath.toLowercaseKey().toStdString()).second)
			continue;
		if (direct)
			list.push_back(member);
		else
			list.push_back(ArchiveMemberPtr(new ImpliedDirectoryMember(childPath)));
	}
	return found;
}

// --- SearchSet lookups in progress ---

enum LookupKind {
	kLookupHasFile,
	kLookupIsDirectory,
	kLookupList,
	kLookupListMatching,
	kLookupMember,
	kLookupStream,
	kLookupAltStream,
	kLookupNext,
	kLookupChildren
};

/**
 * Marks a lookup as running in a set for its lifetime. A second, nested lookup
 * with the same question in the same set can only be a cycle of sets that
 * contain each other: it is reported as re-entered and answers "not found".
 */
class SearchSet::LookupScope {
public:
	// A question is identified by kind, `starting`, `variant` and the path key. An identical
	// active entry means this call is nested inside that same lookup.
	LookupScope(const SearchSet &set, int kind, const Path &path, const void *starting = nullptr, int variant = 0)
	    : _set(set) {
		String key = path.toLowercaseKey();
		for (const ActiveLookup &active : set._active) {
			if (active._kind == kind && active._starting == starting && active._variant == variant && active._key == key) {
				// A re-entered scope pushes nothing, so its destructor must pop nothing.
				_reentered = true;
				return;
			}
		}
		set._active.push_back(ActiveLookup{kind, starting, variant, key});
	}

	~LookupScope() {
		if (_reentered)
			return;
		// Lookups nest strictly on the one thread that uses search sets.
		_set._active.pop_back();
		// Only the outermost lookup on this set frees parked archives, because no lookup of this
		// set can still be running inside them.
		if (_set._active.empty() && !_set._deferredFree.empty()) {
			std::vector<Archive *> pending;
			// The list is swapped out before deleting, so any change to _deferredFree during the
			// deletes does not disturb this loop.
			pending.swap(_set._deferredFree);
			for (Archive *archive : pending)
				delete archive;
		}
	}

	LookupScope(const LookupScope &) = delete;
	LookupScope &operator=(const LookupScope &) = delete;

	bool reentered() const { return _reentered; }

private:
	const SearchSet &_set;
	bool _reentered = false;
};

// --- SearchSet membership ---

SearchSet::~SearchSet() {
	// clear() releases every node. Anything already parked in _deferredFree is deleted here,
	// because no later scope will do it.
	clear();
	for (Archive *archive : _deferredFree)
		delete archive;
}

// Linear search by exact name, using String equality.
std::vector<SearchSet::Node>::iterator SearchSet::find(const String &name) {
	for (auto it = _nodes.begin(); it != _nodes.end(); ++it) {
		if (it->_name == name)
			return it;
	}
	return _nodes.end();
}

std::vector<SearchSet::Node>::const_iterator SearchSet::find(const String &name) const {
	for (auto it = _nodes.begin(); it != _nodes.end(); ++it) {
		if (it->_name == name)
			return it;
	}
	return _nodes.end();
}

void SearchSet::insert(const Node &node) {
	auto pos = _nodes.begin();
	// Skips every node whose priority is greater than or equal to the new one, so the new node
	// goes after existing nodes of equal priority. For example, priorities [5, 0, 0] plus a new 0
	// give [5, 0, 0, 0], with the new node last.
	while (pos != _nodes.end() && pos->_priority >= node._priority)
		++pos;
	_nodes.insert(pos, node);
}

// Archives the set does not own are never deleted.
void SearchSet::release(Node &node) {
	if (!node._autoFree)
		return;
	// A lookup may still be inside this archive: delete it once all have ended.
	if (!_active.empty())
		_deferredFree.push_back(node._arc);
	else
		delete node._arc;
}

void SearchSet::add(const String &name, Archive *archive, int priority, bool autoFree) {
	if (!archive)
		return;
	// A duplicate name keeps the existing archive. The new one is deleted when the set would have
	// owned it, unless it is the very archive already stored, which would then be freed under the
	// existing node.
	auto existing = find(name);
	if (existing != _nodes.end()) {
		warning("SearchSet::add: an archive named '%s' is already present", name.c_str());
		if (autoFree && existing->_arc != archive)
			delete archive;
		return;
	}
	insert(Node{priority, name, archive, autoFree});
}

void SearchSet::addDirectory(const String &name, const Path &directory, int priority, int depth, bool flat) {
	addDirectory(name, FSNode(directory), priority, depth, flat);
}

void SearchSet::addDirectory(const String &name, const FSNode &directory, int priority, int depth, bool flat) {
	// A missing path or a plain file adds nothing, and no warning is given.
	if (!directory.exists() || !directory.isDirectory())
		return;
	// The set owns this FSDirectory, so removing it deletes it.
	add(name, new FSDirectory(directory, depth, flat), priority, true);
}

void SearchSet::addDirectory(const FSNode &directory, int priority, int depth, bool flat) {
	addDirectory(directory.getPath().toString(), directory, priority, depth, flat);
}

void SearchSet::addDirectory(const Path &directory, int priority, int depth, bool flat) {
	addDirectory(FSNode(directory), priority, depth, flat);
}

void SearchSet::addSubDirectoriesMatching(const FSNode &directory, const String &pattern, bool ignoreCase, int priority,
                                          int depth, bool flat) {
	Array<String> levels = Path(pattern).normalize().splitComponents();
	if (levels.empty())
		return;
	addSubDirectoriesMatching(directory, levels, 0, ignoreCase, priority, depth, flat);
}

void SearchSet::addSubDirectoriesMatching(const FSNode &directory, const Array<String> &levels, uint level,
                                          bool ignoreCase, int priority, int depth, bool flat) {
	FSList children;
	if (!directory.getChildren(children, kListDirectoriesOnly, true))
		return;
	// Only children matching the last level become archives. Earlier levels only choose which
	// directories to descend into.
	const bool last = level + 1 == levels.size();
	for (const FSNode &child : children) {
		if (!child.getName().matchString(levels[level], ignoreCase))
			continue;
		if (!last) {
			addSubDirectoriesMatching(child, levels, level + 1, ignoreCase, priority, depth, flat);
			continue;
		}
		String name = child.getPath().toString();
		// Archives are named by full path, so a directory already present under that name is not
		// added again.
		if (!hasArchive(name))
			addDirectory(name, child, priority, depth, flat);
	}
}

void SearchSet::remove(const String &name) {
	auto it = find(name);
	if (it == _nodes.end())
		return;
	// The node is copied before erasing, because erase invalidates `it` and release() needs the
	// archive pointer and the autoFree flag.
	Node node = *it;
	_nodes.erase(it);
	release(node);
}

bool SearchSet::hasArchive(const String &name) const {
	return find(name) != _nodes.end();
}

Archive *SearchSet::getArchive(const String &name) const {
	auto it = find(name);
	return it == _nodes.end() ? nullptr : it->_arc;
}

void SearchSet::clear() {
	// The node list is emptied first, so during the releases the set already appears empty.
	std::vector<Node> nodes;
	nodes.swap(_nodes);
	for (Node &node : nodes)
		release(node);
}

void SearchSet::setPriority(const String &name, int priority) {
	auto it = find(name);
	if (it == _nodes.end() || it->_priority == priority)
		return;
	// Reinserting places the node after the others of the new priority.
	Node node = *it;
	_nodes.erase(it);
	node._priority = priority;
	insert(node);
}

std::vector<String> SearchSet::getArchiveNames() const {
	std::vector<String> names;
	for (const Node &node : _nodes)
		names.push_back(node._name);
	return names;
}

std::vector<Archive *> SearchSet::snapshot() const {
	// Nested lookups may add or remove archives: walk a copy, and skip what
	// has been removed meanwhile (stillMember).
	std::vector<Archive *> archives;
	archives.reserve(_nodes.size());
	// The copy is in search order: highest priority first, and equal priorities in insertion
	// order.
	for (const Node &node : _nodes)
		archives.push_back(node._arc);
	return archives;
}

bool SearchSet::stillMember(const Archive *archive) const {
	for (const Node &node : _nodes) {
		if (node._arc == archive)
			return true;
	}
	return false;
}

bool SearchSet::containsArchive(const Archive *archive) const {
	std::vector<const SearchSet *> visited;
	return containsArchive(archive, visited);
}

// `visited` stops a cycle of nested sets. A set met a second time answers false instead of
// recursing.
bool SearchSet::containsArchive(const Archive *archive, std::vector<const SearchSet *> &visited) const {
	for (const SearchSet *set : visited) {
		if (set == this)
			return false;
	}
	visited.push_back(this);
	for (const Node &node : _nodes) {
		if (node._arc == archive)
			return true;
		// Only nested search sets are searched recursively. Other archives match by pointer alone.
		const SearchSet *nested = dynamic_cast<const SearchSet *>(node._arc);
		if (nested && nested->containsArchive(archive, visited))
			return true;
	}
	return false;
}

// --- SearchSet lookups ---

bool SearchSet::hasFile(const Path &path) const {
	LookupScope scope(*this, kLookupHasFile, path);
	if (scope.reentered())
		return false;
	for (Archive *archive : snapshot()) {
		// Archives removed since the snapshot are skipped. While this lookup is active they are
		// only parked, so the pointer is still valid to compare.
		if (stillMember(archive) && archive->hasFile(path))
			return true;
	}
	return false;
}

bool SearchSet::isPathDirectory(const Path &path) const {
	LookupScope scope(*this, kLookupIsDirectory, path);
	if (scope.reentered())
		return false;
	for (Archive *archive : snapshot()) {
		if (stillMember(archive) && archive->isPathDirectory(path))
			return true;
	}
	return false;
}

int SearchSet::listMatchingMembers(ArchiveMemberList &list, const Path &pattern, bool matchPathComponents) const {
	// `variant` keeps the two matchPathComponents modes apart as separate questions.
	LookupScope scope(*this, kLookupListMatching, pattern, nullptr, matchPathComponents ? 1 : 0);
	if (scope.reentered())
		return 0;
	std::unordered_set<std::string> seen;
	int count = 0;
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		ArchiveMemberList found;
		archive->listMatchingMembers(found, pattern, matchPathComponents);
		// Each member appears once across all archives, taken from the first archive in search
		// order that lists it. The count covers appended members only.
		count += appendUnique(list, found, seen);
	}
	return count;
}

int SearchSet::listMembers(ArchiveMemberList &list) const {
	LookupScope scope(*this, kLookupList, Path());
	if (scope.reentered())
		return 0;
	std::unordered_set<std::string> seen;
	int count = 0;
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		ArchiveMemberList found;
		archive->listMembers(found);
		count += appendUnique(list, found, seen);
	}
	return count;
}

ArchiveMemberPtr SearchSet::getMember(const Path &path) const {
	LookupScope scope(*this, kLookupMember, path);
	if (scope.reentered())
		return ArchiveMemberPtr();
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		ArchiveMemberPtr member = archive->getMember(path);
		// The first archive in search order that returns a non-empty member wins.
		if (member)
			return member;
	}
	return ArchiveMemberPtr();
}

SeekableReadStream *SearchSet::createReadStreamForMember(const Path &path) const {
	LookupScope scope(*this, kLookupStream, path);
	if (scope.reentered())
		return nullptr;
	// Ask every archive in turn: one that knows the name but cannot produce
	// the data returns null, and the next archive gets its chance.
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		SeekableReadStream *stream = archive->createReadStreamForMember(path);
		if (stream)
			return stream;
	}
	return nullptr;
}

SeekableReadStream *SearchSet::createReadStreamForMemberAltStream(const Path &path, AltStreamType altStreamType) const {
	LookupScope scope(*this, kLookupAltStream, path, nullptr, (int)altStreamType);
	if (scope.reentered())
		return nullptr;
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		SeekableReadStream *stream = archive->createReadStreamForMemberAltStream(path, altStreamType);
		if (stream)
			return stream;
	}
	return nullptr;
}

SeekableReadStream *SearchSet::createReadStreamForMemberNext(const Path &path, const Archive *starting) const {
	LookupScope scope(*this, kLookupNext, path, starting);
	if (scope.reentered())
		return nullptr;
	// Nothing is read until `starting` has been passed. If `starting` is in neither this set nor a
	// nested set, the result is null.
	bool passed = false;
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		if (!passed) {
			if (archive == starting) {
				passed = true;
				continue;
			}
			// `starting` inside a nested set: continue after it there first,
			// then with the archives after that set here.
			const SearchSet *nested = dynamic_cast<const SearchSet *>(archive);
			if (nested && nested->containsArchive(starting)) {
				passed = true;
				// The nested set is searched only after `starting`. If that yields nothing, the
				// loop continues with the archives after that set.
				SeekableReadStream *stream = nested->createReadStreamForMemberNext(path, starting);
				if (stream)
					return stream;
			}
			continue;
		}
		// Once past `starting`, each later archive is asked in the normal way, and a nested set is
		// searched in full.
		SeekableReadStream *stream = archive->createReadStreamForMember(path);
		if (stream)
			return stream;
	}
	return nullptr;
}

bool SearchSet::getChildren(const Path &path, ArchiveMemberList &list, ListMode mode, bool includeHidden) const {
	// `variant` packs the mode and the hidden flag together. For example, kListFilesOnly with
	// hidden entries included gives 1*2+1 = 3. Each pair gets its own number, since mode is 0 to
	// 2.
	LookupScope scope(*this, kLookupChildren, path, nullptr, (int)mode * 2 + (includeHidden ? 1 : 0));
	if (scope.reentered())
		return false;
	std::unordered_set<std::string> seen;
	bool found = false;
	for (Archive *archive : snapshot()) {
		if (!stillMember(archive))
			continue;
		ArchiveMemberList children;
		// The result is true if any archive has the directory. Children are still gathered from
		// every archive, with duplicates dropped by key.
		if (archive->getChildren(path, children, mode, includeHidden))
			found = true;
		appendUnique(list, children, seen);
	}
	return found;
}

// --- SearchManager ---

namespace {
SearchManager *g_searchManager = nullptr;
}

const char *const SearchManager::kGameDirectoryName = "game";
const char *const SearchManager::kExtraPathName = "extrapath";
const char *const SearchManager::kHostDataName = "hostdata";

SearchManager &SearchManager::instance() {
	// Created on first use. After destroyInstance(), a later call creates a fresh, empty manager.
	if (!g_searchManager)
		g_searchManager = new SearchManager();
	return *g_searchManager;
}

bool SearchManager::hasInstance() {
	return g_searchManager != nullptr;
}

void SearchManager::destroyInstance() {
	delete g_searchManager;
	g_searchManager = nullptr;
}

void SearchManager::addGameDirectory(const FSNode &directory, int depth) {
	// Removing first makes this a replacement, since add() would keep an existing archive with the
	// same name.
	remove(kGameDirectoryName);
	addDirectory(kGameDirectoryName, directory, 0, depth, false);
}

void SearchManager::addExtraPath(const FSNode &directory, int depth) {
	remove(kExtraPathName);
	addDirectory(kExtraPathName, directory, 0, depth, false);
}

void SearchManager::addHostDataDirectory(const FSNode &directory) {
	remove(kHostDataName);
	// Priority -10 places host data behind the game and extra-path directories, which sit at
	// priority 0.
	addDirectory(kHostDataName, directory, -10, 1, false);
}

} // namespace Common
