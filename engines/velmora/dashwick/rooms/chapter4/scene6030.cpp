// The walk-through scene before room 6080: the hero's arrival drawn over
// the whole view, his line on a held talking frame, the animation back and
// the way on to the street.

#include "dashwick/rooms/chapter4/scene6030.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint kWalkChunk = 1;
const uint kWalkFrames = 41;
const uint kTalkFrame = 29;
const uint kFrameTime = 60;

} // namespace

bool Scene6030::loadWalkMap() {
	_mask.clear();
	_mask.resize(1024 * 600, 0);
	_baseTable.clear();
	_baseTable.resize(1536, 0);
	return true;
}

int Scene6030::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 400:
		beginRoomAnimationRange(400, kWalkChunk, kWalkFrames, 0, kTalkFrame, true, kFrameTime);
		return 1;
	case 1400:
		if (loadedRoom == 6015 || loadedRoom == 6031)
			say(3, 0, false);
		else
			say(2, (uint8)_random.getRandomNumber(3), false);
		holdRoomAnimation(401, kWalkChunk, kWalkFrames, kTalkFrame, true);
		return 1;
	case 1401:
		beginRoomAnimationRange(402, kWalkChunk, kWalkFrames, kTalkFrame, 0, true, kFrameTime);
		return 1;
	case 1402:
		leaveTownRoom(6081);
		return 1;
	default:
		return 0;
	}
}

bool Scene6030::drawCustomComposite(Graphics::ManagedSurface &surface) {
	if (!roomAnimationShown())
		return true;
	if (_animationAction == 401)
		_roomAnimation.draw(surface, kTalkFrame + speechFrame(), 0, 0);
	else
		_roomAnimation.draw(surface, _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)], 0, 0);
	return true;
}

} // namespace Dashwick
} // namespace Velmora
