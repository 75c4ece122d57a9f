#ifndef FUZZ_VELMORA_ROOM_FUZZ_H
#define FUZZ_VELMORA_ROOM_FUZZ_H

// What the room fuzz targets share: a room with its protected text store
// opened to the fuzzer, and stores of any length filled from the input.

#include "common/array.h"
#include "velmora.h"

namespace VelmoraFuzz {

/** `length` bytes repeating `from` (counting up when it is empty). */
template <class Bytes>
Common::Array<byte> repeated(const Bytes &from, uint32 length) {
	Common::Array<byte> out;
	out.resize(length);
	for (uint32 i = 0; i < length; i++)
		out[i] = from.empty() ? (byte)i : (byte)from[i % from.size()];
	return out;
}

/** Gives the fuzzer the room's protected stores. */
template <class Room>
class FuzzRoom : public Room {
public:
	explicit FuzzRoom(Velmora::VelmoraEngine *engine) : Room(engine) {}
	void setSmallRows(const Common::Array<byte> &rows) { this->_textStore.setStageSmallRows(rows); }
};

} // namespace VelmoraFuzz

#endif
