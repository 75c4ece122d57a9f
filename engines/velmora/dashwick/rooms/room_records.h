#ifndef VELMORA_DASHWICK_ROOMS_ROOM_RECORDS_H
#define VELMORA_DASHWICK_ROOMS_ROOM_RECORDS_H

#include "common/rect.h"
#include "common/types.h"

namespace Velmora {

/** One hotspot of a room; index = hotspot id, entry 0 is never used. */
struct DashwickHotspot {
	Common::Point approach;
	uint16 facing;
	uint16 lookAction;
	uint16 useAction;
	int8 lookApproach;
	int8 useApproach;
	Common::Point lookPosition;
	uint8 cursor;
	uint8 preferLook;
	uint8 walk;
	uint8 skippableExit;
};

/** A remark spoken for an action that no room code handles. */
struct DashwickRoomSpeechCue {
	uint16 room;
	uint16 action;
	uint16 text;
	uint8 variant;
};

/** What using an item (0 = any item) on a hotspot does. */
struct DashwickItemAction {
	uint16 room;
	uint8 item;
	uint8 hotspot;
	uint16 action;
	int8 approach;
};

/** An action that leaves for another room, or another floor of the same room. */
struct DashwickRoomExit {
	uint16 room;
	uint16 action;
	uint16 target;
	Common::Point position;
	uint8 floor;
	uint8 exitSound;
};

/** Tint of one light zone, each channel in percent. */
struct DashwickLight {
	uint8 red;
	uint8 green;
	uint8 blue;
};

static const int kDashwickLightZones = 10;

/** The constant record of one room the engine can show. */
struct DashwickRoom {
	uint16 room;
	uint16 width;
	uint16 height;
	const DashwickHotspot *hotspots;
	uint32 hotspotCount;
	DashwickLight lights[kDashwickLightZones];
	Common::Point start;
	const DashwickRoomSpeechCue *speechCues;
	uint32 speechCueCount;
	const DashwickItemAction *itemActions;
	uint32 itemActionCount;
	const DashwickRoomExit *exits;
	uint32 exitCount;

	/** Hotspot `id`, or null for id 0 and ids at or beyond the table's end. */
	const DashwickHotspot *hotspot(uint32 id) const;
	/** The first entry for `hotspot` whose item is 0 (any) or `heldItem`; null when none. */
	const DashwickItemAction *findItemAction(uint8 hotspot, uint8 heldItem) const;
	/** The first exit run by `action`; null when none. */
	const DashwickRoomExit *findExit(uint16 action) const;
	/** The tint of light zone `zone`; zones above 9 take zone 9's. */
	const DashwickLight &light(uint32 zone) const;
};

/**
 * The record of `room`, sub-room numbers folded onto their base room; null
 * for a number without one (5030-5032 among them). The record is static.
 */
const DashwickRoom *findDashwickRoom(uint16 room);

/** Every record in ascending room order. */
const DashwickRoom *dashwickRooms(uint32 &count);

} // namespace Velmora

#endif
