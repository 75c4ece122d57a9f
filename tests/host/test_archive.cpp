/*
 * Tests the lookup rules of the global search manager and the default member listing of Archive.
 * SearchPathTest clears SearchMan before and after each test and gives each test a temporary
 * directory, whose folders are added as directory archives. MapArchive serves fixed names from
 * memory, and PatchingArchive wraps the stream that the archives after it yield, the way a patch
 * overlays a game file. The cases cover case-insensitive opening, priority order, falling through
 * an archive that cannot deliver, chained "next" lookups through nested and mutually containing
 * sets, subdirectory patterns, wildcard listing, stream lifetime, self-removal during a lookup and
 * duplicate names.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "support/tempdir.h"
#include "support/stream_text.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Common::Archive;
using Common::ArchiveMemberList;
using Common::ArchiveMemberPtr;
using Common::FSNode;
using Common::Path;
using Common::SearchSet;
using Common::SeekableReadStream;
using Common::String;

namespace {

using TestSupport::readAll;

// Copies the text into a malloc'd buffer that the stream frees itself, so each call yields an
// independent stream.
SeekableReadStream *memoryStream(const std::string &text) {
	byte *copy = (byte *)malloc(text.size() + 1);
	memcpy(copy, text.data(), text.size());
	return new Common::MemoryReadStream(copy, (uint32)text.size(), Common::DisposeAfterUse::YES);
}

/** An in-memory archive with exact (case-sensitive) names; only the mandatory slots. */
class MapArchive : public Archive {
public:
	// The pairs are copied into a std::map, so names compare exactly and listMembers lists them in
	// sorted order.
	typedef std::initializer_list<std::pair<const std::string, std::string>> Files;
	MapArchive(Files files) : _files(files) {}

	// Exact string lookup with no case folding: "F.DAT" would not find "f.dat".
	bool hasFile(const Path &path) const override { return _files.count(path.toString().c_str()) != 0; }
	int listMembers(ArchiveMemberList &list) const override {
		for (const auto &file : _files)
			list.push_back(ArchiveMemberPtr(new Common::GenericArchiveMember(Path(file.first.c_str()), *this)));
		return (int)_files.size();
	}
	ArchiveMemberPtr getMember(const Path &path) const override {
		// The member refers back to this archive, which opens it on request.
		return hasFile(path) ? ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this)) : ArchiveMemberPtr();
	}
	SeekableReadStream *createReadStreamForMember(const Path &path) const override {
		auto it = _files.find(path.toString().c_str());
		// Unknown names give nullptr; known ones give a fresh stream each time.
		return it == _files.end() ? nullptr : memoryStream(it->second);
	}

private:
	std::map<std::string, std::string> _files;
};

/**
 * Wraps "the game's own file of that name" found after itself in the search
 * manager: the way a translation archive patches a game file.
 */
class PatchingArchive : public MapArchive {
public:
	// An empty map, but hasFile claims every path.
	PatchingArchive(const char *suffix) : MapArchive({}), _suffix(suffix) {}
	bool hasFile(const Path &path) const override { return true; }
	SeekableReadStream *createReadStreamForMember(const Path &path) const override {
		// Asks the search manager for the same path, starting after this archive, so a
		// lower-priority archive supplies the data.
		SeekableReadStream *original = SearchMan.createReadStreamForMemberNext(path, this);
		// With nothing after it, a patcher delivers nothing even though it claims the file.
		if (!original)
			return nullptr;
		// For example, "base" with suffix "+low" becomes "base+low".
		return memoryStream(readAll(original) + _suffix);
	}

private:
	std::string _suffix;
};

class SearchPathTest : public testing::Test {
protected:
	// SearchMan is global, so clearing it on both sides keeps archives from leaking between tests.
	void SetUp() override { SearchMan.clear(); }
	void TearDown() override { SearchMan.clear(); }

	// node() is the temporary directory itself; a relative path is joined below it.
	FSNode node(const char *relative = "") const {
		return FSNode(Path(String(_dir.str())).join(Path(relative)));
	}

	TestSupport::TempDir _dir;
};

