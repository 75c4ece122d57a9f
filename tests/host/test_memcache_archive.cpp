/*
 * Tests an archive base class that builds each member's contents once through a subclass hook,
 * caches them under the translated path, and hands out independent read streams over those
 * contents. CountingArchive serves members from a map and records every build. This lets the tests
 * check case- and separator-insensitive lookup, that missing results are never cached, the
 * size-limited recently-used cache, and that streams outlive eviction and the archive itself. The
 * second half puts an archive into the global search manager that upper-cases lower-priority
 * files. This exercises re-entrant building: a build may open other members through the search
 * manager, but asking for the member under construction yields missing plus a warning.
 */
#include <gtest/gtest.h>

#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/memcache-archive.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"
#include "support/stream_text.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Common::ArchiveMemberList;
using Common::ArchiveMemberPtr;
using Common::MemcachingCaseInsensitiveArchive;
using Common::Path;
using Common::SeekableReadStream;
using Common::SharedArchiveContents;

namespace {

using TestSupport::readAll;

// The heap array is not freed here; it is handed to SharedArchiveContents. For an empty string
// nothing is copied, giving contents that exist with size 0, unlike makeFileNotFound.
SharedArchiveContents contentsOf(const std::string &bytes) {
	byte *data = new byte[bytes.size()];
	if (!bytes.empty())
		memcpy(data, bytes.data(), bytes.size());
	return SharedArchiveContents(data, (uint32)bytes.size());
}

/** Builds members from a table and counts how often each is built. */
class CountingArchive : public MemcachingCaseInsensitiveArchive {
public:
	CountingArchive(uint32 limit, std::map<std::string, std::string> files)
	    : MemcachingCaseInsensitiveArchive(limit), _files(std::move(files)) {}

	// Keys in _files are lower-case, so a mixed-case request matches only through translatePath.
	bool hasFile(const Path &path) const override { return _files.count(translatePath(path).toString().c_str()) != 0; }
	int listMembers(ArchiveMemberList &list) const override {
		for (const auto &file : _files)
			list.push_back(ArchiveMemberPtr(new Common::GenericArchiveMember(Path(file.first.c_str()), *this)));
		return (int)_files.size();
	}
	ArchiveMemberPtr getMember(const Path &path) const override {
		return hasFile(path) ? ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this)) : ArchiveMemberPtr();
	}
	// Every call is recorded, so a cache hit shows up as no new entry. An unknown key yields
	// makeFileNotFound rather than empty contents.
	SharedArchiveContents readContentsForPath(const Path &translatedPath) const override {
		const std::string key = translatedPath.toString().c_str();
		_asked.push_back(key);
		_builds[key]++;
		auto it = _files.find(key);
		return it == _files.end() ? SharedArchiveContents::makeFileNotFound() : contentsOf(it->second);
	}

	int builds(const std::string &key) const {
		auto it = _builds.find(key);
		return it == _builds.end() ? 0 : it->second;
	}
	const std::vector<std::string> &asked() const { return _asked; }

private:
	std::map<std::string, std::string> _files; // lower-case names
	// Mutable because the hook and the lookups are const.
	mutable std::map<std::string, int> _builds;
	mutable std::vector<std::string> _asked;
};

TEST(SharedArchiveContents, MissingAndEmptyAreDifferent) {
	EXPECT_TRUE(SharedArchiveContents().isFileMissing());
	EXPECT_TRUE(SharedArchiveContents::makeFileNotFound().isFileMissing());
	// A null pointer with size 0 is an existing empty file, not a missing one.
	SharedArchiveContents empty(nullptr, 0);
	EXPECT_FALSE(empty.isFileMissing());
	EXPECT_EQ(empty.size(), 0u);
	SharedArchiveContents some = contentsOf("abc");
	EXPECT_FALSE(some.isFileMissing());
	ASSERT_EQ(some.size(), 3u);
	EXPECT_EQ(memcmp(some.get(), "abc", 3), 0);
}

