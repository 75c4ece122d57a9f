// Fuzzes the chunk archive and the scene resource arena: the input is served
// as a 40-entry archive (and read as a RESOURCE.000 header). Every chunk is
// read in every way a scene reads it, the arena is sized and filled as a
// scene fills it, and branch chunks are aliased over loaded slots. The arena
// may never outgrow what the file can supply, and every slot must lie inside
// the arena.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "resource_arena.h"

#include "velmora_fuzz.h"

#include <memory>

namespace {

const char *const kArchiveName = "RESOURCE.F00";

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

void checkArena(const Velmora::SceneResources &resources, uint64 limit) {
	check(resources.arena.size() <= limit);
	check(resources.arenaFill <= resources.arena.size());
	for (uint32 slot = 0; slot < Velmora::SceneResources::kLocalSlotCount; ++slot)
		check(Velmora::rangeFits(resources.slotOffsets[slot], resources.slotSizes[slot], resources.arena.size()));
}

void readEveryChunk(Velmora::ChunkArchive &archive, uint64 inputSize) {
	Common::Array<byte> fixed(4096);
	for (uint32 chunk = 0; chunk < archive.table.count + 1; ++chunk) {
		uint32 size = archive.chunkSize(chunk);
		Common::Array<byte> variable;
		if (archive.readVariableChunk(chunk, variable))
			check(variable.size() == size && size <= inputSize);
		archive.readFixedChunk(chunk, fixed, 4096, "fuzz");
		check(fixed.size() == 4096);
		Common::Array<byte> into(64);
		archive.readChunkTo(chunk, into, chunk);
		check(into.size() == 64);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0xFFFFFFFFu)
		return 0;

	VelmoraFuzz::ScopedInputArchive input("fuzz-input", data, (uint32)size, {kArchiveName});

	{
		Velmora::ChunkArchive archive;
		for (uint32 entries : {40u, 50u, 7u}) {
			if (archive.open(kArchiveName, entries)) {
				check(archive.table.count == entries);
				check((uint64)archive.totalChunkSize(0, 49) <= (uint64)entries * size);
				readEveryChunk(archive, size);
			}
		}
	}

	for (uint32 chunk = 0; chunk <= 40; ++chunk) {
		std::unique_ptr<Common::SeekableReadStream> stream(Velmora::createResourceChunkReadStream(kArchiveName, chunk));
		if (!stream)
			continue;
		check(stream->size() <= (int64)size);
		byte buffer[256];
		while (stream->read(buffer, sizeof(buffer)) == sizeof(buffer)) {
		}
	}

	{
		Velmora::SceneResources resources;
		if (resources.loadChunkTable(kArchiveName)) {
			const uint64 limit = 40 * (uint64)size;
			resources.validateChunkRange(kArchiveName, "fuzz", 0, 39);
			resources.validateRequiredChunks(kArchiveName, "fuzz", 4, 9);
			uint32 first = size > 0 ? data[0] % 40 : 0;
			resources.allocateArena(resources.totalChunkSize(first, 39));
			checkArena(resources, limit);
			for (uint32 chunk = first; chunk < 40; ++chunk)
				resources.loadArenaChunk("fuzz", chunk);
			checkArena(resources, limit);
			for (uint32 chunk = 0; chunk < 40; chunk += 3)
				resources.loadArenaChunkAlias("fuzz", chunk, 39 - chunk, chunk);
			// Growth by aliases is bounded by one readable chunk past any slot.
			checkArena(resources, limit + size);
		}
	}

	{
		Common::MemoryReadStream stream(data, (uint32)size);
		Velmora::Resource000ChunkTables tables;
		if (tables.load(stream)) {
			for (uint32 entry = 0; entry < Velmora::Resource000ChunkTables::kEntryCount; ++entry) {
				if (tables.isEntryInFile(entry, (int64)size))
					check(tables.offsets[entry] + (uint64)tables.sizes[entry] <= size);
			}
		}
		uint32 offset, entrySize;
		Velmora::Resource000ChunkTables::readEntry(stream, size > 1 ? data[1] % 100 : 0, offset, entrySize);
	}
	return 0;
}
