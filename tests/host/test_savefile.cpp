/*
 * Exercises the save file manager against a real temporary folder. SetUp points a fresh manager at
 * that test's own directory, so no test sees another's files. The save and load helpers wrap
 * openForSaving/finalize and openForLoading/read, and some tests also read the raw bytes on disk
 * through TestSupport::readFile. Together the tests require that compressed saves are gzip on
 * disk, that damaged gzip and names leaving the folder are refused, that nothing reaches disk
 * before finalize or destruction, and that wildcard listing is case-sensitive and sorted.
 */
#include <gtest/gtest.h>

#include "common/savefile.h"
#include "support/tempdir.h"

#include <memory>
#include <string>

namespace {

class SaveFileTest : public ::testing::Test {
protected:
	// Runs before each test body, so a test that calls setSavePath again (the failed-write test)
	// overrides this folder only for itself.
	void SetUp() override { saves.setSavePath(dir.str().c_str()); }

	// compress defaults to true, so tests get gzip unless they pass false; an ASSERT failure here
	// returns from the helper and records the failure in the calling test.
	void save(const std::string &name, const std::string &data, bool compress = true) {
		std::unique_ptr<Common::OutSaveFile> out(saves.openForSaving(name.c_str(), compress));
		ASSERT_NE(out, nullptr);
		out->write(data.data(), (uint32)data.size());
		// err() is checked only after finalize because, as the failed-write test shows, a write
		// error surfaces at finalize rather than at write.
		out->finalize();
		ASSERT_FALSE(out->err());
	}

	// A refused or missing file comes back as the string "<null>", so tests can compare every
	// outcome with one EXPECT_EQ.
	std::string load(const std::string &name) {
		std::unique_ptr<Common::InSaveFile> in(saves.openForLoading(name.c_str()));
		if (!in)
			return "<null>";
		// size() of a compressed save is its uncompressed length (the first test checks this), so
		// a single read fills the buffer.
		std::string data((size_t)in->size(), '\0');
		in->read(data.data(), (uint32)data.size());
		return data;
	}

