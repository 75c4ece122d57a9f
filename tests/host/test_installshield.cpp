/*
 * Tests the InstallShield cabinet reader against cabinets that ISTest::writeCabinet builds from
 * the four files of cabFiles. Each cabinet is written to a temporary directory and opened with
 * Common::makeInstallShieldArchive, either by file node or by path through SearchMan. Its member
 * list, case-insensitive lookups and contents are then compared with expectedMembers. Damage cases
 * patch single fields at offsets taken from ISTest::CabLayout and expect either the whole cabinet
 * or one member to be refused, with a warning naming the cabinet file. Header checks and random
 * byte flips check that damaged headers are either refused or read without crashing.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/endian.h"
#include "common/fs.h"
#include "common/installshield-archive.h"
#include "common/installshield-header.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "installshield_writer.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"
#include "support/stream_text.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using Common::Archive;
using Common::ArchiveMemberList;
using Common::ArchiveMemberPtr;
using Common::FSNode;
using Common::Path;
using Common::SeekableReadStream;
using TestSupport::TempDir;

namespace {

using TestSupport::readAll;

typedef std::vector<uint8_t> Bytes;

// Reproducible filler of n bytes, picked from an 8-character string by a mixed index, so large
// contents need no stored data.
std::string patterned(size_t n) {
	std::string out(n, '\0');
	for (size_t i = 0; i < n; ++i)
		out[i] = "grumlets"[(i * 7 + i / 13) % 8];
	return out;
}

// Built once and shared by all tests. The order matters: tests reach README.TXT as entry 0 and
// Deep.BIN as entry 1, and the damage cases treat Deep.BIN as the second file descriptor.
// plain.txt is written with the flag false, which its own contents describe as stored rather than
// compressed.
const std::vector<ISTest::CabFile> &cabFiles() {
	static const std::vector<ISTest::CabFile> files = {
	    {"", "README.TXT", "hello from the cabinet\n"},
	    {"Data\\Sub", "Deep.BIN", patterned(200000)}, // several 32 KiB chunks
	    {"Data", "plain.txt", "stored, not compressed", false},
	    {"", "empty.dat", ""},
	};
	return files;
}

/** What each fixture file should read as, by its path in the archive. */
std::map<std::string, std::string> expectedMembers() {
	// Keys use forward slashes, keep the fixture's case, and have backslashes in the directory
	// converted. For example, Data\Sub plus Deep.BIN gives Data/Sub/Deep.BIN.
	std::map<std::string, std::string> out;
	for (const ISTest::CabFile &f : cabFiles()) {
		std::string path = f.directory.empty() ? f.name : f.directory + "/" + f.name;
		for (char &c : path)
			c = c == '\\' ? '/' : c;
		out[path] = f.contents;
	}
	return out;
}

FSNode nodeOf(const std::filesystem::path &path) {
	return FSNode(Path(path.string().c_str()));
}

// Gives each test a temporary directory and a warning capture.
class InstallShieldTest : public testing::Test {
protected:
	// Tests register SearchMan entries under these two names. Removing them here keeps one test's
	// search paths out of the next.
	void TearDown() override {
		SearchMan.remove("cabinet-game");
		SearchMan.remove("cabinet-holder");
	}

	TestSupport::WarningCapture _log;

	// Writes the bytes under the temporary directory and returns the full path.
	std::filesystem::path writeCab(const std::string &relative, const Bytes &bytes) {
		return _dir.write(relative, bytes);
	}

	TempDir _dir;
};

// Checks the member count, the exact names and every file's contents. Lookups use upper-cased
// paths, so the archive must match names without regard to case.
void expectFixtureContents(const Archive &archive) {
	ArchiveMemberList members;
	EXPECT_EQ(archive.listMembers(members), (int)cabFiles().size());
	std::set<std::string> names;
	for (const ArchiveMemberPtr &member : members)
		names.insert(member->getName().c_str());
	std::set<std::string> expectedNames;
	for (const auto &entry : expectedMembers())
		expectedNames.insert(entry.first);
	EXPECT_EQ(names, expectedNames);

	for (const auto &entry : expectedMembers()) {
		SCOPED_TRACE(entry.first);
		std::string upper = entry.first;
		for (char &c : upper)
			c = (char)toupper((unsigned char)c);
		EXPECT_TRUE(archive.hasFile(Path(upper.c_str())));
		EXPECT_EQ(readAll(archive.createReadStreamForMember(Path(upper.c_str()))), entry.second);
	}
}

