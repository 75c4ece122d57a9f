// Archives, pak directories, the loader and the resource cache.

#include "fixtures.h"

#include "common/textconsole.h"
#include "support/warning_capture.h"

#include "resources/basic_resources.h"
#include "resources/kro_archive.h"
#include "resources/resource_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace BrimlockTest;
using Brimlock::KroArchive;

namespace {

// The caller owns the returned archive. The name is only used to open the in-memory stream.
KroArchive *openArchive(const Bytes &file) {
	KroArchive *archive = new KroArchive();
	archive->open(streamOf(file), "TEST.KRO");
	return archive;
}

// load returns a buffer of getSize bytes. This copies it out and releases it with free.
Bytes entryBytes(KroArchive &archive, uint index) {
	byte *data = archive.load(index);
	Bytes result(data, data + archive.getSize(index));
	free(data);
	return result;
}

// Passes only when action throws Common::FatalError whose text contains message. If action returns
// normally, a failure is added; any other exception type escapes the test.
void expectFatal(const std::function<void()> &action, const std::string &message) {
	try {
		action();
		ADD_FAILURE() << "no error for " << message;
	} catch (const Common::FatalError &e) {
		EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
	}
}

} // namespace

TEST(BrimlockKroArchive, StoredAndDeflatedEntriesLoadWhole) {
	Bytes big(3000);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = (uint8_t)(i * 7 % 13);
	// The archive has three entries: a stored string, a deflated 3000-byte repeating pattern, and
	// an empty stored entry that must load as zero bytes.
	std::unique_ptr<KroArchive> archive(
	    openArchive(buildKro({{bytesOf("plain"), false}, {big, true}, {Bytes(), false}})));
	ASSERT_EQ(archive->getEntryCount(), 3u);
	EXPECT_EQ(entryBytes(*archive, 0), bytesOf("plain"));
	EXPECT_EQ(entryBytes(*archive, 1), big);
	EXPECT_TRUE(entryBytes(*archive, 2).empty());
}

TEST(BrimlockKroArchive, DamagedArchivesAreFatal) {
	Bytes compressed = buildKro({{bytesOf("0123456789abcdef"), true}});
	compressed[8 + 20] ^= 0xFF; // damage the deflate stream's first byte
	Bytes truncated = buildKro({{bytesOf("0123456789"), false}});
	truncated.resize(truncated.size() - 3);
	Bytes tooManyEntries = buildKro({});
	// An archive built with no entries gets byte 4 raised to 2, so open must reject it with the
	// count in its message.
	tooManyEntries[4] = 2;
	Bytes typeOne = buildKro({{bytesOf("abc"), false, 1}});
	Bytes hugeUnpack = buildKro({{bytesOf("abcd"), true}});
	// Bytes 8 to 11 become 0x7FFFFFFF, read little-endian. The 4-byte entry must still fail as a
	// decompression error, not as any other error.
	hugeUnpack[8] = 0xFF, hugeUnpack[9] = 0xFF, hugeUnpack[10] = 0xFF, hugeUnpack[11] = 0x7F;

	expectFatal([&] { KroArchive().open(streamOf(tooManyEntries), "T"); }, "declares 2 entries");
	expectFatal([] { KroArchive().open(streamOf(Bytes{1, 2, 3}), "T"); }, "too short");
	struct Case {
		Bytes file;
		uint index;
		const char *message;
	} cases[] = {
	    {compressed, 0, "KroArchive::load(0) Error decompressing type 4"},
	    {truncated, 0, "KroArchive::load(0) Entry data lies past the end"},
	    {typeOne, 0, "KroArchive::load(0) Unknown compression type 1"},
	    {hugeUnpack, 0, "KroArchive::load(0) Error decompressing type 4"},
	    {buildKro({}), 0, "KroArchive::load(0) Entry index outside"},
	};
	// Each damaged archive opens without error, and the damage shows only when the entry is
	// loaded. free covers a load that returns instead of throwing.
	for (const Case &c : cases) {
		std::unique_ptr<KroArchive> archive(openArchive(c.file));
		expectFatal([&] { free(archive->load(c.index)); }, c.message);
	}
}

TEST(BrimlockKroArchive, DescramblingIsARunningXor) {
	byte block[4] = {0x33, 0x33, 0x33, 0x33};
	Brimlock::descramblePakDirectory(block, 4, 0x5A);
	// With seed 0x5A over four 0x33 bytes, the output alternates 0x5A ^ 0x33 and 0x5A. The
	// assertions at indices 0 to 3 pin down that pattern.
	EXPECT_EQ(block[0], 0x5A ^ 0x33);
	EXPECT_EQ(block[1], 0x5A);
	EXPECT_EQ(block[2], 0x5A ^ 0x33);
	EXPECT_EQ(block[3], 0x5A);
}

