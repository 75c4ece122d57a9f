#ifndef VELMORA_DASHWICK_ROOMS_TOPIC_TABLE_H
#define VELMORA_DASHWICK_ROOMS_TOPIC_TABLE_H

#include "common/types.h"

#include "dashwick/rooms/room_scene.h"

namespace Velmora {

/** One topic of a room's conversation table: its menu (level * 10 + branch), its place there and its bytes. */
struct DashwickTopicRow {
	uint8 menu;
	uint8 choice;
	DashwickDialogueChoice topic;
};

/** Writes every row of a conversation table over the room's current topics. */
template<uint N>
void setDialogueTopics(DashwickRoomScene &room, const DashwickTopicRow (&rows)[N]) {
	for (const DashwickTopicRow &r : rows)
		room.dialogueTopic(r.menu, r.choice) = r.topic;
}

} // namespace Velmora

#endif
