/*
 * Checks the lowest layer of resource reading. Little-endian readers yield zero rather than part
 * of a value near the end of the data. ResourceChunkTable loads a header of offsets followed by
 * sizes, ChunkArchive reads chunks from files in a test GameFolder, and there is a one-shot chunk
 * stream and the RESOURCE.000 header. Archive files are written by builders, then opened and read;
 * every read that does not fit must fail with a warning and leave its destination untouched.
 * Header sizes follow from 4-byte words: n entries need 8 x n bytes, so 40 entries take 320.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "velmora_fixtures.h"
#include "support/warning_capture.h"

#include <memory>

using namespace VelmoraFixtures;
using Velmora::ChunkArchive;
using Velmora::Resource000ChunkTables;
using Velmora::ResourceChunkTable;

namespace {

// Wraps the test bytes for the loaders. The stream reads from bytes in place, so the vector must
// outlive it.
Common::MemoryReadStream memoryStream(const Bytes &bytes) {
	return Common::MemoryReadStream(bytes.data(), (uint32)bytes.size());
}

// --- Little-endian readers ---

struct LeReadCase {
	const char *name;
	Bytes data;
	uint32 offset;
	uint16 u16;
	int16 s16;
	uint32 u32;
};

class LittleEndianReaders : public testing::TestWithParam<LeReadCase> {};

// A value is read whole or not at all. Two bytes left give a 16-bit value but a 32-bit zero, and
// offsets near 2^32 must not wrap into the array.
TEST_P(LittleEndianReaders, ReadOrGiveZeroPastTheEnd) {
	const LeReadCase &c = GetParam();
	Common::Array<byte> data = toArray(c.data);
	EXPECT_EQ(Velmora::readUint16LE(data, c.offset), c.u16);
	EXPECT_EQ(Velmora::readSint16LE(data, c.offset), c.s16);
	EXPECT_EQ(Velmora::readUint32LE(data, c.offset), c.u32);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LittleEndianReaders,
    testing::Values(LeReadCase{"Start", {0x34, 0x12, 0x78, 0x56}, 0, 0x1234, 0x1234, 0x56781234},
                    LeReadCase{"SignedValue", {0xFE, 0xFF, 0xFF, 0xFF}, 0, 0xFFFE, -2, 0xFFFFFFFE},
                    LeReadCase{"TwoBytesLeft", {0, 0, 0xCD, 0xAB}, 2, 0xABCD, (int16)0xABCD, 0},
                    LeReadCase{"LastByte", {1, 2, 3}, 2, 0, 0, 0},
                    LeReadCase{"Empty", {}, 0, 0, 0, 0},
                    LeReadCase{"OffsetAtEnd", {1, 2, 3, 4}, 4, 0, 0, 0},
                    // An offset near 2^32 must not wrap round into the array.
                    LeReadCase{"WrappingOffset", {1, 2, 3, 4}, 0xFFFFFFFFu, 0, 0, 0},
                    LeReadCase{"WrappingOffset32", {1, 2, 3, 4}, 0xFFFFFFFDu, 0, 0, 0}),
    [](const testing::TestParamInfo<LeReadCase> &info) { return std::string(info.param.name); });

// --- ResourceChunkTable ---

struct TableLoadCase {
	const char *name;
	uint32 entryCount;
	int32 sizeDelta;  // stream bytes relative to 8 x entryCount
	bool loads;
};

class ChunkTableLoad : public testing::TestWithParam<TableLoadCase> {};

TEST_P(ChunkTableLoad, ChecksCountAndStreamSize) {
	const TableLoadCase &c = GetParam();
	// The base data is long enough for 51 entries plus one spare word. Each case then cuts it to 8
	// x entryCount + sizeDelta bytes.
	Bytes bytes = sequence(8 * 51 + 8, 1);
	bytes.resize((size_t)((int64)8 * c.entryCount + c.sizeDelta));
	Common::MemoryReadStream stream = memoryStream(bytes);
	ResourceChunkTable table;
	table.offsets[49] = 77;  // a load clears what was there before
	EXPECT_EQ(table.load(stream, c.entryCount), c.loads);
	EXPECT_EQ(table.count, c.loads ? c.entryCount : 0u);
	// Only a 50-entry load reaches entry 49, whose offset is the word at byte 196. A 40-entry load
	// clears that entry to 0, and so does any failed load.
	EXPECT_EQ(table.offsets[49], c.loads && c.entryCount == 50 ? Velmora::readUint32LE(toArray(bytes), 4 * 49) : 0u);
}

// Zero entries and more than 50 are refused, and so is a stream one byte short of 8 x count.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkTableLoad,
                         testing::Values(TableLoadCase{"Zero", 0, 8, false}, TableLoadCase{"Fifty", 50, 0, true},
                                         TableLoadCase{"FiftyOne", 51, 0, false},
                                         TableLoadCase{"OneByteShort", 40, -1, false},
                                         TableLoadCase{"Forty", 40, 0, true}),
                         [](const testing::TestParamInfo<TableLoadCase> &info) { return std::string(info.param.name); });

} // namespace

// Three chunks sit in a four-entry table. Data starts after the 32-byte header, so chunk 0 is at
// 32; chunk 1 is empty, which puts chunk 2 at 35.
TEST(ChunkTable, ReadsOffsetsThenSizesAndClearsTheRest) {
	Bytes bytes = buildChunkArchive({sequence(3), {}, sequence(5)}, 4);
	Common::MemoryReadStream stream = memoryStream(bytes);
	ResourceChunkTable table;
	ASSERT_TRUE(table.load(stream, 4));
	EXPECT_EQ(table.count, 4u);
	EXPECT_EQ(table.offsets[0], 32u);
	EXPECT_EQ(table.sizes[0], 3u);
	EXPECT_EQ(table.offsets[2], 35u);
	EXPECT_EQ(table.sizes[2], 5u);
	EXPECT_EQ(table.offsets[4], 0u);
	EXPECT_TRUE(table.isValidChunk(0));
	EXPECT_FALSE(table.isValidChunk(1));  // size 0: absent even with an offset
	EXPECT_FALSE(table.isValidChunk(3));
	EXPECT_FALSE(table.isValidChunk(4));  // past count
	// A chunk fits when offset + size reaches no further than the end of the file, exact to the
	// byte.
	EXPECT_TRUE(table.isChunkInFile(2, (int64)bytes.size()));
	EXPECT_FALSE(table.isChunkInFile(2, (int64)bytes.size() - 1));
}

// --- ChunkArchive over files ---

class ChunkArchiveFile : public testing::Test {
protected:
	GameFolder folder;
	TestSupport::WarningCapture warnings;
	ChunkArchive archive;

	// Writes the bytes as RESOURCE.I00 and opens the file with 40 entries unless told otherwise.
	void openWith(const Bytes &bytes, uint32 entries = 40) {
		folder.write("RESOURCE.I00", bytes);
		ASSERT_TRUE(archive.open("RESOURCE.I00", entries));
	}
};

TEST_F(ChunkArchiveFile, OpenFailuresLeaveTheArchiveClosed) {
	EXPECT_FALSE(archive.open("MISSING.I00", 40));
	EXPECT_FALSE(archive.isOpen);
	EXPECT_EQ(archive.pathText(), "MISSING.I00");  // a missing file keeps the path for messages

	// 319 bytes is one short of the 40-entry header. This failure also clears the path and the
	// table.
	folder.write("SHORT.I00", filled(8 * 40 - 1, 0));
	EXPECT_FALSE(archive.open("SHORT.I00", 40));
	EXPECT_FALSE(archive.isOpen);
	EXPECT_EQ(archive.pathText(), "");
	EXPECT_EQ(archive.table.count, 0u);

	folder.write("GOOD.I00", buildChunkArchive({sequence(4)}));
	// Entry counts of 0 and 51 fail even on a good file.
	for (uint32 entries : {0u, 51u}) {
		EXPECT_FALSE(archive.open("GOOD.I00", entries)) << entries;
		EXPECT_FALSE(archive.isOpen);
	}
	EXPECT_TRUE(archive.open("GOOD.I00", 40));
	EXPECT_TRUE(archive.isOpen);
	EXPECT_EQ(archive.chunkSize(0), 4u);
	archive.close();
	EXPECT_FALSE(archive.isOpen);
	// Once the archive is closed, every chunk reports size 0.
	EXPECT_EQ(archive.chunkSize(0), 0u);
}

// totalChunkSize sums only the chunks that lie in the file and clips the last index to the table.
// The range 3..100 covers chunks 3 to 39; their sizes 4 to 40 add up to 814, and removing 11 for
// chunk 10 gives 803.
TEST_F(ChunkArchiveFile, TotalChunkSizeClipsAndCountsOnlyChunksInTheFile) {
	std::vector<Bytes> chunks;
	for (uint32 i = 0; i < 40; ++i)
		chunks.push_back(filled(i + 1, (byte)i));
	ChunkArchiveBuilder builder;
	for (uint32 i = 0; i < 40; ++i)
		builder.chunk(i, chunks[i]);
	// Chunk 10 claims far more than the file holds; it must not size an arena.
	builder.rawEntry(10, builder.offsetOf(10), 0x7FFFFFF0u);
	openWith(builder.build());

	uint32 sum3to39 = 0;
	for (uint32 i = 3; i < 40; ++i)
		sum3to39 += i == 10 ? 0 : i + 1;
	EXPECT_EQ(archive.totalChunkSize(3, 100), sum3to39);
	// A reversed range and a start past the last entry both give 0.
	EXPECT_EQ(archive.totalChunkSize(5, 4), 0u);
	EXPECT_EQ(archive.totalChunkSize(40, 45), 0u);
	EXPECT_EQ(archive.chunkSize(10), 0x7FFFFFF0u);  // the table itself is reported as stored
}

TEST_F(ChunkArchiveFile, WideSumOfOverlappingChunksDoesNotWrap) {
	ChunkArchiveBuilder builder;
	// An empty builder gives just the table, which is then padded to a 400-byte file.
	Bytes bytes = builder.build();
	bytes.resize(400);
	// Every chunk covers the whole file: the sum is 40 x 400 and must be exact.
	for (uint32 i = 0; i < 40; ++i)
		builder.rawEntry(i, 0, 400);
	Bytes table = builder.build();
	// Only the 320 table bytes are copied, so the file stays 400 bytes long and every entry still
	// fits inside it.
	std::copy(table.begin(), table.begin() + 320, bytes.begin());
	openWith(bytes);
	// 40 x 400 = 16000: each entry is counted even though all of them overlap.
	EXPECT_EQ(archive.totalChunkSize(0, 39), 40u * 400u);
}

// Entries 1 and 2 have nonzero sizes inside the count, so they are listed, but their bytes lie
// outside the file. For entry 2, 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits.
TEST_F(ChunkArchiveFile, ChunkPastTheEndIsListedButUnreadable) {
	ChunkArchiveBuilder builder;
	builder.chunk(0, sequence(8)).chunk(1, sequence(8));
	builder.rawEntry(1, builder.offsetOf(1), 9);             // one byte past the end
	builder.rawEntry(2, 0xFFFFFFF0u, 0x20);                  // offset + size wraps in 32 bits
	openWith(builder.build());

	Common::Array<byte> dest(16);
	for (uint32 chunk : {1u, 2u}) {
		EXPECT_TRUE(archive.table.isValidChunk(chunk));
		warnings.clear();
		// Each reader refuses these chunks and leaves dest at its 16 bytes.
		EXPECT_FALSE(archive.readVariableChunk(chunk, dest));
		EXPECT_TRUE(warnings.has(Common::String::format("Failed to open RESOURCE.I00 chunk %u", chunk).c_str()));
		EXPECT_FALSE(archive.readChunkTo(chunk, dest, 0));
		byte raw[64];
		EXPECT_FALSE(archive.readChunkBytes(chunk, raw, sizeof(raw)));
	}
	EXPECT_EQ(dest.size(), 16u);
	// The one-shot stream refuses the same chunk.
	EXPECT_EQ(std::unique_ptr<Common::SeekableReadStream>(Velmora::createResourceChunkReadStream("RESOURCE.I00", 1)),
	          nullptr);
}

// The destination is resized to the chunk's 10 bytes whatever it held before. Chunk 1 is an empty
// entry and fails with a warning.
TEST_F(ChunkArchiveFile, VariableChunkTakesTheChunksLength) {
	openWith(buildChunkArchive({sequence(10, 5)}));
	Common::Array<byte> dest(100, 0xEE);
	ASSERT_TRUE(archive.readVariableChunk(0, dest));
	EXPECT_EQ(dest, toArray(sequence(10, 5)));
	EXPECT_FALSE(archive.readVariableChunk(1, dest));
	EXPECT_TRUE(warnings.has("Failed to open RESOURCE.I00 chunk 1"));
}

struct FixedCase {
	const char *name;
	uint32 limit;
	bool loads;
};

class FixedChunk : public ChunkArchiveFile, public testing::WithParamInterface<FixedCase> {};

// A load needs chunk size <= limit <= destination size. On success the chunk is copied and bytes
// 100 to 199 read as zero; on failure byte 0 keeps its 0xEE.
TEST_P(FixedChunk, LimitMustCoverTheChunkAndFitTheDestination) {
	const FixedCase &c = GetParam();
	openWith(buildChunkArchive({sequence(100, 1)}));
	Common::Array<byte> dest(200, 0xEE);
	EXPECT_EQ(archive.readFixedChunk(0, dest, c.limit, "palette"), c.loads);
	if (c.loads) {
		EXPECT_EQ(Common::Array<byte>(dest.data(), 100), toArray(sequence(100, 1)));
		EXPECT_EQ(Common::Array<byte>(dest.data() + 100, 100), Common::Array<byte>(100, 0));
	} else {
		EXPECT_TRUE(warnings.has("RESOURCE.I00 chunk 0 does not fit its fixed palette destination"));
		EXPECT_EQ(dest[0], 0xEE);
	}
}

// Limits of 99 and 201 fall just outside each bound.
INSTANTIATE_TEST_SUITE_P(Cases, FixedChunk,
                         testing::Values(FixedCase{"Roomy", 150, true}, FixedCase{"Exact", 100, true},
                                         FixedCase{"WholeDestination", 200, true},
                                         FixedCase{"BelowChunk", 99, false}, FixedCase{"PastDestination", 201, false}),
                         [](const testing::TestParamInfo<FixedCase> &info) { return std::string(info.param.name); });

// The 8 x 4 surface takes 32 bytes row by row. The 20-byte chunk fills rows 0 and 1 and four
// pixels of row 2, so (3, 2) holds the 20th byte and (4, 2) is zero. A limit of 33 exceeds the
// surface.
TEST_F(ChunkArchiveFile, FixedChunkIntoASurfaceUsesItsPixels) {
	openWith(buildChunkArchive({sequence(20, 1)}));
	Graphics::ManagedSurface surface(8, 4);
	surface.clear(0xEE);
	ASSERT_TRUE(archive.readFixedChunk(0, surface, 32, "picture"));
	EXPECT_EQ(surface.getPixel(0, 0), 1u);
	EXPECT_EQ(surface.getPixel(3, 2), 20u);
	EXPECT_EQ(surface.getPixel(4, 2), 0u);
	EXPECT_FALSE(archive.readFixedChunk(0, surface, 33, "picture"));
}

// Offset 6 leaves exactly four bytes for the four-byte chunk. Offsets 7, 10 and 0xFFFFFFFF do not
// fit, the last must not wrap, and each failure leaves dest unchanged.
TEST_F(ChunkArchiveFile, ChunkToAnOffsetNeverResizes) {
	openWith(buildChunkArchive({sequence(4, 1)}));
	Common::Array<byte> dest(10, 0xEE);
	ASSERT_TRUE(archive.readChunkTo(0, dest, 6));
	EXPECT_EQ(dest[5], 0xEE);
	EXPECT_EQ(dest[6], 1);
	EXPECT_EQ(dest[9], 4);
	for (uint32 offset : {7u, 10u, 0xFFFFFFFFu}) {
		warnings.clear();
		Common::Array<byte> before = dest;
		EXPECT_FALSE(archive.readChunkTo(0, dest, offset));
		EXPECT_TRUE(warnings.has("RESOURCE.I00 chunk 0 does not fit destination buffer")) << offset;
		EXPECT_EQ(dest, before);
	}
}

TEST_F(ChunkArchiveFile, OneShotChunkStream) {
	folder.write("RESOURCE.I01", buildChunkArchive({sequence(3), sequence(6, 9)}));
	folder.write("TINY.I01", filled(319, 0));
	folder.write("RESOURCE.I50", buildChunkArchive({sequence(3)}, 50));

	// The stream covers just chunk 1, six bytes starting at value 9.
	std::unique_ptr<Common::SeekableReadStream> stream(Velmora::createResourceChunkReadStream("RESOURCE.I01", 1));
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(stream->size(), 6);
	byte buffer[8] = {};
	EXPECT_EQ(stream->read(buffer, 8), 6u);
	EXPECT_EQ(buffer[0], 9);
	EXPECT_EQ(buffer[5], 14);

	// The open assumes a 40-entry table. Entry 40 is past it, entry 2 is empty and a 319-byte file
	// is shorter than the header, so each of them gives null, as does a missing file.
	EXPECT_EQ(std::unique_ptr<Common::SeekableReadStream>(Velmora::createResourceChunkReadStream("RESOURCE.I01", 40)),
	          nullptr);
	EXPECT_EQ(std::unique_ptr<Common::SeekableReadStream>(Velmora::createResourceChunkReadStream("RESOURCE.I01", 2)),
	          nullptr);
	EXPECT_EQ(std::unique_ptr<Common::SeekableReadStream>(Velmora::createResourceChunkReadStream("TINY.I01", 0)),
	          nullptr);
	EXPECT_EQ(std::unique_ptr<Common::SeekableReadStream>(Velmora::createResourceChunkReadStream("NONE.I01", 0)),
	          nullptr);
}

// --- RESOURCE.000 header ---

TEST(Resource000Header, WholeTablesNeedMoreThan800Bytes) {
	// RESOURCE.000 holds 100 offsets and 100 sizes in its first 800 bytes. Entry 0's data is at
	// 801, and entry 99 follows it at 805, after its 4 bytes.
	Resource000Builder builder;
	builder.leadingByte(0xAA).entry(0, sequence(4)).entry(99, sequence(2));
	Bytes bytes = builder.build();

	Common::MemoryReadStream stream = memoryStream(bytes);
	Resource000ChunkTables tables;
	ASSERT_TRUE(tables.load(stream));
	EXPECT_EQ(tables.offsets[0], 801u);
	EXPECT_EQ(tables.sizes[0], 4u);
	EXPECT_EQ(tables.offsets[99], 805u);
	EXPECT_EQ(tables.sizes[99], 2u);
	EXPECT_TRUE(tables.isEntryInFile(99, (int64)bytes.size()));
	EXPECT_FALSE(tables.isEntryInFile(99, (int64)bytes.size() - 1));
	// Entry 100 lies past the 100-entry tables.
	EXPECT_FALSE(tables.isEntryInFile(100, (int64)bytes.size()));

	Common::Array<byte> offsets, sizes;
	Common::MemoryReadStream raw = memoryStream(bytes);
	// The raw form hands back the two 400-byte word tables unparsed.
	ASSERT_TRUE(Resource000ChunkTables::readRawTables(raw, offsets, sizes));
	EXPECT_EQ(offsets.size(), 400u);
	EXPECT_EQ(Velmora::readUint32LE(offsets, 4 * 99), 805u);
	EXPECT_EQ(Velmora::readUint32LE(sizes, 0), 4u);

	// Exactly 800 bytes is not enough: the load fails and clears the tables.
	Bytes header(bytes.begin(), bytes.begin() + 800);
	Common::MemoryReadStream shortStream = memoryStream(header);
	EXPECT_FALSE(tables.load(shortStream));
	EXPECT_EQ(tables.offsets[0], 0u);
	Common::MemoryReadStream shortRaw = memoryStream(header);
	EXPECT_FALSE(Resource000ChunkTables::readRawTables(shortRaw, offsets, sizes));
}

TEST(Resource000Header, SingleEntryNeedsOnlyItsTwoWords) {
	// Entry 20's words sit at bytes 80 and 480. A file of 485 bytes reads it but one of 484 does
	// not, so the read needs one byte past the size word. Entry 100 lies beyond the tables.
	Bytes bytes = Resource000Builder().entry(3, sequence(7)).rawEntry(20, 1234, 56).build();
	struct Case {
		uint32 entry;
		size_t fileSize;
		bool reads;
	} cases[] = {
	    {3, bytes.size(), true}, {20, 4 * 20 + 405, true}, {20, 4 * 20 + 404, false}, {100, bytes.size(), false}};
	for (const Case &c : cases) {
		Bytes cut(bytes.begin(), bytes.begin() + c.fileSize);
		Common::MemoryReadStream stream = memoryStream(cut);
		uint32 offset = 1, size = 1;
		EXPECT_EQ(Resource000ChunkTables::readEntry(stream, c.entry, offset, size), c.reads) << c.entry;
		if (c.reads && c.entry == 20) {
			EXPECT_EQ(offset, 1234u);
			EXPECT_EQ(size, 56u);
		}
		if (c.reads && c.entry == 3) {
			EXPECT_EQ(size, 7u);
		}
	}
}
