/*
 * Shared helpers for the hospital rooms: a footstep whose volume grows with the hero's height, the
 * glass state's advance from 1 to 2, fatal rebuilds and immediate room changes.
 */
#include "dashwick/rooms/chapter1/hospital_room.h"

#include "common/textconsole.h"

#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

void HospitalRoom::heroFootstep() {
	// A height of 455 or more gives volume 100; a height of 227 gives 49.
	const int volume = CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100);
	_audio.playFootstep(1, (uint8)_random.getRandomBit(), (uint8)volume, _position.x);
}

void HospitalRoom::carryGlass() {
	if (_inventory.hospitalStates[0] == 1)
		_inventory.hospitalStates[0] = 2;
}

void HospitalRoom::rebuildOrFail(const char *message) {
	if (!rebuildBackground())
		error("%s", message);
	updateMaps();
}

void HospitalRoom::changeRoom(uint16 room, Common::Point position, uint8 facing) {
	nextRoom = room;
	entryPosition = position;
	entryFacing = facing;
}

} // namespace Dashwick
} // namespace Velmora
