#ifndef FUZZ_VELMORA_ROOM_FUZZ_H
#define FUZZ_VELMORA_ROOM_FUZZ_H

// What the room fuzz targets share: a room with its protected text store
// opened to the fuzzer, and stores of any length filled from the input.

#include "common/array.h"
#include "common/util.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

#include <cstring>
#include <memory>

namespace VelmoraFuzz {

/** `length` bytes repeating `from` (counting up when it is empty). */
template <class Bytes>
Common::Array<byte> repeated(const Bytes &from, uint32 length) {
	Common::Array<byte> out;
	out.resize(length);
	byte *bytes = out.data();
	// One period, then the filled part doubled until the array is full.
	const uint32 period = from.empty() ? 256 : (uint32)from.size();
	uint32 filled = MIN(period, length);
	if (from.empty()) {
		for (uint32 i = 0; i < filled; i++)
			bytes[i] = (byte)i;
	} else if (filled != 0) {
		memcpy(bytes, from.data(), filled);
	}
	for (; filled < length; filled *= 2)
		memcpy(bytes + filled, bytes, MIN(filled, length - filled));
	return out;
}

/**
 * Fills a room's loaded and working masks and metadata (of the given
 * lengths) and its arena from `bytes`: the arena is `bytes` itself, cut into
 * chunks `first`..`last` of `chunkSizes[chunk]` bytes back to back, each cut
 * to what is left.
 */
template <class Bytes>
void fillRoomStores(Velmora::PlayableScene &room, const Bytes &bytes, uint16 loadedMask, uint16 workingMask,
                    uint16 metadata, const uint16 *chunkSizes, uint32 first, uint32 last) {
	Velmora::SceneSurfaceState &surfaces = room.surfaces();
	surfaces.loadedPaletteMask = repeated(bytes, loadedMask);
	surfaces.workingPaletteMask = repeated(bytes, workingMask);
	Velmora::SceneResources &resources = room.resources();
	resources.metadata = repeated(bytes, metadata);
	resources.arena = repeated(bytes, (uint32)bytes.size());
	uint32 offset = 0;
	for (uint32 c = first; c <= last; c++) {
		const uint32 size = MIN<uint32>(chunkSizes[c], resources.arena.size() - offset);
		resources.slotOffsets[c] = offset;
		resources.slotSizes[c] = size;
		offset += size;
	}
}

/** Gives the fuzzer the room's protected stores. */
template <class Room>
class FuzzRoom : public Room {
public:
	explicit FuzzRoom(Velmora::VelmoraEngine *engine) : Room(engine) {}
	void setSmallRows(const Common::Array<byte> &rows) { this->_textStore.setStageSmallRows(rows); }
};

/** The room of `room`, made on first use (rooms are large) and given this run's small rows. */
template <class Room>
Velmora::PlayableScene &filled(std::unique_ptr<FuzzRoom<Room>> &room, Velmora::VelmoraEngine *engine,
                               const Common::Array<byte> &rows) {
	if (!room)
		room = std::make_unique<FuzzRoom<Room>>(engine);
	room->setSmallRows(rows);
	return *room;
}

} // namespace VelmoraFuzz

#endif
