// The broad street: items 20 and 32, and the basement door that the
// workshop opens, which brings its own walk map, its patches and the way
// down to room 6250 (and back up as 6191).

#include "dashwick/rooms/chapter4/scene6190.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the broad street.
const uint kBroadStreetVisit = 5;
// 0 means not looked at, 1 means looked at (308/309), 2 means taken (411). At 2, patch 9 is drawn;
// any value other than 1 turns hotspot 5 into 4.
const uint kItem20Stage = 6;
const uint kItem32Taken = 7;
const uint kSushiChoice4Taken = 8;
// 0 keeps the closed-door walk map and clears hotspot 2. Any nonzero value loads the opened map
// with patch 4. kDoorPassable uses patch 5 instead and opens the way down.
const uint kBasementDoor = 70;
const uint kRoom6250Remark = 84;
const uint kBasementRemark = 85;

const uint8 kDoorPassable = 3;
// Size of the walk map passed to loadDashwickWalkMap.
const int kWidth = 1460;
const int kHeight = 600;

// False if the chunk cannot be read or the patch does not apply. The patch is always placed at (0,
// 0).
bool applyChunkPatch(ChunkArchive &archive, uint chunk, Graphics::ManagedSurface &background) {
	Common::Array<byte> patch;
	return archive.readVariableChunk(chunk, patch) && applyDashwickPatch(patch, background, 0, 0);
}

} // namespace

bool Scene6190::loadBackgroundState(ChunkArchive &archive, const uint8 *town, Graphics::ManagedSurface &background,
                                    Common::Array<byte> &mask, Common::Array<byte> &regionTable,
                                    Common::Array<byte> &zones) {
	const uint8 door = town[kBasementDoor];
	if (!loadDashwickWalkMap(archive, kWidth, kHeight, mask, regionTable, zones, door ? 10 : 1, door ? 12 : 3))
		return false;
	// A nonzero door value other than 3 applies patch 4. Because the checks stop at the first
	// failure, patches applied earlier stay on `background`.
	if (door && !applyChunkPatch(archive, door == kDoorPassable ? 5 : 4, background))
		return false;
	if (town[kItem32Taken] && !applyChunkPatch(archive, 8, background))
		return false;
	return town[kItem20Stage] != 2 || applyChunkPatch(archive, 9, background);
}

bool Scene6190::applyCustomBackgroundPatches() {
	// The mask, region table and zones are rebuilt as well as the picture, since an opened door
	// changes where the hero may walk.
	return loadBackgroundState(_archive, _story.town, _background, _mask, _baseTable, _zones);
}

void Scene6190::applyCustomHotspotState() {
	const uint8 *town = _story.town;
	// Only the upper 256 entries are scanned. Hotspot 2 is cleared while the door is closed, and
	// entries of 5 become 4 unless item 20 is exactly at stage 1.
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 2 && !town[kBasementDoor])
			_table[i] = 0;
		else if (_table[i] == 5 && town[kItem20Stage] != 1)
			_table[i] = 4;
	}
}

Common::U32String Scene6190::hotspotName(uint8 hotspot) const {
	if (hotspot == 2 && _story.town[kBasementDoor] == kDoorPassable)
		return _strings.hotspotName(6190, 9);
	return DashwickRoomScene::hotspotName(hotspot);
}

uint8 Scene6190::actionCursor(uint8 hotspot) const {
	if (hotspot == 2)
		return _story.town[kBasementDoor] == kDoorPassable ? 7 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

const char *Scene6190::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	if (hotspot == 2 && !look && !item && _story.town[kBasementDoor] == kDoorPassable)
		return "basement";
	return nullptr;
}

int8 Scene6190::customizeSceneActionApproach(uint8 hotspot, bool use, uint8, int8 approach) const {
	// Using the passable door always forces approach 1.
	if (hotspot == 2 && use && _story.town[kBasementDoor] == kDoorPassable)
		return 1;
	return approach;
}

