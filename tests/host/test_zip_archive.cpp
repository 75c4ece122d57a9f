/*
 * Builds ZIP archives once with the external zip command (deflated with folder entries, stored,
 * bzip2) and checks Common's ZIP reader against the source files they came from. A singleton keeps
 * the files and archives in a temporary directory that lasts for the process. The parameterised
 * tests open the archives through the search manager, through a file node or from a memory stream,
 * with and without flattening of the folder tree. Other tests patch the ZIP headers to check that
 * damage is refused with a warning that names the file, and flip random bits to run the reader
 * over corrupt input. Tests skip when the zip command fails.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/endian.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/zip-archive.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"
#include "support/stream_text.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using Common::Archive;
using Common::ArchiveMemberList;
using Common::ArchiveMemberPtr;
using Common::Path;
using Common::SeekableReadStream;
using TestSupport::TempDir;

namespace {

using TestSupport::readAll;

SeekableReadStream *memoryStream(const std::string &bytes) {
	// One extra byte keeps the block non-null for an empty string, since malloc(0) may return
	// null; the stream frees it when destroyed.
	byte *copy = (byte *)malloc(bytes.size() + 1);
	memcpy(copy, bytes.data(), bytes.size());
	return new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES);
}

std::string compressibleText(size_t n) {
	// The fixed seed makes the text identical on every run, and the few repeated words let deflate
	// and bzip2 shrink it a lot.
	std::mt19937 rng(42);
	static const char *const words[] = {"grumlet ", "velmora ", "lantern ", "tide ", "ledger ", "\n"};
	std::string out;
	while (out.size() < n)
		out += words[rng() % 6];
	out.resize(n);
	return out;
}

// The files every fixture archive holds, in the order they are added.
struct SourceFile {
	const char *path;
	std::string contents;
};

const std::vector<SourceFile> &sourceFiles() {
	// The two same.txt files differ in folder and case, which gives a name clash when the tree is
	// flattened; Empty.dat checks a zero-length member.
	static const std::vector<SourceFile> files = {
	    {"README.TXT", "Read me first.\r\n"},
	    {"Data/Level1.bin", compressibleText(70000)},
	    {"Data/Sub/Deep.txt", "deep inside"},
	    {"Empty.dat", ""},
	    {"Other/same.txt", "from Other"},
	    {"Top/Same.txt", "from Top"},
	};
	return files;
}

/** Archives built once with the `zip` command from the files above. */
class ZipFixtures {
public:
	// Built on first use and kept for the process, so the zip commands run once however many tests
	// ask.
	static ZipFixtures &get() {
		static ZipFixtures fixtures;
		return fixtures;
	}

	bool ok() const { return _ok; }
	std::string bytes(const std::string &name) const { return TestSupport::readFile(_dir.path() / name); }
	const TempDir &dir() const { return _dir; }

private:
	ZipFixtures() {
		std::string names;
		for (const SourceFile &file : sourceFiles()) {
			_dir.write("src/" + std::string(file.path), file.contents);
			names += std::string(" ") + file.path;
		}
		// Running zip from inside src keeps the member paths relative, such as Data/Level1.bin.
		const std::string cd = "cd '" + _dir.str() + "/src' && ";
		// Deflated, with explicit folder entries; stored and bzip2, with folders
		// implied by paths only.
		_ok = std::system((cd + "zip -q -X -9 ../Deflated.ZIP Data Data/Sub Other Top" + names).c_str()) == 0 &&
		      std::system((cd + "zip -q -X -0 ../stored.zip" + names).c_str()) == 0 &&
		      std::system((cd + "zip -q -X -Z bzip2 ../bzip2.zip" + names).c_str()) == 0;
	}

	TempDir _dir;
	bool _ok = false;
};

enum class Source { SearchManager, FileNode, Memory };

struct OpenCase {
	const char *name;
	const char *file;
	Source source;
};

