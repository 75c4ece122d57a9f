/*
 * Checks how paths are spelled, joined, compared and matched, then how filesystem nodes, files and
 * directory archives behave on a real temporary folder. Path cases are plain values.
 * FileSystemTest builds the same small tree for each test: two text files, a hidden file, and a
 * Sub folder holding a file and a Deeper folder with one more file. Listing, opening and archive
 * lookups are then checked against that tree, including case-insensitive lookups that still report
 * the spelling on disk, depth and flatness limits, and the way a directory archive caches its
 * listing until rescan.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/hashmap.h"
#include "common/path.h"
#include "common/stream.h"
#include "support/tempdir.h"
#include "support/case_names.h"

#include <memory>
#include <string>
#include <vector>

using Common::FSList;
using Common::FSNode;
using Common::Path;
using Common::String;

namespace {

// --- Path ---

struct PathCase {
	const char *input;
	const char *canonical;
	const char *baseName;
	const char *parent;
};

class PathSpelling : public testing::TestWithParam<PathCase> {};

TEST_P(PathSpelling, CanonicalFormBaseNameAndParent) {
	const PathCase &c = GetParam();
	// The cases show that a leading bar is dropped, doubled and trailing separators collapse, a
	// doubled leading bar leaves one bar in the name, and the parent of "/top" is "/".
	Path p(c.input);
	EXPECT_EQ(p.toString(), c.canonical);
	EXPECT_EQ(p.baseName(), c.baseName);
	EXPECT_EQ(p.getParent().toString(), c.parent);
}

INSTANTIATE_TEST_SUITE_P(Path, PathSpelling,
                         testing::Values(PathCase{"a/b/c", "a/b/c", "c", "a/b"},
                                         PathCase{"|olm/program/main.prg", "olm/program/main.prg", "main.prg", "olm/program"},
                                         PathCase{"a//b/", "a/b", "b", "a"},
                                         PathCase{"file.dat", "file.dat", "file.dat", ""},
                                         PathCase{"/abs/dir", "/abs/dir", "dir", "/abs"},
                                         PathCase{"/top", "/top", "top", "/"},
                                         PathCase{"", "", "", ""},
                                         PathCase{"||x", "|x", "|x", ""}),
                         TestSupport::nameBy([](const PathCase &c) { return TestSupport::spelledName(c.input); }));

TEST(Path, OtherSeparatorsAreConvertedBothWays) {
	// The second argument names the separator used in the input; toString takes an output
	// separator, so one path can be printed with ':' as well.
	Path p("DATA\\SOUND\\INTRO.VOC", '\\');
	EXPECT_EQ(p.toString(), "DATA/SOUND/INTRO.VOC");
	EXPECT_EQ(p.toString(':'), "DATA:SOUND:INTRO.VOC");
	EXPECT_EQ(p.baseName(), "INTRO.VOC");
}

TEST(Path, JoiningAndComponents) {
	struct Case {
		const char *left, *right, *joined;
	};
	// Joining never doubles a separator ("a/" + "/b" gives "a/b"), and an empty side leaves the
	// other side unchanged.
	const Case cases[] = {
	    {"a", "b/c", "a/b/c"}, {"", "b", "b"}, {"a", "", "a"}, {"/", "x", "/x"}, {"a/", "/b", "a/b"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Path(c.left).join(Path(c.right)).toString(), c.joined) << c.left << " + " << c.right;

	EXPECT_EQ(Path("dir").appendComponent("file.txt").toString(), "dir/file.txt");
	EXPECT_EQ(Path("dir/save").append(".bak").toString(), "dir/save.bak");

	// The root slash yields no component, and "." stays a component until normalize removes it.
	Common::Array<String> parts = Path("/x/./y/z").splitComponents();
	ASSERT_EQ(parts.size(), 4u);
	EXPECT_EQ(parts[0], "x");
	EXPECT_EQ(parts[1], ".");
	EXPECT_EQ(Path("./x/./y").normalize().toString(), "x/y");
	EXPECT_EQ(Path("/x/./y").normalize().toString(), "/x/y");
	EXPECT_EQ(Path::joinComponents(Path("a/b/c").splitComponents()), Path("a/b/c"));
}

TEST(Path, CaseInsensitiveKeysFindEverySpelling) {
	// Plain comparison is case-sensitive; case-insensitive behaviour needs equalsIgnoreCase or the
	// IgnoreCase hash and equality used below.
	EXPECT_NE(Path("Data/File.BIN"), Path("data/file.bin"));
	EXPECT_TRUE(Path("Data/File.BIN").equalsIgnoreCase(Path("data/file.bin")));
	EXPECT_EQ(Path("Data/File.BIN").toLowercaseKey(), "data/file.bin");

	Common::HashMap<Path, int, Path::IgnoreCase_Hash, Path::IgnoreCase_EqualTo> map;
	map[Path("Scripts/Room1.SCR")] = 1;
	map[Path("scripts/room2.scr")] = 2;
	EXPECT_TRUE(map.contains(Path("SCRIPTS/ROOM1.scr")));
	// The doubled separator in the lookup key collapses, so it finds the Room2 entry despite the
	// different case.
	EXPECT_EQ(map.getValOrDefault(Path("scripts//Room2.SCR")), 2);
	EXPECT_EQ(map.size(), 2u);

	Common::HashMap<Path, int> exact;
	exact[Path("a/B")] = 1;
	EXPECT_FALSE(exact.contains(Path("a/b")));
	// The default map still treats "a//B/" as "a/B", because separators collapse before hashing
	// and comparison.
	EXPECT_TRUE(exact.contains(Path("a//B/")));
}

TEST(Path, PatternsCanStayWithinOneComponent) {
	EXPECT_TRUE(Path("art/PIC01.BMP").matchPattern(Path("*.bmp")));
	// With the second argument false the match becomes case-sensitive, so uppercase PIC01.BMP no
	// longer matches "*.bmp".
	EXPECT_FALSE(Path("art/PIC01.BMP").matchPattern(Path("*.bmp"), false));
	EXPECT_FALSE(Path("art/PIC01.BMP").matchPattern(Path("*.bmp"), true, true));
	EXPECT_TRUE(Path("art/PIC01.BMP").matchPattern(Path("*/pic##.bmp"), true, true));
}

