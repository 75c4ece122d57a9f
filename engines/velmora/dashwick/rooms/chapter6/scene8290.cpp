// The far end of the ranch road in the last chapter: a visit the hero
// makes by himself, three lines around a gesture and two looks, then back
// to the town map.

#include "dashwick/rooms/chapter6/scene8290.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint kGestureAnimation = 187;
const int16 kForegroundEdge = 1380;
const Common::Point kStop(1363, 484);
const Common::Point kRoadEnd(1739, 451);

} // namespace

bool Scene8290::loadCustomResources() {
	// The action frames are read for the facing shown, so the hero stands first.
	return loadForeground(0, 4, false) && _actor.setFrame(_facing, 0, -1) &&
	       _actor.loadAction(kGestureAnimation, kGestureFrames);
}

void Scene8290::runCustomEntrySequence() {
	_facing = 5;
	walkTo(kStop, 5, true);
	deferAction(400);
}

void Scene8290::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.x > kForegroundEdge)
		drawForeground(surface, 0);
}

bool Scene8290::updateCustomSequence() {
	if (!_heroActionRunning)
		return false;
	if (_now - _heroActionStart < kGestureTime)
		return true;
	_heroActionRunning = false;
	return false;
}

void Scene8290::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	if (_heroActionRunning) {
		_actor.setActionFrame(MIN<uint32>((_now - _heroActionStart) / kGestureFrameTime, kGestureFrames - 1));
		return;
	}
	DashwickRoomScene::updateActor(elapsed, pan, inventoryOpen);
}

float Scene8290::actorHeight() const {
	const float x = _position.x, y = _position.y;
	if (_position.x <= 1712 && _position.y < 356)
		return y * 1.7575758f - 259.69696f;
	return ((x * -0.023160763f + 425.27658f) + y * 0.44025156f + 191.28931f) * 0.5f;
}

int Scene8290::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 400:
		say(50, 0, false);
		deferAction(401);
		return 1;
	case 401:
		_heroActionStart = _now;
		_facing = 4;
		_heroActionRunning = true;
		deferAction(402);
		return 1;
	case 402:
		say(51, 0, false);
		deferAction(403);
		return 1;
	case 403:
		beginHeadMovement(406, 2, 1);
		return 1;
	case 406:
		beginHeadMovement(404, 1, 1);
		return 1;
	case 404:
		say(52, 0, false);
		deferAction(405);
		return 1;
	case 405:
		leaveRoom(8350);
		if (_queuedRoom)
			walkTo(kRoadEnd, 3, true);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
