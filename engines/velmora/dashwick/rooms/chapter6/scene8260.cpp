// The yard below the boiler house in the last chapter: the climb up and
// down, the pass-through scene of entry 8262 that reveals item 12, and the
// item looked at and taken from hotspot 5.

#include "dashwick/rooms/chapter6/scene8260.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

/** The sounds of the room's animations: (action, step, effect, volume, channel). */
const Scene6260::FrameSound kFrameSounds[] = {
    {304, 20, 19, 100, 0},
    {401, 32, 20, 100, 0},
    {402, 3, 31, 90, 0},
    {402, 17, 32, 100, 1},
};

} // namespace

uint8 Scene8260::yardItemStage() const { return _story.finale[kRoom8260Stage]; }

Common::U32String Scene8260::hotspotName(uint8 hotspot) const {
	if (hotspot == 5 && yardItemStage() >= 2)
		return _strings.hotspotName(_room, 8);
	return DashwickRoomScene::hotspotName(hotspot);
}

void Scene8260::runCustomEntrySequence() {
	switch (loadedRoom) {
	case 8261:
		beginClimbDown();
		break;
	case 8262:
		beginPassThrough();
		break;
	case 8265:
		placeHero(Common::Point(825, 458), 7);
		break;
	default:
		placeHero(Common::Point(123, 469), 1);
		break;
	}
}

void Scene8260::handleAnimationFrameHook() { playFrameSounds(kFrameSounds, ARRAYSIZE(kFrameSounds)); }

int Scene8260::dispatchCustomSceneAction(uint16 action) {
	uint8 &stage = _story.finale[kRoom8260Stage];
	switch (action) {
	case 302:
		leaveRoom(8225);
		return 1;
	case 304:
		if (_skippingExit)
			leaveRoom(8263);
		else
			beginClimbUp();
		return 1;
	case 1304:
		leaveRoom(8263);
		return 1;
	case 309:
		_facing = 4;
		say(14, stage == 1 ? 0 : 1, false);
		if (stage == 1)
			stage = 2;
		return 1;
	case 310:
		if (stage == 1)
			dispatchCustomSceneAction(309);
		say(15, 0, false);
		deferAction(410);
		return 1;
	case 410:
		_facing = 4;
		stage = 3;
		pickUp(12, 15, 1, false, 0xFF, 0);
		return 2;
	case 316:
		leaveRoom(8350);
		return 1;
	case 1401:
		standAtClimbTop();
		return 1;
	case 1402:
		stage = 1;
		leaveRoom(8264);
		return 2;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