// --- FSNode ---

class FileSystemTest : public testing::Test {
protected:
	void SetUp() override {
		_dir.write("b.txt", "bee");
		_dir.write("a.txt", "a");
		_dir.write(".hidden", "");
		_dir.write("Sub/inner.dat", "inner");
		_dir.write("Sub/Deeper/deep.dat", "deep");
	}

	// A fresh node for the temporary folder on each call, so no listing state carries over between
	// checks.
	FSNode root() const { return FSNode(Path(String(_dir.str()))); }

	static std::vector<std::string> names(const FSList &list) {
		std::vector<std::string> out;
		for (const FSNode &node : list)
			out.push_back(node.getName().c_str());
		return out;
	}

	TestSupport::TempDir _dir;
};

TEST_F(FileSystemTest, ListingModesAreSortedByName) {
	struct Case {
		FSNode::ListMode mode;
		bool hidden;
		std::vector<std::string> expected;
	};
	// Order is by raw bytes: "." (0x2E) sorts before "S" (0x53), which sorts before lowercase "a".
	const Case cases[] = {
	    {FSNode::kListDirectoriesOnly, true, {"Sub"}},
	    {FSNode::kListFilesOnly, true, {".hidden", "a.txt", "b.txt"}},
	    {FSNode::kListFilesOnly, false, {"a.txt", "b.txt"}},
	    {FSNode::kListAll, true, {".hidden", "Sub", "a.txt", "b.txt"}},
	};
	// Pins the mode values because the failure message prints the mode as a number.
	static_assert(FSNode::kListDirectoriesOnly == 0 && FSNode::kListFilesOnly == 1 && FSNode::kListAll == 2);
	for (const Case &c : cases) {
		FSList list;
		EXPECT_TRUE(root().getChildren(list, c.mode, c.hidden));
		EXPECT_EQ(names(list), c.expected) << "mode " << c.mode;
	}
}

TEST_F(FileSystemTest, ListingSomethingThatIsNotADirectoryFails) {
	for (const char *what : {"missing", "a.txt"}) {
		FSList list;
		EXPECT_FALSE(root().getChild(what).getChildren(list, FSNode::kListAll)) << what;
		// A failed listing must leave the output list empty.
		EXPECT_TRUE(list.empty()) << what;
	}
	FSList list;
	EXPECT_FALSE(FSNode().getChildren(list));
}

TEST_F(FileSystemTest, NodesNavigateAndFindChildrenIgnoringCase) {
	FSNode sub = root().getChild("SUB");
	EXPECT_TRUE(sub.exists());
	EXPECT_TRUE(sub.isDirectory());
	// The lookup ignores case, but the node keeps the name as spelled on disk.
	EXPECT_EQ(sub.getName(), "Sub") << "the name on disk is kept";
	EXPECT_EQ(sub.getParent().getPath(), root().getPath());

	FSNode file = sub.getChild("Inner.DAT");
	EXPECT_TRUE(file.exists());
	EXPECT_FALSE(file.isDirectory());
	EXPECT_TRUE(file.isReadable());
	std::unique_ptr<Common::SeekableReadStream> in(file.createReadStream());
	ASSERT_TRUE(in);
	EXPECT_EQ(in->size(), 5);
	EXPECT_EQ(in->readLine(), "inner");

	FSNode missing = root().getChild("nope.txt");
	EXPECT_FALSE(missing.exists());
	// A node for a missing file keeps the requested name, though it has no stream.
	EXPECT_EQ(missing.getName(), "nope.txt");
	EXPECT_EQ(missing.createReadStream(), nullptr);
	EXPECT_EQ(sub.createReadStream(), nullptr) << "a directory is not a readable file";
	EXPECT_FALSE(FSNode().exists());

	// Relative paths are taken from the current directory.
	EXPECT_TRUE(FSNode(Path("relative/x")).getPath().isAbsolute());
}

