#ifndef VELMORA_DASHWICK_ROOMS_HOSPITAL_ROOM_H
#define VELMORA_DASHWICK_ROOMS_HOSPITAL_ROOM_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** What the hospital's three rooms share: their footsteps, the glass of water and their rebuilds. */
class HospitalRoom : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

protected:
	/** Says room line `text`.`variant` (the room's stage texts). */
	void line(uint16 text, uint8 variant) { say(text, variant, false); }
	/** Says inventory line `text`.`variant`. */
	void inventoryLine(uint16 text, uint8 variant) { say(text, variant, true); }
	/** A footstep of the hero on surface 1, as loud as he is tall. */
	void heroFootstep();
	/** A glass filled in another room has been carried here: it is no longer fresh. */
	void carryGlass();
	/** Rebuilds the background and the maps; a failure is fatal with `message`. */
	void rebuildOrFail(const char *message);
	/** Requests the room change to `room` at once. */
	void changeRoom(uint16 room, Common::Point position, uint8 facing);
};

} // namespace Dashwick
} // namespace Velmora

#endif