TEST(MemcachingArchive, BuildsEachMemberOnceWhateverTheSpelling) {
	CountingArchive archive(1000, {{"dir/picture.bmp", "pixels"}, {"empty.txt", ""}});
	EXPECT_EQ(readAll(archive.createReadStreamForMember("Dir/Picture.BMP")), "pixels");
	// A doubled separator maps to the same translated key as the single one.
	EXPECT_EQ(readAll(archive.createReadStreamForMember("dir//PICTURE.bmp")), "pixels");
	std::unique_ptr<SeekableReadStream> a(archive.createReadStreamForMember("DIR/picture.bmp"));
	std::unique_ptr<SeekableReadStream> b(archive.createReadStreamForMember("dir/picture.bmp"));
	EXPECT_EQ(readAll(a.release()), "pixels");
	// Reading a to its end leaves b at 0, although both share the same built contents.
	EXPECT_EQ(b->pos(), 0) << "each stream has its own position";
	EXPECT_EQ(archive.builds("dir/picture.bmp"), 1);
	// A single entry across four opens means three of them were served from the cache.
	EXPECT_EQ(archive.asked(), std::vector<std::string>{"dir/picture.bmp"}) << "the subclass sees the translated path";

	std::unique_ptr<SeekableReadStream> empty(archive.createReadStreamForMember("EMPTY.TXT"));
	ASSERT_TRUE(empty) << "an empty member exists";
	EXPECT_EQ(empty->size(), 0);
	// The empty member is cached like any other: the second open does not rebuild it.
	delete archive.createReadStreamForMember("empty.txt");
	EXPECT_EQ(archive.builds("empty.txt"), 1);
}

TEST(MemcachingArchive, MissingIsNullAndAskedAgain) {
	CountingArchive archive(1000, {});
	EXPECT_EQ(archive.createReadStreamForMember("nothing.dat"), nullptr);
	EXPECT_EQ(archive.createReadStreamForMember("nothing.dat"), nullptr);
	// Two builds show that a missing result is not remembered; each open calls the hook again.
	EXPECT_EQ(archive.builds("nothing.dat"), 2);
	EXPECT_EQ(archive.createReadStreamForMemberAltStream("nothing.dat", Common::AltStreamType::MacResourceFork), nullptr);
}

TEST(MemcachingArchive, StreamsOutliveEvictionAndTheArchive) {
	// big.bin is 21 bytes against a limit of 4, and "a" is exactly 4.
	std::unique_ptr<CountingArchive> archive(new CountingArchive(4, {{"big.bin", "larger than the limit"}, {"a", "1234"}}));
	std::unique_ptr<SeekableReadStream> big(archive->createReadStreamForMember("big.bin"));
	std::unique_ptr<SeekableReadStream> a(archive->createReadStreamForMember("a"));
	// Both the cache and the archive are gone before reading, so each stream must keep its
	// contents alive by itself.
	archive->clearCache();
	archive.reset();
	EXPECT_EQ(readAll(big.release()), "larger than the limit");
	EXPECT_EQ(readAll(a.release()), "1234");
}

TEST(MemcachingArchive, KeepsRecentlyUsedMembersWithinTheLimit) {
	// Four 40-byte members, room for two.
	std::map<std::string, std::string> files;
	for (const char *name : {"a", "b", "c", "d"})
		files[name] = std::string(40, name[0]);
	// Limit 100 with 40-byte members: two fit (80 bytes), and a third would make 120.
	CountingArchive archive(100, files);
	auto touch = [&](const char *name) { delete archive.createReadStreamForMember(name); };

	touch("a");
	touch("b");
	touch("a"); // a is now the most recent
	touch("c"); // over the limit: b goes, a stays
	EXPECT_LE(archive.stronglyCachedSize(), 100u);
	touch("a");
	EXPECT_EQ(archive.builds("a"), 1);
	// At this point the cache, from least to most recent, holds c then a. Rebuilding b pushes it
	// over the limit, so c goes.
	touch("b");
	EXPECT_EQ(archive.builds("b"), 2);
	// Rebuilding c drops a, now the least recent, leaving b and c at 80 bytes.
	touch("c"); // c was dropped for b (a was used after it)
	EXPECT_EQ(archive.builds("c"), 2);
	EXPECT_EQ(archive.stronglyCachedSize(), 80u);
}