TEST(BrimlockKroArchive, DirectoriesResolvePakNames) {
	KroArchive archive;
	Bytes file = buildScrambledDirectory({{"SOUNDTST", 5}, {"E_SPEECH", 9}, {"ETQELTXT", 12}}, Brimlock::kPakDirectorySeed);
	std::unique_ptr<Common::MemoryReadStream> stream(streamOf(file));
	// The last argument true turns descrambling on. The second loadDirectory call adds rows from a
	// table ended by a null name.
	archive.loadDirectory(*stream, "E_KLANG.BIN", 0, true);
	const Brimlock::_PakDirectoryEntry more[] = {{"SOUNDTST", 99}, {"X", 1}, {nullptr, 0}};
	archive.loadDirectory(more);
	EXPECT_EQ(archive.getPakBaseIndex("SOUNDTST"), 5u); // the earlier row wins
	EXPECT_EQ(archive.getPakBaseIndex("ETQELTXT"), 12u);
	EXPECT_EQ(archive.getPakBaseIndex("X"), 1u);
	// Lookup is case-sensitive and needs a whole name, so a lower-case query and a prefix query
	// are both fatal.
	expectFatal([&] { archive.getPakBaseIndex("soundtst"); }, "KroArchive::getPakBaseIndex() PakName soundtst not found");
	expectFatal([&] { archive.getPakBaseIndex("SOUND"); }, "PakName SOUND not found");

	// The seed is found from the block whatever it is; a block of another length falls back to the default.
	for (int seed : {0x00, 0x3C, 0xA5, 0xFF}) {
		KroArchive scrambled;
		std::unique_ptr<Common::MemoryReadStream> s(streamOf(buildScrambledDirectory({{"SM02", 7}, {"E_SPEECH", 9}}, (uint8_t)seed)));
		scrambled.loadDirectory(*s, "E_KLANG.BIN", 0, true);
		EXPECT_EQ(scrambled.getPakBaseIndex("E_SPEECH"), 9u) << seed;
	}
	Bytes padded = buildDirectoryRows({{"AB", 3}});
	padded.push_back(0);
	// One trailing zero byte is enough for findPakDirectorySeed to return the default it was
	// given, here 0x11.
	EXPECT_EQ(Brimlock::findPakDirectorySeed(padded.data(), (uint32)padded.size(), 0x11), 0x11);

	// A plain directory reads from the file start.
	KroArchive plain;
	std::unique_ptr<Common::MemoryReadStream> rows(streamOf(buildDirectoryRows({{"AB", 3}})));
	plain.loadDirectory(*rows, "plain", 0, false);
	EXPECT_EQ(plain.getPakBaseIndex("AB"), 3u);
}

TEST(BrimlockKroArchive, ShortDirectoriesAreFatal) {
	Bytes lengthPastEnd = buildScrambledDirectory({{"A", 1}}, Brimlock::kPakDirectorySeed);
	// Raising the first byte makes the directory claim more bytes than the file holds.
	lengthPastEnd[0] += 1;
	Bytes rowsPastBlock = buildDirectoryRows({{"A", 1}});
	rowsPastBlock[0] = 3;
	// Both damaged directories must give the same message, one on the scrambled path and one on
	// the plain path.
	for (const auto &c : {std::make_pair(lengthPastEnd, true), std::make_pair(rowsPastBlock, false)}) {
		KroArchive archive;
		std::unique_ptr<Common::MemoryReadStream> stream(streamOf(c.first));
		expectFatal([&] { archive.loadDirectory(*stream, "D.BIN", 0, c.second); }, "PakDirectory::load() D.BIN is shorter");
	}
}

// ---- the loader and the cache ----

namespace {

/** A loader over three in-memory archives that counts its reads. */
class CountingLoader : public Brimlock::ResourceLoader {
public:
	// Entry 0 of the graphics archive is a deflated 768-byte palette of 7s and entry 1 is the text
	// "dummy". After these come 110 three-byte entries, each filled with its own index.
	CountingLoader() {
		Bytes palette(768, 7);
		std::vector<KroEntry> entries = {{palette, true}, {bytesOf("dummy"), false}};
		for (int i = 0; i < 110; i++)
			entries.push_back({Bytes(3, (uint8_t)i), false});
		graphics.open(streamOf(buildKro(entries)), "KSVGA.KRO");
		Brimlock::BrimlockResourceLoader::setupGraphicsArchive(graphics);
		language.open(streamOf(buildKro({{buildText({{"HELLO", true, 4, {{"hi"}}}}, "XSPEECH"), false}})),
		              "E_KLANG.KRO");
		std::unique_ptr<Common::MemoryReadStream> dir(
		    streamOf(buildScrambledDirectory({{"ETQELTXT", 0}}, Brimlock::kPakDirectorySeed)));
		// The language archive gets a scrambled directory mapping ETQELTXT to entry 0. This is the
		// text that type 3 loads below.
		language.loadDirectory(*dir, "E_KLANG.BIN", 0, true);
		Brimlock::BrimlockResourceLoader::setupLanguageTypes(language);
	}

	// Picks the graphics archive when it knows the type, otherwise the language archive, and fails
	// if neither knows it. The entry index is the pak's base index plus pakSlot. Every call is
	// counted, so tests can tell a cache hit from a read.
	byte *load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) override {
		reads++;
		KroArchive &archive = graphics.hasResourceType(type) ? graphics : language;
		if (!archive.hasResourceType(type))
			error("BrimlockResourceLoader::getArchiveForType() Unknown resource type %d", type);
		const uint index = archive.getPakBaseIndex(pakName) + pakSlot;
		size = archive.getSize(index);
		return archive.load(index);
	}