void Scene6190::runCustomEntrySequence() {
	uint8 *town = _story.town;
	const auto walk = [this](Common::Point p, uint8 facing) { walkTo(p, facing, false, false, true); };
	// The checks run in order, first match wins: a return from the basement plays the climb-up
	// animation 405; the first passable-door entry walks to the door and runs 403; the first visit
	// runs 400; any other entry just walks in.
	if (loadedRoom == 6191) {
		_position = Common::Point(561, 288);
		_walk.reset(_position, 0);
		_facing = 4;
		beginRoomAnimation(405, 7, 24, nullptr, 0, true, 80);
	} else if (town[kBasementDoor] == kDoorPassable && !town[kBasementRemark]) {
		walk(Common::Point(560, 282), 0);
		deferTownAction(403);
	} else if (!town[kBroadStreetVisit]) {
		walk(Common::Point(1075, 330), 7);
		deferTownAction(400);
	} else {
		walk(Common::Point(669, 413), 7);
	}
	// Once the door is open, every later entry records the visit as 2, the same value 402 and 403
	// write.
	if (town[kBasementDoor] && town[kBroadStreetVisit])
		town[kBroadStreetVisit] = 2;
}

int Scene6190::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	const bool passable = town[kBasementDoor] == kDoorPassable;
	switch (action) {
	case 302:
		leaveTownRoom(6224);
		return 1;
	case 303:
		say(2, passable ? 1 : 0, false);
		return 1;
	case 304:
		if (!passable) {
			say(3, 0, false);
			return 1;
		}
		if (!town[kRoom6250Remark])
			say(4, 0, false);
		// A skipped exit leaves at once. Otherwise the descent animation 404 plays, and 1404 then
		// leaves.
		if (_skippingExit)
			leaveTownRoom(6250);
		else
			beginRoomAnimation(404, 6, 24, nullptr, 0, true, 60);
		return 1;
	case 1404:
		leaveTownRoom(6250);
		return 1;
	case 1405:
		// getRandomNumber includes its bound, so the track is 12 to 16.
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		return 1;
	case 307:
		say(6, town[kSushiChoice4Taken], false);
		return 1;
	case 308:
		// Variant by stage, with the first look moving 0 to 1. Returns 2, like the pickups.
		say(7, town[kItem20Stage], false);
		if (!town[kItem20Stage])
			town[kItem20Stage] = 1;
		return 2;
	case 309:
		// Variant 1 only once item 20 is taken. Any other stage becomes 1.
		say(8, town[kItem20Stage] == 2 ? 1 : 0, false);
		if (town[kItem20Stage] != 2)
			town[kItem20Stage] = 1;
		return 2;
	case 311:
		say(10, 0, false);
		deferTownAction(411);
		return 1;
	case 411:
		town[kItem20Stage] = 2;
		pickUp(20, 10, 1, false, 0xFF, 0);
		return 2;
	case 313:
		if (town[kItem32Taken]) {
			say(12, 2, false);
			return 1;
		}
		if (!restoredContent)
			return dispatchCustomSceneAction(413);
		say(12, 0, false);
		deferTownAction(413);
		return 1;
	case 413:
		town[kItem32Taken] = 1;
		pickUp(32, 12, 1, false, 0xFF, 0);
		return 2;
	case 400:
		say(0, 0, false);
		deferTownAction(401);
		return 1;
	case 401:
		walkTo(Common::Point(669, 413), 7, false, false, true);
		deferTownAction(402);
		return 1;
	case 402:
		say(0, 1, false);
		// Records 2 instead of 1 when the door was already open on this first visit.
		town[kBroadStreetVisit] = town[kBasementDoor] ? 2 : 1;
		return 1;
	case 403:
		town[kBasementRemark] = 1;
		town[kBroadStreetVisit] = 2;
		say(0, 2, false);
		return 1;
	default:
		return 0;
	}
}

void Scene6190::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 388;
}

void Scene6190::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	// The door sound plays at step 6 of the descent. Footsteps play at four steps of the climb,
	// each time with a random bit.
	if (_animationAction == 404 && step == 6)
		_audio.playEffectAt(46, Common::Point(548, 200), 60, 0, false);
	else if (_animationAction == 405 && (step == 4 || step == 14 || step == 19 || step == 22))
		_audio.playFootstep(3, (uint8)_random.getRandomBit(), 50, 553);
}

float Scene6190::actorHeight() const {
	const float x = _position.x, y = _position.y;
	// Averages a fit in y with a fit in x. For example, (669, 413) gives (192.74 + 107.35) / 2 ≈
	// 150.0.
	return ((y * 0.4268292784690857f + 16.463415145874023f) + x * 0.09803921729326248f + 41.764705657958984f) / 2.0f;
}

} // namespace Dashwick
} // namespace Velmora
