// The table file: header, game entries, resource, sound and string tables,
// and the lookups through them.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "resources/resource.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace TovikFixtures;
using Tovik::TableFileContents;

// Tests for the table-file reader and the resource lookups built on it. TableFileBuilder makes a
// synthetic table file and main data file, and readTableFileContents parses them from a memory
// stream. The tests check the parsed resources, sound offsets and language-filtered strings, and
// the fatal errors for damaged tables. readTable passes the built main file's size unless a test
// overrides it, because the reader picks the game entry whose size matches. tableError turns a
// FatalError into its message. The TovikResources tests write real game files through the fixture,
// start the engine and load data and strings through it.
void readTable(const TableFileBuilder &game, TableFileContents &out, int language = Common::ES_ESP,
               int64 mainSize = -1) {
	Bytes table, main;
	game.build(table, main);
	Common::MemoryReadStream in(table.data(), (uint32)table.size());
	Tovik::readTableFileContents(in, mainSize < 0 ? (int64)main.size() : mainSize, language, out);
}

// Returns "" when reading succeeds, so a table that should have been refused fails the EXPECT_EQ
// with an empty message.
std::string tableError(const TableFileBuilder &game, int64 mainSize = -1) {
	TableFileContents out;
	try {
		readTable(game, out, Common::ES_ESP, mainSize);
	} catch (const Common::FatalError &e) {
		return e.what();
	}
	return "";
}

// The three resources hold 5, 7 and 3 bytes under ids 10, 20 and 30. The tests below expect id 20
// at offset 5, straight after the 5 bytes of id 10.
TableFileBuilder smallTable(uint32 version) {
	TableFileBuilder game;
	game.version = version;
	game.resource(10, Bytes(5, 1)).resource(20, Bytes(7, 2)).resource(30, Bytes(3, 3));
	game.soundOffsets = {0, 100, 200};
	return game;
}

// Versions 4, 5 and 6 must parse the same table to identical contents, down to offsets and sound
// offsets.
TEST(TovikTableFile, ReadsEveryVersionAlike) {
	for (uint32 version : {4u, 5u, 6u}) {
		TableFileContents out;
		readTable(smallTable(version), out);
		ASSERT_EQ(out.resources.size(), 3u) << version;
		EXPECT_EQ(out.resources[1].id, 20);
		EXPECT_EQ(out.resources[1].offset, 5);
		EXPECT_EQ(out.resources[1].size, 7);
		EXPECT_EQ(out.resources[1].source, 0);
		EXPECT_EQ(out.soundOffsets.size(), 3u);
		EXPECT_EQ(out.soundOffsets[2], 200u);
	}
}