/** Opens a fixture archive the way the case says; `zipName` is how the caller spells it. */
Archive *openFixture(const OpenCase &c, bool flatten) {
	ZipFixtures &fx = ZipFixtures::get();
	switch (c.source) {
	case Source::SearchManager: {
		// Spelt in another case than on disk: the search manager ignores case.
		std::string upper = c.file;
		// The fixture names use mixed case, so upper-casing always gives a spelling that differs
		// from the one on disk.
		for (char &ch : upper)
			ch = (char)toupper((unsigned char)ch);
		return Common::makeZipArchive(Path(upper.c_str()), flatten);
	}
	case Source::FileNode:
		return Common::makeZipArchive(Common::FSNode(Path((fx.dir().str() + "/" + c.file).c_str())), flatten);
	case Source::Memory:
		return Common::makeZipArchive(memoryStream(fx.bytes(c.file)), flatten);
	}
	// Reached only with a Source value outside the three handled above.
	return nullptr;
}

class ZipArchiveTest : public testing::TestWithParam<OpenCase> {
protected:
	void SetUp() override {
		if (!ZipFixtures::get().ok())
			GTEST_SKIP() << "the zip command is not available";
		// The fixture directory is registered under a name so TearDown can remove only it and
		// leave the rest of the search manager alone.
		SearchMan.addDirectory("zip-fixtures", Common::FSNode(Path(ZipFixtures::get().dir().str().c_str())), 0, 1);
	}
	void TearDown() override {
		SearchMan.remove("zip-fixtures");
	}

	TestSupport::WarningCapture _log;
};

TEST_P(ZipArchiveTest, ReadsEveryMemberWholeIgnoringCase) {
	std::unique_ptr<Archive> zip(openFixture(GetParam(), false));
	ASSERT_TRUE(zip) << _log.last();

	for (const SourceFile &file : sourceFiles()) {
		SCOPED_TRACE(file.path);
		std::string lower = file.path;
		for (char &ch : lower)
			ch = (char)tolower((unsigned char)ch);
		EXPECT_TRUE(zip->hasFile(Path(file.path)));
		EXPECT_TRUE(zip->hasFile(Path(lower.c_str())));
		// Every member is read through its lower-case spelling and must match the source whole,
		// including the empty one.
		EXPECT_EQ(readAll(zip->createReadStreamForMember(Path(lower.c_str()))), file.contents);
	}
	// Data has its own folder entry in Deflated.ZIP, yet a folder never counts as a file.
	EXPECT_FALSE(zip->hasFile("Data"));
	EXPECT_FALSE(zip->hasFile("Level1.bin")) << "a nested member is not found by its bare name";
	EXPECT_EQ(zip->createReadStreamForMember("Data"), nullptr) << "folders have no data";
	EXPECT_EQ(zip->createReadStreamForMember("missing.txt"), nullptr);
	EXPECT_TRUE(_log.empty()) << _log.last();
}

TEST_P(ZipArchiveTest, CompressedMembersSeekAndOutliveTheArchive) {
	std::unique_ptr<Archive> zip(openFixture(GetParam(), false));
	ASSERT_TRUE(zip);
	std::unique_ptr<SeekableReadStream> stream(zip->createReadStreamForMember("data/level1.BIN"));
	zip.reset();
	ASSERT_TRUE(stream);
	const std::string &expected = sourceFiles()[1].contents;
	ASSERT_EQ(stream->size(), (int64)expected.size());
	// Seeking 100 bytes back from the end of a compressed member needs its full uncompressed size.
	ASSERT_TRUE(stream->seek(-100, SEEK_END));
	char tail[100];
	EXPECT_EQ(stream->read(tail, 100), 100u);
	EXPECT_EQ(std::string(tail, 100), expected.substr(expected.size() - 100));
	// A backward seek after reading the tail must still give the right byte.
	ASSERT_TRUE(stream->seek(12345));
	EXPECT_EQ(stream->readByte(), (byte)expected[12345]);
}