TEST_F(SearchPathTest, FileOpensThroughTheSearchManagerIgnoringCase) {
	_dir.write("DATA/File.BIN", std::string("\x01\x02\x03\x04\x05", 5));
	SearchMan.addGameDirectory(node());

	// The lower-case path finds "DATA/File.BIN" because lookup through the game directory ignores
	// case.
	EXPECT_TRUE(Common::File::exists(Path("data/file.bin")));
	EXPECT_FALSE(Common::File::exists(Path("data/other.bin")));

	Common::File f;
	ASSERT_TRUE(f.open(Path("data/file.bin")));
	EXPECT_EQ(f.size(), 5);
	// The name is reported as it was asked for, not as it is spelled on disk.
	EXPECT_STREQ(f.getName(), "data/file.bin");

	// A second File on the same file has its own position.
	Common::File g;
	ASSERT_TRUE(g.open(Path("DATA/FILE.BIN")));
	// f reads bytes 01 02, g independently reads 01, and f then continues at 03.
	EXPECT_EQ(f.readUint16BE(), 0x0102);
	EXPECT_EQ(g.readByte(), 0x01);
	EXPECT_EQ(f.readByte(), 0x03);

	Common::File missing;
	EXPECT_FALSE(missing.open(Path("nothing.bin")));
	EXPECT_FALSE(missing.isOpen());
}

TEST_F(SearchPathTest, HigherPriorityWinsAndEqualPrioritiesKeepInsertionOrder) {
	_dir.write("one/same.txt", "one");
	_dir.write("two/same.txt", "two");
	_dir.write("three/SAME.TXT", "three");

	SearchMan.addDirectory("one", node("one"), 0);
	SearchMan.addDirectory("two", node("two"), 0);
	// "one" and "two" both have priority 0, and "one" was added first.
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("same.txt"))), "one");

	SearchMan.addDirectory("three", node("three"), 5);
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("same.txt"))), "three");

	SearchMan.setPriority("three", -1);
	SearchMan.setPriority("two", 1);
	// The priorities are now two = 1, one = 0 and three = -1, which gives the order that is listed
	// next.
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("same.txt"))), "two");
	EXPECT_EQ(SearchMan.getArchiveNames(), (std::vector<String>{"two", "one", "three"}));

	SearchMan.remove("two");
	EXPECT_FALSE(SearchMan.hasArchive("two"));
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("same.txt"))), "one");

	// Listing gives each name once, from the archive that would open it.
	ArchiveMemberList list;
	// "SAME.*" matches in both "one" and "three" but counts once, taken from "one" at priority 0
	// rather than -1.
	EXPECT_EQ(SearchMan.listMatchingMembers(list, Path("SAME.*")), 1);
	ASSERT_EQ(list.size(), 1u);
	EXPECT_EQ(readAll(list.front()->createReadStream()), "one");
}

TEST_F(SearchPathTest, AnArchiveThatCannotDeliverLetsTheNextOneTry) {
	// Claims every file but delivers none: the search goes on.
	class EmptyHanded : public MapArchive {
	public:
		EmptyHanded() : MapArchive({}) {}
		bool hasFile(const Path &) const override { return true; }
	};
	// Asked first because of priority 10; its empty map returns nullptr, so the lookup moves on to
	// "real".
	SearchMan.add("claims", new EmptyHanded(), 10);
	SearchMan.add("real", new MapArchive({{"x.dat", "real"}}), 0);
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("x.dat"))), "real");
}

TEST_F(SearchPathTest, NextLookupStartsAfterTheAskingArchive) {
	SearchMan.add("game", new MapArchive({{"text.dat", "base"}}), 0);
	SearchMan.add("patch-low", new PatchingArchive("+low"), 1);
	SearchMan.add("patch-high", new PatchingArchive("+high"), 2);

	// Each patcher wraps what the archives after it give.
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("text.dat"))), "base+low+high");
	// The full lookup goes patch-high, then patch-low, then game: game yields "base", patch-low
	// adds "+low" and patch-high adds "+high". Starting after patch-low reaches game directly.
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMemberNext(Path("text.dat"), SearchMan.getArchive("patch-low"))), "base");
	EXPECT_EQ(SearchMan.createReadStreamForMember(Path("absent.dat")), nullptr);

	// Not in the set at all: nothing comes after it.
	MapArchive stranger({});
	// An archive outside the set has no successors, so the lookup yields nullptr.
	EXPECT_EQ(SearchMan.createReadStreamForMemberNext(Path("text.dat"), &stranger), nullptr);
}