TEST(MemcachingArchive, LargeMembersAreRememberedOnlyWhileAStreamHoldsThem) {
	// A 50-byte member exceeds the limit of 10, so it never enters the strong cache.
	CountingArchive archive(10, {{"large", std::string(50, 'x')}});
	std::unique_ptr<SeekableReadStream> held(archive.createReadStreamForMember("large"));
	// The open through a second spelling finds the held member without a rebuild.
	delete archive.createReadStreamForMember("LARGE");
	EXPECT_EQ(archive.builds("large"), 1);
	EXPECT_EQ(archive.stronglyCachedSize(), 0u);
	held.reset();
	// Once no stream holds it, the member is gone, and the next open builds it again.
	delete archive.createReadStreamForMember("large");
	EXPECT_EQ(archive.builds("large"), 2);
}

TEST(MemcachingArchive, MembersAreNamedThroughTheArchive) {
	CountingArchive archive(100, {{"sub/file.txt", "through the member"}});
	ArchiveMemberPtr member = archive.getMember("Sub/File.txt");
	ASSERT_TRUE(member);
	// The member keeps the caller's spelling for its name, while reading still goes through the
	// archive's cache.
	EXPECT_EQ(member->getFileName(), "File.txt");
	EXPECT_EQ(readAll(member->createReadStream()), "through the member");
}

// --- In the search manager, re-entrantly ---

/**
 * Serves the game's own file of each name, found after itself in the search
 * manager, upper-cased: the way a translation archive patches game files.
 */
class UppercasingArchive : public MemcachingCaseInsensitiveArchive {
public:
	// 1 << 20 is 1048576 bytes, far above anything built here, so nothing is evicted in these
	// tests.
	UppercasingArchive() : MemcachingCaseInsensitiveArchive(1 << 20) {}

	// Claiming every name makes the search manager ask this archive first; an absent file is
	// signalled by the hook returning makeFileNotFound.
	bool hasFile(const Path &path) const override { return true; }
	int listMembers(ArchiveMemberList &list) const override { return 0; }
	ArchiveMemberPtr getMember(const Path &path) const override {
		return ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this));
	}
	SharedArchiveContents readContentsForPath(const Path &translatedPath) const override {
		++_builds;
		const std::string name = translatedPath.toString().c_str();
		if (name == "self.txt") {
			// Asking this archive for the member it is building cannot succeed.
			std::unique_ptr<SeekableReadStream> nested(createReadStreamForMember("SELF.TXT"));
			EXPECT_FALSE(nested);
		}
		std::string text;
		if (name == "both.txt") {
			// Two other members of this same archive, through the global search.
			Common::File first, second;
			// Common::File::open goes through the search manager, so one.txt and two.txt reach
			// this archive again as nested builds and come back upper-cased, giving "ONE+TWO".
			if (!first.open("one.txt") || !second.open("two.txt"))
				return SharedArchiveContents::makeFileNotFound();
			text = readAll(first.readStream((uint32)first.size())) + "+" + readAll(second.readStream((uint32)second.size()));
		} else {
			// Searching only the archives after this one finds the game's own file instead of
			// coming back here.
			SeekableReadStream *original = SearchMan.createReadStreamForMemberNext(translatedPath, this);
			if (!original)
				return SharedArchiveContents::makeFileNotFound();
			text = readAll(original);
			// The cast to unsigned char keeps toupper defined for bytes above 127.
			for (char &ch : text)
				ch = (char)toupper((unsigned char)ch);
		}
		return contentsOf(text);
	}

	mutable int _builds = 0;
};

