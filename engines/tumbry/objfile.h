#ifndef TUMBRY_OBJFILE_H
#define TUMBRY_OBJFILE_H

#include "common/array.h"
#include "common/path.h"
#include "common/stream.h"

#include "tumbry.h"

namespace Tumbry {

/** A game file paged through a tile cache held in an emulated XMS block. */
struct TumbryEngine::ObjFile {
	struct Slot {
		uint16 number;
		uint16 tile;
		uint16 prev;
		uint16 prevValid;
		uint16 next;
		uint16 nextValid;
	};

	Common::SeekableReadStream *stream = nullptr;
	Common::Path name;
	uint32 fileSize = 0;
	uint16 xmsHandle = 0;
	Common::Array<byte> stagingBuffer;
	uint32 stagingCapacity = 0;
	Common::Array<byte> tileBuffer;
	/** Where runs of uncached tiles are read when they cannot go straight to their destination. */
	Common::Array<byte> runBuffer;
	uint16 tileSize = 0;
	uint16 cacheSlots = 0;
	uint16 usedSlots = 0;
	Common::Array<uint16> tileMap;
	uint16 tileCount = 0;
	Common::Array<Slot> slots;
	uint16 lruHead = 0;
	bool lruHeadValid = false;
	uint32 memoryCharge = 0;

	~ObjFile() { delete stream; }
	bool cached(uint32 tile) const { return tile < tileMap.size() && tileMap[tile] != 0xFFFF; }
};

} // namespace Tumbry

#endif