TEST_F(SearchPathTest, NextLookupContinuesOutOfANestedSet) {
	SearchSet *inner = new SearchSet();
	inner->add("patch", new PatchingArchive("+patched"), 1);
	inner->add("inner-data", new MapArchive({{"a.txt", "inner"}}), 0);
	SearchMan.add("inner", inner, 5);
	SearchMan.add("outer-data", new MapArchive({{"a.txt", "outer"}, {"b.txt", "outer-b"}}), 0);

	// Inside the inner set, the patcher at priority 1 wraps inner-data's "inner".
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("a.txt"))), "inner+patched");
	// b.txt is missing from the inner set, so the patcher's next lookup leaves the nested set and
	// continues in SearchMan, reaching outer-data.
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("b.txt"))), "outer-b+patched");
	// containsArchive also finds archives held inside nested sets.
	EXPECT_TRUE(SearchMan.containsArchive(inner->getArchive("patch")));
}

TEST_F(SearchPathTest, SetsThatContainEachOtherStillAnswer) {
	// A private set that holds the global one (not owned), while the global
	// one holds the private set: every lookup must end.
	SearchSet *privateSet = new SearchSet();
	// The false argument marks SearchMan as not owned, so removing privateSet does not delete the
	// global set.
	privateSet->add("global_search", &SearchMan, 0, false);
	privateSet->add("own", new MapArchive({{"own.dat", "own"}}), 1);
	SearchMan.add("private", privateSet, 0);
	SearchMan.add("game", new MapArchive({{"game.dat", "game"}, {"own.dat", "shadowed"}}), -1);

	EXPECT_TRUE(SearchMan.hasFile(Path("game.dat")));
	EXPECT_TRUE(privateSet->hasFile(Path("game.dat")));
	EXPECT_FALSE(SearchMan.hasFile(Path("none.dat")));
	EXPECT_FALSE(privateSet->isPathDirectory(Path("none")));
	EXPECT_EQ(readAll(privateSet->createReadStreamForMember(Path("game.dat"))), "game");
	// "private" at priority 0 outranks "game" at -1, so its "own" wins over "shadowed".
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("own.dat"))), "own");
	EXPECT_EQ(SearchMan.createReadStreamForMember(Path("none.dat")), nullptr);
	EXPECT_FALSE(SearchMan.getMember(Path("none.dat")));

	ArchiveMemberList list;
	EXPECT_EQ(privateSet->listMembers(list), 2) << "own.dat and game.dat, each once";
}

TEST_F(SearchPathTest, SubdirectoriesMatchingAPatternPerLevel) {
	_dir.write("DOS/cd/disc1/grumlets/a.dat", "a");
	_dir.write("dos/CD/disc2/GRUMLETS/b.dat", "b");
	_dir.write("dos/CD/disc2/other/c.dat", "c");
	_dir.write("x/GRUMLETS/d.dat", "d");
	_dir.write("GRUMLETS/e.dat", "e");

	// With case ignored, both disc1/grumlets and disc2/GRUMLETS match; disc2/other fails the last
	// component of the pattern.
	SearchMan.addSubDirectoriesMatching(node(), "dos/CD/*/GRUMLETS", true, -1, 1, false);
	EXPECT_EQ(SearchMan.getArchiveNames().size(), 2u);
	EXPECT_TRUE(SearchMan.hasFile(Path("a.dat")));
	EXPECT_TRUE(SearchMan.hasFile(Path("b.dat")));
	EXPECT_FALSE(SearchMan.hasFile(Path("c.dat")));
	// Each directory is a member named by its path.
	EXPECT_TRUE(SearchMan.hasArchive(node("dos/CD/disc2/GRUMLETS").getPath().toString()));

	SearchMan.clear();
	SearchMan.addSubDirectoriesMatching(node(), "dos/CD/*/GRUMLETS", false);
	EXPECT_EQ(SearchMan.getArchiveNames().size(), 1u) << "matching case: only dos/CD/disc2/GRUMLETS";
	EXPECT_TRUE(SearchMan.hasFile(Path("b.dat")));

	SearchMan.clear();
	SearchMan.addSubDirectoryMatching(node(), "*/grumlets", true, -2);
	EXPECT_EQ(SearchMan.getArchiveNames().size(), 1u) << "one level down only: x/GRUMLETS";
	EXPECT_TRUE(SearchMan.hasFile(Path("d.dat")));
	EXPECT_FALSE(SearchMan.hasFile(Path("e.dat")));

	SearchMan.clear();
	// A base directory that does not exist adds nothing instead of failing.
	SearchMan.addSubDirectoriesMatching(node("missing"), "*", true);
	EXPECT_TRUE(SearchMan.getArchiveNames().empty());
}

