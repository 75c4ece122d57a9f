/*
 * Checks SceneResources against small archives that ChunkArchiveBuilder writes into a GameFolder,
 * with warnings captured as text. A chunk table must be loaded before anything else. Validation
 * then reports missing chunks. allocateArena sizes and clears the arena, which loadArenaChunk
 * fills back to back with one slot per chunk, and aliases can later overwrite slots. Fixed,
 * variable and offset loads copy a chunk straight into a caller's buffer, and the last test feeds
 * a table with impossible sizes and offsets.
 */
#include <gtest/gtest.h>

#include "graphics/managed_surface.h"

#include "indexed_buffer.h"
#include "resource_arena.h"
#include "velmora_fixtures.h"
#include "support/warning_capture.h"

using namespace VelmoraFixtures;
using Velmora::SceneResources;

namespace {

const char *const kArchive = "RESOURCE.A10";
const char *const kLabel = "Scene 1010";

class SceneResourcesTest : public testing::Test {
protected:
	GameFolder folder;
	TestSupport::WarningCapture warnings;
	SceneResources resources;

	/** Chunk c (for c in 2..5) is c + 3 bytes of value c; chunk 7 a 9-byte branch; chunks 0 and 1 picture and palette. */
	void SetUp() override {
		ChunkArchiveBuilder builder;
		builder.chunk(0, sequence(40, 1)).chunk(1, sequence(12, 100)).chunk(7, filled(9, 0x77));
		for (uint32 c = 2; c <= 5; ++c)
			builder.chunk(c, filled(c + 3, (byte)c));
		folder.write(kArchive, builder.build());
		ASSERT_TRUE(resources.loadChunkTable(kArchive));
	}

	void loadArena() {
		// The arena is 26 bytes, exactly chunks 2 to 5.
		resources.allocateArena(resources.totalChunkSize(2, 5));
		for (uint32 c = 2; c <= 5; ++c)
			ASSERT_TRUE(resources.loadArenaChunk(kLabel, c));
	}
};

TEST_F(SceneResourcesTest, FailedTableLoadEmptiesTheTable) {
	// A failed load keeps nothing of the previous table: chunk 0, valid before, is reported
	// missing after.
	EXPECT_TRUE(resources.validateChunk(kArchive, kLabel, 0));
	EXPECT_FALSE(resources.loadChunkTable("RESOURCE.Z99"));
	EXPECT_TRUE(warnings.has("Failed to read RESOURCE.Z99 header"));
	EXPECT_EQ(resources.chunkTable.count, 0u);
	EXPECT_FALSE(resources.validateChunk(kArchive, kLabel, 0));
	EXPECT_TRUE(warnings.has("RESOURCE.A10 is missing Scene 1010 chunk 0"));
}

TEST_F(SceneResourcesTest, Validation) {
	struct Case {
		const char *what;
		bool result;
		const char *warning;
	};
	// Each call runs here, in order, so its warning exists before the loop checks it.
	// validateRequiredChunks takes a count and then a chunk tried in place of chunk 0. Seven
	// chunks from 7 check 7 and then 1 to 6, failing on 6. Range 4..8 fails on the absent 6, and
	// range 5..4 is empty and passes.
	const Case cases[] = {
	    {"range 5..4", resources.validateChunkRange(kArchive, kLabel, 5, 4), nullptr},
	    {"range 0..5", resources.validateChunkRange(kArchive, kLabel, 0, 5), nullptr},
	    {"range 4..8", resources.validateChunkRange(kArchive, kLabel, 4, 8), "RESOURCE.A10 is missing Scene 1010 chunk 6"},
	    {"required 0", resources.validateRequiredChunks(kArchive, kLabel, 0, 30), nullptr},
	    // Chunk 7 stands in for chunk 0, then 1 and 2 are tested.
	    {"required 3 from 7", resources.validateRequiredChunks(kArchive, kLabel, 3, 7), nullptr},
	    {"required 7 from 7", resources.validateRequiredChunks(kArchive, kLabel, 7, 7),
	     "RESOURCE.A10 is missing required Scene 1010 chunk 6"},
	    {"required 1 from 8", resources.validateRequiredChunks(kArchive, kLabel, 1, 8),
	     "RESOURCE.A10 is missing required Scene 1010 chunk 8"},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.result, c.warning == nullptr) << c.what;
		if (c.warning) {
			EXPECT_TRUE(warnings.has(c.warning)) << c.what;
		}
	}
	// One warning for each failing case and none from the passing ones.
	EXPECT_EQ(warnings.warnings().size(), 3u);
}