TEST_F(InstallShieldTest, ReadsEveryFileOfAVersion6Cabinet) {
	const std::filesystem::path cab = writeCab("data1.cab", ISTest::writeCabinet(cabFiles()));
	std::unique_ptr<Archive> archive(Common::makeInstallShieldArchive(nodeOf(cab)));
	ASSERT_TRUE(archive) << _log.last();
	expectFixtureContents(*archive);

	// Directories are implied by member paths and matched without regard to case. A file is not a
	// directory, and a file name without its directory is not found.
	EXPECT_TRUE(archive->isPathDirectory("data"));
	EXPECT_TRUE(archive->isPathDirectory("DATA/sub"));
	EXPECT_FALSE(archive->isPathDirectory("readme.txt"));
	EXPECT_FALSE(archive->hasFile("Deep.BIN"));
	EXPECT_EQ(archive->createReadStreamForMember("nothing.here"), nullptr);
	ArchiveMemberPtr member = archive->getMember("data/sub/deep.bin");
	ASSERT_TRUE(member);
	EXPECT_EQ(member->getName(), "Data/Sub/Deep.BIN");

	// Streams are memory: they outlive the archive.
	std::unique_ptr<SeekableReadStream> stream(archive->createReadStreamForMember("Data/Sub/Deep.BIN"));
	// Destroying the archive before reading shows the stream stands on its own. Offset 150000 lies
	// past several 32 KiB chunks of Deep.BIN.
	archive.reset();
	ASSERT_TRUE(stream);
	ASSERT_TRUE(stream->seek(150000));
	EXPECT_EQ(stream->readByte(), (byte)cabFiles()[1].contents[150000]);
	EXPECT_TRUE(_log.empty()) << _log.last();
}

TEST_F(InstallShieldTest, WithoutComponentsOrInASubfolderOfTheGame) {
	// The false argument builds a cabinet without components. It is stored as Install/DATA1.CAB
	// but found through SearchMan, searched two levels deep, by a lower-case path.
	writeCab("Install/DATA1.CAB", ISTest::writeCabinet(cabFiles(), nullptr, false));
	SearchMan.addDirectory("cabinet-game", FSNode(Path(_dir.str().c_str())), 0, 2);
	std::unique_ptr<Archive> archive(Common::makeInstallShieldArchive(Path("install/data1.cab")));
	ASSERT_TRUE(archive) << _log.last();
	expectFixtureContents(*archive);
	// A volume that does not exist gives null and adds no warning.
	EXPECT_EQ(Common::makeInstallShieldArchive(Path("install/data2.cab")), nullptr);
	EXPECT_TRUE(_log.empty()) << _log.last();
}

/** An archive whose files exist only in memory. */
class MemoryArchive : public Archive {
public:
	// Keys are stored exactly as given, so callers must add lower-case names to match the
	// toLowercaseKey lookups.
	void add(const std::string &name, const Bytes &bytes) { _files[name] = bytes; }
	bool hasFile(const Path &path) const override { return _files.count(path.toLowercaseKey().c_str()) != 0; }
	// Listing and getMember report nothing; only lookup and streams are exercised.
	int listMembers(ArchiveMemberList &list) const override { return 0; }
	ArchiveMemberPtr getMember(const Path &path) const override { return ArchiveMemberPtr(); }
	SeekableReadStream *createReadStreamForMember(const Path &path) const override {
		auto it = _files.find(path.toLowercaseKey().c_str());
		if (it == _files.end())
			return nullptr;
		// Each stream receives its own malloc'd copy, which it disposes of, so it stays valid
		// whatever happens to the map.
		byte *copy = (byte *)malloc(it->second.size());
		memcpy(copy, it->second.data(), it->second.size());
		return new Common::MemoryReadStream(copy, (uint32)it->second.size(), Common::DisposeAfterUse::YES);
	}

private:
	std::map<std::string, Bytes> _files; // lower-case names
};

// Names of entries in the system temp directory that start with the prefix watched here. Comparing
// the set before and after shows folders being created and removed.
std::set<std::string> cabinetTempFolders() {
	std::set<std::string> out;
	for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
		const std::string name = entry.path().filename().string();
		if (name.rfind("quarnel-cabinet-", 0) == 0)
			out.insert(name);
	}
	return out;
}

TEST_F(InstallShieldTest, CabinetReachableOnlyAsAStreamIsCopiedForTheArchivesLifetime) {
	MemoryArchive *holder = new MemoryArchive();
	holder->add("setup/data1.cab", ISTest::writeCabinet(cabFiles()));
	// The cabinet exists only as a stream inside the holder, which SearchMan takes at priority 5.
	SearchMan.add("cabinet-holder", holder, 5, true);
	const std::set<std::string> before = cabinetTempFolders();

	std::unique_ptr<Archive> archive(Common::makeInstallShieldArchive(Path("Setup/Data1.cab")));
	ASSERT_TRUE(archive) << _log.last();
	// Opening must create exactly one such folder, and destroying the archive must remove it
	// again.
	EXPECT_EQ(cabinetTempFolders().size(), before.size() + 1);
	expectFixtureContents(*archive);
	archive.reset();
	EXPECT_EQ(cabinetTempFolders(), before);
}