TEST_P(ZipArchiveTest, ListsFilesAndKnowsFolders) {
	std::unique_ptr<Archive> zip(openFixture(GetParam(), false));
	ASSERT_TRUE(zip);

	ArchiveMemberList members;
	// listMembers counts only files, so the explicit folder entries in Deflated.ZIP add nothing to
	// the six.
	EXPECT_EQ(zip->listMembers(members), (int)sourceFiles().size());
	std::set<std::string> names;
	for (const ArchiveMemberPtr &member : members)
		names.insert(member->getName().c_str());
	std::set<std::string> expected;
	for (const SourceFile &file : sourceFiles())
		expected.insert(file.path);
	EXPECT_EQ(names, expected);

	// Folders, listed in the archive or only implied by deeper members.
	EXPECT_TRUE(zip->isPathDirectory("data"));
	// Sub exists only as part of a deeper path in stored.zip and bzip2.zip, so this must hold for
	// implied folders too.
	EXPECT_TRUE(zip->isPathDirectory("DATA/sub"));
	EXPECT_FALSE(zip->isPathDirectory("data/level1.bin"));
	EXPECT_FALSE(zip->isPathDirectory("nowhere"));

	// A member is named as the archive spells it, whatever the question's case.
	ArchiveMemberPtr member = zip->getMember("data/sub/DEEP.TXT");
	ASSERT_TRUE(member);
	EXPECT_EQ(member->getName(), "Data/Sub/Deep.txt");
	EXPECT_EQ(member->getFileName(), "Deep.txt");
	EXPECT_FALSE(member->isDirectory());
	EXPECT_EQ(readAll(member->createReadStream()), "deep inside");
	EXPECT_FALSE(zip->getMember("missing"));

	ArchiveMemberList matching;
	// The pattern compares without regard to case and matches one member.
	EXPECT_EQ(zip->listMatchingMembers(matching, "data/*.TXT"), 1);
	ArchiveMemberList children;
	EXPECT_TRUE(zip->getChildren("Data", children));
	std::set<std::string> childNames;
	for (const ArchiveMemberPtr &child : children)
		childNames.insert(child->getName().c_str());
	// Only direct children are listed: the file and the Sub folder, not Deep.txt below it.
	EXPECT_EQ(childNames, (std::set<std::string>{"Data/Level1.bin", "Data/Sub"}));
}

TEST_P(ZipArchiveTest, FlattenedTreeKnowsFilesByBareName) {
	std::unique_ptr<Archive> zip(openFixture(GetParam(), true));
	ASSERT_TRUE(zip);
	EXPECT_TRUE(zip->hasFile("DEEP.txt"));
	EXPECT_EQ(readAll(zip->createReadStreamForMember("level1.bin")), sourceFiles()[1].contents);
	EXPECT_FALSE(zip->hasFile("Data/Sub/Deep.txt"));
	EXPECT_FALSE(zip->isPathDirectory("Data"));
	// Two files called "same.txt": the first in the archive wins, everywhere.
	EXPECT_EQ(readAll(zip->createReadStreamForMember("SAME.TXT")), "from Other");

	ArchiveMemberList members;
	// Flattening merges the two same.txt files into one entry, so five remain.
	EXPECT_EQ(zip->listMembers(members), (int)sourceFiles().size() - 1);
	std::set<std::string> names;
	for (const ArchiveMemberPtr &member : members) {
		names.insert(member->getName().c_str());
		if (member->getName().equalsIgnoreCase("same.txt")) {
			EXPECT_EQ(readAll(member->createReadStream()), "from Other");
		}
	}
	EXPECT_EQ(names, (std::set<std::string>{"README.TXT", "Level1.bin", "Deep.txt", "Empty.dat", "same.txt"}));
}

