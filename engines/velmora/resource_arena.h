#ifndef VELMORA_RESOURCE_ARENA_H
#define VELMORA_RESOURCE_ARENA_H

#include "common/array.h"
#include "common/types.h"

#include "chunk_archive.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class IndexedSurfaceBuffer;

/**
 * The resources of one scene of the first game: its 40-entry archive, a copy
 * of the archive's table for existence tests, and the resource arena, a
 * byte buffer into which a range of chunks is packed back to back. Local
 * slot s records where the chunk loaded for it begins, so layers, overlays,
 * strip sprites and clips address their data as (arena, slot offset).
 *
 * archiveName arguments name the file in messages ("RESOURCE.I00"); label is
 * the scene's name.
 */
class SceneResources {
public:
	static const uint32 kEntryCount = 40;
	static const uint32 kLocalSlotCount = 40;

	ResourceChunkTable chunkTable;
	uint32 slotOffsets[kLocalSlotCount] = {};
	/**
	 * Bytes of the chunk last loaded into each slot; 0 for an empty slot (never
	 * loaded, or its read failed), so a slot's data is exactly
	 * arena[slotOffsets[s], slotOffsets[s] + slotSizes[s]).
	 */
	uint32 slotSizes[kLocalSlotCount] = {};
	uint32 arenaFill = 0;
	Common::Array<byte> arena;
	Common::Array<byte> metadata;
	ChunkArchive archive;

	SceneResources() {}
	SceneResources(const SceneResources &) = delete;
	SceneResources &operator=(const SceneResources &) = delete;

	/** Opens the archive with 40 entries and copies its table; on failure the table is empty. */
	bool loadChunkTable(const char *archiveName);

	bool validateChunk(const char *archiveName, const char *label, uint32 chunk) const;
	/** Chunks first..last in order; true when first > last. */
	bool validateChunkRange(const char *archiveName, const char *label, uint32 first, uint32 last) const;
	/** Chunk `firstChunk` in place of chunk 0, then 1..count-1; true when count is 0. */
	bool validateRequiredChunks(const char *archiveName, const char *label, uint32 count, uint32 firstChunk) const;

	/** What an arena for chunks first..last needs (only chunks that lie inside the file count). */
	uint32 totalChunkSize(uint32 first, uint32 last) const;
	/** A zeroed arena of `size` bytes with every slot empty. */
	void allocateArena(uint32 size);

	bool loadFixedChunk(const char *label, uint32 chunk, Common::Array<byte> &dest, uint32 limit);
	bool loadFixedChunk(const char *label, uint32 chunk, Graphics::ManagedSurface &dest, uint32 limit);
	bool loadFixedChunk(const char *label, uint32 chunk, IndexedSurfaceBuffer &dest, uint32 limit);
	bool loadVariableChunk(uint32 chunk, Common::Array<byte> &dest);
	/** Reads the chunk into `dest` at `byteOffset` without resizing it. */
	bool loadChunkTo(const char *label, uint32 chunk, Common::Array<byte> &dest, uint32 byteOffset);

	/** Appends the chunk to the arena and records it in local slot `slot` (0..39). */
	bool loadArenaChunk(const char *label, uint32 chunk, uint32 slot);
	bool loadArenaChunk(const char *label, uint32 chunk) { return loadArenaChunk(label, chunk, chunk); }
	/**
	 * Reads a branch chunk over the place of the chunk in `sourceSlot` (growing
	 * the arena when it is longer) and records that place for `targetSlot`.
	 */
	bool loadArenaChunkAlias(const char *label, uint32 branchChunk, uint32 targetSlot, uint32 sourceSlot);

	/** The arena offset of slot `slot`, 0 for a slot number past 39. */
	uint32 slotOffset(uint32 slot) const { return slot < kLocalSlotCount ? slotOffsets[slot] : 0; }
	/** The bytes loaded into slot `slot`, 0 when it is empty or past 39. */
	uint32 slotSize(uint32 slot) const { return slot < kLocalSlotCount ? slotSizes[slot] : 0; }
};

} // namespace Velmora

#endif