TEST_F(InstallShieldTest, MissingCabinetGivesNullWithoutWarning) {
	// A missing cabinet, whether looked up by path or by node, returns null and logs nothing.
	EXPECT_EQ(Common::makeInstallShieldArchive(Path("data1.cab")), nullptr);
	EXPECT_EQ(Common::makeInstallShieldArchive(nodeOf(_dir.path() / "data1.cab")), nullptr);
	EXPECT_TRUE(_log.empty()) << _log.last();
}

TEST_F(InstallShieldTest, NameOutsideTheLibrarysVolumePatternIsRefused) {
	// The library finds a set's files as "<name up to its first digit or dot><n>.cab".
	const std::filesystem::path cab = writeCab("disk2data1.cab", ISTest::writeCabinet(cabFiles()));
	// Cut at its first digit, disk2data1.cab gives the base name disk, so the library would look
	// for disk1.cab. The cabinet is refused, and the warning names disk1.cab.
	EXPECT_EQ(Common::makeInstallShieldArchive(nodeOf(cab)), nullptr);
	EXPECT_TRUE(_log.saw("disk1.cab")) << _log.last();
}

TEST_F(InstallShieldTest, FixtureAgreesWithTheUnshieldTool) {
	// Skipped when the unshield command is missing; otherwise the tool extracts the cabinet and
	// every file is compared.
	if (std::system("unshield -V >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "the unshield command is not available";
	const std::filesystem::path cab = writeCab("data1.cab", ISTest::writeCabinet(cabFiles()));
	const std::string out = (_dir.path() / "out").string();
	ASSERT_EQ(std::system(("unshield -D 1 -d '" + out + "' x '" + cab.string() + "' >/dev/null").c_str()), 0);
	// The tool puts files under their file group's name.
	for (const auto &entry : expectedMembers()) {
		SCOPED_TRACE(entry.first);
		EXPECT_EQ(TestSupport::readFile(_dir.path() / "out" / "Program_Files" / entry.first), entry.second);
	}
}

// --- Damaged cabinets ---

void put32(Bytes &b, size_t at, uint32_t v) {
	// Stores a little-endian 32-bit value at a byte offset, which is how the damage cases patch
	// fields.
	WRITE_LE_UINT32(b.data() + at, v);
}

// The damage function patches the written bytes using offsets from the layout. A null member means
// opening must fail; otherwise only that member must fail to read.
struct DamageCase {
	const char *name;
	std::function<void(Bytes &, const ISTest::CabLayout &)> damage;
	const char *member; // null: the cabinet itself must be refused
	const char *warning;
};

std::vector<DamageCase> damageCases() {
	const uint32_t fd1 = 0x57; // second file descriptor, relative to the first
	std::vector<DamageCase> c;
	// The first cases change fixed header fields at absolute offsets 0, 4 and 12, or cut the file
	// to 12 bytes.
	c.push_back({"no_signature", [](Bytes &b, const ISTest::CabLayout &) { b[0] = 'X'; }, nullptr, "no cabinet signature"});
	c.push_back({"too_short", [](Bytes &b, const ISTest::CabLayout &) { b.resize(12); }, nullptr, "too short"});
	c.push_back({"unknown_version", [](Bytes &b, const ISTest::CabLayout &) { put32(b, 4, 0x09000000); }, nullptr,
	             "unknown version"});
	// The whole version word is replaced, and the expected warning reports it as version 20.
	c.push_back({"unicode_version", [](Bytes &b, const ISTest::CabLayout &) { put32(b, 4, 0x02000000 | 2000); },
	             nullptr, "version 20 is not supported"});
	c.push_back({"descriptor_past_end", [](Bytes &b, const ISTest::CabLayout &) { put32(b, 12, (uint32_t)b.size()); },
	             nullptr, "cabinet descriptor"});
	// The descriptor cases patch fields relative to the cabinet descriptor so that a table or
	// count reaches outside the file or wraps around.
	c.push_back({"file_table_past_end", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.descriptorOffset + 0x0c, 0x7FFFFFF0);
	             }, nullptr, "file table"});
	c.push_back({"file_count_huge", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.descriptorOffset + 0x28, 0x10000000);
	             }, nullptr, "outside the file"});
	c.push_back({"directory_count_wraps", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.descriptorOffset + 0x1c, 0xFFFFFFFF);
	             }, nullptr, "file table"});
	c.push_back({"file_name_runs_off_the_end", [](Bytes &b, const ISTest::CabLayout &l) {
		             // fileTable plus (size - fileTable + 100) points 100 bytes past the end, so
		             // file 0's name cannot be read.
		             put32(b, l.fileDescriptors + 0x3a, (uint32_t)(b.size() - l.fileTable + 100));
	             }, nullptr, "file name 0"});
	c.push_back({"directory_name_runs_off_the_end", [](Bytes &b, const ISTest::CabLayout &l) {
		             // fileTable plus (size - fileTable) points exactly at the end, so directory
		             // 0's name has no bytes.
		             put32(b, l.fileTable, (uint32_t)(b.size() - l.fileTable));
	             }, nullptr, "directory name 0"});
	c.push_back({"group_list_loops", [](Bytes &b, const ISTest::CabLayout &l) {
		             // Setting the next link to the node's own offset from the descriptor makes
		             // the group list point back to itself.
		             put32(b, l.groupListNode + 8, l.groupListNode - l.descriptorOffset);
	             }, nullptr, "file group list loops"});
	c.push_back({"group_without_descriptor", [](Bytes &b, const ISTest::CabLayout &l) { put32(b, l.groupListNode + 4, 0); },
	             nullptr, "without a descriptor"});
	c.push_back({"component_with_too_many_groups", [](Bytes &b, const ISTest::CabLayout &l) {
		             // Sets the component's group count byte to 72, the number the warning must
		             // repeat.
		             b[l.componentDescriptor + 4 + 0x6b] = 72;
	             }, nullptr, "names 72 file groups"});
	c.push_back({"component_group_table_missing", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.componentDescriptor + 4 + 0x6b + 2, 0);
	             }, nullptr, "file group table"});
	c.push_back({"files_linked_in_a_loop", [](Bytes &b, const ISTest::CabLayout &l) {
		             // File 0 is linked to file 1 and file 1 back to file 0, each with the byte at
		             // +0x54 set to 1, which forms a cycle.
		             put32(b, l.fileDescriptors + 0x4c, 1);
		             b[l.fileDescriptors + 0x54] = 1;
		             put32(b, l.fileDescriptors + fd1 + 0x4c, 0);
		             b[l.fileDescriptors + fd1 + 0x54] = 1;
	             }, nullptr, "linked in a loop"});
	c.push_back({"file_linked_past_the_table", [](Bytes &b, const ISTest::CabLayout &l) {
		             // Link target 99 lies far beyond the four files in the table.
		             put32(b, l.fileDescriptors + 0x4c, 99);
		             b[l.fileDescriptors + 0x54] = 1;
	             }, nullptr, "linked to file 99"});
	// Damage in one file's data: the cabinet opens and the other files read.
	c.push_back({"checksum_wrong", [](Bytes &b, const ISTest::CabLayout &l) { b[l.fileDescriptors + fd1 + 0x1a] ^= 1; },
	             "Data/Sub/Deep.BIN", "cannot unpack member 'Data/Sub/Deep.BIN'"});
	c.push_back({"deflate_data_damaged", [](Bytes &b, const ISTest::CabLayout &l) {
		             // XORs 30 bytes starting 10 bytes into the second file's data, which damages
		             // its compressed stream.
		             for (int i = 10; i < 40; ++i)
			             b[l.dataOffsets[1] + i] ^= 0x5A;
	             }, "Data/Sub/Deep.BIN", "cannot unpack member"});
	c.push_back({"expanded_size_lies", [](Bytes &b, const ISTest::CabLayout &l) {
		             // 200001 is one more than Deep.BIN's 200000 bytes, so the unpacked length
		             // cannot match.
		             put32(b, l.fileDescriptors + fd1 + 0x02, 200001);
	             }, "Data/Sub/Deep.BIN", "cannot unpack member"});
	c.push_back({"expanded_size_beyond_ceiling", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.fileDescriptors + fd1 + 0x02, 0xF0000000);
	             }, "Data/Sub/Deep.BIN", "more than the limit"});
	c.push_back({"data_offset_past_end", [](Bytes &b, const ISTest::CabLayout &l) {
		             put32(b, l.fileDescriptors + fd1 + 0x12, (uint32_t)b.size() + 5000);
	             }, "Data/Sub/Deep.BIN", "cannot unpack member"});
	c.push_back({"truncated_in_the_data", [](Bytes &b, const ISTest::CabLayout &l) {
		             // Cuts the file halfway between the second and third files' data offsets, so
		             // Deep.BIN's data is incomplete.
		             b.resize((l.dataOffsets[1] + l.dataOffsets[2]) / 2);
	             },
	             "Data/Sub/Deep.BIN", "cannot unpack member"});
	return c;
}

