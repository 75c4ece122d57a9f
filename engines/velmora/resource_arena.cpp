/*
 * Loads a scene's archive table and its chunks, either into caller buffers or packed into the
 * resource arena with a per-slot record of where each lies. loadChunkTable comes first, since
 * validation reads the copied table; allocateArena then sizes the arena and resets the fill point
 * and every slot. loadArenaChunk appends at arenaFill, while loadArenaChunkAlias overwrites the
 * place of an existing slot and leaves arenaFill where it was.
 */
#include "resource_arena.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "debug_channels.h"
#include "indexed_buffer.h"

#include <algorithm>

namespace Velmora {

bool SceneResources::loadChunkTable(const char *archiveName) {
	if (archiveName == nullptr || !archive.open(Common::Path(archiveName), kEntryCount)) {
		// A null name counts as a failure and is printed as an empty string; the table is cleared
		// so every later validation fails.
		warning("Failed to read %s header", archiveName ? archiveName : "");
		chunkTable.clear();
		return false;
	}
	chunkTable = archive.table;
	return true;
}

bool SceneResources::validateChunk(const char *archiveName, const char *label, uint32 chunk) const {
	if (chunkTable.isValidChunk(chunk))
		return true;
	warning("%s is missing %s chunk %u", archiveName, label, chunk);
	return false;
}

bool SceneResources::validateChunkRange(const char *archiveName, const char *label, uint32 first,
                                        uint32 last) const {
	// A 64-bit counter lets last be 0xFFFFFFFF without the loop wrapping back to 0.
	for (uint64 chunk = first; chunk <= last; ++chunk) {
		if (!validateChunk(archiveName, label, (uint32)chunk))
			return false;
	}
	return true;
}

bool SceneResources::validateRequiredChunks(const char *archiveName, const char *label, uint32 count,
                                            uint32 firstChunk) const {
	for (uint64 i = 0; i < count; ++i) {
		// Entry 0 is replaced by firstChunk: count 3 with firstChunk 17 checks 17, 1, 2.
		uint32 chunk = i == 0 ? firstChunk : (uint32)i;
		if (!chunkTable.isValidChunk(chunk)) {
			warning("%s is missing required %s chunk %u", archiveName, label, chunk);
			return false;
		}
	}
	return true;
}

uint32 SceneResources::totalChunkSize(uint32 first, uint32 last) const {
	return archive.totalChunkSize(first, last);
}

void SceneResources::allocateArena(uint32 size) {
	// Clearing first means resize builds every byte afresh rather than keeping an earlier scene's
	// data.
	arena.clear();
	arena.resize(size);
	arenaFill = 0;
	std::fill(slotOffsets, slotOffsets + kLocalSlotCount, 0u);
	std::fill(slotSizes, slotSizes + kLocalSlotCount, 0u);
}

bool SceneResources::loadFixedChunk(const char *label, uint32 chunk, Common::Array<byte> &dest, uint32 limit) {
	return archive.readFixedChunk(chunk, dest, limit, label);
}

bool SceneResources::loadFixedChunk(const char *label, uint32 chunk, Graphics::ManagedSurface &dest,
                                    uint32 limit) {
	return archive.readFixedChunk(chunk, dest, limit, label);
}

bool SceneResources::loadFixedChunk(const char *label, uint32 chunk, IndexedSurfaceBuffer &dest, uint32 limit) {
	// The byte size never exceeds the surface; guard anyway, the members are public.
	const Graphics::Surface &surface = dest.surface.rawSurface();
	// Capacity is the smaller of the buffer's stated size and the pixel memory, pitch times
	// height; 200 rows of pitch 320 give 64000. A surface without pixels gives a capacity of 0.
	uint64 surfaceBytes = surface.getPixels() && surface.h > 0 && surface.pitch > 0
	                          ? (uint64)surface.h * (uint64)surface.pitch
	                          : 0;
	uint32 capacity = (uint32)std::min<uint64>(dest.byteSize, surfaceBytes);
	return archive.readFixedChunk(chunk, dest.data(), capacity, limit, label);
}

bool SceneResources::loadVariableChunk(uint32 chunk, Common::Array<byte> &dest) {
	return archive.readVariableChunk(chunk, dest);
}

bool SceneResources::loadChunkTo(const char *label, uint32 chunk, Common::Array<byte> &dest, uint32 byteOffset) {
	if (!archive.readChunkTo(chunk, dest, byteOffset))
		return false;
	debugC(1, kDebugResources, "Loaded %s chunk %u at %s buffer offset %u: size=%u",
	       archive.pathText().c_str(), chunk, label, byteOffset, archive.chunkSize(chunk));
	return true;
}

bool SceneResources::loadArenaChunk(const char *label, uint32 chunk, uint32 slot) {
	if (slot >= kLocalSlotCount) {
		warning("%s chunk %u cannot be loaded into invalid %s local slot %u", archive.pathText().c_str(), chunk,
		        label, slot);
		return false;
	}
	if (!archive.table.isValidChunk(chunk)) {
		warning("Failed to open %s chunk %u", archive.pathText().c_str(), chunk);
		return false;
	}
	uint32 size = archive.chunkSize(chunk);
	// The chunk must fit between arenaFill and the arena's end; nothing is written or recorded
	// otherwise.
	if (!rangeFits(arenaFill, size, arena.size())) {
		warning("%s chunk %u does not fit the %s resource arena", archive.pathText().c_str(), chunk, label);
		return false;
	}
	// A slot names data only once its chunk has arrived: a failed read leaves
	// it empty rather than pointing at zeros or at another chunk's bytes.
	slotOffsets[slot] = 0;
	slotSizes[slot] = 0;
	if (!archive.readChunkTo(chunk, arena, arenaFill))
		return false;
	// Chunks pack back to back: sizes 100 then 50 into an empty arena give offsets 0 and 100 and
	// leave arenaFill at 150.
	slotOffsets[slot] = arenaFill;
	slotSizes[slot] = size;
	debugC(1, kDebugResources, "Loaded %s arena chunk %u as local chunk %u: offset=%u size=%u",
	       archive.pathText().c_str(), chunk, slot, arenaFill, size);
	arenaFill += size;
	return true;
}

bool SceneResources::loadArenaChunkAlias(const char *label, uint32 branchChunk, uint32 targetSlot,
                                         uint32 sourceSlot) {
	if (targetSlot >= kLocalSlotCount || sourceSlot >= kLocalSlotCount) {
		warning("%s chunk %u cannot be aliased to invalid %s slot %u/%u", archive.pathText().c_str(), branchChunk,
		        label, targetSlot, sourceSlot);
		return false;
	}
	// The arena may grow by the branch's size, so only a chunk the file really
	// holds is accepted: a damaged size cannot ask for more than the file.
	if (!archive.isChunkReadable(branchChunk)) {
		warning("Failed to open %s branch chunk %u", archive.pathText().c_str(), branchChunk);
		return false;
	}
	// The branch starts where the source slot's chunk starts. The source slot's size is not
	// consulted, so a longer branch runs on over whatever follows that place.
	uint32 offset = slotOffsets[sourceSlot];
	uint32 size = archive.chunkSize(branchChunk);
	uint64 end = (uint64)offset + size;
	// The end is computed in 64 bits so an offset near the 32-bit limit cannot wrap past this
	// check.
	if (end > 0xFFFFFFFFu) {
		warning("%s chunk %u does not fit the %s resource arena", archive.pathText().c_str(), branchChunk, label);
		return false;
	}
	// Growing keeps existing bytes; arenaFill does not move, so later appends still begin at the
	// old fill point.
	if (end > arena.size())
		arena.resize((size_t)end);
	if (!archive.readChunkTo(branchChunk, arena, offset))
		return false;
	slotOffsets[targetSlot] = offset;
	slotSizes[targetSlot] = size;
	debugC(1, kDebugResources, "Loaded %s branch chunk %u as arena chunk %u: offset=%u size=%u",
	       archive.pathText().c_str(), branchChunk, targetSlot, offset, size);
	return true;
}

} // namespace Velmora
