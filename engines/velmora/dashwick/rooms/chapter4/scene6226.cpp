// The back room behind the square: three doorways into the workshop, the
// place where item 21 frees item 10 (which then lies in the saloon street)
// and item 30 to take; the room picks its own music.

#include "dashwick/rooms/chapter4/scene6226.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the back room.
const uint kBackroomItem = 61;
const uint kToolStage = 62;
const uint kSaloonItem = 63;
const uint kSaloonRemark = 64;
const uint kBackroomMusicOff = 65;

} // namespace

Common::U32String Scene6226::hotspotName(uint8 hotspot) const {
	if (hotspot == 5 && _story.town[kBackroomItem] == 1)
		return _strings.hotspotName(_room, 6);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene6226::applyCustomBackgroundPatches() {
	return _story.town[kBackroomItem] != 2 || applyPatch(11);
}

void Scene6226::applyCustomHotspotState() {
	if (_story.town[kBackroomItem] != 2)
		return;
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 5)
			_table[i] = 0;
	}
}

void Scene6226::runCustomEntrySequence() {
	// The same three ways in from the workshop in every chapter: x6, x7 and x8.
	_position = loadedRoom % 10 == 6 ? Common::Point(844, 230)
	            : loadedRoom % 10 == 7 ? Common::Point(836, 263)
	                                   : Common::Point(864, 348);
	_walk.reset(_position, 0);
	_facing = 5;
}

bool Scene6226::loadWalkMap() {
	return loadDashwickWalkMap(_archive, 1024, 600, _mask, _baseTable, _zones, 4, 6);
}

int Scene6226::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 302:
	case 303:
	case 304:
		leaveTownRoom((uint16)(6301 + action - 302));
		return 1;
	case 307:
		if (town[kToolStage] && town[kSaloonRemark]) {
			say(23, 1, false);
			beginRoomAnimation(307, 12, 49, nullptr, 0, true, 80);
		} else {
			say(23, 0, false);
		}
		return 1;
	case 1307:
		_audio.playEffect(62, 100, 0, false);
		_inventory.remove(21);
		town[kToolStage] = 2;
		town[kSaloonItem] = 1;
		say(23, 2, false);
		return 1;
	case 308:
		say(24, town[kToolStage] == 1 ? 1 : 0, false);
		return 1;
	case 309:
		say(25, town[kBackroomItem] ? 1 : 0, false);
		town[kBackroomItem] = 1;
		return 1;
	case 310:
		if (!town[kBackroomItem])
			say(25, 0, false);
		say(26, 0, false);
		deferTownAction(410);
		return 1;
	case 410:
		_facing = 4;
		town[kBackroomItem] = 2;
		pickUp(30, 26, 1, false, 0xFF, 0);
		return 2;
	default:
		return 0;
	}
}

void Scene6226::resumeAmbientAudio(bool force) {
	if (!_story.town[kBackroomMusicOff] && (force || !_audio.musicPlaying())) {
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		return;
	}
	DashwickRoomScene::resumeAmbientAudio(force);
}

void Scene6226::setupActorDepth(DashwickActor::RenderParams &params) const {
	static const int16 kThresholds[9] = {263, 195, 490, 396, 227, 247, 349, 322, 0};
	for (uint i = 0; i < 9; ++i)
		params.depthThresholds[i + 1] = kThresholds[i];
}

bool Scene6226::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = CLIP<int16>(target.x, 834, 908);
	return false;
}

} // namespace Dashwick
} // namespace Velmora
