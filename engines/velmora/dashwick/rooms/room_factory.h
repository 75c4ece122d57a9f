#ifndef VELMORA_DASHWICK_ROOMS_ROOM_FACTORY_H
#define VELMORA_DASHWICK_ROOMS_ROOM_FACTORY_H

#include "dashwick/dashwick.h"
#include "dashwick/rooms/room_records.h"

namespace Velmora {

class DashwickAudio;
class DashwickInventory;
class DashwickScene;
class DashwickStrings;

/**
 * A new object of the class of the room numbered like `record` (compared by
 * number, not by address); null when no room class has that number. The
 * caller owns the scene.
 */
DashwickScene *createDashwickRoomScene(const DashwickRoom &record, DashwickAudio &audio, DashwickInventory &inventory,
                                       const DashwickStrings &strings, DashwickGameType type);

} // namespace Velmora

#endif