// Combines the fixture's directory and log with a DamageCase parameter.
class InstallShieldDamageTest : public InstallShieldTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(InstallShieldDamageTest, IsRefusedWithAWarningNamingTheFile) {
	const DamageCase &c = GetParam();
	ISTest::CabLayout layout;
	Bytes bytes = ISTest::writeCabinet(cabFiles(), &layout);
	c.damage(bytes, layout);
	const std::filesystem::path cab = writeCab("data1.cab", bytes);
	std::unique_ptr<Archive> archive(Common::makeInstallShieldArchive(nodeOf(cab)));
	// Header damage must refuse the whole archive. Member damage must keep the archive and the
	// member's name, return null for that member, and still read README.TXT.
	if (!c.member) {
		EXPECT_FALSE(archive);
	} else {
		ASSERT_TRUE(archive) << _log.last();
		EXPECT_TRUE(archive->hasFile(c.member));
		EXPECT_EQ(archive->createReadStreamForMember(c.member), nullptr);
		EXPECT_EQ(readAll(archive->createReadStreamForMember("README.TXT")), cabFiles()[0].contents);
	}
	// Every warning must name the cabinet file as well as the case's own text.
	EXPECT_TRUE(_log.saw("data1.cab")) << _log.last();
	EXPECT_TRUE(_log.saw(c.warning)) << _log.last();
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallShieldDamageTest, testing::ValuesIn(damageCases()),
                         [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST(InstallShieldHeader, ChecksWhatItIsGivenAndNothingMore) {
	const Bytes good = ISTest::writeCabinet(cabFiles());
	int version = -1;
	Common::String problem;
	// The fixture passes and is reported as version 6.
	EXPECT_TRUE(Common::checkInstallShieldHeader(good.data(), good.size(), version, problem)) << problem.c_str();
	EXPECT_EQ(version, 6);
	// A final argument of 7 makes the reported version 7.
	EXPECT_TRUE(Common::checkInstallShieldHeader(good.data(), good.size(), version, problem, 7));
	EXPECT_EQ(version, 7);
	EXPECT_FALSE(Common::checkInstallShieldHeader(nullptr, 100, version, problem));
	// Every prefix of the header part is refused, never read past.
	ISTest::CabLayout layout;
	ISTest::writeCabinet(cabFiles(), &layout);
	// Tests prefixes at every 7th byte up to the first file's data. Each buffer has one spare
	// byte, so cut 0 still has storage, but only cut bytes are passed.
	for (size_t cut = 0; cut < layout.dataOffsets[0]; cut += 7) {
		std::unique_ptr<byte[]> exact(new byte[cut + 1]);
		memcpy(exact.get(), good.data(), cut);
		EXPECT_FALSE(Common::checkInstallShieldHeader(exact.get(), cut, version, problem)) << cut;
	}
}

TEST_F(InstallShieldTest, RandomHeaderDamageNeverCrashesTheLibrary) {
	// Whatever the check lets through, the library must read safely: open,
	// list and unpack every file of many damaged headers.
	ISTest::CabLayout layout;
	const Bytes good = ISTest::writeCabinet(cabFiles(), &layout);
	// The fixed seed makes the 400 damaged headers the same on every run.
	std::mt19937 rng(99);
	int opened = 0;
	for (int round = 0; round < 400; ++round) {
		Bytes bytes = good;
		for (int flips = 0; flips < 3; ++flips) {
			// Three changes per round, each inside the header part before the first file's data:
			// either a random byte or one flipped bit.
			const size_t at = rng() % layout.dataOffsets[0];
			bytes[at] = (rng() % 2) ? (uint8_t)rng() : (uint8_t)(bytes[at] ^ (1u << (rng() % 8)));
		}
		const std::filesystem::path cab = writeCab("data1.cab", bytes);
		std::unique_ptr<Archive> archive(Common::makeInstallShieldArchive(nodeOf(cab)));
		if (!archive)
			continue;
		++opened;
		ArchiveMemberList members;
		archive->listMembers(members);
		// Every member is unpacked and its stream discarded. A member may fail to read, but the
		// process must not crash.
		for (const ArchiveMemberPtr &member : members)
			delete member->createReadStream();
	}
	// At least 50 of the 400 damaged cabinets must open, so the loop exercises reading and not
	// only refusal.
	EXPECT_GT(opened, 50);
}

} // namespace
