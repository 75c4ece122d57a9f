/*
 * Maps a room number to the constructor of its room class. The table lists every room from
 * DASHWICK_OWN_ROOMS, plus the 9010, 9020 and 9030 end scenes. createDashwickRoomScene searches it
 * linearly, by number only.
 */
#include "dashwick/rooms/room_factory.h"

#include "dashwick/rooms/room_classes.h"

#include <new>

namespace Velmora {

namespace {

// Signature shared by every constructor wrapper, so that one table can hold all room classes.
typedef DashwickScene *(*DashwickRoomFactory)(DashwickAudio &, DashwickInventory &, const DashwickStrings &,
                                              DashwickGameType);

template<class Room>
DashwickScene *createScene(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                           DashwickGameType type) {
	// The nothrow form makes an allocation failure return null instead of throwing.
	return new (std::nothrow) Room(audio, inventory, strings, type);
}

struct DashwickRoomFactoryEntry {
	uint16 room;
	DashwickRoomFactory create;
};

// Expands a room number into a table entry that pairs it with `Dashwick::Scene<number>`.
#define DASHWICK_FACTORY_ENTRY(number) {number, createScene<Dashwick::Scene##number>},

const DashwickRoomFactoryEntry kDashwickRoomFactories[] = {
    DASHWICK_OWN_ROOMS(DASHWICK_FACTORY_ENTRY) DASHWICK_FACTORY_ENTRY(9010)
        DASHWICK_FACTORY_ENTRY(9020) DASHWICK_FACTORY_ENTRY(9030)};

#undef DASHWICK_FACTORY_ENTRY

} // namespace

DashwickScene *createDashwickRoomScene(const DashwickRoom &record, DashwickAudio &audio, DashwickInventory &inventory,
                                       const DashwickStrings &strings, DashwickGameType type) {
	for (const DashwickRoomFactoryEntry &entry : kDashwickRoomFactories) {
		// The first entry with an equal number wins.
		if (entry.room == record.room)
			return entry.create(audio, inventory, strings, type);
	}
	// An unknown number gives null rather than a default scene.
	return nullptr;
}

} // namespace Velmora