TEST_F(FileSystemTest, DumpFileCreatesFoldersOnlyWhenAsked) {
	Path nested(String(_dir.str() + "/new/folder/out.bin"));
	{
		Common::DumpFile out;
		// Without the create-path flag, opening under missing folders fails and no folder is made.
		EXPECT_FALSE(out.open(nested));
		EXPECT_FALSE(out.isOpen());
		EXPECT_FALSE(FSNode(nested).getParent().exists());
	}
	{
		Common::DumpFile out;
		ASSERT_TRUE(out.open(nested, true));
		out.writeUint32BE(0); // placeholder
		out.writeString("payload");
		ASSERT_TRUE(out.seek(0));
		// Writes the payload length, 7, over the placeholder. The file stays 4 + 7 = 11 bytes
		// because seek back and overwrite does not grow it.
		out.writeUint32BE(7);
		EXPECT_EQ(out.size(), 11);
		EXPECT_TRUE(out.flush());
		EXPECT_FALSE(out.err());
		out.close();
	}
	std::string written = TestSupport::readFile(FSNode(nested).getNativePath());
	EXPECT_EQ(written, std::string("\0\0\0\7payload", 11));
}

TEST_F(FileSystemTest, FileOpensANodeDirectly) {
	Common::File f;
	EXPECT_FALSE(f.open(root().getChild("missing")));
	EXPECT_FALSE(f.open(root().getChild("Sub")));
	ASSERT_TRUE(f.open(root().getChild("b.txt")));
	EXPECT_EQ(f.size(), 3);
	EXPECT_EQ(f.readLine(), "bee");
	EXPECT_TRUE(f.eos());
	f.close();
	EXPECT_FALSE(f.isOpen());
	// A closed file reads zero bytes.
	EXPECT_EQ(f.read(nullptr, 0), 0u);
}

// --- FSDirectory ---

TEST_F(FileSystemTest, DirectoryArchiveHonoursDepthFlatnessAndCase) {
	struct Case {
		int depth;
		bool flat;
		const char *path;
		bool found;
	};
	// Depth counts levels from the root: 1 sees only the top files, 2 adds Sub, 3 adds Deeper. A
	// flat archive finds members by bare file name only, not by full path.
	const Case cases[] = {
	    {1, false, "A.TXT", true},         {1, false, "sub/inner.dat", false}, {2, false, "sub/INNER.dat", true},
	    {2, false, "Sub/Deeper/deep.dat", false}, {3, false, "sub/deeper/DEEP.DAT", true}, {3, true, "deep.dat", true},
	    {3, true, "sub/deeper/deep.dat", false},  {2, true, "inner.dat", true},             {2, false, "inner.dat", false},
	    {2, false, "./sub//inner.dat", true},
	};
	for (const Case &c : cases) {
		Common::FSDirectory dir(root(), c.depth, c.flat);
		EXPECT_EQ(dir.hasFile(Path(c.path)), c.found) << c.path << " depth " << c.depth << " flat " << c.flat;
		std::unique_ptr<Common::SeekableReadStream> s(dir.createReadStreamForMember(Path(c.path)));
		EXPECT_EQ(s != nullptr, c.found) << c.path;
	}

	Common::FSDirectory dir(root(), 2);
	EXPECT_TRUE(dir.isPathDirectory(Path("SUB")));
	EXPECT_FALSE(dir.isPathDirectory(Path("a.txt")));
	Common::ArchiveMemberPtr member = dir.getMember(Path("SUB/INNER.DAT"));
	ASSERT_TRUE(member);
	EXPECT_EQ(member->getName(), "Sub/inner.dat") << "members carry the spelling on disk";
	EXPECT_EQ(member->getFileName(), "inner.dat");

	Common::ArchiveMemberList all;
	// At depth 2 the count has four members: .hidden, a.txt, b.txt and Sub/inner.dat. Folders and
	// Deeper's file are not counted.
	EXPECT_EQ(dir.listMembers(all), 4) << ".hidden, a.txt, b.txt, Sub/inner.dat";

	Common::ArchiveMemberList children;
	EXPECT_TRUE(dir.getChildren(Path("sub"), children));
	ASSERT_EQ(children.size(), 2u);
	// Children come sorted by name, so "Sub/Deeper" precedes "Sub/inner.dat".
	EXPECT_EQ(children.front()->getName(), "Sub/Deeper");
	EXPECT_TRUE(children.front()->isDirectory());
	EXPECT_EQ(children.back()->getName(), "Sub/inner.dat");
	EXPECT_FALSE(dir.getChildren(Path("a.txt"), children));
}

TEST_F(FileSystemTest, DirectoryArchiveSeesNewFilesAfterARescan) {
	Common::FSDirectory dir(root(), 1);
	EXPECT_FALSE(dir.hasFile(Path("later.txt")));
	_dir.write("LATER.txt", "x");
	// The file was written after the archive scanned the folder, so it stays invisible until
	// rescan.
	EXPECT_FALSE(dir.hasFile(Path("later.txt"))) << "the listing is cached";
	dir.rescan();
	EXPECT_TRUE(dir.hasFile(Path("later.txt")));
}

} // namespace