	TestSupport::TempDir dir;
	Common::SaveFileManager saves;
};

// Byte i is i*7 mod 251, for example i = 40 gives 280 - 251 = 29; 5000 varied bytes give the
// compressor and the damage test something nontrivial.
std::string sampleData() {
	std::string data;
	for (int i = 0; i < 5000; i++)
		data += (char)(i * 7 % 251);
	return data;
}

TEST_F(SaveFileTest, CompressedSavesAreGzipOnDiskAndComeBackIdentical) {
	const std::string data = sampleData();
	save("game.001", data);
	const std::string raw = TestSupport::readFile(dir.path() / "game.001");
	ASSERT_GE(raw.size(), 2u);
	EXPECT_EQ((byte)raw[0], 0x1F);
	EXPECT_EQ((byte)raw[1], 0x8B);

	std::unique_ptr<Common::InSaveFile> in(saves.openForLoading("game.001"));
	ASSERT_NE(in, nullptr);
	EXPECT_EQ(in->size(), (int64)data.size());
	// Seeking is relative to the uncompressed size: 5000 - 4 puts pos() at 4996.
	ASSERT_TRUE(in->seek(-4, SEEK_END));
	EXPECT_EQ(in->pos(), (int64)data.size() - 4);
	// load opens its own handle, so the seek above does not affect this full read.
	EXPECT_EQ(load("game.001"), data);
}

TEST_F(SaveFileTest, UncompressedSavesAreStoredAsWritten) {
	save("plain.000", "plain bytes", false);
	EXPECT_EQ(TestSupport::readFile(dir.path() / "plain.000"), "plain bytes");
	EXPECT_EQ(load("plain.000"), "plain bytes");
	// An empty uncompressed save still exists and loads as an empty string, not as "<null>".
	save("empty.000", "", false);
	EXPECT_EQ(load("empty.000"), "");
}

TEST_F(SaveFileTest, SeekingBackOverwritesLikeAPatchedLength) {
	std::unique_ptr<Common::OutSaveFile> out(saves.openForSaving("patched.000", false));
	out->writeUint32LE(0);
	out->writeString("body");
	// Overwriting the 4-byte placeholder after seeking back must not grow the file: the size stays
	// 4 + 4 = 8.
	out->seek(0);
	out->writeUint32LE(4);
	EXPECT_EQ(out->size(), 8);
	out->finalize();
	// The length argument of 8 is needed because the expected bytes contain NULs that would end a
	// plain C string.
	EXPECT_EQ(load("patched.000"), std::string("\x04\0\0\0body", 8));
}

TEST_F(SaveFileTest, DamagedGzipIsRefused) {
	save("game.002", sampleData());
	std::string raw = TestSupport::readFile(dir.path() / "game.002");

	// Three damaged files are written directly, bypassing the manager: the first half of a real
	// save, a copy with two middle bytes flipped, and the two magic bytes alone. Each must be
	// refused at open, not handed back partly read.
	dir.write("cut.000", raw.substr(0, raw.size() / 2));
	EXPECT_EQ(load("cut.000"), "<null>");

	std::string flipped = raw;
	flipped[raw.size() / 2] ^= 0x55;
	flipped[raw.size() / 2 + 1] ^= 0xAA;
	dir.write("flipped.000", flipped);
	EXPECT_EQ(load("flipped.000"), "<null>");

	dir.write("magiconly.000", std::string("\x1F\x8B", 2));
	EXPECT_EQ(load("magiconly.000"), "<null>");
}

TEST_F(SaveFileTest, NothingIsWrittenBeforeFinalizeAndAbandonedFilesAreStillWritten) {
	// A raw pointer is used here so that the file can be deleted without finalize, which must
	// still write it.
	Common::OutSaveFile *out = saves.openForSaving("late.000", false);
	out->writeString("late");
	EXPECT_FALSE(saves.exists("late.000"));
	delete out;
	EXPECT_EQ(load("late.000"), "late");
}

TEST_F(SaveFileTest, AFailedWriteIsReported) {
	// A plain file called notafolder makes the folder path below it impossible to create.
	dir.write("notafolder", "x");
	saves.setSavePath((dir.path() / "notafolder" / "saves").string().c_str());
	std::unique_ptr<Common::OutSaveFile> out(saves.openForSaving("game.000"));
	// openForSaving still returns an object (it is used without a null check), and the failure
	// appears only through err() after finalize.
	out->writeString("data");
	out->finalize();
	EXPECT_TRUE(out->err());
}

TEST_F(SaveFileTest, MissingFileGivesNull) {
	EXPECT_EQ(saves.openForLoading("absent.000"), nullptr);
	EXPECT_FALSE(saves.exists("absent.000"));
}

TEST_F(SaveFileTest, ListMatchesWildcardsCaseSensitivelyAndSorts) {
	for (const char *name : {"game.010", "game.001", "game.01x", "game.1234", "Game.002", "other.000", "game.000"})
		save(name, "x", false);
	// A dot-prefixed file sits in the folder but must never be listed, not even for "*".
	dir.write(".game.003.part", "temporary");

	struct Case {
		const char *pattern;
		std::vector<std::string> expected;
	};
	// "#" matches one digit (game.01x fails "game.###"), "?" matches any one character, and "*"
	// matches any run. Matching is case-sensitive, so "GAME.###" finds nothing. Sorting is by byte
	// value, so "Game.002" comes before every lowercase name.
	const Case cases[] = {
	    {"game.###", {"game.000", "game.001", "game.010"}},
	    {"game.*", {"game.000", "game.001", "game.010", "game.01x", "game.1234"}},
	    {"game.0?1", {"game.001"}},
	    {"*.000", {"game.000", "other.000"}},
	    {"GAME.###", {}},
	    {"*", {"Game.002", "game.000", "game.001", "game.010", "game.01x", "game.1234", "other.000"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pattern);
		Common::StringArray found = saves.listSavefiles(c.pattern);
		std::vector<std::string> names;
		for (const Common::String &s : found)
			names.push_back(s.c_str());
		EXPECT_EQ(names, c.expected);
	}
}

TEST_F(SaveFileTest, NamesThatLeaveTheFolderAreRefused) {
	// Rejected names: an empty name, either path separator, a leading dot, "..", and an absolute
	// path. Each is refused by isValidName and by all three file operations.
	for (const char *bad : {"", "../escape", "a/b", "a\\b", ".hidden", "a..b", "/abs"}) {
		SCOPED_TRACE(bad);
		EXPECT_FALSE(Common::SaveFileManager::isValidName(bad));
		EXPECT_EQ(saves.openForSaving(bad), nullptr);
		EXPECT_EQ(saves.openForLoading(bad), nullptr);
		EXPECT_FALSE(saves.removeSavefile(bad));
	}
	// The three-byte constructor keeps the embedded NUL, which a plain C string would cut off.
	EXPECT_FALSE(Common::SaveFileManager::isValidName(Common::String("a\0b", 3)));
	EXPECT_TRUE(Common::SaveFileManager::isValidName("SAVEGAME.3"));
}

TEST_F(SaveFileTest, RemoveRenameAndExists) {
	save("a.000", "first", false);
	EXPECT_TRUE(saves.exists("a.000"));
	EXPECT_TRUE(saves.renameSavefile("a.000", "b.000"));
	EXPECT_FALSE(saves.exists("a.000"));
	EXPECT_EQ(load("b.000"), "first");
	// Renaming a name that no longer exists fails, and a second remove of the same file fails.
	EXPECT_FALSE(saves.renameSavefile("a.000", "c.000"));
	EXPECT_TRUE(saves.removeSavefile("b.000"));
	EXPECT_FALSE(saves.exists("b.000"));
	EXPECT_FALSE(saves.removeSavefile("b.000"));
}

TEST_F(SaveFileTest, SavePathFallsBackToTheDefaultFolder) {
	Common::SaveFileManager fresh;
	// A manager that was never given a path still reports a non-empty one; setSavePath then
	// replaces it exactly.
	EXPECT_FALSE(fresh.getSavePath().empty());
	fresh.setSavePath("/some/where");
	EXPECT_EQ(fresh.getSavePath(), "/some/where");
}

} // namespace
