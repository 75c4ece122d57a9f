// The broad street of the last chapter: nothing to take, only the hero's
// remarks, the way back to the square and his arrival at the upper doorway.

#include "dashwick/rooms/chapter6/scene8190.h"

namespace Velmora {
namespace Dashwick {

void Scene8190::applyCustomHotspotState() {
	// Hotspot 5's area answers as hotspot 4.
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 5)
			_table[i] = 4;
	}
}

void Scene8190::runCustomEntrySequence() {
	if (loadedRoom == 8191) {
		_position = Common::Point(561, 288);
		_walk.reset(_position, 0);
		_facing = 4;
		updateCamera();
		beginRoomAnimation(400, 7, 24, nullptr, 0, true, 80);
		return;
	}
	_facing = 7;
	walkTo(Common::Point(669, 413), 7);
}

int Scene8190::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 302:
		leaveRoom(8224);
		return 1;
	case 1400:
		return 1;
	default:
		return 0;
	}
}

void Scene8190::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 388;
}

float Scene8190::actorHeight() const {
	const float x = _position.x, y = _position.y;
	return ((y * (35.0f / 82.0f) + 1350.0f / 82.0f) + (x * (5.0f / 51.0f) + 2130.0f / 51.0f)) * 0.5f;
}

} // namespace Dashwick
} // namespace Velmora