class MemcachingSearchTest : public testing::Test {
protected:
	void SetUp() override {
		_game.write("Greeting.txt", "hello");
		_game.write("one.txt", "one");
		_game.write("two.txt", "two");
		_game.write("self.txt", "me");
		// The game directory sits at priority 0 and the translated archive at 1, so the translated
		// archive is searched first.
		SearchMan.addDirectory("memcache-game", Common::FSNode(Path(_game.str().c_str())), 0, 1);
		_archive = new UppercasingArchive();
		SearchMan.add("memcache-translated", _archive, 1, true);
	}
	// Both registrations are global, so they must be removed for later tests to start clean.
	void TearDown() override {
		SearchMan.remove("memcache-translated");
		SearchMan.remove("memcache-game");
	}

	TestSupport::TempDir _game;
	UppercasingArchive *_archive = nullptr;
	// Collects warnings for the test that asks for a member while it is being built.
	TestSupport::WarningCapture _log;
};

TEST_F(MemcachingSearchTest, WrapsTheGamesOwnFileFoundAfterItself) {
	Common::File file;
	ASSERT_TRUE(file.open("GREETING.TXT"));
	EXPECT_EQ(readAll(file.readStream((uint32)file.size())), "HELLO");
	Common::File again;
	ASSERT_TRUE(again.open("greeting.txt"));
	// The second spelling is served from the cache, so the hook ran once.
	EXPECT_EQ(_archive->_builds, 1);
}

TEST_F(MemcachingSearchTest, MissingGoesOnToTheNextArchiveAndIsNotRemembered) {
	// Neither this archive nor the game has it.
	Common::File file;
	EXPECT_FALSE(file.open("only-extra.dat"));
	// The hook ran once and found nothing in the later archives.
	EXPECT_EQ(_archive->_builds, 1);

	// A lower-priority archive that has it: found after the translated archive,
	// and so wrapped by it, because the earlier "missing" was not kept.
	TestSupport::TempDir extra;
	extra.write("only-extra.dat", "extra");
	// Priority -5 places this directory after the game directory, still after the translated
	// archive.
	SearchMan.addDirectory("memcache-extra", Common::FSNode(Path(extra.str().c_str())), -5, 1);
	ASSERT_TRUE(file.open("only-extra.dat"));
	EXPECT_EQ(readAll(file.readStream((uint32)file.size())), "EXTRA");
	EXPECT_EQ(_archive->_builds, 2);
	SearchMan.remove("memcache-extra");
}

TEST_F(MemcachingSearchTest, AMissingResultLetsLowerArchivesAnswer) {
	// Priority 2 puts this archive ahead of the translated one. It lacks greeting.txt, so its hook
	// runs once, returns missing, and the search moves on.
	CountingArchive *front = new CountingArchive(100, {{"other.txt", "x"}});
	SearchMan.add("memcache-front", front, 2, true);
	Common::File file;
	ASSERT_TRUE(file.open("Greeting.txt"));
	EXPECT_EQ(readAll(file.readStream((uint32)file.size())), "HELLO");
	EXPECT_EQ(front->builds("greeting.txt"), 1);
	SearchMan.remove("memcache-front");
}

TEST_F(MemcachingSearchTest, BuildingMayOpenOtherMembersOfTheSameArchive) {
	Common::File file;
	ASSERT_TRUE(file.open("both.txt"));
	// both.txt exists in no directory; its contents come only from the two nested opens.
	EXPECT_EQ(readAll(file.readStream((uint32)file.size())), "ONE+TWO");
}

TEST_F(MemcachingSearchTest, AskingForTheMemberBeingBuiltGivesMissingAndAWarning) {
	Common::File file;
	ASSERT_TRUE(file.open("self.txt"));
	// The nested request inside the hook fails, but the outer build still wraps the game's file,
	// and exactly one warning naming the build is logged.
	EXPECT_EQ(readAll(file.readStream((uint32)file.size())), "ME");
	ASSERT_EQ(_log.lines().size(), 1u);
	EXPECT_NE(_log.lines()[0].find("being built"), std::string::npos);
}

} // namespace
