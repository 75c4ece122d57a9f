// The passage to the music room: a 1024 x 600 picture at the top of a room
// 700 lines tall, a line on the way and the walk on into room 6291.

#include "dashwick/rooms/chapter4/scene6270.h"

#include "dashwick/resources/loaders.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint kSeen = 48;

} // namespace

bool Scene6270::loadBackground() {
	Graphics::ManagedSurface picture;
	if (!loadDashwickSurface(_archive, 0, kViewWidth, kViewHeight, picture))
		return false;
	_background.create(_record->width, _record->height, picture.format);
	_background.clear(0);
	_background.blitFrom(picture);
	return true;
}

void Scene6270::runCustomEntrySequence() {
	walkTo(Common::Point(341, 498), 1, false, false, true);
	deferTownAction(400);
}

int Scene6270::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 400:
		if (!_story.town[kSeen]) {
			say(0, 0, false);
			deferTownAction(401);
			return 1;
		}
		if (_random.getRandomNumber(4) == 0)
			say(0, 2, false);
		deferTownAction(402);
		return 1;
	case 401:
		_facing = 4;
		say(0, 1, false);
		_story.town[kSeen] = 1;
		deferTownAction(402);
		return 1;
	case 402:
		walkTo(Common::Point(336, 503), kNoFacing, false, false, true);
		leaveTownRoom(6291);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