TEST(TovikTableFile, RefusesDamagedTables) {
	struct Case {
		const char *name;
		TableFileBuilder game;
		int64 mainSize;
		const char *message;
	};
	// Built as a valid version-6 table and then given version 7, so the version field is the only
	// thing that differs.
	TableFileBuilder v7 = smallTable(6);
	v7.version = 7;
	// Source 2 is refused in version 5 but not in version 6, while source 3 is refused even in
	// version 6.
	TableFileBuilder source2in5 = smallTable(5);
	source2in5.resources[20].source = 2;
	TableFileBuilder source3 = smallTable(6);
	source3.resources[20].source = 3;
	const Case cases[] = {
	    {"version 7", v7, -1, "Unable to read 'TOVIK.TBL'"},
	    {"no entry of the installed size", smallTable(6), 12345, "Unable to read 'TOVIK.TBL'"},
	    {"source 2 before version 6", source2in5, -1, "Invalid resource source in 'TOVIK.TBL'"},
	    {"source 3", source3, -1, "Invalid resource source in 'TOVIK.TBL'"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(tableError(c.game, c.mainSize), c.message) << c.name;
}

TEST(TovikTableFile, RefusesTruncatedAndUnsortedTables) {
	Bytes table, main;
	smallTable(6).build(table, main);
	// Cuts after 3, 12 and 30 bytes, and two bytes short of the whole table. Each cut stream must
	// raise FatalError rather than read past its end.
	for (size_t cut : {size_t(3), size_t(12), size_t(30), table.size() - 2}) {
		Common::MemoryReadStream in(table.data(), (uint32)cut);
		TableFileContents out;
		EXPECT_THROW(Tovik::readTableFileContents(in, (int64)main.size(), Common::ES_ESP, out), Common::FatalError)
		    << cut;
	}
	// Swap the ids of the first two records: lookups by binary search would miss.
	Bytes unsorted = table;
	// These offsets depend on the byte layout TableFileBuilder writes. If that layout changes,
	// they must change with it or the swap will hit other bytes.
	const size_t first = 13 + 12 + 2;
	std::swap(unsorted[first + 1], unsorted[first + 12]);
	Common::MemoryReadStream in(unsorted.data(), (uint32)unsorted.size());
	TableFileContents out;
	try {
		Tovik::readTableFileContents(in, (int64)main.size(), Common::ES_ESP, out);
		// Reached only if the reader accepted the swapped ids.
		FAIL() << "unsorted table accepted";
	} catch (const Common::FatalError &e) {
		// Matched with find, so the message may carry more text around the phrase.
		EXPECT_NE(std::string(e.what()).find("Unsorted resource table"), std::string::npos);
	}
}

TEST(TovikTableFile, FirstMatchingEntryWinsAndEmptyTablesAreValid) {
	TableFileBuilder game;
	// A leading entry whose size matches no main file is skipped. A game with no resources or
	// sounds must still parse, to empty tables.
	game.leadingEntries.push_back({999999, 0, 0});
	TableFileContents out;
	readTable(game, out);
	EXPECT_TRUE(out.resources.empty());
	EXPECT_TRUE(out.soundOffsets.empty());

	// An earlier entry of the same size with a zero table offset is the one chosen: refused.
	TableFileBuilder same;
	// Built once only to learn the main file's size. tableError rebuilds the game with the extra
	// leading entry in front.
	Bytes table, main;
	same.build(table, main);
	same.leadingEntries.push_back({(uint32)main.size(), 0, 0});
	EXPECT_EQ(tableError(same, (int64)main.size()), "Unable to read 'TOVIK.TBL'");
}

TEST(TovikTableFile, KeepsTheStringsOfTheGameLanguage) {
	TableFileBuilder game;
	// Flag 0 and the unrecognised flag 3 are kept for every language. Flag 1 is kept only for
	// language 7 and flag 2 only for language 10. Entries keep file order, duplicate id 1
	// included.
	game.strings = {{1, 0, "always"}, {2, 1, "english"}, {3, 2, "spanish"}, {4, 3, "unknown flag"}, {1, 0, "second"}};
	struct Case {
		int language;
		std::vector<int> ids;
	};
	const Case cases[] = {{7, {1, 2, 4, 1}}, {10, {1, 3, 4, 1}}, {8, {1, 4, 1}}, {9, {1, 4, 1}}};
	for (const Case &c : cases) {
		TableFileContents out;
		readTable(game, out, c.language);
		std::vector<int> ids;
		for (const Tovik::StringEntry &s : out.strings)
			ids.push_back(s.id);
		EXPECT_EQ(ids, c.ids) << c.language;
	}
}

class TovikResources : public EngineFixture {};

// Id 900 comes from source 2 and 901 from the default source. loadData returns a buffer the caller
// releases with free. getString returns the first of two strings with id 5 and nullptr for an
// absent id, while findData on an unknown id throws.
TEST_F(TovikResources, LoadDataFromBothSources) {
	TableFileBuilder game = standardGame();
	game.resource(900, Bytes{1, 2, 3, 4}, 2);
	game.resource(901, Bytes{9, 8, 7});
	game.strings.push_back({5, 0, "first"});
	game.strings.push_back({5, 0, "second"});
	writeGame(game);
	Tovik::TovikEngine &e = makeEngine();
	e.startUp();
	int size = 0;
	uint8 *data = e.loadData(900, nullptr, &size);
	ASSERT_EQ(size, 4);
	EXPECT_EQ(data[3], 4);
	free(data);
	data = e.loadData(901, nullptr, &size);
	EXPECT_EQ(size, 3);
	EXPECT_EQ(data[0], 9);
	free(data);
	EXPECT_STREQ(e.getString(5), "first");
	EXPECT_EQ(e.getString(6), nullptr);
	EXPECT_THROW(e.findData(4242), Common::FatalError);
}

// Both resources claim 16 bytes at an offset far beyond their data files, one in the default
// source and one in source 2. Each loadData must throw rather than return a short buffer.
TEST_F(TovikResources, ResourcesPastTheDataFileAreRefused) {
	TableFileBuilder game = standardGame();
	TableResource r;
	r.raw = true;
	r.rawOffset = 10000000;
	r.rawSize = 16;
	game.resources[950] = r;
	TableResource r2;
	r2.raw = true;
	r2.source = 2;
	r2.rawOffset = 10000000;
	r2.rawSize = 16;
	game.resources[951] = r2;
	writeGame(game);
	Tovik::TovikEngine &e = makeEngine();
	e.startUp();
	for (int id : {950, 951}) {
		try {
			free(e.loadData(id, nullptr, nullptr));
			FAIL() << id;
		} catch (const Common::FatalError &err) {
			EXPECT_NE(std::string(err.what()).find("Unable to read resource"), std::string::npos) << err.what();
		}
	}
}

// No game files are written here, so startUp fails on opening the main data file.
TEST_F(TovikResources, MissingDataFilesStopStartUp) {
	Tovik::TovikEngine &e = makeEngine();
	try {
		e.startUp();
		FAIL();
	} catch (const Common::FatalError &err) {
		EXPECT_STREQ(err.what(), "Unable to open 'TOVIK.DAT'");
	}
}

} // namespace