// Deflated.ZIP is tried from all three sources; stored.zip and bzip2.zip are tried from fewer,
// since the source and the compression method are handled apart.
INSTANTIATE_TEST_SUITE_P(Sources, ZipArchiveTest,
                         testing::Values(OpenCase{"deflated_search_manager", "Deflated.ZIP", Source::SearchManager},
                                         OpenCase{"deflated_fs_node", "Deflated.ZIP", Source::FileNode},
                                         OpenCase{"deflated_memory", "Deflated.ZIP", Source::Memory},
                                         OpenCase{"stored_search_manager", "stored.zip", Source::SearchManager},
                                         OpenCase{"stored_memory", "stored.zip", Source::Memory},
                                         OpenCase{"bzip2_memory", "bzip2.zip", Source::Memory}),
                         [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

TEST(ZipArchiveMissing, MissingFileGivesNullWithoutWarning) {
	TestSupport::WarningCapture log;
	EXPECT_EQ(Common::makeZipArchive(Path("no-such-archive.zip")), nullptr);
	EXPECT_EQ(Common::makeZipArchive(Common::FSNode(Path("/nonexistent/dir/x.zip"))), nullptr);
	// A null stream gives null instead of a failure.
	EXPECT_EQ(Common::makeZipArchive((SeekableReadStream *)nullptr), nullptr);
	EXPECT_TRUE(log.empty()) << log.last();
}

// --- Damaged archives ---

/** Offsets of a member's records inside a ZIP image (found by walking the central directory). */
struct Records {
	// npos in either field means the member was not found.
	size_t central = std::string::npos;
	size_t local = std::string::npos;
};

Records findRecords(const std::string &zip, const std::string &name) {
	Records r;
	const byte *data = (const byte *)zip.data();
	// Scans byte by byte for the central directory header signature; each header has 46 fixed
	// bytes and the file name right after them. Offset 28 holds the name length and offset 42 the
	// local header's offset.
	for (size_t pos = 0; pos + 46 <= zip.size(); ++pos) {
		if (READ_LE_UINT32(data + pos) != 0x02014b50)
			continue;
		const uint16 nameLen = READ_LE_UINT16(data + pos + 28);
		// Only a signature followed by the exact name counts, so a chance signature inside
		// compressed data is skipped unless the name follows it too.
		if (pos + 46 + nameLen <= zip.size() && zip.compare(pos + 46, nameLen, name) == 0) {
			r.central = pos;
			r.local = READ_LE_UINT32(data + pos + 42);
			break;
		}
	}
	return r;
}

void patch32(std::string &zip, size_t at, uint32 value) {
	WRITE_LE_UINT32((byte *)zip.data() + at, value);
}

/** Sets a member's uncompressed size in both its headers, so they still agree. */
void setDeclaredSize(std::string &zip, const std::string &name, uint32 size) {
	Records r = findRecords(zip, name);
	ASSERT_NE(r.central, std::string::npos);
	// The uncompressed size is at offset 24 of the central header and at offset 22 of the local
	// header.
	patch32(zip, r.central + 24, size);
	patch32(zip, r.local + 22, size);
}

struct DamageCase {
	const char *name;
	const char *file;
	std::function<void(std::string &)> damage;
	// Also names the warning expected when the member is refused.
	const char *member; // null: the archive itself must be refused
	const char *warning;
};

class ZipDamageTest : public testing::TestWithParam<DamageCase> {
protected:
	void SetUp() override {
		if (!ZipFixtures::get().ok())
			GTEST_SKIP() << "the zip command is not available";
	}

	TestSupport::WarningCapture _log;
};

TEST_P(ZipDamageTest, IsRefusedWithAWarningNamingTheFile) {
	const DamageCase &c = GetParam();
	std::string bytes = ZipFixtures::get().bytes(c.file);
	c.damage(bytes);
	// On disk under a telling name, so the warning can be checked for it.
	TempDir dir;
	// A fresh directory per case, so a damaged file never replaces a fixture.
	dir.write("damaged-fixture.zip", bytes);
	std::unique_ptr<Archive> zip(Common::makeZipArchive(Common::FSNode(Path((dir.str() + "/damaged-fixture.zip").c_str()))));
	if (!c.member) {
		EXPECT_FALSE(zip);
	} else {
		ASSERT_TRUE(zip) << _log.last();
		EXPECT_TRUE(zip->hasFile(c.member));
		// The member is still listed but can no longer be read.
		EXPECT_EQ(zip->createReadStreamForMember(c.member), nullptr);
		// The other members are still readable.
		EXPECT_EQ(readAll(zip->createReadStreamForMember("README.TXT")), sourceFiles()[0].contents);
	}
	EXPECT_TRUE(_log.saw("damaged-fixture.zip")) << _log.last();
	EXPECT_TRUE(_log.saw(c.warning)) << _log.last();
}

std::vector<DamageCase> damageCases() {
	std::vector<DamageCase> cases;
	const char *const refused = "not a readable ZIP archive";
	// Cutting the file in half removes the central directory, so the whole archive is refused.
	cases.push_back({"truncated_half", "Deflated.ZIP", [](std::string &z) { z.resize(z.size() / 2); }, nullptr, refused});
	cases.push_back({"truncated_end_record", "stored.zip", [](std::string &z) { z.resize(z.size() - 1); }, nullptr, refused});
	cases.push_back({"empty_file", "stored.zip", [](std::string &z) { z.clear(); }, nullptr, refused});
	cases.push_back({"directory_entry_past_end", "Deflated.ZIP", [](std::string &z) {
		                 // Offset 42 of the central header is where the member's local header
		                 // starts; pointing it past the end refuses the whole archive, not just
		                 // that member.
		                 patch32(z, findRecords(z, "Data/Sub/Deep.txt").central + 42, (uint32)z.size() + 1000);
	                 }, nullptr, refused});
	// The end record's offset of the central directory.
	cases.push_back({"central_directory_past_end", "stored.zip",
	                 [](std::string &z) { patch32(z, z.size() - 22 + 16, 0x7FFFFFF0); }, nullptr, refused});
	// The true size is 70000, so 70001 and 69999 test one byte either way after inflating.
	cases.push_back({"deflated_size_too_large", "Deflated.ZIP",
	                 [](std::string &z) { setDeclaredSize(z, "Data/Level1.bin", 70001); }, "Data/Level1.bin",
	                 "Data/Level1.bin"});
	cases.push_back({"deflated_size_too_small", "Deflated.ZIP",
	                 [](std::string &z) { setDeclaredSize(z, "Data/Level1.bin", 69999); }, "Data/Level1.bin",
	                 "Data/Level1.bin"});
	// Deep.txt holds 11 bytes; declaring 12 asks a stored member to read past its own data.
	cases.push_back({"stored_size_too_large", "stored.zip",
	                 [](std::string &z) { setDeclaredSize(z, "Data/Sub/Deep.txt", 12); }, "Data/Sub/Deep.txt",
	                 "Data/Sub/Deep.txt"});
	// A size this large must be rejected against the reader's limit before any attempt to inflate.
	cases.push_back({"size_beyond_ceiling", "Deflated.ZIP",
	                 [](std::string &z) { setDeclaredSize(z, "Data/Level1.bin", 0xFFFFFFF0u); }, "Data/Level1.bin",
	                 "more than the limit"});
	cases.push_back({"checksum_wrong", "Deflated.ZIP", [](std::string &z) {
		                 Records r = findRecords(z, "Data/Level1.bin");
		                 // The CRC-32 is at offset 16 of the central header and offset 14 of the
		                 // local one; flipping the same bit in both keeps them equal but no longer
		                 // matching the data.
		                 z[r.central + 16] ^= 0x01;
		                 z[r.local + 14] ^= 0x01;
	                 }, "Data/Level1.bin", "Data/Level1.bin"});
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipDamageTest, testing::ValuesIn(damageCases()),
                         [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST(ZipDamage, RandomCorruptionNeverReadsOutOfBounds) {
	if (!ZipFixtures::get().ok())
		GTEST_SKIP() << "the zip command is not available";
	TestSupport::WarningCapture quiet;
	const std::string good = ZipFixtures::get().bytes("Deflated.ZIP");
	std::mt19937 rng(7);
	// A fixed seed replays the same 300 corruptions, each with four bit flips, so a failure can be
	// repeated.
	for (int round = 0; round < 300; ++round) {
		std::string bytes = good;
		for (int flips = 0; flips < 4; ++flips)
			bytes[rng() % bytes.size()] ^= (char)(1u << (rng() % 8));
		std::unique_ptr<Archive> zip(Common::makeZipArchive(memoryStream(bytes)));
		// Refusing a corrupted archive is allowed; what opens is then listed and read to the end
		// of each member's decoding.
		if (!zip)
			continue;
		ArchiveMemberList members;
		zip->listMembers(members);
		for (const ArchiveMemberPtr &member : members)
			delete member->createReadStream();
	}
}

} // namespace