TEST_F(SceneResourcesTest, ArenaPacksChunksBackToBackInSlots) {
	loadArena();
	EXPECT_EQ(resources.arena.size(), 5u + 6 + 7 + 8);
	EXPECT_EQ(resources.arenaFill, resources.arena.size());
	uint32 expected = 0;
	// Slots 2 to 5 start at 0, 5, 11 and 18, and each begins with its chunk's value.
	for (uint32 c = 2; c <= 5; ++c) {
		EXPECT_EQ(resources.slotOffsets[c], expected) << c;
		EXPECT_EQ(resources.slotSize(c), c + 3) << c;
		EXPECT_EQ(resources.arena[expected], c);
		expected += c + 3;
	}

	warnings.clear();
	// The arena is full, so the 9-byte chunk 7 is refused without moving the fill or giving slot 7
	// a size.
	EXPECT_FALSE(resources.loadArenaChunk(kLabel, 7));
	EXPECT_TRUE(warnings.has("RESOURCE.A10 chunk 7 does not fit the Scene 1010 resource arena"));
	EXPECT_EQ(resources.arenaFill, resources.arena.size());
	EXPECT_EQ(resources.slotSize(7), 0u);

	EXPECT_FALSE(resources.loadArenaChunk(kLabel, 3, 40));
	EXPECT_TRUE(warnings.has("RESOURCE.A10 chunk 3 cannot be loaded into invalid Scene 1010 local slot 40"));
	EXPECT_FALSE(resources.loadArenaChunk(kLabel, 6));
	EXPECT_TRUE(warnings.has("Failed to open RESOURCE.A10 chunk 6"));

	// Reallocating drops every slot and the fill, and the new arena is all zero bytes.
	resources.allocateArena(4);
	EXPECT_EQ(resources.arenaFill, 0u);
	EXPECT_EQ(resources.slotOffsets[5], 0u);
	EXPECT_EQ(resources.slotSize(5), 0u);
	EXPECT_EQ(resources.arena, Common::Array<byte>(4, 0));
}

TEST_F(SceneResourcesTest, BranchChunkOverwritesTheSourceSlotAndGrowsTheArena) {
	loadArena();
	uint32 offset5 = resources.slotOffsets[5];
	// The 9-byte branch over the 8-byte chunk 5 at the end grows the arena by one zero-initialised byte.
	ASSERT_TRUE(resources.loadArenaChunkAlias(kLabel, 7, 20, 5));
	// Slot 5 starts at 18, so the arena grows to 27 bytes, yet arenaFill stays 26, the end before
	// the alias.
	EXPECT_EQ(resources.arena.size(), offset5 + 9u);
	EXPECT_EQ(resources.slotOffsets[20], offset5);
	EXPECT_EQ(resources.slotSize(20), 9u);
	EXPECT_EQ(resources.arena[offset5 + 8], 0x77);
	EXPECT_EQ(resources.arenaFill, offset5 + 8u);

	// A source slot that never received a chunk means arena offset 0.
	ASSERT_TRUE(resources.loadArenaChunkAlias(kLabel, 7, 21, 30));
	EXPECT_EQ(resources.slotOffsets[21], 0u);
	// Chunk 7 now overwrites the start of chunk 2.
	EXPECT_EQ(resources.arena[0], 0x77);

	EXPECT_FALSE(resources.loadArenaChunkAlias(kLabel, 7, 40, 5));
	EXPECT_TRUE(warnings.has("RESOURCE.A10 chunk 7 cannot be aliased to invalid Scene 1010 slot 40/5"));
	EXPECT_FALSE(resources.loadArenaChunkAlias(kLabel, 6, 22, 5));
	EXPECT_TRUE(warnings.has("Failed to open RESOURCE.A10 branch chunk 6"));
}