TEST_F(SearchPathTest, WildcardListingAcrossTheSearchPath) {
	_dir.write("game/PIC1.BMP", "1");
	_dir.write("game/pic2.bmp", "2");
	_dir.write("game/art/pic3.bmp", "3");
	_dir.write("game/readme.txt", "r");
	_dir.write("extra/PIC1.bmp", "shadowed");
	SearchMan.addGameDirectory(node("game"));
	SearchMan.addExtraPath(node("extra"));

	ArchiveMemberList list;
	EXPECT_EQ(SearchMan.listMatchingMembers(list, Path("*.bmp")), 3);
	std::vector<std::string> names;
	for (const ArchiveMemberPtr &m : list)
		names.push_back(m->getName().c_str());
	EXPECT_EQ(names, (std::vector<std::string>{"art/pic3.bmp", "PIC1.BMP", "pic2.bmp"}));

	ArchiveMemberList topLevel;
	// With the extra true argument, the file under art is not counted, giving 2.
	EXPECT_EQ(SearchMan.listMatchingMembers(topLevel, Path("*.bmp"), true), 2);
}

TEST_F(SearchPathTest, StreamsOutliveTheirArchive) {
	_dir.write("keep.dat", "kept");
	Common::FSDirectory *dir = new Common::FSDirectory(node());
	SearchMan.add("dir", dir);
	std::unique_ptr<SeekableReadStream> s(SearchMan.createReadStreamForMember(Path("KEEP.DAT")));
	// The stream stays readable after its archive is deleted.
	SearchMan.remove("dir"); // deletes the archive
	ASSERT_TRUE(s);
	EXPECT_EQ(s->readLine(), "kept");
}

TEST_F(SearchPathTest, AnArchiveMayRemoveItselfDuringALookup) {
	class SelfRemoving : public MapArchive {
	public:
		SelfRemoving() : MapArchive({}) {}
		SeekableReadStream *createReadStreamForMember(const Path &) const override {
			// The removal takes effect only after the lookup ends, so the search still goes on to
			// "data".
			SearchMan.remove("self"); // deleted only once the lookup is over
			return nullptr;
		}
	};
	SearchMan.add("self", new SelfRemoving(), 1);
	SearchMan.add("data", new MapArchive({{"f", "data"}}), 0);
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("f"))), "data");
	EXPECT_FALSE(SearchMan.hasArchive("self"));
}

TEST_F(SearchPathTest, AddingANameTwiceKeepsTheFirst) {
	SearchMan.add("a", new MapArchive({{"f", "first"}}));
	// The duplicate name is refused even at the higher priority, so the first archive keeps
	// serving "f".
	SearchMan.add("a", new MapArchive({{"f", "second"}}), 10); // refused and freed
	EXPECT_EQ(readAll(SearchMan.createReadStreamForMember(Path("f"))), "first");
}

TEST(Archive, DefaultChildrenAndMatchingComeFromTheMemberList) {
	MapArchive archive({{"root.txt", ""}, {"music/intro.mid", ""}, {"music/loops/a.mid", ""}, {"video/.hidden", ""}});

	struct Case {
		const char *path;
		Common::ListMode mode;
		bool includeHidden;
		bool found;
		std::vector<std::string> names;
	};
	// Directories are derived from member paths (music/intro.mid yields "music"), paths are
	// matched regardless of case ("MUSIC"), excluding hidden entries leaves "video" found but
	// empty, and an unknown path is not found.
	const Case cases[] = {
	    {"", Common::kListAll, true, true, {"music", "root.txt", "video"}},
	    {"", Common::kListDirectoriesOnly, true, true, {"music", "video"}},
	    {"MUSIC", Common::kListAll, true, true, {"music/intro.mid", "music/loops"}},
	    {"music", Common::kListFilesOnly, true, true, {"music/intro.mid"}},
	    {"video", Common::kListAll, false, true, {}},
	    {"nothing", Common::kListAll, true, false, {}},
	};
	for (const Case &c : cases) {
		ArchiveMemberList list;
		EXPECT_EQ(archive.getChildren(Path(c.path), list, c.mode, c.includeHidden), c.found) << c.path;
		std::vector<std::string> names;
		for (const ArchiveMemberPtr &m : list)
			names.push_back(m->getName().c_str());
		EXPECT_EQ(names, c.names) << c.path << " mode " << c.mode;
	}

	ArchiveMemberList mids;
	// "*.MID" matches both .mid files at any depth regardless of case; with true, only direct
	// children of music match, which leaves out loops/a.mid.
	EXPECT_EQ(archive.listMatchingMembers(mids, Path("*.MID")), 2);
	ArchiveMemberList direct;
	EXPECT_EQ(archive.listMatchingMembers(direct, Path("music/*.mid"), true), 1);
}

} // namespace
