#ifndef TESTS_VELMORA_ROOM_FIXTURE_H
#define TESTS_VELMORA_ROOM_FIXTURE_H

// A small synthetic playable room: its archive (picture, palette, fill runs
// of the colour-coded floor map, palette mask tables, metadata with route and
// hotspot tables, one strip sprite), the RESOURCE.000 entries it reads (actor
// bank, actor palette, inventory action tables, bottom-panel art) and its
// stage text.
//
// The floor map: rows 0..199 are no floor, except a door (colour 20, hotspot
// item 3) at x 300..339, y 100..139 and a colour mapped to item 25 at x
// 400..439, y 100..139; rows 200..479 are floor region 1 (colour 10) left of
// x 512 and region 2 (colour 11) from x 512. The regions meet at the route
// table's crossing points on x 512. Item 0 has no name.

#include "velmora_fixtures.h"

#include "rooms/playable_scene.h"

#include <map>
#include <string>
#include <vector>

namespace RoomFixtures {

using VelmoraFixtures::Bytes;

const uint16 kRoom = 1010;
const uint32 kStage = 101;
const uint8 kNoFloorColour = 0;
const uint8 kLeftFloorColour = 10;
const uint8 kRightFloorColour = 11;
const uint8 kDoorColour = 20;
const uint8 kHighItemColour = 30;
const uint8 kDoorItem = 3;
const uint8 kHighItem = 25;
const uint8 kPictureColour = 1;
const uint8 kActorColour = 208;
const uint8 kLayerColour = 77;
const uint8 kPanelColour = 90; ///< every pixel of the bottom-panel and dialogue-frame art
const uint16 kLookAction = 301;
const uint16 kUseAction = 303;
const uint16 kTalkAction = 304;
const uint16 kRelationAction = 305;
const uint8 kRelationItem = 7;
const int16 kDoorWalkToX = 320;
const int16 kDoorWalkToY = 260;

/** The colour of the floor map at a room point. */
uint8 floorColourAt(int x, int y);

/** What the room's files hold; each part can be changed before installing. */
struct RoomFiles {
	std::map<uint32, Bytes> chunks; ///< room archive chunks
	std::map<uint32, Bytes> resource000; ///< RESOURCE.000 entries
	Bytes resource003;
};

RoomFiles standardRoom();
Bytes buildFillRuns(const std::vector<uint8> &pixels);
Bytes metadataChunk();
Bytes paletteMaskChunk();
Bytes layerSpriteChunk();

/** Writes RESOURCE.A01, RESOURCE.000 and RESOURCE.003 into the folder. */
void installRoom(VelmoraFixtures::GameFolder &folder, const RoomFiles &files);

/** The configuration of the test room. */
Velmora::PlayableSceneConfig roomConfig();

} // namespace RoomFixtures

#endif