	KroArchive graphics;
	KroArchive language;
	int reads = 0;
};

} // namespace

TEST(BrimlockResourceCache, SlotsAreSharedCountedAndPurged) {
	CountingLoader loader;
	Brimlock::ResourceManager cache(&loader);
	using Brimlock::PaletteResource;
	using Brimlock::PictureResource;

	// The same name, slot and type share slot 0 and raise its count instead of reading again.
	const int16 a = cache.load<PaletteResource>("SA02", 0, 6);
	const int16 b = cache.load<PaletteResource>("SA02", 0, 6);
	EXPECT_EQ(a, 0);
	EXPECT_EQ(a, b);
	EXPECT_EQ(cache.getRefCount(a), 2);
	EXPECT_EQ(loader.reads, 1);
	EXPECT_EQ(cache.get<PaletteResource>(a)->_palette[767], 7);

	// Another type, or another class of the same entry, takes its own slot.
	EXPECT_EQ(cache.load<PaletteResource>("SA02", 0, 1), 1);
	EXPECT_EQ(cache.load<PictureResource>("SA02", 0, 6), 2);
	// Fetching a slot as a class other than the one it was loaded as is fatal.
	EXPECT_THROW(cache.get<PictureResource>(a), Common::FatalError);

	// Three unloads against a count of 2 leave the count at 0, not below it. The slot stays
	// loaded.
	cache.unload(a);
	cache.unload(a);
	cache.unload(a);
	EXPECT_EQ(cache.getRefCount(a), 0);
	EXPECT_TRUE(cache.isLoaded(a));
	EXPECT_EQ(cache.load<PaletteResource>("SA02", 0, 6), a); // still cached, not read again
	// The three reads are slot a plus one each for slots 1 and 2. Reloading a at zero references
	// is served from the cache.
	EXPECT_EQ(loader.reads, 3);
	cache.unload(a);

	// purge(false) frees only unreferenced slots: here only a, since slots 1 and 2 still hold
	// references. That leaves 98 of the 100 slots free. purge(true) frees every slot.
	cache.purge(false);
	EXPECT_FALSE(cache.isLoaded(a));
	EXPECT_TRUE(cache.isLoaded(1));
	EXPECT_EQ(cache.getFreeCount(), 98);
	cache.purge(true);
	EXPECT_EQ(cache.getFreeCount(), 100);
}

TEST(BrimlockResourceCache, FullCachePurgesUnreferencedThenFails) {
	CountingLoader loader;
	Brimlock::ResourceManager cache(&loader);
	using Brimlock::PaletteResource;
	// Slots 2 to 101 of the pak are distinct entries, and they fill all 100 cache slots in order.
	for (int16 i = 0; i < 100; i++)
		ASSERT_EQ(cache.load<PaletteResource>("SA02", (int16)(2 + i), 6), i);
	EXPECT_EQ(cache.getFreeCount(), 0);
	cache.unload(20);
	cache.unload(10);
	// The next new resource purges both unreferenced slots and takes the lowest.
	EXPECT_EQ(cache.load<PaletteResource>("SA02", 102, 6), 10);
	EXPECT_FALSE(cache.isLoaded(20));
	EXPECT_EQ(cache.load<PaletteResource>("SA02", 103, 6), 20);
	// With every slot referenced, nothing can be purged and adding is fatal.
	expectFatal([&] { cache.load<PaletteResource>("SA02", 104, 6); }, "ResourceManager::add() No free slots found");
}

TEST(BrimlockResourceCache, FatalRequests) {
	CountingLoader loader;
	Brimlock::ResourceManager cache(&loader);
	using Brimlock::PaletteResource;
	// Entry 1 holds the text dummy, which the cache rejects.
	expectFatal([&] { cache.load<PaletteResource>("SA02", 1, 6); },
	            "ResourceManager::load() SA02 slot 1 is an unused 'dummy' placeholder in the game data");
	expectFatal([&] { cache.load<PaletteResource>("SA02", 0, 5); },
	            "BrimlockResourceLoader::getArchiveForType() Unknown resource type 5");
	// Valid slot indices run from 0 to 99.
	expectFatal([&] { cache.unload(-1); }, "Invalid slotIndex -1");
	expectFatal([&] { cache.unload(100); }, "Invalid slotIndex 100");
}

TEST(BrimlockResourceCache, TextsComeFromTheLanguageArchive) {
	CountingLoader loader;
	Brimlock::ResourceManager cache(&loader);
	// Type 3 is routed to the language archive through CountingLoader::load.
	const int16 slot = cache.load<Brimlock::TextResource>("ETQELTXT", 0, 3);
	const Brimlock::TextResource *text = cache.get<Brimlock::TextResource>(slot);
	EXPECT_EQ(text->_soundPakName, "XSPEECH");
	EXPECT_EQ(text->getText("HELLO")._speechPakSlot, 4);
}