TEST_F(SceneResourcesTest, FixedVariableAndOffsetLoads) {
	Common::Array<byte> palette(16);
	// Chunk 1 is 12 bytes, 100 to 111, and the larger destination keeps its bytes past them.
	ASSERT_TRUE(resources.loadFixedChunk(kLabel, 1, palette, 16));
	EXPECT_EQ(palette[11], 111);
	EXPECT_EQ(palette[12], 0);

	Velmora::IndexedSurfaceBuffer buffer;
	buffer.resize(1500);
	ASSERT_TRUE(resources.loadFixedChunk(kLabel, 0, buffer, 1500));
	EXPECT_EQ(*buffer[39], 40);
	// The requested size may exceed the chunk but not the destination, and 1501 bytes overruns
	// this 1500-byte buffer.
	EXPECT_FALSE(resources.loadFixedChunk(kLabel, 0, buffer, 1501));
	EXPECT_TRUE(warnings.has("RESOURCE.A10 chunk 0 does not fit its fixed Scene 1010 destination"));

	Graphics::ManagedSurface surface(8, 5);
	// An 8 x 5 surface takes all 40 bytes, so its last pixel is chunk 0's last byte.
	ASSERT_TRUE(resources.loadFixedChunk(kLabel, 0, surface, 40));
	EXPECT_EQ(surface.getPixel(7, 4), 40u);

	Common::Array<byte> variable(3);
	// The variable load resizes its destination to the chunk's 6 bytes.
	ASSERT_TRUE(resources.loadVariableChunk(3, variable));
	EXPECT_EQ(variable, Common::Array<byte>(6, 3));

	Common::Array<byte> target(10, 0xEE);
	// The chunk goes at offset 5 of the target. At offset 6 its 5 bytes would pass the end.
	ASSERT_TRUE(resources.loadChunkTo(kLabel, 2, target, 5));
	EXPECT_EQ(target, Common::Array<byte>({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 2, 2, 2, 2, 2}));
	EXPECT_FALSE(resources.loadChunkTo(kLabel, 2, target, 6));
}

// A crafted table cannot make the arena huge, and a chunk that cannot be read
// leaves its slot empty.
TEST(SceneResourcesDamaged, ArenaIsSizedFromReadableChunksOnly) {
	GameFolder folder;
	TestSupport::WarningCapture warnings;
	ChunkArchiveBuilder builder;
	builder.chunk(0, filled(10, 1)).chunk(1, filled(10, 2)).chunk(2, filled(10, 3));
	builder.rawEntry(1, builder.offsetOf(1), 0xFFFFFF00u);   // claims 4 GB
	builder.rawEntry(3, 0xFFFFFFF0u, 4);                     // offset + size wraps
	folder.write(kArchive, builder.build());

	SceneResources resources;
	ASSERT_TRUE(resources.loadChunkTable(kArchive));
	// Only chunks 0 and 2 are readable, 10 bytes each, so the 4 GB entry adds nothing.
	EXPECT_EQ(resources.totalChunkSize(0, 39), 20u);
	resources.allocateArena(resources.totalChunkSize(0, 39));
	for (uint32 c = 0; c <= 3; ++c)
		resources.loadArenaChunk(kLabel, c);
	EXPECT_EQ(resources.arenaFill, 20u);
	EXPECT_EQ(resources.slotSize(0), 10u);
	EXPECT_EQ(resources.slotSize(1), 0u);
	EXPECT_EQ(resources.slotSize(3), 0u);
	// Chunk 2 follows chunk 0 directly, and the unreadable chunks take no arena space.
	EXPECT_EQ(resources.slotOffsets[2], 10u);
	EXPECT_EQ(resources.slotSize(2), 10u);

	// The same slot made empty again by a later failing read.
	resources.allocateArena(40);
	ASSERT_TRUE(resources.loadArenaChunk(kLabel, 0, 5));
	ASSERT_TRUE(resources.loadArenaChunk(kLabel, 2, 6));
	EXPECT_EQ(resources.slotOffsets[6], 10u);
	// Chunk 3 fails after slot 6 held chunk 2. The slot goes back to offset 0 and size 0, while
	// the fill stays 20.
	EXPECT_FALSE(resources.loadArenaChunk(kLabel, 3, 6));
	EXPECT_EQ(resources.slotOffsets[6], 0u);
	EXPECT_EQ(resources.slotSize(6), 0u);
	EXPECT_EQ(resources.arenaFill, 20u);

	// A branch the file cannot hold never grows the arena.
	EXPECT_FALSE(resources.loadArenaChunkAlias(kLabel, 1, 7, 5));
	EXPECT_EQ(resources.arena.size(), 40u);
}

} // namespace
